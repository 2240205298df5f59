/*
 * Turns a brush number, a size and a value into a square grid of weights for painting. set() looks
 * the brush up in the collection and calls shape() for geometric footprints or profile() for
 * radial ones. Both start from blank(), fill the grid row by row and finish with fillSpans(),
 * which needs the inside flags complete. The result is held as const and replaced whole, so a
 * copied pen keeps its footprint when another copy calls set().
 */
#include "patterneditor/canvas/EditorPen.h"

#include "relief/paths/MooreTrace.h"
#include "relief/paths/Path.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int CarvingValue = 16384;
constexpr double Sqrt2 = 1.4142135623730951;

// The position in this list is the brush number and, for the first seven entries, also the case
// number in shapeCell(), so reordering them would swap footprints.
std::array<EditBrush, 11> makeCollection()
{
    // The end points are fixed at (0, 0) and (100, 100); only the two inner control points differ.
    // An x above 100, such as 118, lengthens the table built in profile().
    auto curve = [](int x1, int y1, int x2, int y2) {
        return QPolygon({QPoint(0, 0), QPoint(x1, y1), QPoint(x2, y2), QPoint(100, 100)});
    };
    return {{
        {"largeCircle", "Circle", {}, EditBrush::Shape},
        {"SoftBrush", "Soft Brush", {}, EditBrush::Shape},
        {"largeSquare", "Square", {}, EditBrush::Shape},
        {"horizontalSlash", "Horizontal Slash", {}, EditBrush::Shape},
        {"backSlash", "Back Slash", {}, EditBrush::Shape},
        {"verticalSlash", "Vertical Slash", {}, EditBrush::Shape},
        {"forwardSlash", "Forward Slash", {}, EditBrush::Shape},
        {"sweep", "Sweep", curve(54, 6, 82, 43), EditBrush::Carving},
        {"thumbGrind", "Thumbnial Grind", curve(92, 0, 87, 49), EditBrush::Carving},
        {"vee", "V", curve(40, 40, 75, 75), EditBrush::Carving},
        {"macaroni", "Macaroni", curve(118, 1, 85, 3), EditBrush::Carving},
    }};
}

std::shared_ptr<EditorPen::Data> blank(int brush, double size, int value)
{
    auto d = std::make_shared<EditorPen::Data>();
    d->brush = brush;
    d->size = size;
    d->value = value;
    d->side = EditorPen::sideFor(size);
    const int r = d->side / 2;
    d->bounds = QRect(-r, -r, d->side, d->side);
    d->values.assign(size_t(d->side) * d->side, 0);
    d->inside.assign(size_t(d->side) * d->side, 0);
    return d;
}

// Whether a cell at (x, y) lies inside a shape, and its sample there.
bool shapeCell(int shape, double size, int r, int value, int x, int y, int& sample)
{
    sample = value;
    switch (shape) {
    case 0:
        // The comparison is strict: size 10 gives r = 5, and the cell at (5, 0) stays out because
        // 5 > 5 fails.
        return size * 0.5 > std::hypot(double(x), double(y));
    case 1: {
        const double h = std::hypot(double(x), double(y));
        // This also rejects every cell when r is 0, which keeps the division below from being by
        // zero. With r = 10 and h = 5, f is 0.5 and the sample is a quarter of value.
        if (!(h < r))
            return false;
        const double f = (r - h) / r;
        sample = int(f * f * value);
        return true;
    }
    case 2:
        return true;
    case 3:
        return size / 10 > std::abs(y);
    case 4:
        // Dividing by the square root of 2 gives the distance from the diagonal, so slanted bars
        // get the same half width, size / 10, as straight ones.
        return size / 10 > std::abs(x - y) / Sqrt2;
    case 5:
        return size / 10 > std::abs(x);
    case 6:
        return size / 10 > std::abs(x + y) / Sqrt2;
    default:
        return false;
    }
}

