/*
 * Splits and measures cubic Beziers, samples shapes into point lists and fits cubics back to such
 * lists. The Bezier arithmetic is passed on to QelMath. The plot functions append to the caller's
 * list, and those with addEnd can leave out their end point so that consecutive pieces do not
 * double a joint. The two splineFit versions consume that list piece by piece through fitSpline,
 * one writing control points, the other building outline vertices on a SplineFitTarget.
 */
#include "curves/SplineUtil.h"

#include "foundation/math/BezierUtil.h"
#include "foundation/math/FitSpline.h"

#include <cmath>

namespace {
Point3d<double> sample(double x, double y) { return Point3d<double>(x, y, 0.0); }
} // namespace

DoublePoint SplineUtil::eval(const DoublePoint* bez, double t)
{
    return QelMath::cubicEval(bez, t);
}

std::complex<double> SplineUtil::cubeRoot(std::complex<double> z)
{
    return QelMath::cubeRoot(z);
}

bool SplineUtil::findIntersection(Axis axis, double v, const DoublePoint* bez, double out[3])
{
    return QelMath::cubicAxisRoots(int(axis), v, bez, out);
}

// b is both the source and the target of the first half, so the whole curve is replaced by its
// part before t.
void SplineUtil::splitBezier(DoublePoint* b, DoublePoint* second, double t)
{
    QelMath::cubicSplit(b, t, b, second);
}

// Looks up the parameter of p on the curve within tolerance. When none is found it returns before
// the split, leaving second unwritten.
bool SplineUtil::splitBezier(DoublePoint p, DoublePoint* b, DoublePoint* second, double tolerance)
{
    double t = 0;
    if (!QelMath::cubicParameterAt(p, b, tolerance, false, &t))
        return false;
    splitBezier(b, second, t);
    return true;
}

DoubleRect SplineUtil::bezierBoundingBox(const DoublePoint* bez)
{
    double minX, minY, maxX, maxY;
    QelMath::cubicBounds(bez, &minX, &minY, &maxX, &maxY);
    return DoubleRect(DoublePoint(minX, minY), DoublePoint(maxX, maxY));
}

void SplineUtil::plotLine(QVector<Point3d<double>>& samples, DoublePoint a, DoublePoint b, double step,
                          bool addEnd)
{
    // Rounding up keeps the spacing at or below step: length 10 with step 4 gives three intervals
    // of 3.33. Coinciding ends give n = 0, and then nothing is added, not even with addEnd.
    const int n = int(std::ceil(a.distanceTo(b) / step));
    if (n == 0)
        return;
    for (int i = 0; i < n; ++i)
        samples.append(sample(a.x + i * (b.x - a.x) / n, a.y + i * (b.y - a.y) / n));
    if (addEnd)
        samples.append(sample(b.x, b.y));
}

void SplineUtil::plotArc(QVector<Point3d<double>>& samples, DoublePoint centre, double radius, double a0,
                         double a1, double step, bool reverse, bool addEnd)
{
    // The sweep runs counterclockwise from a0 to a1, through the zero angle if needed: from 270 to
    // 90 degrees it is 360 - 180 = 180. Equal angles give a full circle. reverse walks the same
    // arc from a1 back to a0.
    const double sweep = a0 < a1 ? a1 - a0 : 2 * M_PI - (a0 - a1);
    const int n = int(std::ceil(radius * sweep / step));
    auto at = [&](double th) { return sample(centre.x + radius * std::cos(th), centre.y + radius * std::sin(th)); };
    for (int i = 0; i < n; ++i)
        samples.append(at(reverse ? a1 - i * sweep / n : a0 + i * sweep / n));
    if (addEnd)
        samples.append(at(reverse ? a0 : a1));
}

