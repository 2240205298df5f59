/*
 * Holds a path as an ordered list of curves that it owns, with cached bounds, sample points and
 * crossings. Curves come in by copying, by fitting the points of a tool path, or by converting
 * spline segments; append adds without touching the bounds, so the builders finish with
 * resetBoundingBox. Crossings are gathered by intersect and read by splitPath, and samples are
 * filled by evaluate and read by getPoint and draw, so these calls have an order. Offsets and
 * masks hand the kernel curves to SmCompositeCurve and SmMap.
 */
#include "curves/path/SmPath.h"

#include "curves/SmCompositeCurve.h"
#include "curves/kernel/IwThreadedContext.h"
#include "foundation/draw/DrawSink.h"
#include "relief/paths/Path.h"
#include "relief/vector/SplineData.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
// The index of the curve nearest to (x, y), with the parameter of its
// nearest point and the distance; -1 when no curve has a nearest point.
long nearestCurve(const std::vector<SmCurve*>& curves, int x, int y, double& t, double& distance)
{
    // k stays -1 until the first curve answers, so t and distance are meaningful only for a result
    // of 0 or more. On equal distances the earlier curve wins.
    long k = -1;
    for (size_t i = 0; i < curves.size(); ++i) {
        double ti, d;
        if (curves[i]->closestPoint(x, y, ti, d) && (k < 0 || d < distance)) {
            k = long(i);
            distance = d;
            t = ti;
        }
    }
    return k;
}
} // namespace

SmPath::SmPath() = default;

SmPath::SmPath(const SmPath& other)
{
    copyFrom(other);
}

SmPath& SmPath::operator=(const SmPath& other)
{
    if (this != &other) {
        // copyFrom appends to the curve list, so the old curves must be gone first.
        clear();
        copyFrom(other);
    }
    return *this;
}

SmPath::SmPath(SmCurve* c)
{
    // The path takes over c and deletes it in clear(); the vector constructor below copies its
    // curves instead.
    append(c);
    resetBoundingBox();
}

SmPath::SmPath(const std::vector<const SmCurve*>& curves, bool loop) : m_loop(loop)
{
    for (const SmCurve* c : curves)
        if (c)
            append(new SmCurve(*c));
    resetBoundingBox();
}

SmPath::SmPath(const Path& path)
{
    fitPoints(path);
}

SmPath::SmPath(const SplineData* data)
{
    generateFromSplineData(data);
}

SmPath::~SmPath()
{
    clear();
}

void SmPath::copyFrom(const SmPath& other)
{
    for (const SmCurve* c : other.m_curves)
        m_curves.push_back(new SmCurve(*c));
    m_loop = other.m_loop;
    minX = other.minX;
    maxX = other.maxX;
    minY = other.minY;
    maxY = other.maxY;
    startX = other.startX;
    startY = other.startY;
    endX = other.endX;
    endY = other.endY;
    elliptical = other.elliptical;
    samples = other.samples;
    m_crossIndex = other.m_crossIndex;
    m_crossParam = other.m_crossParam;
}

void SmPath::append(SmCurve* c)
{
    if (c)
        m_curves.push_back(c);
}

void SmPath::clear()
{
    for (SmCurve* c : m_curves)
        delete c;
    m_curves.clear();
}

// ---------------------------------------------------------------------------
// construction helpers

