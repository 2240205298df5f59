#include "foundation/math/FitSpline.h"

#include <cmath>
#include <vector>

namespace {

typedef Point3d<double> P3;

const double weight[3] = {0.1, 0.6, 0.3};

double dot2(const P3& a, const P3& b) { return a.x * b.x + a.y * b.y; }

bool isZero(const P3& p) { return p.x == 0 && p.y == 0 && p.z == 0; }

// De Casteljau's steps for one degree, written out so that the fit's
// passes over every point of a long run inline them.
inline P3 lerp(const P3& a, const P3& b, double t) { return a * (1 - t) + b * t; }

inline P3 bezier3(const P3* c, double t)
{
    const P3 a = lerp(c[0], c[1], t), b = lerp(c[1], c[2], t), d = lerp(c[2], c[3], t);
    return lerp(lerp(a, b, t), lerp(b, d, t), t);
}

inline P3 bezier2(const P3* c, double t) { return lerp(lerp(c[0], c[1], t), lerp(c[1], c[2], t), t); }

} // namespace

double distance2(const P3& p, const P3& q) { return std::hypot(q.x - p.x, q.y - p.y); }

P3 normalize2(const P3& p)
{
    const double len = std::hypot(p.x, p.y);
    return len == 0 ? p : P3(p.x / len, p.y / len, p.z);
}

double magnitude2(const P3& p) { return std::hypot(p.x, p.y); }

P3 calcBezier(int degree, const P3* ctrl, double t)
{
    switch (degree) {
    case 3:
        return bezier3(ctrl, t);
    case 2:
        return bezier2(ctrl, t);
    case 1:
        return lerp(ctrl[0], ctrl[1], t);
    default:
        return ctrl[0];
    }
}

P3 calcTangent(const QVector<P3>& run, int i)
{
    const int n = int(run.size());
    P3 sum;
    P3 before = run[i], after = run[i];
    for (int j = 1; j <= 3; ++j) {
        if (i - j >= 0) {
            before = run[i - j];
        } else {
            // Continue the run by point reflection through its first point.
            const int m = j - i;
            if (m <= n - 1)
                before = run[0] * 2.0 - run[m];
        }
        if (i + j <= n - 1) {
            after = run[i + j];
        } else {
            const int m = i + j - (n - 1);
            if (n - 1 - m >= 0)
                after = run[n - 1] * 2.0 - run[n - 1 - m];
        }
        if (before.x != after.x || before.y != after.y)
            sum += normalize2(after - before) * weight[j - 1];
    }
    return normalize2(sum);
}