void SplineUtil::plotBez(QVector<Point3d<double>>& samples, const DoublePoint* bez, double scale, double step,
                         bool addEnd)
{
    DoublePoint p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = DoublePoint(bez[i].x * scale, bez[i].y * scale);
    // The control polygon is at least as long as the curve, so it serves as a cheap estimate for
    // the number of steps. The samples are even in parameter, not in distance.
    const double polygon = p[0].distanceTo(p[1]) + p[1].distanceTo(p[2]) + p[2].distanceTo(p[3]);
    const int n = std::max(1, int(polygon / step));
    // Forward differences of the cubic at steps of 1/n.
    const double h = 1.0 / n, h2 = h * h, h3 = h2 * h;
    double f[2], d1[2], d2[2], d3[2];
    const double c0[2] = {p[0].x, p[0].y}, c1[2] = {p[1].x, p[1].y}, c2[2] = {p[2].x, p[2].y},
                 c3[2] = {p[3].x, p[3].y};
    for (int k = 0; k < 2; ++k) {
        const double a = -c0[k] + 3 * c1[k] - 3 * c2[k] + c3[k];
        const double b = 3 * c0[k] - 6 * c1[k] + 3 * c2[k];
        const double c = 3 * (c1[k] - c0[k]);
        f[k] = c0[k];
        // Starting differences at t = 0. For a = 1, b = c = 0 and h = 1/2 they are 0.125, 0.75 and
        // 0.75, and the loop yields 0, 0.125 and 1, the cubes of 0, 1/2 and 1.
        d1[k] = a * h3 + b * h2 + c * h;
        d2[k] = 6 * a * h3 + 2 * b * h2;
        d3[k] = 6 * a * h3;
    }
    for (int i = 0; i < n; ++i) {
        samples.append(sample(f[0], f[1]));
        for (int k = 0; k < 2; ++k) {
            // The order matters: each value has to add the next difference before that one is
            // advanced.
            f[k] += d1[k];
            d1[k] += d2[k];
            d2[k] += d3[k];
        }
    }
    if (addEnd)
        samples.append(sample(p[3].x, p[3].y));
}

// Walks the ellipse with an angle step that adapts to the chord length, since equal angles give
// unequal spacing. phi stays one dphi beyond the last accepted sample.
void SplineUtil::plotEllipse(QVector<Point3d<double>>& samples, DoublePoint centre, DoublePoint majorEnd,
                             double ratio, double step)
{
    const double R = centre.distanceTo(majorEnd);
    const double theta = std::atan2(majorEnd.y - centre.y, majorEnd.x - centre.x);
    const double r = R * ratio;
    const double ct = std::cos(theta), st = std::sin(theta);
    auto P = [&](double phi) {
        const double a = R * std::cos(phi), b = r * std::sin(phi);
        return sample(centre.x + a * ct - b * st, centre.y + a * st + b * ct);
    };
    Point3d<double> last = P(0);
    samples.append(last);
    double dphi = M_PI / 180.0, phi = dphi;
    const double step2 = step * step;
    while (phi < 2 * M_PI) {
        Point3d<double> q = P(phi);
        const double d2 = (q.x - last.x) * (q.x - last.x) + (q.y - last.y) * (q.y - last.y);
        if (d2 > step2) {
            // Too long a chord halves the step and retries from the same last sample: with last at
            // 2 degrees and phi at 4, dphi becomes 1 and phi 3.
            dphi /= 2;
            phi -= dphi;
            continue;
        }
        // A chord below about 0.71 of step doubles the next angle step; the current sample is
        // still accepted.
        if (d2 < step2 / 2)
            dphi *= 2;
        samples.append(q);
        last = q;
        phi += dphi;
    }
    // Repeats the first point to close the ring exactly.
    samples.append(P(0));
}

// Appends four control points per fitted piece to out and removes used samples from the caller's
// list.
void SplineUtil::splineFit(QVector<Point3d<double>>& samples, QVector<DoublePoint>* out, double tolerance)
{
    if (samples.size() < 2)
        return;
    Point3d<double> tangent(samples[1].x - samples[0].x, samples[1].y - samples[0].y, 0.0);
    for (;;) {
        const int last = int(samples.size()) - 1;
        ErrorStruct err;
        int degree = 0;
        Point3d<double> ctrl[4];
        const int k = fitSpline(samples, last, &tangent, tolerance, tolerance / 5, &err, &degree, ctrl);
        if (degree == 3) {
            for (int i = 0; i < 4; ++i)
                out->append(DoublePoint(ctrl[i].x, ctrl[i].y));
        } else {
            // A piece that is not cubic is a line from ctrl[0] to ctrl[1]. Doubling both ends
            // writes it as a cubic, so out keeps its groups of four.
            out->append(DoublePoint(ctrl[0].x, ctrl[0].y));
            out->append(DoublePoint(ctrl[0].x, ctrl[0].y));
            out->append(DoublePoint(ctrl[1].x, ctrl[1].y));
            out->append(DoublePoint(ctrl[1].x, ctrl[1].y));
        }
        // Stops when the last sample is reached, or when k shows no progress, which would
        // otherwise loop forever.
        if (k >= last || k <= 0)
            break;
        // Sample k stays in the list as the shared start of the next piece.
        samples.remove(0, k);
    }
}

