/*
 * Turns a stepped tool path into a compact chain of straight and cubic pieces, and turns that
 * chain back into a path at a chosen size and place. Each point is a type byte followed by
 * big-endian 32-bit coordinates multiplied by scale, with z present only when hasZ is set.
 * Building thins the walked cells into centres, fits pieces through them, then expands the result
 * once to measure its box. Mirroring rewrites the coordinates in place, and both genPath forms map
 * the box through _genPath. Since scale and hasZ fix how the bytes are read, they must be set
 * before any point is written or decoded.
 */
#include "relief/paths/PathSpline.h"

#include "foundation/math/FitSpline.h"
#include "foundation/io/Fio.h"
#include "relief/paths/Path.h"

#include <cmath>
#include <limits>

namespace {

// With scale 10, 1.25 becomes 13 and -1.25 becomes -13.
int32_t fixedPoint(double v, int scale)
{
    // Rounded half away from zero; values beyond 32 bits are clamped.
    const double f = std::round(v * scale);
    // The negated comparison also catches NaN, which ends up as the smallest integer instead of
    // reaching the undefined cast below.
    if (!(f > double(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    if (!(f < double(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    return int32_t(f);
}

void appendInt(QByteArray& a, int32_t v)
{
    const uint32_t u = uint32_t(v);
    a.append(char(u >> 24)).append(char(u >> 16)).append(char(u >> 8)).append(char(u));
}

// Coordinates (in cells) a loaded spline may hold: far beyond any board,
// near enough that expanding it stays a bounded walk.
constexpr double maxLoadedCoordinate = 1 << 22;
// Grid steps one expansion may produce (a tool path twenty times the longest
// board edge, in all three axes); a spline scaled or fitted beyond it is cut
// short there rather than walking for seconds.
constexpr double maxGeneratedSteps = 1 << 22;

bool loadedValueOk(double v)
{
    return std::isfinite(v) && std::fabs(v) <= maxLoadedCoordinate;
}

int32_t readInt(const QByteArray& a, int offset)
{
    // Bytes are read as unsigned so that one of 0x80 or more does not sign-extend over its
    // neighbours when they are combined.
    const auto* b = reinterpret_cast<const unsigned char*>(a.constData()) + offset;
    return int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]));
}

} // namespace

void PathSpline::init()
{
    scale = 1;
    originX = originY = originZ = 0;
    sizeX = sizeY = sizeZ = 0;
    closed = false;
    hasZ = false;
}

// The record takes 9 bytes without z and 13 with it: type at 0, x at 1, y at 5, z at 9. The
// mirroring, generating and loading loops rely on these offsets.
void PathSpline::put(int type, double x, double y, double z)
{
    points.append(char(type));
    appendInt(points, fixedPoint(x, scale));
    appendInt(points, fixedPoint(y, scale));
    if (hasZ)
        appendInt(points, fixedPoint(z, scale));
}

double PathSpline::decode(int offset) const
{
    return double(readInt(points, offset)) / scale;
}

void PathSpline::encode(int offset, double v)
{
    const uint32_t u = uint32_t(fixedPoint(v, scale));
    for (int i = 0; i < 4; ++i)
        points[offset + i] = char(u >> (24 - 8 * i));
}

// ---- building from a path ----

PathSpline::PathSpline(PathIterator& it, double t, int s)
{
    const Path* path = it.path();
    scale = s >= 1 ? s : (path ? path->scale() : 1);
    // A flat path at a depth other than zero still keeps its z; only a path lying wholly at zero
    // drops it.
    hasZ = path && (path->minZ() != 0 || path->maxZ() != 0);

    QVector<P3> centres;
    QVector<P3> cluster;
    P3 tangent;
    double x, y, z;
    bool ok = it.first(x, y, z);
    if (ok) {
        // The first point skips the averaging, so the curve starts exactly where the path does.
        const P3 p0(x, y, hasZ ? z : 0);
        put(CurvePoint, p0.x, p0.y, p0.z);
        centres.append(p0);
        ok = it.next(x, y, z);
    }
    for (; ok; ok = it.next(x, y, z)) {
        const P3 p(x, y, hasZ ? z : 0);
        // Gathers points within 2t of the cluster's first point and replaces them by their mean,
        // which smooths the staircase of grid steps. With t = 0.5, a cluster reaches 1 unit from
        // its first point.
        if (cluster.isEmpty() || distance(cluster.front(), p) <= 2 * t) {
            cluster.append(p);
            continue;
        }
        P3 mean;
        for (const P3& q : cluster)
            mean += q;
        centres.append(mean * (1.0 / cluster.size()));
        cluster.clear();
        // Fits early once the waiting centres span 50 units (50 squared is 2500) from first to
        // last, so the list stays short on long paths.
        while (centres.size() >= 2 && sqrDistance(centres.front(), centres.back()) >= 2500)
            fit(centres, tangent, t, false);
        cluster.append(p);
    }
    // The last cluster gives its final point rather than its mean, so the curve ends where the
    // path ends.
    if (!cluster.isEmpty())
        centres.append(cluster.back());
    while (centres.size() >= 2)
        fit(centres, tangent, t, true);

    // The bounds of the curve as generated.
    Path scratch(1);
    // Must run before the origin is assigned, because _genPath subtracts it from each point. The
    // scratch path has scale 1, so closed means that both ends round to the same whole-unit cell.
    _genPath(scratch, 1, 1, 1, 0, 0, 0);
    if (!scratch.isEmpty()) {
        originX = scratch.minX();
        originY = scratch.minY();
        originZ = scratch.minZ();
        sizeX = scratch.maxX() - scratch.minX();
        sizeY = scratch.maxY() - scratch.minY();
        sizeZ = scratch.maxZ() - scratch.minZ();
        closed = scratch.isClosed();
    }
}

// Fits one piece to the front of centres, stores it and drops the centres it covered. The tangent
// is handed on from call to call. Needs at least two centres.
void PathSpline::fit(QVector<P3>& centres, P3& tangent, double t, bool final)
{
    const int n = int(centres.size());
    // Unless this is the final run, a list of ten or more offers only its front part: 20 centres
    // give last = 8. The rest wait for the next call.
    const int last = (final || n < 10) ? n - 1 : (n - 4) / 2;
    ErrorStruct err;
    int degree = 1;
    P3 ctrl[4];
    const int k = fitSpline(centres, last, &tangent, t, t / 5, &err, &degree, ctrl);
    if (degree == 3) {
        put(ControlPoint, ctrl[1].x, ctrl[1].y, ctrl[1].z);
        put(ControlPoint, ctrl[2].x, ctrl[2].y, ctrl[2].z);
        put(CurvePoint, ctrl[3].x, ctrl[3].y, ctrl[3].z);
    } else {
        put(CurvePoint, ctrl[1].x, ctrl[1].y, ctrl[1].z);
    }
    // Removes at least one centre so the callers' loops end, and leaves at least one as the start
    // of the next piece.
    centres.remove(0, std::max(1, std::min(k, n - 1)));
}

// ---- mirroring ----

PathSpline::PathSpline(const PathSpline& o, int mirrorType, double ax, double ay) : PathSpline(o)
{
    const bool mx = mirrorType == 1 || mirrorType == 3;
    const bool my = mirrorType == 2 || mirrorType == 3;
    if (!mx && !my)
        return;
    // Records keep their size, so coordinates can be overwritten where they stand; z is untouched.
    const int step = pointSize();
    for (int i = 0; i + step <= int(points.size()); i += step) {
        if (mx)
            encode(i + 1, 2 * ax - decode(i + 1));
        if (my)
            encode(i + 5, 2 * ay - decode(i + 5));
    }
    // The old far edge becomes the new near edge. With ax = 10, origin 2 and size 5, the span 2..7
    // turns into 13..18.
    if (mx)
        originX = 2 * ax - o.originX - o.sizeX;
    if (my)
        originY = 2 * ay - o.originY - o.sizeY;
}

// ---- generation ----

void PathSpline::genPath(Path& path, double factor) const
{
    // Scales x and y about the box's low corner, which stays in place; depth is not scaled.
    _genPath(path, factor, factor, 1, originX, originY, originZ);
}

void PathSpline::genPath(Path& path, double left, double top, double width, double height) const
{
    // A spline without extent in one direction is placed at the edge.
    const double sx = sizeX != 0 ? width / sizeX : 0;
    const double sy = sizeY != 0 ? height / sizeY : 0;
    // Depths keep their size but are shifted so that the lowest one lies at 0.
    _genPath(path, sx, sy, 1, left, top, 0);
}

void PathSpline::_genPath(Path& path, double sx, double sy, double sz, double ox, double oy,
                          double oz) const
{
    if (scale < 1)
        return;
    const int step = pointSize();
    P3 control[2];
    int controls = 0;
    // The walk's length so far in grid steps, measured along the points and
    // control points (never shorter than the curve they make).
    double steps = 0;
    P3 last;
    bool started = false;
    // Adds the distance from the previous point in cells: a move of (3, 4, 0) at path scale 4 adds
    // 20. A NaN total fails the comparison too, so it also ends the walk.
    auto within = [&](const P3& p) {
        if (started)
            steps += std::hypot(p.x - last.x, p.y - last.y, p.z - last.z) * path.scale();
        started = true;
        last = p;
        return steps <= maxGeneratedSteps;
    };
    for (int i = 0; i + step <= int(points.size()); i += step) {
        const int type = static_cast<unsigned char>(points[i]);
        if (type > ControlPoint)
            break;
        const double z = hasZ ? (decode(i + 9) - originZ) * sz + oz : 0;
        const P3 p((decode(i + 1) - originX) * sx + ox, (decode(i + 5) - originY) * sy + oy, z);
        // Tested before anything is drawn, so an overlong piece is not begun; what was already put
        // stays in the path.
        if (!within(p))
            break;
        if (type == ControlPoint) {
            // Holds back the two latest control points until a curve point arrives. Control points
            // with no curve point after them draw nothing.
            control[0] = control[1];
            control[1] = p;
            ++controls;
            continue;
        }
        // Exactly two control points make a cubic from the path's current end; any other number
        // gives a straight move.
        if (controls == 2)
            path.putBezier(control[0].x, control[0].y, control[0].z, control[1].x, control[1].y,
                           control[1].z, p.x, p.y, p.z);
        else
            path.put(p.x, p.y, p.z);
        controls = 0;
    }
}

// ---- record ----

bool PathSpline::save(Fio* f) const
{
    const int flags = (closed ? 1 : 0) | (hasZ ? 2 : 0);
    if (!f->writeInt(flags) || !f->writeShort(short(scale)) || !f->writeFloat(originX) ||
        !f->writeFloat(originY) || !f->writeFloat(sizeX) || !f->writeFloat(sizeY) ||
        !f->writeInt(int(points.size())) || !f->writeData(points.constData(), points.size()))
        return false;
    // The z extent follows the point data and is written only when hasZ is set; load reads the
    // fields in this same order.
    return !hasZ || (f->writeFloat(originZ) && f->writeFloat(sizeZ));
}

// Fields are filled as they are read, so after a false return the object may hold a mix of old and
// new values.
bool PathSpline::load(Fio* f)
{
    int flags, n;
    short s;
    if (!f->readInt(flags) || !f->readShort(s) || !f->readFloat(originX) || !f->readFloat(originY) ||
        !f->readFloat(sizeX) || !f->readFloat(sizeY) || !f->readInt(n))
        return false;
    // No array has a negative size; a size beyond what the stream holds is
    // refused before anything is allocated.
    if (n < 0) {
        f->setError(QStringLiteral("Out of Memory"));
        return false;
    }
    if (!f->checkCount(n))
        return false;
    QByteArray bytes(n, Qt::Uninitialized);
    if (!f->readData(bytes.data(), n))
        return false;
    closed = flags & 1;
    hasZ = flags & 2;
    if (hasZ) {
        if (!f->readFloat(originZ) || !f->readFloat(sizeZ))
            return false;
    } else {
        originZ = sizeZ = 0;
    }
    // Scale and points are stored before the checks because decode, used below, reads them from
    // the object. The scale test has to come first, as decode divides by it.
    scale = s;
    points = bytes;
    // Unknown flags, or no fixed-point scale to divide by: not ours.
    if ((flags & ~3) != 0 || scale < 1) {
        f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    // Points and extents beyond any board: damage, and a walk of billions of
    // steps when expanded.
    bool ok = loadedValueOk(originX) && loadedValueOk(originY) && loadedValueOk(originZ)
              && loadedValueOk(sizeX) && loadedValueOk(sizeY) && loadedValueOk(sizeZ);
    const int size = pointSize();
    // Starts at 1 to skip the type byte, then checks each 4-byte coordinate; leftover bytes too
    // few for a whole point are ignored, as in _genPath.
    for (int i = 0; ok && i + size <= int(points.size()); i += size)
        for (int k = 1; ok && k < size; k += 4)
            ok = loadedValueOk(decode(i + k));
    if (!ok) {
        f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    return true;
}
