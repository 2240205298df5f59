// Curve construction: lines, arcs and ellipses in arc length, interpolation
// and least-squares approximation.
#include "curves/kernel/IwCurve.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

using iwk::Hp;

namespace {

// Largest distance of an analytic curve's spline from the exact curve,
// relative to the curve's size, unless the caller asks for another.
constexpr double kAnalyticTolerance = 1e-10;
// Never asked finer than this, relative to the size: below it the fit only
// chases rounding.
constexpr double kAnalyticFloor = 1e-13;
constexpr long kMaxAnalyticSpans = 20000;
// A curve counts as parametrised by arc length when its speed stays within
// this fraction of one everywhere: its parameter then differs from the
// length by less than that fraction of the curve's length.
constexpr double kArcLengthTolerance = 1e-4;

// The arc length of a curve given by its speed over [theta0, theta1],
// tabulated on panels small enough that one Gauss rule over any part of a
// panel is accurate; the angle at a given length then costs one short
// Newton solve inside one panel.
class LengthTable
{
public:
    // breaks: where the speed may lose smoothness (knots), strictly inside
    // (theta0, theta1) and increasing; panels never straddle one.
    // The tabulated lengths are good to a thousandth of tol (but never
    // finer than 1e-15 of the whole, nor coarser than 1e-10).
    LengthTable(const std::function<double(double)>& speed, double theta0, double theta1, double tol,
                const std::vector<double>& breaks = {})
        : m_speed(speed)
    {
        std::vector<double> ends{theta0};
        const int start = breaks.empty() ? 16 : 1;
        std::vector<double> inner = breaks;
        for (double b : inner)
            if (b > ends.back() && b < theta1)
                for (int k = 1; k <= start; ++k)
                    ends.push_back(k == start ? b : ends.back() + (b - ends.back()) * k / start);
        const double last = ends.back();
        for (int k = 1; k <= start; ++k)
            ends.push_back(k == start ? theta1 : last + (theta1 - last) * k / start);
        double rough = 0;
        for (size_t k = 0; k + 1 < ends.size(); ++k)
            rough += iwk::gaussLegendre(m_speed, ends[k], ends[k + 1]);
        rough = std::fabs(rough);
        m_lenTol = std::clamp(1e-3 * tol, 1e-15 * rough, 1e-10 * rough);
        m_tol = m_lenTol / (theta1 - theta0);
        m_th.push_back(theta0);
        m_s.push_back(0.0);
        for (size_t k = 0; k + 1 < ends.size(); ++k)
            panel(ends[k], ends[k + 1], iwk::gaussLegendre(m_speed, ends[k], ends[k + 1]), 0);
    }
    double length() const { return m_s.back(); }
    bool valid() const { return std::isfinite(length()) && length() > 0.0; }
    // Angle at arc length s from theta0.
    double thetaAt(double s) const
    {
        if (!(s > 0.0))
            return m_th.front();
        if (!(s < length()))
            return m_th.back();
        size_t k = size_t(std::upper_bound(m_s.begin(), m_s.end(), s) - m_s.begin()) - 1;
        k = std::min(k, m_s.size() - 2);
        double lo = m_th[k], hi = m_th[k + 1];
        const double want = s - m_s[k];
        double th = lo + (hi - lo) * want / (m_s[k + 1] - m_s[k]);
        for (int it = 0; it < 40; ++it) {
            const double g = iwk::gaussLegendre(m_speed, m_th[k], th) - want;
            // Done when the length is met as well as the table knows it.
            if (std::fabs(g) <= m_lenTol)
                return th;
            if (g > 0)
                hi = th;
            else
                lo = th;
            const double sp = m_speed(th);
            double next = sp > 0 ? th - g / sp : 0.5 * (lo + hi);
            if (next == th)
                return th;
            if (!(next > lo && next < hi))
                next = 0.5 * (lo + hi);
            if (!(hi - lo > 4e-16 * (1.0 + std::fabs(th))))
                return next;
            th = next;
        }
        return th;
    }

private:
    void panel(double a, double b, double whole, int depth)
    {
        const double m = 0.5 * (a + b);
        const double l = iwk::gaussLegendre(m_speed, a, m), r = iwk::gaussLegendre(m_speed, m, b);
        if (depth >= 24 || m_th.size() > 65536 || std::fabs(l + r - whole) <= m_tol * (b - a)) {
            m_th.push_back(b);
            m_s.push_back(m_s.back() + l + r);
            return;
        }
        panel(a, m, l, depth + 1);
        panel(m, b, r, depth + 1);
    }

