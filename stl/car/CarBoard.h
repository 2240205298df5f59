#pragma once
// A CO2-powered racing car body turned into its ready-to-carve two-sided
// board: each half of the body (split at the slicing plane) becomes a relief
// carved from one face of a fixed-size blank, the axle holes found in the
// body are drilled through, and regions shape the outline, hold the body by
// a tab at its nose and keep the cartridge channel clear.
#include "relief/pattern/Pattern.h"
#include "stl/car/CarLayout.h"
#include "stl/mesh/StlShape.h"

#include <QList>
#include <functional>
#include <QString>
#include <memory>

class Board;
class Carving;
class ProgressReporter;

namespace stl::car {

// The relief of one half of the body (the mesh centred, z = 0 its
// mid-height) at 128 cells per inch: the part above the plane for the top,
// below it for the back. offset receives the plane's distance from the
// mid-height in cells (see planeOffsets). A cancel or a half that covers
// nothing gives a null pattern.
Pattern halfPattern(const StlShape& mesh, Face face, double planeZ, double unitsPerInch,
                    ProgressReporter* progress, double* offset);
// The map the axle holes are found in: the inch of the body just below
// its mid-height, cut faces closed, seen from the top, rim padded.
Pattern axleSlab(const StlShape& mesh, double unitsPerInch);

struct CarBoardInput
{
    QString modelName;
    Pattern front; // the top half's relief
    Pattern back;  // the lower half's relief
    double frontOffset = 0;
    double backOffset = 0;
    Pattern axleSlab; // null: no holes are looked for (default drills)
};

struct CarBoard
{
    std::unique_ptr<Board> board;
    // The full-face negative spaces, hidden while the board is sent.
    QList<Carving*> regions;
    // Why the axle drills need a look (empty when two holes were found).
    QString warning;
};

// The board with every carving: axle drills, then nose tab, outline region
// and band, negative space, car relief and cartridge keep-out on the top
// face and then the back face.
CarBoard buildCarBoard(const CarBoardInput& input);

// Before the board is sent: a drill on the back face under every drill of
// the top face, so that the holes run through the body. Returns how many
// were added.
int addThroughDrills(Board& board);

// Finish: the through drills, then upload (the main window's road to the
// machine) runs with the negative spaces hidden (each an undoable step),
// which are shown again afterwards.
void sendCarBoard(CarBoard& car, const std::function<void(Board&)>& upload);
void sendCarBoard(Board& board, const QList<Carving*>& regions, const std::function<void(Board&)>& upload);

} // namespace stl::car
