/*
 * Lights a wood texture pixel by pixel from a height image. For each pixel doTrace() takes the
 * slope from normal(), passes it with the camera direction to reflect(), and turns the result's
 * angle to the sun into a brightness factor. Vector operations change their object and return it,
 * so calls chain and a vector needed later is copied first.
 */
#include "library/preview/Trace.h"

#include <algorithm>
#include <cmath>

namespace preview {

Vector& Vector::add(const Vector& v)
{
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

Vector& Vector::sub(const Vector& v)
{
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}

Vector& Vector::scale(double f)
{
    x *= f;
    y *= f;
    z *= f;
    return *this;
}

Vector& Vector::cross(const Vector& v)
{
    // All three products need the old components, so nothing is assigned before the last is
    // computed.
    const double cx = y * v.z - v.y * z;
    const double cy = z * v.x - v.z * x;
    const double cz = x * v.y - y * v.x;
    x = cx;
    y = cy;
    z = cz;
    return *this;
}

double Vector::norm() const
{
    return std::sqrt(dot(*this));
}

Vector& Vector::normalize()
{
    const double n = norm();
    if (n > 0)
        scale(1.0 / n);
    return *this;
}

Trace::Trace(const QImage& relief, QImage& out, const QImage& background, const Vector& cam, const Vector& light,
             double pixel, double heightStep)
    : width(relief.width()), height(relief.height()), m_relief(relief), output(out), m_background(background),
      camera(cam), sun(light), pixelSize(pixel), heightScale(heightStep)
{
}

Vector Trace::normal(int c, int r) const
{
    if (c < 1 || c > width - 2 || r < 1 || r > height - 2)
        return Vector(0, 0, 1);
    // Spans two pixels per axis. With the default scales, a red value one higher on the right than
    // on the left rises 0.0039 over 0.0031, giving a normal of about (-0.78, 0, 0.62).
    Vector a(2 * pixelSize, 0, (red(c + 1, r) - red(c - 1, r)) * heightScale);
    const Vector b(0, 2 * pixelSize, (red(c, r - 1) - red(c, r + 1)) * heightScale);
    return a.cross(b).normalize();
}

Vector Trace::reflect(const Vector& v, const Vector& n)
{
    Vector u = v;
    u.normalize();
    Vector w = u;
    // For a unit n this leaves the part of u across n, reversed; its length is the sine of their
    // angle.
    w.cross(n).cross(n);
    const double x = w.norm();
    Vector result = n;
    result.scale(std::sqrt(std::max(0.0, 1 - x * x)));
    w.scale(x);
    return result.add(w);
}

void Trace::doTrace(double ambient)
{
    if (output.size() != m_relief.size() || m_background.width() < width || m_background.height() < height)
        return;
    const bool hasAlpha = m_relief.hasAlphaChannel();
    for (int r = 0; r < height; ++r) {
        // Puts the origin mid-image: at height 320 and the default pixel size, row 160 gives 0 and
        // row 0 gives -0.25.
        const double py = (r - (height + 1) / 2) * pixelSize;
        for (int c = 0; c < width; ++c) {
            const double px = (c - (width + 1) / 2) * pixelSize;
            const Vector m = reflect(toCamera(px, py), normal(c, r));
            Vector toLight = toSun(px, py);
            toLight.normalize();
            // With ambient between 0 and 1 the factor stays between ambient and 1, so no colour
            // channel exceeds 255.
            const double shade = std::max(0.0, -m.dot(toLight)) * (1 - ambient) + ambient;
            const QRgb wood = m_background.pixel(c, r);
            const QRgb h = m_relief.pixel(c, r);
            // Without an alpha channel, pure black counts as no relief.
            const int alpha = hasAlpha ? qAlpha(h) : (qRed(h) + qGreen(h) + qBlue(h) != 0 ? 255 : 0);
            output.setPixel(c, r, qRgba(int(qRed(wood) * shade), int(qGreen(wood) * shade), int(qBlue(wood) * shade),
                                        alpha));
        }
    }
}

} // namespace preview