    std::function<double(double)> m_speed;
    double m_tol = 0, m_lenTol = 0;
    std::vector<double> m_th, m_s;
};

// A plane curve F(theta) given with its derivative, turned into the knots U
// and poles P of a cubic spline whose parameter is the arc length from
// theta0, within tol. The span count follows the tolerance: the cubic's
// error falls with the fourth power of the span length, so one measurement
// predicts the count. False when the curve has no length, the solve fails
// or the tolerance cannot be met.
bool arcLengthSpline(const std::function<IwVector3d(double)>& F, const std::function<IwVector3d(double)>& dF,
                     double theta0, double theta1, double tol, bool uniformSpeed, long initialSpans,
                     std::vector<double>& U, std::vector<Hp>& P, const std::vector<double>& breaks = {},
                     double alongTol = 0.0)
{
    // Error along the curve is an error of the parameter only; it may have
    // its own (looser) tolerance. The error across the curve changes the shape.
    if (!(alongTol > 0.0))
        alongTol = tol;
    auto speed = [&](double th) { return dF(th).Length(); };
    // The table needs to be a good deal finer than the fit, not finer than
    // the rounding of the speed.
    const LengthTable table(speed, theta0, theta1, tol, breaks);
    if (!table.valid())
        return false;
    const double L = table.length();
    // Spans kept from one round to the next ask for the same lengths again.
    std::unordered_map<double, double> known;
    auto thetaAt = [&](double s) {
        if (uniformSpeed)
            return theta0 + (theta1 - theta0) * s / L;
        auto it = known.find(s);
        if (it != known.end())
            return it->second;
        const double th = table.thetaAt(s);
        known.emplace(s, th);
        return th;
    };
    // Break points in arc length; spans that miss the tolerance are cut
    // into as many parts as the fourth-power law asks, the others kept.
    const long n0 = std::max(4L, initialSpans);
    std::vector<double> br(size_t(n0) + 1);
    for (long k = 0; k <= n0; ++k)
        br[size_t(k)] = k == n0 ? L : L * double(k) / double(n0);
    const IwVector3d d0 = dF(theta0).Unit(), d1 = dF(theta1).Unit();
    for (int round = 0; round < 16; ++round) {
        const size_t n = br.size() - 1;
        U.assign(4, 0.0);
        U.insert(U.end(), br.begin() + 1, br.end() - 1);
        U.insert(U.end(), 4, L);
        std::vector<iwk::Condition> cond;
        cond.push_back({0.0, 0, Hp::fromPoint(F(theta0))});
        cond.push_back({0.0, 1, Hp(d0.x, d0.y, d0.z, 0.0)});
        for (size_t k = 1; k < n; ++k)
            cond.push_back({br[k], 0, Hp::fromPoint(F(thetaAt(br[k])))});
        cond.push_back({L, 1, Hp(d1.x, d1.y, d1.z, 0.0)});
        cond.push_back({L, 0, Hp::fromPoint(F(theta1))});
        if (!iwk::collocate(U, 3, cond, P))
            return false;
        for (Hp& h : P)
            h.w = 1.0;
        P.front() = Hp::fromPoint(F(theta0));
        P.back() = Hp::fromPoint(F(theta1));
        // Each span's error, in units of tol, so that one law sizes both
        // kinds.
        std::vector<double> errs(n, 0.0);
        double worst = 0;
        for (size_t k = 0; k < n; ++k) {
            double err = 0;
            for (double f : {0.5, 0.2, 0.8}) {
                const double sm = br[k] + f * (br[k + 1] - br[k]);
                IwVector3d q;
                iwk::evaluate(U, P, 3, sm, 0, false, &q);
                const double th = thetaAt(sm);
                const IwVector3d diff = q - F(th), dir = dF(th).Unit();
                const double along = std::fabs(diff.Dot(dir));
                const double across = std::sqrt(std::max(0.0, diff.LengthSquared() - along * along));
                err = std::max({err, across, along * tol / alongTol});
            }
            if (!std::isfinite(err))
                return false;
            errs[k] = err;
            worst = std::max(worst, err);
        }
        if (worst <= tol)
            return true;
        // The spans are tied together by the interpolation: splitting one
        // moves the error of its neighbours a little. Spans that only just
        // met the tolerance would then fail one after the other, one per
        // round; so every span above half the tolerance is refined, each
        // aiming at half of it.
        const double aim = 0.5 * tol;
        std::vector<double> next{0.0};
        for (size_t k = 0; k < n; ++k) {
            long parts = 1;
            if (errs[k] > aim)
                parts = long(std::ceil(std::clamp(1.1 * std::pow(errs[k] / aim, 0.25), 2.0, 64.0)));
            for (long j = 1; j < parts; ++j)
                next.push_back(br[k] + (br[k + 1] - br[k]) * double(j) / double(parts));
            next.push_back(br[k + 1]);
        }
        if (uniformSpeed) {
            // A circle's error is the same on every span: keep them equal.
            const long m = long(std::ceil(double(n) * std::clamp(1.05 * std::pow(worst / tol, 0.25), 1.25, 64.0)));
            next.assign(size_t(m) + 1, 0.0);
            for (long k = 0; k <= m; ++k)
                next[size_t(k)] = L * double(k) / double(m);
        }
        if (long(next.size()) - 1 > kMaxAnalyticSpans)
            return false;
        next.back() = L;
        br.swap(next);
    }
    return false;
}

// Chord-length parameters of points, starting at 0.
std::vector<double> chordParams(const std::vector<IwVector3d>& q)
{
    std::vector<double> u(q.size(), 0.0);
    for (size_t i = 1; i < q.size(); ++i)
        u[i] = u[i - 1] + q[i].DistanceBetween(q[i - 1]);
    return u;
}

// A least-squares cubic through a chain of points that starts and ends at
// its end points along the given tangents. The unknowns are the lengths of
// the two end tangents and the inner poles; the parameters of the points
// are refined by projecting them onto each fit, and where the fit still
// misses, the poles' second differences are weighted in more and more.
class PointFit
{
public:
    PointFit(const std::vector<IwVector3d>& q, long numPoles, const IwVector3d& T0, const IwVector3d& T1,
             double tolerance)
        : q(q), m(long(q.size()) - 1), n(numPoles - 1), T0(T0), T1(T1), Q0(q.front()), Qm(q.back()),
          unknowns(2 + 3 * (int(n) - 3)), tolerance(tolerance), ub(chordParams(q))
    {
        P.resize(size_t(n) + 1);
    }
    // Knots that give every span some points; false when the points allow
    // none.
    bool placeKnots();
    // The fit; worst is the largest distance of a point from it.
    IwStatus fit(double& worst);

