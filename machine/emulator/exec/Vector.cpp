// Vector paths: reading the points, subdividing lines and curves, and the
// lifts, plunges, lead ramps and holding tabs of every point.
#include "machine/emulator/Bits.h"
#include "machine/emulator/Config.h"
#include "machine/emulator/Frame.h"
#include "machine/emulator/Motion.h"
#include "machine/emulator/Velocity.h"
#include "machine/emulator/exec/Carve.h"
#include "machine/emulator/exec/Reader.h"
#include <algorithm>
#include <cmath>

namespace emu {

// The last point ProcessVectorPoint accepted, with z as changed by ramps and tabs. It outlives a
// pattern, so one with the continue flag picks up from here.
Point vecPoint;
// 1 stores the next point without moving, 2 approaches the one after from 0.25 in to the side in
// X, and 0 is normal running.
i16 vecFirst = 0;

namespace {
bool vecPreview = false, vecPreload = false, vecSurface = false, vecFastCurves = false, vecFastTabs = false;
bool vecRampOut = false;
i32 zOrigin = 0, zClearance = 0, zSurface = 0;
u16 xStep = 0, yStep = 0, zStep = 0;
// The path length cut so far, which places ramps and tabs, and the part of it run inside the
// margins, where tabs are held back.
u32 vecLength = 0, vecAdjLength = 0;
i32 vecLeadIn = 0, vecZBase = 0;
i32 vecTabDist = 0, vecTabRamp = 0, vecTabWidth = 0, vecTabHeight = 0, vecTabDepth = 0, vecTabStart = 0,
    vecTabEnd = 0;
i32 xMargin = 0, xFarMargin = 0, yMargin = 0, yFarMargin = 0;
bool shiftTab = false;
i32 vminVel = 0, vmaxVel = 0;

i64 iabs(i64 v)
{
    return v < 0 ? -v : v;
}

// dx * dx / div + dy * dy, computed wide and held to 32 bits.
u64 wideSquares(i64 dx, int div, i64 dy)
{
    // For dx = 1000, div = 64 and dy = 100 this is 15625 + 10000 = 25625. The 128-bit type keeps
    // the squares of full-range differences from overflowing before the cap.
    const __int128 v = static_cast<__int128>(dx) * dx / div + static_cast<__int128>(dy) * dy;
    return v > 0xffffffff ? 0xffffffffu : static_cast<u64>(v);
}

// approx_sqrt counts each root itself.
u32 sqrtCounted(u64 v)
{
    return approx_sqrt(static_cast<u32>(std::min<u64>(v, 0xffffffffu)));
}

i32 clamp32(i64 v)
{
    return static_cast<i32>(std::clamp<i64>(v, INT32_MIN, INT32_MAX));
}

// Sign-extends the low 22 bits and drops the rest, including the flag in bit 23: 0x3fffff becomes
// -1 and 0x200000 becomes -2097152.
i32 sign22(u32 v)
{
    v &= 0x3fffff;
    return (v & 0x200000) ? static_cast<i32>(v) - 0x400000 : static_cast<i32>(v);
}
} // namespace

// Starting a pattern resets only part of this state. The speed range in vminVel and vmaxVel, for
// one, just widens from pattern to pattern until it is cleared here.
void resetVectorState()
{
    vecPoint = Point {};
    vecFirst = 0;
    vecPreview = vecPreload = vecSurface = vecFastCurves = vecFastTabs = vecRampOut = false;
    zOrigin = zClearance = zSurface = 0;
    xStep = yStep = zStep = 0;
    vecLength = vecAdjLength = 0;
    vecLeadIn = vecZBase = 0;
    vecTabDist = vecTabRamp = vecTabWidth = vecTabHeight = vecTabDepth = vecTabStart = vecTabEnd = 0;
    xMargin = xFarMargin = yMargin = yFarMargin = 0;
    shiftTab = false;
    vminVel = vmaxVel = 0;
    vectorPreview = false;
}

// Goes down in small bites, 0.008 in forward and 0.004 in back, for a net gain of 0.004 in each
// time. At 1000 counts an inch, from 0 to a target of 20, the downstrokes reach 8, 12, 16 and 20.
void controlDive(i32 target, i32 v)
{
    const i32 s = cpiTimes(AXIS_Z, 0.008f);
    const i32 b = cpiTimes(AXIS_Z, 0.004f);
    MotionFlush(true);
    const Point p = MotionEndingPosition();
    i32 z = p.z;
    // On an axis too coarse to tell the two steps apart, the loop would gain nothing and never
    // end.
    if (s <= b)
        return;
    do {
        z = wadd(z, s);
        VecMoveToPointP(Point {p.x, p.y, z}, v);
        z = wsub(z, b);
        MoveToPoint(Point {p.x, p.y, z}, 1536);
        VecMoveToPointP(Point {p.x, p.y, wsub(z, b)}, v);
    } while (z < wsub(target, s - b));
}

// Takes the next point of the path and decides its real depth from the lead ramps and tabs, then
// cuts to it, lifts over it or plunges at it. Its ramps follow vecLength, so points must arrive in
// path order.
void ProcessVectorPoint(i32 x, i32 y, i32 z, i32 v)
{
    Point& P = vecPoint;
    const i64 dX = iabs(static_cast<i64>(x) - P.x);
    const i64 dY = iabs(static_cast<i64>(y) - P.y);
    const i64 dZ = iabs(static_cast<i64>(z) - P.z);
    // Slow moves, under speed 129, may be a quarter of the usual smallest step.
    const int s = v < 129 ? 2 : 0;
    vminVel = vminVel == 0 ? v : std::min(vminVel, v);
    vmaxVel = std::max(vmaxVel, v);
    if (vecFirst == 1) {
        P = Point {x, y, z};
        vecFirst = 2;
        return;
    }
    if (vecFirst == 2) {
        vecFirst = 0;
        const i32 q = cpiTimes(AXIS_X, 0.25f);
        VecMoveToPointP(Point {x < P.x ? wadd(x, q) : wsub(x, q), y, P.z}, 1536);
        VecMoveToPointP(Point {x, y, P.z}, 1536);
    }
    // vecPoint is left alone when a step is dropped, so small steps add up until together they are
    // worth a move.
    if (dX < (xStep >> s) && dY < (yStep >> s) && dZ < (zStep >> s))
        return;
    i64 zt = vecPreload ? zClearance : z;
    // A point no deeper than the origin has nothing to cut. The bit rises to clearance once and
    // later points of this kind move only the stored x and y; the next cutting point then travels
    // there and plunges.
    if (zOrigin >= zt && !vecPreload) {
        P.x = x;
        P.y = y;
        if (P.z > zClearance) {
            P.z = zClearance;
            VecMoveToPointP(P, 1536);
            if (!vecPreview)
                MotionFlush(false);
        }
        return;
    }
    const i64 len = vecLength;
    const i64 B = vecZBase;
    const i64 L = vecLeadIn;
    // Lead-in: the depth grows evenly from the base over the first L counts. With base 0, depth
    // 1000 and L = 400, a length of 100 gives 250.
    if (L > 0 && len < L)
        zt = B + static_cast<i64>(static_cast<__int128>(zt - B) * len / L);
    else if (L < 0 && vecRampOut)
        zt += static_cast<i64>(static_cast<__int128>(zt - B) * len * 2 / L);
    else if (L < 0) {
        // Plain lead-out: full depth for -L counts, then up to the base over half as many more.
        // With L = -400 the climb runs from 400 to 600, and at 500 a depth of 1000 has become 500.
        if (len > -3 * L / 2)
            zt = B;
        else if (len > -L)
            zt += static_cast<i64>(static_cast<__int128>(L + len) * (zt - B) * 2 / L);
    }
    const bool wasShift = shiftTab;
    shiftTab = x < xMargin || x > xFarMargin || y > yFarMargin;
    // On leaving the margin zone a tab that fell due inside it starts here from its beginning,
    // rather than partway through its width.
    if (wasShift && !shiftTab)
        vecTabStart = clamp32(std::max<i64>(vecTabStart, len));
    if (vecTabWidth != 0) {
        i64 edge = INT64_MAX;
        if (y < yMargin) {
            const i64 g
                = ftoi(static_cast<float>(vecTabRamp) * ipc(AXIS_X) * static_cast<float>(cpi(AXIS_Y)));
            const i64 in = static_cast<i64>(yMargin) - y;
            // Close to the board's low Y end the cut rises to tab depth over g counts and stays
            // there, like one long tab. g is the tab ramp converted from X counts to Y counts.
            edge = (g > 0 && in < g) ? zt - static_cast<i64>(static_cast<__int128>(zt - vecTabDepth) * in / g)
                                     : vecTabDepth;
        }
        i64 tab = INT64_MAX;
        if (!shiftTab && len >= vecTabStart) {
            vecTabEnd = wadd(vecTabStart, vecTabWidth);
            const i64 start = vecTabStart, end = vecTabEnd, ramp = std::max(vecTabRamp, 1);
            // A tab rises, runs flat and sinks again. With a start of 1000, width 400 and ramp 100
            // it is flat from 1100 to 1300 and over at 1400, where the next start is set one tab
            // distance further on.
            if (len < start + ramp) {
                tab = zt - static_cast<i64>(static_cast<__int128>(len - start) * (zt - vecTabDepth) / ramp);
                v = wmul(v, 2);
            } else if (len <= end - ramp) {
                tab = vecTabDepth;
            } else if (len < end) {
                tab = zt - static_cast<i64>(static_cast<__int128>(zt - vecTabDepth) * (end - len) / ramp);
                if (vecFastTabs)
                    v = wmul(v, 2);
            } else {
                vecTabStart = wadd(vecTabEnd, vecTabDist);
            }
        }
        // The smallest z wins, so a tab or margin can raise the cut but never deepen it.
        zt = std::min({zt, edge, tab});
    }
    // Decided from the old vecPoint.z, before it is replaced below: a bit at clearance must
    // travel, come down to the surface and plunge instead of cutting sideways.
    const bool cutting = P.z > zClearance || vecPreload;
    P.x = x;
    P.y = y;
    bool plunge = false;
    if (cutting) {
        // The length of a move is the larger of dX and six times dY, not the diagonal: 600 in X
        // with 50 in Y adds 600. Travel at clearance adds nothing.
        const u32 d = static_cast<u32>(std::min<i64>(std::max(dX, 6 * dY), 0x7fffffff));
        vecLength += d;
        if (shiftTab)
            vecAdjLength += d;
    } else {
        VecMoveToPointP(Point {x, y, P.z}, 1536);
        if (!vecPreview)
            MotionFlush(true);
        VecMoveToPointP(Point {x, y, zSurface}, 256);
        plunge = true;
    }
    P.z = clamp32(zt);
    if (plunge) {
        v = currBit.calcVelocity(BOP_DRILL, 3, 0.1f);
        // Plunges of more than 0.15 in below the surface go down in bites first; the final move
        // below then closes the gap to the exact depth.
        if (!vecPreview && static_cast<i64>(P.z) - zSurface > cpiTimes(AXIS_Z, 0.15f))
            controlDive(P.z, v);
    }
    VecMoveToPointP(Point {x, y, P.z}, v);
}

// Splits a cubic curve into points for ProcessVectorPoint, slowing where the direction changes
// quickly. Depth runs in a straight line from z0 to z3, as the control points have none.
void ProcessVectorSpline(
    i32 x0, i32 y0, i32 z0, i32 x1, i32 y1, i32 x2, i32 y2, i32 x3, i32 y3, i32 z3, i32 v, i32 vmin)
{
    if (vecFastCurves)
        vmin = v;
    i32 t[8];
    // Eight speeds between vmin and v, in ninths: v = 100 and vmin = 10 give 20, 30 and so on up
    // to 90.
    for (int k = 0; k < 8; ++k)
        t[k] = vmin + ((v - vmin) / 9) * (k + 1);
    auto leg = [](i64 ax, i64 ay, i64 bx, i64 by) {
        const i64 dx = bx - ax, dy = by - ay;
        return static_cast<i64>(sqrtCounted(wideSquares(dx, 1, dy)));
    };
    // The sum of the three control legs is never less than the curve's true length, so it is a
    // simple upper estimate for the number of steps.
    const i64 sum = leg(x0, y0, x1, y1) + leg(x1, y1, x2, y2) + leg(x2, y2, x3, y3);
    i64 N = (sum / 32 / 256) & 0x7ffff;
    if (N & 0x40000)
        N -= 0x80000;
    // Control legs too short for a single step give no point at all, not even the end point.
    if (N <= 0)
        return;
    using i128 = __int128;
    // The weights are exact integers over N cubed. N can approach 2^18, so its cube times a 32-bit
    // coordinate needs more than 64 bits.
    const i128 N3 = static_cast<i128>(N) * N * N;
    auto bez = [&](i64 i, i64 p0, i64 p1, i64 p2, i64 p3) {
        const i128 a = N - i, b = i;
        const i128 num = a * a * a * p0 + 3 * a * a * b * p1 + 3 * a * b * b * p2 + b * b * b * p3;
        return static_cast<i64>(num / N3);
    };
    const double n2 = static_cast<double>(N) * static_cast<double>(N);
    for (i64 i = 1; i < N; ++i) {
        const double tt = static_cast<double>(i) / static_cast<double>(N);
        const double ddx = 6.0 * ((1 - tt) * (x2 - 2.0 * x1 + x0) + tt * (x3 - 2.0 * x2 + x1)) / n2;
        const double ddy = 6.0 * ((1 - tt) * (y2 - 2.0 * y1 + y0) + tt * (y3 - 2.0 * y2 + y1)) / n2;
        // How much the step changes from one point to the next, the second derivative over N
        // squared, with Y weighted six times. In the example speeds above, 1.6 falls in the t[5]
        // band and gives 70.
        const double m = std::max(std::fabs(ddx), 6.0 * std::fabs(ddy));
        i32 s;
        if (m <= 1.0)
            s = v;
        else if (m <= 1.25)
            s = t[7];
        else if (m <= 1.5)
            s = t[6];
        else if (m <= 1.75)
            s = t[5];
        else if (m <= 2.0)
            s = t[4];
        else if (m <= 2.5)
            s = t[3];
        else if (m <= 3.0)
            s = t[2];
        else if (m <= 3.5)
            s = t[1];
        else if (m <= 4.0)
            s = t[0];
        else
            s = vmin;
        const i64 z = z0 + static_cast<i64>((static_cast<__int128>(z3) - z0) * 65536 * i / N / 65536);
        // A shallow or slow record may have a v below vmin, and min keeps the table from speeding
        // it up.
        ProcessVectorPoint(
            clamp32(bez(i, x0, x1, x2, x3)), clamp32(bez(i, y0, y1, y2, y3)), clamp32(z), std::min(v, s));
    }
    // The end point is passed on as given, so no rounding from the curve carries over into the
    // next record.
    ProcessVectorPoint(x3, y3, z3, v);
}

namespace {

// One point record of a vector pattern's data: up to two control points
// (a curve to the point), then the point's x and y, its depth byte unless
// the pattern has one depth, its surface byte on a surface pattern, and a
// check byte over them all.
struct VectorRecord
{
    i32 cx[2] = {}, cy[2] = {};
    // Either 0 or 2 in a record that passes readRecord.
    int controls = 0;
    i32 rawX = 0, rawY = 0, depthByte = 0, surfaceByte = 0;
};

// A vector pattern carved point by point: every record read and checked
// (a bad one read again from the last good point, twice at most), turned
// into board counts and followed by a line, a curve or a single point.
class VectorCarve
{
public:
    struct Scale
    {
        float sx, sy, sz;
        i32 resolution;
    };
    VectorCarve(FileUtil& file, const Point& O, const Scale& scale, i32 i0, i32 i1, i32 fixedDepth, u16 flags,
        i32 L)
        : file(file), O(O), sx(scale.sx), sy(scale.sy), sz(scale.sz), d(scale.resolution), i0(i0), i1(i1),
          fixedDepth(fixedDepth), L(L)
    {
        // Writes the module's vec flags as well as the members, so constructing a carve already
        // changes the shared state.
        takeFlags(flags);
    }
    int run(i32 tabDistance, float tabHeight);

private:
    void takeFlags(u16 flags);
    void chooseSpeeds();
    void setHeights();
    void setTabsAndMargins(i32 tabDistance, float h);
    int follow();
    bool readRecord(VectorRecord& rec, int& count);
    int retry(int& count, int& retries) const;
    i32 speedOf(const VectorRecord& rec) const;
    Point pointOf(const VectorRecord& rec) const;
    void moveTo(const Point& p, const VectorRecord& rec, i32 speed);
    void lineTo(const Point& p, i32 speed) const;
    bool leadOutDone() const;
    void finish(int result);

