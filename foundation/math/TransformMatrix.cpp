/*
 * Implements a plain 3x3 matrix for column vectors, with arithmetic, rotation and mirror builders,
 * debug output and a file record. Callers give entries by rows while m holds them by columns, and
 * the constructors make that switch for the builders. Products, inverses and mapping are left to
 * the Matrix3 routines, which work on the column order directly. save() and load() also pass m
 * straight through, so the column order is part of the file format.
 */
#include "foundation/math/TransformMatrix.h"

#include "foundation/io/Fio.h"
#include "foundation/math/Matrix3.h"
#include "foundation/io/Magics.h"

#include <QtDebug>
#include <cmath>

TransformMatrix::TransformMatrix() : m{1, 0, 0, 0, 1, 0, 0, 0, 1} {}

TransformMatrix::TransformMatrix(double a11, double a12, double a13, double a21, double a22, double a23,
                                 double a31, double a32, double a33)
    : m{a11, a21, a31, a12, a22, a32, a13, a23, a33}
{
}

// Three arguments give neither a scale nor a translation: (1, 2, 3) yields the rows 1 2 3, 2 4 6
// and 3 6 9. Use scaleFactory() for a diagonal matrix.
TransformMatrix::TransformMatrix(double x, double y, double z)
    : TransformMatrix(x * x, x * y, x * z, y * x, y * y, y * z, z * x, z * y, z * z)
{
}

TransformMatrix::TransformMatrix(double angle, double x, double y, double z)
{
    const double len = std::sqrt(x * x + y * y + z * z);
    // Guards the division for a zero axis. x, y and z then stay 0, and the result is cos(angle) on
    // the diagonal and 0 elsewhere.
    if (len != 0) {
        x /= len;
        y /= len;
        z /= len;
    }
    // The formula below needs a unit axis. A quarter turn about z has c = 0, s = 1 and k = 1,
    // giving the rows 0 -1 0, 1 0 0 and 0 0 1, the same as RotZPos90 apart from rounding in the
    // cosine.
    const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    // n.n^T + cos.(I - n.n^T) + sin.[n]x
    *this = TransformMatrix(x * x * k + c, x * y * k - s * z, x * z * k + s * y,
                            y * x * k + s * z, y * y * k + c, y * z * k - s * x,
                            z * x * k - s * y, z * y * k + s * x, z * z * k + c);
}

TransformMatrix::~TransformMatrix() = default;

bool TransformMatrix::operator==(const TransformMatrix& b) const { return Matrix3::equal(m, b.m); }

TransformMatrix& TransformMatrix::operator+=(const TransformMatrix& b)
{
    for (int i = 0; i < 9; ++i)
        m[i] += b.m[i];
    return *this;
}

TransformMatrix& TransformMatrix::operator-=(const TransformMatrix& b)
{
    for (int i = 0; i < 9; ++i)
        m[i] -= b.m[i];
    return *this;
}

TransformMatrix& TransformMatrix::operator*=(double k)
{
    for (double& v : m)
        v *= k;
    return *this;
}

TransformMatrix& TransformMatrix::operator*=(const TransformMatrix& b)
{
    // The product is written over its own left operand, so Matrix3::multiply has to allow that
    // overlap.
    Matrix3::multiply(m, b.m, m);
    return *this;
}

Point3d<double> TransformMatrix::transform(const Point3d<double>& p) const
{
    double r[3];
    Matrix3::map(m, p.x, p.y, p.z, r);
    return Point3d<double>(r[0], r[1], r[2]);
}

double TransformMatrix::determinant() const { return Matrix3::determinant(m); }

TransformMatrix TransformMatrix::inverse() const
{
    TransformMatrix r;
    Matrix3::inverse(m, r.m);
    return r;
}

// Not an inverse transpose for surface normals: a scale of (2, -3, 0.5) becomes the diagonal 1,
// -1, 1, keeping the mirroring and dropping the sizes. A NaN entry fails both comparisons and
// becomes 0.
TransformMatrix TransformMatrix::normal() const
{
    TransformMatrix r;
    for (int i = 0; i < 9; ++i)
        r.m[i] = m[i] > 0 ? 1 : (m[i] < 0 ? -1 : 0);
    return r;
}

