/*
 * Turns the member carvings of a vector group into numbered regions and keeps a tool choice for
 * each. When dirty is set, bounds() measures the members and genMask() samples their outlines,
 * collects where they cross each mask row and fills the rows, which also yields nesting levels and
 * inner regions. The choosing functions look up a mask cell and attach a centerline path built
 * from those boundaries. A rebuild empties the region map, so choices survive it only through
 * init(group), which sets them aside and puts them back.
 */
#include "modifiers/vectorgroup/VectorGroupData.h"

#include "bits/StandardBits.h"
#include "curves/path/SmPath.h"
#include "model/carving/Carving.h"
#include "modifiers/centerline/CenterlinePointPath.h"
#include "modifiers/common/ModifierError.h"
#include "relief/paths/PointPath.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using QelMath::Point2d;
using QelMath::Rect2d;

namespace {

// Outline samples are taken this far apart along the curve: close enough
// that two samples never straddle more than one row centre.
const double sampleStep = 0.4;

// A new path of the same kind as p (null for none).
PointPath* copyPath(const PointPath* p)
{
    if (!p)
        return nullptr;
    // Tested first, since the plain copy below would slice it and setBit() could no longer find it
    // by its cast. Another subclass needs its own test here.
    if (const auto* c = dynamic_cast<const CenterlinePointPath*>(p))
        return new CenterlinePointPath(*c);
    return new PointPath(*p);
}

// The crossings of one mask row: x in mask space -> region id.
typedef std::map<double, unsigned short> Crossings;

// Records at most one row-centre crossing between the anchor and the
// current point (mask space) and moves the anchor there when it does.
struct CrossingWalk
{
    std::vector<Crossings>& rows;
    unsigned short id;
    double ax = 0, ay = 0, lo = 0, hi = 0;
    // The sample before the current one.
    double px = 0, py = 0;

    void start(double x, double y)
    {
        ax = px = x;
        ay = py = y;
        lo = hi = y;
    }

    void record(int r, double x, double y)
    {
        if (r >= 0 && r < int(rows.size())) {
            const double h = r + 0.5;
            // Where the outline itself crosses the centre line: on the last
            // step when it spans the line, else on the chord from the
            // anchor. (The chord alone cuts corners: after a level run along
            // a top or bottom edge the anchor lies back at the run's start.)
            double cx;
            // From (2.0, 3.3) to (2.3, 3.6), row 3 with its centre at 3.5 gets cx = 2.0 + 0.2 /
            // 0.3 * 0.3 = 2.2. The py != y test avoids dividing by zero on a level step; the chord
            // needs none, as step() calls record() only when y differs from ay.
            if (py != y && (py - h) * (y - h) <= 0)
                cx = px + (h - py) / (y - py) * (x - px);
            else
                cx = ax + (h - ay) / (y - ay) * (x - ax);
            rows[size_t(r)][cx] = id;
        }
        ax = x;
        ay = y;
        lo = hi = y;
    }

    void step(double x, double y)
    {
        const double G = std::floor(y), fy = y - G;
        const double K = std::floor(ay), fa = ay - K;
        const double centre = K + 0.5;
        if (y > ay) {
            // Going down, 3.3 to 3.6 records row 3 here. From 3.8 to 5.2 the second case records
            // row 4, whose centre 4.5 was passed. From 3.3 to 4.2 neither fits, and the third case
            // records the anchor's own row 3.
            if (fy >= 0.5 && (fa < 0.5 || G > K))
                record(int(G), x, y);
            else if (fy < 0.5 && G > K + 1)
                record(int(K) + 1, x, y);
            else if (y >= centre && lo < centre)
                record(int(K), x, y);
        } else if (y < ay) {
            // The mirror image going up: 4.6 to 4.4 records row 4 here, 5.2 to 3.8 records it
            // through the second case, and 4.6 to 3.8 through the third.
            if (fy < 0.5 && (fa >= 0.5 || K > G))
                record(int(G), x, y);
            else if (fy >= 0.5 && K - 1 > G)
                record(int(G) + 1, x, y);
            else if (y < centre && hi >= centre)
                record(int(K), x, y);
        }
        px = x;
        py = y;
    }
};

} // namespace

// ------------------------------------------------------------ RegionInfo

