/*
 * Builds, measures and edits B-spline curves held as a flat knot vector, repeats included, and
 * homogeneous poles. The two arrays belong together: there are always poles + degree + 1 knots,
 * and the end knots repeat degree + 1 times, which Split, Reverse and JoinWith count on when they
 * slice by index. CreateCanonical checks outside data before a curve exists, and CreateFromRecord
 * feeds into it. Queries pass the arrays to the iwk routines, while the larger edits build new
 * arrays aside and swap them in once they have succeeded. Edits that change the shape also clear
 * m_analytic.
 */
#include "curves/kernel/IwCurve.h"

#include <algorithm>
#include <cmath>

using iwk::Hp;

namespace {
// Sizes the basis array on the stack in evalH, so CreateCanonical and RaiseDegree refuse any
// higher degree.
constexpr long kMaxDegree = 15;

// Sums the poles in homogeneous form and does not divide by the weight. RaiseDegree needs this,
// since it solves for homogeneous poles and a projected point would have lost its weight.
Hp evalH(const std::vector<double>& U, const std::vector<Hp>& P, int p, double u)
{
    const int n = int(P.size()) - 1;
    int span = iwk::findSpan(U, p, n, u, false);
    double N[kMaxDegree + 1];
    iwk::basisDerivs(U, p, span, u, 0, N);
    Hp s(0, 0, 0, 0);
    for (int j = 0; j <= p; ++j)
        s += P[span - p + j] * N[j];
    return s;
}
} // namespace

// Takes the arrays as they are, without checks, so the caller must supply clamped knots that fit
// the pole count. The caller owns the result and reports it to the context.
IwBSplineCurve* IwBSplineCurve::make(long degree, std::vector<double> knots, std::vector<Hp> cp,
                                     bool rational, long dimension)
{
    IwBSplineCurve* c = new IwBSplineCurve();
    c->m_degree = degree;
    c->m_knots = std::move(knots);
    c->m_cp = std::move(cp);
    c->m_rational = rational;
    c->m_dimension = dimension;
    return c;
}

// The comparison is exact: one weight other than 1.0 makes the curve rational. Weights that are
// all 2 count as rational too, though they give the same points as weights of 1.
void IwBSplineCurve::updateRational()
{
    m_rational = false;
    for (const Hp& h : m_cp)
        if (h.w != 1.0) {
            m_rational = true;
            return;
        }
}

// Expands distinct knots into the flat vector and checks everything before it allocates, so on
// failure out is null and nothing has to be freed. Degree 2 with knots 0, 1, 2 and multiplicities
// 3, 1, 3 gives 0 0 0 1 2 2 2, which fits exactly 4 poles.
IwStatus IwBSplineCurve::CreateCanonical(IwContext& context, long degree, const IwTA<IwVector3d>& poles,
                                         const IwTA<double>* weights, const IwTA<long>& multiplicities,
                                         const IwTA<double>& knots, IwBSplineCurve*& out)
{
    out = nullptr;
    const size_t n = poles.GetSize();
    if (degree < 1 || degree > kMaxDegree || n < size_t(degree + 1))
        return IW_ERR_BAD_ARGUMENT;
    if (knots.GetSize() < 2 || knots.GetSize() != multiplicities.GetSize())
        return IW_ERR_BAD_ARGUMENT;
    if (weights && weights->GetSize() != n)
        return IW_ERR_BAD_ARGUMENT;
    std::vector<double> U;
    for (size_t i = 0; i < knots.GetSize(); ++i) {
        long m = multiplicities[i];
        bool end = i == 0 || i + 1 == knots.GetSize();
        if (!std::isfinite(knots[i]) || (i > 0 && !(knots[i] > knots[i - 1])))
            return IW_ERR_BAD_ARGUMENT;
        // End knots repeated degree + 1 times make the curve start and end on its outer poles. An
        // inner knot may repeat at most degree times, as one more would let the curve break apart
        // there.
        if (m < 1 || (end && m != degree + 1) || (!end && m > degree))
            return IW_ERR_BAD_ARGUMENT;
        U.insert(U.end(), size_t(m), knots[i]);
    }
    if (U.size() != n + size_t(degree) + 1)
        return IW_ERR_BAD_ARGUMENT;
    std::vector<Hp> cp(n);
    bool rational = false;
    for (size_t i = 0; i < n; ++i) {
        double w = weights ? (*weights)[i] : 1.0;
        const IwVector3d& p = poles[i];
        // Points are found by dividing by a weighted sum, and positive weights keep that sum above
        // zero. The negated test also refuses a NaN weight.
        if (!(w > 0.0) || !std::isfinite(w) || !std::isfinite(p.x) || !std::isfinite(p.y)
            || !std::isfinite(p.z))
            return IW_ERR_BAD_ARGUMENT;
        rational = rational || w != 1.0;
        cp[i] = Hp::fromPoint(p, w);
    }
    out = make(degree, std::move(U), std::move(cp), rational);
    context.NoteObjectCreated();
    return IW_SUCCESS;
}