    FileUtil& file;
    const Point O;
    const float sx, sy, sz;
    i32 d;
    const i32 i0, i1, fixedDepth, L;
    bool cont = false, stayDown = false, travelAll = false, byIndex = false, fromOrigin = false;
    int n = 0;
    i32 travel = 0, vmax = 0, vmin = 0;
    float kx = 0, ky = 0, kz = 0, ks = 0;
    // The point before, once there is one.
    bool havePrevious = false;
    Point last;
    // Where the file and the count stood after the last good record; retry must put back both
    // together.
    int goodPosition = 0, goodCount = 0;
};

void VectorCarve::takeFlags(u16 flags)
{
    cont = flags & 0x01;
    stayDown = flags & 0x02;
    travelAll = flags & 0x04;
    vecPreview = flags & 0x08;
    vectorPreview = vecPreview;
    vecRampOut = flags & 0x10;
    vecPreload = flags & 0x20;
    byIndex = flags & 0x40;
    vecSurface = flags & 0x80;
    vecFastTabs = flags & 0x100;
    vecFastCurves = flags & 0x200;
    fromOrigin = flags & 0x400;
    vecFirst = 0;
    // The resolution divides the scales in chooseSpeeds, so it must not be zero.
    if (d <= 0)
        d = 1;
}

// The speeds of travel, of the deepest and shallowest cut (a single point
// is a drill hole), and the counts per unit of the data.
void VectorCarve::chooseSpeeds()
{
    // The point count precedes the records, so this read must come before follow notes its
    // starting position.
    n = static_cast<int>(file.read16u());
    travel = currBit.calcVelocity(BOP_CLEAN, 3);
    if (n == 1) {
        vmax = vmin = currBit.calcVelocity(BOP_DRILL, 3);
    } else {
        vmax = currBit.calcVelocity(BOP_VECTOR, currQuality, 1.0f);
        // The floor for slowing in curves: three quarters of the top speed, but at least 4, so 100
        // gives 75 and 5 gives 4.
        vmin = std::max(4, vmax * 3 / 4);
        calcVelArray(d, vmax, currBit.calcVelocity(BOP_VECTOR, currQuality, 0.0f));
    }
    const float fd = static_cast<float>(d);
    kx = static_cast<float>(cpi(AXIS_X)) * sx / fd;
    ky = static_cast<float>(cpi(AXIS_Y)) * sy / fd;
    kz = static_cast<float>(cpi(AXIS_Z) / d) * sz;
    ks = static_cast<float>(cpi(AXIS_Z)) / fd;
}

// The clearance and surface heights and the smallest step worth a move;
// a pattern that does not go on from the one before starts at clearance.
void VectorCarve::setHeights()
{
    zOrigin = O.z;
    zClearance = wsub(ZeroPosition.z, cpiTimes(AXIS_Z, 0.25f));
    // In a dry run the approach before a plunge ends at clearance height.
    if (dryrun)
        zSurface = zClearance;
    else
        zSurface = wsub(fromOrigin ? O.z : ZeroPosition.z, cpiTimes(AXIS_Z, 0.01f));
    xStep = static_cast<u16>(cpiTimes(AXIS_X, 0.01f));
    yStep = static_cast<u16>(cpiTimes(AXIS_Y, 0.01f));
    zStep = static_cast<u16>(cpiTimes(AXIS_Z, 0.01f));
    if (!cont) {
        const Point e = MotionEndingPosition();
        // Placing the stored point at clearance is what makes ProcessVectorPoint travel to the
        // first point and plunge there.
        vecPoint = Point {e.x, e.y, zClearance};
        VecMoveToPointP(vecPoint, 1536);
        if (!vecPreview)
            MotionFlush(true);
    }
    vecLeadIn = L;
    // The lead-in of a pattern that goes on from a bit still down ramps from that depth; otherwise
    // ramps start from the pattern's origin. This needs vecPoint as the block above leaves it.
    vecZBase = (L >= 1 && vecPoint.z != zClearance) ? vecPoint.z : O.z;
    vecLength = vecAdjLength = 0;
}

// The holding tabs (every tabDistance counts of the path, h inches high)
// and the margins of the board near which they move along.
void VectorCarve::setTabsAndMargins(i32 tabDistance, float h)
{
    const float radius = currBit.radius;
    yMargin = wadd(ZeroPosition.y, ftoi((radius + 0.3f) * static_cast<float>(cpi(AXIS_Y))));
    vecTabDist = tabDistance;
    if (tabDistance != 0) {
        vecTabStart = vecTabEnd = 0;
        vecTabRamp = cpiTimes(AXIS_X, h) / 2;
        // The flat part is the bit's diameter plus 0.031 in, because the bit cuts its own radius
        // into either end of the tab. With a radius of 0.125 and h = 0.1 at 1000 counts an inch,
        // the ramps add 50 each, about 381 in all.
        vecTabWidth = ftoi((2.0f * radius + 0.031f) * static_cast<float>(cpi(AXIS_X))) + 2 * vecTabRamp;
        vecTabHeight = ftoi(static_cast<float>(cpi(AXIS_Z)) * h);
        // Measured up from the underside of the board, so tabs keep their height whatever the
        // depth of the cut.
        vecTabDepth = wsub(wadd(ZeroPosition.z, SizeVector.z), vecTabHeight);
    } else {
        vecTabWidth = 0;
    }
    const i32 N = wadd(vecTabWidth, ftoi(radius * static_cast<float>(cpi(AXIS_X))));
    // The board extends from ZeroPosition.x towards smaller x, so the far margin is the one near
    // zero. Both lie a tab's width and a bit radius inside the board.
    xFarMargin = wsub(ZeroPosition.x, N);
    xMargin = wsub(wadd(N, ZeroPosition.x), SizeVector.x);
    yFarMargin = wsub(wadd(ZeroPosition.y, SizeVector.y),
        ftoi(static_cast<float>(cpi(AXIS_Y)) * (static_cast<float>(vecTabWidth) * ipc(AXIS_X) + radius)));
    shiftTab = false;
}

// The words of one record, each summed into the check byte as it is read.
struct RecordWords
{
    FileUtil& file;
    u8 sum = 0;