    std::vector<double> U;
    std::vector<Hp> P;

private:
    void poleTerm(long i, int c, double& k, int& idx, double& a) const;
    void addPoints(Eigen::MatrixXd& M, Eigen::VectorXd& b) const;
    void addFairing(double w, Eigen::MatrixXd& M, Eigen::VectorXd& b) const;
    bool solve(double lambda, double fix0, double fix1, Eigen::VectorXd& x) const;
    bool solveForward(double lambda, Eigen::VectorXd& x) const;
    void setPoles(const Eigen::VectorXd& x);
    double projectPoints();
    double betweenExcess() const;

    static double comp(const IwVector3d& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; }

    static constexpr int p = 3;
    const std::vector<IwVector3d>& q;
    const long m, n;
    const IwVector3d T0, T1, Q0, Qm;
    const int unknowns; // the two tangent lengths, then poles 2 .. n-2
    const double tolerance;
    std::vector<double> ub; // the points' parameters
};

bool PointFit::placeKnots()
{
    if (!(ub.back() > 0.0))
        return false;
    // Averaging of the parameters.
    U.assign(p + 1, 0.0);
    const double d = double(m + 1) / double(n - p + 1);
    for (long j = 1; j <= n - p; ++j) {
        long i = long(j * d);
        double a = j * d - double(i);
        double k = (1.0 - a) * ub[size_t(std::max(0L, i - 1))] + a * ub[size_t(std::min(i, m))];
        if (!(k > U.back()) || !(k < ub.back()))
            return false;
        U.push_back(k);
    }
    U.insert(U.end(), p + 1, ub.back());
    return true;
}

// Component c of pole i as k + sum of a * unknown (at most one unknown).
void PointFit::poleTerm(long i, int c, double& k, int& idx, double& a) const
{
    idx = -1;
    a = 0;
    if (i == 0) {
        k = comp(Q0, c);
    } else if (i == n) {
        k = comp(Qm, c);
    } else if (i == 1) {
        k = comp(Q0, c);
        idx = 0;
        a = comp(T0, c);
    } else if (i == n - 1) {
        k = comp(Qm, c);
        idx = 1;
        a = -comp(T1, c);
    } else {
        k = 0;
        idx = 2 + 3 * int(i - 2) + c;
        a = 1;
    }
}

// The normal equations of the points' distances from the curve.
void PointFit::addPoints(Eigen::MatrixXd& M, Eigen::VectorXd& b) const
{
    double N[4 * 16];
    for (long j = 0; j <= m; ++j) {
        int span = iwk::findSpan(U, p, int(n), ub[size_t(j)], false);
        iwk::basisDerivs(U, p, span, ub[size_t(j)], 0, N);
        for (int c = 0; c < 3; ++c) {
            int idx[6];
            double val[6];
            int cnt = 0;
            double y = comp(q[size_t(j)], c);
            for (int k = 0; k <= p; ++k) {
                const double nb = N[k];
                if (nb == 0.0)
                    continue;
                double kk, a;
                int id;
                poleTerm(span - p + k, c, kk, id, a);
                y -= nb * kk;
                if (id >= 0) {
                    idx[cnt] = id;
                    val[cnt++] = nb * a;
                }
            }
            for (int a = 0; a < cnt; ++a) {
                b(idx[a]) += val[a] * y;
                for (int e = 0; e < cnt; ++e)
                    M(idx[a], idx[e]) += val[a] * val[e];
            }
        }
    }
}

// The poles' second differences, with weight w.
void PointFit::addFairing(double w, Eigen::MatrixXd& M, Eigen::VectorXd& b) const
{
    for (long i = 1; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            double k = 0;
            int idx[3];
            double val[3];
            int cnt = 0;
            const double f[3] = {1, -2, 1};
            for (int d = 0; d < 3; ++d) {
                double kk, a;
                int id;
                poleTerm(i - 1 + d, c, kk, id, a);
                k += f[d] * kk;
                if (id >= 0) {
                    idx[cnt] = id;
                    val[cnt++] = f[d] * a;
                }
            }
            for (int a = 0; a < cnt; ++a) {
                b(idx[a]) -= w * val[a] * k;
                for (int e = 0; e < cnt; ++e)
                    M(idx[a], idx[e]) += w * val[a] * val[e];
            }
        }
}

// Solves the least-squares system with fairing weight lambda (relative
// to the data's own weight) on the poles' second differences; the end
// tangent lengths are held at fixed values where given (>= 0).
bool PointFit::solve(double lambda, double fix0, double fix1, Eigen::VectorXd& x) const
{
    Eigen::MatrixXd M = Eigen::MatrixXd::Zero(unknowns, unknowns);
    Eigen::VectorXd b = Eigen::VectorXd::Zero(unknowns);
    addPoints(M, b);
    const double scale = std::max(1e-300, M.diagonal().cwiseAbs().maxCoeff());
    if (lambda > 0)
        addFairing(lambda * scale, M, b);
    const double big = 1e8 * scale;
    if (fix0 >= 0) {
        M(0, 0) += big;
        b(0) += big * fix0;
    }
    if (fix1 >= 0) {
        M(1, 1) += big;
        b(1) += big * fix1;
    }
    M.diagonal().array() += 1e-13 * scale;
    x = M.ldlt().solve(b);
    return x.allFinite();
}

// The end tangents are directions: a length against them would start the
// curve backwards. Such a length is held at a third of the distance to the
// neighbouring point instead.
bool PointFit::solveForward(double lambda, Eigen::VectorXd& x) const
{
    if (!solve(lambda, -1, -1, x))
        return false;
    if (x(0) > 0 && x(1) > 0)
        return true;
    const double f0 = x(0) <= 0 ? q[1].DistanceBetween(Q0) / 3.0 : -1.0;
    const double f1 = x(1) <= 0 ? q[size_t(m) - 1].DistanceBetween(Qm) / 3.0 : -1.0;
    return solve(lambda, f0, f1, x);
}

void PointFit::setPoles(const Eigen::VectorXd& x)
{
    P[0] = Hp::fromPoint(Q0);
    P[size_t(n)] = Hp::fromPoint(Qm);
    P[1] = Hp::fromPoint(Q0 + T0 * x(0));
    P[size_t(n) - 1] = Hp::fromPoint(Qm - T1 * x(1));
    for (int i = 2; i <= n - 2; ++i)
        P[size_t(i)] = Hp::fromPoint(IwVector3d(x(2 + 3 * (i - 2)), x(2 + 3 * (i - 2) + 1), x(2 + 3 * (i - 2) + 2)));
}

// Projects every inner point onto the curve near its parameter: the
// distances measure the fit (the largest is returned) and the feet become
// the next parameters.
double PointFit::projectPoints()
{
    double worst = 0;
    for (long j = 1; j < m; ++j) {
        double t = ub[size_t(j)];
        IwVector3d D[3];
        for (int it = 0; it < 6; ++it) {
            iwk::evaluate(U, P, p, t, 2, false, D);
            IwVector3d r = D[0] - q[size_t(j)];
            double f = r.Dot(D[1]), fp = D[1].Dot(D[1]) + r.Dot(D[2]);
            if (!(fp > 0))
                break;
            double nt = std::clamp(t - f / fp, 0.0, ub.back());
            if (std::fabs(nt - t) < 1e-12 * (1.0 + ub.back())) {
                t = nt;
                break;
            }
            t = nt;
        }
        iwk::evaluate(U, P, p, t, 0, false, D);
        worst = std::max(worst, D[0].DistanceBetween(q[size_t(j)]));
        ub[size_t(j)] = t;
    }
    // Parameters must stay ordered for the next solve and the check.
    for (long j = 1; j <= m; ++j)
        ub[size_t(j)] = std::max(ub[size_t(j)], ub[size_t(j) - 1]);
    return worst;
}

// Largest distance of the curve from the point chain between the feet
// of neighbouring points, beyond what a smooth turn between them may
// bulge (a quarter of their distance): catches loops and swings that
// the points themselves do not see. A loop that runs out along the chord
// and back over itself strays no distance from it: how far the curve
// runs back along the chord, beyond the tolerance, counts too.
double PointFit::betweenExcess() const
{
    double excess = 0;
    for (long j = 0; j < m; ++j) {
        const IwVector3d a = q[size_t(j)], c = q[size_t(j) + 1];
        const IwVector3d d = c - a;
        const double len2 = d.LengthSquared(), len = std::sqrt(len2);
        const double allow = tolerance + 0.25 * len;
        double furthest = -1e300;
        for (int k = 0; k <= 8; ++k) {
            const double t = ub[size_t(j)] + (ub[size_t(j) + 1] - ub[size_t(j)]) * k / 8.0;
            IwVector3d pt;
            iwk::evaluate(U, P, p, t, 0, false, &pt);
            const double along = len > 0 ? (pt - a).Dot(d) / len : 0.0;
            furthest = std::max(furthest, along);
            excess = std::max(excess, furthest - along - tolerance);
            if (k == 0 || k == 8)
                continue;
            const double f = len2 > 0 ? std::clamp(along / len, 0.0, 1.0) : 0.0;
            excess = std::max(excess, pt.DistanceBetween(a + d * f) - allow);
        }
    }
    return excess;
}

IwStatus PointFit::fit(double& worst)
{
    const std::vector<double> chordU = ub;
    worst = 1e300;
    for (double lambda : {0.0, 1e-6, 1e-4, 1e-2}) {
        ub = chordU;
        for (int iter = 0; iter < 5; ++iter) {
            Eigen::VectorXd x;
            if (!solveForward(lambda, x))
                return IW_ERR_NOT_CONVERGED;
            setPoles(x);
            worst = projectPoints();
            if (worst <= tolerance)
                break;
        }
        if (worst <= tolerance && betweenExcess() <= 0.0)
            return IW_SUCCESS;
    }
    return IW_ERR_TOLERANCE_NOT_MET;
}

} // namespace