namespace {

typedef std::vector<std::pair<double, double>> GridRun;

// The direction in which a run of grid points leaves its first point (or,
// atEnd, arrives at its last): x and y fitted by least squares as
// quadratics in the length walked over the first `span` units, through the
// end point itself as the fitted curve runs. Two points a few cells apart
// would give a direction off by the grid's rounding and, on a bend, by the
// chord's lean: several degrees each, which an offset turns into its
// distance times as much.
IwVector3d endDirection(const GridRun& run, bool atEnd, double span)
{
    const size_t n = run.size();
    auto at = [&](size_t k) { return atEnd ? run[n - 1 - k] : run[k]; };
    // Sums of s^2 .. s^4 and of the offsets from the end times s and s^2.
    double s2 = 0, s3 = 0, s4 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double s = 0;
    for (size_t k = 1; k < n && s < span; ++k) {
        s += std::hypot(at(k).first - at(k - 1).first, at(k).second - at(k - 1).second);
        const double dx = at(k).first - at(0).first, dy = at(k).second - at(0).second;
        s2 += s * s;
        s3 += s * s * s;
        s4 += s * s * s * s;
        x1 += s * dx;
        x2 += s * s * dx;
        y1 += s * dy;
        y2 += s * s * dy;
    }
    // The linear coefficients of the two quadratics.
    const double det = s2 * s4 - s3 * s3;
    // These solve the normal equations of x = a s + b s^2 for a. Points at s = 1 and 2 with dx = 1
    // and 2 give s2 = 5, s3 = 9, s4 = 17, det = 4 and a = (5 * 17 - 9 * 9) / 4 = 1. A single point
    // gives det 0, and then the chord of the whole run is used.
    IwVector3d d = det > 1e-9 * s4 * s4
        ? IwVector3d((x1 * s4 - x2 * s3) / det, (y1 * s4 - y2 * s3) / det, 0.0)
        : IwVector3d(at(n - 1).first - at(0).first, at(n - 1).second - at(0).second, 0.0);
    // At the far end the walk ran backwards, so the sign is turned to point along the run.
    return atEnd ? -d : d;
}

// Fits the points gathered from a run of grid points. A run whose last
// point is its first is fitted with one tangent through that point. An open
// one (a path carving's groove, an offset's open end) leaves and ends in
// the directions of its own ends, measured on the grid points over ten
// cells or a quarter of a shorter run; fitted with the closing tangent, it
// would leave each end toward the other and curl back.
bool fitRun(SmPointArray* points, const GridRun& run, SmCurve*& out)
{
    SmCurve scratch;
    const int last = int(points->getNumberOfPoints()) - 1;
    if (last > 0 && points->x(last) == points->x(0) && points->y(last) == points->y(0))
        return scratch.fitCurveToPoints(points, true, out);
    double length = 0;
    for (size_t k = 1; k < run.size(); ++k)
        length += std::hypot(run[k].first - run[k - 1].first, run[k].second - run[k - 1].second);
    // A run of length 20 is measured over 5 units, one of 100 over 10.
    const double span = std::min(10.0, length / 4);
    return scratch.fitCurveToPoints(
        points, endDirection(run, false, span), endDirection(run, true, span), out);
}

} // namespace

