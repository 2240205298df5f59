// Curve solving: intersections by Bezier subdivision refined with Newton,
// point drops, coordinate solves and tessellation.
#include "curves/kernel/IwCurve.h"

#include <algorithm>
#include <cmath>

using iwk::Hp;

namespace {

struct Piece
{
    std::vector<Hp> cp;
    double t0, t1;
    IwExtent3d box;
};

IwExtent3d boxOf(const std::vector<Hp>& cp)
{
    IwExtent3d b;
    for (const Hp& h : cp)
        b.Add(h.point());
    return b;
}

// Largest distance of the control points from the chord.
double flatness(const std::vector<Hp>& cp)
{
    IwVector3d a = cp.front().point(), b = cp.back().point();
    IwVector3d d = b - a;
    double len = d.Length();
    double worst = 0;
    for (const Hp& h : cp) {
        IwVector3d v = h.point() - a;
        double dist = len > 0 ? v.Cross(d).Length() / len : v.Length();
        worst = std::max(worst, dist);
    }
    return worst;
}

// The Bezier pieces of the curve over the interval. A piece that does not
// move (a span whose poles coincide, a repeated point of a polyline) is
// left out unless the whole curve is one point: it crosses nothing its
// neighbours do not, and met with them it looked like a crossing
// everywhere, so that the search split it without end.
std::vector<Piece> piecesOf(const IwBSplineCurve& c, const IwExtent1d& iv)
{
    std::vector<Piece> out, still;
    for (auto& bp : iwk::bezierPiecesIn(c.GetKnots(), c.Hpoles(), int(c.GetDegree()), iv.min, iv.max)) {
        Piece p{std::move(bp.cp), bp.t0, bp.t1, {}};
        p.box = boxOf(p.cp);
        const IwVector3d& lo = p.box.GetMin();
        const double reach = std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), 1.0});
        if (p.box.Diagonal() <= 1e-13 * reach) {
            if (still.empty())
                still.push_back(std::move(p));
            continue;
        }
        out.push_back(std::move(p));
    }
    return out.empty() ? still : out;
}

// Closest approach of A(s) and B(t) near (s, t) within the ranges: Newton on
// half the squared distance with its full Hessian (so that it also settles
// where the curves touch or pass close without crossing), a gradient step
// where the Hessian is not positive, and a step only ever accepted when it
// brings the curves closer.
bool refine(const IwBSplineCurve& A, const IwExtent1d& ia, const IwBSplineCurve& B, const IwExtent1d& ib,
            double& s, double& t)
{
    auto dist2 = [&](double u, double v) { return A.PointAt(u).DistanceBetweenSquared(B.PointAt(v)); };
    double f = dist2(s, t);
    for (int it = 0; it < 60; ++it) {
        IwVector3d a[3], b[3];
        A.Evaluate(s, 2, false, a);
        B.Evaluate(t, 2, false, b);
        const IwVector3d r = a[0] - b[0];
        if (r.Length() <= 1e-14 * (1.0 + a[0].Length()))
            return true;
        const double g1 = r.Dot(a[1]), g2 = -r.Dot(b[1]);
        const double h11 = a[1].Dot(a[1]) + r.Dot(a[2]), h22 = b[1].Dot(b[1]) - r.Dot(b[2]);
        const double h12 = -a[1].Dot(b[1]);
        const double det = h11 * h22 - h12 * h12;
        double ds, dt;
        if (h11 > 0 && det > 1e-14 * h11 * h22 && h22 > 0) {
            ds = -(h22 * g1 - h12 * g2) / det;
            dt = -(h11 * g2 - h12 * g1) / det;
        } else {
            // Along the gradient, scaled by the curves' speeds.
            const double sa = std::max(a[1].LengthSquared(), 1e-300), sb = std::max(b[1].LengthSquared(), 1e-300);
            ds = -g1 / sa;
            dt = -g2 / sb;
        }
        bool moved = false;
        for (int half = 0; half < 30; ++half) {
            const double ns = std::clamp(s + ds, ia.min, ia.max), nt = std::clamp(t + dt, ib.min, ib.max);
            // A side held at the end of its range keeps its point.
            const double nf = (ns == s ? a[0] : A.PointAt(ns)).DistanceBetweenSquared(nt == t ? b[0] : B.PointAt(nt));
            if (nf < f || (nf == f && ns == s && nt == t)) {
                const bool tiny = std::fabs(ns - s) <= 1e-15 * (1.0 + std::fabs(s))
                    && std::fabs(nt - t) <= 1e-15 * (1.0 + std::fabs(t));
                s = ns;
                t = nt;
                f = nf;
                moved = !tiny;
                break;
            }
            ds *= 0.5;
            dt *= 0.5;
        }
        if (!moved)
            return true;
    }
    return true;
}

