#pragma once
// The limits the cut dialogs hold their fields to, and the small tables
// behind their choices. Every length here is in the board's display unit
// (inches, or centimetres on a metric board) unless it says board units;
// a face depth is the board's depth seen from the face, in board units.
#include "foundation/math/Dim.h"
#include "foundation/math/QelMath.h"
#include "model/board/Face.h"

class Bit;

namespace CutLimits {

// A cut without a maximum depth per pass stores this.
inline constexpr int noPassDepth = 65535;

struct Range
{
    double minimum = 0;
    double maximum = 0;
    bool contains(double v) const { return minimum <= v && v <= maximum; }
};

// Inches to the display unit: 2.54 on a metric board, else 1.
double unitFactor(bool metric);
// The smallest maximum pass depth, 1/16 inch, in the display unit.
double passDepthMinimum(double unitsPerInch, double unitsPerMeasure);
// The face depth in the display unit, in single precision as the through
// checks compare it.
float faceDepthInUnit(int faceDepth, double unitsPerMeasure);

// ---- bit selection ----
// How far the cut may be inset: up to the bit's width inward (at most 0.2
// inch) and outward (at most 0.25 inch); a composite counts 1 inch wide;
// -0.25 to 0.2 inch without a bit.
Range bitInset(const Bit* bit, bool metric);
// The deepest carving: through the board plus half a unit plus the
// cut-through allowance.
double bitDepthMaximum(int faceDepth, double unitsPerInch, double unitsPerMeasure);
// Whether a carving depth may be given: deeper than nothing and no deeper
// than `maximum` (bitDepthMaximum). Every field that sets a carving's
// depth checks it so.
bool carvingDepthFits(double depth, double maximum);

// ---- cut-outs ----
// The inset: 1/8 inch either way.
Range cutOutInset(bool metric);
double cutOutPassDepthMaximum(int faceDepth, double unitsPerMeasure);
// Whether the bit reaches through the board (false without a bit).
bool cutsThrough(const Bit* bit, int faceDepth, double unitsPerMeasure, bool metric);
// The cutting bit of each item of the cut-out's bit list (1/8, 3/16 and
// 1/16 inch straight bits); null for other items. An unknown bit is item 0.
Bit* cutOutBit(int index);
int cutOutBitIndex(const Bit* bit);

// ---- drill holes ----
// The drill bit of each item (as the cut-out list); the 1/8 inch bit for
// any other item.
Bit* drillBit(int index);
int drillBitIndex(const Bit* bit);
double drillDepthMaximum(const Bit* bit, int faceDepth, double unitsPerMeasure, bool metric);
double drillPassDepthMaximum(int faceDepth, double unitsPerMeasure);
// The smallest diameter the drill field's validator takes: 1/8 inch.
double drillDiameterFloor(bool metric);
bool drillDiameterFits(const Bit* bit, double diameter, bool metric);
// Through holes wider than 1.5 inch cut faster as a circle with a cut-through.
bool suggestCircle(double diameter, bool metric);

// ---- keyholes ----
enum KeyholeDirection { Up = 0, Down = 1, Left = 2, Right = 3 };
// The keyhole bit's reach or the board's thickness, whichever is less. On a
// metric board both are in centimetres.
double keyholeDepthMaximum(int faceDepth, double unitsPerMeasure, bool metric);
// The slot from its start to its end in board units, for a length in the
// display unit. Up points to smaller y on the top face and to larger y on
// every other face.
QelMath::Vector2d keyholeSlot(int direction, double length, double unitsPerMeasure, Face face);
// The direction a slot vector runs in (Left for anything off the axes).
int keyholeDirection(const QelMath::Vector2d& slot, Face face);

// ---- placed tabs ----
// Lengths in board units of the width and height items: none, 1/8, 3/16
// and 1/4 inch at 128 units per inch.
Dim tabItemLength(int item);
int tabItemFor(Dim length);
// A tab may be no deeper than the board is thick and no shallower than it
// is high: depth in the display unit, the rest in board units.
bool tabDepthFits(double maxDepth, int resolution, double depth, Dim tabHeight);

} // namespace CutLimits

// The depth profiles a vector carving's cut can take along its outline:
// five shapes for the 90 degree V-groove bit (entries 0 to 4) and the same
// five for the 1/2 inch ballnose bit (5 to 9).
namespace DepthProfiles {

inline constexpr int count = 10;
// Cut::Profile values.
enum Profile { None = 0, MidStraight = 1, MidCurved = 2, EndStraight = 3, EndCurved = 4, Leaf = 5 };

struct Entry
{
    bool vGroove = false;
    int profile = None;
};
Entry entry(int index);
// The entry showing a profile for a bit: the ballnose row for a ballnose
// bit, the V-groove row for any other bit or none; -1 for no profile.
int indexFor(const Bit* bit, int profile);
// The bit an entry cuts with: the 90 degree V-groove or the 1/2 inch
// ballnose.
Bit* bitOf(int index);

} // namespace DepthProfiles
