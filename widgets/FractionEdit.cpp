/*
 * Shows a number or a variable's name as text and reads it back. The validator holds the limits
 * and the rule on variables; namesVariable tests only permission and spelling, while var looks the
 * name up. value and valid try var first and turn to the validator when it finds nothing.
 */
#include "widgets/FractionEdit.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/runtime/AppHooks.h"
#include "geometry/solver/ConsVar.h"

FractionEdit::FractionEdit(QWidget* parent, const char* name) : QLineEdit(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    m_validator = new FractionValidator(this);
    setValidator(m_validator);
}

void FractionEdit::setValue(double x, int precision)
{
    if (m_validator->intOnly() || precision <= 0)
        setText(QString::asprintf("%d", int(x + 0.5)));
    else
        setText(QString::asprintf("%.*f", precision, x));
}

void FractionEdit::setValue(ConsValue* var, double x, int precision)
{
    if (var && m_validator->allowVars() && FractionValidator::validName(var->name))
        setText(var->name);
    else
        setValue(x, precision);
}

bool FractionEdit::namesVariable() const
{
    return m_validator->allowVars() && FractionValidator::validName(text());
}

ConsValue* FractionEdit::var() const
{
    return namesVariable() ? ConsValue::global(text()) : nullptr;
}

ConsValue* FractionEdit::var(Dim defaultValue)
{
    if (ConsValue* v = var())
        return v;
    // var() gives null for an unknown name and also for text that is no name at all; only the
    // first leads to the question.
    if (!namesVariable())
        return nullptr;
    const int answer = QelMessageBox::question(
        mainForm(), tr("Create Variable"),
        tr("Do you wish to create a new\nvariable named '%1'?").arg(text()), tr("Yes"), tr("No"));
    // 0 is the first button, Yes.
    if (answer != 0)
        return nullptr;
    return ConsValue::global(text(), defaultValue, false);
}

double FractionEdit::value() const
{
    if (ConsValue* v = var())
        return double(v->value);
    return double(m_validator->numberValue(text()));
}

bool FractionEdit::valid() const
{
    if (var())
        return true;
    lenEntry_t entry;
    // Text that is merely intermediate, a possible start of a number, does not count as valid.
    return m_validator->validate(text(), &entry) == QValidator::Acceptable;
}