bool SmPath::fitPoints(const Path& path)
{
    m_fitting.reset();
    PathIterator it(path);
    double x, y;
    if (!it.first(x, y)) {
        return resetBoundingBox();
    }
    // The first point goes in unaveraged, because closing the run below and the test in fitRun
    // compare with its exact coordinates.
    m_fitting.addPoint(x, y, 0.0);
    GridRun run {{x, y}};
    // Points closer than three units to the first point of their cluster
    // are averaged, so the fit sees the outline rather than the grid steps.
    std::vector<std::pair<double, double>> cluster;
    while (it.next(x, y)) {
        if (!cluster.empty()) {
            const double dx = x - cluster.front().first, dy = y - cluster.front().second;
            // With grid points at x = 1, 2, 3, 4, 5 on a level line, 4 still belongs to the
            // cluster begun at 1 (squared distance 9), 5 does not; the first four give the point
            // 2.5 and 5 opens the next cluster.
            if (dx * dx + dy * dy > 9.0) {
                double sx = 0, sy = 0;
                for (const auto& p : cluster) {
                    sx += p.first;
                    sy += p.second;
                }
                m_fitting.addPoint(sx / double(cluster.size()), sy / double(cluster.size()), 0.0);
                cluster.clear();
            }
        }
        cluster.emplace_back(x, y);
        run.emplace_back(x, y);
    }
    // The last cluster gives its last point rather than its average, so the fit reaches the true
    // end of the path.
    if (!cluster.empty())
        m_fitting.addPoint(cluster.back().first, cluster.back().second, 0.0);

    // Close the run on the first point when one of the last points repeats it.
    int n = int(m_fitting.getNumberOfPoints());
    if (n > 1) {
        const double fx = m_fitting.x(0), fy = m_fitting.y(0);
        // Up to nine points are searched from the back; those after the repeat are dropped,
        // because fitRun sees a run as closed only when its last point equals its first.
        for (int i = n - 1; i >= std::max(1, n - 9); --i) {
            if (m_fitting.x(i) == fx && m_fitting.y(i) == fy) {
                while (int(m_fitting.getNumberOfPoints()) > i + 1)
                    m_fitting.delLast();
                break;
            }
        }
        n = int(m_fitting.getNumberOfPoints());
        // A run that ends within two units of its start, across and along,
        // closes on it. (Near in one of them alone is not near: an arc
        // whose ends lie level would be closed across its chord.)
        const double dx = std::fabs(m_fitting.x(n - 1) - fx), dy = std::fabs(m_fitting.y(n - 1) - fy);
        if ((dx > 0 || dy > 0) && dx < 2 && dy < 2) {
            m_fitting.delLast();
            m_fitting.appendPoint(fx, fy, 0.0);
        }
    }
    SmCurve* fitted = new SmCurve();
    const bool fittedOk = fitRun(&m_fitting, run, fitted);
    // A fit counts only when it also left a kernel curve; otherwise the object is deleted and the
    // path gains nothing.
    if (fittedOk && fitted->getCurve())
        append(fitted);
    else
        delete fitted;
    m_fitting.reset();
    return resetBoundingBox();
}

bool SmPath::generateFromSplineData(const SplineData* data)
{
    if (!data || !data->splines())
        return resetBoundingBox();
    const QelMath::Transform3d& tf = data->transform();
    for (VSplineBase* seg : *data->splines()) {
        if (!seg)
            continue;
        const int order = seg->order();
        if (order < 0 || order > 4) {
            // Outside data: the segment is left out rather than ending the program.
            qWarning("Unhandled spline type: %d", order);
            continue;
        }
        if (order == 0 || order == 4)
            continue;
        const QelMath::Point3d S = tf.mapped(seg->start), E = tf.mapped(seg->end);
        if (order == 1) {
            if (S.x == E.x && S.y == E.y && S.z == E.z) {
                qDebug("Smlib does not handle null length curves: s(%f,%f), e(%f,%f)", S.x, S.y, E.x, E.y);
                continue;
            }
            auto* c = new SmCurve();
            c->makeLine(S.x, S.y, 0, E.x, E.y, 0);
            append(c);
            continue;
        }
        QelMath::Point3d c1, c2;
        // A quadratic is raised to the cubic with the same shape: each inner point lies two thirds
        // of the way from an end to the control point. With x values 0, 3, 6 the inner points fall
        // at 2 and 4.
        if (order == 2) {
            const QelMath::Point3d Q = tf.mapped(static_cast<VQuadraticSpline*>(seg)->control);
            const double third = 0.3333333333333333, twoThirds = 0.6666666666666666;
            c1 = {S.x * third + Q.x * twoThirds, S.y * third + Q.y * twoThirds, 0};
            c2 = {Q.x * twoThirds + E.x * third, Q.y * twoThirds + E.y * third, 0};
        } else {
            auto* cubic = static_cast<VCubicSpline*>(seg);
            c1 = tf.mapped(cubic->control1);
            c2 = tf.mapped(cubic->control2);
        }
        auto* c = new SmCurve();
        c->makeBezier(S.x, S.y, 0, c1.x, c1.y, 0, c2.x, c2.y, 0, E.x, E.y, 0);
        if (c->getCurve())
            append(c);
        else
            delete c;
    }
    return resetBoundingBox();
}