void TransformMatrix::print(const char* label) const
{
    qDebug("%s", label ? label : "TransformMatrix");
    qDebug("a11 = %f, a12 = %f, a13 = %f", at(0, 0), at(0, 1), at(0, 2));
    qDebug("a21 = %f, a22 = %f, a23 = %f", at(1, 0), at(1, 1), at(1, 2));
    qDebug("a31 = %f, a32 = %f, a33 = %f", at(2, 0), at(2, 1), at(2, 2));
}

bool TransformMatrix::save(Fio* f) const
{
    // Writing stops at the first failure and nothing is taken back, so a false result can leave
    // part of a record in the file.
    if (!f->writeInt(Magic::Tran) || !f->writeInt(MagicVersion::Tran))
        return false;
    for (double v : m)
        if (!f->writeFloat(v))
            return false;
    return true;
}

bool TransformMatrix::load(Fio* f, TransformMatrix* out)
{
    // Tested before any read, so a null target consumes nothing from f. The later failures return
    // without rewinding it.
    if (!out)
        return false;
    int magic = 0, version = 0;
    if (!f->readInt(magic) || !f->readInt(version))
        return false;
    // Lower version numbers are accepted and read with the same layout of nine values.
    if (magic != Magic::Tran || version > MagicVersion::Tran)
        return false;
    // Values are collected here first because a read can fail halfway through the nine.
    TransformMatrix r;
    for (double& v : r.m)
        if (!f->readFloat(v))
            return false;
    *out = r;
    return true;
}

TransformMatrix TransformMatrix::scaleFactory(double sx, double sy, double sz)
{
    return TransformMatrix(sx, 0, 0, 0, sy, 0, 0, 0, sz);
}

TransformMatrix TransformMatrix::factory(MatrixType t)
{
    // The quarter turns are written out as 0, 1 and -1, which avoids the tiny remainder that cos
    // of a rounded pi/2 leaves. Positive turns follow the right-hand rule: RotZPos90 sends (1, 0,
    // 0) to (0, 1, 0).
    switch (t) {
    case MatrixType::RotXNeg90:
        return TransformMatrix(1, 0, 0, 0, 0, 1, 0, -1, 0);
    case MatrixType::RotYNeg90:
        return TransformMatrix(0, 0, -1, 0, 1, 0, 1, 0, 0);
    case MatrixType::RotZNeg90:
        return TransformMatrix(0, 1, 0, -1, 0, 0, 0, 0, 1);
    case MatrixType::RotXPos90:
        return TransformMatrix(1, 0, 0, 0, 0, -1, 0, 1, 0);
    case MatrixType::RotYPos90:
        return TransformMatrix(0, 0, 1, 0, 1, 0, -1, 0, 0);
    case MatrixType::RotZPos90:
        return TransformMatrix(0, -1, 0, 1, 0, 0, 0, 0, 1);
    case MatrixType::RotX180:
        return scaleFactory(1, -1, -1);
    case MatrixType::RotY180:
        return scaleFactory(-1, 1, -1);
    case MatrixType::RotZ180:
        return scaleFactory(-1, -1, 1);
    case MatrixType::MirrorX:
        return scaleFactory(-1, 1, 1);
    case MatrixType::MirrorY:
        return scaleFactory(1, -1, 1);
    case MatrixType::MirrorZ:
        return scaleFactory(1, 1, -1);
    default:
        return TransformMatrix();
    }
}

TransformMatrix TransformMatrix::factory(MatrixType t, double rx, double ry, double rz)
{
    // The fixed types are not forwarded to the other overload: RotX180 with three angles gives the
    // identity, not the half turn.
    if (t != MatrixType::EulerAngles)
        return TransformMatrix();
    // Angles are in radians. A point turns about x first, then z, then y. With rx = rz = pi/2 and
    // ry = 0, (0, 1, 0) goes to (0, 0, 1) and stays there; turning about z first would end at (-1,
    // 0, 0).
    const double sx = std::sin(rx), cx = std::cos(rx);
    const double sy = std::sin(ry), cy = std::cos(ry);
    const double sz = std::sin(rz), cz = std::cos(rz);
    return TransformMatrix(cy * cz, -cy * sz * cx + sx * sy, cy * sz * sx + cx * sy,
                           sz, cx * cz, -cz * sx,
                           -sy * cz, sy * sz * cx + sx * cy, -sy * sz * sx + cx * cy);
}
