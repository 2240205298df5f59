// Tool paths of a carving on the board grid: the path a bit follows per
// carving kind and segment form, and the raster offset that builds cut-out
// outlines (closing open lines along the face first).
#include "model/outline/ToolPaths.h"

#include "bits/Bit.h"
#include "curves/path/SmPath.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/outline/ArcCenter.h"
#include "relief/paths/MooreTrace.h"
#include "relief/paths/PathSpline.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace {
double X(const Vertex* v)
{
    return v->x().value();
}
double Y(const Vertex* v)
{
    return v->y().value();
}

// A sample count from a perimeter estimate: never zero, so a step made
// from it is always finite.
double atLeastOne(double n)
{
    return std::max(1.0, std::trunc(n));
}

// The cast drops the fraction, so half a unit is added in the direction of the sign: 2.5 gives 3
// and -2.5 gives -3.
int roundHalfAway(double v)
{
    return int(v < 0 ? v - 0.5 : v + 0.5);
}
} // namespace

bool extendToMargin(
    const std::vector<std::pair<int, int>>& walk, double x, double y, int W, int H, int m, size_t* taken)
{
    // On each axis the nearer of the two margin lines is the target, and a tie goes to -m. With W
    // 100, m 5 and x 20 the distances are 85 and 25, so xm is -5.
    const double xm = std::fabs(W + m - x) < std::fabs(x + m) ? W + m : -m;
    const double ym = std::fabs(H + m - y) < std::fabs(y + m) ? H + m : -m;
    double dx = std::fabs(xm - x), dy = std::fabs(ym - y);
    double px = x, py = y;
    for (size_t i = 0; i < walk.size(); ++i) {
        const double nx = walk[i].first, ny = walk[i].second;
        // Counted before the tests below, so the point that crosses the margin is included. After
        // a false result the number is only how far the walk was looked at.
        if (taken)
            *taken = i + 1;
        // Tested against the face itself, not the widened one, and before the crossing test, so a
        // step that does both counts as turning back.
        const bool reenters
            = (px < 0 && nx >= 0) || (px > W && nx <= W) || (py < 0 && ny >= 0) || (py > H && ny <= H);
        if (reenters)
            return false;
        const bool crossesX = xm > x ? nx >= xm : nx <= xm;
        const bool crossesY = ym > y ? ny >= ym : ny <= ym;
        if (crossesX || crossesY)
            return true;
        const double ndx = std::fabs(xm - nx), ndy = std::fabs(ym - ny);
        // dx and dy hold the smallest distances reached so far. The walk is given up only when
        // both are exceeded at once, so a wavy line may fall back on one axis. A walk parallel to
        // an axis does not stop here, because one distance stays equal.
        if (ndx > dx && ndy > dy)
            return false;
        dx = std::min(dx, ndx);
        dy = std::min(dy, ndy);
        px = nx;
        py = ny;
    }
    return false;
}

// ---------------------------------------------------------------------------

Path* CarvingToolPaths::genPath(Path* path, int scale, double offset, Vertex* only, bool cornerMarks)
{
    if (!path)
        return nullptr;
    path->clear();
    path->init(std::max(1, scale));
    const VertexList& vs = m_carving.vertices();
    // The offset reaches only vector outlines and circles, and only and cornerMarks only vector
    // outlines. A kind without a case leaves the path empty, but it is still ended and returned.
    switch (m_carving.type) {
    case Carving::VectorOutline:
        genLines(path, offset, only, cornerMarks);
        break;
    case Carving::Circle:
        genCircle(path, offset);
        break;
    case Carving::EdgeRout: {
        // Runs round face 0 whatever face the carving is on, with the first corner repeated to
        // close the ring. Without a board both sizes are 0 and the ring shrinks to the origin.
        const Board* board = m_carving.board();
        const double W = board ? board->faceWidth(0) : 0, H = board ? board->faceHeight(0) : 0;
        path->put(0, 0, 0);
        path->put(0, H, 0);
        path->put(W, H, 0);
        path->put(W, 0, 0);
        path->put(0, 0, 0);
        break;
    }
    case Carving::DrillHole: {
        Vertex* v = vs.isEmpty() ? nullptr : vs.first();
        const double r = m_carving.cut ? m_carving.cut->diameter.value() / 2 : 0;
        if (v)
            path->putOval(X(v), Y(v), r, r, path->lastZ(), 0);
        break;
    }
    case Carving::PathCarving:
        if (m_carving.pathSpline && vs.size() > 2) {
            // Vertices 0 and 2 are taken as opposite corners in either order. Corners (50,10) and
            // (10,40) give an origin of (10,10) and a size of 40 by 30.
            Vertex* a = vs[0];
            Vertex* b = vs[2];
            m_carving.pathSpline->genPath(*path, std::min(X(a), X(b)), std::min(Y(a), Y(b)), std::fabs(X(b) - X(a)),
                std::fabs(Y(b) - Y(a)));
        }
        break;
    case Carving::Keyhole:
        genKeyhole(path);
        break;
    default:
        break;
    }
    path->end();
    return path;
}

