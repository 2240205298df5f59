#pragma once
// Gives the dialogs the program's length field: every length field they
// make is a FractionEdit, with its fraction entry and keystroke limits.
// Installed at start-up, with the shell's other hooks.
#include "foundation/ui/LengthField.h"

class FractionFieldMaker : public LengthFieldMaker
{
public:
    QLineEdit* create(QWidget* parent, const char* name) const override;
    double value(const QLineEdit* field) const override;
    bool valid(const QLineEdit* field) const override;
    void setValue(QLineEdit* field, double value, int precision) const override;
    void setMinLimit(QLineEdit* field, double minimum) const override;
    void setMaxLimit(QLineEdit* field, double maximum) const override;

    // Installs one process-wide instance.
    static void installDefault();
};
