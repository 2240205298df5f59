#pragma once
// The one-line entry field for lengths and other numbers: decimals or
// fractions of the measure unit ("1 3/8", "5/16"), and, where allowed, the
// name of a user variable of the constraint solver.
#include "foundation/math/Dim.h"
#include "foundation/entry/FractionValidator.h"

#include <QLineEdit>

class ConsValue;

class FractionEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit FractionEdit(QWidget* parent = nullptr, const char* name = nullptr);

    FractionValidator* fractionValidator() const { return m_validator; }
    void setIntOnly(bool on) { m_validator->setIntOnly(on); }
    void setMinLimit(double v) { m_validator->setMinLimit(v); }
    void setMaxLimit(double v) { m_validator->setMaxLimit(v); }
    void setAllowVars(bool on) { m_validator->setAllowVars(on); }

    // Shows the value with `precision` decimals, or the rounded whole
    // number when the precision is 0 or less or the field takes integers only.
    void setValue(double x, int precision);
    // Shows the variable's name when variables are allowed and it has a
    // valid one; otherwise the number.
    void setValue(ConsValue* var, double x, int precision);

    // The user variable the text names, or null.
    ConsValue* var() const;
    // The same, but offers to create a variable of that name with the given
    // value when none exists; null when the user declines.
    ConsValue* var(Dim defaultValue);
    // The variable's value, or the number the text stands for (0 when empty).
    double value() const;
    // A variable was found, or the text is a complete number.
    bool valid() const;

private:
    bool namesVariable() const;

    FractionValidator* m_validator;
};
