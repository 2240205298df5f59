/*
 * Wraps one kernel curve with an ownership flag, a kind, a box and an arc centre. The builders and
 * load make a kernel curve first and hand it to setCurve only when that succeeded, so a failure
 * leaves the wrapper as it was. setCurve frees an owned old curve, refreshes the box and picks a
 * kind if none is set, which is why the builders set the kind before calling it. Queries work in
 * the curve's natural interval, and several rely on that interval being as long as the curve.
 */
#include "curves/SmCurve.h"

#include "curves/kernel/IwThreadedContext.h"
#include "foundation/io/Fio.h"
#include "foundation/draw/DrawSink.h"

#include <QtDebug>


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

IwContext& context() { return *IwThreadedContext::getContext(); }

// A curve record holds at most this many control points.
constexpr int kMaxRecordPoles = 1000000;
// Coordinates, knots and weights a curve record may hold: far beyond any
// board (in cells), near enough that walking the curve stays bounded.
constexpr double kMaxRecordValue = 1e7;
// The sampled bounding box takes one sample per unit of length, but never
// more than this many.
constexpr double kMaxBoxSamples = 1 << 18;

bool recordValueOk(double v)
{
    // NaN and infinities fail as well as values over the limit; the limit itself still passes.
    return std::isfinite(v) && std::fabs(v) <= kMaxRecordValue;
}

} // namespace

SmCurve::SmCurve() = default;

SmCurve::SmCurve(const SmCurve& other)
{
    *this = other;
}

SmCurve::~SmCurve()
{
    releaseCurve();
}

SmCurve* SmCurve::borrow(IwCurve* curve)
{
    if (!curve)
        return nullptr;
    SmCurve* w = new SmCurve();
    w->setCurve(curve);
    // Must come after setCurve, because releaseCurve inside it turns ownership back on.
    w->m_owned = false;
    return w;
}

void SmCurve::releaseCurve()
{
    if (m_owned)
        delete m_curve;
    m_curve = nullptr;
    // Back to owning, so that the next curve set here is freed even if the last one was borrowed.
    m_owned = true;
}

SmCurve& SmCurve::operator=(const SmCurve& other)
{
    // An empty source leaves this wrapper as it was, its old curve included.
    if (this == &other || !other.m_curve)
        return *this;
    // The copy makes this wrapper an owner even when other only borrows its curve.
    IwCurve* copy = other.m_curve->Copy(context());
    m_kind = other.m_kind;
    if (m_kind == Arc || m_kind == Circle)
        std::copy(other.m_center, other.m_center + 3, m_center);
    m_params = other.m_params;
    setCurve(copy);
    return *this;
}

void SmCurve::updateBox()
{
    if (!m_box)
        m_box = std::make_unique<IwExtent3d>();
    *m_box = IwExtent3d();
    if (IwBSplineCurve* b = bspline())
        b->CalculateTightBoundingBox(b->GetNaturalInterval(), *m_box);
}

// Takes over c, and ignores null so that a failed build cannot wipe out the present curve. Passing
// the current pointer again keeps the ownership flag and just refreshes the box, which suits a
// curve changed in place.
void SmCurve::setCurve(IwCurve* c)
{
    if (!c)
        return;
    if (c != m_curve)
        releaseCurve();
    m_curve = c;
    updateBox();
    // Only a wrapper without a kind is classified, straightness first, so a kind set earlier
    // survives a new curve.
    if (m_kind == None) {
        IwBSplineCurve* b = bspline();
        if (b && b->IsLinear(0.1))
            m_kind = Line;
        else if (b && b->IsAnalytic())
            m_kind = Arc;
        else
            m_kind = General;
    }
}

// Deletes c on failure, so a caller must drop its pointer after false. On true the caller still
// holds c and has to pass it to setCurve.
bool SmCurve::built(IwStatus status, IwBSplineCurve* c, const char* builder, bool reparametrise)
{
    // A builder that cannot meet its tolerance (or refuses its input) says
    // so: a wrapper left without a curve must never pass for a good one.
    if (status == IW_SUCCESS && c && reparametrise) {
        status = c->ReparametrizeWithArcLength();
        // Changed along with the status, so that the warning names the step that really failed.
        builder = "ReparametrizeWithArcLength";
    }
    if (status != IW_SUCCESS || !c) {
        qWarning("Error creating SmCurve. IwBSplineCurve::%s() failed.", builder);
        delete c;
        return false;
    }
    return true;
}

