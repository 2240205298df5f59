#include "modifiers/centerline/CenterlinePointPath.h"

#include "modifiers/centerline/PathTools.h"
#include "modifiers/voronoi/VoronoiGenerator.h"
#include "relief/vector/SplineData.h"

#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

using QelMath::Point2d;
using MPoint = QelMath::Point3d;
using Voronoi::ChainList;

namespace {

// The region mask holds at most this many cells (16 MB): up to it a cell
// is one outline unit; a larger outline gets cells of several units, so
// that the mask costs about the same whatever the outline's size.
const qint64 maxMaskCells = qint64(1) << 22;

// The nested region labels of a group (PointPath::genMask) on cells of
// `unit` outline units, and the test of a chain's deep point against them.
class RegionMask
{
public:
    explicit RegionMask(const PointPath::Polylines& group)
    {
        const QelMath::Rect2d box = PointPath::boundingBox(group);
        const double cells = (box.right - box.left + 6) * (box.bottom - box.top + 6);
        m_unit = std::max(1.0, std::sqrt(cells / double(maxMaskCells)));
        if (m_unit == 1.0) {
            m_grid = QelMath::Rect2di(box.padded(1.0), 2);
            m_cells.reset(PointPath::genMask(group, m_grid, true));
            return;
        }
        m_origin = Point2d(box.left, box.top);
        PointPath::Polylines scaled;
        for (const auto& line : group) {
            QVector<Point2d> copy;
            copy.reserve(line.size());
            for (const Point2d& p : line)
                copy.append(toCells(p));
            scaled.append(copy);
        }
        m_grid = QelMath::Rect2di(PointPath::boundingBox(scaled).padded(1.0), 2);
        m_cells.reset(PointPath::genMask(scaled, m_grid, true));
    }

    // Whether the mask decides about a point of depth z: one deeper than two
    // cells never lies in an outline's cell. (Without a mask, when outlines
    // touch, none is.)
    bool judges(double z) const { return m_cells && z > 2 * m_unit; }

    // 1: the point lies directly inside an outline, 0: elsewhere, -1: off
    // the grid (then the crossing rule decides).
    int inside(const MPoint& point) const
    {
        const Point2d p = toCells(Point2d(point.x, point.y));
        const int W = m_grid.width(), H = m_grid.height();
        const double fx = std::floor(p.x), fy = std::floor(p.y);
        const double col = std::round(p.x - m_grid.left), row = std::round(p.y - m_grid.top);
        if (!(fx >= m_grid.left && fx <= m_grid.right && fy >= m_grid.top && fy <= m_grid.bottom && col >= 0
              && col < W && row >= 0 && row < H))
            return -1;
        return m_cells[size_t(row) * size_t(W) + size_t(col)] == 3 ? 1 : 0;
    }

private:
    Point2d toCells(const Point2d& p) const
    {
        if (m_unit == 1.0)
            return p;
        return Point2d((p.x - m_origin.x) / m_unit, (p.y - m_origin.y) / m_unit);
    }

    std::unique_ptr<unsigned int[]> m_cells;
    QelMath::Rect2di m_grid;
    double m_unit = 1;
    Point2d m_origin;
};

// A piece of the sites' boundary between two rows, for the crossing rule.
struct BoundarySegment
{
    Point2d a, b;
    double midX, midY;
};

// Each row's segments ordered by the x of their midpoints (then y), one per
// midpoint.
typedef std::map<int, std::vector<BoundarySegment>> Rows;

bool insideByCrossings(const Rows& rows, double x, double y, double longest, int top)
{
    int count = 0;
    const int first = int(std::floor(y - longest / 2)) - top, last = int(std::floor(y + longest / 2)) - top;
    for (auto row = rows.lower_bound(first); row != rows.end() && row->first <= last; ++row)
        for (const BoundarySegment& s : row->second) {
            if (s.midX > x + longest / 2)
                break;
            const double x1 = s.a.x, y1 = s.a.y, x2 = s.b.x, y2 = s.b.y;
            if (((y1 < y && y <= y2) || (y2 < y && y <= y1)) && x > x1 + (y - y1) / (y2 - y1) * (x2 - x1))
                ++count;
        }
    return count % 2 == 1;
}

} // namespace

CenterlinePointPath::CenterlinePointPath(const SplineData* outline, Bit* bit)
    : PointPath(outline), m_groupCounts(initGroupCounts(outline)), m_bit(bit)
{
}

CenterlinePointPath::CenterlinePointPath(const Polylines& polylines, Bit* bit)
    : PointPath(polylines), m_groupCounts{int(polylines.size())}, m_bit(bit)
{
}

CenterlinePointPath::CenterlinePointPath(const CenterlinePointPath& o)
    : PointPath(o), m_groupCounts(o.m_groupCounts), m_bit(o.m_bit), m_centerPaths(o.m_centerPaths),
      m_centerStale(o.m_centerStale), m_centerScale(o.m_centerScale), m_warning(o.m_warning)
{
}

CenterlinePointPath::~CenterlinePointPath() = default;

void CenterlinePointPath::install()
{
    PointPath::setCenterlineMaker(
        [](const SplineData* outline, Bit* bit) -> PointPath* { return new CenterlinePointPath(outline, bit); });
}

