#pragma once
// Internal algorithms of the kernel on plain arrays: knot spans, basis
// functions, knot insertion, Bezier pieces, polynomial roots and the linear
// solves of interpolation and fitting. Control points are homogeneous
// (w x, w y, w z, w); a non-rational curve has w = 1 throughout.
#include "curves/kernel/IwBase.h"

#include <cmath>
#include <vector>

namespace iwk {

struct Hp
{
    double x = 0, y = 0, z = 0, w = 1;
    Hp() = default;
    Hp(double ax, double ay, double az, double aw) : x(ax), y(ay), z(az), w(aw) {}
    static Hp fromPoint(const IwVector3d& p, double w = 1.0) { return {p.x * w, p.y * w, p.z * w, w}; }
    IwVector3d point() const { return {x / w, y / w, z / w}; }
    Hp operator+(const Hp& b) const { return {x + b.x, y + b.y, z + b.z, w + b.w}; }
    Hp operator-(const Hp& b) const { return {x - b.x, y - b.y, z - b.z, w - b.w}; }
    Hp operator*(double s) const { return {x * s, y * s, z * s, w * s}; }
    Hp& operator+=(const Hp& b) { x += b.x; y += b.y; z += b.z; w += b.w; return *this; }
};

// Span index s with U[s] <= u < U[s+1] (fromLeft: U[s] < u <= U[s+1]),
// clamped to the non-empty spans of [U[p], U[n+1]]; n is the last pole index.
int findSpan(const std::vector<double>& U, int p, int n, double u, bool fromLeft = false);

// Basis functions and their derivatives up to order nd at u in span:
// out[k * (p + 1) + j] is the k-th derivative of N(span - p + j).
void basisDerivs(const std::vector<double>& U, int p, int span, double u, int nd, double* out);

// Number of curve evaluations made by this thread so far: a measure of the
// work of adaptive algorithms that tests can bound.
unsigned long long evaluationCount();

// Point and derivatives up to nd (nd <= 3) of a B-spline; derivatives of the
// rational curve already divided out.
void evaluate(const std::vector<double>& U, const std::vector<Hp>& P, int p, double u, int nd,
              bool fromLeft, IwVector3d* out);

// Inserts u r times (multiplicity stays at most p).
void insertKnot(std::vector<double>& U, std::vector<Hp>& P, int p, double u, int r);
int multiplicity(const std::vector<double>& U, double u);

// Distinct knots and their multiplicities.
void distinctKnots(const std::vector<double>& U, std::vector<double>& knots, std::vector<int>& mults);

// Bezier pieces of the curve over its interval: each piece p + 1 control
// points with its parameter range. Degenerate spans are skipped.
struct BezierPiece
{
    std::vector<Hp> cp;
    double t0 = 0, t1 = 0;
};
std::vector<BezierPiece> bezierPieces(const std::vector<double>& U, const std::vector<Hp>& P, int p);
// The pieces over [a, b] only (end pieces cut at a and b). Each piece is
// taken from its own span, so the cost grows with the number of spans.
std::vector<BezierPiece> bezierPiecesIn(const std::vector<double>& U, const std::vector<Hp>& P, int p, double a,
                                        double b);
// The Bezier control points of the non-empty span s (U[s] < U[s+1]).
void spanBezier(const std::vector<double>& U, const std::vector<Hp>& P, int p, int s, std::vector<Hp>& out);

// de Casteljau split of a Bezier at s in (0, 1) (also extrapolates for s > 1);
// T is a control point (Hp) or one Bernstein coefficient (double).
template <typename T>
void splitBezier(const std::vector<T>& cp, double s, std::vector<T>& left, std::vector<T>& right)
{
    const size_t n = cp.size();
    std::vector<T> tmp = cp;
    left.resize(n);
    right.resize(n);
    left[0] = tmp[0];
    right[n - 1] = tmp[n - 1];
    for (size_t k = 1; k < n; ++k) {
        for (size_t i = 0; i < n - k; ++i)
            tmp[i] = tmp[i] * (1.0 - s) + tmp[i + 1] * s;
        left[k] = tmp[0];
        right[n - 1 - k] = tmp[n - 1 - k];
    }
}

template <typename T> T evalBezier(const std::vector<T>& cp, double s)
{
    std::vector<T> tmp = cp;
    for (size_t k = 1; k < tmp.size(); ++k)
        for (size_t i = 0; i < tmp.size() - k; ++i)
            tmp[i] = tmp[i] * (1.0 - s) + tmp[i + 1] * s;
    return tmp[0];
}

// Roots in [0, 1] of the polynomial with Bernstein coefficients c.
std::vector<double> bernsteinRoots(const std::vector<double>& c, double eps = 1e-13);

// Collocation: solves for the poles of the spline of degree p on U that meets
// each condition (parameter, derivative order, value). Conditions in order of
// parameter; as many as poles. False when the system is singular.
struct Condition
{
    double u;
    int order;
    Hp value;
};
bool collocate(const std::vector<double>& U, int p, const std::vector<Condition>& cond,
               std::vector<Hp>& P);

// The 8-point Gauss-Legendre rule for the integral of f over [a, b].
inline constexpr double kGaussX[8] = {0.1834346424956498, -0.1834346424956498, 0.5255324099163290,
                                      -0.5255324099163290, 0.7966664774136267, -0.7966664774136267,
                                      0.9602898564975363, -0.9602898564975363};
inline constexpr double kGaussW[8] = {0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                      0.3137066458778873, 0.2223810344533745, 0.2223810344533745,
                                      0.1012285362903763, 0.1012285362903763};

template <typename F> double gaussLegendre(const F& f, double a, double b)
{
    const double h = 0.5 * (b - a), m = 0.5 * (a + b);
    double s = 0.0;
    for (int i = 0; i < 8; ++i)
        s += kGaussW[i] * f(m + h * kGaussX[i]);
    return s * h;
}

// Halves [a, b] until the halves' sum agrees with whole (the rule over
// [a, b]) within tol, or maxDepth halvings were made.
template <typename F>
double adaptiveIntegral(const F& f, double a, double b, double whole, double tol, int maxDepth, int depth = 0)
{
    const double m = 0.5 * (a + b);
    const double l = gaussLegendre(f, a, m), r = gaussLegendre(f, m, b);
    if (depth >= maxDepth || std::fabs(l + r - whole) <= tol)
        return l + r;
    return adaptiveIntegral(f, a, m, l, 0.5 * tol, maxDepth, depth + 1)
        + adaptiveIntegral(f, m, b, r, 0.5 * tol, maxDepth, depth + 1);
}

// As adaptiveIntegral, but a piece [a, b] is never asked to agree closer
// than floorPerUnit * (b - a): below that the integrand's rounding noise
// decides, and halving further only repeats the noise. The evaluation count
// is also bounded: at most 2^maxDepth pieces of 16 evaluations.
template <typename F>
double adaptiveIntegralFloor(const F& f, double a, double b, double whole, double tol, double floorPerUnit,
                             int maxDepth, int depth = 0)
{
    const double m = 0.5 * (a + b);
    const double l = gaussLegendre(f, a, m), r = gaussLegendre(f, m, b);
    const double err = std::fabs(l + r - whole);
    if (depth >= maxDepth || err <= tol || err <= floorPerUnit * (b - a) || !std::isfinite(err))
        return l + r;
    return adaptiveIntegralFloor(f, a, m, l, 0.5 * tol, floorPerUnit, maxDepth, depth + 1)
        + adaptiveIntegralFloor(f, m, b, r, 0.5 * tol, floorPerUnit, maxDepth, depth + 1);
}

// Gauss-Legendre length of the curve over [a, b], adaptive per span. The
// tolerance is relative to each span's length, but never finer than the
// rounding of the span's coordinates allows.
double arcLength(const std::vector<double>& U, const std::vector<Hp>& P, int p, double a, double b,
                 double relTol = 1e-12);

} // namespace iwk
