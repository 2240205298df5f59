// Editing, conversion and fitting of SmCurve.
#include "curves/SmCurve.h"

#include "curves/SplineUtil.h"

#include "curves/kernel/IwThreadedContext.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {
// Fetched at each use instead of being stored, because the kernel context belongs to the calling
// thread.
IwContext& context() { return *IwThreadedContext::getContext(); }

// The points of an array in the plane z = 0.
IwTA<IwVector3d> planePoints(const SmPointArray* points)
{
    // Stored z values are dropped, so the fits built on this copy stay flat. The copy also leaves
    // the caller's array untouched. With no points the loop never reaches x() or y(), which need
    // storage to exist.
    IwTA<IwVector3d> q;
    for (int i = 0; i < int(points->getNumberOfPoints()); ++i)
        q.Add(IwVector3d(points->x(i), points->y(i), 0.0));
    return q;
}
}

// Reversing changes the direction of travel but not the shape, so neither the box nor the centre
// has to be refreshed. Without a B-spline the call does nothing.
void SmCurve::reverse()
{
    if (IwBSplineCurve* b = bspline())
        b->Reverse();
}

// Cuts at t: this curve keeps the part from the interval's start to t, and second receives the
// part from t to the end. The caller must supply an existing SmCurve in second, since it is filled
// and not created here. A t on or outside either end is refused, because one part would be empty.
bool SmCurve::split(double t, SmCurve*& second)
{
    if (!bspline()) {
        qWarning("Error in SmCurve::split(), getCurve() failed.");
        second = nullptr;
        return false;
    }
    IwExtent1d iv = interval();
    if (t <= iv.min || t >= iv.max || !second)
        return false;
    // A four-pole Bezier is split on its control points and both halves are rebuilt through
    // setBezier, so each stays a Bezier. On the interval 2 to 6, t = 3 gives u = (3 - 2) / 4 =
    // 0.25. Other curves go through the kernel's Split below.
    if (m_kind == Bezier && bspline()->GetNumberOfControlPoints() == 4) {
        // The fraction of the interval is the Bezier parameter of the split.
        const double u = (t - iv.min) / iv.GetLength();
        DoublePoint a[4], b[4];
        for (int i = 0; i < 4; ++i) {
            IwVector3d p = bspline()->GetControlPoint(size_t(i));
            a[i] = DoublePoint(p.x, p.y);
        }
        SplineUtil::splitBezier(a, b, u);
        IwVector3d first[4], rest[4];
        for (int i = 0; i < 4; ++i) {
            first[i] = IwVector3d(a[i].x, a[i].y, 0.0);
            rest[i] = IwVector3d(b[i].x, b[i].y, 0.0);
        }
        // The second half is set first; if that fails, the && stops before this curve is
        // overwritten.
        return second->setBezier(rest) && setBezier(first);
    }
    IwBSplineCurve* rest = nullptr;
    if (bspline()->Split(context(), t, rest) != IW_SUCCESS || !rest)
        return false;
    // Both parts must meet exactly at t and keep the old outer ends: 0 to 10 cut at 4 has to give
    // 0 to 4 and 4 to 10. The comparison has no tolerance. A rejected rest has no owner yet and is
    // deleted here.
    if (interval().min != iv.min || interval().max != t || rest->GetNaturalInterval().min != t
        || rest->GetNaturalInterval().max != iv.max) {
        delete rest;
        return false;
    }
    // Both parts of an arc or circle lie on the same circle, so the second one needs the same
    // centre.
    if (m_kind == Arc || m_kind == Circle)
        std::copy(m_center, m_center + 3, second->m_center);
    second->m_kind = m_kind;
    // From here second holds the rest. This curve was shortened in place by Split, so its own box
    // has to be recomputed separately.
    second->setCurve(rest);
    updateBox();
    return true;
}

// Cuts at t1, while t2 only tells which side survives: the side of t1 on which t2 lies. On 0 to
// 10, t1 = 7 with t2 = 3 keeps 0 to 7, and t1 = 3 with t2 = 7 keeps 3 to 10. Equal values keep the
// part after t1. Both must lie strictly inside the interval.
bool SmCurve::trim(double t1, double t2)
{
    if (!bspline()) {
        qWarning("Error in SmCurve::trim(), getCurve() failed.");
        return false;
    }
    IwExtent1d iv = interval();
    if (!(iv.min < t1 && t1 < iv.max && iv.min < t2 && t2 < iv.max))
        return false;
    IwExtent1d keep = t1 > t2 ? IwExtent1d(iv.min, t1) : IwExtent1d(t1, iv.max);
    if (bspline()->Trim(keep) != IW_SUCCESS)
        return false;
    updateBox();
    return true;
}