// Draws a head circle of radius R round the first vertex and a neck end of radius r round the
// second, joined by two straight sides at distance r from the axis. The bit widths are halved and
// multiplied by the board's units per inch to bring them onto the grid.
void CarvingToolPaths::genKeyhole(Path* path)
{
    const Cut* cut = m_carving.cut;
    const VertexList& vs = m_carving.vertices();
    if (!cut || !cut->bit || !cut->cutBit || vs.size() < 2 || !m_carving.board()) {
        qWarning("Keyhole without both bits or both centres: no tool path");
        return;
    }
    const double upi = m_carving.board()->unitsPerInch;
    const double R = cut->bit->width() / 2.0 * upi, r = cut->cutBit->width() / 2.0 * upi;
    const double p0x = X(vs[0]), p0y = Y(vs[0]);
    const double p1x = X(vs[1]), p1y = Y(vs[1]);
    // The neck circle then lies wholly inside the head, so the head circle alone is the outline.
    if (R - r > std::hypot(p1x - p0x, p1y - p0y)) {
        path->putOval(p0x, p0y, R, R, path->lastZ(), 0);
        return;
    }
    const double t = std::atan2(p1y - p0y, p1x - p0x);
    // A neck wider than the head leaves no opening angle to take: the ratio
    // is clamped so the head closes on the neck instead of going undefined.
    const double a = R > 0 ? std::asin(std::clamp(r / R, -1.0, 1.0)) : M_PI / 2;
    const double pi = M_PI;
    // The head arc leaves out the angle a on both sides of the axis, where the circle is only r
    // away from it. With R 10 and r 5, a is 30 degrees and the arc runs from t + 30 to t + 330.
    // The four pieces must stay in this order, as each one starts where the one before ends.
    path->putArc(p0x, p0y, R, t + a, t + 2 * pi - a);
    path->putLine(p0x + R * std::cos(t + 2 * pi - a), p0y + R * std::sin(t + 2 * pi - a),
        p1x + r * std::cos(t - pi / 2), p1y + r * std::sin(t - pi / 2));
    path->putArc(p1x, p1y, r, t - pi / 2, t + pi / 2);
    path->putLine(p1x + r * std::cos(t + pi / 2), p1y + r * std::sin(t + pi / 2), p0x + R * std::cos(t + a),
        p0y + R * std::sin(t + a));
}