    // Reads up to three bytes, high byte first. The sum turns left by one bit before each byte is
    // added, so swapped bytes show up too: 0x81 with a byte of 0x10 gives 0x03 + 0x10 = 0x13.
    u32 take(int bytes)
    {
        u8 b[3] = {};
        file.read(b, bytes);
        u32 v = 0;
        for (int i = 0; i < bytes; ++i) {
            sum = static_cast<u8>(static_cast<u8>((sum << 1) | (sum >> 7)) + b[i]);
            v = (v << 8) | b[i];
        }
        return v;
    }
};

// Reads the next record; false when it is bad (a third control point, a
// record cut off by the count, a single control point or a wrong check).
bool VectorCarve::readRecord(VectorRecord& rec, int& count)
{
    RecordWords words {file};
    for (;;) {
        const u32 first = words.take(3);
        // Control points count towards n like the point itself, so a curve record uses up three.
        ++count;
        // Bit 23 marks a control point. Its first word is then y in 22 bits and a second word
        // follows with x in 24 bits, whereas in the closing point the first word is x.
        if (!(first & 0x800000)) {
            rec.rawX = sign22(first);
            break;
        }
        const u32 xs = words.take(3);
        if (rec.controls >= 2)
            return false;
        rec.cy[rec.controls] = sign22(first);
        rec.cx[rec.controls] = (xs & 0x800000) ? static_cast<i32>(xs | 0xff000000u) : static_cast<i32>(xs);
        ++rec.controls;
        if (count >= n)
            return false;
    }
    rec.rawY = static_cast<i16>(words.take(2));
    rec.depthByte = fixedDepth;
    if (fixedDepth == 0)
        rec.depthByte = static_cast<i32>(words.take(1));
    if (vecSurface)
        rec.surfaceByte = static_cast<i32>(words.take(1));
    const u8 expected = words.sum;
    u8 check = 0;
    // Read directly and not through take, which would add the check byte to the sum it is compared
    // with.
    file.read(&check, 1);
    return check == expected && rec.controls != 1;
}

// After a bad record: back to the last good one, or the error that ends
// the pattern (0 to read on).
int VectorCarve::retry(int& count, int& retries) const
{
    // follow clears retries after a good record, so this counts failures in a row; the third ends
    // the pattern with 9.
    if (++retries > 2)
        return 9;
    if (file.identity != codeptr)
        return 251;
    if (goodPosition < 0 || goodPosition > codelen)
        return 1;
    file.seek(goodPosition);
    count = goodCount;
    return 0;
}

// A drill point comes first, then one speed for the whole pattern, by its depth span or at travel
// speed, and last the record's own depth. The table holds speeds for 0 to 127, hence the clamps.
i32 VectorCarve::speedOf(const VectorRecord& rec) const
{
    if (n == 1)
        return vmax;
    if (byIndex)
        return velArray.v[std::clamp(i1 - i0, 0, 127)];
    if (travelAll)
        return travel;
    return velArray.v[std::clamp(rec.depthByte, 0, 127)];
}

Point VectorCarve::pointOf(const VectorRecord& rec) const
{
    // X is subtracted because the data's x grows towards smaller machine x. The depth byte counts
    // from i0, and the surface byte lowers the point further.
    return Point {wsub(O.x, ftoi(static_cast<float>(rec.rawX) * kx)),
        wadd(O.y, ftoi(static_cast<float>(rec.rawY) * ky)),
        wadd(O.z, ftoi(static_cast<float>(rec.depthByte - i0) * kz + static_cast<float>(rec.surfaceByte) * ks))};
}

// A straight move from the point before, in steps of about 1/32 in.
void VectorCarve::lineTo(const Point& p, i32 speed) const
{
    // Starts from the record's own last point, not vecPoint, whose depth may have been raised by a
    // ramp or tab.
    const i64 dx = static_cast<i64>(p.x) - last.x;
    const i64 dy = static_cast<i64>(p.y) - last.y;
    const i64 k = (static_cast<i64>(sqrtCounted(wideSquares(dx, 64, dy))) / 256) / 32;
    if (k > 1) {
        const i64 dz = static_cast<i64>(p.z) - last.z;
        // Ramps and tabs are worked out only at the points handed on, so a long line sent as a
        // single move would pass straight through them.
        for (i64 i = 1; i < k; ++i)
            ProcessVectorPoint(clamp32(last.x + dx * i / k), clamp32(last.y + dy * i / k),
                clamp32(last.z + static_cast<i64>((static_cast<__int128>(dz) * 65536 * i / k) >> 16)), speed);
    }
    ProcessVectorPoint(p.x, p.y, p.z, speed);
}

// The first point alone, a curve through two control points, or a line.
void VectorCarve::moveTo(const Point& p, const VectorRecord& rec, i32 speed)
{
    if (!havePrevious) {
        ProcessVectorPoint(p.x, p.y, p.z, speed);
    } else if (rec.controls == 2) {
        // Control points are stored in sixteenths of the unit used for end points.
        const i32 c1x = wsub(O.x, ftoi(static_cast<float>(rec.cx[0]) * kx / 16.0f));
        const i32 c1y = wadd(O.y, ftoi(static_cast<float>(rec.cy[0]) * ky / 16.0f));
        const i32 c2x = wsub(O.x, ftoi(static_cast<float>(rec.cx[1]) * kx / 16.0f));
        const i32 c2y = wadd(O.y, ftoi(static_cast<float>(rec.cy[1]) * ky / 16.0f));
        ProcessVectorSpline(last.x, last.y, last.z, c1x, c1y, c2x, c2y, p.x, p.y, p.z, speed, vmin);
    } else {
        lineTo(p, speed);
    }
}

// A lead-out (negative lead) ends the pattern once its ramp is cut.
bool VectorCarve::leadOutDone() const
{
    // These are the lengths at which ProcessVectorPoint has brought the cut back to its base: with
    // L = -400, 200 for a ramp-out and 600 for a plain lead-out.
    return L < 0
        && static_cast<i64>(vecLength) > (vecRampOut ? -static_cast<i64>(L) / 2 : -3 * static_cast<i64>(L) / 2);
}

// Every record of the pattern: 0, or the error that ended it.
int VectorCarve::follow()
{
    // Noted before the first record, so that a bad first record can be read again too.
    goodPosition = file.tell();
    goodCount = 0;
    int retries = 0;
    int count = 0;
    while (count < n) {
        // A fresh record for each try, so control points from a bad read do not linger.
        VectorRecord rec;
        if (!readRecord(rec, count)) {
            if (const int result = retry(count, retries))
                return result;
            continue;
        }
        retries = 0;
        const Point p = pointOf(rec);
        moveTo(p, rec, speedOf(rec));
        // Updated after the move, which still needs the old value as its starting point.
        last = p;
        havePrevious = true;
        goodPosition = file.tell();
        goodCount = count;
        // The remaining records stay unread, so the file is then left inside the pattern's data.
        if (leadOutDone())
            break;
    }
    return 0;
}

// Up to clearance unless told to stay down (and not after an error).
void VectorCarve::finish(int result)
{
    // After an error the bit is left where it is, for the caller to deal with.
    if (!stayDown && result == 0) {
        if (vecPoint.z > zClearance) {
            vecPoint.z = zClearance;
            VecMoveToPointP(vecPoint, 1536);
        }
        if (!vecPreview)
            MotionFlush(true);
    }
}

// The count word must be read before the records, and heights and tabs must be set before the
// first point. There is no early return, so the miss detection flag and vectorPreview are put back
// after a failed pattern as well.
int VectorCarve::run(i32 tabDistance, float tabHeight)
{
    chooseSpeeds();
    setHeights();
    setTabsAndMargins(tabDistance, tabHeight);
    const bool savedMiss = missDetectionFlag;
    missDetectionFlag = true;
    if (!vecPreview)
        MotionFlush(true);
    const int result = follow();
    finish(result);
    missDetectionFlag = savedMiss;
    vectorPreview = false;
    return result;
}

} // namespace

// Carves one pattern from the file's current position with currBit, and returns 0 or the error
// from retry. The lengths are filled in even after an error and cover what was cut up to then.
int CarveVectorPattern(FileUtil& file, const Point& O, float sx, float sy, float sz, i32 d, i32 i0, i32 i1,
    bool, i32 fixedDepth, u16 flags, i32 L, i32 tabDistance, float h, u32* outLength, u32* outAdjusted)
{
    VectorCarve carve(file, O, VectorCarve::Scale {sx, sy, sz, d}, i0, i1, fixedDepth, flags, L);
    const int result = carve.run(tabDistance, h);
    if (outLength)
        *outLength = vecLength;
    if (outAdjusted)
        *outAdjusted = vecLength > vecAdjLength ? vecLength - vecAdjLength : 0;
    return result;
}

} // namespace emu
