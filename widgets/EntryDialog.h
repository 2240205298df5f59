#pragma once
// The small frameless pop-up in which the user types one value (a length,
// an angle, a radius, or the name of a user variable) at the mouse.
#include "foundation/math/Dim.h"
#include "widgets/VEntryDialog.h"

class ConsValue;

class EntryDialog : public VEntryDialog
{
    Q_OBJECT
public:
    // Modal and frameless, with its left edge at pos.x and its bottom edge at
    // pos.y (global coordinates), never above the top of the screen.
    EntryDialog(QWidget* parent, const QPoint& pos);

    void setValue(double value, int precision, double min, double max);
    // A named user variable (one that is not read-only) is shown by name.
    void setValue(ConsValue* var, double value, int precision, double min, double max);
    void allowVars(bool on);

    bool isValid() const;
    double getValue() const;
    ConsValue* getVar() const;
    ConsValue* getVar(Dim defaultValue);
};
