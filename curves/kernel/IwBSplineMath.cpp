/*
 * Spline arithmetic on bare knot and pole vectors, where a pole holds x, y and z already
 * multiplied by its weight w. Evaluation runs from findSpan through basisDerivs to a weighted sum
 * of p + 1 poles, and the division by w comes last. The Bezier routines cut the curve span by span
 * through spanBezier, which arcLength also uses to integrate speed, while collocate goes the other
 * way and solves for poles. Knots must be in ascending order, with P.size() + p + 1 of them. The
 * only shared state is a per-thread evaluation counter.
 */
#include "curves/kernel/IwBSplineMath.h"

#include <algorithm>
#include <cmath>

namespace iwk {

namespace {
// Sizes the stack arrays below, which are indexed up to the degree. bezierPiecesIn and collocate
// check it; callers of the other functions must keep p at or below it.
constexpr int kMaxDegree = 15;
}

// Returns s in p..n with U[s] < U[s + 1], provided the domain has such a span; a u outside the
// domain gets the nearest end span. At an interior knot fromLeft picks the side: with p = 2, U =
// {0,0,0,1,2,2,2} and u = 1 the result is 3, or 2 from the left.
int findSpan(const std::vector<double>& U, int p, int n, double u, bool fromLeft)
{
    const double lo = U[p], hi = U[n + 1];
    auto firstSpan = [&] {
        int s = p;
        while (s < n && !(U[s] < U[s + 1]))
            ++s;
        return s;
    };
    auto lastSpan = [&] {
        int s = n;
        while (s > p && !(U[s] < U[s + 1]))
            --s;
        return s;
    };
    // The negated comparison also sends a NaN here, so the bisection below only sees values
    // strictly inside the domain.
    if (!(u > lo))
        return firstSpan();
    if (!(u < hi))
        return lastSpan();
    int a = p, b = n + 1;
    if (!fromLeft) {
        // U[a] <= u < U[b]
        while (b - a > 1) {
            int m = (a + b) / 2;
            if (u < U[m])
                b = m;
            else
                a = m;
        }
    } else {
        // U[a] < u <= U[b]
        while (b - a > 1) {
            int m = (a + b) / 2;
            if (u <= U[m])
                b = m;
            else
                a = m;
        }
    }
    return a;
}

// The basis functions of degree p (a template argument where it is a
// constant, so that the small loops unroll: the same operations in the
// same order either way) and their first nd derivatives at u in span.
template <int Fixed>
void basisDerivsOf(const std::vector<double>& U, int degree, int span, double u, int nd, double* out)
{
    const int p = Fixed >= 0 ? Fixed : degree;
    // The diagonal and the part above it hold basis values, ndu[r][j] being function r of degree
    // j; the part below holds the knot differences that the derivative pass divides by again.
    double ndu[kMaxDegree + 1][kMaxDegree + 1];
    double left[kMaxDegree + 1], right[kMaxDegree + 1];
    double a[2][kMaxDegree + 1];
    const int w = p + 1;
    // Rows for orders above p are never written later, so this clearing is what makes those
    // derivatives zero.
    for (int k = 0; k <= nd; ++k)
        for (int j = 0; j <= p; ++j)
            out[k * w + j] = 0.0;

    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            // This knot difference always contains the interval [U[span], U[span + 1]], so it is
            // non-zero as long as span is not empty.
            ndu[j][r] = right[r + 1] + left[j - r];
            double temp = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (int j = 0; j <= p; ++j)
        out[j] = ndu[j][p];
    const int n = std::min(nd, p);
    for (int r = 0; r <= p; ++r) {
        // Two rows of a take turns: s1 holds the coefficients of order k - 1, s2 receives those of
        // order k.
        int s1 = 0, s2 = 1;
        a[0][0] = 1.0;
        for (int k = 1; k <= n; ++k) {
            double d = 0.0;
            int rk = r - k, pk = p - k;
            if (r >= k) {
                a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
                d = a[s2][0] * ndu[rk][pk];
            }
            // j1 and j2 keep the row index rk + j inside the triangle of degree pk, since
            // functions outside it are zero and have no entry.
            int j1 = rk >= -1 ? 1 : -rk;
            int j2 = (r - 1 <= pk) ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
                d += a[s2][k] * ndu[r][pk];
            }
            out[k * w + r] = d;
            std::swap(s1, s2);
        }
    }
    // The loop above leaves out the factor p(p - 1)...(p - k + 1). For p = 3 the rows are scaled
    // by 3, 6 and 6.
    double f = p;
    for (int k = 1; k <= n; ++k) {
        for (int j = 0; j <= p; ++j)
            out[k * w + j] *= f;
        f *= (p - k);
    }
}