// Folds the record's flat knots back into values and multiplicities, so that CreateCanonical
// applies its rules to them: 0 0 0 1 2 2 2 becomes 0, 1, 2 with 3, 1, 3.
IwStatus IwBSplineCurve::CreateFromRecord(IwContext& context, const IwCurveRecord& r,
                                          const char* /*callerTag*/, IwBSplineCurve*& out)
{
    out = nullptr;
    const size_t n = r.poles.size();
    if (r.degree < 1 || r.degree > kMaxDegree || n < size_t(r.degree + 1)
        || r.knots.size() != n + size_t(r.degree) + 1 || (r.rational && r.weights.size() != n)
        || (r.dimension != 2 && r.dimension != 3))
        return IW_ERR_BAD_ARGUMENT;
    // The folding below compares a knot with the last one kept, so equal knots must already be
    // neighbours. The negated test refuses NaN as well.
    for (size_t i = 1; i < r.knots.size(); ++i)
        if (!(r.knots[i] >= r.knots[i - 1]))
            return IW_ERR_BAD_ARGUMENT;
    IwTA<double> knots;
    IwTA<long> mults;
    for (double k : r.knots) {
        if (!knots.IsEmpty() && knots.GetLast() == k)
            ++mults.GetLast();
        else {
            knots.Add(k);
            mults.Add(1);
        }
    }
    IwTA<IwVector3d> poles(r.poles);
    IwTA<double> weights(r.weights);
    // Weights count only when the record says it is rational; otherwise they are ignored and each
    // pole gets weight 1.
    return CreateCanonical(context, r.degree, poles, r.rational ? &weights : nullptr, mults, knots, out);
}

IwBSplineCurve* IwBSplineCurve::Copy(IwContext& context) const
{
    context.NoteObjectCreated();
    return new IwBSplineCurve(*this);
}

IwExtent1d IwBSplineCurve::GetNaturalInterval() const
{
    return IwExtent1d(m_knots[size_t(m_degree)], m_knots[m_cp.size()]);
}

// Fills out with the point and then nDerivs derivatives, so it must have room for nDerivs + 1
// vectors. At a knot where a derivative jumps, fromLeft selects the side it is taken from.
IwStatus IwBSplineCurve::Evaluate(double t, int nDerivs, bool fromLeft, IwVector3d* out) const
{
    if (nDerivs < 0 || nDerivs > 3 || !std::isfinite(t))
        return IW_ERR_BAD_ARGUMENT;
    iwk::evaluate(m_knots, m_cp, int(m_degree), t, nDerivs, fromLeft, out);
    return IW_SUCCESS;
}

void IwBSplineCurve::GetKnotsAndMultiplicities(IwTA<double>& knots, IwTA<long>& multiplicities) const
{
    std::vector<double> k;
    std::vector<int> m;
    iwk::distinctKnots(m_knots, k, m);
    knots.RemoveAll();
    multiplicities.RemoveAll();
    for (size_t i = 0; i < k.size(); ++i) {
        knots.Add(k[i]);
        multiplicities.Add(m[i]);
    }
}

IwVector3d IwBSplineCurve::GetControlPoint(size_t i, double* weight) const
{
    if (weight)
        *weight = m_cp[i].w;
    return m_cp[i].point();
}

void IwBSplineCurve::SetControlPoint(size_t i, const IwVector3d& point, double weight)
{
    // A weight of zero, below zero or NaN keeps the pole's present weight, so a caller can move
    // the point alone by passing 0.
    if (!(weight > 0.0))
        weight = m_cp[i].w;
    m_cp[i] = Hp::fromPoint(point, weight);
    m_analytic = false;
    updateRational();
}

// Appends to out without emptying it, unlike GetKnotsAndMultiplicities.
void IwBSplineCurve::GetControlPoints(IwTA<IwVector3d>& out) const
{
    for (const Hp& h : m_cp)
        out.Add(h.point());
}

void IwBSplineCurve::GetRecord(IwCurveRecord& r) const
{
    r.degree = m_degree;
    r.rational = m_rational;
    r.dimension = m_dimension;
    r.poles.clear();
    r.weights.clear();
    for (const Hp& h : m_cp) {
        r.poles.push_back(h.point());
        if (m_rational)
            r.weights.push_back(h.w);
    }
    r.knots = m_knots;
}

// Parts of the interval outside the curve's own range are cut off before measuring.
double IwBSplineCurve::Length(const IwExtent1d& iv, double /*accuracy*/) const
{
    IwExtent1d nat = GetNaturalInterval();
    return iwk::arcLength(m_knots, m_cp, int(m_degree), std::max(iv.min, nat.min), std::min(iv.max, nat.max));
}