// Walks the outline points pair by pair, S being the start and N the end of the current segment,
// and lets the form of S choose how the segment is drawn. With only given, the walk stops after
// that vertex's segment; a vertex of another type draws nothing.
void CarvingToolPaths::genLines(Path* path, double offset, Vertex* only, bool cornerMarks)
{
    Vertex* start = nullptr;
    if (only) {
        if (only->type() != Vertex::VDimension)
            return;
        start = only;
    } else {
        start = m_carving.first(Vertex::VDimension);
    }
    if (!start)
        return;
    Vertex* S = start;
    Vertex* N = S->next(Vertex::VDimension);
    // A point with no successor still leaves one position in the path.
    if (!N) {
        path->put(X(S), Y(S), path->lastZ());
        return;
    }
    // A ring ends when N comes round to start. The guard bounds the walk by the vertex count in
    // case that point is not met again.
    for (int guard = 0; N && guard <= m_carving.vertices().size(); ++guard) {
        // One spline join at either end is enough to turn a straight segment into a cubic, and its
        // ends are then shifted without the mitre.
        const bool smooth = S->intersect() == Vertex::ISpline || N->intersect() == Vertex::ISpline;
        auto ends = [&](bool mitre, double& ax, double& ay, double& bx, double& by) {
            ax = X(S);
            ay = Y(S);
            bx = X(N);
            by = Y(N);
            if (offset != 0) {
                Dim x, y;
                S->calcOffset(offset, &x, &y, mitre);
                ax = x.value();
                ay = y.value();
                N->calcOffset(offset, &x, &y, mitre);
                bx = x.value();
                by = y.value();
            }
        };
        // The Bezier handles are stored relative to their vertex, so they are added to the already
        // shifted end points and move along with them. A missing handle puts the control point on
        // the end itself.
        auto cubic = [&](double ax, double ay, double bx, double by) {
            const double c1x = ax + (S->nextBezPt ? S->nextBezPt->x.value() : 0);
            const double c1y = ay + (S->nextBezPt ? S->nextBezPt->y.value() : 0);
            const double c2x = bx + (N->prevBezPt ? N->prevBezPt->x.value() : 0);
            const double c2y = by + (N->prevBezPt ? N->prevBezPt->y.value() : 0);
            path->put(ax, ay, path->lastZ());
            path->putBezier(c1x, c1y, c2x, c2y, bx, by);
        };
        double ax, ay, bx, by;
        switch (S->form()) {
        case Vertex::FLine:
            ends(!smooth, ax, ay, bx, by);
            if (smooth) {
                cubic(ax, ay, bx, by);
            } else {
                path->put(ax, ay, path->lastZ());
                path->put(bx, by, path->lastZ());
            }
            break;
        case Vertex::FBezier:
            ends(false, ax, ay, bx, by);
            cubic(ax, ay, bx, by);
            break;
        case Vertex::FSine:
            // Sine, spiral and arc segments apply the offset themselves, so they get the vertex
            // and not the shifted ends.
            genSine(path, S, offset);
            break;
        case Vertex::FSpiral:
            genSpiral(path, S, offset);
            break;
        case Vertex::FArc:
            genArc(path, S, offset);
            break;
        default:
            break;
        }
        // Set only after the segment up to N has been drawn. The last point of an open line has no
        // segment after it and gets no mark.
        if (!only && cornerMarks && N->next(Vertex::VDimension)
            && N->intersect() == Vertex::ICorner)
            path->setMark(0);
        if (only || N == start)
            break;
        S = N;
        N = S->next(Vertex::VDimension);
    }
}

void CarvingToolPaths::genArc(Path* path, Vertex* v, double offset)
{
    Vertex* n = v ? v->next(Vertex::VDimension) : nullptr;
    if (!n)
        return;
    // This has to succeed before the centre is read below.
    if (!ensureArcCenter(m_carving, v, n))
        return;
    const D<Dim> c = v->center();
    const double cx = c.x.value(), cy = c.y.value();
    // The offset changes the radius, with its sign turned round for a reversed arc so that it
    // stays on the same side of the direction of travel. A radius of 50 with an offset of 5
    // becomes 55, or 45 when reversed.
    const double r = std::hypot(X(v) - cx, Y(v) - cy) + (v->arcReversed() ? -offset : offset);
    // Written as a negation so that a NaN radius is refused too, along with an offset that uses up
    // the whole radius.
    if (!(r > 0))
        return;
    SmCurve curve;
    curve.makeArc(
        cx, cy, 0, r, std::atan2(Y(v) - cy, X(v) - cx), std::atan2(Y(n) - cy, X(n) - cx), v->arcReversed());
    if (!curve.getCurve())
        return;
    const double L = curve.length();
    const double t0 = curve.startParam(), t1 = curve.endParam();
    // About one sample per cell at the path's scale: a length of 31.4 at scale 2 gives 62 steps.
    const double dt = (t1 - t0) / atLeastOne(L * path->scale());
    for (double t = t0; t < t1; t += dt) {
        double x, y;
        curve.evaluatePt(t, x, y);
        path->put(x, y, path->lastZ());
    }
    // The end comes from the curve itself, so it does not depend on the rounding gathered in t.
    double x, y;
    curve.endPt(x, y);
    path->put(x, y, path->lastZ());
}