namespace {

// The straight-line test of the run P[0..k]: each inner point's deviation
// from the point at the same distance along the chord. True (with the
// deviations in err) when none strays beyond the line tolerance.
bool straightRun(const QVector<P3>& P, int k, double lineTolerance, ErrorStruct* err)
{
    const P3& p0 = P[0];
    const P3 dir = normalize(P[k] - p0);
    double maxD = 0, sum = 0, sum2 = 0;
    int index = k - 1;
    for (int i = 1; i < k; ++i) {
        const double e = distance(p0, P[i]);
        const double d = distance(P[i], p0 + dir * e);
        if (d > lineTolerance)
            return false;
        if (d >= maxD) {
            maxD = d;
            index = i;
        }
        sum += d;
        sum2 += d * d;
    }
    *err = {maxD, sum / (k - 1), std::sqrt(sum2 / (k - 1)), index};
    return true;
}

// The cubic from P[0] along t1 to P[k] along t2 whose inner control points
// fit the points at parameters t best in the least-squares sense (its
// depth runs linearly).
void cubicThrough(const QVector<P3>& P, int k, const std::vector<double>& t, const P3& t1, const P3& t2, P3* ctrl)
{
    const P3& p0 = P[0];
    const P3& pk = P[k];
    double C11 = 0, C12 = 0, C22 = 0, X1 = 0, X2 = 0;
    for (int i = 0; i <= k; ++i) {
        const double s = t[i], r1 = 1 - s;
        const double B0 = r1 * r1 * r1, B1 = 3 * s * r1 * r1, B2 = 3 * s * s * r1, B3 = s * s * s;
        const P3 A1 = t1 * B1, A2 = t2 * B2;
        C11 += dot2(A1, A1);
        C12 += dot2(A1, A2);
        C22 += dot2(A2, A2);
        const P3 r = P[i] - (p0 * (B0 + B1) + pk * (B2 + B3));
        X1 += dot2(r, A1);
        X2 += dot2(r, A2);
    }
    double det = C11 * C22 - C12 * C12;
    if (det == 0)
        det = C11 * C22 * 1e-11;
    double al = 0, ar = 0;
    if (det != 0) {
        al = (X1 * C22 - X2 * C12) / det;
        ar = (C11 * X2 - C12 * X1) / det;
        if (al < 0 || ar < 0)
            al = ar = distance2(p0, pk) / 3;
    }
    if (det == 0 || (al == 0 && ar == 0)) {
        al = (X1 * C22 - X2 * C12) < 0 ? -1e-5 : 1e-5;
        ar = (C11 * X2 - C12 * X1) < 0 ? -1e-5 : 1e-5;
    }
    ctrl[0] = p0;
    ctrl[1] = p0 + t1 * al;
    ctrl[2] = pk + t2 * ar;
    ctrl[3] = pk;
    ctrl[1].z = p0.z + (pk.z - p0.z) * (1.0 / 3);
    ctrl[2].z = p0.z + (pk.z - p0.z) * (2.0 / 3);
}

// The deviations of the inner points from the cubic at their parameters.
ErrorStruct cubicDeviations(const QVector<P3>& P, int k, const std::vector<double>& t, const P3* ctrl)
{
    double maxD = 0, sum = 0, sum2 = 0;
    int index = k - 1;
    bool first = true;
    for (int i = 1; i < k; ++i) {
        const double d = distance(bezier3(ctrl, t[i]), P[i]);
        if (first || d >= maxD) {
            maxD = d;
            index = i;
            first = false;
        }
        sum += d;
        sum2 += d * d;
    }
    double mean = sum / (k - 1), rms = std::sqrt(sum2 / (k - 1));
    if (k == 2) {
        // One interior point: also check the curve between the
        // first two points.
        const P3 mid = (P[0] + P[1]) * 0.5;
        const double dm = distance(calcBezier(3, ctrl, (t[0] + t[1]) / 2), mid);
        if (dm > maxD) {
            maxD = mean = rms = dm;
            index = 1;
        }
    }
    return {maxD, mean, rms, index};
}

// One Newton-Raphson step on every parameter towards its point's foot on
// the cubic.
void newtonStep(const QVector<P3>& P, int k, std::vector<double>& t, const P3* ctrl)
{
    P3 d1[3], d2[2];
    for (int j = 0; j < 3; ++j)
        d1[j] = (ctrl[j + 1] - ctrl[j]) * 3.0;
    for (int j = 0; j < 2; ++j)
        d2[j] = (d1[j + 1] - d1[j]) * 2.0;
    for (int i = 0; i <= k; ++i) {
        const P3 Q = bezier3(ctrl, t[i]);
        const P3 Q1 = bezier2(d1, t[i]);
        const P3 Q2 = lerp(d2[0], d2[1], t[i]);
        const P3 diff = Q - P[i];
        const double num = dot2(diff, Q1);
        const double den = dot2(Q1, Q1) + dot2(diff, Q2);
        if (den != 0)
            t[i] -= num / den;
    }
}

// A cubic for the run P[0..k] (u: the distances along it), starting from
// chord-length parameters refined up to five times; true when one keeps
// within the error limit. On failure err names the worst point.
bool cubicRun(const QVector<P3>& P, int k, const std::vector<double>& u, std::vector<double>& t, const P3& t1,
              const P3& t2, double errorLimit, ErrorStruct* err, P3* ctrl)
{
    const double total = u[k];
    if (total == 0) {
        err->maxIndex = k - 1;
        return false;
    }
    for (int i = 0; i <= k; ++i)
        t[i] = u[i] / total;
    const double iterationError = 10 * errorLimit;
    for (int attempt = 0; attempt < 5; ++attempt) {
        cubicThrough(P, k, t, t1, t2, ctrl);
        *err = cubicDeviations(P, k, t, ctrl);
        if (err->maxError < errorLimit) {
            const double polygon
                = distance2(ctrl[0], ctrl[1]) + distance2(ctrl[1], ctrl[2]) + distance2(ctrl[2], ctrl[3]);
            if (k <= 2 && polygon / total > 5.0) {
                err->maxIndex = k - 1;
                return false;
            }
            return true;
        }
        if (err->maxError > iterationError)
            return false;
        newtonStep(P, k, t, ctrl);
    }
    return false;
}

} // namespace

int fitSpline(const QVector<P3>& P, int last, P3* tangent, double errorLimit, double lineTolerance,
              ErrorStruct* err, int* degree, P3* ctrl)
{
    int k = last;
    const P3 t1 = isZero(*tangent) ? calcTangent(P, 0) : *tangent;
    P3 t2 = -calcTangent(P, k);

    std::vector<double> u(size_t(k) + 1, 0.0);
    for (int i = 1; i <= k; ++i)
        u[i] = u[i - 1] + distance2(P[i - 1], P[i]);
    std::vector<double> t(size_t(k) + 1, 0.0);

    while (k != 1) {
        if (straightRun(P, k, lineTolerance, err)) {
            *degree = 1;
            ctrl[0] = P[0];
            ctrl[1] = P[k];
            *tangent = -t2;
            return k;
        }
        if (cubicRun(P, k, u, t, t1, t2, errorLimit, err, ctrl)) {
            *degree = 3;
            *tangent = -t2;
            return k;
        }
        // Shorten the run to its worst point.
        const int m = err->maxIndex;
        k = (m >= k || m < 1) ? k - 1 : m;
        t2 = -calcTangent(P, k);
    }

    *degree = 1;
    ctrl[0] = P[0];
    ctrl[1] = P[1];
    *tangent = -t2;
    return k;
}