bool SmPath::resetBoundingBox()
{
    bool answer = true;
    // A curve without a box is passed over. The first measurable curve sets the start, and every
    // measurable one moves the end. An empty path keeps its old box and ends.
    bool first = true;
    for (const SmCurve* c : m_curves) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        answer = c->getBoundingBox(x0, y0, x1, y1, false);
        if (!answer)
            continue;
        double ex = 0, ey = 0;
        c->endPt(ex, ey);
        if (first) {
            minX = x0;
            minY = y0;
            maxX = x1;
            maxY = y1;
            c->startPt(startX, startY);
            first = false;
        } else {
            minX = std::min(minX, x0);
            minY = std::min(minY, y0);
            maxX = std::max(maxX, x1);
            maxY = std::max(maxY, y1);
        }
        endX = ex;
        endY = ey;
    }
    return answer;
}

SmPath& SmPath::setBoundingBox(double x0, double y0, double x1, double y1)
{
    minX = x0;
    minY = y0;
    maxX = x1;
    maxY = y1;
    return *this;
}

SmPath& SmPath::updateBoundingBox(double x1, double y1, double x2, double y2)
{
    if (m_curves.size() == 1) {
        minX = std::min(x1, x2);
        maxX = std::max(x1, x2);
        minY = std::min(y1, y2);
        maxY = std::max(y1, y2);
        return *this;
    }
    for (double x : {x1, x2}) {
        if (x < minX)
            minX = x;
        else if (x > maxX)
            maxX = x;
    }
    for (double y : {y1, y2}) {
        if (y < minY)
            minY = y;
        else if (y > maxY)
            maxY = y;
    }
    return *this;
}

SmPath& SmPath::reverse()
{
    std::reverse(m_curves.begin(), m_curves.end());
    for (SmCurve* c : m_curves)
        c->reverse();
    return *this;
}

SmPath SmPath::reversed() const
{
    SmPath copy(*this);
    copy.reverse();
    return copy;
}

SmPath& SmPath::orientProfile()
{
    if (m_curves.empty())
        return *this;
    double sx, sy, ex, ey;
    m_curves.front()->startPt(sx, sy);
    m_curves.back()->endPt(ex, ey);
    if (sx > ex)
        reverse();
    return *this;
}

SmPath& SmPath::chainCurves()
{
    double px = 0, py = 0;
    for (size_t i = 0; i < m_curves.size(); ++i) {
        SmCurve* c = m_curves[i];
        if (i > 0) {
            double sx, sy;
            c->startPt(sx, sy);
            // The start is compared with the previous curve's end, read after that curve was
            // turned if need be. The first curve is taken as it lies and sets the direction for
            // the rest.
            if (std::fabs(sx - px) > 1 || std::fabs(sy - py) > 1)
                c->reverse();
        }
        c->endPt(px, py);
    }
    return *this;
}

SmCurve* SmPath::join(bool undercuts) const
{
    SmCurve* r = new SmCurve();
    if (!m_curves.empty()) {
        SmCompositeCurve composite;
        for (const SmCurve* c : m_curves)
            composite.addCurve(c->getCurve());
        composite.join(r);
    }
    if (!undercuts)
        return r;
    // fixUndercuts answers a new curve, so the joined one is deleted; in either case the caller
    // owns the result.
    SmCurve* fixed = fixUndercuts(r);
    delete r;
    return fixed;
}

