/*
 * Stores a path as a start point and a chain of unit grid steps, one byte each, and builds
 * drawing, trimming, crossing counts, pictures and meeting points on that chain. Path::put takes
 * real coordinates, widens the real bounds and hands the rounded grid point to _put, which writes
 * the step bytes; lines, arcs, ovals, curves and append go through put. PathIterator turns the
 * bytes back into coordinates by adding steps to a running position or taking them off again.
 * PathList holds paths in a counted block shared by its copies, and the last holder deletes them.
 */
#include "relief/paths/Path.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Indexed by the low three bits of a step byte. The codes run row by row through the eight
// neighbours, so opposite steps add up to 7. The table in codeOf is the inverse of these and has
// to change with them.
const int Path::stepDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
const int Path::stepDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
const double Path::stepLength[8] = {1.4142, 1, 1.4142, 1, 1, 1.4142, 1, 1.4142};

namespace {

const double pi = 3.14159265358979323846;

// The step tables with their signs turned, in the same code order, for mirrored iteration.
const int horDx[8] = {1, 0, -1, 1, -1, 1, 0, -1};
const int verDy[8] = {1, 1, 1, 0, 0, -1, -1, -1};
const int negDx[8] = {1, 0, -1, 1, -1, 1, 0, -1};
const int negDy[8] = {1, 1, 1, 0, 0, -1, -1, -1};

// Direction code of a unit step (dx, dy), both in -1..1 and not both 0.
inline unsigned char codeOf(int dx, int dy)
{
    // Indexed by dx + 1 and dy + 1: the step (1, -1) reads codes[2][0] = 2, and stepDx[2],
    // stepDy[2] give (1, -1) back. The 0xFF entry stands for no movement, which _put rules out
    // before calling.
    static const unsigned char codes[3][3] = {{0, 3, 5}, {1, 0xFF, 6}, {2, 4, 7}};
    return codes[dx + 1][dy + 1];
}

// The upper five bits hold the change in depth, -16 to 15; shifting the signed byte drops the
// direction code and keeps the sign. Byte 0xFC is -4 when signed, so its depth is -1, while its
// code, 0xFC & 7, is 4.
inline int depthOf(unsigned char step)
{
    return static_cast<signed char>(step) >> 3;
}

// Grid coordinates an int addresses with room to step around them.
const double gridLimit = 1073741824.0; // 2^30

inline bool gridOk(double v)
{
    return std::isfinite(v) && std::fabs(v) < gridLimit;
}

} // namespace

// ---- Path ----

Path::Path(int scale)
{
    init(scale);
}

Path::Path(const Path& o)
{
    // The assignment below frees m_steps first, so it has to be null here and not a stray pointer.
    m_steps = nullptr;
    *this = o;
}

// Makes a deep copy of the steps and marks. Meeting points held by this path are dropped, and
// those of the source are not taken over.
Path& Path::operator=(const Path& o)
{
    if (this == &o)
        return *this;
    std::free(m_steps);
    m_scale = o.m_scale;
    m_count = o.m_count;
    // A path without steps still gets ten bytes, so its first step finds room without growing.
    m_capacity = o.m_count > 0 ? o.m_count : 10;
    m_steps = static_cast<unsigned char*>(std::malloc(size_t(m_capacity)));
    if (m_count > 0)
        std::memcpy(m_steps, o.m_steps, size_t(m_count));
    m_marks = o.m_marks;
    m_startX = o.m_startX;
    m_startY = o.m_startY;
    m_startZ = o.m_startZ;
    m_endX = o.m_endX;
    m_endY = o.m_endY;
    m_endZ = o.m_endZ;
    m_gridLength = o.m_gridLength;
    m_minX = o.m_minX;
    m_maxX = o.m_maxX;
    m_minY = o.m_minY;
    m_maxY = o.m_maxY;
    m_minZ = o.m_minZ;
    m_maxZ = o.m_maxZ;
    m_lastX = o.m_lastX;
    m_lastY = o.m_lastY;
    m_lastZ = o.m_lastZ;
    m_empty = o.m_empty;
    m_intersections.reset();
    return *this;
}

Path::~Path()
{
    std::free(m_steps);
}

void Path::init(int scale)
{
    std::free(m_steps);
    m_scale = scale;
    m_capacity = 10;
    m_steps = static_cast<unsigned char*>(std::malloc(size_t(m_capacity)));
    m_marks.clear();
    m_intersections.reset();
    clear();
}