RegionInfo::RegionInfo(const RegionInfo& o)
    : type(o.type), nestingLevel(o.nestingLevel), state(o.state), path(copyPath(o.path)),
      boundary(o.boundary), innerRegions(o.innerRegions)
{
}

RegionInfo& RegionInfo::operator=(const RegionInfo& o)
{
    if (this == &o)
        return *this;
    type = o.type;
    nestingLevel = o.nestingLevel;
    state = o.state;
    boundary = o.boundary;
    innerRegions = o.innerRegions;
    setPointPath(copyPath(o.path));
    return *this;
}

RegionInfo::~RegionInfo()
{
    delete path;
}

void RegionInfo::setPointPath(PointPath* p)
{
    // Without this test, handing back the path already held would delete it and leave the member
    // pointing at freed memory.
    if (p == path)
        return;
    delete path;
    path = p;
}

PathList RegionInfo::regionPaths(int scale) const
{
    return path ? path->getPaths(scale) : PathList();
}

// ------------------------------------------------------- VectorGroupData

VectorGroupData::VectorGroupData()
{
    centerBit = vg90;
}

VectorGroupData::VectorGroupData(const VectorGroupData& other) : VectorGroupRegions()
{
    copyFrom(other);
}

VectorGroupData& VectorGroupData::operator=(const VectorGroupData& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

VectorGroupData::~VectorGroupData() = default;

// The copy constructor and the assignment both rely on this list, base class fields included, so a
// field left out does not travel with a copy. The region map is shared until one side writes to
// it; RegionInfo's copy constructor then gives that side its own paths.
void VectorGroupData::copyFrom(const VectorGroupData& o)
{
    m_bounds = o.m_bounds;
    m_maskWidthCopy = o.m_maskWidthCopy;
    m_maskHeightCopy = o.m_maskHeightCopy;
    dirty = o.dirty;
    changed = o.changed;
    exclusion = o.exclusion;
    m_mask = o.m_mask;
    m_maskWidth = o.m_maskWidth;
    m_maskHeight = o.m_maskHeight;
    centerBit = o.centerBit;
    m_problems = o.m_problems;
    m_carvingRegions = o.m_carvingRegions;
    m_regions = o.m_regions;
    m_group = o.m_group;
    choices = o.choices;
}

// ------------------------------------------------------------- grouping

QList<Carving*> VectorGroupData::init(CarvingVectorGroup* group, const QList<CarvingNode*>& nodes)
{
    m_group = group;
    // Moved from last to first so that the first node given ends up as the first member, which
    // genMask() then numbers as region 1.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        CarvingNode* n = *it;
        n->setSelected(false, true);
        if (!n->moveTo(group, nullptr))
            throw ModifierError(QStringLiteral("VectorGroupData::init(): internal error %1").arg(107));
    }
    dirty = true;
    bounds();
    return m_problems;
}

void VectorGroupData::init(CarvingVectorGroup* group)
{
    m_group = group;
    // Loaded regions hold only their type and state, by id.
    QMap<unsigned short, RegionInfo> kept;
    // Choices read from a record win; the region map only fills in ids they do not name. Both are
    // gathered before bounds(), because genMask() clears the map.
    for (const RegionChoice& c : choices) {
        RegionInfo r;
        r.type = RegionInfo::RegionType(c.type);
        r.state = RegionInfo::State(c.state);
        kept[(unsigned short)(c.id & 0xFFFF)] = r;
    }
    for (auto it = m_regions.cbegin(); it != m_regions.cend(); ++it)
        if (!kept.contains(it.key())) {
            RegionInfo r;
            r.type = it->type;
            r.state = it->state;
            kept[it.key()] = r;
        }
    dirty = true;
    bounds();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        // The lookup creates an entry for an id that no member produced, say 40000 in a group of
        // two. It keeps its type and state, so storedChoices() returns it again.
        RegionInfo& r = m_regions[it.key()];
        r.type = it->type;
        r.state = it->state;
        if (it->state != RegionInfo::Selected)
            continue;
        if (it->type == RegionInfo::Centerline)
            r.setPointPath(centerlineSingleRegion(it.key()));
        else if (it->type == RegionInfo::Pocket)
            r.setPointPath(nullptr);
    }
    // From here on the regions hold the choices; left in place, these would override later picks
    // at the next init(group).
    choices.clear();
}