// The parameter in [lo, hi] of the point of A nearest to x, where A is flat
// over [lo, hi]: the foot of x moves one way along a flat piece, so a
// bisection on the sign of (A(s) - x) . A'(s), sped up by Newton steps,
// finds it whatever the speed of the parameter (a rational piece may run
// through most of its length in a small part of its interval).
double footOnFlatPiece(const IwBSplineCurve& A, double lo, double hi, const IwVector3d& x)
{
    IwVector3d D[3];
    // The piece's own derivative at its end, which may be a knot where the
    // next piece turns (a corner of a polyline).
    auto g = [&](double s, bool fromLeft = false) {
        A.Evaluate(s, 2, fromLeft, D);
        return (D[0] - x).Dot(D[1]);
    };
    if (g(lo) >= 0)
        return lo;
    if (g(hi, true) <= 0)
        return hi;
    double s = 0.5 * (lo + hi);
    for (int it = 0; it < 100; ++it) {
        const double v = g(s);
        if (v == 0.0)
            return s;
        if (v > 0)
            hi = s;
        else
            lo = s;
        const double dv = D[1].Dot(D[1]) + (D[0] - x).Dot(D[2]);
        double next = dv > 0 ? s - v / dv : 0.5 * (lo + hi);
        if (!(next > lo && next < hi))
            next = 0.5 * (lo + hi);
        if (std::fabs(next - s) <= 1e-15 * (1.0 + std::fabs(s)))
            return next;
        s = next;
    }
    return s;
}

// Newton on A(s) - B(t) = 0, least squares in the tangents' plane, each
// step taken only when it brings the points closer. Where the curves cross
// at a shallow angle it converges at once, where minimising the distance
// crawls along the long valley of the distance and stalls.
void crossingNewton(const IwBSplineCurve& A, const IwExtent1d& ia, const IwBSplineCurve& B, const IwExtent1d& ib,
                    double& s, double& t)
{
    IwVector3d a[2], b[2];
    A.Evaluate(s, 1, false, a);
    B.Evaluate(t, 1, false, b);
    double f = a[0].DistanceBetweenSquared(b[0]);
    for (int it = 0; it < 30; ++it) {
        const IwVector3d r = a[0] - b[0];
        if (r.Length() <= 1e-14 * (1.0 + a[0].Length()))
            return;
        const double m11 = a[1].Dot(a[1]), m12 = -a[1].Dot(b[1]), m22 = b[1].Dot(b[1]);
        const double r1 = -a[1].Dot(r), r2 = b[1].Dot(r);
        const double det = m11 * m22 - m12 * m12;
        if (!(det > 1e-24 * m11 * m22))
            return; // parallel: no crossing to solve for
        double ds = (r1 * m22 - m12 * r2) / det, dt = (m11 * r2 - m12 * r1) / det;
        bool moved = false;
        for (int half = 0; half < 30 && !moved; ++half) {
            const double ns = std::clamp(s + ds, ia.min, ia.max), nt = std::clamp(t + dt, ib.min, ib.max);
            if (ns == s && nt == t)
                break; // a shorter step stays here too
            // The points first: most tries fail, and only a step taken
            // needs the tangents (the points come out the same either way);
            // a side held at the end of its range keeps its point.
            const IwVector3d pa = ns == s ? a[0] : A.PointAt(ns), pb = nt == t ? b[0] : B.PointAt(nt);
            const double nf = pa.DistanceBetweenSquared(pb);
            if (nf < f) {
                s = ns;
                t = nt;
                f = nf;
                A.Evaluate(ns, 1, false, a);
                B.Evaluate(nt, 1, false, b);
                moved = true;
            }
            ds *= 0.5;
            dt *= 0.5;
        }
        if (!moved)
            return;
    }
}

// The parameter in [t0, t1] of the piece point nearest to x, from samples.
double nearestOnPiece(const std::vector<Hp>& cp, double t0, double t1, const IwVector3d& x)
{
    double best = 1e300, at = 0.5;
    for (int k = 0; k <= 16; ++k) {
        const double f = k / 16.0;
        const double d = iwk::evalBezier(cp, f).point().DistanceBetweenSquared(x);
        if (d < best) {
            best = d;
            at = f;
        }
    }
    return t0 + at * (t1 - t0);
}