// Divides the profile's x range into columns one unit wide, keeps the sample with the smallest y
// in each and fits a curve through these, so that where the profile folds back over itself a
// single y remains per column.
SmCurve* SmPath::fixUndercuts(SmCurve* profile) const
{
    SmCurve* out = new SmCurve();
    if (!profile || !profile->getCurve())
        return out;
    double x0, y0, x1, y1;
    profile->getBoundingBox(x0, y0, x1, y1, false);
    const double columns = std::ceil(x1 - x0 + 1);
    // A profile is at most a board long; anything wider is not one.
    if (!(columns >= 1) || columns > double(1 << 24))
        return out;
    const int m = int(columns);
    // x0 - 1 marks a column that no sample has reached, and y1 + 1 is larger than any y in the
    // box, so the first sample inside it replaces both.
    std::vector<double> colX(size_t(m), x0 - 1), colY(size_t(m), y1 + 1);
    const double t0 = profile->startParam(), t1 = profile->endParam();
    for (double t = t0; t <= t1; t += 0.5) {
        double x, y;
        if (!profile->evaluatePt(t, x, y))
            continue;
        // Half a unit is added so that columns centre on x0, x0 + 1 and so on: with x0 = 10, x =
        // 11.7 gives 2.2 and so column 2.
        const double fi = x - x0 + 0.5;
        // The box is sampled once per unit, so a sample can fall a fraction
        // outside it; such samples have no column and are left out.
        if (!(fi >= 0) || fi >= double(m))
            continue;
        const size_t i = size_t(fi);
        if (y < colY[i]) {
            colX[i] = x;
            colY[i] = y;
        }
    }
    SmPointArray points;
    for (size_t i = 0; i < size_t(m); ++i)
        if (colX[i] > x0 - 0.5)
            points.addPoint(colX[i], colY[i], 0.0);
    SmCurve scratch;
    // A failed fit is replaced by an empty curve, so the caller still receives an object to own.
    if (!scratch.fitCurveToPoints(&points, false, out)) {
        delete out;
        out = new SmCurve();
    }
    return out;
}

// ---------------------------------------------------------------------------
// queries

double SmPath::length() const
{
    double sum = 0;
    for (const SmCurve* c : m_curves)
        sum += c->length();
    return sum;
}

double SmPath::polygonLength() const
{
    double sum = 0;
    for (const SmCurve* c : m_curves)
        sum += c->polygonLength();
    return sum;
}

long SmPath::getPointAtDistance(double d, double& x, double& y) const
{
    if (length() < d)
        return -1;
    double acc = 0;
    for (size_t k = 0; k < m_curves.size(); ++k) {
        const double L = m_curves[k]->length();
        // A distance on a joint belongs to the curve that ends there. With lengths 10 and 20, d =
        // 10 gives the end of curve 0 and d = 15 gives 5 units into curve 1.
        if (d <= acc + L) {
            m_curves[k]->getPointAtDistance(d - acc, x, y);
            return long(k);
        }
        acc += L;
    }
    // Rounding left d a hair beyond the sum: the end of the last curve.
    if (m_curves.empty())
        return -1;
    m_curves.back()->endPt(x, y);
    return long(m_curves.size()) - 1;
}

bool SmPath::closestPoint(int x, int y, int* along) const
{
    double a = 0;
    bool found = false;
    double best = 0;
    int bestAlong = 0;
    for (const SmCurve* c : m_curves) {
        double dist;
        int curveAlong = 0;
        if (c->closestPoint(x, y, dist, &curveAlong, nullptr, nullptr)) {
            if (!found || dist < best) {
                found = true;
                best = dist;
                bestAlong = int(a) + curveAlong;
            }
        }
        // The running length is cut to whole units after each curve: 10.7 then 5.6 give 10 then
        // 15. The position in along is thus a whole number that can lag behind the exact length.
        a = double(int(a + c->length()));
    }
    if (found && along)
        *along = bestAlong;
    return found;
}

