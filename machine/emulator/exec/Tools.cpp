// Drill holes, keyholes and edge routs.
#include "machine/emulator/Bits.h"
#include "machine/emulator/Config.h"
#include "machine/emulator/Frame.h"
#include "machine/emulator/Motion.h"
#include "machine/emulator/Velocity.h"
#include "machine/emulator/exec/Carve.h"
#include <algorithm>

namespace emu {

// Pecks down from ZeroPosition.z to Zt, and where the hole is wider than the bit, spirals out at
// each depth before going deeper. Z counts grow downwards, so a larger z is a deeper one.
int drill(i32 X, i32 Y, i32 Zt, float D, float e)
{
    const i32 lift = wsub(ZeroPosition.z, cpiTimes(AXIS_Z, 0.25f));
    float r = currBit.radius;
    // The radius feeds divisions and the step size below, so it never falls under 1/32 in; a bit
    // with no typeMask is treated as that size whatever its own radius says.
    if (currBit.typeMask == 0 || r < 0.03125f)
        r = 0.03125f;
    const float s = std::min(r, 0.05f);
    // The diameter of the circle the bit's centre must follow. When it is smaller than the
    // tolerance e, a plain plunge is good enough and o becomes 0, which switches the spiral off.
    float o = D - 2.0f * r;
    if (e > o)
        o = 0.0f;
    const i64 kx = ftoi(static_cast<float>(cpi(AXIS_X)) * s + 0.5f);
    const i64 ky = ftoi(static_cast<float>(cpi(AXIS_Y)) * s + 0.5f);
    // The spiral's length in turns, with 16 fractional bits, as the radius grows by s a turn. A
    // 0.5 in hole with a bit of radius 0.125 gives o = 0.25 and s = 0.05, so 2.5 turns and B =
    // 163840.
    const i64 B = ftoi(o / 2.0f / s * 65536.0f);
    const Point E = MotionEndingPosition();
    i32 height = E.z;
    // A bit below the lift height is raised where it stands before any sideways travel; one
    // already higher travels at its own height and comes down to lift over the hole.
    if (E.z > lift) {
        MoveToPointP(Point {E.x, E.y, lift}, 1536);
        height = lift;
    }
    MoveToPointP(Point {X, Y, height}, 1536);
    MoveToPointP(Point {X, Y, lift}, 1536);
    const i64 halfBacklash = config.backlash[AXIS_Y] / 2;
    i32 z = ZeroPosition.z;
    // The first peck runs even when the hole's depth is already reached.
    for (int guard = 0; guard == 0 || (z < Zt && guard < 100000); ++guard) {
        const float pass = Bit_t::_tempMaxPass != 0.0f ? Bit_t::_tempMaxPass : currBit.cuttingPass;
        // Each peck goes at least one count deeper, so a tiny pass cannot stall the loop, and min
        // stops the last one exactly at Zt.
        z = std::min(wadd(z, std::max(ftoi(pass * static_cast<float>(cpi(AXIS_Z))), 1)), Zt);
        MoveToPointP(Point {X, Y, z}, currBit.calcVelocity(BOP_DRILL, 2));
        if (o != 0.0f) {
            // Widen the hole by a spiral out to its final radius, then one
            // more full turn there.
            float turn = s;
            i64 A = 0;
            while (A < B + 65536) {
                // Steps of about 0.01 in along the turn: 2 * pi * 100 is 628.3, so at a radius of
                // 0.05 in a turn has 31 segments. The lower limit keeps at least eight steps in a
                // turn.
                const i32 segments = ftoi(turn * 628.31854f);
                const i64 inc = segments <= 7 ? 8192 : 65536 / segments;
                const i32 v = currBit.calcVelocity(BOP_DRILL, turn < (o - 0.125f) / 2.0f ? 2 : 3);
                const i64 turnEnd = A + 65536;
                while (A < turnEnd && A < B + 65536) {
                    A += inc;
                    // A keeps counting for one turn beyond B while the radius stays at B, which
                    // makes the closing circle round. The low 16 bits of A are the angle and the
                    // higher bits the whole turns.
                    const i64 radius = std::min(A, B);
                    const u16 angle = static_cast<u16>(A & 0xffff);
                    const i64 c = cos_f(angle);
                    const i64 sn = sin_f(angle);
                    const i64 dx = kx * radius / 64 * c / (i64(1) << 32);
                    // Half the Y backlash is added to the Y radius, scaled by 1024 to match radius
                    // / 64, so that the play in the axis does not flatten the circle.
                    const i64 dy = (ky * radius / 64 + halfBacklash * 1024) * sn / (i64(1) << 32);
                    MoveToPointP(Point {static_cast<i32>(X - dx), static_cast<i32>(Y + dy), z}, v);
                }
                turn += s;
            }
            // Back to the centre, because the next peck plunges there and starts its spiral from
            // radius 0.
            MoveToPointP(Point {X, Y, z}, 1536);
        }
    }
    // When the centre's circle is at least as wide as the bit, the bit stays at the bottom in the
    // open hole. The next move must therefore raise it first, as the start of this function does.
    if (2.0f * r > o)
        MoveToPointP(Point {X, Y, lift}, 1536);
    return 0;
}

// ---- keyhole ---------------------------------------------------------------------

i32 Keyhole::_error = 0;
// The plunge point of the keyhole being cut, meaningful only while _exitSet is true. It is static
// like _error, so constructing another Keyhole clears both.
Point Keyhole::_exit;
bool Keyhole::_exitSet = false;

// Turns inches into counts and checks the request. An error is only stored here; run returns it
// before making any move.
Keyhole::Keyhole(const Point& p, float depthIn, int dir, float length, int k)
    : position(p), direction(dir), kind(k)
{
    _error = 0;
    _exit = Point {};
    _exitSet = false;
    depthIn = std::min(depthIn, currBit.length);
    // A slot shallower than the bit's carving pass, less 0.01 in of tolerance, is refused. The
    // check follows the cap to the bit's length, so it judges the depth that would really be cut.
    if (depthIn < currBit.carvingPass - 0.01f)
        _error = 29;
    depth = ftoi(depthIn * static_cast<float>(cpi(AXIS_Z)));
    switch (dir) {
    case 0:
    case 1:
        offset = ftoi(length * static_cast<float>(cpi(AXIS_Y)));
        break;
    case 2:
    case 3:
        offset = ftoi(length * static_cast<float>(cpi(AXIS_X)));
        break;
    default:
        _error = 29;
        break;
    }
    // The directions come out as 0 for +Y, 1 for -Y, 2 for -X and 3 for +X.
    if (dir == 1 || dir == 2)
        offset = wneg(offset);
}

// Plunges at the position, cuts along the slot and then leaves through the plunge hole, or at the
// slot's far end when kind is 1.
int Keyhole::run()
{
    if (_error != 0)
        return _error;
    const i32 L = wsub(ZeroPosition.z, cpiTimes(AXIS_Z, 0.25f));
    const Point E = MotionEndingPosition();
    MoveToPointP(Point {E.x, E.y, L}, 1536);
    MoveToPointP(Point {position.x, position.y, L}, 1536);
    const i32 v = currBit.calcVelocity(BOP_VECTOR, 2);
    const i32 bottom = wadd(position.z, depth);
    // Set before the plunge and cleared only after the final lift, so _exit is valid for the whole
    // time the bit is in the material.
    _exit = Point {position.x, position.y, bottom};
    _exitSet = true;
    MoveToPointP(_exit, v);
    Point end = _exit;
    if (direction >= 2)
        end.x = wadd(end.x, offset);
    else
        end.y = wadd(end.y, offset);
    MoveToPointP(end, v);
    Point at = end;
    if (kind != 1) {
        // Retraces the slot, so that the bit comes up where it went in.
        MoveToPointP(_exit, v);
        at = _exit;
    }
    MoveToPointP(Point {at.x, at.y, position.z}, v);
    MoveToPointP(Point {at.x, at.y, L}, 1536);
    _exitSet = false;
    _exit = Point {};
    return _error;
}

// ---- edge rout -------------------------------------------------------------------

EdgeRoutPath::EdgeRoutPath(u16 e, const Point& s, const Point& sz, bool a, bool b, float o)
    : edges(e), start(s), size(sz), flagA(a), flagB(b), offset(o)
{
    // calcCorners can reduce size.z, and it reads currBit, so the bit to be used must be current
    // before the path is built.
    calcCorners();
    depth = start.z;
}

void EdgeRoutPath::calcCorners()
{
    // The path lies outside the board by the pilot radius less the offset: 0.25 and 0.0625 in give
    // 0.1875 in. An offset beyond the pilot radius leaves the path on the board's edge.
    const float a = std::max(0.0f, currBit.pilotRadius - offset);
    const i32 cx = cpiTimes(AXIS_X, a);
    const i32 cy = cpiTimes(AXIS_Y, a);
    const i32 x0 = start.x, y0 = start.y, z0 = start.z;
    corner[0] = Point {wsub(x0, cx), wsub(y0, cy), z0};
    corner[1] = Point {wsub(x0, cx), wadd(wadd(y0, size.y), cy), z0};
    corner[2] = Point {wadd(wadd(x0, size.x), cx), wadd(wadd(y0, size.y), cy), z0};
    corner[3] = Point {wadd(wadd(x0, size.x), cx), wsub(y0, cy), z0};
    const i32 limit = wadd(ZeroPosition.z, cpiTimes(AXIS_Z, currBit.length));
    // The rout may not reach deeper below ZeroPosition.z than the bit is long. The sum is taken in
    // 64 bits so that it cannot wrap and slip under the limit.
    if (static_cast<i64>(z0) + size.z > limit)
        size.z = wsub(limit, z0);
}

void EdgeRoutPath::gotoNextDepth(int)
{
    const float zi = ipc(AXIS_Z);
    const float full = static_cast<float>(size.z) * zi;
    const float now = static_cast<float>(wsub(depth, start.z)) * zi;
    const float next = currBit.getNextCut(now, full, true);
    i32 d = ftoi(next * static_cast<float>(cpi(AXIS_Z)));
    // A remainder under 0.005 in is taken along in this pass, so no sliver of a pass is left over.
    if (next >= full - 0.005f || d >= size.z)
        d = size.z;
    // A pass always goes deeper, so that the rout ends.
    if (wadd(start.z, d) <= depth && d < size.z)
        d = std::min(size.z, wsub(depth, start.z) + 1);
    depth = wadd(start.z, d);
}

// Cuts one edge at the current depth and returns the raised end point, which carve hands to the
// next pass. The four edges run D to C, C to B, B to A and A to D, so the bit goes round the board
// in one sense.
Point EdgeRoutPath::doRoutPass(const Point& point, int edge, bool last)
{
    const i32 a = cpiTimes(AXIS_X, 0.25f);
    const i32 H = wsub(std::min(start.z, ZeroPosition.z), cpiTimes(AXIS_Z, 0.1f));
    const Point &A = corner[0], &B = corner[1], &C = corner[2], &D = corner[3];
    Point from, to;
    switch (edge) {
    case 1:
        from = D;
        to = C;
        break;
    case 2:
        from = B;
        to = A;
        break;
    case 4:
        // The passes along X start and end 0.25 in beyond the corners.
        from = Point {wadd(C.x, a), C.y, 0};
        to = Point {wsub(B.x, a), C.y, 0};
        break;
    default:
        from = Point {wsub(A.x, a), A.y, 0};
        to = Point {wadd(D.x, a), A.y, 0};
        break;
    }
    if (point.z > H)
        MoveToPointP(Point {point.x, point.y, H}, 1536);
    MoveToPointP(Point {from.x, from.y, H}, 1536);
    // controlDive stops just short of the depth; the cutting move below covers the rest.
    controlDive(depth, currBit.calcVelocity(BOP_ROUT, 3));
    const float zi = ipc(AXIS_Z);
    const i32 v = last
        ? currBit.calcVelocity(BOP_CLEAN, 3)
        : currBit.calcVelocity(BOP_ROUT, currQuality, true, ftoi(static_cast<float>(H) * zi * 256.0f),
            ftoi(static_cast<float>(depth) * zi * 256.0f));
    SetSlowMotion(true);
    MoveToPointP(Point {to.x, to.y, depth}, v);
    SetSlowMotion(false);
    MoveToPointP(Point {to.x, to.y, H}, 1536);
    return Point {to.x, to.y, H};
}

// Steps up from the bottom in 0.01 in and adds up the height over which the first bit, less the
// offset, is at least as wide as the second one.
i32 EdgeRoutPath::cutStartDepth(const Bit_t& first, const Bit_t& second) const
{
    i32 sum = 0;
    const i32 step = cpiTimes(AXIS_Z, 0.01f);
    for (float d = static_cast<float>(size.z) * ipc(AXIS_Z); d > 0.0f; d -= 0.01f) {
        if (first.radiusAtDepth(d) - offset < second.radius)
            break;
        sum = wadd(sum, step);
    }
    return sum;
}

// Routs edges 1 and 2 first, each to full depth in turn, then alternates between 4 and 8 so that
// both go down together.
void EdgeRoutPath::carve(u16 secondEdges, const Bit_t* secondBit)
{
    const bool savedMiss = missDetectionFlag;
    missDetectionFlag = true;
    const float P = Bit_t::_tempMaxPass != 0.0f ? Bit_t::_tempMaxPass : currBit.cuttingPass;
    const Bit_t firstBit = currBit;
    // One bit for each edge still to rout, in the codes doRoutPass takes; a bit is cleared once
    // its edge has had its full-depth pass.
    int remaining = 15;
    int c = 0;
    // Edges 4 and 8 take turns, so each keeps its own depth here and swaps it into the depth
    // member around gotoNextDepth.
    i32 yDepth[2] = {start.z, start.z};
    Point cur = MotionEndingPosition();
    const i32 full = wadd(start.z, size.z);
    auto loadSecond = [&]() {
        if (!secondBit)
            return;
        if (!Prompt4Bit(*secondBit))
            abort_project();
        // With edges left, the first bit is asked for again, since the coming passes are cut with
        // it.
        if (remaining != 0 && !Prompt4Bit(firstBit))
            abort_project();
        Bit_t::_tempMaxPass = std::min(currBit.cuttingPass, std::max(currBit.carvingPass, P));
    };
    for (int guard = 0; remaining != 0 && guard < 100000; ++guard) {
        if (c == 0) {
            auto nearer = [&](int farEdge, int nearEdge, i32 farAt, i32 nearAt, i32 now) {
                const bool haveFar = remaining & farEdge, haveNear = remaining & nearEdge;
                if (haveFar && haveNear)
                    return std::abs(static_cast<i64>(now) - farAt) < std::abs(static_cast<i64>(now) - nearAt)
                        ? farEdge
                        : nearEdge;
                return haveFar ? farEdge : nearEdge;
            };
            if (remaining & 3)
                c = nearer(1, 2, corner[2].x, corner[0].x, cur.x);
            else
                c = nearer(4, 8, corner[2].y, corner[0].y, cur.y);
        }
        if (c <= 2) {
            gotoNextDepth(c);
        } else {
            depth = yDepth[c == 4 ? 0 : 1];
            gotoNextDepth(c);
            yDepth[c == 4 ? 0 : 1] = depth;
        }
        const bool last = depth >= full;
        cur = doRoutPass(cur, c, last);
        const int other = c == 4 ? 8 : 4;
        if (last) {
            remaining &= ~c;
            if (c <= 2) {
                // The next edge starts again from the top; without this it would be cut at full
                // depth in one pass.
                depth = start.z;
                if (secondEdges & c)
                    loadSecond();
                c = 0;
            } else if (remaining & other) {
                c = other;
            } else {
                if (secondEdges & 12)
                    loadSecond();
                c = 0;
            }
        } else if (c > 2 && (remaining & other)) {
            c = other;
        }
    }
    missDetectionFlag = savedMiss;
}

int CarveEdgeRout(
    u16 edges, const Point& start, const Point& size, float offset, u16 secondEdges, const Bit_t* secondBit)
{
    EdgeRoutPath path(edges, start, size, false, false, offset);
    path.carve(secondEdges, secondBit);
    return 0;
}

} // namespace emu
