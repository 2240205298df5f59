// A mesh seen from the front or the back, rasterised into a 16-bit relief:
// every facet is mapped into pixel space and each pixel keeps the highest
// surface over it.
#include "foundation/math/Plane.h"
#include "relief/pattern/Pattern.h"
#include "stl/mesh/ProgressSteps.h"
#include "stl/mesh/ReliefRaster.h"
#include "stl/mesh/StlShape.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace stl {

namespace {

// The largest grid a relief may take; beyond it the scale is surely wrong.
constexpr double MaxSide = 65536;
constexpr double MaxPixels = double(1 << 28);

struct P2
{
    double x, y;
};

double cross(const P2& u, const P2& v)
{
    return u.x * v.y - u.y * v.x;
}

double length(const P2& u)
{
    return std::sqrt(u.x * u.x + u.y * u.y);
}

} // namespace

Pattern StlShape::makePattern(int face, double resolution, double unit, bool withHeights,
                              ProgressReporter* progress, bool padRim, bool fullDepth)
{
    if (face == Front)
        transform(TransformMatrix::factory(TransformMatrix::MatrixType::MirrorY));
    else if (face == Back)
        transform(TransformMatrix::factory(TransformMatrix::MatrixType::MirrorZ));
    else
        return Pattern(QString());

    const double X = maxCorner.x - minCorner.x, Y = maxCorner.y - minCorner.y, Z = maxCorner.z - minCorner.z;
    const double s = resolution / unit;
    if (!(X > 0) || !(Y > 0) || !(Z > 0) || !(s > 0) || !std::isfinite(X * s) || !std::isfinite(Y * s))
        return Pattern(QString());
    const double wd = std::ceil(X * s), hd = std::ceil(Y * s);
    if (wd > MaxSide || hd > MaxSide || wd * hd > MaxPixels)
        return Pattern(QString());
    int width = int(wd), height = int(hd);
    const double fx = (width - 1) / X, fy = (height - 1) / Y, fz = 16383 / Z;

    std::vector<uint16_t> grid(size_t(width) * size_t(height), 0);
    uint16_t highest = 0;
    ProgressSteps steps(progress);
    for (const StlFile::Facet& f : std::as_const(facets)) {
        Point3d<double> c[3];
        const Point3d<double>* corners[3] = {&f.corner1, &f.corner2, &f.corner3};
        for (int k = 0; k < 3; ++k)
            c[k] = Point3d<double>((corners[k]->x - minCorner.x) * fx, (corners[k]->y - minCorner.y) * fy,
                                   (corners[k]->z - minCorner.z) * fz);
        const bool finite = std::isfinite(c[0].x + c[0].y + c[0].z + c[1].x + c[1].y + c[1].z + c[2].x + c[2].y + c[2].z);
        const Plane3d plane(c[0], c[1], c[2]);
        if (finite && std::abs(plane.c) >= 1e-9) {
            const P2 e[3] = {{c[1].x - c[0].x, c[1].y - c[0].y},
                             {c[2].x - c[1].x, c[2].y - c[1].y},
                             {c[0].x - c[2].x, c[0].y - c[2].y}};
            const double o[3] = {cross(e[2], e[0]) / (length(e[2]) * length(e[0])),
                                 cross(e[0], e[1]) / (length(e[0]) * length(e[1])),
                                 cross(e[1], e[2]) / (length(e[1]) * length(e[2]))};
            const double lox = std::min({c[0].x, c[1].x, c[2].x}), hix = std::max({c[0].x, c[1].x, c[2].x});
            const double loy = std::min({c[0].y, c[1].y, c[2].y}), hiy = std::max({c[0].y, c[1].y, c[2].y});
            const int i0 = std::max(0, int(std::floor(lox))), i1 = std::min(width - 1, int(std::ceil(hix)));
            const int j0 = std::max(0, int(std::floor(loy))), j1 = std::min(height - 1, int(std::ceil(hiy)));
            for (int j = j0; j <= j1; ++j) {
                for (int i = i0; i <= i1; ++i) {
                    bool inside = true;
                    for (int k = 0; k < 3 && inside; ++k) {
                        const P2 w{i - c[k].x, j - c[k].y};
                        const double D = std::sqrt(w.x * w.x + w.y * w.y + c[k].z * c[k].z);
                        // A pixel centre on the corner itself lies on the edge.
                        const double sk = D > 0 ? cross(e[k], w) / (length(e[k]) * D) : 0.0;
                        inside = (o[k] > 0 && sk > -1e-6) || (o[k] < 0 && sk < 1e-6);
                    }
                    if (!inside)
                        continue;
                    const uint16_t v = relief::value(-(plane.a * i + plane.b * j + plane.d) / plane.c);
                    uint16_t& px = grid[size_t(j) * size_t(width) + size_t(i)];
                    if (v > px) {
                        px = v;
                        highest = std::max(highest, v);
                    }
                }
            }
        }
        if (!steps.advance())
            return Pattern(QString());
    }
    if (!steps.finish() || highest == 0)
        return Pattern(QString());

    if (padRim) {
        const int w2 = width + 2, h2 = height + 2;
        std::vector<uint16_t> padded(size_t(w2) * size_t(h2), 0);
        for (int j = 0; j < height; ++j)
            std::copy_n(grid.begin() + ptrdiff_t(j) * width, width, padded.begin() + ptrdiff_t(j + 1) * w2 + 1);
        auto zero = [&](int i, int j) { return padded[size_t(j) * size_t(w2) + size_t(i)] == 0; };
        std::vector<size_t> rim;
        for (int j = 1; j < h2 - 1; ++j)
            for (int i = 1; i < w2 - 1; ++i)
                if (!zero(i, j) && (zero(i - 1, j) || zero(i + 1, j) || zero(i, j - 1) || zero(i, j + 1)))
                    rim.push_back(size_t(j) * size_t(w2) + size_t(i));
        for (size_t at : rim)
            padded[at] = 1;
        grid.swap(padded);
        width = w2;
        height = h2;
    }

    Pattern pattern(QStringLiteral("Face%1").arg(face), width, height, withHeights ? grid.data() : nullptr, 0, 0,
                    0, 0, 0);
    pattern.setRise(float((Z / unit) * 16384 / highest));
    if (pattern.data)
        pattern.data->fullDepth = fullDepth;
    return pattern;
}

} // namespace stl
