/*
 * Turns a bit's kind into the numbers carving works from: tip heights on a grid, and default and
 * greatest depths in inches. bitKind() picks a table entry by the kind's number, and the entry's
 * function pointers do the rest. Tip shapes fill the grid through eachCell() by distance from the
 * axis, while edge shapes fill one profile by index. q() scales and rounds a height and adds 1,
 * which sets a cut at height 0 apart from an untouched cell's 0. No function keeps state between
 * calls.
 */
#include "bits/BitKinds.h"

#include <QLatin1String>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

const double pi = 3.14159265358979323846;

// v as a footprint value: out-of-range heights (a near-flat cone, a huge
// factor) stop at the largest value instead of wrapping.
inline short clampShort(double v)
{
    // The negated test also catches a NaN, which fails every comparison, before the cast to short.
    if (!(v < 32767.0))
        return 32767;
    if (!(v > -32768.0))
        return -32768;
    return short(v);
}

// 1 + the tip height h (cells) times the height factor, rounded.
inline short q(double h, float f)
{
    return clampShort(std::trunc(h * f + 0.5) + 1);
}

// Rounded radii can leave an arc's end slightly short, making v negative. In classicalTip with r =
// 3, the cell at D = 1 asks for the root of 1 - 4; it gets 0 instead of a NaN.
inline double sqPos(double v)
{
    return std::sqrt(std::max(0.0, v));
}

// A count of cells: x rounded half up.
inline int cells(double x)
{
    // Truncation goes towards zero, so this rounds properly only for x of 0 and up.
    return int(std::trunc(x + 0.5));
}

// Sets every cell of a tip's grid from its distance to the axis (exact, and
// truncated to whole cells).
template <class Value>
void eachCell(const TipGrid& g, Value value)
{
    const int r = g.r;
    const int n = 2 * r + 1;
    for (int j = -r; j <= r; ++j)
        for (int k = -r; k <= r; ++k) {
            const double d = std::sqrt(double(k) * k + double(j) * j);
            // The axis is cell (r, r). With r = 2, j = -1 and k = 1 land at 1 * 5 + 3 = 8.
            g.values[size_t(j + r) * n + (k + r)] = value(d, int(std::trunc(d)));
        }
}

// ---- tips ----

// Straight, custom, keyhole and unknown kinds: a flat disc.
void flatTip(const TipGrid& g)
{
    eachCell(g, [&](double d, int) -> short { return d < g.e ? 1 : 0; });
}

// A cove tip cuts nothing of its own.
void noTip(const TipGrid&) { }

// A hemisphere of radius e: with e = 10, d = 6 and factor 1 the height is 10 - 8 = 2, stored as 3.
// Testing d >= e first keeps acos within its domain and avoids dividing by a zero e.
void ballTip(const TipGrid& g)
{
    const double e = g.e;
    const float f = g.factor;
    eachCell(g, [&](double d, int) -> short { return d >= e ? 0 : q(e - e * std::sin(std::acos(d / e)), f); });
}

void vTip(const TipGrid& g)
{
    const double e = g.e;
    const float f = g.factor;
    // Rise per cell outwards, the cotangent of half the cone angle: 1 for a 90 degree cone, about
    // 1.73 for 60.
    const double t = std::tan((90 - g.angle / 2.0) * pi / 180);
    eachCell(g, [&](double d, int) -> short { return d >= e ? 0 : q(d * t, f); });
}

void ogeeTip(const TipGrid& g)
{
    const float L = float(g.r), s = g.scale, f = g.factor;
    const int m = cells(L * 0.38271606);
    double step;
    int t;
    if (0.9 * s > g.e) {
        step = s * 0.125;
        t = cells(L * 0.27160493);
    } else {
        step = s * 0.1875;
        t = cells(L * 0.086419754);
    }
    // Both steps truncate alike, so the two arcs share one radius and meet at height B. For r =
    // 50, scale 100 and e = 50: m = 19, t = 14, o = 31, u = 43 and B = 26. The height jumps from
    // the flat centre to 14 at D = 19, passes 26 at 31 and nears 38 before u.
    const int o = int(std::trunc(m + step));
    const int u = int(std::trunc(o + step));
    const double B = t + o - m;
    const double v = double(o - m) * (o - m);
    eachCell(g, [&](double, int D) -> short {
        if (D < m)
            return 1;
        if (D < o)
            return q(B - sqPos(v - double(D - m) * (D - m)), f);
        if (D < u)
            return q(B + sqPos(v - double(D - u) * (D - u)), f);
        return 0;
    });
}