// Extends this curve by a copy of other, which itself stays unchanged. A curve that is still empty
// takes the copy over as its own; in the other paths the copy is only input to JoinWith and is
// deleted before returning.
bool SmCurve::join(SmCurve* other)
{
    if (!other || !other->bspline()) {
        qWarning("Error in SmCurve::join(), getCurve() failed.");
        return false;
    }
    IwBSplineCurve* copy = other->bspline()->Copy(context());
    if (!m_curve) {
        setCurve(copy);
        return true;
    }
    if (!bspline()) {
        delete copy;
        return false;
    }
    // Ends that meet; then, as the second option, either end of either curve
    // within a looser gap.
    IwStatus s = bspline()->JoinWith(*copy, 1e-6, false);
    if (s != IW_SUCCESS)
        s = bspline()->JoinWith(*copy, 0.5, true);
    delete copy;
    if (s == IW_SUCCESS)
        updateBox();
    return s == IW_SUCCESS;
}

// Scales about (fromX, fromY) and moves that point to (toX, toY). With fromX = 10, toX = 100 and
// scaleX = 2 the offset is 100 - 20 = 80, so x = 10 lands on 100 and x = 15 on 110.
void SmCurve::transform(double fromX, double fromY, double toX, double toY, double scaleX, double scaleY)
{
    if (!bspline()) {
        qWarning("Error in SmCurve::transform(), getCurve() failed.");
        return;
    }
    IwAxis2Placement placement(IwVector3d(toX - scaleX * fromX, toY - scaleY * fromY, 0), IwVector3d(1, 0, 0),
                               IwVector3d(0, 1, 0));
    bspline()->Transform(placement, IwVector3d(scaleX, scaleY, 1.0));
    // The centre is held apart from the B-spline, so it needs the same mapping here or it would
    // stay at the old place.
    m_center[0] = toX + (m_center[0] - fromX) * scaleX;
    m_center[1] = toY + (m_center[1] - fromY) * scaleY;
    updateBox();
}

// Collects the parameters of point intersections, on this curve in mine and on the other in
// theirs, at matching indices if the lists started out equally long. Hits are appended to what the
// lists already hold; the early error returns clear them instead. Returns true when at least one
// hit was added.
bool SmCurve::intersect(SmCurve* other, QList<double>& mine, QList<double>& theirs)
{
    if (!bspline()) {
        qWarning("Error1 in SmCurve::intersect(), getCurve() failed.");
        mine.clear();
        theirs.clear();
        return false;
    }
    if (!other || !other->bspline()) {
        qWarning("Error2 in SmCurve::intersect(), getCurve() failed.");
        mine.clear();
        theirs.clear();
        return false;
    }
    IwExtent1d iv = interval();
    const IwVector3d S = pointAt(iv.min), E = pointAt(iv.max);
    IwTA<IwSolution> sols;
    bspline()->Intersect(iv, *other->bspline(), other->interval(), 1e-5, sols);
    bool any = false;
    for (const IwSolution& s : sols) {
        // Solutions of another kind, such as overlaps, have no single parameter to report.
        if (s.kind != IW_SO_POINT)
            continue;
        IwVector3d P = pointAt(s.params[0]);
        // Drops hits within 0.1 of this curve's own start or end, so curves that merely meet there
        // do not count as crossing. The other curve's ends are not tested. The negated form also
        // drops a distance that is NaN.
        if (!(P.DistanceBetween(S) > 0.1 && P.DistanceBetween(E) > 0.1))
            continue;
        mine.append(s.params[0]);
        // A caller may pass one list for both; it then receives this curve's parameters alone, not
        // a mixture of the two.
        if (&theirs != &mine)
            theirs.append(s.params[1]);
        any = true;
    }
    return any;
}

