#pragma once
// The optional maximum depth per pass of the cut dialogs: a check box that
// switches a length field. Unticked, the field is empty and disabled, counts
// as valid, and the cut stores 65535 (no maximum).
#include <optional>

class QCheckBox;
class QLineEdit;

namespace passdepth {

// Whether the field's value is acceptable (always, while unticked); paints
// the field.
bool check(const QCheckBox* box, QLineEdit* field, double minimum, double maximum);
// The box was ticked or unticked: ticked, the field is checked; unticked,
// it is emptied and painted valid. Tells whether it is valid.
bool toggled(const QCheckBox* box, QLineEdit* field, double minimum, double maximum);
// Shows a stored maximum in board units (65535: none).
void fill(QCheckBox* box, QLineEdit* field, double boardUnits, double unitsPerMeasure);
// What goes back to the cut, in board units: 65535 while unticked, nothing
// while ticked with an empty field.
std::optional<double> handBack(const QCheckBox* box, const QLineEdit* field, double unitsPerMeasure);

} // namespace passdepth
