/*
 * Ties a check box to its length field: check and toggled work in the measure shown, while fill
 * and handBack translate from and to board units, keeping noPassDepth out of the conversion.
 */
#include "dialogs/common/PassDepth.h"
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "model/cut/CutLimits.h"

#include <QCheckBox>

namespace passdepth {

bool check(const QCheckBox* box, QLineEdit* field, double minimum, double maximum)
{
    const double v = lengthField::value(field);
    const bool valid = !box->isChecked() || (minimum <= v && v <= maximum);
    dialogutil::showValidity(field, valid);
    return valid;
}

bool toggled(const QCheckBox* box, QLineEdit* field, double minimum, double maximum)
{
    if (!box->isChecked())
        field->clear();
    return check(box, field, minimum, maximum);
}

void fill(QCheckBox* box, QLineEdit* field, double boardUnits, double unitsPerMeasure)
{
    const bool none = boardUnits == CutLimits::noPassDepth;
    box->setChecked(!none);
    field->setEnabled(!none);
    if (none)
        field->clear();
    else
        lengthField::setValue(field, boardUnits / unitsPerMeasure, 3);
}

std::optional<double> handBack(const QCheckBox* box, const QLineEdit* field, double unitsPerMeasure)
{
    if (!box->isChecked())
        return double(CutLimits::noPassDepth);
    // An empty field gives no number, which the caller must tell apart from noPassDepth.
    if (field->text().isEmpty())
        return std::nullopt;
    // With 1000 units per measure, a field showing 0.125 goes back as 125.
    return lengthField::value(field) * unitsPerMeasure;
}

} // namespace passdepth