// Drops points and marks but keeps the scale and the step buffer, so the path can be refilled
// without allocating.
void Path::clear()
{
    m_count = 0;
    m_gridLength = 0;
    m_startX = m_startY = m_startZ = 0;
    m_endX = m_endY = m_endZ = 0;
    m_minX = m_maxX = m_minY = m_maxY = m_minZ = m_maxZ = 0;
    m_lastX = m_lastY = m_lastZ = 0;
    m_marks.clear();
    m_empty = true;
}

// Doubles the buffer, which keeps the cost per added step constant on average. Running out of
// memory ends the program, so callers need no check.
void Path::grow()
{
    const int cap = m_capacity > 0 ? m_capacity * 2 : 10;
    auto* p = static_cast<unsigned char*>(std::realloc(m_steps, size_t(cap)));
    if (!p)
        qFatal("Path: out of memory");
    m_steps = p;
    m_capacity = cap;
}

// Adds a point in real units. A point that is not finite or falls outside the grid limit once
// scaled is ignored as a whole: bounds, steps and last point stay as they were.
void Path::put(double x, double y, double z)
{
    const double gx = x * m_scale, gy = y * m_scale, gz = z * m_scale;
    if (!gridOk(gx) || !gridOk(gy) || !gridOk(gz))
        return;
    // The bounds must be set before _put, which clears m_empty; otherwise the first point would be
    // merged with the zero bounds left by clear.
    if (m_empty) {
        m_minX = m_maxX = x;
        m_minY = m_maxY = y;
        m_minZ = m_maxZ = z;
    } else {
        m_minX = std::min(m_minX, x);
        m_maxX = std::max(m_maxX, x);
        m_minY = std::min(m_minY, y);
        m_maxY = std::max(m_maxY, y);
        m_minZ = std::min(m_minZ, z);
        m_maxZ = std::max(m_maxZ, z);
    }
    // The grid gets the rounded point, while the bounds and the last point keep the exact values,
    // so curves that continue from m_last carry no rounding error.
    _put(int(std::round(gx)), int(std::round(gy)), int(std::round(gz)));
    m_lastX = x;
    m_lastY = y;
    m_lastZ = z;
}

// Extends the chain to a grid point. The first point only sets the start and end; a neighbouring
// cell takes one step; a distant one is reached by recursive calls for the cells between, after
// which the loop runs again for the target itself.
void Path::_put(int x, int y, int z)
{
    if (m_empty) {
        m_startX = m_endX = x;
        m_startY = m_endY = y;
        m_startZ = m_endZ = z;
        m_empty = false;
        return;
    }
    for (;;) {
        // Two coordinates near opposite grid limits differ by almost 2^31, so the difference is
        // taken in 64 bits.
        const long long dx = (long long)x - m_endX;
        const long long dy = (long long)y - m_endY;
        if (std::llabs(dx) <= 1 && std::llabs(dy) <= 1) {
            if (dx != 0 || dy != 0) {
                if (m_count >= m_capacity)
                    grow();
                const unsigned char code = codeOf(int(dx), int(dy));
                m_steps[m_count++] = code;
                m_endX += int(dx);
                m_endY += int(dy);
                m_gridLength += stepLength[code];
            }
            // Depth lives in the last step, so a point in the same cell with a new z rewrites that
            // step: its old change is taken back and a new one, limited to five bits, is stored.
            // From depth 0, a z of 20 stores 15, and the next step can make up the other 5. Before
            // the first step there is no byte to hold a change, and the start depth stands.
            if (z != m_endZ && m_count > 0) {
                unsigned char& last = m_steps[m_count - 1];
                m_endZ -= depthOf(last);
                const long long d = std::clamp((long long)z - m_endZ, -16LL, 15LL);
                last = (unsigned char)((last & 7) | ((int(d) << 3) & 0xF8));
                m_endZ += int(d);
            }
            return;
        }
        // Further away: step through the points in between first.
        const int ex = m_endX, ey = m_endY, ez = m_endZ;
        const double fdx = double(dx), fdy = double(dy), fdz = double(z) - ez;
        // n is at least the larger of |dx| and |dy|, so the points between advance at most one
        // cell per axis before rounding. From (0, 0) to (5, 0), n is 5 and the loop puts x = 1 to
        // 4, leaving the last step to the outer loop.
        const long long n = (long long)std::sqrt(fdx * fdx + fdy * fdy);
        for (long long i = 1; i < n; ++i) {
            const double t = double(i) / double(n);
            _put(int(std::round(ex + fdx * t)), int(std::round(ey + fdy * t)),
                 int(std::round(ez + fdz * t)));
        }
    }
}