// The inside span of every row.
void fillSpans(EditorPen::Data& d)
{
    const int r = d.radius();
    // Starting at {r + 1, r} marks a row as empty, and the first inside column replaces both ends
    // through min and max. A span does not record gaps between its ends.
    d.spans.assign(size_t(d.side), {r + 1, r});
    for (int y = 0; y < d.side; ++y)
        for (int x = 0; x < d.side; ++x)
            if (d.inside[size_t(y) * d.side + x]) {
                auto& s = d.spans[size_t(y)];
                s.first = std::min(s.first, x - r);
                s.second = std::max(s.second, x - r);
            }
}

} // namespace

const std::array<EditBrush, 11>& brushCollection()
{
    static const std::array<EditBrush, 11> collection = makeCollection();
    return collection;
}

int EditorPen::sideFor(double size)
{
    // Size 7.5 rounds to 8 and becomes 9; size 0 becomes 1, and negative sizes end at 1 through
    // the max.
    const int rounded = int(size < 0 ? size - 0.5 : size + 0.5);
    return std::max(1, rounded | 1);
}

void EditorPen::set(int brush, double size, int value)
{
    const auto& brushes = brushCollection();
    // A number outside the collection goes to shape(), where no case matches and the footprint
    // stays empty.
    if (brush >= 0 && brush < int(brushes.size()) && brushes[size_t(brush)].kind == EditBrush::Carving)
        m_data = profile(brush, brushes[size_t(brush)].curve, size, CarvingValue);
    else
        m_data = shape(brush, size, value);
}

std::shared_ptr<EditorPen::Data> EditorPen::shape(int shape, double size, int value)
{
    auto d = blank(shape, size, value);
    const int r = d->radius();
    size_t i = 0;
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x, ++i) {
            int sample = 0;
            if (shapeCell(shape, size, r, value, x, y, sample)) {
                d->inside[i] = 1;
                d->values[i] = uint16_t(std::clamp(sample, 0, 65535));
            }
        }
    fillSpans(*d);
    return d;
}

std::shared_ptr<EditorPen::Data> EditorPen::profile(int brush, const QPolygon& curve, double size,
                                                    int value)
{
    auto d = blank(brush, size, value);
    d->curve = curve;
    const int r = d->radius();
    // Too few control points give an empty footprint, but the spans are still filled so that there
    // is one per row.
    if (curve.size() < 4) {
        fillSpans(*d);
        return d;
    }
    int maxX = 0;
    for (const QPoint& p : curve)
        maxX = std::max(maxX, p.x());
    // The largest x sets how many entries the table has: with side 21, 100 gives 10 and 118 gives
    // 12, of which the dist < r test below reads only the first 10.
    const int n = int(maxX * 0.01 * d->side * 0.5);
    // The curve is evaluated once per radius step; t runs from 1 down.
    std::vector<uint16_t> entries(size_t(std::max(0, n)), 0);
    double t = 1.0;
    for (int i = 0; i < n; ++i) {
        const double u = 1 - t;
        const double b = curve[0].y() * t * t * t + 3 * curve[1].y() * t * t * u +
                         3 * curve[2].y() * t * u * u + curve[3].y() * u * u * u;
        // For the V brush halfway out, t = 0.5 gives b = 55.625, a depth of 9011 and an entry of
        // 7373. At the centre b is 0 and the weight is the full 16384.
        const int depth = std::clamp(int(0.01 * uint16_t(int(b)) * value), 0, value);
        entries[size_t(i)] = uint16_t(CarvingValue - depth);
        if (r > 0)
            t -= 1.0 / r;
    }
    size_t i = 0;
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x, ++i) {
            // Truncation picks the entry, so (3, 3) at distance 4.24 uses entry 4.
            const int dist = int(std::hypot(double(x), double(y)));
            const uint16_t s = dist < r && dist < n ? entries[size_t(dist)] : 0;
            d->values[i] = s;
            d->inside[i] = s != 0;
        }
    fillSpans(*d);
    return d;
}

QImage EditorPen::outline() const
{
    if (!m_data)
        return QImage();
    const int s = m_data->side;
    PathList paths = mooreTrace(m_data->values.data(), s, s, 0, 0, 0, 1);
    if (paths.isEmpty() || !paths.at(0) || paths.at(0)->isEmpty())
        return QImage();
    return paths.at(0)->toImage(s, s);
}