// Degrees 1 to 3 get a compile-time degree; the rest pass -1, which makes the template read the
// run-time one. The array out needs (nd + 1)(p + 1) places, one row per order.
void basisDerivs(const std::vector<double>& U, int p, int span, double u, int nd, double* out)
{
    switch (p) {
    case 1:
        return basisDerivsOf<1>(U, p, span, u, nd, out);
    case 2:
        return basisDerivsOf<2>(U, p, span, u, nd, out);
    case 3:
        return basisDerivsOf<3>(U, p, span, u, nd, out);
    default:
        return basisDerivsOf<-1>(U, p, span, u, nd, out);
    }
}

namespace {
// One counter per thread, so counting needs no lock, and evaluationCount reports only the calling
// thread's work. The speed samples of spanLength count too.
thread_local unsigned long long t_evaluations = 0;
}

unsigned long long evaluationCount() { return t_evaluations; }

// Writes the point and its derivatives up to order nd, at most 3, into out[0..nd]. At a knot where
// the curve is not smooth, fromLeft selects which one-sided derivatives come back.
void evaluate(const std::vector<double>& U, const std::vector<Hp>& P, int p, double u, int nd,
              bool fromLeft, IwVector3d* out)
{
    ++t_evaluations;
    const int n = int(P.size()) - 1;
    const int span = findSpan(U, p, n, u, fromLeft);
    double N[4 * (kMaxDegree + 1)];
    nd = std::min(nd, 3);
    basisDerivs(U, p, span, u, nd, N);
    Hp A[4];
    for (int k = 0; k <= nd; ++k) {
        Hp s(0, 0, 0, 0);
        const double* row = N + k * (p + 1);
        for (int j = 0; j <= p; ++j) {
            const Hp& q = P[span - p + j];
            double b = row[j];
            s.x += b * q.x; s.y += b * q.y; s.z += b * q.z; s.w += b * q.w;
        }
        A[k] = s;
    }
    static const double binom[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    for (int k = 0; k <= nd; ++k) {
        IwVector3d v(A[k].x, A[k].y, A[k].z);
        // Quotient rule for A / w, solved for the highest derivative: order 2 is (A2 - 2 w1 C1 -
        // w2 C0) / w. It reads the finished lower orders in out, so k must ascend.
        for (int i = 1; i <= k; ++i)
            v -= out[k - i] * (binom[k][i] * A[i].w);
        out[k] = v / A[0].w;
    }
}

// Compares exactly: a knot that differs in the last bit counts as another knot.
int multiplicity(const std::vector<double>& U, double u)
{
    return int(std::count(U.begin(), U.end(), u));
}

// Adds u up to r times without changing the curve's shape. Nothing happens unless u lies strictly
// inside the domain.
void insertKnot(std::vector<double>& U, std::vector<Hp>& P, int p, double u, int r)
{
    const int n = int(P.size()) - 1;
    const int m = int(U.size()) - 1;
    if (!(u > U[p] && u < U[n + 1]))
        return;
    // Searching from the right makes k the last index that holds u, which the copying and the s
    // offsets below depend on.
    const int k = findSpan(U, p, n, u, false);
    const int s = multiplicity(U, u);
    // Caps the total multiplicity at p: with p = 3, a knot already present once and r = 3, only
    // two are added.
    if (r + s > p)
        r = p - s;
    if (r <= 0)
        return;
    std::vector<double> UQ(U.size() + r);
    std::vector<Hp> Q(P.size() + r);
    for (int i = 0; i <= k; ++i)
        UQ[i] = U[i];
    for (int i = 1; i <= r; ++i)
        UQ[k + i] = u;
    for (int i = k + 1; i <= m; ++i)
        UQ[i + r] = U[i];
    // Poles up to k - p and from k - s on are not affected by the insertion; the second group only
    // moves up by r.
    for (int i = 0; i <= k - p; ++i)
        Q[i] = P[i];
    for (int i = k - s; i <= n; ++i)
        Q[i + r] = P[i];
    std::vector<Hp> R(p - s + 1);
    for (int i = 0; i <= p - s; ++i)
        R[i] = P[k - p + i];
    int L = 0;
    for (int j = 1; j <= r; ++j) {
        L = k - p + j;
        for (int i = 0; i <= p - j - s; ++i) {
            // U[L + i] stays below u because L + i is at most k - s, before the copies of u, and
            // U[i + k + 1] lies above u. The divisor is therefore positive and alpha is between 0
            // and 1.
            double alpha = (u - U[L + i]) / (U[i + k + 1] - U[L + i]);
            R[i] = R[i + 1] * alpha + R[i] * (1.0 - alpha);
        }
        // Each round shortens R by one and fixes its two outer values as final poles; what remains
        // after the last round fills the middle.
        Q[L] = R[0];
        Q[k + r - j - s] = R[p - j - s];
    }
    L = k - p + r;
    for (int i = L + 1; i < k - s; ++i)
        Q[i] = R[i - L];
    // Swapped only now, because the loops above still read the old knots and poles.
    U.swap(UQ);
    P.swap(Q);
}

// Merges equal neighbours only, so it relies on sorted knots: {0, 0, 1} gives knots {0, 1} and
// multiplicities {2, 1}.
void distinctKnots(const std::vector<double>& U, std::vector<double>& knots, std::vector<int>& mults)
{
    knots.clear();
    mults.clear();
    for (double u : U) {
        if (!knots.empty() && knots.back() == u)
            ++mults.back();
        else {
            knots.push_back(u);
            mults.push_back(1);
        }
    }
}

void spanBezier(const std::vector<double>& U, const std::vector<Hp>& P, int p, int s, std::vector<Hp>& out)
{
    // The k-th Bezier pole of [a, b] is the blossom at (a^(p-k), b^k), found
    // with the de Boor scheme on the span's own p + 1 poles.
    const double a = U[size_t(s)], b = U[size_t(s) + 1];
    out.resize(size_t(p) + 1);
    Hp d[kMaxDegree + 1];
    for (int k = 0; k <= p; ++k) {
        // Reloaded for every k, since the rounds below overwrite d.
        for (int j = 0; j <= p; ++j)
            d[j] = P[size_t(s - p + j)];
        for (int r = 1; r <= p; ++r) {
            // The first p - k rounds use a and the last k use b. For p = 3 and k = 1 that is a, a,
            // b.
            const double u = r <= p - k ? a : b;
            // Runs downwards so that d[j - 1] still holds the previous round's value.
            for (int j = p; j >= r; --j) {
                const int i = s - p + j;
                // lo is at or before a and hi at or after b, so the divisor is non-zero whenever
                // span s is not empty.
                const double lo = U[size_t(i)], hi = U[size_t(i + p + 1 - r)];
                const double alpha = (u - lo) / (hi - lo);
                d[j] = d[j - 1] * (1.0 - alpha) + d[j] * alpha;
            }
        }
        out[size_t(k)] = d[p];
    }
}

std::vector<BezierPiece> bezierPieces(const std::vector<double>& U, const std::vector<Hp>& P, int p)
{
    const int n = int(P.size()) - 1;
    return bezierPiecesIn(U, P, p, U[size_t(p)], U[size_t(n) + 1]);
}

// Clips [a, b] to the domain and returns the pieces in ascending order, each with control points
// for exactly its own [t0, t1]. An empty range or an unsupported degree gives no pieces.
std::vector<BezierPiece> bezierPiecesIn(const std::vector<double>& U, const std::vector<Hp>& P, int p, double a,
                                        double b)
{
    std::vector<BezierPiece> pieces;
    const int n = int(P.size()) - 1;
    if (n < p || p < 1 || p > kMaxDegree)
        return pieces;
    a = std::max(a, U[size_t(p)]);
    b = std::min(b, U[size_t(n) + 1]);
    if (!(b > a))
        return pieces;
    // Searching a from the right and b from the left avoids touching a neighbour when a limit
    // falls on a knot: with knots 0, 1, 2 the range [1, 2] starts in the span from 1.
    const int first = findSpan(U, p, n, a, false), last = findSpan(U, p, n, b, true);
    for (int s = first; s <= last; ++s) {
        if (!(U[size_t(s)] < U[size_t(s) + 1]))
            continue;
        BezierPiece piece;
        piece.t0 = U[size_t(s)];
        piece.t1 = U[size_t(s) + 1];
        spanBezier(U, P, p, s, piece.cp);
        std::vector<Hp> l, r;
        if (a > piece.t0) {
            splitBezier(piece.cp, (a - piece.t0) / (piece.t1 - piece.t0), l, r);
            piece.cp.swap(r);
            // t0 has to move before the cut at b, whose fraction is measured on what is left. For
            // the span [0, 4] and the range [1, 3] the cuts are at 1/4 and then 2/3.
            piece.t0 = a;
        }
        if (b < piece.t1) {
            splitBezier(piece.cp, (b - piece.t0) / (piece.t1 - piece.t0), l, r);
            piece.cp.swap(l);
            piece.t1 = b;
        }
        if (piece.t1 > piece.t0)
            pieces.push_back(std::move(piece));
    }
    return pieces;
}

namespace {

// Appends the roots of the polynomial with Bernstein coefficients c over [a, b]; zero is an
// absolute tolerance. Results may be unordered and repeated, since both halves of a split report a
// root at their common end.
void rootsRec(const std::vector<double>& c, double a, double b, int depth, double zero,
              std::vector<double>& out)
{
    double mn = *std::min_element(c.begin(), c.end());
    double mx = *std::max_element(c.begin(), c.end());
    // The polynomial stays between its smallest and largest coefficient, so here it cannot reach
    // zero.
    if (mn > zero || mx < -zero)
        return;
    if (std::fabs(c.front()) <= zero)
        out.push_back(a);
    if (std::fabs(c.back()) <= zero)
        out.push_back(b);
    if (mn >= -zero && mx <= zero)
        return; // vanishes on the whole piece: no isolated root
    int changes = 0;
    for (size_t i = 1; i < c.size(); ++i)
        if ((c[i - 1] < 0) != (c[i] < 0))
            ++changes;
    // Sign changes bound the number of roots and share its parity, so one change means one root.
    // Both ends must also exceed the tolerance, or a root already reported at an end could be
    // found again.
    const bool bracketed = (c.front() < -zero && c.back() > zero) || (c.front() > zero && c.back() < -zero);
    if (changes == 1 && bracketed) {
        // Exactly one root: Illinois false position on the local polynomial.
        double lo = 0, hi = 1, flo = c.front(), fhi = c.back();
        int side = 0;
        double s = 0.5;
        for (int it = 0; it < 200; ++it) {
            // The secant point: flo = -1 and fhi = 3 give s = 0.25. If rounding puts it outside
            // the bracket, the midpoint takes its place.
            s = (lo * fhi - hi * flo) / (fhi - flo);
            if (!(s > lo && s < hi))
                s = 0.5 * (lo + hi);
            double fs = evalBezier(c, s);
            if (fs == 0.0 || (hi - lo) * (b - a) < 1e-15 * (1.0 + std::fabs(a)))
                break;
            if ((fs < 0) == (flo < 0)) {
                lo = s;
                flo = fs;
                // When the same end moves twice running, halving the value kept at the other end
                // pulls the next point towards it; otherwise that end could stay put and
                // convergence would be slow.
                if (side == -1)
                    fhi *= 0.5;
                side = -1;
            } else {
                hi = s;
                fhi = fs;
                if (side == 1)
                    flo *= 0.5;
                side = 1;
            }
        }
        out.push_back(a + s * (b - a));
        return;
    }
    if (changes == 0)
        return;
    // Touching roots may never isolate by sign changes. Starting from [0, 1], halving brings the
    // width below 1e-14 at depth 47, and the midpoint is then taken as the root.
    if (depth > 50 || b - a < 1e-14) {
        out.push_back(0.5 * (a + b));
        return;
    }
    std::vector<double> l, r;
    splitBezier(c, 0.5, l, r);
    double m = 0.5 * (a + b);
    rootsRec(l, a, m, depth + 1, zero, out);
    rootsRec(r, m, b, depth + 1, zero, out);
}

} // namespace

// eps is relative to the largest coefficient, so scaling c does not change the roots. All-zero or
// empty input returns no roots.
std::vector<double> bernsteinRoots(const std::vector<double>& c, double eps)
{
    double scale = 0;
    for (double v : c)
        scale = std::max(scale, std::fabs(v));
    std::vector<double> out;
    if (scale == 0.0)
        return out;
    rootsRec(c, 0.0, 1.0, 0, eps * scale, out);
    std::sort(out.begin(), out.end());
    std::vector<double> uniq;
    // Drops repeats within 1e-10 of the last root kept, which works because the list is sorted.
    for (double r : out)
        if (uniq.empty() || r - uniq.back() > 1e-10)
            uniq.push_back(r);
    return uniq;
}

// Finds poles such that, for each condition, the derivative of the given order at c.u equals
// c.value, in homogeneous coordinates. There must be as many conditions as poles: 4 conditions on
// a cubic need 8 knots. P may be partly overwritten when the result is false.
bool collocate(const std::vector<double>& U, int p, const std::vector<Condition>& cond, std::vector<Hp>& P)
{
    // Row r holds the basis values of condition r, non-zero only in the
    // p + 1 columns of its span: a band matrix, solved by Gaussian
    // elimination with partial pivoting in O(n p^2) (a general sparse
    // solver spends most of its time setting up its workspace here).
    const int n = int(cond.size());
    if (n == 0 || int(U.size()) != n + p + 1 || p > kMaxDegree)
        return false;
    std::vector<int> first(size_t(n), 0);
    std::vector<double> rows(size_t(n) * size_t(p + 1), 0.0);
    std::vector<Hp> rhs(static_cast<size_t>(n));
    int kl = 0, ku = 0;
    double N[4 * (kMaxDegree + 1)];
    for (int r = 0; r < n; ++r) {
        const Condition& c = cond[size_t(r)];
        const int span = findSpan(U, p, n - 1, c.u, false);
        const int ord = std::min(c.order, 3);
        basisDerivs(U, p, span, c.u, ord, N);
        first[size_t(r)] = span - p;
        for (int j = 0; j <= p; ++j) {
            const double v = N[ord * (p + 1) + j];
            rows[size_t(r) * size_t(p + 1) + size_t(j)] = v;
            if (v != 0.0) {
                // The band is measured from the non-zero entries, so conditions may come in any
                // order, but ascending parameters keep it narrow and the solve fast.
                kl = std::max(kl, r - (span - p + j));
                ku = std::max(ku, span - p + j - r);
            }
        }
        rhs[size_t(r)] = c.value;
    }
    // Band storage: row i keeps the columns i - kl .. i + kl + ku (room for
    // the fill that row exchanges bring).
    const int w = 2 * kl + ku + 1;
    std::vector<double> a(size_t(n) * size_t(w), 0.0);
    // Valid only for columns i - kl to i + kl + ku. With kl = 1 and ku = 2 a row has 5 places and
    // its diagonal is at place 1.
    auto at = [&](int i, int j) -> double& { return a[size_t(i) * size_t(w) + size_t(j - i + kl)]; };
    for (int r = 0; r < n; ++r)
        for (int j = 0; j <= p; ++j) {
            const double v = rows[size_t(r) * size_t(p + 1) + size_t(j)];
            const int col = first[size_t(r)] + j;
            if (v != 0.0 && col >= 0 && col < n)
                at(r, col) = v;
        }
    for (int k = 0; k < n; ++k) {
        const int last = std::min(n - 1, k + kl);
        int m = k;
        for (int i = k + 1; i <= last; ++i)
            if (std::fabs(at(i, k)) > std::fabs(at(m, k)))
                m = i;
        // Stops on a zero pivot, meaning a singular system, and on a NaN, for which the comparison
        // is also false.
        if (!(std::fabs(at(m, k)) > 0.0))
            return false;
        // A row exchanged up from k + kl can reach this far right, past the original ku.
        const int right = std::min(n - 1, k + kl + ku);
        if (m != k) {
            for (int j = k; j <= right; ++j)
                std::swap(at(k, j), at(m, j));
            std::swap(rhs[size_t(k)], rhs[size_t(m)]);
        }
        const double pivot = at(k, k);
        for (int i = k + 1; i <= last; ++i) {
            const double f = at(i, k) / pivot;
            if (f == 0.0)
                continue;
            at(i, k) = 0.0;
            for (int j = k + 1; j <= right; ++j)
                at(i, j) -= f * at(k, j);
            rhs[size_t(i)] += rhs[size_t(k)] * -f;
        }
    }
    P.resize(size_t(n));
    for (int k = n - 1; k >= 0; --k) {
        Hp x = rhs[size_t(k)];
        const int right = std::min(n - 1, k + kl + ku);
        for (int j = k + 1; j <= right; ++j)
            x += P[size_t(j)] * -at(k, j);
        const double d = at(k, k);
        P[size_t(k)] = Hp(x.x / d, x.y / d, x.z / d, x.w / d);
        // A tiny pivot passes the test above but can still overflow here, so each pole is checked
        // before it feeds the next ones.
        if (!std::isfinite(P[size_t(k)].x) || !std::isfinite(P[size_t(k)].y) || !std::isfinite(P[size_t(k)].z)
            || !std::isfinite(P[size_t(k)].w))
            return false;
    }
    return true;
}

namespace {

// Length of the curve over [a, b] inside span s.
double spanLength(const std::vector<double>& U, const std::vector<Hp>& P, int p, int s, double a, double b,
                  double tol)
{
    // The speed from the span's own Bezier form and its hodograph: no knot
    // search, no basis functions.
    std::vector<Hp> cp;
    std::vector<Hp> hodo(static_cast<size_t>(p));
    spanBezier(U, P, p, s, cp);
    const double u0 = U[size_t(s)], u1 = U[size_t(s) + 1];
    // Dividing by the span width makes this the derivative in u rather than in the local fraction
    // f, so integrating over u gives a length.
    for (int i = 0; i < p; ++i)
        hodo[size_t(i)] = (cp[size_t(i) + 1] - cp[size_t(i)]) * (double(p) / (u1 - u0));
    auto speed = [&](double u) {
        ++t_evaluations;
        const double f = (u - u0) / (u1 - u0);
        const Hp h = evalBezier(cp, f), d = evalBezier(hodo, f);
        const double w = h.w;
        const IwVector3d v((d.x - h.x / w * d.w) / w, (d.y - h.y / w * d.w) / w, (d.z - h.z / w * d.w) / w);
        return v.Length();
    };
    // Rounding noise of the speed: the span's poles are known to about one
    // unit in the last place of their largest coordinate, and the derivative
    // magnifies that by about p / (span width), more where weights vary.
    double big = 0, wMin = 1e300, wMax = 0;
    for (int i = s - p; i <= s; ++i) {
        const Hp& h = P[size_t(i)];
        const IwVector3d q = h.point();
        big = std::max({big, std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)});
        wMin = std::min(wMin, std::fabs(h.w));
        wMax = std::max(wMax, std::fabs(h.w));
    }
    const double width = U[size_t(s) + 1] - U[size_t(s)];
    // The guard avoids dividing by a zero weight.
    const double ratio = wMin > 0 ? wMax / wMin : 1.0;
    const double noise = 256.0 * 2.220446049250313e-16 * big * double(p) * ratio * ratio / width;
    const double whole = gaussLegendre(speed, a, b);
    // The first Gauss estimate turns the relative tolerance into an absolute one; 1e-300 keeps it
    // above zero for a span of no length when tol is positive.
    return adaptiveIntegralFloor(speed, a, b, whole, tol * std::max(whole, 1e-300), noise, 14);
}

} // namespace

