#pragma once
// The board size checks as the dialogs run them: the machine's limits
// (BoardSize) told to the user in a warning box over the given parent, or
// checked silently without one. The board settings dialog of this class
// joins them later; the new-board dialog uses them already.
class QWidget;

class BoardSettingsDialog
{
public:
    // A flat board's length, width and thickness in centimetres (metric) or
    // inches. True when acceptable; a board below the minimum size is
    // accepted only when the user chooses "Proceed" (never without a
    // parent). Each out value that is not null is written on every call:
    // units per measure and cells along, across and through the board.
    static bool validate(double length, double width, double thickness, bool metric, QWidget* parent,
                         int* unitsPerMeasure, int* lengthCells, int* widthCells, int* thicknessCells);
    // A rotary piece's length, diameter and part-off diameter; out: units
    // per measure, circumference, length, radius and part-off radius in
    // cells. A piece below the minimum is never accepted.
    static bool validateRotary(double length, double diameter, double partOff, bool metric, QWidget* parent,
                               int* unitsPerMeasure, int* circumference, int* lengthCells, int* radius,
                               int* partOffRadius);
};