bool SmCurve::intersectSelf(QList<double>& mine)
{
    if (!bspline()) {
        qWarning("Error in SmCurve::intersectSelf(), getCurve() failed.");
        mine.clear();
        return false;
    }
    IwTA<IwSolution> sols;
    bspline()->SelfIntersect(interval(), 1e-5, sols);
    for (const IwSolution& s : sols)
        if (s.kind == IW_SO_POINT)
            mine.append(s.params[0]);
    return !sols.IsEmpty();
}

// Uses appendPoint, so coinciding control points are kept and the indices in an initially empty
// out match those of the curve.
void SmCurve::getControlPoints(SmPointArray* out) const
{
    if (!bspline()) {
        qDebug("Not an IwBSplineCurve");
        return;
    }
    for (size_t i = 0; i < bspline()->GetNumberOfControlPoints(); ++i) {
        IwVector3d p = bspline()->GetControlPoint(i);
        out->appendPoint(p.x, p.y, p.z);
    }
}

// Samples the curve at equal parameter steps, starting at the interval's start. addPoint applies
// its distance rule, so samples closer than 0.5 to the previous one may be left out.
void SmCurve::getEditPoints(SmPointArray* out) const
{
    if (!bspline()) {
        qWarning("Error in SmCurve::getEditPoints(), getCurve() failed.");
        return;
    }
    const long c = long(bspline()->GetNumberOfControlPoints());
    // Four control points would give one segment by the c - 3 rule, so they get two and with them
    // a point in the middle. Seven give 7 - 3 = 4, and fewer than four are raised to one, which
    // keeps the division below valid.
    const long segments = std::max(1L, c == 4 ? 2L : c - 3);
    IwExtent1d iv = interval();
    const double dt = iv.GetLength() / double(segments);
    double t = iv.min;
    do {
        IwVector3d p = pointAt(t);
        out->addPoint(p.x, p.y, p.z);
        t += dt;
    } while (t <= iv.max);
}

// Writes the control points span by span and returns the number of spans. SmControlPointArray's
// own addPoint keeps every point, so the end of one span and the start of the next both appear and
// the groups stay complete.
unsigned SmCurve::getBezierControlPoints(SmControlPointArray* out) const
{
    if (!m_curve) {
        qWarning("Error in SmCurve::getBezierControlPoints(), getCurve() failed.");
        return 0;
    }
    if (!bspline() || bspline()->GetBezierSpanCount() == 0)
        return 0;
    IwTA<IwBSplineCurve*> spans;
    bspline()->CreateBezierSpans(context(), spans);
    for (IwBSplineCurve* s : spans) {
        for (size_t i = 0; i < s->GetNumberOfControlPoints(); ++i) {
            IwVector3d p = s->GetControlPoint(i);
            out->addPoint(p.x, p.y, p.z);
        }
        // The spans were created for this call and belong to it; the array holds bare pointers,
        // and its size is still valid for the return value.
        delete s;
    }
    return unsigned(spans.GetSize());
}

// Approximates the curve by cubic pieces between tessellation points. Returns the number of
// pieces, not of stored points: out is a SmPointArray, whose addPoint drops near or repeated
// points, so a joint shared by two pieces is not stored twice.
int SmCurve::getBezierControlPoints(double tolerance, long count, SmPointArray* out) const
{
    if (!m_curve) {
        qWarning("Error in SmCurve::getBezierControlPoints(), getCurve() failed.");
        return 0;
    }
    if (!bspline())
        return 0;
    IwTA<double> ts;
    IwTA<IwVector3d> pts, tans;
    if (bspline()->Tessellate(interval(), tolerance, 0.0, count, ts, pts, tans) != IW_SUCCESS)
        return 0;
    for (size_t i = 0; i + 1 < pts.GetSize(); ++i) {
        const double dp = ts[i + 1] - ts[i];
        const IwVector3d P0 = pts[i], P3 = pts[i + 1];
        // Turns end points and derivatives into Bezier controls: the inner ones lie a third of the
        // parameter step along the tangents. With a step of 3, P0 = (0, 0) and tangent (2, 0), P1
        // is (2, 0).
        const IwVector3d P1 = P0 + tans[i] * (dp / 3.0), P2 = P3 - tans[i + 1] * (dp / 3.0);
        for (const IwVector3d& p : {P0, P1, P2, P3})
            out->addPoint(p.x, p.y, p.z);
    }
    return int(pts.GetSize()) - 1;
}