double IwBSplineCurve::ParamAtLength(const IwExtent1d& iv0, double d) const
{
    const IwExtent1d nat = GetNaturalInterval();
    const IwExtent1d iv(std::max(iv0.min, nat.min), std::min(iv0.max, nat.max));
    // A length that is zero, negative or NaN gives the start of the clipped interval; one longer
    // than the curve gives its end.
    if (!(d > 0.0) || !(iv.max > iv.min))
        return iv.min;
    // Walk the spans to the one holding the length, then solve inside it:
    // each step measures one span, never the whole curve again.
    const int p = int(m_degree), n = int(m_cp.size()) - 1;
    double done = 0.0;
    for (int s = iwk::findSpan(m_knots, p, n, iv.min, false); s <= n; ++s) {
        // The first and last spans may be covered only in part, so both are cut to the interval.
        // Repeated knots give empty spans, which are skipped.
        const double lo = std::max(iv.min, m_knots[size_t(s)]), hi = std::min(iv.max, m_knots[size_t(s) + 1]);
        if (!(hi > lo))
            continue;
        const double len = iwk::arcLength(m_knots, m_cp, p, lo, hi);
        // With spans of length 3 and 4 and d = 5, the first is passed with done = 3 and the second
        // is solved for want = 2. The last span is never passed over, so a d that is too long ends
        // at hi below.
        if (done + len < d && hi < iv.max) {
            done += len;
            continue;
        }
        const double want = d - done;
        // Also catches a span of zero length, before the first guess divides by len.
        if (!(want < len))
            return hi;
        double a = lo, b = hi;
        double t = lo + (hi - lo) * want / len;
        // Newton's method on the length from lo to t, whose derivative is the speed at t. The
        // bracket [a, b] closes in with each step, and a step that would leave it, or a zero
        // speed, is replaced by halving.
        for (int it = 0; it < 60; ++it) {
            const double f = iwk::arcLength(m_knots, m_cp, p, lo, t) - want;
            if (std::fabs(f) <= 1e-12 * (1.0 + len))
                break;
            if (f > 0)
                b = t;
            else
                a = t;
            IwVector3d der[2];
            Evaluate(t, 1, false, der);
            const double speed = der[1].Length();
            double nt = speed > 0 ? t - f / speed : 0.5 * (a + b);
            if (!(nt > a && nt < b))
                nt = 0.5 * (a + b);
            if (b - a <= 1e-15 * (1.0 + std::fabs(t)))
                break;
            t = nt;
        }
        return t;
    }
    return iv.max;
}

// With positive weights the curve stays within the hull of its poles, so this box holds the curve
// but may be larger than it. CalculateTightBoundingBox gives the closer one.
IwExtent3d IwBSplineCurve::ControlBox() const
{
    IwExtent3d box;
    for (const Hp& h : m_cp)
        box.Add(h.point());
    return box;
}

// A coordinate has its extremes at the interval's ends, at the ends of a Bezier piece or where its
// derivative is zero, so the box is built from points at those places.
IwStatus IwBSplineCurve::CalculateTightBoundingBox(const IwExtent1d& iv, IwExtent3d& box) const
{
    box = IwExtent3d();
    IwExtent1d nat = GetNaturalInterval();
    double a = std::max(iv.min, nat.min), b = std::min(iv.max, nat.max);
    if (!(b >= a))
        return IW_ERR_BAD_ARGUMENT;
    box.Add(PointAt(a));
    box.Add(PointAt(b));
    if (b == a)
        return IW_SUCCESS;
    const int p = int(m_degree);
    for (const auto& piece : iwk::bezierPiecesIn(m_knots, m_cp, p, a, b)) {
        box.Add(piece.cp.front().point());
        box.Add(piece.cp.back().point());
        for (int c = 0; c < 3; ++c) {
            std::vector<double> roots;
            // The derivative of a degree p Bezier piece has the Bernstein coefficients p times the
            // pole differences. Poles 0, 1, 0 in y give 2 and -2, with the root at 0.5, where y is
            // 0.5 and not the middle pole's 1.
            if (!m_rational) {
                std::vector<double> d(static_cast<size_t>(p));
                for (int i = 0; i < p; ++i) {
                    const Hp& q0 = piece.cp[i];
                    const Hp& q1 = piece.cp[i + 1];
                    double v0 = c == 0 ? q0.x : c == 1 ? q0.y : q0.z;
                    double v1 = c == 0 ? q1.x : c == 1 ? q1.y : q1.z;
                    d[i] = p * (v1 - v0);
                }
                roots = iwk::bernsteinRoots(d);
            } else {
                // Sign changes of the sampled derivative, refined by bisection.
                const int ns = 8 * (p + 1);
                // The derivative of a quotient has no such simple coefficients, so it is evaluated
                // in the piece's own range 0 to 1 and searched for changes of sign.
                auto der = [&](double s) {
                    IwVector3d o[2];
                    Evaluate(piece.t0 + s * (piece.t1 - piece.t0), 1, false, o);
                    return c == 0 ? o[1].x : c == 1 ? o[1].y : o[1].z;
                };
                double s0 = 0, f0 = der(0);
                for (int k = 1; k <= ns; ++k) {
                    double s1 = double(k) / ns, f1 = der(s1);
                    if ((f0 < 0) != (f1 < 0)) {
                        double lo = s0, hi = s1, flo = f0;
                        for (int it = 0; it < 60; ++it) {
                            double m = 0.5 * (lo + hi), fm = der(m);
                            if ((fm < 0) == (flo < 0)) { lo = m; flo = fm; } else hi = m;
                        }
                        roots.push_back(0.5 * (lo + hi));
                    }
                    s0 = s1;
                    f0 = f1;
                }
            }
            // Points added here lie on the curve, so an inexact root cannot push the box out
            // beyond it.
            for (double s : roots)
                box.Add(PointAt(piece.t0 + s * (piece.t1 - piece.t0)));
        }
    }
    return IW_SUCCESS;
}