// Puts a point for every whole unit from the start, at the depth of the last point. The end point
// is left out: a line from (0, 0) to (3, 0) puts x = 0, 1 and 2, so a caller who needs the end
// must put it.
void Path::putLine(double x0, double y0, double x1, double y1)
{
    const double dist = std::hypot(x1 - x0, y1 - y0);
    if (!std::isfinite(dist) || dist == 0)
        return;
    const double ux = (x1 - x0) / dist, uy = (y1 - y0) / dist;
    const double z = m_lastZ;
    for (double d = 0; d < dist; d += 1)
        put(x0 + ux * d, y0 + uy * d, z);
}

void Path::putArc(double cx, double cy, double radius, double a0, double a1)
{
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius) || !std::isfinite(a0) ||
        !std::isfinite(a1))
        return;
    // A negative radius is taken as its size (the walk would otherwise run
    // backwards for ever).
    radius = std::fabs(radius);
    // Points this far out are refused anyway; do not walk towards them.
    if (!gridOk(radius * m_scale) || !gridOk((std::fabs(cx) + radius) * m_scale) ||
        !gridOk((std::fabs(cy) + radius) * m_scale))
        return;
    // An end angle below the start is taken to lie one turn on: from 3pi/2 to pi/2 the arc runs up
    // to 5pi/2. If it is still below the start after that, nothing is drawn.
    if (a0 > a1)
        a1 += 2 * pi;
    // This angle moves the point one unit along the arc. A zero radius makes it infinite, so the
    // loop puts the centre once and stops.
    const double step = 1.0 / radius;
    const double z = m_lastZ;
    for (double t = a0; t < a1;) {
        put(cx + radius * std::cos(t), cy + radius * std::sin(t), z);
        const double nt = t + step;
        if (!(nt > t))
            break; // the step no longer moves the angle
        t = nt;
    }
}

// Draws a closed oval with half-axis b along x and a along y before rotation, using about one
// point for each grid cell of its outline.
void Path::putOval(double cx, double cy, double a, double b, double z, double rotation)
{
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(rotation))
        return;
    // An approximation of the perimeter that gives 2 pi r for a circle. With a = b = 10 it is 62
    // after truncation, so n is 63 at scale 1; the added 1 keeps a tiny oval from having no
    // points.
    const double perimeter = std::trunc(pi * std::sqrt(2 * (a * a + b * b) - (a - b) * (a - b) / 2));
    const double nd = m_scale * perimeter + 1;
    // Written as a negated comparison so that a NaN is refused as well as a count too large for an
    // int.
    if (!(nd < gridLimit))
        return;
    const int n = int(nd);
    const double c = std::cos(rotation), s = std::sin(rotation);
    auto at = [&](double t) {
        const double u = b * std::cos(t), v = a * std::sin(t);
        put(cx + u * c - v * s, cy - (u * s + v * c), z);
    };
    for (int i = 0; i < n; ++i)
        at(i * 2 * pi / n);
    // Repeats the first point, so the chain ends in the cell where the oval began.
    at(0);
}