// --------------------------------------------------------- bounds, mask

Rect2d VectorGroupData::bounds()
{
    if (dirty) {
        // Must be assigned before genMask() runs, which lays the mask out from it. If genMask()
        // finds problem carvings, dirty stays set and the next call rebuilds again.
        m_bounds = computeBounds();
        genMask();
    }
    return m_bounds;
}

Rect2d VectorGroupData::computeBounds() const
{
    Rect2d box;
    bool first = true;
    if (!m_group)
        return box;
    for (CarvingNode* n : m_group->children()) {
        if (!n->isCarving())
            continue;
        Dim x, y, w, h;
        static_cast<Carving*>(n)->dimensions(&x, &y, &w, &h);
        const Rect2d r(x.value(), y.value(), w.value(), h.value());
        if (first)
            box = r;
        else
            box |= r;
        first = false;
    }
    return box;
}

// Works in long long so that extreme coordinates cannot overflow before the range check. With
// bounds from 20 to 60 the mask has 42 columns: x = 20 gives column 1, x = 60 gives 41, and x = 61
// lies outside.
int VectorGroupData::maskIndex(int x, int y) const
{
    // Integer coordinates beyond the mask (negative bounds, a pointer off
    // the group) are outside: no cell is written or read for them.
    const long long col = (long long)x - (long long)std::trunc(m_bounds.left) + 1;
    const long long row = (long long)y - (long long)std::trunc(m_bounds.top) + 1;
    if (col < 0 || row < 0 || col >= m_maskWidth || row >= m_maskHeight)
        return -1;
    return int(col + row * m_maskWidth);
}

// Takes the -1 of maskIndex() as well, as does setRegionId(): a read then gives 0, the id for
// outside, and a write is dropped.
unsigned short VectorGroupData::getRegionId(int index) const
{
    return index >= 0 && size_t(index) < m_mask.size() ? m_mask[size_t(index)] : 0;
}

void VectorGroupData::setRegionId(int index, unsigned short id)
{
    if (index >= 0 && size_t(index) < m_mask.size())
        m_mask[size_t(index)] = id;
}