// Closest approach of two segments a0-a1, b0-b1: fractions along each.
void segmentClosest(const IwVector3d& a0, const IwVector3d& a1, const IwVector3d& b0, const IwVector3d& b1,
                    double& sa, double& sb, bool& parallel)
{
    IwVector3d u = a1 - a0, v = b1 - b0, w = a0 - b0;
    double a = u.Dot(u), b = u.Dot(v), c = v.Dot(v), d = u.Dot(w), e = v.Dot(w);
    double den = a * c - b * b;
    parallel = !(den > 1e-14 * a * c);
    if (parallel) {
        sa = 0.5;
        sb = c > 0 ? std::clamp((e + b * 0.5) / c, 0.0, 1.0) : 0.0;
        return;
    }
    sa = std::clamp((b * e - c * d) / den, 0.0, 1.0);
    sb = std::clamp((a * e - b * d) / den, 0.0, 1.0);
}

struct Ctx
{
    const IwBSplineCurve* A;
    const IwBSplineCurve* B;
    IwExtent1d ia, ib;
    double tol;
    double small; // piece size at which subdivision stops
    std::vector<IwSolution>* out;
};

void recurse(const Ctx& c, const std::vector<Hp>& a, double a0, double a1, const std::vector<Hp>& b,
             double b0, double b1, int depth)
{
    IwExtent3d ba = boxOf(a), bb = boxOf(b);
    if (!ba.Overlaps(bb, c.tol))
        return;
    double da = ba.Diagonal(), db = bb.Diagonal();
    bool flatA = flatness(a) <= c.small || da <= c.small;
    bool flatB = flatness(b) <= c.small || db <= c.small;
    if ((flatA && flatB) || depth > 60) {
        double sa, sb;
        bool parallel;
        segmentClosest(a.front().point(), a.back().point(), b.front().point(), b.back().point(), sa, sb,
                       parallel);
        if (parallel && (flatA && flatB) && flatness(a) <= c.small && flatness(b) <= c.small) {
            // Collinear pieces overlap along a stretch, or touch at an end;
            // only end contacts count as points.
            const IwVector3d ends[2] = {b.front().point(), b.back().point()};
            for (int k = 0; k < 2; ++k)
                for (int j = 0; j < 2; ++j)
                    if ((j ? a.back() : a.front()).point().DistanceBetween(ends[k]) <= c.tol) {
                        // Contact at ends: handled as a point only when the
                        // pieces do not run along each other.
                        double s = j ? a1 : a0, t = k ? b1 : b0;
                        IwVector3d ta[2], tb[2];
                        c.A->Evaluate(s, 1, false, ta);
                        c.B->Evaluate(t, 1, false, tb);
                        if (ta[1].Unit().Cross(tb[1].Unit()).Length() > 1e-6)
                            c.out->push_back({IW_SO_POINT, {s, t}, ta[0], ta[0].DistanceBetween(tb[0])});
                    }
            return;
        }
        // Start from the piece points nearest the chords' closest approach:
        // on a rational piece the chord fraction is no parameter.
        const IwVector3d xa = a.front().point() + (a.back().point() - a.front().point()) * sa;
        const IwVector3d xb = b.front().point() + (b.back().point() - b.front().point()) * sb;
        double s = nearestOnPiece(a, a0, a1, xb), t = nearestOnPiece(b, b0, b1, xa);
        // Newton stays near the pieces, so that a curve met with itself
        // does not slide onto the trivial solution s = t.
        IwExtent1d ra(std::max(c.ia.min, a0 - 0.5 * (a1 - a0)), std::min(c.ia.max, a1 + 0.5 * (a1 - a0)));
        IwExtent1d rb(std::max(c.ib.min, b0 - 0.5 * (b1 - b0)), std::min(c.ib.max, b1 + 0.5 * (b1 - b0)));
        if (c.A == c.B && ra.max > rb.min && a1 <= b0) {
            ra.max = std::min(ra.max, 0.5 * (a1 + b0));
            rb.min = std::max(rb.min, 0.5 * (a1 + b0));
        }
        // A crossing first: from the feet of the chords' meeting point on
        // each piece, Newton on the difference of the points, within the
        // pieces, then a little beyond them. Beyond them first, it could
        // turn a corner of a polyline onto a crossing of the next pieces
        // and miss this one.
        const double footA = footOnFlatPiece(*c.A, a0, a1, 0.5 * (xa + xb));
        const double footB = footOnFlatPiece(*c.B, b0, b1, 0.5 * (xa + xb));
        double cs = footA, ct = footB;
        crossingNewton(*c.A, IwExtent1d(a0, a1), *c.B, IwExtent1d(b0, b1), cs, ct);
        IwVector3d pa = c.A->PointAt(cs), pb = c.B->PointAt(ct);
        double dist = pa.DistanceBetween(pb);
        if (dist > c.tol) {
            cs = footA;
            ct = footB;
            crossingNewton(*c.A, ra, *c.B, rb, cs, ct);
            pa = c.A->PointAt(cs);
            pb = c.B->PointAt(ct);
            dist = pa.DistanceBetween(pb);
        }
        if (dist <= c.tol) {
            s = cs;
            t = ct;
        } else {
            // Then a touch: the closest approach.
            refine(*c.A, ra, *c.B, rb, s, t);
            pa = c.A->PointAt(s);
            pb = c.B->PointAt(t);
            dist = pa.DistanceBetween(pb);
        }
        if (dist > c.tol) {
            // Fall back on the pieces' own ranges from their middles.
            double s2 = 0.5 * (a0 + a1), t2 = 0.5 * (b0 + b1);
            refine(*c.A, IwExtent1d(a0, a1), *c.B, IwExtent1d(b0, b1), s2, t2);
            const IwVector3d qa = c.A->PointAt(s2), qb = c.B->PointAt(t2);
            if (qa.DistanceBetween(qb) < dist) {
                s = s2;
                t = t2;
                pa = qa;
                pb = qb;
                dist = qa.DistanceBetween(qb);
            }
        }
        if (dist <= c.tol)
            c.out->push_back({IW_SO_POINT, {s, t}, (pa + pb) * 0.5, dist});
        return;
    }
    // The larger piece is split, also a flat one: a long straight piece
    // kept whole has a box that every flat-enough bit of the other curve
    // inside it overlaps, and each became a pair to solve (a straight span
    // across a curved one cost seconds at a tolerance of 1e-9).
    std::vector<Hp> l, r;
    if (flatB || (da >= db && !(flatA && da <= c.small))) {
        iwk::splitBezier(a, 0.5, l, r);
        double m = 0.5 * (a0 + a1);
        recurse(c, l, a0, m, b, b0, b1, depth + 1);
        recurse(c, r, m, a1, b, b0, b1, depth + 1);
    } else {
        iwk::splitBezier(b, 0.5, l, r);
        double m = 0.5 * (b0 + b1);
        recurse(c, a, a0, a1, l, b0, m, depth + 1);
        recurse(c, a, a0, a1, r, m, b1, depth + 1);
    }
}