// Draws a cubic curve from the last point put, which on a cleared path is the origin, through the
// two control points' pull to (x3, y3, z3). The control polygon is never shorter than the curve,
// so its length gives enough points for a dense chain.
void Path::putBezier(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                     double y3, double z3)
{
    const double x0 = m_lastX, y0 = m_lastY, z0 = m_lastZ;
    const double len = std::hypot(x1 - x0, y1 - y0) + std::hypot(x2 - x1, y2 - y1) +
                       std::hypot(x3 - x2, y3 - y2);
    if (!std::isfinite(len) || !std::isfinite(z1) || !std::isfinite(z2) || !std::isfinite(z3))
        return;
    const double nd = std::trunc(len) * m_scale;
    if (!(nd < gridLimit))
        return;
    const int n = int(nd);
    if (n > 0) {
        // Forward differences of the cubic in each coordinate.
        const double h = 1.0 / n, h2 = h * h, h3 = h2 * h;
        // Sets d[0] to the start value and d[1] to d[3] to the first, second and third differences
        // for a parameter step of h, so each further point costs three additions per coordinate.
        // For 0, 1, 2, 3 and n = 3, a and b vanish, d[1] is 1, and the loop yields 0, 1, 2.
        auto coeffs = [&](double p0, double p1, double p2, double p3, double d[4]) {
            const double a = -p0 + 3 * p1 - 3 * p2 + p3;
            const double b = 3 * p0 - 6 * p1 + 3 * p2;
            const double c = -3 * p0 + 3 * p1;
            d[0] = p0;
            d[1] = a * h3 + b * h2 + c * h;
            d[2] = 6 * a * h3 + 2 * b * h2;
            d[3] = 6 * a * h3;
        };
        double dx[4], dy[4], dz[4];
        coeffs(x0, x1, x2, x3, dx);
        coeffs(y0, y1, y2, y3, dy);
        coeffs(z0, z1, z2, z3, dz);
        for (int i = 0; i < n; ++i) {
            put(dx[0], dy[0], dz[0]);
            for (double* d : {dx, dy, dz}) {
                d[0] += d[1];
                d[1] += d[2];
                d[2] += d[3];
            }
        }
    }
    // The exact end is put separately: the loop stops one step before it, its sums gather rounding
    // errors, and a very short curve skips the loop altogether.
    put(x3, y3, z3);
}

void Path::putBezier(double x1, double y1, double x2, double y2, double x3, double y3)
{
    const double z = m_lastZ;
    putBezier(x1, y1, z, x2, y2, z, x3, y3, z);
}

// Gives back spare buffer once the path is finished, leaving 50 bytes free. Points can still be
// added afterwards, and if the shrinking fails the old buffer simply stays in use.
void Path::end()
{
    if (m_capacity - m_count > 100) {
        const int cap = m_count + 50;
        if (auto* p = static_cast<unsigned char*>(std::realloc(m_steps, size_t(cap)))) {
            m_steps = p;
            m_capacity = cap;
        }
    }
}

// Copies through real coordinates, so the two paths may have different scales. A gap between this
// end and the other start is filled with steps; marks are not copied.
void Path::append(const Path& other)
{
    PathIterator it(other);
    double x, y, z;
    for (bool ok = it.first(x, y, z); ok; ok = it.next(x, y, z))
        put(x, y, z);
}

// The shift is given in grid units: at scale 4, a dx of 2 moves the path by 0.5 real units.
void Path::offset(int dx, int dy, int dz)
{
    // Every point moves alike, so the steps stay as they are.
    if (m_empty)
        return;
    m_startX += dx;
    m_startY += dy;
    m_startZ += dz;
    m_endX += dx;
    m_endY += dy;
    m_endZ += dz;
    // The real bounds and the last real point move along, so that trimming
    // and pictures see the moved path.
    const double rx = double(dx) / m_scale, ry = double(dy) / m_scale, rz = double(dz) / m_scale;
    m_minX += rx;
    m_maxX += rx;
    m_minY += ry;
    m_maxY += ry;
    m_minZ += rz;
    m_maxZ += rz;
    m_lastX += rx;
    m_lastY += ry;
    m_lastZ += rz;
}

// Length in the plane, in real units rounded to the nearest whole; depth changes do not count.
// Three diagonal steps at scale 1 add up to 4.2426 and give 4.
int Path::length() const
{
    return int(std::trunc(m_gridLength / m_scale + 0.5));
}

// ---- marks ----

void Path::setMark(int value)
{
    m_marks.emplace_back(m_count, value);
}

void Path::setMark(int step, int value)
{
    for (auto& m : m_marks) {
        if (m.first == step) {
            m.second = value;
            return;
        }
    }
    m_marks.emplace_back(step, value);
}

// Returns -1 when the step has no mark, so a stored value of -1 cannot be told from none.
int Path::getMark(int step) const
{
    for (const auto& m : m_marks)
        if (m.first == step)
            return m.second;
    return -1;
}

void Path::clrMark(int step, int value)
{
    auto it = std::find(m_marks.begin(), m_marks.end(), std::make_pair(step, value));
    if (it != m_marks.end())
        m_marks.erase(it);
}

// ---- trimming ----