bool SmCurve::makeLine(double x1, double y1, double z1, double x2, double y2, double z2)
{
    IwBSplineCurve* c = nullptr;
    const IwStatus s
        = IwBSplineCurve::CreateLineSegment(context(), 3, IwVector3d(x1, y1, z1), IwVector3d(x2, y2, z2), c);
    if (!built(s, c, "CreateLineSegment", true))
        return false;
    m_kind = Line;
    setCurve(c);
    return true;
}

bool SmCurve::makeArc(double cx, double cy, double cz, double radius, double startAngle, double endAngle,
                      bool reversed)
{
    const double pi = 3.141592653589793;
    IwAxis2Placement placement(IwVector3d(cx, cy, cz), IwVector3d(1, 0, 0), IwVector3d(0, 1, 0));
    double a0 = startAngle * 180.0 / pi, a1 = endAngle * 180.0 / pi;
    // One added turn makes a negative angle positive: -pi/2 becomes -90 and then 270. Inputs are
    // expected no lower than -2 pi, since just one turn is added.
    if (a0 < 0)
        a0 += 360.0;
    if (a1 < 0)
        a1 += 360.0;
    IwBSplineCurve* c = nullptr;
    // A reversed arc is built from its end angle to its start angle and turned round below: start
    // 0 and end pi/2 are built as 90 to 0, and the reversal makes the curve begin at 0 degrees.
    const IwStatus s = IwBSplineCurve::CreateCircleSegment(context(), 3, placement, radius, reversed ? a1 : a0,
                                                           reversed ? a0 : a1, c);
    if (!built(s, c, "CreateCircleSegment", true))
        return false;
    m_kind = Arc;
    m_center[0] = cx;
    m_center[1] = cy;
    m_center[2] = cz;
    setCurve(c);
    // c is now the stored curve, so this turns it in place; the box stays right because the points
    // are the same either way.
    if (reversed)
        c->Reverse();
    return true;
}

bool SmCurve::makeCircle(double cx, double cy, double cz, double r1, double r2, double rotation)
{
    IwAxis2Placement placement(IwVector3d(cx, cy, cz), IwVector3d(1, 0, 0), IwVector3d(0, 1, 0));
    // The turn is about an axis through the ellipse's own centre, so the centre stays put. The
    // rotation reaches the kernel as given, without the degree conversion of makeArc.
    placement.RotateAboutAxis(rotation, IwVector3d(cx, cy, cz), IwVector3d(0, 0, 1));
    IwBSplineCurve* c = nullptr;
    const IwStatus s = IwBSplineCurve::CreateEllipse(context(), 3, placement, r1, r2, c);
    if (!built(s, c, "CreateEllipse", true))
        return false;
    // Unequal radii get this kind too, so Circle does not promise a constant distance from the
    // centre.
    m_kind = Circle;
    m_center[0] = cx;
    m_center[1] = cy;
    m_center[2] = cz;
    setCurve(c);
    return true;
}

bool SmCurve::setBezier(const IwVector3d* p)
{
    IwTA<IwVector3d> poles(std::vector<IwVector3d>(p, p + 4));
    IwTA<double> knots(std::vector<double>{0.0, 1.0});
    // Both end knots count four times, giving 8 knots for 4 poles, which is what degree 3 needs (4
    // + 3 + 1).
    IwTA<long> mults(std::vector<long>{4, 4});
    IwBSplineCurve* c = nullptr;
    const IwStatus s = IwBSplineCurve::CreateCanonical(context(), 3, poles, nullptr, mults, knots, c);
    if (!built(s, c, "CreateCanonical", false))
        return false;
    // A Bezier keeps its single span and four control points (its split and
    // its control polygon are defined on them): the interval becomes the
    // length, but the speed along it stays uneven. A walk that needs even
    // steps reparametrises its own copy.
    const double length = c->Length(c->GetNaturalInterval());
    // Four equal points have no length and keep the interval 0 to 1; a length of 50 gives 0 to 50.
    if (length > 0.0)
        c->Reparametrize(0.0, length);
    m_kind = Bezier;
    setCurve(c);
    return true;
}

bool SmCurve::makeBezier(double x0, double y0, double z0, double x1, double y1, double z1, double x2, double y2,
                         double z2, double x3, double y3, double z3)
{
    const IwVector3d p[4] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}};
    return setBezier(p);
}