// A flat centre of radius o, a step up by o, then a quarter arc of radius m. In the first case r =
// 100 gives o = 33 and m = 67, so heights run from 33 at D = 33 to almost 100.
void roundoverTip(const TipGrid& g)
{
    const float L = float(g.r), f = g.factor;
    int o, m;
    if (0.5 * g.scale > g.e) {
        o = cells(L * 0.33);
        m = cells(L * 0.67);
    } else {
        o = cells(L * 0.28);
        m = cells(L * 0.72);
    }
    eachCell(g, [&](double, int D) -> short {
        if (D < o)
            return 1;
        if (D < o + m)
            return q(o + sqPos(double(m) * m - double(o + m - D) * (o + m - D)), f);
        return 0;
    });
}

// A hollow arc, a level ledge and a rounded arc. For r = 100 the height climbs to 45 at D = 45,
// stays there to 60, then rises towards 85.
void classicalTip(const TipGrid& g)
{
    const float L = float(g.r), f = g.factor;
    const int m = cells(L * 0.45);
    const int u = cells(L * 0.4);
    const int w = cells(L * 0.15);
    const int A = cells(L);
    const short t = short(std::trunc(m * f + 0.5) + 1);
    eachCell(g, [&](double, int D) -> short {
        if (D < m)
            return q(m - sqPos(double(m) * m - double(D) * D), f);
        if (D < m + w)
            return t;
        if (D < A)
            return q(m + sqPos(double(u) * u - double(A - D) * (A - D)), f);
        return 0;
    });
}

// ---- edge profiles, from the axis outwards ----

void ogeeEdge(const TipGrid& g)
{
    std::vector<short>& p = g.values;
    const int r = g.r;
    const float f = g.factor;
    const double e2 = g.e / 2;
    const int h = r / 2;
    for (int i = 0; i <= h; ++i)
        p[i] = q(e2 - sqPos(e2 * e2 - double(i) * i), f);
    // Starts n at r - i for even and odd r alike, so the outer half is the inner one turned about
    // the middle: r = 10 pairs p[6] with p[4], r = 11 pairs p[6] with p[5].
    int n = (r % 2 == 0) ? h - 1 : h;
    for (int i = h + 1; i <= r; ++i, --n)
        p[i] = clampShort(std::trunc(2 * e2 * f - p[std::max(n, 0)] + 0.5));
}

// The arc is highest at the outer end: with e = r = 10 and factor 1, i = 0, 4 and 10 store 1, 9
// and 11.
void roundoverEdge(const TipGrid& g)
{
    const int r = g.r;
    const double e = g.e;
    for (int i = 0; i <= r; ++i)
        g.values[i] = q(sqPos(e * e - double(r - i) * (r - i)), g.factor);
}

void classicalEdge(const TipGrid& g)
{
    std::vector<short>& p = g.values;
    const int r = g.r;
    const float L = float(r), f = g.factor;
    const int m = std::min(r, cells(L * 0.45));
    const int w = cells(L * 0.15);
    const int u = cells(L * 0.4);
    for (int i = 0; i <= m; ++i)
        p[i] = q(m - sqPos(double(m) * m - double(i) * i), f);
    // Capped at r to stay within the r + 1 values. For r = 20 the ledge spans 9 to 12, and the
    // last arc starts at the ledge's own height, so rewriting p[mw] leaves no seam.
    const int mw = std::min(r, m + w);
    for (int i = m; i <= mw; ++i)
        p[i] = p[m];
    for (int i = mw; i <= r; ++i)
        p[i] = q(m + sqPos(double(u) * u - double(r - i) * (r - i)), f);
}