bool SmCurve::tesselate(double tolerance, long count, SmPointArray* out) const
{
    if (!m_curve) {
        qWarning("Error in SmCurve::tesselate(), getCurve() failed.");
        return false;
    }
    if (!bspline())
        return false;
    IwTA<double> ts;
    IwTA<IwVector3d> pts, tans;
    if (bspline()->Tessellate(interval(), tolerance, 0.0, count, ts, pts, tans) != IW_SUCCESS) {
        qWarning("Error tesselating SmCurve.");
        return false;
    }
    // Close samples are kept, but one equal to a point already in out is skipped, so a closed
    // curve does not repeat its start at the end.
    for (const IwVector3d& p : pts)
        out->addPointNoDistanceCheck(p.x, p.y, p.z);
    return true;
}

// Sums the legs between neighbouring control points, not the length of the curve itself. A single
// control point gives 0.
double SmCurve::polygonLength() const
{
    if (!bspline()) {
        qWarning("Error in SmCurve::polygonLength(), getCurve() failed.");
        return 0;
    }
    double len = 0;
    for (size_t i = 1; i < bspline()->GetNumberOfControlPoints(); ++i)
        len += bspline()->GetControlPoint(i).DistanceBetween(bspline()->GetControlPoint(i - 1));
    return len;
}

// Gives the control points a depth that follows the distance travelled. walked carries on from
// call to call, so a chain of curves can share one total; the first point of each curve adds
// nothing to it. Forward runs from 0 down to -depth, otherwise from -depth up to 0.
void SmCurve::create3dPath(double depth, double& walked, double& total, bool quadratic, bool forward)
{
    if (!bspline()) {
        qWarning("Error in SmCurve::create3dPath(), getCurve() failed.");
        return;
    }
    IwBSplineCurve* b = bspline();
    // A quadratic profile needs more control points than a straight ramp to follow its bend, so
    // knots are inserted at a quarter of the polygon length.
    if (quadratic)
        b->InsertKnotsByDistance(polygonLength() * 0.25);
    IwVector3d prev;
    for (size_t i = 0; i < b->GetNumberOfControlPoints(); ++i) {
        double w = 1.0;
        IwVector3d p = b->GetControlPoint(i, &w);
        if (i > 0)
            walked += p.DistanceBetween(prev);
        // Saved before z is changed, so the new depth does not enter the next distance.
        prev = p;
        double f = total != 0.0 ? walked / total : 0.0;
        if (!forward)
            f = 1.0 - f;
        // Halfway with depth 8, the linear profile gives -4 and the quadratic one -0.25 * 8 = -2.
        // The weight read above is written back unchanged.
        p.z = quadratic ? -f * f * depth : -f * depth;
        b->SetControlPoint(i, p, w);
    }
    updateBox();
}

// Passes a curve through the points, using their z as stored. Two points give a straight line of
// degree 1, more give a cubic. The present curve is replaced only after the kernel has succeeded.
bool SmCurve::interpolatePoints(SmPointArray* points)
{
    if (!points || points->getNumberOfPoints() < 2)
        return false;
    const IwTA<IwVector3d>& q = *points->getArray();
    const size_t n = q.GetSize();
    const long degree = n == 2 ? 1 : 3;
    IwVector3d t0 = q[1] - q[0], t1 = q[n - 1] - q[n - 2];
    // For a closed run both ends get the same tangent, the sum of the first and last chords, so
    // that the curve passes its seam without a kink. Chords (2, 0) and (0, 2) give (2, 2).
    if (q[0] == q[n - 1] && n > 2)
        t0 = t1 = (q[1] - q[0]) + (q[n - 1] - q[n - 2]);
    IwBSplineCurve* c = nullptr;
    if (IwBSplineCurve::InterpolatePoints(context(), q, degree, &t0, &t1, c) != IW_SUCCESS)
        return false;
    m_kind = General;
    setCurve(c);
    return true;
}

