#pragma once
// 3x3 matrices held as nine doubles in column order (row r, column c at
// index 3c + r), shared by the two transform types.
namespace Matrix3 {

inline double at(const double* m, int r, int c) { return m[3 * c + r]; }

// out := a . b (out may be a or b).
inline void multiply(const double* a, const double* b, double* out)
{
    double r[9];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r[3 * col + row] = at(a, row, 0) * at(b, 0, col) + at(a, row, 1) * at(b, 1, col) + at(a, row, 2) * at(b, 2, col);
    for (int i = 0; i < 9; ++i)
        out[i] = r[i];
}

// Expansion along the first column.
inline double determinant(const double* m)
{
    return at(m, 0, 0) * (at(m, 1, 1) * at(m, 2, 2) - at(m, 2, 1) * at(m, 1, 2))
         - at(m, 1, 0) * (at(m, 0, 1) * at(m, 2, 2) - at(m, 2, 1) * at(m, 0, 2))
         + at(m, 2, 0) * (at(m, 0, 1) * at(m, 1, 2) - at(m, 1, 1) * at(m, 0, 2));
}

// The adjugate divided by the determinant; false (out untouched) when the
// determinant is exactly 0.
inline bool inverse(const double* m, double* out)
{
    const double det = determinant(m);
    if (det == 0.0)
        return false;
    double r[9];
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const int r0 = (col + 1) % 3, r1 = (col + 2) % 3;
            const int c0 = (row + 1) % 3, c1 = (row + 2) % 3;
            r[3 * col + row] = (at(m, r0, c0) * at(m, r1, c1) - at(m, r0, c1) * at(m, r1, c0)) / det;
        }
    }
    for (int i = 0; i < 9; ++i)
        out[i] = r[i];
    return true;
}

// m . (x, y, z) as a column vector.
inline void map(const double* m, double x, double y, double z, double* out)
{
    out[0] = at(m, 0, 0) * x + at(m, 0, 1) * y + at(m, 0, 2) * z;
    out[1] = at(m, 1, 0) * x + at(m, 1, 1) * y + at(m, 1, 2) * z;
    out[2] = at(m, 2, 0) * x + at(m, 2, 1) * y + at(m, 2, 2) * z;
}

inline bool equal(const double* a, const double* b)
{
    for (int i = 0; i < 9; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace Matrix3