// Compares end positions only, not directions. The test is strict, so a tolerance of 0 never
// reports a closed curve.
bool IwBSplineCurve::IsClosed(double tolerance) const
{
    IwExtent1d iv = GetNaturalInterval();
    return PointAt(iv.min).DistanceBetween(PointAt(iv.max)) < tolerance;
}

// Tests the poles, not the curve: if they lie within tolerance of the chord, so does the curve,
// because it stays in their hull. Ends closer than the tolerance give no usable direction, so such
// a curve is not linear.
bool IwBSplineCurve::IsLinear(double tolerance) const
{
    IwVector3d a = m_cp.front().point(), b = m_cp.back().point();
    IwVector3d d = b - a;
    double len = d.Length();
    if (len < tolerance)
        return false;
    d = d / len;
    for (const Hp& h : m_cp) {
        IwVector3d v = h.point() - a;
        double along = v.Dot(d);
        // The limits on along refuse poles that lie on the line but beyond either end, where the
        // curve could overshoot its end points.
        if ((v - d * along).Length() > tolerance || along < -tolerance || along > len + tolerance)
            return false;
    }
    return true;
}

void IwBSplineCurve::GetKnotContinuities(double angleTolerance, IwTA<double>& knots, IwTA<long>& codes) const
{
    std::vector<double> k;
    std::vector<int> m;
    iwk::distinctKnots(m_knots, k, m);
    knots.RemoveAll();
    codes.RemoveAll();
    // The tolerance comes in degrees. Unit tangents are compared by their dot product, so a
    // smaller angle means a larger cosine.
    const double cosTol = std::cos(angleTolerance * M_PI / 180.0);
    for (size_t i = 0; i < k.size(); ++i) {
        knots.Add(k[i]);
        if (i == 0 || i + 1 == k.size()) {
            codes.Add(IW_CONT_NONE);
            continue;
        }
        // At a knot of multiplicity m the curve has at least degree - m continuous derivatives,
        // wherever the poles are. For a cubic, a single knot gives 2 and a double knot 1, so only
        // knots repeated more often need measuring.
        const int smooth = int(m_degree) - m[i];
        if (smooth >= 2) {
            codes.Add(IW_CONT_C2);
            continue;
        }
        if (smooth == 1) {
            codes.Add(IW_CONT_C1);
            continue;
        }
        // The knots promise no shared derivative here, so point and tangent are taken from both
        // sides and compared.
        IwVector3d l[2], r[2];
        Evaluate(k[i], 1, true, l);
        Evaluate(k[i], 1, false, r);
        if (l[0].DistanceBetween(r[0]) > 1e-9 * (1.0 + l[0].Length())) {
            codes.Add(IW_CONT_NONE);
            continue;
        }
        // A zero derivative has no direction to compare and counts as a corner. Tangents (1, 0, 0)
        // and (2, 0, 0) agree in direction but not in length, which gives G1 and not C1.
        IwVector3d ul = l[1].Unit(), ur = r[1].Unit();
        if (ul.LengthSquared() == 0 || ur.LengthSquared() == 0 || ul.Dot(ur) < cosTol)
            codes.Add(IW_CONT_C0);
        else if (l[1].DistanceBetween(r[1]) <= 1e-9 * (1.0 + l[1].Length()))
            codes.Add(IW_CONT_C1);
        else
            codes.Add(IW_CONT_G1);
    }
}

// Counts the knot spans that have a length. For degree 2, the knots 0 0 0 1 1 2 2 2 give 2, as the
// step from 1 to 1 is empty.
long IwBSplineCurve::GetBezierSpanCount() const
{
    long count = 0;
    const size_t n = m_cp.size();
    for (size_t s = size_t(m_degree); s < n; ++s)
        if (m_knots[s] < m_knots[s + 1])
            ++count;
    return count;
}

// Appends one curve for each piece, with its part of the original parameter range, so parameters
// on a piece still match this curve. The caller owns them.
IwStatus IwBSplineCurve::CreateBezierSpans(IwContext& context, IwTA<IwBSplineCurve*>& spans) const
{
    const int p = int(m_degree);
    for (auto& piece : iwk::bezierPieces(m_knots, m_cp, p)) {
        std::vector<double> U(size_t(p + 1), piece.t0);
        U.insert(U.end(), size_t(p + 1), piece.t1);
        IwBSplineCurve* c = make(m_degree, std::move(U), std::move(piece.cp), m_rational, m_dimension);
        context.NoteObjectCreated();
        spans.Add(c);
    }
    return IW_SUCCESS;
}

// Needs a < b, or the knots would no longer ascend. The end knots are set outright so that they
// are exactly a and b; going from 0..2 to 10..20, an inner knot at 1 moves to 15.
void IwBSplineCurve::Reparametrize(double a, double b)
{
    IwExtent1d iv = GetNaturalInterval();
    const double s = (b - a) / iv.GetLength();
    const size_t p = size_t(m_degree), n = m_cp.size();
    for (size_t i = 0; i < m_knots.size(); ++i) {
        if (i <= p)
            m_knots[i] = a;
        else if (i >= n)
            m_knots[i] = b;
        else
            m_knots[i] = a + (m_knots[i] - iv.min) * s;
    }
}

