/*
 * Makes FractionEdit fields for callers that know only QLineEdit, and sends each later call on a
 * field by its real type: to the FractionEdit where the lookup finds one, otherwise to the base
 * class with the same arguments.
 */
#include "widgets/FractionFieldMaker.h"
#include "widgets/FractionEdit.h"

namespace {

// A field made before the maker was installed is a stand-in: the stand-in's
// own rules still serve it.
FractionEdit* edit(const QLineEdit* field)
{
    // Null for any other kind of line edit, which is what sends the callers to the base class. The
    // const_cast lets readers and setters share one lookup.
    return qobject_cast<FractionEdit*>(const_cast<QLineEdit*>(field));
}

} // namespace

QLineEdit* FractionFieldMaker::create(QWidget* parent, const char* name) const
{
    return new FractionEdit(parent, name);
}

double FractionFieldMaker::value(const QLineEdit* field) const
{
    const FractionEdit* f = edit(field);
    return f ? f->value() : LengthFieldMaker::value(field);
}

bool FractionFieldMaker::valid(const QLineEdit* field) const
{
    const FractionEdit* f = edit(field);
    return f ? f->valid() : LengthFieldMaker::valid(field);
}

void FractionFieldMaker::setValue(QLineEdit* field, double value, int precision) const
{
    if (FractionEdit* f = edit(field))
        f->setValue(value, precision);
    else
        LengthFieldMaker::setValue(field, value, precision);
}

void FractionFieldMaker::setMinLimit(QLineEdit* field, double minimum) const
{
    if (FractionEdit* f = edit(field))
        f->setMinLimit(minimum);
    else
        LengthFieldMaker::setMinLimit(field, minimum);
}

void FractionFieldMaker::setMaxLimit(QLineEdit* field, double maximum) const
{
    if (FractionEdit* f = edit(field))
        f->setMaxLimit(maximum);
    else
        LengthFieldMaker::setMaxLimit(field, maximum);
}

void FractionFieldMaker::installDefault()
{
    // Static, so the address handed to install stays good after this call, and a repeated call
    // passes the same object.
    static const FractionFieldMaker maker;
    LengthFieldMaker::install(&maker);
}
