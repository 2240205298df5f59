#pragma once
// Number formats and the geometry of dimension spans that the board canvas
// shows: spans with arrowheads and a label placed beside or across them,
// and the label texts of lengths, radii and angles.
#include "geometry/vertex/Vertex.h"
#include "views/gl/GLDrawing.h"

#include <QPoint>
#include <QString>

class AngleCons;
class Board;
class ConsPoint;
class ConsValue;
class DistanceCons;

namespace BoardWinUtil {

// The value printed with `precision` decimals, trailing zeros after the
// decimal point removed but one digit kept after it (1.500 -> 1.5,
// 2.000 -> 2.0); a value printed without a point keeps all its digits.
QString fmtFloat(double value, int precision);
// "name=value" when the value has a name of 1 to 55 characters, else the
// number alone (both through fmtFloat).
QString fmtLabel(const ConsValue* value, double number, int precision);
// The same from a name (null value: no name).
QString fmtLabel(const QString& name, double number, int precision);
// The handle colour of a vertex by its type (and join).
GLDrawing::Color vertexColor(const Vertex* v);
GLDrawing::Color vertexColor(Vertex::Type type, Vertex::Intersect join);

// Rounds half away from zero.
int roundAway(double v);

// Where a span's pieces go, in face units; sizes on screen are divided by
// the view's scale.
struct SpanLayout
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0; // the line
    int arrowSize = 0;                  // negative: arrows outside the span
    QPoint p, q;                        // arrowhead offsets at the start (the end uses -p, -q)
    int angleDegrees = 0;
    int labelX = 0, labelY = 0;         // the label's anchor (no text: 0, 0)
};
enum TextAlign { AlignStart = 0, AlignEnd = 1, AlignMiddle = 2 };
// The layout of a span from (x1, y1) to (x2, y2) at `scale` screen pixels
// per cell, for a label of textWidth x textHeight screen pixels (0 x 0: no
// label).
SpanLayout spanLayout(double x1, double y1, double x2, double y2, double scale, int textWidth, int textHeight,
                      TextAlign align);

// The kinds of distance constraint between two points that
// distConstraint looks for.
enum VCType {
    HeldHorizontal = 0, // along y with the value 0
    HeldVertical = 1,   // along x with the value 0
    HeldLevel = 2,      // along x or y with the value 0
    LengthCons = 3,     // a plain distance, any value
};
// The first active distance constraint of a's list of that kind whose first
// or second point is b; null when there is none (or a or b is null).
DistanceCons* distConstraint(const ConsPoint* a, const ConsPoint* b, VCType kind);
// The first active angle constraint at b whose arms end at a and c (in
// either order); null when there is none.
AngleCons* angleConstraint(const ConsPoint* a, const ConsPoint* b, const ConsPoint* c);
// How far b lies from a along x (axis 1) or y (otherwise), in measure units
// (unitsPerMeasure cells each), in single precision as the labels show it.
double attachDist(const ConsPoint* a, const ConsPoint* b, int axis, double unitsPerMeasure);
// The reference line of a face nearest to (x, y): the x and y lines of the
// face's origin, far corner and centre, in that order (axis 1: the x lines
// only, 2: the y lines only, 0: all); answers its reference point and the
// distance to the line (false without a board or face).
bool closestEdge(Board* board, int face, Dim x, Dim y, int axis, ConsPoint** point, Dim* distance);

} // namespace BoardWinUtil