// Keeps the part before t in this curve and returns the part after it, which the caller owns. At
// either end of the interval one part would be empty, so t must lie strictly inside.
IwStatus IwBSplineCurve::Split(IwContext& context, double t, IwBSplineCurve*& second)
{
    second = nullptr;
    IwExtent1d iv = GetNaturalInterval();
    if (!(t > iv.min && t < iv.max))
        return IW_ERR_BAD_ARGUMENT;
    const int p = int(m_degree);
    std::vector<double> U = m_knots;
    std::vector<Hp> P = m_cp;
    // With t repeated p times a pole lies on the curve at t, and both halves can use it as their
    // end pole.
    iwk::insertKnot(U, P, p, t, p);
    const int n = int(P.size()) - 1;
    // The last index of the run of t.
    int k = iwk::findSpan(U, p, n, t, false);
    while (U[size_t(k)] != t)
        --k;
    // Degree 2 over 0 0 0 2 2 2, split at 1, has the knots 0 0 0 1 1 2 2 2 and 5 poles, with k =
    // 4. The left half takes 0 0 0 1 1 1 and poles 0 to 2, the right half 1 1 1 2 2 2 and poles 2
    // to 4, so pole 2 is shared.
    std::vector<double> UL(U.begin(), U.begin() + k + 1);
    UL.push_back(t);
    std::vector<Hp> PL(P.begin(), P.begin() + (k - p) + 1);
    std::vector<double> UR(1, t);
    UR.insert(UR.end(), U.begin() + (k - p) + 1, U.end());
    std::vector<Hp> PR(P.begin() + (k - p), P.end());
    second = make(m_degree, std::move(UR), std::move(PR), m_rational, m_dimension);
    second->m_analytic = m_analytic;
    // A half of a rational curve may be left with unit weights only, so the flag is worked out
    // again for each.
    second->updateRational();
    context.NoteObjectCreated();
    m_knots.swap(UL);
    m_cp.swap(PL);
    updateRational();
    return IW_SUCCESS;
}

IwStatus IwBSplineCurve::Trim(const IwExtent1d& interval)
{
    IwExtent1d iv = GetNaturalInterval();
    double a = std::max(interval.min, iv.min), b = std::min(interval.max, iv.max);
    if (!(b > a))
        return IW_ERR_BAD_ARGUMENT;
    // The halves made on the way are temporary, so they are counted in a context of their own.
    IwContext scratch;
    IwBSplineCurve* right = nullptr;
    // The end is cut first and its outer half thrown away. The cut at a then leaves the wanted
    // part in right, whose arrays are taken over.
    if (b < iv.max && Split(scratch, b, right) == IW_SUCCESS)
        delete right;
    if (a > iv.min && Split(scratch, a, right) == IW_SUCCESS) {
        m_knots.swap(right->m_knots);
        m_cp.swap(right->m_cp);
        delete right;
    }
    updateRational();
    return IW_SUCCESS;
}

// Mirrors the knots within the same interval and turns the poles round, so the point at u moves to
// a + b - u. Knots 0 0 0 1 4 4 4 become 0 0 0 3 4 4 4.
void IwBSplineCurve::Reverse()
{
    IwExtent1d iv = GetNaturalInterval();
    const double a = m_knots.front(), b = m_knots.back();
    std::vector<double> U(m_knots.size());
    for (size_t i = 0; i < U.size(); ++i)
        U[i] = a + b - m_knots[m_knots.size() - 1 - i];
    // Keep the interval ends exact.
    for (size_t i = 0; i <= size_t(m_degree); ++i) {
        U[i] = iv.min;
        U[U.size() - 1 - i] = iv.max;
    }
    m_knots.swap(U);
    std::reverse(m_cp.begin(), m_cp.end());
}

// The scale acts first, along the axes before placement. Moving the poles moves the curve exactly,
// so the weights stay as they are.
void IwBSplineCurve::Transform(const IwAxis2Placement& placement, const IwVector3d& scale)
{
    for (Hp& h : m_cp) {
        IwVector3d p = h.point();
        IwVector3d q = placement.TransformPoint(IwVector3d(p.x * scale.x, p.y * scale.y, p.z * scale.z));
        h = Hp::fromPoint(q, h.w);
    }
    // Unequal scales change the shape and not just its size, so the flag cannot be kept.
    if (!(scale.x == scale.y && scale.y == scale.z))
        m_analytic = false;
}