IwStatus IwBSplineCurve::CreateLineSegment(IwContext& context, long dimension, const IwVector3d& a,
                                           const IwVector3d& b, IwBSplineCurve*& out)
{
    out = nullptr;
    if (a == b)
        return IW_ERR_BAD_ARGUMENT;
    out = make(1, {0.0, 0.0, 1.0, 1.0}, {Hp::fromPoint(a), Hp::fromPoint(b)}, false,
               dimension == 2 ? 2 : 3);
    out->m_analytic = true;
    context.NoteObjectCreated();
    return IW_SUCCESS;
}

IwStatus IwBSplineCurve::CreateCircleSegment(IwContext& context, long dimension,
                                             const IwAxis2Placement& placement, double radius,
                                             double startAngle, double endAngle, IwBSplineCurve*& out,
                                             double tolerance)
{
    out = nullptr;
    if (!(radius > 0.0) || !std::isfinite(startAngle) || !std::isfinite(endAngle))
        return IW_ERR_BAD_ARGUMENT;
    double sweep = endAngle - startAngle;
    while (sweep <= 0.0)
        sweep += 360.0;
    while (sweep > 360.0)
        sweep -= 360.0;
    const double a0 = startAngle * M_PI / 180.0, a1 = a0 + sweep * M_PI / 180.0;
    auto F = [&](double t) { return IwVector3d(radius * std::cos(t), radius * std::sin(t), 0); };
    auto dF = [&](double t) { return IwVector3d(-radius * std::sin(t), radius * std::cos(t), 0); };
    const double tol = tolerance > 0.0 ? tolerance : kAnalyticTolerance * radius;
    return createAnalytic(context, dimension, placement, F, dF, a0, a1, tol, radius, true, out);
}

