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

// The largest grid a relief may take (depth counted in cells like the
// sides); beyond it the scale is surely wrong.
constexpr double MaxSide = 65536;
constexpr double MaxPixels = double(1 << 28);
// Whether a*b and c*d are exactly equal. Rounding keeps order, so equal
// products round alike; the rounding errors (exact by fused multiply-add)
// then tell whether the products themselves are equal.
bool sameProduct(double a, double b, double c, double d)
{
    const double p = a * b, q = c * d;
    return p == q && std::fma(a, b, -p) == std::fma(c, d, -q);
}

// Whether a facet has no area at all: its corners on one line exactly. The
// sides are taken from one corner, which is exact for corners that are
// floats (as files hold them), and the cross product's parts are compared
// exactly, so that the answer is the same wherever the mesh stands. Such a
// facet has no surface to show; mapped into pixels, the tolerance of the
// coverage test would let it cover a row of pixels along its line. A facet
// that is merely thin covers what it covers.
bool noArea(const StlFile::Facet& f)
{
    const Point3d<double> u = f.corner2 - f.corner1, v = f.corner3 - f.corner1;
    return sameProduct(u.y, v.z, u.z, v.y) && sameProduct(u.z, v.x, u.x, v.z) && sameProduct(u.x, v.y, u.y, v.x);
}

Pattern cancelled(ReliefRefusal* why)
{
    if (why)
        *why = ReliefRefusal{ReliefRefusal::Cancelled, QString()};
    return Pattern(QString());
}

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

QString inches(double v)
{
    return QString::number(v, 'g', 4);
}

} // namespace

namespace {

// The grid of the relief of a mesh spanning lo to hi; false with *why when
// it makes none for its size.
bool reliefGrid(const Point3d<double>& lo, const Point3d<double>& hi, double resolution, double unit, int* width,
                int* height, ReliefRefusal* why)
{
    auto refuse = [&](ReliefRefusal::Kind kind, const QString& text) {
        if (why)
            *why = ReliefRefusal{kind, text};
        return false;
    };
    const double X = hi.x - lo.x, Y = hi.y - lo.y, Z = hi.z - lo.z;
    const double s = resolution / unit;
    // Sizes in inches; one a double cannot hold counts as too large.
    const double size[3] = {X / unit, Y / unit, Z / unit};
    const char* names[3] = {"wide", "long", "deep"};
    // A relief holds at most MaxSide cells a side, depth included.
    const double largest = MaxSide / resolution;
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(size[i]) <= largest))
            return refuse(ReliefRefusal::TooLarge,
                          QStringLiteral("it is too large: %1 inches %2 (a relief is at most %3 inches)")
                              .arg(inches(size[i]), QLatin1String(names[i]), inches(largest)));
    if (!(X > 0))
        return refuse(ReliefRefusal::Flat, QStringLiteral("it has no width"));
    if (!(Y > 0))
        return refuse(ReliefRefusal::Flat, QStringLiteral("it has no length"));
    if (!(Z > 0))
        return refuse(ReliefRefusal::Flat, QStringLiteral("it is flat: it has no depth"));
    const double wd = std::ceil(X * s), hd = std::ceil(Y * s);
    if (wd * hd > MaxPixels)
        return refuse(ReliefRefusal::TooLarge,
                      QStringLiteral("it is too large: %1 x %2 inches (a relief holds at most %3 million cells, "
                                     "%4 x %4 inches at %5 cells per inch)")
                          .arg(inches(size[0]), inches(size[1]), QString::number(MaxPixels / 1e6, 'f', 0),
                               inches(std::sqrt(MaxPixels) / resolution), inches(resolution)));
    *width = int(wd);
    *height = int(hd);
    return true;
}

// The matrix that shows a face of the mesh from above; false for a face
// that makes no relief.
bool faceMatrix(int face, TransformMatrix* m)
{
    if (face == StlShape::Front)
        *m = TransformMatrix::factory(TransformMatrix::MatrixType::MirrorY);
    else if (face == StlShape::Back)
        *m = TransformMatrix::factory(TransformMatrix::MatrixType::MirrorZ);
    else
        return false;
    return true;
}

// A border of empty cells round the grid, and a rim of the lowest height
// round the surface: each cell of it next to an empty one.
void padWithRim(std::vector<uint16_t>* grid, int* width, int* height)
{
    const int w2 = *width + 2, h2 = *height + 2;
    std::vector<uint16_t> padded(size_t(w2) * size_t(h2), 0);
    for (int j = 0; j < *height; ++j)
        std::copy_n(grid->begin() + ptrdiff_t(j) * *width, *width, padded.begin() + ptrdiff_t(j + 1) * w2 + 1);
    auto zero = [&](int i, int j) { return padded[size_t(j) * size_t(w2) + size_t(i)] == 0; };
    std::vector<size_t> rim;
    for (int j = 1; j < h2 - 1; ++j)
        for (int i = 1; i < w2 - 1; ++i)
            if (!zero(i, j) && (zero(i - 1, j) || zero(i + 1, j) || zero(i, j - 1) || zero(i, j + 1)))
                rim.push_back(size_t(j) * size_t(w2) + size_t(i));
    for (size_t at : rim)
        padded[at] = 1;
    grid->swap(padded);
    *width = w2;
    *height = h2;
}

