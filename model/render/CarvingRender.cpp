// Carvings cut along tool paths render themselves into the face maps:
// outlines, circles, paths, vector patterns, drill holes, keyholes, the edge
// rout and cut-outs. The same points go to the pass's output (the cut
// program while compiling).
#include "bits/Bit.h"
#include "curves/path/SmPath.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/outline/ToolPaths.h"
#include "model/render/BoardRenderer.h"
#include "model/render/CutInfo.h"
#include "model/render/RenderCaps.h"
#include "model/render/RenderPass.h"
#include "model/render/RenderPlan.h"
#include "relief/paths/Path.h"
#include "relief/paths/PointPath.h"
#include "relief/vector/SplineData.h"
#include <QtDebug>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Turns carvings into tool paths and walks them, sending the points to the pass's output and, as
// whole-cell stamps, to the renderer's maps. Carving::render(pass) chooses by type: edge routs,
// holes and keyholes go to their own methods, the rest to renderRouts(), which builds the paths,
// splits them where segments switch the cut and has the range render() cut each stretch. Cut-outs
// enter separately through renderCutOut(). Iterators and the current point are handed on by
// reference, so the stretches of a path must be rendered in path order.
int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// One point as walk() reads it. len is the iterator's length at that point, in the same measure as
// the end limit of the range render(), which lets routAlong() turn a switch vertex into a limit.
struct Pt
{
    double x, y, z;
    int len;
    bool mark;
};

// Copies a path into a list, so that its points can be looked at ahead of the iterators that cut
// it. A null or empty path gives an empty list, which callers must test before taking its first or
// last point.
std::vector<Pt> walk(const Path* p)
{
    std::vector<Pt> pts;
    if (!p || p->isEmpty())
        return pts;
    PathIterator it(p);
    double x, y, z;
    if (!it.first(x, y, z))
        return pts;
    do
        pts.push_back({x, y, z, it.length(), p->getMark(it.position()) != 0});
    while (it.next(x, y, z));
    return pts;
}

// Tells whether the path carries its own depths. One whose z is 0 throughout counts as flat and
// takes the cut's depth instead.
bool hasZ(const Path* p) { return p && (p->minZ() != 0 || p->maxZ() != 0); }

// What the cut program is told of a carving's path: 128 for a centreline
// relief, 1 | 2 for a closed outline with a bit (less 2 when it starts with
// a line, less both when a segment switches to another bit). switches: the
// segment vertices that switch the cut, in order.
unsigned short routKind(Carving* carving, std::vector<Vertex*>& switches)
{
    // Read without a check: renderRouts() returns earlier when the carving has no cut.
    const Cut* c = carving->cut;
    const Pattern::Data* pd = carving->pattern.data;
    const bool centerline = isReliefKind(carving->type) && pd && pd->renderMode == Pattern::Centerline;
    unsigned short kind = centerline ? 128 : 0;
    // A closed centreline relief with a bit starts as 128 + 3 = 131, and a segment switching to
    // another bit brings it back to 128. A switch that keeps the bit is still listed but leaves
    // the kind as it is.
    if (RenderCaps::closedOutline(carving) && c->bit)
        kind |= 1 | 2;
    if (hasDrawnPoints(carving->type) && (kind & 2)) {
        Vertex* f = carving->first(Vertex::VDimension);
        if (f && f->form() == Vertex::LineForm)
            kind &= ~2;
    }
    for (Vertex* v : carving->vertices()) {
        if (v->type() != Vertex::VSegment || !v->cut)
            continue;
        switches.push_back(v);
        if (v->cut->bit != c->bit)
            kind &= ~3;
    }
    return kind;
}