// Whether some point of B near the parameter t lies within tol of p: a few
// Newton steps towards the foot of p, kept inside the interval.
bool withinNear(const IwBSplineCurve& B, const IwExtent1d& ib, const IwVector3d& p, double t, double tol)
{
    for (int it = 0; it < 6; ++it) {
        IwVector3d D[3];
        B.Evaluate(t, 2, false, D);
        const IwVector3d r = D[0] - p;
        if (r.Length() <= tol)
            return true;
        const double f = r.Dot(D[1]), fp = D[1].Dot(D[1]) + r.Dot(D[2]);
        if (!(fp > 0))
            return false;
        t = std::clamp(t - f / fp, ib.min, ib.max);
    }
    return false;
}

// One answer per place: solutions within the tolerance of each other, or
// joined by a stretch along which the curves stay within the tolerance (a
// touching region, where every piece pair near the touch finds a point),
// are one solution, the closest kept. A touching region is about
// sqrt(tolerance x size) long, however small the tolerance; on a closed
// curve it may straddle the seam.
void dedupe(std::vector<IwSolution>& sols, double tol, const IwBSplineCurve* A = nullptr,
            const IwBSplineCurve* B = nullptr, double size = 0.0)
{
    std::sort(sols.begin(), sols.end(),
              [](const IwSolution& x, const IwSolution& y) { return x.params[0] < y.params[0]; });
    const bool closedA = A && A->IsClosed(tol);
    // The parameter a fraction f of the way from x to y along A, the short
    // way round a closed curve.
    auto along = [&](double x, double y, double f) {
        const IwExtent1d iv = A->GetNaturalInterval();
        const double len = iv.GetLength();
        double d = y - x;
        if (closedA) {
            if (d > 0.5 * len)
                d -= len;
            else if (d < -0.5 * len)
                d += len;
        }
        double u = x + f * d;
        if (u < iv.min)
            u += len;
        else if (u > iv.max)
            u -= len;
        return std::clamp(u, iv.min, iv.max);
    };
    // Whether B passes within the tolerance of every eighth point of A
    // between x and y. A point of B near the one between x's and y's feet
    // that is close enough settles a point without the search over the
    // whole of B (the nearest point is no farther); only the points it
    // leaves open are searched, so that a cloud of answers along a shallow
    // crossing does not cost seven searches per pair.
    auto touching = [&](const IwSolution& x, const IwSolution& y) {
        if (!A || !B)
            return false;
        const IwExtent1d ib = B->GetNaturalInterval();
        for (int k = 1; k < 8; ++k) {
            const IwVector3d p = A->PointAt(along(x.params[0], y.params[0], k / 8.0));
            const double guess = std::clamp(x.params[1] + (y.params[1] - x.params[1]) * (k / 8.0), ib.min, ib.max);
            if (withinNear(*B, ib, p, guess, tol))
                continue;
            IwTA<IwSolution> foot;
            if (B->DropPoint(p, ib, tol, tol, IW_PS_NEAREST, foot) != IW_SUCCESS || foot[0].distance > tol)
                return false;
        }
        return true;
    };
    const double window = std::max(1e3 * tol, 4.0 * std::sqrt(tol * size));
    std::vector<IwSolution> keep;
    for (const IwSolution& s : sols) {
        bool dup = false;
        for (IwSolution& k : keep) {
            const double apart = k.point.DistanceBetween(s.point);
            if (apart <= std::max(tol, 1e-9) || (apart <= window && touching(k, s))) {
                if (s.distance < k.distance)
                    k = s;
                dup = true;
                break;
            }
        }
        if (!dup)
            keep.push_back(s);
    }
    sols.swap(keep);
}