IwStatus IwBSplineCurve::CreateEllipse(IwContext& context, long dimension, const IwAxis2Placement& placement,
                                       double r1, double r2, IwBSplineCurve*& out, double tolerance)
{
    out = nullptr;
    if (!(r1 > 0.0) || !(r2 > 0.0) || !std::isfinite(r1) || !std::isfinite(r2))
        return IW_ERR_BAD_ARGUMENT;
    auto F = [&](double t) { return IwVector3d(r1 * std::cos(t), r2 * std::sin(t), 0); };
    auto dF = [&](double t) { return IwVector3d(-r1 * std::sin(t), r2 * std::cos(t), 0); };
    const double size = std::max(r1, r2);
    const double tol = tolerance > 0.0 ? tolerance : kAnalyticTolerance * size;
    return createAnalytic(context, dimension, placement, F, dF, 0.0, 2.0 * M_PI, tol, size, r1 == r2, out);
}

IwStatus IwBSplineCurve::createAnalytic(IwContext& context, long dimension, const IwAxis2Placement& placement,
                                        const std::function<IwVector3d(double)>& F,
                                        const std::function<IwVector3d(double)>& dF, double theta0,
                                        double theta1, double tolerance, double size, bool uniformSpeed,
                                        IwBSplineCurve*& out)
{
    // The fit is made about the local origin, so that a curve far from the
    // origin costs and measures the same as one at it; only the finished
    // poles are placed.
    std::vector<double> U;
    std::vector<Hp> P;
    tolerance = std::max(tolerance, kAnalyticFloor * size);
    const long spans = long(std::ceil(std::fabs(theta1 - theta0) / (M_PI / 8.0)));
    if (!arcLengthSpline(F, dF, theta0, theta1, tolerance, uniformSpeed, spans, U, P))
        return IW_ERR_NOT_CONVERGED;
    for (Hp& h : P)
        h = Hp::fromPoint(placement.TransformPoint(h.point()));
    out = make(3, std::move(U), std::move(P), false, dimension == 2 ? 2 : 3);
    out->m_analytic = true;
    context.NoteObjectCreated();
    return IW_SUCCESS;
}