// The paths a carving's cut runs along: its outline curve where it has one
// (kept as its tool paths), else its tool paths; set in by the cut's inset
// unless segments switch the cut.
PathList routPaths(Carving* carving, bool compiling, bool segmentCuts)
{
    const Cut* c = carving->cut;
    PathList list = carving->paths();
    const bool vectorRelief =
        isReliefKind(carving->type) && carving->pattern.data && carving->pattern.data->isVectorMode();
    if (!(carving->decorated || vectorRelief)) {
        if (SmPath* curve = carving->getSmPath()) {
            // The scale is 32 while compiling and 1 otherwise. Lengths along the path count in
            // that scale, so the range render() divides by it to get distances.
            auto* p = new Path(compiling ? 32 : 1);
            curve->convertToOld(p);
            list = PathList();
            list.append(p);
            carving->toolPaths = list;
        }
    }
    if (carving->hasInset() && !segmentCuts && c->inset.toBool() && c->bit) {
        // The inset paths stay local: toolPaths keeps the outline as it was, so a later pass does
        // not set it in twice. An inset of 12.5 is passed on as -13. Where offsetPath() returns no
        // path, that outline is not cut.
        PathList inset;
        for (int i = 0; i < list.count(); ++i) {
            PathList got = CarvingToolPaths(*carving).offsetPath(list.at(i), -roundHalfAway(c->inset.value()), false);
            for (int k = 0; k < got.count(); ++k)
                inset.append(new Path(*got.at(k)));
        }
        list = inset;
    }
    return list;
}

// The surface a conforming carving's paths follow: the face as it stood
// before the carvings cut along tool paths (the pass's snapshot) and, while
// compiling, the shallowest surface under the bit's footprint less the
// feather above (in sixteenths), kept for the last cell asked (path points
// come many to a cell while compiling).
class ConformSurface
{
public:
    // Keeps references to the pass's snapshot and to the board, so it must not outlive either.
    ConformSurface(const RenderPass& pass, const Board& board, Face face, Bit* bit)
        : m_snap(pass.faceSnapshot), m_compiling(pass.compiling), m_board(board),
          m_width(board.faceWidth(face)), m_height(board.faceHeight(face)), m_res(board.unitsPerInch),
          m_featherAbove(m_res * Board::FEATHER_ABOVE),
          m_footprint(bit ? bit->getData(m_res, &m_r, 16) : nullptr)
    {
    }

    // The surface under each point (base) and the floor under the bit, the
    // points cut to their own z (pathZ) or depth deep with bit: too deep
    // marks a cut the bit cannot reach or deeper than the board.
    void follow(const std::vector<Pt>& pts, bool pathZ, double depth, Bit* bit, Path& basePath, Path& floorPath,
                bool& tooDeep)
    {
        for (const Pt& p : pts) {
            int i = roundHalfAway(p.x), j = roundHalfAway(p.y);
            // Depths grow downwards into the board. The integer division turns sixteenths into
            // whole cells, so a stored 40 reads as 2.
            double s = snapAt(i, j) / 16;
            double base = s, floor = s;
            if (m_compiling) {
                base = std::max(0.0, s - m_featherAbove);
                // The smallest depth, and so the highest surface, under the bit. It can only raise
                // the floor above the skimmed base, never lower it.
                const int lowest = std::min(int(std::trunc(base * 16)), lowestUnderBit(i, j));
                const double z = pathZ ? p.z : depth;
                // Adding 15 rounds up to whole cells, so 33 sixteenths count as 3. With a base of
                // 5 and a cut of 20 the bit must reach 5 + 20 - 3 = 22 cells, too deep if its
                // maxDepth comes to 16. The flag is raised here but not lowered, so one such point
                // marks the whole carving.
                if (base + z - (lowest + 15) / 16 > (bit ? bit->maxDepth() : 0) * m_res
                    || base + z > m_board.faceThickness(TopFace))
                    tooDeep = true;
                // The surface under the bit never lies above the board's
                // top: a floor below 0 would ask the machine for a negative
                // surface depth.
                floor = std::max(0, lowest / 16);
            }
            // One point goes out for each that comes in, so the base and floor iterators can step
            // together with the path's own.
            basePath.put(p.x, p.y, base);
            floorPath.put(p.x, p.y, floor);
        }
        basePath.end();
        floorPath.end();
    }

private:
    // Gives 0, the untouched surface, for a cell off the face or when the snapshot does not cover
    // it, so a path may run over the border.
    int snapAt(int i, int j) const
    {
        if (i < 0 || i >= m_width || j < 0 || j >= m_height || m_snap.size() < size_t(m_width) * size_t(m_height))
            return 0;
        return m_snap[size_t(j) * m_width + i];
    }

