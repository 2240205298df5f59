#pragma once
// The layout of a CO2-powered racing car body on its two-sided blank: the
// upper half of the body is carved from the top face, the lower half from
// the back face. These are the numbers and masks of that layout, apart from
// the board they are placed on: the blank's size, the depths, where the
// slicing plane puts each half, the axle holes found in the body, the nose
// tab that holds the body, and the outline region and band around it. All
// positions and sizes are in board cells (128 per inch).
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

namespace stl::car {

inline constexpr int kCellsPerInch = 128;
inline constexpr int kBoardWidth = 1536;    // 12 inches
inline constexpr int kBoardHeight = 352;    // 2.75 inches
inline constexpr int kBoardThickness = 211; // 1.6484375 inches
// The largest body the blank takes, in cells: longest extent below the
// board's width, the middle one below its height, the smallest below this.
inline constexpr double kMaxBodyDepth = 212.48;
inline constexpr double kDrillDepth = 118.4;
inline constexpr double kDrillDiameter = 16;
inline constexpr double kRegionDepth = 109.16;
inline constexpr double kReliefDepth = 105.6;
// The rows added below a relief for its outline region.
inline constexpr int kOutlineExtraRows = 35;
// The cartridge keep-out: a half cylinder, and its place on each face.
inline constexpr double kCartridgeRadius = 0.9375;
inline constexpr double kCartridgeLength = 2.1875;
inline constexpr int kCartridgeYTop = 120;
inline constexpr int kCartridgeYBack = 112;

// The two board faces the halves are carved from.
enum Face { Top = 0, Back = 3 };

// How far the slicing plane lies from the body's mid-height, in cells, for
// the top (plane above: positive) and the back (the opposite). The body's
// z extent is widened by 1/128 model unit at each end, which keeps its
// middle; unitsPerInch converts model units.
struct PlaneOffsets
{
    double front = 0;
    double back = 0;
};
PlaneOffsets planeOffsets(double minZ, double maxZ, double planeZ, double unitsPerInch);

// Axle holes in the map of the body's slab just below its mid-height
// (w x h cells, row 0 on top; non-zero is body): the bounding boxes (in
// cells) of the regions of empty cells that cannot be reached from the
// map's edge, in the order their first cell is met row by row. At most 253.
std::vector<QRect> findAxleHoles(const uint16_t* cells, int w, int h);

// The drills on the top face for the holes found, with the relief of the
// top half reliefWidth x reliefHeight cells (placed at the board's right
// and top edges). Exactly two holes give their centres; one or none add
// drills at the default places and a warning; more than two keep every
// hole and warn. warning (when given) is left empty when all went well.
std::vector<QPoint> axleDrills(const std::vector<QRect>& holes, int reliefWidth, int reliefHeight,
                               QString* warning);
// The title of that warning.
QString axleWarningTitle();

// The back-face drill under a top-face drill, so the hole runs through.
QPoint mirroredDrill(QPoint top);

// The nose tab's closed rectangle (five points, the first repeated) on a
// face, for that face's relief width.
QPolygon noseTab(Face face, int reliefWidth);

// The outline region of a face's relief (W x H cells, row 0 on top): a
// mask of its columns from the body's edge to the board's edge, placed at
// (x, y), and the full-width band along that edge.
struct OutlineRegion
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<uint16_t> mask; // width x height, 1 inside
    int bandY = 0;
    int bandRows = 0;
};
// False (nothing to add) for a relief without samples or of no size.
bool outlineRegion(Face face, const uint16_t* relief, int W, int H, OutlineRegion* out);

// Where a face's relief (width x height) goes: at the board's right edge,
// against the top edge on the top face and the bottom edge on the back.
QPoint reliefPlace(Face face, int width, int height);
// Where the cartridge keep-out of that width goes.
QPoint cartridgePlace(Face face, int width);

} // namespace stl::car