// Runs an angle t between the angles of the two end points and places the wave relative to the
// midpoint vertex B. The offset is added to y, so it moves the whole wave up or down and not at
// right angles to the curve.
void CarvingToolPaths::genSine(Path* path, Vertex* S, double offset)
{
    Vertex* N = S ? S->next(Vertex::VDimension) : nullptr;
    Vertex* B = S ? S->midpoint() : nullptr;
    if (!N || !B)
        return;
    const double fx = m_carving.hFlipped ? -1 : 1, fy = m_carving.vFlipped ? -1 : 1;
    const double t0 = S->pos2Theta(S->x(), S->y()), t1 = S->pos2Theta(N->x(), N->y());
    const double A = S->amplitude().value(), L = S->wavelength().value();
    // An infinite end angle would keep the sampling loop below from ending.
    if (!std::isfinite(t0) || !std::isfinite(t1) || !std::isfinite(A) || !std::isfinite(L)) {
        qWarning("Sine segment without a usable wavelength or amplitude: skipped");
        return;
    }
    // One wavelength covers an angle of 2 pi: with L 100 and no flip, t = pi lies 50 to the right
    // of B. A flip changes the sign of its own axis only.
    const double kx = fx * L / (2 * M_PI), ky = fy * A;
    const double a = L / 2, b = A / 2;
    // The length of the wave is estimated by the perimeter of an ellipse with half axes L/2 and
    // A/2. For equal half axes of 10 the formula gives 62.8, the circumference of the circle.
    const double perimeter = M_PI * std::sqrt(std::max(0.0, 2 * (a * a + b * b) - (a - b) * (a - b) / 2));
    const double step = 2 * M_PI / atLeastOne(std::trunc(perimeter) * path->scale());
    auto put = [&](double t) { path->put(kx * t + X(B), Y(B) - ky * std::sin(t) + offset, path->lastZ()); };
    double t = t0;
    // The angles may run either way, depending on which end lies further along the wave. Equal
    // angles leave only the end point.
    if (t0 < t1) {
        do {
            put(t);
            t += step;
        } while (t1 > t);
    } else {
        while (t > t1) {
            put(t);
            t -= step;
        }
    }
    put(t1);
}

void CarvingToolPaths::genSine(Path* path, Dim x0, Dim y0, Dim x1, Dim y1, double A)
{
    const double ax = x0.value(), ay = y0.value(), bx = x1.value(), by = y1.value();
    const double h = std::hypot(bx - ax, by - ay) / 2;
    // The estimate is an ellipse perimeter again, with half the distance between the points and
    // the full amplitude as half axes. The scale multiplies it afterwards, so a short wave still
    // gets at least scale samples.
    const double n = path->scale()
        * atLeastOne(M_PI * std::sqrt(std::max(0.0, 2 * (h * h + A * A) - (h - A) * (h - A) / 2)));
    // The y difference is negated here and the sine term is subtracted below, which together give
    // the direction at right angles to the line. From (0,0) to (100,0) the quarter point is (25,
    // -A).
    const double normal = std::atan2(-(by - ay), bx - ax) + M_PI / 2;
    for (int i = 0; i < int(n); ++i) {
        const double f = double(i) / n;
        const double s = A * std::sin(2 * M_PI * f);
        path->put(ax + f * (bx - ax) + s * std::cos(normal), ay + f * (by - ay) - s * std::sin(normal),
            path->lastZ());
    }
    path->put(bx, by, path->lastZ());
}