bool SmCurve::makeSpiral(double cx, double cy, double p1, double p2, double p3)
{
    IwBSplineCurve* c = nullptr;
    const IwStatus s = IwBSplineCurve::CreateSpiral(context(), 1.0, p1, p2, p3, 0.1, c);
    // No arc-length step is asked for here, so do not count on equal parameter steps along a
    // spiral being equal lengths.
    if (!built(s, c, "CreateSpiral", false))
        return false;
    // Moved to its centre before setCurve, so that the box is taken at the final place.
    c->Transform(IwAxis2Placement(IwVector3d(cx, cy, 0), IwVector3d(1, 0, 0), IwVector3d(0, 1, 0)),
                 IwVector3d(1, 1, 1));
    m_kind = Spiral;
    setCurve(c);
    return true;
}

double SmCurve::startParam() const
{
    if (!m_curve) {
        qWarning("Error in SmCurve::startParam(), startParam() failed.");
        return 0;
    }
    return interval().min;
}

double SmCurve::endParam() const
{
    if (!m_curve) {
        qWarning("Error in SmCurve::endParam(), getCurve() failed.");
        return 0;
    }
    return interval().max;
}

double SmCurve::length() const
{
    if (!bspline()) {
        qWarning("Error in SmCurve::length(), getCurve() failed.");
        return 0;
    }
    return bspline()->Length(interval(), 8);
}

// Adds d straight to the start parameter, which is right where the parameter is arc length. A
// Bezier runs at uneven speed, so there the result is only approximate.
double SmCurve::paramAtLength(double d) const
{
    if (!m_curve) {
        qWarning("Error in SmCurve::paramAtLength(), getCurve() failed.");
        return 0;
    }
    // A distance past the end gives 0, the same answer as for a missing curve but without a
    // warning.
    if (d > length())
        return 0;
    return interval().min + d;
}

// The point at parameter t, or the origin and a warning naming the
// operation when there is no curve.
bool SmCurve::pointAtParam(const char* operation, double t, double& x, double& y, double& z) const
{
    if (!m_curve) {
        qWarning("Error in SmCurve::%s(), getCurve() failed.", operation);
        x = y = z = 0;
        return false;
    }
    IwVector3d p = pointAt(t);
    x = p.x;
    y = p.y;
    z = p.z;
    return true;
}

bool SmCurve::evaluatePt(double t, double& x, double& y, double& z) const
{
    return pointAtParam("evaluatePt", t, x, y, z);
}

bool SmCurve::evaluatePt(double t, double& x, double& y) const
{
    double z;
    return evaluatePt(t, x, y, z);
}

bool SmCurve::startPt(double& x, double& y, double& z) const
{
    // interval() reads through m_curve, so it must not be called without a curve; pointAtParam
    // then ignores the 0, warns and clears the outputs.
    return m_curve ? pointAtParam("startPt", interval().min, x, y, z) : pointAtParam("startPt", 0, x, y, z);
}

bool SmCurve::startPt(double& x, double& y) const
{
    double z;
    return startPt(x, y, z);
}

bool SmCurve::endPt(double& x, double& y, double& z) const
{
    return m_curve ? pointAtParam("endPt", interval().max, x, y, z) : pointAtParam("endPt", 0, x, y, z);
}

bool SmCurve::endPt(double& x, double& y) const
{
    double z;
    return endPt(x, y, z);
}

bool SmCurve::midPt(double& x, double& y, double& z) const
{
    // The middle of the parameter interval, which is halfway along the curve only where the speed
    // is even.
    return m_curve ? pointAtParam("midPt", interval().GetMid(), x, y, z) : pointAtParam("midPt", 0, x, y, z);
}

bool SmCurve::midPt(double& x, double& y) const
{
    double z;
    return midPt(x, y, z);
}

bool SmCurve::getPointAtDistance(double d, double& x, double& y) const
{
    if (!m_curve) {
        qWarning("Error in SmCurve::getPointAtDistance(), getCurve() failed.");
        x = y = 0;
        return false;
    }
    const double L = length();
    // x and y keep their old values here, while the missing-curve case above sets them to 0.
    if (d > L)
        return false;
    IwExtent1d iv = interval();
    // Scales the distance to the interval, so the two need not match: an interval of 0 to 10 with
    // length 20 and d = 5 gives 2.5.
    IwVector3d p = pointAt(iv.min + (d / L) * iv.GetLength());
    x = p.x;
    y = p.y;
    return true;
}

