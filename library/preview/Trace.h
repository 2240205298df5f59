#pragma once
// Shades the grey height image of a relief into a picture of the carving
// in wood: each pixel of a wood texture is lit from its surface normal, as
// seen from a camera above one corner with a sun behind it; pixels without
// relief become transparent. No rays are shot into the scene.
#include <QImage>

namespace preview {

class Vector
{
public:
    Vector() = default;
    Vector(double x, double y, double z) : x(x), y(y), z(z) { }
    Vector& add(const Vector& v);
    Vector& sub(const Vector& v);
    Vector& scale(double f);
    // Replaces the vector by (this x v).
    Vector& cross(const Vector& v);
    double dot(const Vector& v) const { return x * v.x + y * v.y + z * v.z; }
    double norm() const;
    // A zero vector stays zero.
    Vector& normalize();
    double x = 0, y = 0, z = 0;
};

class Trace
{
public:
    // The images are not owned; output must be of the relief's size with an
    // alpha channel, background at least that size.
    Trace(const QImage& relief, QImage& output, const QImage& background, const Vector& camera, const Vector& sun,
          double pixelSize, double heightScale);

    Vector toCamera(double x, double y) const { return Vector(camera.x - x, camera.y - y, camera.z); }
    Vector toSun(double x, double y) const { return Vector(sun.x - x, sun.y - y, sun.z); }
    // The unit normal at a pixel; (0, 0, 1) on the one-pixel border.
    Vector normal(int column, int row) const;
    static Vector reflect(const Vector& v, const Vector& n);
    void doTrace(double ambient);

    // What the preview worker passes.
    static Vector defaultCamera() { return Vector(-14, -14, 14); }
    static Vector defaultSun() { return Vector(-100, -100, 100); }
    static constexpr double defaultPixelSize = 0.0015625;
    static constexpr double defaultHeightScale = 0.00392156862745098;
    static constexpr double defaultAmbient = 0.6;

private:
    int red(int c, int r) const { return qRed(m_relief.pixel(c, r)); }
    int width;
    int height;
    QImage m_relief;
    QImage& output;
    QImage m_background;
    Vector camera;
    Vector sun;
    double pixelSize;
    double heightScale;
};

} // namespace preview