double sizeOf(const std::vector<Piece>& ps)
{
    IwExtent3d b;
    for (const Piece& p : ps)
        b.Add(p.box);
    return std::max(b.Diagonal(), 1e-12);
}

// Pieces that cannot cross themselves: the control polygon's edges all lie
// in one open half-plane of directions.
void monotonePieces(const std::vector<Hp>& cp, double t0, double t1, int depth, std::vector<Piece>& out)
{
    IwVector3d sum(0, 0, 0);
    std::vector<IwVector3d> e;
    for (size_t i = 1; i < cp.size(); ++i) {
        e.push_back(cp[i].point() - cp[i - 1].point());
        sum += e.back();
    }
    bool ok = sum.Length() > 0;
    for (const IwVector3d& v : e)
        if (ok && v.Dot(sum) <= 0 && v.Length() > 0)
            ok = false;
    if (ok || depth > 12) {
        out.push_back({cp, t0, t1, boxOf(cp)});
        return;
    }
    std::vector<Hp> l, r;
    iwk::splitBezier(cp, 0.5, l, r);
    double m = 0.5 * (t0 + t1);
    monotonePieces(l, t0, m, depth + 1, out);
    monotonePieces(r, m, t1, depth + 1, out);
}

double binomial(int n, int k)
{
    double r = 1;
    for (int i = 1; i <= k; ++i)
        r = r * (n - k + i) / i;
    return r;
}

// Bernstein coefficients of the product of two polynomials in Bernstein
// form; mul combines one coefficient of each.
template <typename A, typename B, typename M>
auto bernsteinProduct(const std::vector<A>& a, const std::vector<B>& b, const M& mul)
{
    const int m = int(a.size()) - 1, n = int(b.size()) - 1;
    using R = decltype(mul(a[0], b[0]));
    std::vector<R> c(size_t(m + n) + 1, R());
    for (int i = 0; i <= m; ++i)
        for (int j = 0; j <= n; ++j)
            c[size_t(i + j)] += mul(a[size_t(i)], b[size_t(j)]) * (binomial(m, i) * binomial(n, j) / binomial(m + n, i + j));
    return c;
}

// Bernstein coefficients of a polynomial whose sign is that of
// (B(s) - q) . B'(s), for a Bezier B = A / w of degree p (homogeneous
// control points): (A - q w) . (A' w - A w'), the derivative of half the
// squared distance times w^3. Degree 3p - 1; its roots in (0, 1) are the
// piece's feet and farthest points.
std::vector<double> footPolynomial(const std::vector<Hp>& cp, const IwVector3d& q)
{
    const int p = int(cp.size()) - 1;
    std::vector<IwVector3d> a, A, dA;
    std::vector<double> w, dw;
    for (const Hp& h : cp) {
        A.push_back(IwVector3d(h.x, h.y, h.z));
        w.push_back(h.w);
        a.push_back(IwVector3d(h.x, h.y, h.z) - q * h.w);
    }
    for (int i = 0; i < p; ++i) {
        dA.push_back((A[size_t(i) + 1] - A[size_t(i)]) * double(p));
        dw.push_back((w[size_t(i) + 1] - w[size_t(i)]) * double(p));
    }
    auto scale = [](const IwVector3d& v, double x) { return v * x; };
    std::vector<IwVector3d> g = bernsteinProduct(dA, w, scale);
    const std::vector<IwVector3d> h = bernsteinProduct(A, dw, scale);
    for (size_t i = 0; i < g.size(); ++i)
        g[i] -= h[i];
    return bernsteinProduct(a, g, [](const IwVector3d& u, const IwVector3d& v) { return u.Dot(v); });
}

} // namespace

