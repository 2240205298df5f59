#pragma once
// 4 x 4 matrices kept in software the way OpenGL keeps them (column-major,
// m[col * 4 + row]), with OpenGL's own projection formulas, so that a view
// can project, unproject and cull without asking OpenGL.
#include <array>

using GlMat = std::array<double, 16>;

namespace glm4 {

GlMat identity();
// a * b
GlMat multiply(const GlMat& a, const GlMat& b);
GlMat translation(double x, double y, double z);
GlMat scaling(double x, double y, double z);
// Angle in degrees about the axis (normalised here), as glRotate.
GlMat rotation(double degrees, double x, double y, double z);
// glOrtho and gluPerspective.
GlMat ortho(double left, double right, double bottom, double top, double nearZ, double farZ);
GlMat perspective(double fovyDegrees, double aspect, double nearZ, double farZ);
// False for a singular matrix.
bool invert(const GlMat& m, GlMat& out);

// gluProject: object point to window x, y (pixels, y up) and depth 0..1.
bool project(double x, double y, double z, const double* model, const double* proj,
             const int* viewport, double* wx, double* wy, double* wz);
// gluUnProject: window point and depth back to object coordinates.
bool unproject(double wx, double wy, double wz, const double* model, const double* proj,
               const int* viewport, double* x, double* y, double* z);

} // namespace glm4