IwStatus IwBSplineCurve::InterpolatePoints(IwContext& context, const IwTA<IwVector3d>& points, long degree,
                                           const IwVector3d* startTangent, const IwVector3d* endTangent,
                                           IwBSplineCurve*& out)
{
    out = nullptr;
    std::vector<IwVector3d> q;
    for (const IwVector3d& p : points)
        if (q.empty() || !(p == q.back()))
            q.push_back(p);
    if (q.size() < 2 || degree < 1 || degree > 15)
        return IW_ERR_BAD_ARGUMENT;
    std::vector<double> u = chordParams(q);
    const size_t n = q.size() - 1;
    const double L = u.back();
    if (degree == 1 || n == 1) {
        std::vector<double> U = {0.0, 0.0};
        U.insert(U.end(), u.begin() + 1, u.end() - 1);
        U.insert(U.end(), 2, L);
        std::vector<Hp> P;
        for (const IwVector3d& p : q)
            P.push_back(Hp::fromPoint(p));
        out = make(1, std::move(U), std::move(P), false);
        context.NoteObjectCreated();
        return IW_SUCCESS;
    }
    std::vector<double> U;
    std::vector<iwk::Condition> cond;
    const bool tangents = startTangent && endTangent && degree == 3;
    if (tangents) {
        IwVector3d t0 = startTangent->Unit(), t1 = endTangent->Unit();
        if (t0.LengthSquared() == 0 || t1.LengthSquared() == 0)
            return IW_ERR_BAD_ARGUMENT;
        U.assign(4, 0.0);
        U.insert(U.end(), u.begin() + 1, u.end() - 1);
        U.insert(U.end(), 4, L);
        cond.push_back({0.0, 0, Hp::fromPoint(q[0])});
        cond.push_back({0.0, 1, Hp(t0.x, t0.y, t0.z, 0.0)});
        for (size_t k = 1; k < n; ++k)
            cond.push_back({u[k], 0, Hp::fromPoint(q[k])});
        cond.push_back({L, 1, Hp(t1.x, t1.y, t1.z, 0.0)});
        cond.push_back({L, 0, Hp::fromPoint(q[n])});
    } else {
        const size_t p = std::min(size_t(degree), n);
        degree = long(p);
        U.assign(p + 1, 0.0);
        for (size_t j = 1; j + p <= n; ++j) {
            double s = 0;
            for (size_t i = j; i < j + p; ++i)
                s += u[i];
            U.push_back(s / double(p));
        }
        U.insert(U.end(), p + 1, L);
        for (size_t k = 0; k <= n; ++k)
            cond.push_back({u[k], 0, Hp::fromPoint(q[k])});
    }
    std::vector<Hp> P;
    if (!iwk::collocate(U, int(degree), cond, P))
        return IW_ERR_NOT_CONVERGED;
    for (Hp& h : P)
        h.w = 1.0;
    out = make(degree, std::move(U), std::move(P), false);
    context.NoteObjectCreated();
    return IW_SUCCESS;
}

