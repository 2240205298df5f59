#include "dialogs/board/BoardSettingsDialog.h"
#include "foundation/runtime/QelMessageBox.h"
#include "model/board/BoardSize.h"

namespace {

void put(int* out, int value)
{
    if (out)
        *out = value;
}

// Shows the verdict's message over the parent and tells whether the size
// goes through.
bool answer(BoardSize::Verdict verdict, const BoardSize::Message& m, QWidget* parent)
{
    if (verdict == BoardSize::Fits)
        return true;
    if (!parent)
        return false;
    const QString b0 = m.buttons.value(0), b1 = m.buttons.value(1), b2 = m.buttons.value(2);
    const int chosen =
        QelMessageBox::warning(parent, m.title, m.text, b0, b1, b2, m.defaultButton, m.escapeButton);
    return m.proceedButton >= 0 && chosen == m.proceedButton;
}

} // namespace

bool BoardSettingsDialog::validate(double length, double width, double thickness, bool metric, QWidget* parent,
                                   int* unitsPerMeasure, int* lengthCells, int* widthCells, int* thicknessCells)
{
    BoardSize::FlatGrid grid;
    const BoardSize::Verdict v = BoardSize::checkFlat(length, width, thickness, metric, &grid);
    put(unitsPerMeasure, grid.unitsPerMeasure);
    put(lengthCells, grid.length);
    put(widthCells, grid.width);
    put(thicknessCells, grid.thickness);
    return answer(v, BoardSize::flatMessage(v), parent);
}

bool BoardSettingsDialog::validateRotary(double length, double diameter, double partOff, bool metric,
                                         QWidget* parent, int* unitsPerMeasure, int* circumference,
                                         int* lengthCells, int* radius, int* partOffRadius)
{
    BoardSize::RotaryGrid grid;
    const BoardSize::Verdict v = BoardSize::checkRotary(length, diameter, partOff, metric, &grid);
    put(unitsPerMeasure, grid.unitsPerMeasure);
    put(circumference, grid.circumference);
    put(lengthCells, grid.length);
    put(radius, grid.radius);
    put(partOffRadius, grid.partOffRadius);
    return answer(v, BoardSize::rotaryMessage(v), parent);
}
