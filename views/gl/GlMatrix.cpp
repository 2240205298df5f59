/*
 * Builds the column-major matrices of the fixed-function pipeline, multiplies and inverts them,
 * and carries points between object and window space. project applies the model matrix, then the
 * projection, divides by w and scales into the viewport; unproject runs that path backwards
 * through one inverse of the combined matrix. The functions share no state, and those that can
 * fail return false before writing their results.
 */
#include "views/gl/GlMatrix.h"

#include <algorithm>
#include <cmath>

namespace glm4 {

GlMat identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The product applies b to a point first, then a: multiply(translation(5, 0, 0), scaling(2, 2, 2))
// takes x = 1 to 2 and then to 7.
GlMat multiply(const GlMat& a, const GlMat& b)
{
    // A separate result, so that a and b stay intact while it is summed.
    GlMat r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

GlMat translation(double x, double y, double z)
{
    GlMat m = identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

GlMat scaling(double x, double y, double z)
{
    GlMat m = identity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

GlMat rotation(double degrees, double x, double y, double z)
{
    const double len = std::sqrt(x * x + y * y + z * z);
    // An axis of no length has no direction to divide by; it counts as no turn.
    if (len == 0)
        return identity();
    x /= len;
    y /= len;
    z /= len;
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a), t = 1 - c;
    // Each line here is one column, the image of an axis: 90 degrees about z gives a first column
    // of (0, 1, 0), so x turns onto y.
    return {x * x * t + c,     y * x * t + z * s, x * z * t - y * s, 0,
            x * y * t - z * s, y * y * t + c,     y * z * t + x * s, 0,
            x * z * t + y * s, y * z * t - x * s, z * z * t + c,     0,
            0,                 0,                 0,                 1};
}

// Each pair of bounds must differ, as their difference is a divisor. With l = 0 and r = 800, m[0]
// is 0.0025 and m[12] is -1, so x = 800 lands on 1.
GlMat ortho(double l, double r, double b, double t, double n, double f)
{
    GlMat m = identity();
    m[0] = 2 / (r - l);
    m[5] = 2 / (t - b);
    m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    return m;
}

GlMat perspective(double fovy, double aspect, double n, double f)
{
    // Dividing by 360 rather than 180 halves the angle: a fovy of 90 gives tan 45 degrees, so cot
    // = 1.
    const double cot = 1.0 / std::tan(fovy / 360.0 * M_PI);
    GlMat m{};
    m[0] = cot / aspect;
    m[5] = cot;
    m[10] = -(f + n) / (f - n);
    // Makes the clip w the distance in front of the eye (-z), which the later division needs;
    // m[15] must stay 0 for it.
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    return m;
}

bool invert(const GlMat& m, GlMat& out)
{
    // Cofactors are gathered here first, so out may be the same matrix as m.
    GlMat inv;
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The first row of the cofactors times the first column of m.
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Only an exact zero is refused, since small scales have tiny determinants: a uniform 0.001
    // gives about 1e-9 and still inverts.
    if (det == 0)
        return false;
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] / det;
    return true;
}

namespace {
// in and out must be different arrays, as in is read again for every row.
void transform(const double* m, const double in[4], double out[4])
{
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}
} // namespace

bool project(double x, double y, double z, const double* model, const double* proj,
             const int* viewport, double* wx, double* wy, double* wz)
{
    const double p[4] = {x, y, z, 1};
    double e[4], c[4];
    transform(model, p, e);
    transform(proj, e, c);
    // A point in the eye's plane under perspective has no window position. One behind the eye has
    // a negative w and still passes.
    if (c[3] == 0)
        return false;
    // To -1..1, then to the window: nx = 0.5 in a viewport 800 wide from 0 gives 800 * 1.5 / 2 =
    // 600.
    const double nx = c[0] / c[3], ny = c[1] / c[3], nz = c[2] / c[3];
    *wx = viewport[0] + viewport[2] * (nx + 1) / 2;
    *wy = viewport[1] + viewport[3] * (ny + 1) / 2;
    *wz = (nz + 1) / 2;
    return true;
}

bool unproject(double wx, double wy, double wz, const double* model, const double* proj,
               const int* viewport, double* x, double* y, double* z)
{
    GlMat pm, mp;
    std::copy(proj, proj + 16, pm.begin());
    GlMat mm;
    std::copy(model, model + 16, mm.begin());
    // Projection on the left, matching the order in which project applies the two.
    if (!invert(multiply(pm, mm), mp))
        return false;
    if (viewport[2] == 0 || viewport[3] == 0)
        return false;
    // Undoes the viewport step of project: wx = 600 of 800 gives 0.75 * 2 - 1 = 0.5.
    const double in[4] = {(wx - viewport[0]) / viewport[2] * 2 - 1, (wy - viewport[1]) / viewport[3] * 2 - 1,
                          wz * 2 - 1, 1};
    double out[4];
    transform(mp.data(), in, out);
    // The inverse leaves a w of its own, which must be divided out to get the object point.
    if (out[3] == 0)
        return false;
    *x = out[0] / out[3];
    *y = out[1] / out[3];
    *z = out[2] / out[3];
    return true;
}

} // namespace glm4