PathList Path::trim(double x, double y, double width, double height) const
{
    PathList result;
    if (m_empty)
        return result;
    auto inside = [&](const Point& p) {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    };
    if (inside({m_minX, m_minY, 0}) && inside({m_maxX, m_maxY, 0})) {
        result.append(new Path(*this));
        return result;
    }
    std::vector<Point> pts;
    pts.reserve(size_t(m_count) + 1);
    PathIterator it(this);
    Point p;
    for (bool ok = it.first(p.x, p.y, p.z); ok; ok = it.next(p.x, p.y, p.z))
        pts.push_back(p);
    const int last = int(pts.size()) - 1;

    int start = 0;
    if (isClosed()) {
        // Begin outside, so that a piece through the start is not split.
        start = last;
        while (start > 0 && inside(pts[size_t(start)]))
            --start;
    }
    Path* piece = nullptr;
    int pos = start;
    // Visits each point once, wrapping from the last to the first. If only point 4 of a closed
    // path's points 0 to 9 lies outside, the walk starts there and gives one piece, 5 to 9
    // followed by 0 to 3. An open path starts at 0, so its ends are not joined.
    do {
        const Point& q = pts[size_t(pos)];
        if (inside(q)) {
            if (!piece) {
                piece = new Path(m_scale);
                result.append(piece);
            }
            piece->put(q.x, q.y, q.z);
        } else if (piece) {
            piece->end();
            piece = nullptr;
        }
        pos = pos == last ? 0 : pos + 1;
    } while (pos != start);
    if (piece)
        piece->end();
    return result;
}

// ---- scan-line crossings ----

void Path::crossHoriz(unsigned short* map, int x0, int y0, int width, int height) const
{
    cross(map, x0, y0, width, height, false);
}

void Path::crossVert(unsigned short* map, int x0, int y0, int width, int height) const
{
    cross(map, x0, y0, width, height, true);
}

// Adds to the map, for each row, a count in the cell where the path passes through it, and sets
// bit 0x80 on cells that it merely touches. A row counts when the path enters it; the count is
// taken back if the path then turns round there. Running down through rows 0, 1, 2 and back to 1
// leaves row 2 flagged but not counted.
void Path::cross(unsigned short* map, int x0, int y0, int width, int height, bool vertical) const
{
    if (m_empty || width <= 0 || height <= 0)
        return;
    // In the vertical form "rows" are columns and "columns" rows.
    const int c0 = vertical ? y0 : x0, r0 = vertical ? x0 : y0;
    const int cols = vertical ? height : width, rows = vertical ? width : height;
    // Rows outside the window give -1 and write nothing, though the walk still follows them to
    // notice turns. In the vertical form the map is stored column by column, with height cells for
    // each x.
    auto index = [&](int col, int row) -> long long {
        if (row < r0 || row >= r0 + rows)
            return -1;
        return (long long)(row - r0) * cols + (col - c0);
    };
    // Takes back a count that up made earlier on the same cell and leaves the touched bit, so a
    // count of 1 becomes 0x80.
    auto flagDown = [&](long long i) {
        if (i >= 0)
            map[i] = (unsigned short)((map[i] - 1) | 0x80);
    };
    auto up = [&](long long i) {
        if (i >= 0)
            ++map[i];
    };

    PathIterator it(this);
    double x, y;
    bool ok = it.first(x, y);
    int startRow = 0, startCol = 0, curRow = 0, lastCol = 0;
    int firstDir = 0, curDir = 0;
    long long startIdx = -1, lastCross = -1;
    long long prevX = 0, prevY = 0;
    bool first = true;
    int row = 0, col = 0;
    for (; ok; ok = it.next(x, y)) {
        const long long cx = std::llround(x), cy = std::llround(y);
        // At a scale above 1 several grid steps can round to one cell; these must not be handled
        // twice.
        if (!first && cx == prevX && cy == prevY)
            continue;
        prevX = cx;
        prevY = cy;
        col = int(vertical ? cy : cx);
        row = int(vertical ? cx : cy);
        // Points beside the window are moved to its edge column, so a crossing outside still
        // counts in its row.
        col = std::clamp(col, c0, c0 + cols - 1);
        const long long idx = index(col, row);
        if (first) {
            startRow = curRow = row;
            startCol = lastCol = col;
            startIdx = idx;
            first = false;
        }
        if (row != curRow) {
            const int dir = row > curRow ? 1 : -1;
            if (dir != curDir) {
                if (curDir != 0)
                    flagDown(lastCross); // a turn: the last crossing was none
                else
                    firstDir = dir;
                curDir = dir;
            }
            up(idx);
            lastCross = idx;
            // A move to a lower column within the row takes the crossing along, so it is counted
            // in the new cell and the old one is only flagged.
            curRow = row;
        } else if (col < lastCol && lastCross >= 0) {
            flagDown(lastCross);
            up(idx);
            lastCross = idx;
        } else if (idx >= 0) {
            map[idx] |= 0x80;
        }
        lastCol = col;
    }
    if (first)
        return;
    // Back at the start, a final direction unlike the first means the start row was a turning
    // point, so its count is taken back. An open path has no closing entry into its start row, so
    // the start is counted here.
    if (row == startRow && col == startCol) {
        if (firstDir != curDir)
            flagDown(lastCross);
    } else {
        up(startIdx);
    }
}