    // INT_MAX means no limit: there is no footprint, or none of its cells lies on the face.
    // follow() then falls back on the base.
    int lowestUnderBit(int i, int j)
    {
        if (m_cell[0] == i && m_cell[1] == j)
            return m_lowest;
        int lowest = INT_MAX;
        const int r = m_r, n = 2 * r + 1;
        for (int dy = -r; m_footprint && dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                // The footprint is stored row by row: for r = 2 a row has 5 entries and the centre
                // is entry 12.
                int ii = i + dx, jj = j + dy;
                if (ii < 0 || ii >= m_width || jj < 0 || jj >= m_height || m_footprint[(dy + r) * n + dx + r] == 0)
                    continue;
                lowest = std::min(lowest, int(std::trunc(snapAt(ii, jj) - 16 * m_featherAbove)));
            }
        m_cell[0] = i;
        m_cell[1] = j;
        return m_lowest = lowest;
    }

    const std::vector<int16_t>& m_snap;
    const bool m_compiling;
    const Board& m_board;
    const int m_width, m_height;
    const float m_res;
    const double m_featherAbove;
    // Filled by getData() while m_footprint is initialised. It has to be declared before
    // m_footprint, because members are initialised in declaration order and a later = 0 would wipe
    // the radius just stored.
    int m_r = 0;
    const short* m_footprint;
    // A cell that path points do not normally reach, so the first question is worked out and not
    // answered from m_lowest.
    int m_cell[2] = {INT_MIN, INT_MIN};
    int m_lowest = INT_MAX;
};

// A path of the carving cut along, the cut switching at each segment
// vertex it passes, with its base and floor paths when it conforms.
void routAlong(RenderPass& pass, Carving& carving, const Path* path, const std::vector<Pt>& pts, Path* basePath,
               Path* floorPath, const std::vector<Vertex*>& switches, unsigned short kind)
{
    // The path is cut in stretches, one up to each switch met and one for the rest, each starting
    // where the last one stopped. pts must be the walk of this same path and not empty, since its
    // lengths serve as limits.
    PathIterator it(path);
    std::unique_ptr<PathIterator> bit, fit;
    if (basePath) {
        bit = std::make_unique<PathIterator>(basePath);
        fit = std::make_unique<PathIterator>(floorPath);
    }
    double x = 0, y = 0, z = 0, zAdd = 0, floorZ = 0;
    it.first(x, y, z);
    if (bit) {
        double bx, by;
        bit->first(bx, by, zAdd);
        fit->first(bx, by, floorZ);
    }
    Cut* current = carving.cut;
    size_t nextSwitch = 0;
    for (size_t k = 0; k < pts.size() && nextSwitch < switches.size(); ++k) {
        Vertex* sv = switches[nextSwitch];
        // Compared as cells, because sampled points need not hit the vertex exactly. Only the next
        // switch is looked for, so the list must follow the path's order.
        if (roundHalfAway(pts[k].x) == roundHalfAway(sv->x().value())
            && roundHalfAway(pts[k].y) == roundHalfAway(sv->y().value())) {
            // The limit is exclusive, so the switch point itself is cut with the new cut. A switch
            // at the first point makes an empty stretch that only changes the cut.
            carving.render(pass, current, current->bit, it, bit.get(), fit.get(), x, y, z, zAdd, floorZ, pts[k].len,
                           0, kind);
            current = sv->cut;
            ++nextSwitch;
        }
    }
    // One more than the last length, so that the final point is cut too.
    carving.render(pass, current, current->bit, it, bit.get(), fit.get(), x, y, z, zAdd, floorZ, pts.back().len + 1,
                   0, kind);
}

} // namespace

// ------------------------------------------------------------------ CutInfo

