#pragma once
// The rules of the length entry field: a text is acceptable when the
// keystroke length entry takes every character and rebuilds the very same
// text (so nothing it dropped or rewrote slips through), and, when
// variables are allowed, when it is a variable name.
#include "foundation/entry/LengthEntry.h"

#include <QValidator>

class FractionValidator : public QValidator
{
    Q_OBJECT
public:
    explicit FractionValidator(QObject* parent = nullptr);

    State validate(QString& text, int& pos) const override;
    // The number check alone; leaves the parsed entry in *entry.
    State validate(const QString& text, lenEntry_t* entry) const;
    void fixup(QString&) const override {}

    // The number a text stands for (whole + fraction, in single precision);
    // 0 for an empty text.
    float numberValue(const QString& text) const;

    void setIntOnly(bool on) { m_intOnly = on; }
    void setAllowVars(bool on) { m_allowVars = on; }
    void setMinLimit(double v) { m_minimum = v; }
    void setMaxLimit(double v) { m_maximum = v; }
    bool intOnly() const { return m_intOnly; }
    bool allowVars() const { return m_allowVars; }
    double minLimit() const { return m_minimum; }
    double maxLimit() const { return m_maximum; }

    // A variable name: a letter followed by letters, digits and underscores.
    static bool validName(const QString& text);

private:
    bool m_intOnly = false;
    bool m_allowVars = false;
    double m_minimum = -999;
    double m_maximum = 999;
};