// Works out end tangents and leaves the fitting to the overload below.
bool SmCurve::fitCurveToPoints(SmPointArray* points, bool closed, SmCurve*& out)
{
    if (!points || points->getNumberOfPoints() < 4 || !out)
        return false;
    const int n = int(points->getNumberOfPoints());
    const IwTA<IwVector3d> q = planePoints(points);
    IwVector3d t0, t1;
    if (closed) {
        // A closed run is expected to repeat its first point at the end, which makes q[n - 2] the
        // neighbour before q[0]. The sum reduces to the direction from that neighbour to q[1].
        t0 = t1 = ((q[0] - q[size_t(n) - 2]) + (q[1] - q[0])).Unit();
    } else {
        IwBSplineCurve* interp = nullptr;
        if (IwBSplineCurve::InterpolatePoints(context(), q, 3, nullptr, nullptr, interp) != IW_SUCCESS)
            return false;
        IwVector3d d[2];
        // The derivative at the start of a temporary cubic interpolation supplies the start
        // tangent; the end tangent comes from the last two chords.
        interp->Evaluate(interp->GetNaturalInterval().min, 1, false, d);
        t0 = d[1].Unit();
        delete interp;
        t1 = ((q[size_t(n) - 1] - q[size_t(n) - 2]) + (q[size_t(n) - 2] - q[size_t(n) - 3])).Unit();
    }
    return fitCurveToPoints(points, t0, t1, out);
}

bool SmCurve::fitCurveToPoints(
    SmPointArray* points, const IwVector3d& startTangent, const IwVector3d& endTangent, SmCurve*& out)
{
    if (!points || points->getNumberOfPoints() < 4 || !out)
        return false;
    const int n = int(points->getNumberOfPoints());
    const IwTA<IwVector3d> q = planePoints(points);
    double lo = 4;
    // With 101 points the square root term is 6 * 10 - 2 = 58, below n - 5 = 96, so the first
    // count is 58. Should that fail, the next is (4 + 58) / 2 = 31.
    double hi = std::min(double(n - 5), std::max(4.0, 6.0 * std::sqrt(double(n - 1)) - 2.0));
    int count = int(hi);
    IwBSplineCurve* fitted = nullptr;
    bool ok = false;
    for (int attempt = 0; attempt < 10; ++attempt) {
        IwBSplineCurve* c = nullptr;
        ok = IwBSplineCurve::ApproximatePoints(context(), q, count, startTangent, endTangent, fitTolerance, c)
            == IW_SUCCESS;
        if (ok) {
            // One successful fit is held at a time; the older one is freed before the newer takes
            // its place.
            delete fitted;
            fitted = c;
            if (attempt == 0)
                break;
            lo = count;
        } else {
            hi = count;
        }
        int next = int((lo + hi) / 2);
        if (next == count)
            break;
        count = next;
    }
    if (!ok) {
        delete fitted;
        return false;
    }
    // The arc-length refit adds at most a tenth of the fit's own tolerance:
    // finer would only multiply the poles of a curve that is no closer to
    // the points than the fit.
    if (fitted->ReparametrizeWithArcLength(fitTolerance / 10.0) != IW_SUCCESS) {
        qWarning("Error in SmCurve::fitCurveToPoints(), ReparametrizeWithArcLength() failed.");
        delete fitted;
        return false;
    }
    out->m_kind = General;
    out->setCurve(fitted);
    return true;
}

// Points and knots arrive by value, so the caller's arrays are not affected.
bool SmCurve::createCurve(SmPointArray points, SmKnotArray knots, unsigned long degree)
{
    if (points.getNumberOfPoints() == 0 || knots.getNumberOfKnots() == 0)
        return false;
    IwTA<double> distinct;
    IwTA<long> mults;
    for (int i = 0; i < knots.getNumberOfKnots(); ++i) {
        double k = 0;
        knots.getKnot(unsigned(i), &k);
        // Folds repeated knots into distinct values with multiplicities: 0 0 0 0 1 1 1 1 becomes
        // 0, 1 with 4, 4. Only exactly equal neighbours are merged, so equal knots must stand next
        // to each other.
        if (!distinct.IsEmpty() && distinct.GetLast() == k)
            ++mults.GetLast();
        else {
            distinct.Add(k);
            mults.Add(1);
        }
    }
    IwBSplineCurve* c = nullptr;
    if (IwBSplineCurve::CreateCanonical(context(), long(degree), *points.getArray(), nullptr, mults, distinct, c)
        != IW_SUCCESS) {
        qWarning("Error creating SmCurve. IwBSplineCurve::CreateCanonical() failed.");
        return false;
    }
    setCurve(c);
    if (degree == 2) {
        // Quadratics are raised to cubics. This changes the control points after setCurve has run,
        // hence the second box update.
        c->RaiseDegree(3);
        updateBox();
    }
    m_kind = General;
    return true;
}