CutInfo::CutInfo(Board* b, Face f, Bit* bit) : board(b), face(f), opposite(f == TopFace ? BackFace : TopFace)
{
    // Without a bit the radius is 0 and the mask shrinks to the centre cell.
    r = bit ? bit->unitWidth(board->unitsPerInch) : 0;
    width = board->faceWidth(face);
    height = board->faceHeight(face);
    const int n = 2 * r + 1;
    mask.assign(size_t(n) * n, 0);
    // A disc: for r = 2 the offset (2, 0) gives 4 and is in, (2, 1) gives 5 and is out.
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            mask[size_t(dy + r) * n + dx + r] = dx * dx + dy * dy <= r * r;
}

// Takes in one position of the cutter's centre. The x and y limits follow the centre and not the
// rim of the bit, whereas the depths are gathered over the whole disc on both faces.
void CutInfo::update(int x, int y)
{
    if (firstUpdate) {
        minX = maxX = x;
        minY = maxY = y;
        firstUpdate = false;
    } else {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (!board->hasMaps())
        return;
    const int n = 2 * r + 1;
    for (int dy = -r; dy <= r; ++dy) {
        int j = y + dy;
        if (j < 0 || j >= height)
            continue;
        for (int dx = -r; dx <= r; ++dx) {
            int i = x + dx;
            if (i < 0 || i >= width || !mask[size_t(dy + r) * n + dx + r])
                continue;
            int d = board->depthRow(face, j)[i];
            // The opposite face is mirrored top to bottom: on a board 300 rows high, row 10 lies
            // over row 289.
            int o = board->depthRow(opposite, height - 1 - j)[i];
            // Has its own flag because a centre beyond the border widens the limits even when no
            // disc cell lies on the board.
            if (firstDepth) {
                minDepth = maxDepth = d;
                minOpposite = maxOpposite = o;
                firstDepth = false;
            } else {
                minDepth = std::min(minDepth, d);
                maxDepth = std::max(maxDepth, d);
                minOpposite = std::min(minOpposite, o);
                maxOpposite = std::max(maxOpposite, o);
            }
        }
    }
}

// ------------------------------------------------------------------ carving

void Carving::render(RenderPass& pass)
{
    if (!m_board)
        return;
    if (routesBoardEdge(type)) {
        renderEdgeRout(pass);
        return;
    }
    if (type == DrillHole) {
        // Each dimension vertex is a hole of its own, drilled with the same cut.
        for (Vertex* v : m_vertices)
            if (v->type() == Vertex::VDimension && !isHidden())
                renderDrill(pass, cut, v);
        return;
    }
    if (type == Keyhole) {
        if (!isHidden())
            renderKeyhole(pass);
        return;
    }
    const bool compiling = pass.compiling;
    Pattern::Data* pd = pattern.data;
    if ((isReliefKind(type) || decorated) && pd && pd->renderMode != Pattern::Raster
        && (needsRender || compiling)) {
        // Emptied first, so that missing or incomplete outlines leave no paths of an earlier
        // render behind.
        toolPaths = PathList();
        // A reference into the plan: what is laid out here is what renderedPattern() answers
        // later.
        Pattern& workingPattern = pass.plan.of(this).working;
        if (decorated) {
            workingPattern = pattern;
            if (pd->splines) {
                // The outlines laid along the carving's own outline, on a
                // copy: the carving's pattern keeps its straight text.
                const QList<QelMath::Point2d> along = outlineSamples();
                if (!along.isEmpty()) {
                    workingPattern = Pattern(pattern, true);
                    workingPattern.setVdata(new SplineData(pd->splines->pathTransformed(along, pd->alignment)));
                }
            }
        } else {
            // A relief's outlines are cut where the carving stands: the
            // pattern placed on the board (its own outlines start at 0, 0).
            workingPattern = transformed();
        }
        Pattern::Data* wd = workingPattern.data;
        SplineData* outlines = wd ? wd->splines : nullptr;
        if (outlines) {
            if (wd->renderMode == Pattern::Centerline) {
                Cut* c = cut;
                // A centreline runs with the cut's bit, so outlines holding another bit are marked
                // to be rebuilt.
                if (c && outlines->bit() != c->bit) {
                    outlines->setBit(c->bit);
                    outlines->setDirty();
                }
            }
            if (outlines->isDirty() || !outlines->pointPath())
                outlines->update();
            PointPath* pp = outlines->pointPath();
            if (pp && !pp->isComplete()) {
                // Missing samples would carve a wrong shape: nothing is
                // carved, and a compile says why.
                pass.out.outlineTooLong();
            } else if (pp) {
                PathList got = pp->getPaths(32);
                for (int i = 0; i < got.count(); ++i)
                    toolPaths.append(new Path(*got.at(i)));
            }
        }
        // Stays set after a compile, so that the next interactive pass builds its own paths again,
        // and is cleared after an interactive build.
        needsRender = compiling;
    }
    // A hidden carving has had its pattern and paths brought up to date above; it is only kept
    // from cutting.
    if (!isHidden())
        renderRouts(pass);
}

void Carving::renderRouts(RenderPass& pass)
{
    Cut* c = cut;
    if (!c || !m_board)
        return;
    CarvingRenderData& data = pass.plan.of(this);
    // follow() raises the flag only while compiling, so an interactive pass leaves the verdict of
    // the last compile standing.
    if (pass.compiling)
        data.tooDeep = false;
    std::vector<Vertex*> switches;
    const unsigned short kind = routKind(this, switches);
    // With switching segments the paths are not set in: routAlong() finds a switch by its cell,
    // and an inset path would run beside the vertex.
    const PathList list = routPaths(this, pass.compiling, !switches.empty());
    const bool conform = canConform() && c->conform && list.count() > 0;
    ConformSurface surface(pass, *m_board, m_face, conform ? c->bit : nullptr);
    for (int pi = 0; pi < list.count(); ++pi) {
        const Path* path = list.at(pi);
        std::vector<Pt> pts = walk(path);
        if (pts.empty())
            continue;
        const bool pathZ = hasZ(path);
        std::unique_ptr<Path> basePath, floorPath;
        if (conform) {
            basePath = std::make_unique<Path>(path->scale());
            floorPath = std::make_unique<Path>(path->scale());
            surface.follow(pts, pathZ, c->depth.value(), c->bit, *basePath, *floorPath, data.tooDeep);
        }
        // A path without length has no distance to spread a profile over and becomes a single
        // plunge. Depth and surface are rounded apart: 10.5 on a base of 3.5 gives 11 + 4 = 15,
        // not 14.
        if (path->length() == 0 || pts.size() == 1) {
            const double z = pathZ ? pts[0].z : c->depth.value();
            const double b = basePath ? walk(basePath.get())[0].z : 0;
            renderPoint(pass, c, c->bit, Dim(roundHalfAway(pts[0].x)), Dim(roundHalfAway(pts[0].y)),
                        Dim(roundHalfAway(z) + roundHalfAway(b)));
            continue;
        }
        routAlong(pass, *this, path, pts, basePath.get(), floorPath.get(), switches, kind);
    }
}

// Cuts from where the iterator stands up to, but not including, length end. The iterators are
// moved on to end even where nothing is cut, because the next stretch starts from there. lift is
// how many cells a member of a composite bit sits above the cut's depth, and 0 for a plain bit
// called from routAlong().
void Carving::render(RenderPass& pass, Cut* c, Bit* bit, PathIterator& path, PathIterator* base,
                     PathIterator* floor, double& x, double& y, double& z, double& zAdd, double& floorZ, int end,
                     int lift, unsigned short kind)
{
    const Path* p = path.path();
    auto advance = [&]() {
        double bx, by;
        if (base)
            base->next(bx, by, zAdd);
        if (floor)
            floor->next(bx, by, floorZ);
        return path.next(x, y, z);
    };
    if (!bit || !c || !p) {
        while (path.length() < end && advance()) {
        }
        return;
    }
    RenderOutput& out = pass.out;
    const float res = m_board->unitsPerInch;
    const int scale = std::max(1, p->scale());
    if (bit->type == Bit::Composite) {
        const int startLen = path.length();
        const int total = std::max(1, p->length());
        for (const Bit::Member& m : bit->members) {
            Path copy(scale);
            double off = double(m.x) * res;
            if (!revBit(c))
                off = -off;
            CarvingToolPaths(*this).genPath(&copy, scale, off, nullptr, pass.compiling);
            // The offset copy has its own length, so the range is scaled: a start of 100 on a path
            // of 400 becomes 110 on a copy of 440. The products are taken in 64 bits because two
            // long lengths could overflow an int.
            const int64_t cl = copy.length();
            const int s = int(int64_t(startLen) * cl / total);
            const int e = int(int64_t(end) * cl / total);
            // Members walk their own copies, so the caller's iterators stay put until all are cut
            // and are moved past the range afterwards.
            PathIterator ci(&copy);
            double cx, cy, cz, za = 0, fz = 0;
            if (!ci.first(cx, cy, cz))
                continue;
            while (ci.length() < s && ci.next(cx, cy, cz)) {
            }
            render(pass, c, m.bit, ci, nullptr, nullptr, cx, cy, cz, za, fz, e, roundHalfAway(double(m.z) * res),
                   kind);
        }
        while (path.length() < end && advance()) {
        }
        return;
    }
    // An empty range writes nothing, not even a begin and end pair.
    if (path.length() < end) {
        const double p0 = double(path.length()) / scale;
        // Turns the distance into the range into 0 to 1. From 320 to 960 at scale 32 is 10 to 30,
        // so length 480, distance 15, stands at 0.25.
        const double k = 1.0 / std::max(1e-9, double(end) / scale - p0);
        out.vectorBegin(bit, kind, (unsigned short)std::trunc(c->routMaxPassDepth.value()));
        const uint16_t owner = uint16_t(pass.plan.of(this).index);
        const bool mirrored = mirrorType == 1 || mirrorType == 2;
        const bool R = c->mate ? c->pairFirst : c->profileReversed;
        const double D = c->depth.value();
        const bool pathZ = hasZ(p);
        const int W = m_board->faceWidth(TopFace);
        int pending = 0;
        bool held = false;
        int lastX = 0, lastY = 0;
        bool more = true;
        while (more && path.length() < end) {
            double m = double(path.length()) / scale;
            const double endM = double(end) / scale;
            double w;
            auto along = [&](bool mirror) { return ((mirror ? endM - m : m) - p0) * k; };
            switch (c->profile) {
            case 1:
            case 3: {
                double t = along(c->profile == 3 && mirrored);
                // A straight ramp: with t = 0.25 and a depth of 40 it gives 30, or 10 when
                // reversed.
                w = R ? t * D : (1 - t) * D;
                break;
            }
            case 2:
            case 4: {
                double t = along(c->profile == 4 && mirrored);
                double u = R ? 1 - t : t;
                // A curved ramp, full depth where u is 0 and nothing where it is 1; halfway, a
                // depth of 40 is still 30.
                w = (1 - u * u) * D;
                break;
            }
            case 5: {
                double t = along(false);
                // An arch, 0 at both ends and full depth in the middle: t = 0.25 gives 30 of 40.
                // Otherwise the depth is a flat sixteenth of an inch.
                w = ((c->pairFirst != c->profileReversed) == mirrored) ? (1 - (2 * t - 1) * (2 * t - 1)) * D : res / 16;
                break;
            }
            default: w = pathZ ? z : D; break;
            }
            // The lift comes off before the surface is added, so a member that does not reach down
            // stays at the surface: w = 10, lift 12 and zAdd 5 give 5.
            const double depth = std::max(0.0, w - lift) + zAdd;
            // A rotary board's output counts x from the other side, 100 of 600 becoming 500, while
            // the stamps keep the carving's own x.
            out.vectorOptimal(m_board->rotary ? W - x : x, y, depth, floorZ);
            if (!p->getMark(path.position()))
                out.vectorFlush();
            const int rx = roundHalfAway(x), ry = roundHalfAway(y);
            // Several points can fall in one cell, so a cell is held until the path leaves it and
            // stamped once at its greatest depth. On one row, x of 4.6, 4.9 and 5.2 with depths
            // 10, 12 and 11 make a single stamp at 5, depth 12.
            if (held && (rx != lastX || ry != lastY)) {
                pass.renderer.rout(lastX, lastY, pending, owner, bit, m_face);
                held = false;
                pending = 0;
            }
            const int rd = roundHalfAway(depth);
            if (!held || rd > pending) {
                pending = rd;
                held = true;
            }
            lastX = rx;
            lastY = ry;
            more = advance();
        }
        // The loop stamps a cell only on leaving it, so the last one is still held here.
        if (held)
            pass.renderer.rout(lastX, lastY, pending, owner, bit, m_face);
        out.vectorEnd();
    }
    while (path.length() < end && advance()) {
    }
}

void Carving::renderPoint(RenderPass& pass, Cut* c, Bit* bit, Dim x, Dim y, Dim z)
{
    if (!bit || !c || !m_board)
        return;
    const float res = m_board->unitsPerInch;
    if (bit->type == Bit::Composite) {
        // Members share the point and differ by m.z: at 64 cells an inch and z = 20, one sitting
        // 0.25 inch up keeps 4, while one 0.5 inch up comes to -12 and is dropped by the test
        // below.
        for (const Bit::Member& m : bit->members)
            renderPoint(pass, c, m.bit, x, y, Dim(z.value() - double(m.z) * res));
        return;
    }
    if (z.value() <= 0)
        return;
    const double px = m_board->rotary ? m_board->faceWidth(TopFace) - x.value() : x.value();
    pass.out.vectorBegin(bit, 8, (unsigned short)std::trunc(c->cutMaxPassDepth.value()));
    pass.out.vectorPoint(int(std::trunc(px)), int(std::trunc(y.value())), int(std::trunc(z.value())));
    pass.out.vectorEnd();
    pass.renderer.rout(int(std::trunc(x.value())), int(std::trunc(y.value())), int(std::trunc(z.value())),
                       uint16_t(pass.plan.of(this).index), bit, m_face);
}

void Carving::renderDrill(RenderPass& pass, Cut* c, Vertex* v)
{
    if (!c || !v || !m_board)
        return;
    // A depth that tests false means right through: the maps get the face's thickness, and the
    // output is told by drillThrough(), which takes no depth.
    const double depth = c->depth.toBool() ? c->depth.value() : double(m_board->faceThickness(m_face));
    const double x = v->x().value(), y = v->y().value();
    const unsigned short passDepth = (unsigned short)std::trunc(c->cutMaxPassDepth.value());
    if (c->depth.toBool())
        pass.out.drill(m_face, c->cutBit, c->diameter.value(), x, y, depth, passDepth);
    else
        pass.out.drillThrough(m_face, c->cutBit, c->diameter.value(), x, y, passDepth);
    // The maps take whole cells, so a diameter of 25 becomes a radius of 12; the output above
    // keeps the fractions.
    pass.renderer.drill(int(std::trunc(x)), int(std::trunc(y)), int(std::trunc(depth)),
                        int(std::trunc(c->diameter.value() / 2)), uint16_t(pass.plan.of(this).index), m_face);
}

void Carving::renderKeyhole(RenderPass& pass)
{
    if (m_vertices.size() < 2 || !cut || !m_board)
        return;
    // The first vertex places the head, cut with the cut's bit, and the second ends the neck, cut
    // with cutBit. Further vertices are not used.
    Vertex* a = m_vertices[0];
    Vertex* b = m_vertices[1];
    const int x1 = int(std::trunc(a->x().value())), y1 = int(std::trunc(a->y().value()));
    const int x2 = int(std::trunc(b->x().value())), y2 = int(std::trunc(b->y().value()));
    const int depth = int(std::trunc(cut->depth.value()));
    pass.out.keyhole(x1, y1, cut->bit, x2, y2, depth);
    pass.renderer.keyhole(x1, y1, cut->bit, x2, y2, cut->cutBit, depth, uint16_t(pass.plan.of(this).index),
                          m_face);
}

void Carving::renderEdgeRout(RenderPass& pass)
{
    if (!cut || !m_board)
        return;
    const int depth = int(std::trunc(cut->depth.value()));
    const int inset = int(std::trunc(cut->inset.value()));
    // A compile writes the edge rout as it stands; the faces show it
    // interactively only.
    if (pass.compiling) {
        pass.out.edgeRout(cut->bit, depth, inset, (unsigned short)std::trunc(cut->routMaxPassDepth.value()));
        return;
    }
    const int W = m_board->faceWidth(TopFace), H = m_board->faceHeight(TopFace);
    const uint16_t idx = uint16_t(pass.plan.of(this).index);
    // One edge rout goes round all four edges: the long ones span the face's width, the end ones
    // its height.
    pass.renderer.edgeRout(0, W, depth, cut->bit, LongEdge1, inset, idx);
    pass.renderer.edgeRout(0, W, depth, cut->bit, LongEdge2, inset, idx);
    pass.renderer.edgeRout(0, H, depth, cut->bit, EndEdge2, inset, idx);
    pass.renderer.edgeRout(0, H, depth, cut->bit, EndEdge1, inset, idx);
}

void Carving::renderCutOut(RenderPass& pass)
{
    if (!cutOut || !m_board || (m_face != TopFace && m_face != BackFace) || !canCut())
        return;
    // An interactive pass reuses paths already built; a compile refreshes them so that the program
    // does not follow stale ones.
    if (cutPaths.isEmpty() || pass.compiling)
        updateCut();
    PathList list = cutPaths;
    for (int i = 0; i < list.count(); ++i) {
        const Path* p = list.at(i);
        if (!p || p->isEmpty())
            continue;
        renderCut(pass, p, p->isClosed() ? 5 : 4);
    }
}

void Carving::renderCut(RenderPass& pass, const Path* path, unsigned short kind)
{
    Cut* c = RenderCaps::selected(this);
    if (!c || !m_board)
        return;
    const int T = m_board->faceThickness(TopFace);
    Bit* bit = c->cutBit;
    std::vector<Pt> pts = walk(path);
    if (pts.empty())
        return;
    RenderOutput& out = pass.out;
    // What the cutter meets along the path only matters to the program.
    if (pass.compiling) {
        // The path is run through ahead of the cutting, because cutBegin() needs the limits of the
        // whole path and the depths have to be read before the stamps below change the maps.
        // Neighbouring points in one cell count once.
        CutInfo info(m_board, m_face, bit);
        int px = roundHalfAway(pts[0].x), py = roundHalfAway(pts[0].y);
        for (size_t i = 1; i < pts.size(); ++i) {
            int rx = roundHalfAway(pts[i].x), ry = roundHalfAway(pts[i].y);
            if (rx != px || ry != py) {
                info.update(px, py);
                px = rx;
                py = ry;
            }
        }
        if (T != 0)
            info.update(px, py);
        out.cutBegin(kind, info.minDepth / 16, info.minOpposite / 16, info.maxOpposite / 16, info.minX, info.maxX,
                     info.minY, info.maxY, (unsigned short)c->tabHeightKind, c->minimumTabs, c->tabSpacing,
                     (unsigned short)std::trunc(c->cutMaxPassDepth.value()), bit);
    }
    const uint16_t owner = uint16_t(pass.plan.of(this).index);
    // Stamps go the full thickness deep. A cell is stamped when the path leaves it, so points in
    // cells 3, 3 and 4 of a row make two stamps, the second after the loop. A path within one cell
    // still gets one.
    int px = roundHalfAway(pts[0].x), py = roundHalfAway(pts[0].y);
    for (size_t i = 0; i < pts.size(); ++i) {
        // Sent in both kinds of pass although cutBegin() is called only while compiling; an
        // interactive pass's output goes nowhere.
        out.vectorOptimal(pts[i].x, pts[i].y, 0, 0);
        int rx = roundHalfAway(pts[i].x), ry = roundHalfAway(pts[i].y);
        if (rx != px || ry != py) {
            pass.renderer.rout(px, py, T, owner, bit, m_face);
            px = rx;
            py = ry;
        }
    }
    pass.renderer.rout(px, py, T, owner, bit, m_face);
    out.cutEnd();
}