struct ReliefRequest
{
    int face;
    double resolution, unit;
    bool withHeights;
    ProgressReporter* progress;
    bool padRim, fullDepth;
    ReliefRefusal* why;
};

// The relief of the facets as `turned` gives them (in the orientation the
// relief is seen from above), spanning lo to hi.
template <class Turned>
Pattern rasterise(const QList<StlFile::Facet>& facets, Turned turned, const Point3d<double>& minCorner,
                  const Point3d<double>& maxCorner, const ReliefRequest& r)
{
    const double resolution = r.resolution, unit = r.unit;
    ReliefRefusal* why = r.why;
    if (!(resolution > 0) || !(unit > 0) || !std::isfinite(resolution / unit))
        return Pattern(QString());
    int width = 0, height = 0;
    if (!reliefGrid(minCorner, maxCorner, resolution, unit, &width, &height, why))
        return Pattern(QString());
    const double X = maxCorner.x - minCorner.x, Y = maxCorner.y - minCorner.y, Z = maxCorner.z - minCorner.z;
    const double fx = (width - 1) / X, fy = (height - 1) / Y, fz = 16383 / Z;

    std::vector<uint16_t> grid(size_t(width) * size_t(height), 0);
    uint16_t highest = 0;
    ProgressSteps steps(r.progress);
    for (const StlFile::Facet& source : facets) {
        if (noArea(source)) {
            if (!steps.advance())
                return cancelled(why);
            continue;
        }
        const StlFile::Facet& f = turned(source);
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
            return cancelled(why);
    }
    if (!steps.finish())
        return cancelled(why);
    if (highest == 0) {
        if (why)
            *why = ReliefRefusal{ReliefRefusal::NoSurface,
                                 QStringLiteral("seen from the front it shows no surface: every facet is edge-on "
                                                "or has no area")};
        return Pattern(QString());
    }

    if (r.padRim)
        padWithRim(&grid, &width, &height);

    Pattern pattern(QStringLiteral("Face%1").arg(r.face), width, height, r.withHeights ? grid.data() : nullptr, 0,
                    0, 0, 0, 0);
    pattern.setRise(float((Z / unit) * 16384 / highest));
    if (pattern.data)
        pattern.data->fullDepth = r.fullDepth;
    return pattern;
}

} // namespace

bool StlShape::reliefSize(double resolution, double unit, int* width, int* height, ReliefRefusal* why) const
{
    return reliefGrid(minCorner, maxCorner, resolution, unit, width, height, why);
}

Pattern StlShape::makePattern(int face, double resolution, double unit, bool withHeights,
                              ProgressReporter* progress, bool padRim, bool fullDepth, ReliefRefusal* why)
{
    if (why)
        *why = ReliefRefusal();
    TransformMatrix m;
    if (!faceMatrix(face, &m))
        return Pattern(QString());
    transform(m);
    return rasterise(
        facets, [](const StlFile::Facet& f) -> const StlFile::Facet& { return f; }, minCorner, maxCorner,
        ReliefRequest{face, resolution, unit, withHeights, progress, padRim, fullDepth, why});
}

Pattern StlShape::turnedPattern(const TransformMatrix* turn, int face, double resolution, double unit,
                                bool withHeights, ProgressReporter* progress, bool padRim, bool fullDepth,
                                ReliefRefusal* why) const
{
    if (why)
        *why = ReliefRefusal();
    TransformMatrix m;
    if (!faceMatrix(face, &m))
        return Pattern(QString());
    // Each corner goes through the turn and the face's matrix in turn, as
    // the two turns of the mesh in place would take it. The corners are
    // taken from the box's corner first (exact for corners that are floats):
    // a mesh far from the origin is turned as precisely as one at it, and
    // gives the same relief.
    const Point3d<double> origin = minCorner;
    auto at = [&](const Point3d<double>& c) {
        const Point3d<double> d = c - origin;
        return m.transform(turn ? turn->transform(d) : d);
    };
    StlFile::Facet f;
    auto turned = [&](const StlFile::Facet& source) -> const StlFile::Facet& {
        f.corner1 = at(source.corner1);
        f.corner2 = at(source.corner2);
        f.corner3 = at(source.corner3);
        return f;
    };
    Point3d<double> lo = minCorner, hi = maxCorner;
    bool first = true;
    for (const StlFile::Facet& source : facets) {
        for (const Point3d<double>& c : {at(source.corner1), at(source.corner2), at(source.corner3)}) {
            lo = first ? c : Point3d<double>(std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z));
            hi = first ? c : Point3d<double>(std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z));
            first = false;
        }
    }
    return rasterise(facets, turned, lo, hi,
                     ReliefRequest{face, resolution, unit, withHeights, progress, padRim, fullDepth, why});
}

} // namespace stl