// ---- pictures ----

QImage Path::toImage(int width, int height) const
{
    QImage img(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32);
    img.fill(0x00ffffffu);
    if (m_empty || width <= 0 || height <= 0)
        return img;
    // The extra 0.01 avoids dividing by zero for a single point or a straight line, and keeps the
    // largest coordinate just inside the picture.
    const double w = m_maxX - m_minX + 0.01, h = m_maxY - m_minY + 0.01;
    const double f = std::min(width / w, height / h);
    const double ox = (width - w * f) / 2, oy = (height - h * f) / 2;
    PathIterator it(this);
    double x, y;
    for (bool ok = it.first(x, y); ok; ok = it.next(x, y)) {
        const double px = std::trunc((x - m_minX) * f + ox), py = std::trunc((y - m_minY) * f + oy);
        if (px >= 0 && px < width && py >= 0 && py < height)
            img.setPixel(int(px), int(py), 0xff1090d0u);
    }
    // Soften the line: empty pixels next to drawn ones take their colour
    // faintly, the more the more drawn neighbours they have.
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            if (qAlpha(img.pixel(i, j)) != 0)
                continue;
            int k = 0, r = 0, g = 0, b = 0;
            for (int v = std::max(0, j - 1); v <= std::min(height - 1, j + 1); ++v)
                for (int u = std::max(0, i - 1); u <= std::min(width - 1, i + 1); ++u) {
                    const QRgb c = img.pixel(u, v);
                    // The pass changes the picture it reads. A softened pixel has at most 8 drawn
                    // neighbours and so an alpha of at most 120, which keeps it from being taken
                    // for a drawn one later on.
                    if (qAlpha(c) == 255) {
                        ++k;
                        r += qRed(c);
                        g += qGreen(c);
                        b += qBlue(c);
                    }
                }
            if (k > 0)
                img.setPixel(i, j, qRgba(r / k, g / k, b / k, 15 * k));
        }
    }
    return img;
}

QPixmap Path::toPixmap(int width, int height) const
{
    QPixmap pm = QPixmap::fromImage(toImage(width, height));
    if (pm.isNull()) {
        pm = QPixmap(std::max(width, 1), std::max(height, 1));
        pm.fill(Qt::white);
    }
    return pm;
}

// ---- meeting points ----

void Path::pathIntersection(const Path& a, const Path& b)
{
    m_intersections = std::make_unique<std::vector<Point>>();
    const Path& small = a.length() <= b.length() ? a : b;
    const Path& other = &small == &a ? b : a;
    if (small.isEmpty() || other.isEmpty())
        return;
    const int left = int(std::round(small.m_minX)), right = int(std::round(small.m_maxX));
    const int top = int(std::round(small.m_minY)), bottom = int(std::round(small.m_maxY));
    const int w = right - left + 1, h = bottom - top + 1;
    if (w <= 0 || h <= 0)
        return;
    std::vector<unsigned char> mask(size_t(w) * size_t(h), 0);
    auto cell = [&](int x, int y) -> unsigned char* {
        if (x < left || x > right || y < top || y > bottom)
            return nullptr;
        return &mask[size_t(y - top) * w + (x - left)];
    };
    PathIterator it(small);
    double x, y;
    for (bool ok = it.first(x, y); ok; ok = it.next(x, y))
        if (unsigned char* c = cell(int(std::round(x)), int(std::round(y))))
            *c = 1;
    PathIterator ot(other);
    for (bool ok = ot.first(x, y); ok; ok = ot.next(x, y)) {
        const int px = int(std::round(x)), py = int(std::round(y));
        double sx = 0, sy = 0;
        int n = 0;
        // The 3 x 3 search is needed because two diagonals can cross without sharing a cell, as
        // (0, 0)-(1, 1) and (1, 0)-(0, 1) do. The result is the mean of the marked cells: (4, 5)
        // and (5, 5) give (4.5, 5).
        for (int v = py - 1; v <= py + 1; ++v)
            for (int u = px - 1; u <= px + 1; ++u)
                if (unsigned char* c = cell(u, v); c && *c) {
                    sx += u;
                    sy += v;
                    ++n;
                }
        if (n > 0)
            m_intersections->push_back(Point{sx / n, sy / n, 0});
    }
}