IwStatus IwBSplineCurve::Intersect(const IwExtent1d& myInterval, const IwBSplineCurve& other,
                                   const IwExtent1d& otherInterval, double tolerance,
                                   IwTA<IwSolution>& solutions) const
{
    std::vector<Piece> pa = piecesOf(*this, myInterval), pb = piecesOf(other, otherInterval);
    std::vector<IwSolution> found;
    double scale = std::max(sizeOf(pa), sizeOf(pb));
    Ctx c{this, &other, myInterval, otherInterval, tolerance, std::min(tolerance * 0.1, scale * 1e-7), &found};
    for (const Piece& a : pa)
        for (const Piece& b : pb)
            if (a.box.Overlaps(b.box, tolerance))
                recurse(c, a.cp, a.t0, a.t1, b.cp, b.t0, b.t1, 0);
    dedupe(found, tolerance, this, &other, scale);
    for (const IwSolution& s : found)
        solutions.Add(s);
    return IW_SUCCESS;
}

IwStatus IwBSplineCurve::SelfIntersect(const IwExtent1d& interval, double tolerance,
                                       IwTA<IwSolution>& solutions) const
{
    std::vector<Piece> raw = piecesOf(*this, interval), ps;
    for (const Piece& p : raw)
        monotonePieces(p.cp, p.t0, p.t1, 0, ps);
    const double scale = sizeOf(ps);
    const double pTol = 1e-9 * (1.0 + std::fabs(interval.max) + std::fabs(interval.min));
    const bool closed = PointAt(interval.min).DistanceBetween(PointAt(interval.max)) <= tolerance;
    std::vector<IwSolution> found;
    for (size_t i = 0; i < ps.size(); ++i) {
        for (size_t j = i + 1; j < ps.size(); ++j) {
            if (!ps[i].box.Overlaps(ps[j].box, tolerance))
                continue;
            std::vector<IwSolution> local;
            Ctx c{this, this, interval, interval, tolerance, std::min(tolerance * 0.1, scale * 1e-7), &local};
            recurse(c, ps[i].cp, ps[i].t0, ps[i].t1, ps[j].cp, ps[j].t0, ps[j].t1, 0);
            for (IwSolution s : local) {
                if (s.params[0] > s.params[1])
                    std::swap(s.params[0], s.params[1]);
                // The shared point of neighbouring pieces, the closing point
                // of a closed curve and a solution that is one point twice
                // are not crossings.
                if (s.params[1] - s.params[0] <= pTol)
                    continue;
                if (PointAt(s.params[0]).DistanceBetween(PointAt(s.params[1])) > tolerance)
                    continue;
                bool tooNear = true;
                // Points along a stretch shorter than the tolerance are one
                // and the same place of the curve.
                if (Length(IwExtent1d(s.params[0], s.params[1])) > 2.0 * tolerance)
                    tooNear = false;
                if (tooNear)
                    continue;
                if (closed && s.params[0] - interval.min <= pTol && interval.max - s.params[1] <= pTol)
                    continue;
                found.push_back(s);
            }
        }
    }
    dedupe(found, tolerance);
    for (const IwSolution& s : found)
        solutions.Add(s);
    return IW_SUCCESS;
}

