#pragma once
// The sizes the carving machine takes, and how typed lengths become a board
// grid. A user types a flat board's length, width and thickness (or a rotary
// piece's length, diameter and part-off diameter) in inches or centimetres;
// the check compares them, rounded to hundredths of an inch, with the
// machine's limits and turns them into cells of the grid the new board gets:
// 128 per inch or 50 per centimetre.
//
// The check itself shows nothing: it answers with a verdict, and message()
// gives the title, text and buttons the user is told it with. The dialogs
// show that message; readers of stored boards use the same limits.
#include <QString>
#include <QStringList>

namespace BoardSize {

// Machine limits, in inches, inclusive.
inline constexpr double maxFlatLength = 144, maxFlatWidth = 15, maxFlatThickness = 5;
inline constexpr double minFlatLength = 6, minFlatWidth = 1.75, minFlatThickness = 0.5;
inline constexpr double maxRotaryLength = 13, maxRotaryDiameter = 4.25;
inline constexpr double minRotaryLength = 5.5, minRotaryDiameter = 1, minRotaryPartOff = 0.5;

// Grid resolutions of new boards.
inline constexpr int unitsPerInch = 128;
inline constexpr int unitsPerCentimetre = 50;

// Checks run in this order; the first that applies decides.
enum Verdict {
    Fits = 0,
    Missing,  // a size is 0 or less once rounded
    TooLarge, // beyond a maximum (or, rotary, a part-off wider than the piece)
    TooSmall, // below a minimum: a flat board may still be made, a rotary piece not
};

struct FlatGrid
{
    int unitsPerMeasure = 0;
    int length = 0;    // cells along the long side (the board's width axis)
    int width = 0;     // cells across (the height axis)
    int thickness = 0; // cells through (the depth axis)
};

struct RotaryGrid
{
    int unitsPerMeasure = 0;
    int circumference = 0;
    int length = 0;
    int radius = 0;
    int partOffRadius = 0;
};

// The verdict on a flat board typed in centimetres (metric) or inches; the
// grid is written whatever the verdict, from the lengths as typed.
Verdict checkFlat(double length, double width, double thickness, bool metric, FlatGrid* grid = nullptr);
// The same for a rotary piece.
Verdict checkRotary(double length, double diameter, double partOff, bool metric, RotaryGrid* grid = nullptr);

// What the user is told about a verdict other than Fits (an empty title for
// Fits). No buttons means the toolkit's single OK button. A flat board
// below the minimum offers "Retry" and "Proceed": only Proceed (button
// proceedButton) makes it.
struct Message
{
    QString title;
    QString text;
    QStringList buttons;
    int defaultButton = 0;
    int escapeButton = -1;
    int proceedButton = -1; // -1: no button lets the size through
};
Message flatMessage(Verdict verdict);
Message rotaryMessage(Verdict verdict);

} // namespace BoardSize