// Uses the mask twice. First it marks the cells under each outline, to catch members that touch,
// while collecting the row crossings; then it wipes the marks and fills the interiors from those
// crossings.
void VectorGroupData::genMask()
{
    m_regions.clear();
    m_carvingRegions.clear();
    m_problems.clear();
    const double w = std::ceil(m_bounds.right) - std::floor(m_bounds.left) + 2;
    const double h = std::ceil(m_bounds.bottom) - std::floor(m_bounds.top) + 2;
    m_maskWidth = m_maskWidthCopy = int(w);
    m_maskHeight = m_maskHeightCopy = int(h);
    m_mask.assign(size_t(m_maskWidth) * size_t(m_maskHeight), 0);

    std::vector<Crossings> rows(static_cast<size_t>(m_maskHeight));
    unsigned short next = 1;
    auto problem = [this](Carving* c) {
        if (c && !m_problems.contains(c))
            m_problems.append(c);
    };
    QMap<unsigned short, Carving*> byId;
    const QList<CarvingNode*> members = m_group ? m_group->children() : QList<CarvingNode*>();
    for (CarvingNode* n : members) {
        if (!n->isCarving())
            continue;
        auto* c = static_cast<Carving*>(n);
        SmPath* outline = c->getSmPath();
        if (!outline)
            continue;
        // A member without an outline uses up no number, while an open one does, so ids run on
        // from 1 and 0 stays free for the outside.
        const unsigned short id = next;
        if (!c->outlineClosed())
            problem(c);
        byId[id] = c;
        m_carvingRegions[c] = id;

        // The carving's own outline stays sampled one cell apart for its
        // other users; the mask samples a copy more finely.
        SmPath sampled(*outline);
        sampled.evaluate(sampleStep);
        const long count = sampled.sampleCount();
        QVector<Point2d> boundary;
        boundary.reserve(int(count));
        CrossingWalk walk{rows, id};
        double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
        for (long i = 0; i < count; ++i) {
            double x = 0, y = 0;
            sampled.getPoint(i, x, y);
            boundary.append(Point2d(x, y));
            const int cell = maskIndex(int(std::trunc(x)), int(std::trunc(y)));
            const unsigned short held = getRegionId(cell);
            if (held != 0 && held != id) {
                problem(c);
                problem(byId.value(held));
            } else {
                setRegionId(cell, id);
            }
            const double mx = x - m_bounds.left, my = y - m_bounds.top;
            if (i == 0) {
                walk.start(mx, my);
                firstX = mx;
                firstY = my;
            }
            walk.step(mx, my);
            // Done after step(), which has to compare this sample with the extremes reached before
            // it.
            if (my < walk.lo)
                walk.lo = my;
            else
                walk.hi = std::max(walk.hi, my);
            lastX = mx;
            lastY = my;
        }
        // Closes the walk when the samples stop short of the start. A row centre crossed in that
        // gap would otherwise lack a crossing, and the fill would not leave the region there.
        if (count > 0 && (lastX != firstX || lastY != firstY))
            walk.step(firstX, firstY);
        m_regions[id].boundary = boundary;
        ++next;
    }
    // Leaves dirty set, the outline marks in the mask and the nesting levels at -1.
    if (!m_problems.isEmpty())
        return;

    std::fill(m_mask.begin(), m_mask.end(), 0);
    for (int k = 0; k < m_maskHeight; ++k) {
        std::vector<unsigned short> stack{0};
        int c = 0;
        unsigned short* row = m_mask.data() + size_t(k) * size_t(m_maskWidth);
        for (const auto& [x, id] : rows[size_t(k)]) {
            // A cell belongs to the region its centre lies in: a crossing at x = 2.2 fills cells 0
            // and 1, with centres 0.5 and 1.5, from the top of the stack. Cells after the last
            // crossing keep their 0.
            for (; x > c + 0.5 && c < m_maskWidth; ++c)
                row[c] = stack.back();
            if (stack.back() == id) {
                stack.pop_back();
                continue;
            }
            // The 0 at the bottom of the stack is no region, and indexing the map with it would
            // create one. The same pair meets again on later rows, hence the contains() test.
            if (stack.back() != 0) {
                QVector<unsigned short>& inner = m_regions[stack.back()].innerRegions;
                if (!inner.contains(id))
                    inner.append(id);
            }
            stack.push_back(id);
            RegionInfo& r = m_regions[id];
            if (r.nestingLevel == -1) {
                r.state = RegionInfo::NotSelected;
                // Fixed by the first row that reaches the region. Counting the 0 at the bottom, an
                // outermost region gets 2, a hole in it 3 and an island in the hole 4.
                r.nestingLevel = int(stack.size());
            }
        }
    }
    dirty = false;
}

// ------------------------------------------------------------ choices

CenterlinePointPath* VectorGroupData::centerlineSingleRegion(unsigned short id) const
{
    PointPath::Polylines polygons;
    const RegionInfo r = m_regions.value(id);
    // The region's own outline comes first, then those directly inside it; an island within a hole
    // is left out.
    polygons.append(r.boundary);
    for (unsigned short inner : r.innerRegions) {
        auto it = m_regions.constFind(inner);
        if (it != m_regions.cend())
            polygons.append(it->boundary);
    }
    return new CenterlinePointPath(polygons, centerBit);
}

void VectorGroupData::choose(RegionInfo& r)
{
    r.state = RegionInfo::Selected;
    r.type = RegionInfo::Centerline;
}

void VectorGroupData::unchoose(RegionInfo& r)
{
    r.state = RegionInfo::NotSelected;
    r.type = RegionInfo::NoTool;
    r.setPointPath(nullptr);
}