// Starts level at the axis and steepens outwards: with e = 10 and factor 1, i = 6 stores 3.
void coveEdge(const TipGrid& g)
{
    const double e = g.e;
    for (int i = 0; i <= g.r; ++i)
        g.values[i] = q(e - sqPos(e * e - double(i) * i), g.factor);
}

// ---- depths (inches) ----

float noDepth(const BitMeasures&) { return 0; }
float oneInch(const BitMeasures&) { return 1; }
float halfSize(const BitMeasures& b) { return b.size / 2; }
float fullSize(const BitMeasures& b) { return b.size; }
float kernelDepth(const BitMeasures& b) { return b.kernelRadius * b.kernelScale; }
float ogeeTipDepth(const BitMeasures& b) { return b.size < 0.9f ? 0.35f : 0.45f; }
float ogeeEdgeDepth(const BitMeasures& b) { return b.size < 0.3f ? 0.35f : 0.45f; }
float roundoverTipDepth(const BitMeasures& b) { return 0.4f * b.size; }
float roundoverEdgeDepth(const BitMeasures& b) { return 0.9f * b.size; }
// 0.5 is exact in a float, so the equality test is dependable for a size given as half an inch.
float keyholeDepth(const BitMeasures& b) { return b.size == 0.5f ? 0.25f : 0.325f; }

float straightLimit(const BitMeasures& b) { return b.size < 0.125f ? 0.26f : 1.0f; }
// The limit hangs on the bit's name, case included, so renaming a bit can change how deep it may
// go.
float ballnoseLimit(const BitMeasures& b) { return b.name.contains(QLatin1String("Long")) ? 2.125f : 1.0f; }
float ogeeLimit(const BitMeasures& b) { return 1.125f * b.size; }
float roundoverLimit(const BitMeasures& b) { return 1.25f * b.size; }
float keyholeLimit(const BitMeasures&) { return 0.45f; }

float vGrooveLimit(const BitMeasures& b)
{
    // Degrees times pi / 360 is half the cone angle in radians. Size 0.5 at 60 degrees gives 0.25
    // / 0.577, about 0.43 inches.
    const double t = std::tan(b.angle * pi / 360);
    // A flat "cone" would cut without end; treat it as the ordinary limit.
    return t > 0 ? float((b.size / 2) / t) : 1.0f;
}

// In the order of Bit::BitType.
const BitKind kinds[] = {
    {false, flatTip, halfSize, straightLimit},               // Straight
    {false, ballTip, halfSize, ballnoseLimit},               // Ballnose
    {false, vTip, halfSize, vGrooveLimit},                   // VGroove
    {false, flatTip, kernelDepth, oneInch},                  // Custom
    {false, flatTip, fullSize, oneInch},                     // Composite (its members cut)
    {false, ogeeTip, ogeeTipDepth, ogeeLimit},               // OgeeTip
    {true, ogeeEdge, ogeeEdgeDepth, ogeeLimit},              // OgeeEdge
    {false, roundoverTip, roundoverTipDepth, roundoverLimit}, // RoundoverTip
    {true, roundoverEdge, roundoverEdgeDepth, roundoverLimit}, // RoundoverEdge
    {false, classicalTip, halfSize, fullSize},               // ClassicalTip
    {true, classicalEdge, fullSize, fullSize},               // ClassicalEdge
    {false, noTip, halfSize, oneInch},                       // CoveTip
    {true, coveEdge, halfSize, fullSize},                    // CoveEdge
    {false, flatTip, keyholeDepth, keyholeLimit},            // Keyhole
    {false, flatTip, noDepth, oneInch},                      // KeyholeNeck
};
// Checks the number of entries only; a swapped pair would still compile, so keep the enumeration's
// order.
static_assert(std::size(kinds) == bitKindCount, "one entry per kind of bit");

const BitKind unknownKind = {false, flatTip, noDepth, oneInch};

} // namespace

const BitKind& bitKind(int type)
{
    // A record's kind is read as a raw byte, so the range is tested before indexing.
    return type >= 0 && type < int(std::size(kinds)) ? kinds[type] : unknownKind;
}