IwStatus IwBSplineCurve::DropPoint(const IwVector3d& point, const IwExtent1d& interval, double tolerance,
                                   double /*startDistance*/, IwPointSolveKind kind,
                                   IwTA<IwSolution>& solutions) const
{
    std::vector<Piece> ps = piecesOf(*this, interval);
    if (ps.empty())
        return IW_ERR_NO_SOLUTION;
    std::vector<IwSolution> cands;
    double best = 1e300;
    auto boxDist = [&](const IwExtent3d& b) {
        double dx = std::max({b.min.x - point.x, 0.0, point.x - b.max.x});
        double dy = std::max({b.min.y - point.y, 0.0, point.y - b.max.y});
        double dz = std::max({b.min.z - point.z, 0.0, point.z - b.max.z});
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    std::vector<size_t> order(ps.size());
    for (size_t i = 0; i < ps.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxDist(ps[a].box) < boxDist(ps[b].box); });
    std::vector<double> ts, ds;
    auto slope = [&](double t, bool fromLeft, IwVector3d* D) {
        Evaluate(t, 1, fromLeft, D);
        return (D[0] - point).Dot(D[1].Unit());
    };
    for (size_t oi : order) {
        const Piece& pc = ps[oi];
        if (kind == IW_PS_NEAREST && boxDist(pc.box) > best)
            continue;
        // Seeds: the piece's ends and every root of the foot polynomial, so
        // that between two seeds the distance is monotone and no dip is missed.
        std::vector<double> fr;
        for (double r : iwk::bernsteinRoots(footPolynomial(pc.cp, point)))
            if (r > 0.0 && r < 1.0)
                fr.push_back(r);
        fr.insert(fr.begin(), 0.0);
        fr.push_back(1.0);
        const int ns = int(fr.size()) - 1;
        ts.resize(fr.size());
        ds.resize(fr.size());
        for (int k = 0; k <= ns; ++k) {
            const double f = fr[size_t(k)];
            ts[size_t(k)] = k == ns ? pc.t1 : pc.t0 + (pc.t1 - pc.t0) * f;
            ds[size_t(k)] = iwk::evalBezier(pc.cp, f).point().DistanceBetween(point);
        }
        for (int k = 0; k <= ns; ++k) {
            bool localMin = (k == 0 || ds[size_t(k)] <= ds[size_t(k) - 1]) && (k == ns || ds[size_t(k)] <= ds[size_t(k) + 1]);
            if (!localMin)
                continue;
            // A local minimum of the samples brackets one of the distance:
            // Newton kept inside the bracket, bisection where it leaves it.
            double lo = ts[size_t(std::max(0, k - 1))], hi = ts[size_t(std::min(ns, k + 1))];
            double t = ts[size_t(k)];
            for (int it = 0; it < 60 && hi > lo; ++it) {
                IwVector3d D[3];
                Evaluate(t, 2, false, D);
                IwVector3d r = D[0] - point;
                double f = r.Dot(D[1]), fp = D[1].Dot(D[1]) + r.Dot(D[2]);
                if (f == 0.0)
                    break;
                if (f > 0)
                    hi = t;
                else
                    lo = t;
                double nt = fp > 0 ? t - f / fp : 0.5 * (lo + hi);
                if (!(nt > lo && nt < hi))
                    nt = 0.5 * (lo + hi);
                const bool small = std::fabs(nt - t) <= 1e-14 * (1.0 + std::fabs(t));
                t = nt;
                if (small || hi - lo <= 1e-15 * (1.0 + std::fabs(t)))
                    break;
            }
            if (iwk::evalBezier(pc.cp, (t - pc.t0) / (pc.t1 - pc.t0)).point().DistanceBetween(point)
                > ds[size_t(k)])
                t = ts[size_t(k)];
            IwVector3d D[2];
            Evaluate(t, 1, t >= pc.t1, D);
            IwVector3d q = D[0];
            double d = q.DistanceBetween(point);
            if (t <= pc.t0 || t >= pc.t1) {
                // A piece boundary or a curve end: the distance is smallest
                // there when it falls towards the boundary from inside the
                // interval and rises beyond it (a corner, or an end).
                const double slack = 1e-9 * (1.0 + d);
                IwVector3d E[2];
                const bool leftOk = t <= interval.min || slope(t, true, E) <= slack;
                const bool rightOk = t >= interval.max || slope(t, false, E) >= -slack;
                if (kind != IW_PS_NEAREST && !(leftOk && rightOk))
                    continue;
            } else if (kind != IW_PS_NEAREST
                       && std::fabs((q - point).Dot(D[1].Unit())) > 1e-9 * (1.0 + d)) {
                continue;
            }
            best = std::min(best, d);
            cands.push_back({IW_SO_POINT, {t, 0.0}, q, d});
        }
    }
    std::sort(cands.begin(), cands.end(), [](const IwSolution& a, const IwSolution& b) { return a.distance < b.distance; });
    std::vector<IwSolution> keep;
    for (const IwSolution& s : cands) {
        bool dup = false;
        for (const IwSolution& k : keep)
            if (std::fabs(k.params[0] - s.params[0]) <= 1e-9 * (1.0 + std::fabs(s.params[0]))
                || k.point.DistanceBetween(s.point) <= std::min(tolerance, 1e-7))
                dup = true;
        if (!dup)
            keep.push_back(s);
        if (kind == IW_PS_NEAREST)
            break;
    }
    for (const IwSolution& s : keep)
        solutions.Add(s);
    return keep.empty() ? IW_ERR_NO_SOLUTION : IW_SUCCESS;
}