QPoint SmPath::nearestPoint(int x, int y, long* curveIndex, double* distance) const
{
    double best = 0, bestT = 0;
    const long bestIndex = nearestCurve(m_curves, x, y, bestT, best);
    if (bestIndex < 0) {
        if (curveIndex)
            *curveIndex = -1;
        if (distance)
            *distance = DBL_MAX;
        // (0, 0) can also be a real answer, so callers tell a miss by the index or the distance.
        return QPoint(0, 0);
    }
    double px = 0, py = 0;
    m_curves[size_t(bestIndex)]->evaluatePt(bestT, px, py);
    if (curveIndex)
        *curveIndex = bestIndex;
    if (distance)
        *distance = best;
    return QPoint(int(px), int(py));
}

bool SmPath::isNear(int x, int y, int tolerance) const
{
    for (const SmCurve* c : m_curves)
        if (c->isNear(x, y, tolerance))
            return true;
    return false;
}

bool SmPath::isLoop() const
{
    if (m_curves.empty())
        return false;
    double sx, sy, ex, ey;
    m_curves.front()->startPt(sx, sy);
    m_curves.back()->endPt(ex, ey);
    // A loop is judged by the ends alone; m_loop plays no part here.
    return std::fabs(sx - ex) < 1 && std::fabs(sy - ey) < 1;
}

bool SmPath::isRectangular() const
{
    if (m_curves.size() != 4)
        return false;
    for (const SmCurve* c : m_curves) {
        double sx, sy, ex, ey;
        if (!c->startPt(sx, sy) || !c->endPt(ex, ey))
            return false;
        // Coordinates are compared exactly, so a side that is off its axis by any amount is
        // refused. Only end points are looked at.
        if (sx != ex && sy != ey)
            return false;
    }
    double sx, sy, ex, ey;
    m_curves.front()->startPt(sx, sy);
    m_curves.back()->endPt(ex, ey);
    return sx == ex && sy == ey;
}

bool SmPath::evaluate(double step)
{
    if (m_curves.empty() || !(length() > 0))
        return false;
    samples.clear();
    for (SmCurve* c : m_curves)
        c->evaluate(samples, step);
    return true;
}

void SmPath::getPoint(long i, double& x, double& y) const
{
    // samples holds x, y, z in turn, so point 2 sits in entries 6, 7 and 8. The index is not
    // checked; evaluate must have filled that many.
    x = samples[int(3 * i)];
    y = samples[int(3 * i + 1)];
}

void SmPath::getPoint(long i, double& x, double& y, double& z) const
{
    getPoint(i, x, y);
    z = samples[int(3 * i + 2)];
}

void SmPath::draw(DrawSink& sink) const
{
    sink.beginStrip();
    for (int i = 0; i + 2 < samples.size(); i += 3)
        sink.vertex(samples[i], samples[i + 1], samples[i + 2]);
    sink.endStrip();
}

namespace {
// One point per unit of length into the tool path at its current depth.
void putCurve(const SmCurve* c, Path* out)
{
    const double start = c->startParam(), end = c->endParam();
    const double L = c->length();
    if (!(L > 0)) {
        double x, y;
        if (c->startPt(x, y))
            out->put(x, y, out->lastZ());
        return;
    }
    // dt is the parameter change per unit of length: a range of 0 to 1 over length 50 steps by
    // 0.02. The end point is put only if a step lands on it.
    const double dt = (end - start) / L;
    for (double t = start; t <= end; t += dt) {
        double x, y;
        if (c->evaluatePt(t, x, y))
            out->put(x, y, out->lastZ());
    }
}
} // namespace

void SmPath::convertToOld(Path* out) const
{
    if (!out || m_curves.empty())
        return;
    for (const SmCurve* c : m_curves)
        putCurve(c, out);
    double sx, sy, ex, ey;
    m_curves.front()->startPt(sx, sy);
    m_curves.back()->endPt(ex, ey);
    // For a path that closes within half a unit the final end is put once more, since the stepping
    // in putCurve may stop short of it.
    if (std::fabs(ex - sx) <= 0.5 && std::fabs(ey - sy) <= 0.5)
        out->put(ex, ey, out->lastZ());
}

