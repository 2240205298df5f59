/*
 * Converts inch limits and a board's face depth into the display unit, and maps dialog list
 * positions to standard bits and back. Inch constants and bit sizes are multiplied by unitFactor,
 * while board units are divided by unitsPerMeasure, so both sides of a comparison share one unit.
 * The functions keep no state of their own but read the global standard bits, so results depend on
 * those being set up first.
 */
#include "model/cut/CutLimits.h"
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "model/cut/Cut.h"

#include <algorithm>
#include <cmath>

namespace CutLimits {

double unitFactor(bool metric)
{
    return metric ? 2.54 : 1.0;
}

double passDepthMinimum(double unitsPerInch, double unitsPerMeasure)
{
    return unitsPerInch * 0.0625 / unitsPerMeasure;
}

float faceDepthInUnit(int faceDepth, double unitsPerMeasure)
{
    return float(faceDepth) / float(unitsPerMeasure);
}

Range bitInset(const Bit* bit, bool metric)
{
    Range r{-0.25, 0.2};
    if (bit) {
        const double w = bit->width();
        // The bit's width is compared in inches and scaled afterwards. A 1/16 inch bit gives
        // -0.0625 to 0.0625, a 1/2 inch bit the full -0.25 to 0.2.
        r.minimum = w < 0.25 ? -w : -0.25;
        r.maximum = w < 0.2 ? w : 0.2;
    }
    const double f = unitFactor(metric);
    return Range{r.minimum * f, r.maximum * f};
}

double bitDepthMaximum(int faceDepth, double unitsPerInch, double unitsPerMeasure)
{
    // The allowance is in inches, so it becomes board units before the sum is divided: at 127
    // units per inch it adds 8.001 units.
    return (faceDepth + 0.5 + unitsPerInch * Cut::cutThroughSlop) / unitsPerMeasure;
}

bool carvingDepthFits(double depth, double maximum)
{
    return depth > 0 && depth <= maximum;
}

Range cutOutInset(bool metric)
{
    const double f = unitFactor(metric);
    return Range{-0.125 * f, 0.125 * f};
}

double cutOutPassDepthMaximum(int faceDepth, double unitsPerMeasure)
{
    return (faceDepth + 0.05) / unitsPerMeasure;
}

bool cutsThrough(const Bit* bit, int faceDepth, double unitsPerMeasure, bool metric)
{
    if (!bit)
        return false;
    // Equality counts as through: 128 units at 128 per inch against a reach of 1 inch gives true.
    return !(faceDepthInUnit(faceDepth, unitsPerMeasure) > bit->maxDepth() * unitFactor(metric));
}

Bit* cutOutBit(int index)
{
    switch (index) {
    case 0:
        return st8;
    case 1:
        return st3_16;
    case 2:
        return st16;
    default:
        return nullptr;
    }
}

int cutOutBitIndex(const Bit* bit)
{
    // Bits match by pointer, not width. Without the null test, a null bit would match a standard
    // bit that is itself null.
    if (bit && bit == st3_16)
        return 1;
    if (bit && bit == st16)
        return 2;
    return 0;
}

Bit* drillBit(int index)
{
    return index == 1 || index == 2 ? cutOutBit(index) : st8;
}

int drillBitIndex(const Bit* bit)
{
    return cutOutBitIndex(bit);
}

double drillDepthMaximum(const Bit* bit, int faceDepth, double unitsPerMeasure, bool metric)
{
    const double board = (faceDepth + 0.05) / unitsPerMeasure;
    return bit ? std::min(board, bit->maxDepth() * unitFactor(metric)) : board;
}

double drillPassDepthMaximum(int faceDepth, double unitsPerMeasure)
{
    return (faceDepth + 0.05) / unitsPerMeasure;
}

double drillDiameterFloor(bool metric)
{
    return (bn8 ? bn8->width() : 0.125) * unitFactor(metric);
}

bool drillDiameterFits(const Bit* bit, double diameter, bool metric)
{
    return bit && diameter >= bit->width() * unitFactor(metric);
}

bool suggestCircle(double diameter, bool metric)
{
    return diameter > 1.5 * unitFactor(metric);
}

double keyholeDepthMaximum(int faceDepth, double unitsPerMeasure, bool metric)
{
    const double reach = (keyhole3_8 ? keyhole3_8->maxDepth() : 0.45) * unitFactor(metric);
    // Unlike the drill and cut-out maximums, the board's thickness gets no 0.05 unit of slack
    // here.
    return std::min(reach, faceDepth / unitsPerMeasure);
}

namespace {

double faceSign(Face face)
{
    return face == TopFace ? -1.0 : 1.0;
}

} // namespace

QelMath::Vector2d keyholeSlot(int direction, double length, double unitsPerMeasure, Face face)
{
    const double l = length * unitsPerMeasure, s = faceSign(face);
    switch (direction) {
    case Left:
        return {-l, 0};
    case Right:
        return {l, 0};
    case Down:
        return {0, -s * l};
    case Up:
    default:
        return {0, s * l};
    }
}

int keyholeDirection(const QelMath::Vector2d& slot, Face face)
{
    // Applying the face sign again undoes keyholeSlot's flip. The tolerance is 0.01 radian: (100,
    // 0.5) is Right, (100, 2) falls through to Left. Left needs no test of its own, which avoids
    // the jump between pi and -pi.
    const double a = std::atan2(faceSign(face) * slot.y, slot.x);
    const double halfPi = 1.5707963267948966;
    if (a > -0.01 && a < 0.01)
        return Right;
    if (a > halfPi - 0.01 && a < halfPi + 0.01)
        return Up;
    if (a > -halfPi - 0.01 && a < -halfPi + 0.01)
        return Down;
    return Left;
}

Dim tabItemLength(int item)
{
    switch (item) {
    case 1:
        return Dim(16);
    case 2:
        return Dim(24);
    case 3:
        return Dim(32);
    default:
        return Dim(0);
    }
}

int tabItemFor(Dim length)
{
    // Lengths between items round down, so 20 gives item 1; anything from 32 up gives item 3.
    if (length < 16)
        return 0;
    if (length < 24)
        return 1;
    if (length < 32)
        return 2;
    return 3;
}

bool tabDepthFits(double maxDepth, int resolution, double depth, Dim tabHeight)
{
    const double cells = resolution * depth;
    return maxDepth >= Dim(cells) && cells >= tabHeight;
}

} // namespace CutLimits

namespace DepthProfiles {

Entry entry(int index)
{
    if (index < 0 || index >= count)
        return Entry{};
    return Entry{index < 5, index % 5 + 1};
}

int indexFor(const Bit* bit, int profile)
{
    // A null bit counts as V-groove. Profile 3 gives index 2 there and 7 for a ballnose.
    const bool vGroove = !(bit && bit->type == Bit::Ballnose);
    for (int i = 0; i < count; ++i)
        if (entry(i).profile == profile && entry(i).vGroove == vGroove)
            return i;
    return -1;
}

Bit* bitOf(int index)
{
    // Needed because entry() returns vGroove false when out of range, which would pick bn2.
    if (index < 0 || index >= count)
        return nullptr;
    return entry(index).vGroove ? vg90 : bn2;
}

} // namespace DepthProfiles
