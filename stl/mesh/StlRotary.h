#pragma once
// The rotary project of a mesh: the mesh unrolled around the lathe axis (y)
// into one relief that wraps a cylindrical board. The steps are public so
// that each can be checked on its own; StlShape::makeRotaryProject runs
// them in order.
#include "stl/mesh/StlShape.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class Board;
class ProgressReporter;

namespace stl {

// What the rotary project asks the user; the model shows no box itself.
class RotaryQuestions
{
public:
    virtual ~RotaryQuestions() = default;
    // The shape is wider than the jig: true to go on with a clipped pattern.
    virtual bool continueTooLarge(const QString& title, const QString& text) = 0;
    // The shape is longer than the jig: the project cannot be made.
    virtual void refuseTooLong(const QString& title, const QString& text) = 0;
};

// The unrolled surface: width columns around the axis, height rows along
// it, heights as the relief stores them; depths in cells below the
// largest cylinder.
struct RotaryRaster
{
    int width = 0;
    int height = 0;
    std::vector<uint16_t> grid;
    double maxDepth = 0;
    double minDepth = 0;
};

namespace rotary {

constexpr int CellsPerInch = 128;

// Radius of the largest cylinder in cells.
double cylinderRadius();
// Columns around the axis (the circumference in cells).
int columns();
// Cells kept free at the head and the tail of the board.
int headMargin();
int tailMargin();

// Turns the mesh into the lathe's frame: rotation degrees about y, then
// tilt degrees about x, undone, then zOffset along z.
void orient(StlShape& mesh, double zOffset, double tilt, double rotation);

// The texts of the two checks (radius and required length in inches).
QString tooLargeTitle();
QString tooLargeText(double radiusInches);
QString tooLongTitle();
QString tooLongText(double requiredInches);
// The board length the mesh needs, in inches.
double requiredLength(const StlShape& mesh, double unit);

// Orients the mesh and checks it against the jig, asking through the
// questions (none: a too large radius is refused); false when the project
// cannot or should not be made.
bool prepare(StlShape& mesh, double unit, double zOffset, double tilt, double rotation, RotaryQuestions* questions);

// The unrolled surface of an oriented mesh; *cancelled (when given) says
// whether the progress was cancelled (the raster is then empty).
RotaryRaster raster(const StlShape& mesh, double unit, ProgressReporter* progress, bool* cancelled);

// The rotary board holding the raster as one relief carving pinned to
// span the whole circumference.
std::unique_ptr<Board> makeBoard(const RotaryRaster& raster, const QString& name);

} // namespace rotary

} // namespace stl