void VectorGroupData::centerlineRegion(int x, int y, ToolMode mode)
{
    const int cell = maskIndex(x, y);
    if (cell < 0)
        return;
    const unsigned short hit = getRegionId(cell);
    auto found = m_regions.find(hit);
    if (found == m_regions.end())
        return;
    auto chosen = [](const RegionInfo& r) {
        // A region selected for another tool does not count, so Toggle switches it to centerline
        // instead of clearing it.
        return r.state == RegionInfo::Selected && r.type == RegionInfo::Centerline;
    };
    switch (mode) {
    case Toggle:
        if (chosen(*found)) {
            unchoose(*found);
        } else {
            choose(*found);
            found->setPointPath(centerlineSingleRegion(hit));
        }
        break;
    case Alternate: {
        // The lowest bit separates odd levels from even: a hit at level 2 chooses levels 2 and 4
        // and clears 3. Regions already chosen keep their path.
        const int parity = found->nestingLevel & 1;
        for (auto it = m_regions.begin(); it != m_regions.end(); ++it) {
            if ((it->nestingLevel & 1) == parity) {
                if (!chosen(*it)) {
                    choose(*it);
                    it->setPointPath(centerlineSingleRegion(it.key()));
                }
            } else if (it->state != RegionInfo::NotSelected) {
                unchoose(*it);
            }
        }
        break;
    }
    case All:
        for (auto it = m_regions.begin(); it != m_regions.end(); ++it)
            if (!chosen(*it)) {
                choose(*it);
                it->setPointPath(centerlineSingleRegion(it.key()));
            }
        break;
    }
    changed = true;
}

void VectorGroupData::pocketRegion(int, int, ToolMode) {}

PointPath* VectorGroupData::pocketSingleRegion(unsigned short)
{
    return nullptr;
}

void VectorGroupData::clearAll()
{
    for (RegionInfo& r : m_regions)
        unchoose(r);
}

void VectorGroupData::setBit(Bit* bit)
{
    if (bit == centerBit)
        return;
    // Paths built later take this bit, and those of chosen regions are handed it below, so none
    // has to be built anew here.
    centerBit = bit;
    for (RegionInfo& r : m_regions) {
        auto* c = dynamic_cast<CenterlinePointPath*>(r.path);
        if (r.state == RegionInfo::Selected && c && c->bit() != bit)
            c->setBit(bit);
    }
}

RegionInfo::RegionType VectorGroupData::type(unsigned short id) const
{
    // An unknown id yields a default RegionInfo, so this and the similar readers below answer with
    // defaults and create no entry. The setters do create one.
    return m_regions.value(id).type;
}

RegionInfo::State VectorGroupData::state(unsigned short id) const
{
    return m_regions.value(id).state;
}

QVector<Point2d> VectorGroupData::boundaryPts(unsigned short id) const
{
    return m_regions.value(id).boundary;
}

int VectorGroupData::nestingLevel(unsigned short id) const
{
    return m_regions.value(id).nestingLevel;
}

QVector<unsigned short> VectorGroupData::innerRegions(unsigned short id) const
{
    return m_regions.value(id).innerRegions;
}

void VectorGroupData::setType(unsigned short id, RegionInfo::RegionType t)
{
    m_regions[id].type = t;
}

void VectorGroupData::setState(unsigned short id, RegionInfo::State s)
{
    m_regions[id].state = s;
}

void VectorGroupData::setRegionPaths(unsigned short id, PointPath* path)
{
    m_regions[id].setPointPath(path);
}

PathList VectorGroupData::regionPaths(unsigned short id, int scale) const
{
    auto it = m_regions.constFind(id);
    return it == m_regions.cend() ? PathList() : it->regionPaths(scale);
}

// ------------------------------------------------------- model's view

int VectorGroupData::regionCount() const
{
    // One past the highest id, not the number of entries, so that a loop over ids from 0 reaches
    // them all: regions 1 to 3 give 4.
    return m_regions.isEmpty() ? 0 : int(m_regions.lastKey()) + 1;
}

PathList VectorGroupData::regionPaths(int id, int scale) const
{
    // Checked before narrowing, as 65537 would otherwise become 1 and fetch the paths of region 1.
    if (id < 0 || id > 0xFFFF)
        return PathList();
    return regionPaths((unsigned short)id, scale);
}

std::vector<VectorGroupRegions::RegionChoice> VectorGroupData::storedChoices() const
{
    std::vector<RegionChoice> out;
    out.reserve(size_t(m_regions.size()));
    // Unselected regions are included, in ascending order of id.
    for (auto it = m_regions.cbegin(); it != m_regions.cend(); ++it)
        out.push_back(RegionChoice{int16_t(it->type), int16_t(it->state), int32_t(it.key())});
    return out;
}
