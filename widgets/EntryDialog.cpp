/*
 * Places the pop-up and passes values, limits and results on to entryBox, which does the reading
 * and checking.
 */
#include "widgets/EntryDialog.h"
#include "geometry/solver/ConsVar.h"
#include "widgets/Cursors.h"
#include "widgets/FractionEdit.h"

EntryDialog::EntryDialog(QWidget* parent, const QPoint& pos)
    : VEntryDialog(parent, nullptr, true, Qt::Dialog | Qt::CustomizeWindowHint | Qt::FramelessWindowHint)
{
    adjustSize();
    // The height must be settled by adjustSize first. With pos.y 300 and height 40 the top is at
    // 260; with pos.y 20 it is held at 0.
    move(pos.x(), qMax(0, pos.y() - height()));
    setWidgetCursors(this, myArrowCursor);
}

void EntryDialog::setValue(double value, int precision, double min, double max)
{
    entryBox->setValue(value, precision);
    entryBox->setMinLimit(min);
    entryBox->setMaxLimit(max);
}

void EntryDialog::setValue(ConsValue* var, double value, int precision, double min, double max)
{
    // A read-only variable is passed on as null, so the plain number is shown.
    entryBox->setValue(var && !var->readOnly ? var : nullptr, value, precision);
    entryBox->setMinLimit(min);
    entryBox->setMaxLimit(max);
}

void EntryDialog::allowVars(bool on)
{
    entryBox->setAllowVars(on);
}

bool EntryDialog::isValid() const
{
    return entryBox->valid();
}

double EntryDialog::getValue() const
{
    return entryBox->value();
}

ConsValue* EntryDialog::getVar() const
{
    return entryBox->var();
}

ConsValue* EntryDialog::getVar(Dim defaultValue)
{
    return entryBox->var(defaultValue);
}