void SmPath::offset(double distance, bool side, Path* out, bool sharpCorners, bool) const
{
    if (!out || m_curves.empty())
        return;
    SmCompositeCurve composite;
    for (const SmCurve* c : m_curves)
        composite.addCurve(c->getCurve());
    SmCompositeCurve result;
    composite.offset(distance, side, sharpCorners, &result);
    for (unsigned i = 0; i < result.getNumberOfCurves(); ++i) {
        std::unique_ptr<SmCurve> piece(result.getCurve(i));
        if (piece)
            putCurve(piece.get(), out);
    }
}

// ---------------------------------------------------------------------------
// crossings and cuts

void SmPath::addIntersectionInfo(long i, double t)
{
    if (m_curves.empty())
        return;
    if (t == m_curves.front()->startParam() || t == m_curves.back()->endParam())
        return;
    // The two lists run in parallel and stay sorted by curve, then parameter: adding (1, 3) to (0,
    // 5), (2, 1) places it between them. Both inserts must use the same k.
    int k = 0;
    while (
        k < m_crossIndex.size() && !(m_crossIndex[k] > i || (m_crossIndex[k] == i && m_crossParam[k] >= t)))
        ++k;
    m_crossIndex.insert(k, i);
    m_crossParam.insert(k, t);
}

void SmPath::clearIntersectionInfo()
{
    m_crossIndex.clear();
    m_crossParam.clear();
}

bool SmPath::intersect()
{
    // Each pair is visited in both orders and only the first curve's parameters are stored, so
    // both sides of a crossing are offered to the lists.
    for (size_t i = 0; i < m_curves.size(); ++i) {
        for (size_t j = 0; j < m_curves.size(); ++j) {
            QList<double> mine, theirs;
            if (i == j)
                m_curves[i]->intersectSelf(mine);
            else
                m_curves[i]->intersect(m_curves[j], mine, theirs);
            for (double t : mine)
                addIntersectionInfo(long(i), t);
        }
    }
    // Earlier crossings are kept and count in the answer; clearIntersectionInfo starts afresh.
    return !m_crossIndex.isEmpty();
}

bool SmPath::intersect(SmPath* other)
{
    if (other) {
        for (size_t i = 0; i < m_curves.size(); ++i) {
            for (SmCurve* o : other->m_curves) {
                QList<double> mine, theirs;
                m_curves[i]->intersect(o, mine, theirs);
                for (double t : mine)
                    addIntersectionInfo(long(i), t);
            }
        }
    }
    return !m_crossIndex.isEmpty();
}

bool SmPath::splitPath(int x, int y, SmPath* before, SmPath* after) const
{
    if (m_curves.empty())
        return false;
    double best = 0, p = 0;
    const long k = nearestCurve(m_curves, x, y, p, best);
    if (k < 0)
        return false;
    // The stretch between the crossings around the picked point is cut out: with crossings at 2, 5
    // and 9 and p = 6, lo is 5 and hi is 9. A missing lo or hi drops the curve's part on that side
    // altogether.
    bool haveLo = false, haveHi = false;
    double lo = 0, hi = 0;
    for (int i = 0; i < m_crossIndex.size(); ++i) {
        if (m_crossIndex[i] != k)
            continue;
        const double t = m_crossParam[i];
        if (t <= p && (!haveLo || t > lo)) {
            lo = t;
            haveLo = true;
        }
        if (t >= p && (!haveHi || t < hi)) {
            hi = t;
            haveHi = true;
        }
    }
    if (before) {
        for (long i = 0; i < k; ++i)
            before->append(new SmCurve(*m_curves[size_t(i)]));
        if (haveLo) {
            SmCurve* head = new SmCurve(*m_curves[size_t(k)]);
            SmCurve* rest = new SmCurve();
            // head is used as the part up to lo, and the remainder is thrown away.
            head->split(lo, rest);
            delete rest;
            before->append(head);
        }
        before->resetBoundingBox();
    }
    if (after) {
        if (haveHi) {
            SmCurve first(*m_curves[size_t(k)]);
            SmCurve* tail = new SmCurve();
            // The reverse case: here the remainder past hi is kept and the first part goes with
            // the local copy.
            first.split(hi, tail);
            after->append(tail);
        }
        for (size_t i = size_t(k) + 1; i < m_curves.size(); ++i)
            after->append(new SmCurve(*m_curves[i]));
        after->resetBoundingBox();
    }
    return true;
}