// The radius grows in proportion to the angle, by one amplitude per full turn. With an amplitude
// of 20 and no offset, the radius is 20 at 2 pi and 40 at 4 pi round the midpoint vertex C.
void CarvingToolPaths::genSpiral(Path* path, Vertex* S, double offset)
{
    Vertex* N = S ? S->next(Vertex::VDimension) : nullptr;
    Vertex* C = S ? S->midpoint() : nullptr;
    if (!N || !C)
        return;
    const double fx = m_carving.hFlipped ? -1 : 1, fy = m_carving.vFlipped ? -1 : 1;
    const double t0 = S->pos2Theta(S->x(), S->y()), t1 = S->pos2Theta(N->x(), N->y());
    const double k = S->amplitude().value() / (2 * M_PI);
    const double scale = path->scale();
    if (!std::isfinite(t0) || !std::isfinite(t1) || !std::isfinite(k)) {
        qWarning("Spiral segment without a usable pitch: skipped");
        return;
    }
    auto put = [&](double t) {
        const double r = k * t + offset;
        path->put(X(C) + r * std::cos(t) * fx, Y(C) - r * std::sin(t) * fy, path->lastZ());
    };
    double t = t0;
    // Half a turn at a time, each sampled by its own perimeter estimate.
    for (int guard = 0; guard < 100000; ++guard) {
        if (t1 > t0) {
            if (t >= t1)
                break;
            const double end = std::min(t + M_PI, t1);
            // For angles from 0 up, the estimate uses the outer radius of the half turn, which is
            // at its end when t grows and at its start when t falls. With k 1, t 0 and scale 1
            // that is 9.87, so nine steps.
            const double step = M_PI / atLeastOne(std::fabs(k * M_PI * (t + M_PI)) * scale);
            for (; t < end; t += step)
                put(t);
            // Set to the exact boundary, so rounding in the steps does not carry over into the
            // next half turn.
            t = end;
        } else {
            if (t <= t1)
                break;
            const double end = std::max(t - M_PI, t1);
            const double step = M_PI / atLeastOne(std::fabs(t * k * M_PI) * scale);
            for (; t > end; t -= step)
                put(t);
            t = end;
        }
    }
    put(t1);
}

void CarvingToolPaths::genCircle(Path* path, double offset)
{
    const VertexList& vs = m_carving.vertices();
    if (vs.size() < 3)
        return;
    Vertex* c = vs[0];
    Vertex* v1 = vs[1];
    Vertex* v2 = vs[2];
    const double rx = std::hypot(X(v1) - X(c), Y(v1) - Y(c)) + offset;
    const double ry = std::hypot(X(v2) - X(c), Y(v2) - Y(c)) + offset;
    // The radii come from the distances of vertices 1 and 2 to the centre, and the rotation from
    // vertex 2 with y negated. A centre of (50,50) and vertex 2 at (50,80) give minus 90 degrees.
    const double rot = std::atan2(-(Y(v2) - Y(c)), X(v2) - X(c));
    path->putOval(X(c), Y(c), rx, ry, path->lastZ(), rot);
}

// ---------------------------------------------------------------------------