bool SmCurve::getCenter(double& x, double& y, double& z) const
{
    if (m_kind != Arc && m_kind != Circle)
        return false;
    x = m_center[0];
    y = m_center[1];
    z = m_center[2];
    return true;
}

bool SmCurve::getCenter(double& x, double& y) const
{
    double z;
    return getCenter(x, y, z);
}

// Reads back the parameters that evaluate recorded, in the order of its samples.
double SmCurve::getParam(unsigned i) const
{
    if (i >= unsigned(m_params.size())) {
        qWarning("Error in SmCurve::getParam(index = %d), index out of bounds (0,%d).", int(i),
                 int(m_params.size()));
        return 0;
    }
    return m_params[int(i)];
}

// Samples the curve from start to end, adding x, y, z to out and the matching parameter to
// m_params. Neither list is cleared first, so a second call continues both.
bool SmCurve::evaluate(QList<double>& out, double step)
{
    if (!m_curve) {
        qWarning("Error in SmCurve::evaluate(), getCurve() failed.");
        return false;
    }
    IwExtent1d iv = interval();
    const double span = iv.GetLength();
    const double L = length();
    // Written as negated comparisons so that NaN is refused too, and the divisions below have a
    // positive divisor.
    if (!(L > 0.0) || !(step > 0.0))
        return false;
    const double k = span / L;
    // Rounding up makes the steps no longer than asked. With span and length both 10 and step 3, n
    // is 4 and dt 2.5, so the loop takes 0, 2.5, 5 and 7.5 and the end point follows below.
    const double n = std::ceil(L / step);
    const double dt = (span / n) * k;
    double t = iv.min;
    while (iv.max > t) {
        m_params.append(t);
        IwVector3d p = pointAt(t);
        out << p.x << p.y << p.z;
        t += dt;
    }
    // The loop stops at or past the end, so the end point is added here unless t overshot it by
    // half a step or more.
    if (iv.max + step / 2 > t) {
        m_params.append(iv.max);
        IwVector3d p = pointAt(iv.max);
        out << p.x << p.y << p.z;
    }
    return true;
}

// Finds the nearest foot of (x, y, 0) on the curve. The curve must be a B-spline, which the
// callers check first, and foot is written only on success.
bool SmCurve::dropPoint(double x, double y, double tolerance, IwSolution& foot) const
{
    IwTA<IwSolution> sols;
    if (bspline()->DropPoint(IwVector3d(x, y, 0), interval(), tolerance, 10 * tolerance, IW_PS_NEAREST, sols)
            != IW_SUCCESS
        || sols.IsEmpty())
        return false;
    foot = sols[0];
    return true;
}

bool SmCurve::isNear(int x, int y, int tolerance) const
{
    if (!bspline()) {
        qWarning("Error in SmCurve::isNear(), getCurve() failed.");
        return false;
    }
    IwSolution foot;
    // Strictly less, so a tolerance of 0 is never met.
    return dropPoint(x, y, tolerance, foot) && foot.distance < tolerance;
}

bool SmCurve::closestPoint(int x, int y, double& t, double& distance) const
{
    if (!bspline()) {
        qWarning("Error in SmCurve::closestPoint(), getCurve() failed.");
        t = distance = 0;
        return false;
    }
    IwSolution foot;
    // Without a foot t and distance keep their old values, unlike the missing-curve case, which
    // zeroes them.
    if (!dropPoint(x, y, 10.0, foot))
        return false;
    t = foot.params[0];
    distance = foot.distance;
    return true;
}

bool SmCurve::closestPoint(int x, int y, double& distance, int* along, double* px, double* py) const
{
    if (!bspline()) {
        qWarning("Error in SmCurve::closestPoint(), getCurve() failed.");
        return false;
    }
    IwSolution foot;
    if (!dropPoint(x, y, 10.0, foot))
        return false;
    distance = foot.distance;
    const double t = foot.params[0];
    // Length from the start to the foot, cut to a whole number: 12.9 gives 12.
    if (along)
        *along = int(bspline()->Length(IwExtent1d(interval().min, t), 8));
    IwVector3d p = pointAt(t);
    if (px)
        *px = p.x;
    if (py)
        *py = p.y;
    return true;
}