// Sums the spans separately because speed can jump at a knot. Parts of [a, b] outside the domain
// add nothing, and a reversed, empty or NaN range gives 0.
double arcLength(const std::vector<double>& U, const std::vector<Hp>& P, int p, double a, double b,
                 double relTol)
{
    if (!(b > a))
        return 0.0;
    const int n = int(P.size()) - 1;
    double total = 0.0;
    for (int s = p; s <= n; ++s) {
        double lo = std::max(a, U[s]), hi = std::min(b, U[s + 1]);
        if (!(hi > lo))
            continue;
        // Equal weights are required, since unequal ones make the speed vary even along a straight
        // line.
        if (p == 1 && P[s - 1].w == P[s].w) {
            // A straight span runs at constant speed: its length is exact, so
            // that a line in arc length ends exactly at its length.
            const double chord = P[s].point().DistanceBetween(P[s - 1].point());
            // A full span returns the chord itself, free of the rounding of a multiply and divide.
            // A partial one is proportional: chord 10 over [0, 4] gives 5 for [1, 3].
            total += hi - lo == U[s + 1] - U[s] ? chord : chord * (hi - lo) / (U[s + 1] - U[s]);
            continue;
        }
        total += spanLength(U, P, p, s, lo, hi, relTol);
    }
    return total;
}

} // namespace iwk