PathList CarvingToolPaths::offsetPath(const Path* path, int d, bool trim)
{
    // Works on a raster: an open line is first closed into a region, the region is filled into a
    // cell buffer, and mooreTrace2 follows the fill at distance m. The traced paths are then
    // trimmed to the face if asked, and smoothed when the path has a scale above 1.
    PathList result;
    if (!path || path->isEmpty())
        return result;
    const bool inner = d < 0;
    // Tested before abs(), which overflows for the smallest int.
    if (d < -(1 << 20) || d > (1 << 20)) {
        qWarning("Offset distance %d is beyond any board: no offset", d);
        return result;
    }
    // The working distance is at least 2 cells, so a d of 0 or 1 is traced at 2.
    const int m = std::max(2, std::abs(d));
    const Board* board = m_carving.board();
    const int face = int(m_carving.face());
    const int W = board ? board->faceWidth(face) : 0;
    const int H = board ? board->faceHeight(face) : 0;

    std::vector<std::pair<int, int>> pts;
    {
        PathIterator it(path);
        double x, y;
        for (bool ok = it.first(x, y); ok; ok = it.next(x, y))
            pts.emplace_back(roundHalfAway(x), roundHalfAway(y));
    }
    bool spanning = false;
    int lineLength = 0;
    const Path* region = path;
    if (!(m_carving.closed || m_carving.autoClose) && !pts.empty()) {
        // The carving owns the closed region and keeps it after this call; each open line offset
        // replaces the one before. region points into it below, so it must not be reset before the
        // end.
        std::unique_ptr<Path>& extendedPath = m_carving.extendedPath;
        extendedPath = std::make_unique<Path>(1);
        std::vector<std::pair<int, int>> ext;
        // An end already on or beyond the margin needs no extension.
        auto insideWidened = [&](int x, int y) { return x > -m && x < W + m && y > -m && y < H + m; };
        // The line continued beyond each end by its own mirror image, up to
        // the nearer margin.
        const auto p0 = pts.front(), pn = pts.back();
        if (insideWidened(p0.first, p0.second)) {
            std::vector<std::pair<int, int>> walk;
            // Each point is mirrored through the end: with p0 at (10,50), the point (14,50)
            // becomes (6,50). The walk leads away from p0, so the points used are added in reverse
            // to let the line run in towards it.
            for (size_t k = 1; k < pts.size(); ++k)
                walk.emplace_back(2 * p0.first - pts[k].first, 2 * p0.second - pts[k].second);
            size_t taken = 0;
            if (extendToMargin(walk, p0.first, p0.second, W, H, m, &taken))
                for (size_t k = taken; k > 0; --k)
                    ext.push_back(walk[k - 1]);
        }
        ext.insert(ext.end(), pts.begin(), pts.end());
        if (insideWidened(pn.first, pn.second)) {
            std::vector<std::pair<int, int>> walk;
            for (size_t k = pts.size() - 1; k > 0; --k)
                walk.emplace_back(2 * pn.first - pts[k - 1].first, 2 * pn.second - pts[k - 1].second);
            size_t taken = 0;
            if (extendToMargin(walk, pn.first, pn.second, W, H, m, &taken))
                for (size_t k = 0; k < taken; ++k)
                    ext.push_back(walk[k]);
        }
        for (const auto& p : ext)
            extendedPath->put(p.first, p.second, 0);
        // Taken before the closing points are added, so the line can later be told from the sides
        // that close it.
        lineLength = extendedPath->length();
        const int x0 = ext.front().first, y0 = ext.front().second;
        const int x1 = ext.back().first, y1 = ext.back().second;
        if ((x0 <= 0 && x1 >= W) || (x1 <= 0 && x0 >= W)) {
            // A line from side to side is closed along y = 0, and one from top to bottom along x =
            // 0. On a face 100 wide, ends at (-5,30) and (105,40) add (105,0) and (-5,0) before
            // returning to the start.
            extendedPath->put(x1, 0, 0);
            extendedPath->put(x0, 0, 0);
            spanning = true;
        } else if ((y0 <= 0 && y1 >= H) || (y1 <= 0 && y0 >= H)) {
            extendedPath->put(0, y1, 0);
            extendedPath->put(0, y0, 0);
            spanning = true;
        } else if (x0 <= 0 || x0 >= W) {
            // A line that does not span the face is closed over one corner. From (-5,30) to
            // (40,-5) the corner is (-5,-5).
            extendedPath->put(x0, y1, 0);
        } else {
            extendedPath->put(x1, y0, 0);
        }
        extendedPath->put(x0, y0, 0);
        extendedPath->end();
        region = extendedPath.get();
    }

    // The buffer leaves m + 1 cells free round the region so that the outline at distance m fits.
    // A region from 0 to 100 with m 5 starts at -6 and is 113 cells wide.
    const int bx0 = roundHalfAway(region->minX()) - (m + 1), by0 = roundHalfAway(region->minY()) - (m + 1);
    const int bw = roundHalfAway(region->maxX()) + (m + 1) - bx0 + 1;
    const int bh = roundHalfAway(region->maxY()) + (m + 1) - by0 + 1;
    // Multiplied in 64 bits because the product of two ints can overflow. The limit is 67108864
    // cells.
    if (bw <= 0 || bh <= 0 || int64_t(bw) * bh > int64_t(1) << 26) {
        qWarning("Offset region of %d x %d cells is too large: no offset", bw, bh);
        return result;
    }
    std::vector<unsigned short> buf(size_t(bw) * size_t(bh), 0);
    region->crossHoriz(buf.data(), bx0, by0, bw, bh);
    const unsigned short mark = spanning ? 2 : 1;
    const int lo = spanning ? m : 0;
    for (int y = lo; y < bh - lo; ++y) {
        bool parity = false;
        // Odd cells switch between outside and inside. For a row 0 1 0 0 1 0 an outward offset
        // fills 0 1 1 1 1 0, border cells included, while an inward one fills the complement 1 0 0
        // 0 1 1, so that tracing works into the region.
        for (int x = lo; x < bw - lo; ++x) {
            unsigned short& c = buf[size_t(y) * size_t(bw) + size_t(x)];
            if (c & 1)
                parity = !parity;
            const bool set = inner ? !parity : (parity || c != 0);
            c = set ? mark : 0;
        }
        if (spanning) {
            // A spanning region keeps a border of m empty cells on all four sides; the rows at top
            // and bottom are cleared after this loop.
            for (int x = 0; x < lo; ++x)
                buf[size_t(y) * size_t(bw) + size_t(x)] = 0;
            for (int x = bw - lo; x < bw; ++x)
                buf[size_t(y) * size_t(bw) + size_t(x)] = 0;
        }
    }
    if (spanning) {
        for (int y = 0; y < lo; ++y)
            std::fill(buf.begin() + long(y) * bw, buf.begin() + long(y + 1) * bw, 0);
        for (int y = bh - lo; y < bh; ++y)
            std::fill(buf.begin() + long(y) * bw, buf.begin() + long(y + 1) * bw, 0);
        // The line itself, its two ends marked apart.
        PathIterator it(region);
        int x, y;
        int k = 0;
        std::vector<size_t> cells;
        // Stops at the length noted before closing, so the added sides are left out. Points
        // outside the buffer are skipped.
        for (bool ok = it.first(x, y); ok && k <= lineLength; ok = it.next(x, y), ++k) {
            const int cx = x - bx0, cy = y - by0;
            if (cx >= 0 && cx < bw && cy >= 0 && cy < bh)
                cells.push_back(size_t(cy) * size_t(bw) + size_t(cx));
        }
        for (size_t i = 0; i < cells.size(); ++i)
            buf[cells[i]] = (i == 0 || i + 1 == cells.size()) ? 2 : 1;
    }

    PathList traced = mooreTrace2(buf.data(), bw, bh, m, bx0, by0, -1);
    // One and a half times the distance, in whole cells: m 5 gives 7. An outline lying m beyond
    // the face edge therefore stays inside the trimming box.
    const int o = 3 * m / 2;
    for (int i = 0; i < traced.count(); ++i) {
        Path* p = traced.at(i);
        const bool beyond = p->minX() < -o || p->minY() < -o || p->maxX() > W + o || p->maxY() > H + o;
        if (trim && beyond) {
            // Only a path that leaves the widened face is cut; pieces and whole paths shorter than
            // m are dropped. They are copied because the lists they come from are local.
            PathList pieces = p->trim(-o, -o, W + 2 * o, H + 2 * o);
            for (int j = 0; j < pieces.count(); ++j)
                if (pieces.at(j)->length() >= m)
                    result.append(new Path(*pieces.at(j)));
        } else if (p->length() >= m) {
            result.append(new Path(*p));
        }
    }
    // A raster outline runs in whole cells, so for a finer path it is redrawn through a spline at
    // the scale of the source path, and the smoothed list replaces the traced one.
    if (path->scale() > 1) {
        PathList smoothed;
        for (int i = 0; i < result.count(); ++i) {
            PathIterator it(result.at(i));
            PathSpline spline(it, 1.5, 32);
            auto* np = new Path(path->scale());
            spline.genPath(*np, 1.0);
            np->end();
            smoothed.append(np);
        }
        return smoothed;
    }
    return result;
}