QVector<int> CenterlinePointPath::initGroupCounts(const SplineData* outline)
{
    QVector<int> counts;
    if (!outline)
        return counts;
    int loops = 0;
    bool waiting = true;
    MPoint loopStart;
    for (const VSplineBase* s : *outline->splines()) {
        const int order = s->order();
        if (order == 0) {
            if (loops)
                counts.append(loops);
            loops = 0;
            continue;
        }
        if (order == 4)
            continue;
        if (waiting) {
            loopStart = s->start;
            waiting = false;
        }
        if (s->end == loopStart) {
            ++loops;
            waiting = true;
        }
    }
    if (loops)
        counts.append(loops);
    return counts;
}

ChainList CenterlinePointPath::genCenterlines(const Polylines& group) const
{
    if (!m_bit)
        throw Voronoi::Error(QStringLiteral("Can't centerline without Bit!"));
    for (const auto& line : group)
        for (const Point2d& p : line)
            if (!(std::fabs(p.x) <= maxCoordinate && std::fabs(p.y) <= maxCoordinate))
                throw Voronoi::Error(QStringLiteral("The outline lies too far out to carve along its centreline"));
    const QelMath::Rect2di grid(PointPath::boundingBox(group).padded(1.0), 2);
    const RegionMask mask(group);

    // Sites, and the boundary between them row by row.
    QVector<Point2d> sites;
    Rows rows;
    double longest = 0;
    auto addSegment = [&](const Point2d& a, const Point2d& b) {
        if (a.y == b.y)
            return;
        longest = std::max(longest, a.distanceTo(b));
        const int row = int(std::floor((a.y + b.y) / 2)) - grid.top;
        rows[row].push_back(BoundarySegment{a, b, (a.x + b.x) / 2, (a.y + b.y) / 2});
    };
    for (const auto& line : group) {
        for (int i = 0; i < line.size(); ++i) {
            const Point2d& p = line[i];
            // On the tenth nearest the sample: a cell's centre is its whole
            // coordinate, as the mask and the board's cuts take it. (Moved
            // by half a unit, every groove lands a cell off its stroke.)
            const Point2d q(std::round(10 * p.x) / 10, std::round(10 * p.y) / 10);
            sites.append(q);
            if (i > 0)
                addSegment(q, sites[sites.size() - 2]);
        }
        if (line.size() > 1)
            addSegment(sites.back(), sites[sites.size() - line.size()]);
    }
    for (auto& row : rows) {
        std::stable_sort(row.second.begin(), row.second.end(), [](const BoundarySegment& a, const BoundarySegment& b) {
            return a.midX < b.midX || (a.midX == b.midX && a.midY < b.midY);
        });
        // One segment per midpoint: the first one made.
        row.second.erase(std::unique(row.second.begin(), row.second.end(),
                                     [](const BoundarySegment& a, const BoundarySegment& b) {
                                         return a.midX == b.midX && a.midY == b.midY;
                                     }),
                         row.second.end());
    }

    Voronoi::VoronoiGenerator generator(sites);
    const ChainList chains = generator.generate(0.8, false);

    // Keep the chains inside the outlines: deep points must lie in a region
    // directly inside an outline, the others inside by the crossing rule.
    ChainList result;
    for (const auto& chain : chains) {
        auto copy = std::make_unique<Voronoi::SegmentChain>();
        std::vector<Point2d> tests;
        bool rejected = false;
        for (const Voronoi::CenterlineSegment& s : chain->segments()) {
            for (const MPoint& p : {s.start, s.end}) {
                if (mask.judges(p.z)) {
                    const int inside = mask.inside(p);
                    if (inside == 0) {
                        rejected = true;
                        break;
                    }
                    if (inside == 1)
                        continue;
                }
                if (p.z > 0.1)
                    tests.push_back(Point2d(p.x, p.y));
            }
            if (rejected)
                break;
            copy->append(s);
        }
        if (rejected)
            continue;
        for (const Point2d& p : tests)
            if (!insideByCrossings(rows, p.x, p.y, longest, grid.top)) {
                rejected = true;
                break;
            }
        if (!rejected)
            result.push_back(std::move(copy));
    }
    return result;
}

PathList CenterlinePointPath::getPaths(int scale) const
{
    if (!m_centerStale && scale == m_centerScale)
        return m_centerPaths;
    m_centerPaths.clear();
    m_warning.clear();
    PathList built;
    try {
        MPoint last(-100, -100, -100);
        Polylines group;
        int index = 0, counted = 0;
        for (const auto& line : polylines()) {
            group.append(line);
            ++counted;
            if (index < m_groupCounts.size() && counted == m_groupCounts[index]) {
                ChainList chains = genCenterlines(group);
                group.clear();
                PathList paths = PathTools::genPaths(std::move(chains), scale, m_bit, &last);
                built.absorb(paths);
                ++index;
                counted = 0;
            }
        }
    } catch (const Voronoi::Error& e) {
        qWarning("%s", e.what());
        m_warning = e.text();
        built = PathList();
    }
    m_centerPaths = built;
    m_centerScale = scale;
    m_centerStale = false;
    return m_centerPaths;
}