bool SmCurve::getBoundingBox(double& minX, double& minY, double& maxX, double& maxY, bool extend) const
{
    if (!m_curve) {
        qWarning("Error in SmCurve::getBoundingBox(), getCurve() failed.");
        minX = minY = maxX = maxY = 0;
        return false;
    }
    // Tests the maximum only when the minimum did not move, so the box must already have min <=
    // max. Starting from an inverted box, one point would set the minimum and leave the maximum
    // behind. With extend the caller has to bring a proper box.
    auto fold = [&](const IwVector3d& p) {
        if (p.x < minX)
            minX = p.x;
        else if (p.x > maxX)
            maxX = p.x;
        if (p.y < minY)
            minY = p.y;
        else if (p.y > maxY)
            maxY = p.y;
    };
    IwExtent1d iv = interval();
    const double L = length();
    double step = L > 0 ? iv.GetLength() / L : iv.GetLength();
    // Past the cap the samples spread out: a length of 524288 is walked in 262144 steps of about
    // two units.
    if (L > kMaxBoxSamples)
        step = iv.GetLength() / kMaxBoxSamples;
    // A step that does not advance (a length that is not a number) samples
    // the start point alone.
    if (!(step > 0) || !std::isfinite(step))
        step = std::numeric_limits<double>::infinity();
    IwVector3d s = pointAt(iv.min);
    if (extend)
        fold(s);
    else {
        minX = maxX = s.x;
        minY = maxY = s.y;
    }
    // The end point is always in the box: a sampling grid that misses it
    // would leave out up to a unit of the curve.
    const IwVector3d e = pointAt(iv.max);
    // With a length of one unit or less the two ends are enough. The box is filled here although
    // the answer is false, so false alone does not mean failure.
    if (iv.min + step >= iv.max) {
        fold(e);
        return false;
    }
    double t = iv.min + step;
    do {
        fold(pointAt(t));
        t += step;
    } while (t <= iv.max);
    fold(e);
    return true;
}

// Asks the kernel for the box instead of sampling. The results are zeroed first, so a failure
// leaves zeros, and the four pointers must not be null.
bool SmCurve::getTightBoundingBox(double* minX, double* minY, double* maxX, double* maxY) const
{
    *minX = *minY = *maxX = *maxY = 0;
    if (!bspline()) {
        qWarning("Error in SmCurve::getTightBoundingBox(). IwCurve::getCurve() failed.");
        return false;
    }
    IwExtent3d box;
    if (bspline()->CalculateTightBoundingBox(interval(), box) != IW_SUCCESS) {
        qWarning("Error calculating tight bounding box for SmCurve. IwCurve::CalculateTightBoundingBox() failed.");
        return false;
    }
    *minX = box.min.x;
    *minY = box.min.y;
    *maxX = box.max.x;
    *maxY = box.max.y;
    return true;
}

// Steps from the point at t along the tangent, or against it when forward is false. The curve must
// be set. At (10, 0) with derivative (3, 4) the unit vector is (0.6, 0.8), so distance 5 gives
// (13, 4) forward and (7, -4) backward.
bool SmCurve::getTangentBezPoint(double t, bool forward, double distance, double& x, double& y) const
{
    IwVector3d d[2];
    m_curve->Evaluate(t, 1, false, d);
    // Taking the unit vector makes distance a true length, whatever the speed of the parameter.
    IwVector3d u = d[1].Unit();
    if (!forward)
        u = -u;
    x = d[0].x + distance * u.x;
    y = d[0].y + distance * u.y;
    return true;
}

void SmCurve::draw(DrawSink& sink) const
{
    if (!bspline()) {
        qWarning("Error in SmCurve::draw(), getCurve() failed.");
        return;
    }
    // The name is the low 32 bits of the kernel curve's address, so a borrowed wrapper draws under
    // the same name as the owner. The push needs the matching pop at the end.
    sink.pushName(std::uint32_t(reinterpret_cast<quintptr>(m_curve)));
    IwTA<double> ts;
    IwTA<IwVector3d> pts, tans;
    bspline()->Tessellate(interval(), 0.05, 0.1, 1, ts, pts, tans);
    sink.beginStrip();
    for (const IwVector3d& p : pts)
        sink.vertex(p.x, p.y, p.z);
    sink.endStrip();
    sink.popName();
}