// Goes up one degree at a time, and a target at or below the present degree succeeds without
// change. A pass is stored only when solved, so a later failure leaves the same shape at the
// degree reached.
IwStatus IwBSplineCurve::RaiseDegree(long newDegree)
{
    if (newDegree > kMaxDegree)
        return IW_ERR_BAD_ARGUMENT;
    while (m_degree < newDegree) {
        // The curve lies in the space of degree p + 1 with every knot one
        // more time; collocation at the Greville points finds it exactly.
        const int p = int(m_degree), q = p + 1;
        std::vector<double> k;
        std::vector<int> m;
        iwk::distinctKnots(m_knots, k, m);
        std::vector<double> U;
        for (size_t i = 0; i < k.size(); ++i)
            U.insert(U.end(), size_t(m[i] + 1), k[i]);
        // One condition for each new pole makes the system square. Degree 1 over 0 0 1 1 becomes 0
        // 0 0 1 1 1 with 3 poles, found from the points at 0, 0.5 and 1.
        const size_t n = U.size() - size_t(q) - 1;
        std::vector<iwk::Condition> cond(n);
        for (size_t i = 0; i < n; ++i) {
            double g = 0;
            for (int j = 1; j <= q; ++j)
                g += U[i + size_t(j)];
            g /= q;
            cond[i] = {g, 0, evalH(m_knots, m_cp, p, g)};
        }
        std::vector<Hp> P;
        if (!iwk::collocate(U, q, cond, P))
            return IW_ERR_NOT_CONVERGED;
        // The end poles are the curve's ends exactly.
        P.front() = m_cp.front();
        P.back() = m_cp.back();
        m_knots.swap(U);
        m_cp.swap(P);
        m_degree = q;
    }
    return IW_SUCCESS;
}

IwStatus IwBSplineCurve::InsertKnot(double t, long times)
{
    IwExtent1d iv = GetNaturalInterval();
    // The ends already carry their full number of knots, so t must lie strictly between them. The
    // shape stays the same, which is why m_analytic is left alone.
    if (!(t > iv.min && t < iv.max) || times < 1)
        return IW_ERR_BAD_ARGUMENT;
    iwk::insertKnot(m_knots, m_cp, int(m_degree), t, int(times));
    return IW_SUCCESS;
}

IwStatus IwBSplineCurve::InsertKnotsByDistance(double distance)
{
    if (!(distance > 0.0))
        return IW_ERR_BAD_ARGUMENT;
    std::vector<double> k;
    std::vector<int> m;
    iwk::distinctKnots(m_knots, k, m);
    std::vector<double> add;
    for (size_t i = 0; i + 1 < k.size(); ++i) {
        double len = Length(IwExtent1d(k[i], k[i + 1]));
        // A length that is a whole number of distances, up to rounding of the
        // length integral, gets exactly that many pieces.
        long pieces = long(std::ceil(len / distance - 1e-9));
        // Bounds the knots added to one span when the distance is tiny. The new knots are evenly
        // spaced in the parameter, not in length: a span of length 10 at distance 2.5 gets 4
        // pieces from 3 knots.
        pieces = std::min(pieces, 100000L);
        for (long j = 1; j < pieces; ++j)
            add.push_back(k[i] + (k[i + 1] - k[i]) * double(j) / double(pieces));
    }
    for (double t : add)
        iwk::insertKnot(m_knots, m_cp, int(m_degree), t, 1);
    return IW_SUCCESS;
}

// Cuts from left to right. The knots ascend and rest is the part after the last cut, so the next
// knot lies inside it. The parts are appended in curve order and belong to the caller; with no cut
// the single part is a copy.
IwStatus IwBSplineCurve::SubdivideAtDiscontinuities(IwContext& context, long continuity,
                                                    double angleTolerance,
                                                    IwTA<IwBSplineCurve*>& parts) const
{
    IwTA<double> knots;
    IwTA<long> codes;
    GetKnotContinuities(angleTolerance, knots, codes);
    IwBSplineCurve* rest = Copy(context);
    for (size_t i = 1; i + 1 < knots.GetSize(); ++i) {
        // Relies on the continuity codes rising with smoothness: a knot is cut when its code is
        // below the one asked for.
        if (codes[i] >= continuity)
            continue;
        IwBSplineCurve* second = nullptr;
        if (rest->Split(context, knots[i], second) == IW_SUCCESS) {
            parts.Add(rest);
            rest = second;
        }
    }
    parts.Add(rest);
    return IW_SUCCESS;
}