int SmPath::split(double d)
{
    double acc = 0;
    for (size_t k = 0; k < m_curves.size(); ++k) {
        const double L = m_curves[k]->length();
        // With lengths 10 and 20, d = 15 cuts curve 1 at 5 units and answers 2, the index of the
        // new second part. A d at or beyond the end cuts nothing and answers the curve count.
        if (d < acc + L) {
            SmCurve* second = new SmCurve();
            m_curves[k]->split(m_curves[k]->paramAtLength(d - acc), second);
            m_curves.insert(m_curves.begin() + long(k) + 1, second);
            return int(k) + 1;
        }
        acc += L;
    }
    return int(m_curves.size());
}

bool SmPath::getTangentBezPoint(
    double x, double y, bool before, double distance, double& outX, double& outY) const
{
    double px = 0, py = 0;
    long found = -1;
    for (size_t i = 0; i < m_curves.size(); ++i) {
        const SmCurve* c = m_curves[i];
        if (c->getKind() == SmCurve::Bezier) {
            if (before)
                c->startPt(px, py);
            else
                c->endPt(px, py);
        }
        if (std::fabs(px - x) < 2 && std::fabs(py - y) < 2) {
            found = long(i);
            break;
        }
    }
    if (found < 0)
        return false;
    // The neighbour is the curve on the other side of the matched point; there is no wrap from the
    // last curve to the first, so a path end answers false.
    const long n = before ? found - 1 : found + 1;
    if (n < 0 || n >= long(m_curves.size()))
        return false;
    const SmCurve* c = m_curves[size_t(n)];
    double sx, sy;
    c->startPt(sx, sy);
    // The neighbour may run either way, so the end that lies at (x, y) decides which tangent is
    // asked for.
    if (std::fabs(sx - x) < 2 && std::fabs(sy - y) < 2)
        return c->getTangentBezPoint(c->startParam(), false, distance, outX, outY);
    return c->getTangentBezPoint(c->endParam(), true, distance, outX, outY);
}

// ---------------------------------------------------------------------------
// masks

#include "curves/path/Indexer.h"
#include "curves/path/SmMap.h"

bool SmPath::map(unsigned short* mask, int x0, int y0, int width, int height) const
{
    if (m_curves.empty() || !mask || width <= 0 || height <= 0)
        return true;
    // After the walk and the fill, outline cells hold 1, cells reached from the corner 2, and
    // enclosed cells keep 0. The mask should come in zeroed, since the fill treats any other value
    // as a wall.
    SmMap walker;
    for (const SmCurve* c : m_curves)
        walker.mapCurve(c->getCurve(), mask, x0, y0, width, height);
    // The fill starts at this corner, so the outline must leave it free. A free margin on all
    // sides is what lets the fill get round the outline.
    if (mask[0] == 1) {
        qWarning("Path Buffer must be padded");
        return false;
    }
    // Iterative fill of the outside from the corner cell, through side
    // neighbours only, so it cannot slip between two diagonal outline cells.
    // A cell is marked when it is pushed, so the stack never holds more
    // entries than the mask has cells.
    Indexer grid(width, height);
    std::vector<int> stack {0};
    mask[0] = 2;
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        for (int n : {grid.leftOf(i), grid.rightOf(i), grid.topOf(i), grid.bottomOf(i)})
            if (n >= 0 && mask[n] == 0) {
                mask[n] = 2;
                stack.push_back(n);
            }
    }
    return true;
}