IwStatus IwBSplineCurve::ApproximatePoints(IwContext& context, const IwTA<IwVector3d>& points,
                                           long numPoles, const IwVector3d& startTangent,
                                           const IwVector3d& endTangent, double tolerance,
                                           IwBSplineCurve*& out, double* maxError)
{
    out = nullptr;
    const std::vector<IwVector3d>& q = points.Items();
    if (numPoles < 4 || numPoles > long(q.size()))
        return IW_ERR_BAD_ARGUMENT;
    IwVector3d T0 = startTangent.Unit(), T1 = endTangent.Unit();
    if (T0.LengthSquared() == 0 || T1.LengthSquared() == 0)
        return IW_ERR_BAD_ARGUMENT;
    PointFit fit(q, numPoles, T0, T1, tolerance);
    if (!fit.placeKnots())
        return IW_ERR_BAD_ARGUMENT;
    double worst = 0;
    const IwStatus status = fit.fit(worst);
    if (status == IW_ERR_NOT_CONVERGED)
        return status;
    if (maxError)
        *maxError = worst;
    if (status != IW_SUCCESS)
        return status;
    out = make(3, std::move(fit.U), std::move(fit.P), false);
    context.NoteObjectCreated();
    return IW_SUCCESS;
}

IwStatus IwBSplineCurve::CreateSpiral(IwContext& context, double scale, double startRadius, double endRadius,
                                      double turns, double tolerance, IwBSplineCurve*& out)
{
    out = nullptr;
    if (!(turns > 0.0) || !(tolerance > 0.0) || startRadius < 0.0 || endRadius < 0.0
        || !(std::max(startRadius, endRadius) > 0.0) || turns > 10000.0)
        return IW_ERR_BAD_ARGUMENT;
    const double sweep = 2.0 * M_PI * turns;
    const double rMax = scale * std::max(startRadius, endRadius);
    // Chord error r (1 - cos(d/2)) stays below a tenth of the tolerance, so
    // the cubic through the samples stays well within it.
    double dTheta = 2.0 * std::acos(std::max(-1.0, 1.0 - 0.1 * tolerance / rMax));
    dTheta = std::min(dTheta, M_PI / 8.0);
    const long n = std::min(200000L, std::max(8L, long(std::ceil(sweep / dTheta))));
    IwTA<IwVector3d> pts;
    for (long k = 0; k <= n; ++k) {
        double th = sweep * double(k) / double(n);
        double r = scale * (startRadius + (endRadius - startRadius) * th / sweep);
        pts.Add(IwVector3d(r * std::cos(th), r * std::sin(th), 0.0));
    }
    IwStatus s = InterpolatePoints(context, pts, 3, nullptr, nullptr, out);
    if (s == IW_SUCCESS)
        out->m_dimension = 2;
    return s;
}