// Builds the fitted pieces as outline vertices, continuing from the last existing vertex when
// append is set and there is one. Each round shapes the segment leaving v, then moves on to the
// vertex it added.
void SplineUtil::splineFit(QVector<Point3d<double>>& samples, SplineFitTarget* carving, bool append)
{
    if (samples.size() < 2 || !carving)
        return;
    using Handle = SplineFitTarget::VertexHandle;
    Handle v = append ? carving->lastDimensionVertex() : nullptr;
    Point3d<double> tangent(samples[1].x - samples[0].x, samples[1].y - samples[0].y, 0.0);
    double prevEndDir = 0.0;
    bool first = true;

    while (samples.size() > 1) {
        const int last = int(samples.size()) - 1;
        ErrorStruct err;
        int degree = 0;
        Point3d<double> cp[4];
        const int k = fitSpline(samples, last, &tangent, 0.5, 0.1, &err, &degree, cp);
        const bool cubic = degree == 3;

        const double startDir = std::atan2(cp[1].y - cp[0].y, cp[1].x - cp[0].x);
        // The difference is taken as it comes: a turn across the atan2 seam
        // counts as large, and an undefined one (NaN) as a corner.
        const double diffDeg = std::fabs(startDir - prevEndDir) * 180.0 / M_PI;
        // An arriving direction of 30 degrees and a leaving one of 31.5 give a tangent join, 33
        // gives a corner. The first piece has no predecessor here and is a corner, even when
        // appending.
        const auto join = (!first && diffDeg < 2.0) ? SplineFitTarget::ITangent : SplineFitTarget::ICorner;
        prevEndDir = cubic ? std::atan2(cp[3].y - cp[2].y, cp[3].x - cp[2].x) : startDir;
        first = false;

        if (!v)
            v = carving->addDimensionVertex(DoublePoint(cp[0].x, cp[0].y), SplineFitTarget::FBezier,
                                            SplineFitTarget::ICorner);
        // The segment arriving at v keeps its shape.
        const DoublePoint keptPrev = carving->prevControl(v);
        carving->setJoin(v, join);
        carving->setForm(v, SplineFitTarget::FBezier);

        Handle next;
        if (cubic) {
            // Added as a line end for now; if another piece follows, the next round turns it into
            // a Bezier vertex.
            next = carving->addDimensionVertex(DoublePoint(cp[3].x, cp[3].y), SplineFitTarget::FLine,
                                               SplineFitTarget::ICorner);
            carving->setNextControl(v, DoublePoint(cp[1].x, cp[1].y));
            carving->setPrevControl(next, DoublePoint(cp[2].x, cp[2].y));
        } else {
            const DoublePoint end(cp[1].x, cp[1].y);
            // Measured from the vertex itself, because an appended run may start at an existing
            // vertex that is not exactly at cp[0]. From (0, 0) to (9, 3) the controls become (3,
            // 1) and (6, 2), which keeps the segment straight.
            const DoublePoint start = carving->position(v);
            const DoublePoint d((end.x - start.x) / 3.0, (end.y - start.y) / 3.0);
            next = carving->addDimensionVertex(end, SplineFitTarget::FLine, SplineFitTarget::ICorner);
            carving->setNextControl(v, DoublePoint(start.x + d.x, start.y + d.y));
            carving->setPrevControl(next, DoublePoint(end.x - d.x, end.y - d.y));
        }
        // Comes after the other setters on v, so that the saved control prevails over whatever
        // they did to it.
        carving->setPrevControl(v, keptPrev);
        v = next;

        if (k <= 0 || k >= last)
            break;
        samples.remove(0, k);
    }
}
