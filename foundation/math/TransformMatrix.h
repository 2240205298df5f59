#pragma once
// The older 3x3 transform of the STL import and the views: nine doubles in
// column order (m0..m2 the first column); points are column vectors. Its
// file record "Tran" opens with two 32-bit ints (magic and version).
#include "foundation/math/Point3d.h"

class Fio;

class TransformMatrix
{
public:
    // The fixed matrices of factory(). Named apart from Transform3d's
    // orientations, which number the quarter turns the other way round.
    enum class MatrixType {
        Identity = 0,
        RotXNeg90 = 1,
        RotYNeg90 = 2,
        RotZNeg90 = 3,
        RotXPos90 = 4,
        RotYPos90 = 5,
        RotZPos90 = 6,
        RotX180 = 7,
        RotY180 = 8,
        RotZ180 = 9,
        EulerAngles = 10,
        MirrorX = 11,
        MirrorY = 12,
        MirrorZ = 13,
    };

    double m[9];

    // The identity.
    TransformMatrix();
    // The arguments row by row.
    TransformMatrix(double a11, double a12, double a13, double a21, double a22, double a23, double a31,
                    double a32, double a33);
    // The outer product v.v^T.
    TransformMatrix(double x, double y, double z);
    // The rotation by angle radians about the axis (normalised first).
    TransformMatrix(double angle, double x, double y, double z);
    ~TransformMatrix();

    // Entry of row r and column c (0-based).
    double at(int r, int c) const { return m[3 * c + r]; }

    bool operator==(const TransformMatrix& b) const;
    bool operator!=(const TransformMatrix& b) const { return !(*this == b); }
    TransformMatrix& operator+=(const TransformMatrix& b);
    TransformMatrix& operator-=(const TransformMatrix& b);
    TransformMatrix& operator*=(double k);
    // this := this . b (b applies to points first).
    TransformMatrix& operator*=(const TransformMatrix& b);

    Point3d<double> transform(const Point3d<double>& p) const;
    double determinant() const;
    // The identity when the determinant is exactly 0.
    TransformMatrix inverse() const;
    // Each entry replaced by its sign.
    TransformMatrix normal() const;
    void print(const char* label) const;

    bool save(Fio* f) const;
    // False for a null target, a read failure, another magic or a newer
    // version; the target changes only on success.
    static bool load(Fio* f, TransformMatrix* out);

    static TransformMatrix scaleFactory(double sx, double sy, double sz);
    static TransformMatrix factory(MatrixType t);
    // EulerAngles: Ry(ry) . Rz(rz) . Rx(rx); any other type the identity.
    static TransformMatrix factory(MatrixType t, double rx, double ry, double rz);
};