// Writes the last pole index, degree, rational flag and dimension, then the poles with z and
// weight only where they apply, then the knots. load reads the same order, so the two must change
// together. The first failed write stops the rest.
bool SmCurve::save(Fio* f) const
{
    if (!bspline()) {
        qWarning("Error in SmCurve::save(), getCurve() failed.");
        return false;
    }
    IwCurveRecord r;
    bspline()->GetRecord(r);
    bool ok = f->writeInt(int(r.poles.size()) - 1) && f->writeInt(int(r.degree))
        && f->writeInt(r.rational ? 1 : 0) && f->writeInt(int(r.dimension));
    for (size_t i = 0; ok && i < r.poles.size(); ++i) {
        ok = f->writeFloat(r.poles[i].x) && f->writeFloat(r.poles[i].y);
        if (ok && r.dimension == 3)
            ok = f->writeFloat(r.poles[i].z);
        if (ok && r.rational)
            ok = f->writeFloat(r.weights[i]);
    }
    for (size_t i = 0; ok && i < r.knots.size(); ++i)
        ok = f->writeFloat(r.knots[i]);
    return ok;
}

bool SmCurve::load(Fio* f)
{
    int n = 0, degree = 0, rational = 0, dimension = 0;
    if (!f->readInt(n) || !f->readInt(degree) || !f->readInt(rational) || !f->readInt(dimension))
        return false;
    // n is the index of the last pole, so n + 1 poles follow and n itself has to stay below the
    // limit.
    if (n < 0 || n >= kMaxRecordPoles || degree < 1 || degree > 15 || (rational != 0 && rational != 1)
        || (dimension != 2 && dimension != 3)) {
        f->setError(badMagic);
        return false;
    }
    // Numbers still to come, checked before the record grows: n = 3, degree 3, two dimensions and
    // no weights give 4 * 2 pole values and 8 knots, 16 in all.
    const qint64 reals = qint64(n + 1) * (dimension + rational) + qint64(n) + degree + 2;
    // Every real takes at least two bytes (its length and one digit).
    if (!f->checkCount(reals, 2))
        return false;
    IwCurveRecord r;
    r.degree = degree;
    r.rational = rational == 1;
    r.dimension = dimension;
    for (int i = 0; i <= n; ++i) {
        IwVector3d p;
        double w = 1.0;
        if (!f->readFloat(p.x) || !f->readFloat(p.y) || (dimension == 3 && !f->readFloat(p.z))
            || (rational && !f->readFloat(w)))
            return false;
        // A weight must be above 0; a record without weights keeps w at 1.0 and passes.
        if (!recordValueOk(p.x) || !recordValueOk(p.y) || !recordValueOk(p.z)
            || !recordValueOk(w) || !(w > 0)) {
            f->setError(badMagic);
            return false;
        }
        r.poles.push_back(p);
        if (rational)
            r.weights.push_back(w);
    }
    // The knot count is not stored but follows from the header: poles + degree + 1, which is n +
    // degree + 2.
    for (int i = 0; i < n + degree + 2; ++i) {
        double k;
        if (!f->readFloat(k))
            return false;
        if (!recordValueOk(k)) {
            f->setError(badMagic);
            return false;
        }
        r.knots.push_back(k);
    }
    IwBSplineCurve* c = nullptr;
    if (IwBSplineCurve::CreateFromRecord(context(), r, "U_INPCUP", c) != IW_SUCCESS) {
        // The values were read but make no curve: the file is bad.
        f->setError(badMagic);
        return false;
    }
    // Reached only with a complete record that made a curve, so a failed load leaves the old one
    // in place. A kind already set is kept.
    setCurve(c);
    return true;
}

// Dumps the curve as text with 17 significant digits, enough to read back the same double. A path
// that cannot be opened ends the call without a warning.
void SmCurve::writeToFile(const char* path) const
{
    if (!bspline()) {
        qWarning("Error in SmCurve::writeToFile(), getCurve() failed.");
        return;
    }
    FILE* fp = std::fopen(path, "w");
    if (!fp)
        return;
    IwCurveRecord r;
    bspline()->GetRecord(r);
    std::fprintf(fp, "bspline degree %ld rational %d poles %zu\n", r.degree, r.rational ? 1 : 0, r.poles.size());
    // Rows have four columns whatever the curve: z is written for flat curves too, and 1.0 stands
    // in for the weight when the curve is not rational.
    for (size_t i = 0; i < r.poles.size(); ++i)
        std::fprintf(fp, "%.17g %.17g %.17g %.17g\n", r.poles[i].x, r.poles[i].y, r.poles[i].z,
                     r.rational ? r.weights[i] : 1.0);
    std::fprintf(fp, "knots %zu\n", r.knots.size());
    for (double k : r.knots)
        std::fprintf(fp, "%.17g\n", k);
    std::fclose(fp);
}
