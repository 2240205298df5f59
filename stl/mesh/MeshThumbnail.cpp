/*
 * Projects a mesh straight down z onto a picture several times the wanted size, then shrinks that
 * to a framed thumbnail. Each facet gets one flat colour from its normal and is filled against a
 * depth buffer shared by the whole mesh, so nearer surfaces win whatever order the facets come in.
 * White is both the background and the signal between the two stages: the framing step crops to
 * what is not white. A mesh with no extent to draw goes the same way as a single white pixel and
 * comes out as an empty frame.
 */
#include "stl/mesh/MeshThumbnail.h"

#include "stl/mesh/StlShape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace stl {

namespace {

// Pixels of the picture per pixel of the thumbnail: its edges are smoothed
// by the scaling down.
constexpr int Oversample = 4;

using Rgb = std::array<double, 3>;

struct Material
{
    Rgb ambient, diffuse, specular;
};

// The materials of the mesh view: front, highlighted front and back.
const Material Front{{0.15, 0.1, 0.05}, {0.6, 0.4, 0.2}, {0, 0, 0}};
const Material Highlight{{0.05, 0.1, 0.15}, {0.2, 0.4, 0.6}, {0, 0, 0}};
const Material Back{{0.15, 0.1, 0.05}, {0.8, 0.4, 0.4}, {0, 0, 0}};

Point3d<double> unit(const Point3d<double>& p)
{
    const double l = std::sqrt(dot(p, p));
    // A zero vector comes back unchanged instead of being divided by zero; as a light direction it
    // then gives no diffuse term.
    return l > 0 ? p * (1 / l) : p;
}

// The fixed-function light of one facet, seen from +z: the ambient of the
// scene and of the light, the diffuse and (front faces) the specular term.
QRgb shade(const Material& m, const Point3d<double>& n, const ThumbnailLight& light, bool front)
{
    // h lies halfway between the light and the viewer at +z; the highlight peaks where the normal
    // meets it.
    const Point3d<double> l = unit(light.direction), h = unit(l + Point3d<double>(0, 0, 1));
    const double diffuse = std::max(0.0, dot(n, l));
    const double specular = front && diffuse > 0 ? light.specular * light.specular * std::pow(std::max(0.0, dot(n, h)), 100)
                                                 : 0.0;
    int c[3];
    for (int i = 0; i < 3; ++i) {
        // A back facet squarely facing the default light gets red 2 * 0.5 * 0.15 + 0.8 = 0.95,
        // stored as 242.
        const double v = 2 * light.ambient * m.ambient[size_t(i)] + diffuse * m.diffuse[size_t(i)] + specular;
        c[i] = int(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    }
    return qRgb(c[0], c[1], c[2]);
}

// Covers the pixel centres inside the triangle (a, b, c) in picture space,
// keeping the nearest surface (largest z).
void fill(QImage& image, std::vector<float>& depth, const Point3d<double> (&p)[3], QRgb colour)
{
    const int w = image.width(), h = image.height();
    // Twice the signed area. Dividing by it below makes the weights positive inside the triangle
    // for either winding.
    const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    // Edge-on facets end here, before the division; the negated test also stops a NaN area.
    if (!(std::abs(area) > 0))
        return;
    const int x0 = std::max(0, int(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
    const int x1 = std::min(w - 1, int(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
    const int y0 = std::max(0, int(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
    const int y1 = std::min(h - 1, int(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
    for (int y = y0; y <= y1; ++y) {
        const double py = y + 0.5;
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5;
            double wgt[3];
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k) {
                const Point3d<double>& a = p[(k + 1) % 3];
                const Point3d<double>& b = p[(k + 2) % 3];
                // The weight of corner k comes from the edge opposite it. For corners (0,0),
                // (4,0), (0,4) the centre (0.5, 0.5) gets 12/16, 2/16 and 2/16, which sum to 1 and
                // so interpolate z.
                wgt[k] = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / area;
                inside = wgt[k] >= 0;
            }
            if (!inside)
                continue;
            const float z = float(wgt[0] * p[0].z + wgt[1] * p[1].z + wgt[2] * p[2].z);
            float& d = depth[size_t(y) * size_t(w) + size_t(x)];
            // At equal depth the facet drawn first keeps the pixel.
            if (z > d) {
                d = z;
                image.setPixel(x, y, colour);
            }
        }
    }
}

} // namespace

QImage meshThumbnail(const StlShape& mesh, int w, int h, const QColor& border, const ThumbnailLight& light,
                     const std::optional<UndercutTest>& test, const std::function<bool()>& cancelled)
{
    const double X = mesh.maxCorner.x - mesh.minCorner.x, Y = mesh.maxCorner.y - mesh.minCorner.y;
    const int side = Oversample * std::max(w, h);
    const double extent = std::max(X, Y);
    QImage picture(1, 1, QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (w > 4 && h > 4 && !mesh.facets.isEmpty() && extent > 0 && std::isfinite(extent)) {
        // The two pixels held back leave a margin of one on each side: with side 256, a mesh 127 x
        // 50 gets k = 2 and a picture of 256 x 102.
        const double k = (side - 2) / extent;
        picture = QImage(int(std::ceil(X * k)) + 2, int(std::ceil(Y * k)) + 2, QImage::Format_RGB32);
        picture.fill(Qt::white);
        std::vector<float> depth(size_t(picture.width()) * size_t(picture.height()),
                                 -std::numeric_limits<float>::infinity());
        const QList<StlFile::Facet>& facets = mesh.facets;
        for (qsizetype i = 0; i < facets.size(); ++i) {
            if (i % 65536 == 0 && cancelled && cancelled())
                return QImage();
            const StlFile::Facet& f = facets[i];
            // Rows run downwards, so y is measured from the top of the mesh. z stays in mesh
            // units, as it is only compared with other z.
            const Point3d<double> p[3] = {
                Point3d<double>((f.corner1.x - mesh.minCorner.x) * k + 1, (mesh.maxCorner.y - f.corner1.y) * k + 1, f.corner1.z),
                Point3d<double>((f.corner2.x - mesh.minCorner.x) * k + 1, (mesh.maxCorner.y - f.corner2.y) * k + 1, f.corner2.z),
                Point3d<double>((f.corner3.x - mesh.minCorner.x) * k + 1, (mesh.maxCorner.y - f.corner3.y) * k + 1, f.corner3.z)};
            // Two-sided light: a facet turned away shows its back, lit from
            // the other side.
            const bool front = f.normal.z >= 0;
            // The test is asked about front facets only; one turned away keeps the back colours.
            const Material& m = !front ? Back : test && test->fails(f) ? Highlight : Front;
            fill(picture, depth, p, shade(m, front ? f.normal : f.normal * -1.0, light, front));
        }
    }
    return framedThumbnail(picture, w, h, border);
}

QImage framedThumbnail(const QImage& picture, int w, int h, const QColor& border)
{
    // The bounds start inside out, so an all-white picture leaves left > right and fails the size
    // check below.
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) != 255) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    const int iw = std::max(0, w - 4), ih = std::max(0, h - 4);
    QImage inner;
    if (left < right && top < bottom && w > 4 && h > 4) {
        // Both corner points belong to the rectangle. A 200 x 100 crop scaled into 60 x 60 becomes
        // 60 x 30, and the framed result 64 x 34.
        inner = picture.copy(QRect(QPoint(left, top), QPoint(right, bottom)))
                    .scaled(iw, ih, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else {
        inner = QImage(iw, ih, QImage::Format_RGB32);
        inner.fill(Qt::white);
    }
    // (A white image of no width still has its height.)
    const QSize innerSize = inner.isNull() ? QSize(iw, ih) : inner.size();
    QImage out(innerSize.width() + 4, innerSize.height() + 4, QImage::Format_RGB32);
    out.fill(border);
    for (int y = 0; y < inner.height(); ++y)
        for (int x = 0; x < inner.width(); ++x)
            out.setPixel(x + 2, y + 2, inner.pixel(x, y));
    return out;
}

} // namespace stl