// Lets the last polynomial piece run on past its end until the added arc length is the one asked
// for; the curve before that piece keeps its shape.
IwStatus IwBSplineCurve::ExtendByLength(bool atEnd, double length)
{
    if (!(length > 0.0) || !std::isfinite(length))
        return IW_ERR_BAD_ARGUMENT;
    if (!atEnd) {
        // Work on a reversed copy, so that a failure leaves this curve as it was.
        IwBSplineCurve work(*this);
        work.Reverse();
        IwStatus s = work.ExtendByLength(true, length);
        if (s == IW_SUCCESS) {
            work.Reverse();
            *this = work;
        }
        return s;
    }
    if (m_degree == 1)
        return ExtendPolyline(length);
    const int p = int(m_degree);
    const IwExtent1d iv = GetNaturalInterval();
    std::vector<double> U = m_knots;
    std::vector<Hp> P = m_cp;
    const int span = iwk::findSpan(U, p, int(P.size()) - 1, iv.max, true);
    const double a = U[size_t(span)], b = iv.max;
    // With a repeated p times, the last p + 1 poles are the Bezier poles of the last span and can
    // be replaced without touching the others.
    iwk::insertKnot(U, P, p, a, p);
    const std::vector<Hp> bez(P.end() - (p + 1), P.end());
    IwVector3d der[2];
    Evaluate(b, 1, true, der);
    const double speed = der[1].Length();
    if (!(speed > 0.0))
        return IW_ERR_BAD_ARGUMENT;
    std::vector<Hp> left, right;
    // Length of the continued end piece over [b, b + delta]: it grows with
    // delta, so the delta for the asked length is bracketed and then found
    // by safeguarded secant steps.
    auto added = [&](double delta) {
        // A split ratio above 1 extrapolates: with a = 0, b = 2 and delta = 1 it is 1.5, and left
        // then covers 0 to 3.
        iwk::splitBezier(bez, (b + delta - a) / (b - a), left, right);
        std::vector<double> UB(size_t(p + 1), a);
        UB.insert(UB.end(), size_t(p + 1), b + delta);
        return iwk::arcLength(UB, left, p, b, b + delta);
    };
    // At constant speed the first hi would be exact. Where the curve slows down it falls short and
    // is doubled, with lo following, until the length lies between them.
    double lo = 0.0, flo = -length, hi = length / speed, fhi = added(hi) - length;
    for (int it = 0; it < 60 && fhi < 0.0; ++it) {
        lo = hi;
        flo = fhi;
        hi *= 2.0;
        fhi = added(hi) - length;
        // A rational piece can run off towards infinity when continued, and no usable bracket
        // exists then.
        if (!std::isfinite(fhi))
            return IW_ERR_NOT_CONVERGED;
    }
    if (!(fhi >= 0.0))
        return IW_ERR_NOT_CONVERGED;
    double delta = hi, f = fhi;
    bool converged = std::fabs(f) <= 1e-12 * length;
    int side = 0;
    for (int it = 0; it < 200 && !converged; ++it) {
        delta = (lo * fhi - hi * flo) / (fhi - flo);
        if (!(delta > lo && delta < hi))
            delta = 0.5 * (lo + hi);
        f = added(delta) - length;
        if (!std::isfinite(f))
            return IW_ERR_NOT_CONVERGED;
        converged = std::fabs(f) <= 1e-12 * length;
        if (f < 0) {
            lo = delta;
            flo = f;
            // When the same end moves twice running, the stored value at the other end is halved.
            // This draws the next secant step towards the end that has stood still, which would
            // otherwise slow the search down.
            if (side == -1)
                fhi *= 0.5;
            side = -1;
        } else {
            hi = delta;
            fhi = f;
            if (side == 1)
                flo *= 0.5;
            side = 1;
        }
        if (hi - lo <= 1e-15 * (b + hi))
            break;
    }
    // If the bracket shrank to rounding size or the steps ran out, a looser match is still
    // accepted. This curve has not been changed up to here.
    if (!converged && !(std::fabs(f) <= 1e-9 * length))
        return IW_ERR_NOT_CONVERGED;
    iwk::splitBezier(bez, (b + delta - a) / (b - a), left, right);
    std::copy(left.begin(), left.end(), P.end() - (p + 1));
    // The last p + 1 knots move together, so the end stays clamped at its new parameter.
    for (size_t i = U.size() - size_t(p + 1); i < U.size(); ++i)
        U[i] = b + delta;
    m_knots.swap(U);
    m_cp.swap(P);
    m_analytic = false;
    return IW_SUCCESS;
}

IwStatus IwBSplineCurve::ExtendPolyline(double length)
{
    // A polyline goes on straight, as a piece of its own at the end weight
    // (so at the end's speed). Its last piece continued would not: with
    // unequal weights its parameter runs towards a limit point, which no
    // longer length reaches, or towards a pole.
    const IwExtent1d iv = GetNaturalInterval();
    IwVector3d der[2];
    Evaluate(iv.max, 1, true, der);
    const double speed = der[1].Length();
    if (!(speed > 0.0) || !std::isfinite(speed))
        return IW_ERR_BAD_ARGUMENT;
    const double end = iv.max + length / speed;
    // A step too small to change the end parameter in floating point would give an empty span, so
    // it is refused.
    if (!(end > iv.max) || !std::isfinite(end))
        return IW_ERR_BAD_ARGUMENT;
    m_cp.push_back(iwk::Hp::fromPoint(der[0] + der[1] * (length / speed), m_cp.back().w));
    // The old end knot stays once as an inner knot and the new end stands twice: 0 0 1 1 extended
    // by a parameter step of 1 becomes 0 0 1 2 2.
    m_knots.back() = end;
    m_knots.push_back(end);
    m_analytic = false;
    return IW_SUCCESS;
}