// ---- PathIterator ----

PathIterator::PathIterator(const Path* path, int direction) : m_path(path), m_direction(direction)
{
    switch (direction) {
    case MirrorX:
        m_dx = horDx;
        m_dy = Path::stepDy;
        break;
    case MirrorY:
        m_dx = Path::stepDx;
        m_dy = verDy;
        break;
    case MirrorXY:
        m_dx = negDx;
        m_dy = negDy;
        break;
    default:
        m_dx = Path::stepDx;
        m_dy = Path::stepDy;
        break;
    }
}

PathIterator::PathIterator(const Path& path, int direction) : PathIterator(&path, direction) {}

bool PathIterator::toFirst()
{
    if (!m_path || m_path->isEmpty())
        return false;
    m_pos = 0;
    m_walked = 0;
    m_x = m_path->m_startX;
    m_y = m_path->m_startY;
    m_z = m_path->m_startZ;
    return true;
}

// m_pos counts the steps taken, so a path of m_count steps has m_count + 1 points, and the walk
// ends once m_pos reaches m_count.
bool PathIterator::step()
{
    if (!m_path || m_path->isEmpty() || m_pos >= m_path->m_count)
        return false;
    const unsigned char s = m_path->m_steps[m_pos++];
    const int code = s & 7;
    m_x += m_dx[code];
    m_y += m_dy[code];
    m_z += depthOf(s);
    m_walked += Path::stepLength[code];
    return true;
}

// The exact reverse of step: the position is lowered first, so the byte read is the one that led
// to the current point.
bool PathIterator::stepBack()
{
    if (!m_path || m_path->isEmpty() || m_pos <= 0)
        return false;
    const unsigned char s = m_path->m_steps[--m_pos];
    const int code = s & 7;
    m_x -= m_dx[code];
    m_y -= m_dy[code];
    m_z -= depthOf(s);
    m_walked -= Path::stepLength[code];
    return true;
}

bool PathIterator::toLast()
{
    if (!m_path || m_path->isEmpty())
        return false;
    m_pos = m_path->m_count;
    m_walked = m_path->m_gridLength;
    m_x = m_path->m_endX;
    m_y = m_path->m_endY;
    m_z = m_path->m_endZ;
    return true;
}

void PathIterator::real(double& x, double& y) const
{
    x = double(m_x) / m_path->m_scale;
    y = double(m_y) / m_path->m_scale;
}

bool PathIterator::first(double& x, double& y)
{
    if (!toFirst())
        return false;
    real(x, y);
    return true;
}

bool PathIterator::first(double& x, double& y, double& z)
{
    if (!first(x, y))
        return false;
    z = double(m_z) / m_path->m_scale;
    return true;
}

bool PathIterator::first(int& x, int& y)
{
    // Integer coordinates are given only at scale 1, where grid and real units agree. The scale is
    // tested before toFirst, so a refused call leaves the position alone.
    if (!m_path || m_path->m_scale != 1 || !toFirst())
        return false;
    x = m_x;
    y = m_y;
    return true;
}

bool PathIterator::next(double& x, double& y)
{
    if (!step())
        return false;
    real(x, y);
    return true;
}

bool PathIterator::next(double& x, double& y, double& z)
{
    if (!next(x, y))
        return false;
    z = double(m_z) / m_path->m_scale;
    return true;
}

bool PathIterator::next(int& x, int& y)
{
    if (!m_path || m_path->m_scale != 1 || !step())
        return false;
    x = m_x;
    y = m_y;
    return true;
}

bool PathIterator::prev(double& x, double& y)
{
    if (!stepBack())
        return false;
    real(x, y);
    return true;
}

bool PathIterator::prev(double& x, double& y, double& z)
{
    if (!prev(x, y))
        return false;
    z = double(m_z) / m_path->m_scale;
    return true;
}

bool PathIterator::last(double& x, double& y)
{
    if (!toLast())
        return false;
    real(x, y);
    return true;
}