IwStatus IwBSplineCurve::SolveCoordinate(int axis, double value, const IwExtent1d& interval,
                                         IwTA<double>& params) const
{
    if (axis < 0 || axis > 2)
        return IW_ERR_BAD_ARGUMENT;
    std::vector<double> all;
    for (const Piece& pc : piecesOf(*this, interval)) {
        std::vector<double> c;
        for (const Hp& h : pc.cp) {
            double v = axis == 0 ? h.x : axis == 1 ? h.y : h.z;
            c.push_back(v - value * h.w);
        }
        for (double s : iwk::bernsteinRoots(c))
            all.push_back(pc.t0 + s * (pc.t1 - pc.t0));
    }
    std::sort(all.begin(), all.end());
    for (double t : all)
        if (params.IsEmpty() || t - params.GetLast() > 1e-10 * (1.0 + std::fabs(t)))
            params.Add(t);
    return params.IsEmpty() ? IW_ERR_NO_SOLUTION : IW_SUCCESS;
}

IwStatus IwBSplineCurve::Tessellate(const IwExtent1d& interval, double tolerance, double angleTolerance,
                                    long minSegments, IwTA<double>& params, IwTA<IwVector3d>& points,
                                    IwTA<IwVector3d>& tangents) const
{
    if (!(tolerance > 0.0))
        return IW_ERR_BAD_ARGUMENT;
    IwExtent1d nat = GetNaturalInterval();
    const double a = std::max(interval.min, nat.min), b = std::min(interval.max, nat.max);
    if (!(b > a))
        return IW_ERR_BAD_ARGUMENT;
    // Start from the knot spans (so that corners are kept) refined to the
    // requested minimum count.
    std::vector<double> seeds;
    std::vector<double> k;
    std::vector<int> m;
    iwk::distinctKnots(GetKnots(), k, m);
    seeds.push_back(a);
    for (double u : k)
        if (u > a && u < b)
            seeds.push_back(u);
    seeds.push_back(b);
    const long want = std::max(1L, minSegments);
    std::vector<double> start;
    for (size_t i = 0; i + 1 < seeds.size(); ++i) {
        long sub = std::max(2L, (want + long(seeds.size()) - 2) / long(seeds.size() - 1));
        for (long j = 0; j < sub; ++j)
            start.push_back(seeds[i] + (seeds[i + 1] - seeds[i]) * double(j) / double(sub));
    }
    start.push_back(b);
    auto add = [&](double t) {
        IwVector3d D[2];
        Evaluate(t, 1, t >= b, D);
        params.Add(t);
        points.Add(D[0]);
        tangents.Add(D[1].Unit());
    };
    const double cosTol = angleTolerance > 0 ? std::cos(angleTolerance) : -2.0;
    std::vector<std::pair<double, double>> stack;
    add(start[0]);
    for (size_t i = 0; i + 1 < start.size(); ++i) {
        stack.clear();
        stack.push_back({start[i], start[i + 1]});
        int guard = 0;
        while (!stack.empty()) {
            auto [t0, t1] = stack.back();
            stack.pop_back();
            // The step's curve lies in the hull of its Bezier control points
            // (the step never crosses a knot), and the distance to the chord
            // is convex: the farthest control point bounds the deviation.
            double worst = 0;
            for (const iwk::BezierPiece& bp : iwk::bezierPiecesIn(m_knots, m_cp, int(m_degree), t0, t1)) {
                const IwVector3d p0 = bp.cp.front().point(), d = bp.cp.back().point() - p0;
                const double len2 = d.LengthSquared();
                for (const Hp& h : bp.cp) {
                    const IwVector3d q = h.point();
                    const double f = len2 > 0 ? std::clamp((q - p0).Dot(d) / len2, 0.0, 1.0) : 0.0;
                    worst = std::max(worst, q.DistanceBetween(p0 + d * f));
                }
            }
            bool split = worst > tolerance;
            if (!split && cosTol > -2.0) {
                IwVector3d d0[2], d1[2];
                Evaluate(t0, 1, false, d0);
                Evaluate(t1, 1, true, d1);
                split = d0[1].Unit().Dot(d1[1].Unit()) < cosTol;
            }
            if (split && t1 - t0 > 1e-12 * (1.0 + std::fabs(t1)) && ++guard < 200000) {
                double tm = 0.5 * (t0 + t1);
                stack.push_back({tm, t1});
                stack.push_back({t0, tm});
            } else {
                add(t1);
            }
        }
    }
    return IW_SUCCESS;
}