// Finds the closest pair of ends and brings the curves to one degree, then links them with one
// shared pole. It works on a copy of the other curve, and ends too far apart leave this one
// unchanged.
IwStatus IwBSplineCurve::JoinWith(const IwBSplineCurve& other0, double tolerance, bool allowReverse)
{
    IwBSplineCurve other(other0);
    IwExtent1d iv = GetNaturalInterval();
    IwVector3d s = PointAt(iv.min), e = PointAt(iv.max);
    IwExtent1d ov = other.GetNaturalInterval();
    IwVector3d os = other.PointAt(ov.min), oe = other.PointAt(ov.max);
    double best = e.DistanceBetween(os);
    int mode = 0;
    // Without reversal only this end against the other's start is considered. The comparisons are
    // strict, so on a tie that natural order wins.
    if (allowReverse) {
        if (e.DistanceBetween(oe) < best) { best = e.DistanceBetween(oe); mode = 1; }
        if (s.DistanceBetween(oe) < best) { best = s.DistanceBetween(oe); mode = 2; }
        if (s.DistanceBetween(os) < best) { best = s.DistanceBetween(os); mode = 3; }
    }
    if (!(best <= tolerance))
        return IW_ERR_NO_SOLUTION;
    if (mode == 1)
        other.Reverse();
    else if (mode == 2 || mode == 3) {
        // Prepend: other runs into this curve's start.
        if (mode == 3)
            other.Reverse();
        // The copy takes this curve onto its end and the result is copied back. Reversal is off in
        // the inner call, so it does not recurse again.
        IwStatus st = other.JoinWith(*this, tolerance, false);
        if (st == IW_SUCCESS)
            *this = other;
        return st;
    }
    if (other.m_degree < m_degree && other.RaiseDegree(m_degree) != IW_SUCCESS)
        return IW_ERR_NOT_CONVERGED;
    if (m_degree < other.m_degree && RaiseDegree(other.m_degree) != IW_SUCCESS)
        return IW_ERR_NOT_CONVERGED;
    const size_t p = size_t(m_degree);
    // Weights meet: scaling the other's homogeneous poles keeps its shape.
    const double f = m_cp.back().w / other.m_cp.front().w;
    for (Hp& h : other.m_cp)
        h = h * f;
    const double shift = iv.max - ov.min;
    // Drops this curve's last p + 1 knots and the other's first p + 1, and puts p copies of the
    // joint between. For degree 1, 0 0 1 1 and 5 5 7 7 give a shift of -4 and 0 0 1 3 3, which
    // fits the 3 poles.
    std::vector<double> U(m_knots.begin(), m_knots.begin() + long(m_cp.size()));
    U.insert(U.end(), p, iv.max);
    for (size_t i = p + 1; i < other.m_knots.size(); ++i)
        U.push_back(i + p + 1 >= other.m_knots.size() ? ov.max + shift : other.m_knots[i] + shift);
    std::vector<Hp> P(m_cp.begin(), m_cp.end() - 1);
    // The weights agree by now, so this is the middle of the gap, and each end moves by at most
    // half the tolerance.
    P.push_back((m_cp.back() + other.m_cp.front()) * 0.5);
    P.insert(P.end(), other.m_cp.begin() + 1, other.m_cp.end());
    m_knots.swap(U);
    m_cp.swap(P);
    m_analytic = false;
    m_dimension = std::max(m_dimension, other.m_dimension);
    updateRational();
    return IW_SUCCESS;
}

// Joins onto a copy, so the input curves stay as they are, and the caller owns the result. A null
// entry or a gap deletes the partial result and leaves out null.
IwStatus IwBSplineCurve::JoinCurves(IwContext& context, const IwTA<IwBSplineCurve*>& curves,
                                    double tolerance, bool allowReverse, IwBSplineCurve*& out)
{
    out = nullptr;
    if (curves.IsEmpty() || !curves[0])
        return IW_ERR_BAD_ARGUMENT;
    IwBSplineCurve* joined = curves[0]->Copy(context);
    for (size_t i = 1; i < curves.GetSize(); ++i) {
        // Reversal is allowed for the second curve only; from then on a curve must start where the
        // joined one ends.
        if (!curves[i] || joined->JoinWith(*curves[i], tolerance, allowReverse && i == 1) != IW_SUCCESS) {
            delete joined;
            return IW_ERR_NO_SOLUTION;
        }
    }
    out = joined;
    return IW_SUCCESS;
}

// Adds up cross products of a triangle fan from the first sample, taking the samples of all curves
// as one polygon. The sum points to the side from which the polygon runs counter-clockwise: (0,
// 0), (1, 0), (1, 1), (0, 1) give +z. Null entries are skipped.
IwStatus IwBSplineCurve::GetCommonNormal(const IwTA<IwBSplineCurve*>& curves, IwVector3d& normal)
{
    IwVector3d area(0, 0, 0);
    bool have = false;
    IwVector3d first, prev;
    for (const IwBSplineCurve* c : curves) {
        if (!c)
            continue;
        IwExtent1d iv = c->GetNaturalInterval();
        long spans = std::max(1L, c->GetBezierSpanCount());
        long steps = std::min(spans * 16, 200000L);
        for (long k = 0; k <= steps; ++k) {
            IwVector3d p = c->PointAt(iv.min + iv.GetLength() * double(k) / double(steps));
            if (!have) {
                first = prev = p;
                have = true;
                continue;
            }
            area += (prev - first).Cross(p - first);
            prev = p;
        }
    }
    // Samples along one straight line enclose no area and give no direction, so the normal is set
    // to z and the status tells the caller that it was not found.
    if (!have || !area.Unitize()) {
        normal = IwVector3d(0, 0, 1);
        return IW_ERR_NO_SOLUTION;
    }
    normal = area;
    return IW_SUCCESS;
}