bool PathIterator::last(double& x, double& y, double& z)
{
    if (!last(x, y))
        return false;
    z = double(m_z) / m_path->m_scale;
    return true;
}

bool PathIterator::last(int& x, int& y)
{
    if (!toLast())
        return false;
    x = m_x;
    y = m_y;
    return true;
}

// The distance walked up to the current point, rounded like Path::length.
int PathIterator::length() const
{
    return m_path ? int(std::trunc(m_walked / m_path->m_scale + 0.5)) : 0;
}

// Direction of the path at the current point, in radians from 0 to 2 pi, from the weighted chords
// between the points one, two and three steps ahead and behind. The iterator itself does not move,
// as two copies do the walking. At the end of an open path the outermost point is used again.
double PathIterator::arcTangent() const
{
    if (!m_path || m_path->isEmpty())
        return 0;
    const bool closed = m_path->isClosed();
    PathIterator fwd(*this), back(*this);
    static const double weight[3] = {1, 4, 2};
    double X = 0, Y = 0;
    double fx, fy, bx, by;
    real(fx, fy);
    bx = fx;
    by = fy;
    for (int i = 0; i < 3; ++i) {
        double x, y;
        if (fwd.next(x, y)) {
            fx = x;
            // On a closed path the first point repeats the last, so after wrapping one more step
            // is taken to reach a new point.
            fy = y;
        } else if (closed && fwd.first(x, y) && fwd.next(x, y)) {
            fx = x;
            fy = y;
        }
        if (back.prev(x, y)) {
            bx = x;
            by = y;
        } else if (closed && back.last(x, y) && back.prev(x, y)) {
            bx = x;
            by = y;
        }
        X += weight[i] * (fx - bx);
        Y += weight[i] * (fy - by);
    }
    const double len = std::sqrt(X * X + Y * Y);
    if (len == 0)
        return 0;
    // asin gives the angle within the first quadrant, and the signs of X and Y then place it: X =
    // Y = -1 goes from pi/4 to 3pi/4 and then 5pi/4. The limit of 1 guards against a rounded
    // quotient that asin would turn into NaN.
    double angle = std::asin(std::min(1.0, std::fabs(Y) / len));
    if (X < 0)
        angle = pi - angle;
    if (Y < 0)
        angle = 2 * pi - angle;
    return angle;
}

// ---- PathList ----

PathList::Data::~Data()
{
    for (Path* p : paths)
        delete p;
}

// Copies share one block, so a path appended through a copy shows up in the others that hold the
// same block.
PathList::PathList(const PathList& o) : m_data(o.m_data)
{
    if (m_data)
        m_data->refs.fetch_add(1);
}

PathList& PathList::operator=(const PathList& o)
{
    if (this == &o)
        return *this;
    if (o.m_data)
        o.m_data->refs.fetch_add(1);
    release();
    m_data = o.m_data;
    m_pos = 0;
    return *this;
}

PathList::~PathList()
{
    release();
}

// fetch_sub returns the count before the decrease, so 1 means this was the last holder and the
// paths go with the block.
void PathList::release()
{
    if (m_data && m_data->refs.fetch_sub(1) == 1)
        delete m_data;
    m_data = nullptr;
    m_pos = 0;
}

// Takes ownership of the path, which must come from new and belong to no other block, since Data
// deletes it.
void PathList::append(Path* path)
{
    if (!m_data)
        m_data = new Data;
    m_data->paths.push_back(path);
}

// Moves the paths over without copying them. The other block is emptied first, so no path has two
// owners; lists sharing that block become empty too.
void PathList::absorb(PathList& other)
{
    if (!other.m_data || other.m_data == m_data)
        return;
    std::vector<Path*> taken;
    taken.swap(other.m_data->paths);
    for (Path* p : taken)
        append(p);
}

void PathList::clear()
{
    release();
}

int PathList::count() const
{
    return m_data ? int(m_data->paths.size()) : 0;
}

Path* PathList::at(int i) const
{
    return (m_data && i >= 0 && i < int(m_data->paths.size())) ? m_data->paths[size_t(i)] : nullptr;
}

Path* PathList::first()
{
    m_pos = 0;
    return current();
}

// Stops at count(), where current gives null, so a loop from first() ends at the first null and
// further calls keep returning it.
Path* PathList::next()
{
    if (m_pos < count())
        ++m_pos;
    return current();
}

Path* PathList::current() const
{
    return at(m_pos);
}