IwStatus IwBSplineCurve::ReparametrizeWithArcLength(double tolerance)
{
    const IwExtent1d iv = GetNaturalInterval();
    const int p = int(m_degree);
    const int n = int(m_cp.size()) - 1;
    // Span lengths, measured once.
    std::vector<double> spanLen(size_t(n) + 1, 0.0);
    double L = 0.0;
    for (int s = p; s <= n; ++s)
        if (m_knots[size_t(s) + 1] > m_knots[size_t(s)]) {
            spanLen[size_t(s)] = iwk::arcLength(m_knots, m_cp, p, m_knots[size_t(s)], m_knots[size_t(s) + 1]);
            L += spanLen[size_t(s)];
        }
    if (!(L > 0.0) || !std::isfinite(L))
        return IW_ERR_BAD_ARGUMENT;
    // A polyline runs at constant speed along each span: spacing the knots
    // by the span lengths makes it arc length exactly (unless two points
    // coincide: a span of no length cannot be given a place).
    bool exact = p == 1 && !m_rational;
    for (int s = p; s <= n && exact; ++s)
        exact = !(m_knots[size_t(s) + 1] > m_knots[size_t(s)]) || spanLen[size_t(s)] > 0.0;
    if (exact) {
        std::vector<double> U = m_knots;
        double s = 0.0;
        U[0] = U[1] = 0.0;
        for (int i = 1; i <= n; ++i) {
            s += spanLen[size_t(i)];
            U[size_t(i) + 1] = s;
        }
        U[size_t(n) + 2] = s;
        m_knots.swap(U);
        return IW_SUCCESS;
    }
    // Already in arc length up to a scale (every curve this kernel builds
    // in arc length, and a curve reparametrised before): then an affine map
    // makes the interval the length. The test is the promise itself: at
    // every knot the length so far matches the scaled parameter, and inside
    // each span the speed cannot drift far enough to break it.
    const double scale = L / iv.GetLength();
    bool even = true;
    double done = 0.0;
    for (int s = p; s <= n && even; ++s) {
        const double a = m_knots[size_t(s)], b = m_knots[size_t(s) + 1];
        if (!(b > a))
            continue;
        double drift = 0.0;
        for (double x : iwk::kGaussX) {
            IwVector3d D[2];
            Evaluate(0.5 * (a + b) + 0.5 * (b - a) * x, 1, false, D);
            drift = std::max(drift, std::fabs(D[1].Length() / scale - 1.0));
        }
        const double before = std::fabs(done - (a - iv.min) * scale);
        done += spanLen[size_t(s)];
        const double after = std::fabs(done - (b - iv.min) * scale);
        even = std::max(before, after) + drift * (b - a) * scale <= 0.5 * kArcLengthTolerance * L;
    }
    if (even) {
        Reparametrize(0.0, L);
        return IW_SUCCESS;
    }
    // Otherwise a cubic in arc length is fitted to the curve, piece by piece
    // between the knots where the direction may turn abruptly (corners are
    // kept), each within the tolerance (by default a ten-millionth of the
    // length) of the shape; the parameter is held to the tolerance too, but
    // never finer than a hundred-thousandth of the length.
    std::vector<double> cuts{iv.min};
    {
        std::vector<double> k;
        std::vector<int> m;
        iwk::distinctKnots(m_knots, k, m);
        for (size_t i = 1; i + 1 < k.size(); ++i)
            if (m[i] >= p)
                cuts.push_back(k[i]);
        cuts.push_back(iv.max);
    }
    IwExtent3d box = ControlBox();
    const double reach = std::max({std::fabs(box.min.x), std::fabs(box.min.y), std::fabs(box.min.z),
                                   std::fabs(box.max.x), std::fabs(box.max.y), std::fabs(box.max.z)});
    const double tol = std::max(tolerance > 0.0 ? tolerance : 1e-7 * L, 1e-12 * reach);
    const double alongTol = std::max(tol, 1e-5 * L);
    std::vector<double> U;
    std::vector<Hp> P;
    double offset = 0.0;
    for (size_t c = 0; c + 1 < cuts.size(); ++c) {
        const double t0 = cuts[c], t1 = cuts[c + 1];
        auto F = [&](double t) { return PointAt(t); };
        auto dF = [&](double t) {
            IwVector3d D[2];
            Evaluate(t, 1, t >= t1, D);
            return D[1];
        };
        std::vector<double> breaks;
        for (int s = p + 1; s <= n; ++s)
            if (m_knots[size_t(s)] > t0 && m_knots[size_t(s)] < t1
                && (breaks.empty() || breaks.back() < m_knots[size_t(s)]))
                breaks.push_back(m_knots[size_t(s)]);
        const long spans = long(breaks.size()) + 1;
        std::vector<double> u;
        std::vector<Hp> q;
        if (!arcLengthSpline(F, dF, t0, t1, tol, false, 2 * spans, u, q, breaks, alongTol)) {
            // A piece of no length (a repeated point) adds nothing.
            if (Length(IwExtent1d(t0, t1)) <= tol)
                continue;
            return IW_ERR_NOT_CONVERGED;
        }
        if (U.empty()) {
            U = u;
            P = q;
        } else {
            // Joined at the shared point with a triple knot: a corner stays one.
            U.resize(U.size() - 1);
            for (size_t i = 4; i < u.size(); ++i)
                U.push_back(u[i] + offset);
            P.insert(P.end(), q.begin() + 1, q.end());
        }
        offset = U.back();
    }
    if (U.empty())
        return IW_ERR_BAD_ARGUMENT;
    m_degree = 3;
    m_knots.swap(U);
    m_cp.swap(P);
    m_rational = false;
    // The interval is the fitted curve's own length, to the last digit.
    const double fitted = Length(GetNaturalInterval());
    if (!(fitted > 0.0))
        return IW_ERR_NOT_CONVERGED;
    Reparametrize(0.0, fitted);
    return IW_SUCCESS;
}
