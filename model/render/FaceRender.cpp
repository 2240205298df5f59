/*
 * Renders one face of a board into its depth and owner maps and, while compiling, sends the cuts
 * to the pass's output. run() numbers and places the carvings, merges them into the maps, then
 * takes the reliefs in clusters that share columns and finishes each cluster by itself. Cuts that
 * follow the merged surface come afterwards, working from a snapshot taken before the first of
 * them, and the ends of a rotary blank come last. The steps share the maps, the rect and index
 * kept for each carving, and the lists filled by collect(), so their order matters.
 */
#include "model/render/FaceRender.h"
#include "bits/Bit.h"
#include "foundation/math/RotaryJig.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/render/BoardRenderer.h"
#include "model/render/LayerMerge.h"
#include "model/render/MapOps.h"
#include "model/render/RenderPass.h"
#include "model/render/RenderTasks.h"
#include "model/render/RenderWay.h"
#include "relief/paths/Path.h"
#include "relief/vector/SplineData.h"
#include <algorithm>
#include <cmath>

namespace {

int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// Keep-out heights of a rotary blank, in inches.
constexpr double headKeepout = rotaryjig::HEAD_KEEPOUT_REGION_HEIGHT;
constexpr double tailKeepout = rotaryjig::TAIL_KEEPOUT_REGION_HEIGHT;
constexpr double partingHeight = rotaryjig::PARTING_REGION_HEIGHT;

// Carvings cut along tool paths over the merged surface (not merged as
// reliefs themselves).
bool drawnOnSurface(const Carving* c) { return !c->isRasterRelief() && !c->region; }

} // namespace

// The FaceRender lives for this one call, so its lists and counters never carry over to another
// face. With a null chain no offline task is submitted.
void BoardRenderer::renderFace(RenderPass& pass, Face face, bool noFinish, OfflineTask** chain)
{
    FaceRender(*this, pass, face, noFinish, chain).run();
}

FaceRender::FaceRender(BoardRenderer& renderer, RenderPass& pass, Face face, bool noFinish, OfflineTask** chain)
    : m_renderer(renderer), m_board(renderer.board()), m_pass(pass), m_face(face), m_noFinish(noFinish),
      m_chain(chain)
{
}

void FaceRender::run()
{
    if (!m_board.hasMaps() || m_face < 0 || m_face >= faceCount)
        return;
    m_renderer.flushStamps(m_face);
    m_width = m_board.faceWidth(m_face);
    m_height = m_board.faceHeight(m_face);
    // Boards left to an editor stop before collect(), so their render list is not rebuilt here.
    if (leftToEditor())
        return;
    collect();
    renderLayer(m_board.nodes(m_face), m_board.depthMap(m_face), m_board.ownerMap(m_face), 0, 0, m_width, m_height,
                nullptr, nullptr, false);
    // Needed before the first takeCluster(), because widened() adds it to each rect.
    m_featherAbove = m_renderer.featherAbove(m_pass);
    // One flag for each carving index. collect() has counted every carving by now, and
    // rangeAndVisibility() looks the flags up by that index.
    m_visible.assign(size_t(m_counter) + 1, 0);
    m_bit = m_board.reliefBit();
    // takeCluster() removes at least one relief each time, so the loop ends.
    while (!m_reliefs.isEmpty()) {
        Cluster cluster = takeCluster();
        renderCluster(cluster);
        // The combined or transformed relief made by placeRelief() is dropped once its cluster is
        // done, which keeps just the outstanding clusters' copies alive.
        for (Carving* c : cluster.carvings)
            renderDataOf(c).working = Pattern();
    }
    // The scan goes in before the snapshot and the tool path cuts come after it. The snapshot
    // therefore holds the scanned surface but none of the cuts that measure themselves against it.
    layScanSurface();
    snapshotSurface();
    if (!m_pass.compiling && !m_noFinish && m_chain && !m_board.trajectoryBoard) {
        // The new task is given the current tail of the chain and then becomes the tail itself, as
        // in searchBitIn(), so the tasks of the clusters stand before this one for the whole face.
        auto* t = new ApplyBitTask(*m_chain, &m_board, m_face, 0, 0, m_width, m_height, m_bit, Board::ApplyMode);
        m_renderer.submitRenderTask(t);
        *m_chain = t;
    }
    cutCarvings();
    renderVectorGroups();
    rotaryEnds();
    m_pass.faceSnapshot.clear();
    // clear() by itself would keep the capacity, which is a whole face of cells.
    m_pass.faceSnapshot.shrink_to_fit();
    m_board.undoChanged = false;
}

// Returns true when the face must not be rendered here. forceRender overrides this for all three
// kinds of board.
bool FaceRender::leftToEditor()
{
    if (!(m_board.profileBoard || m_board.envelopeBoard || m_board.trajectoryBoard) || m_board.forceRender)
        return false;
    // A trajectory's board brings its carvings up to date so that its
    // modifier can compare them with what it holds; the others leave them
    // to be updated when asked for.
    if (m_board.trajectoryBoard) {
        CarvingIterator it(m_board.nodes(m_face));
        for (Carving* c = it.toFirst(); c; c = it.next())
            if (c->dirty)
                c->updateCarving(0);
    }
    if (const auto& check = BoardRenderer::editorBoardCheck())
        check(m_board, m_face);
    return true;
}

// ------------------------------------------------------------------ collecting

void FaceRender::collect()
{
    // Rebuilds the render list and gives each carving its index. Hidden carvings are listed and
    // numbered too, so an index is the carving's position in node order whether or not it shows.
    QList<Carving*>& list = m_board.renderList(m_face);
    list.clear();
    CarvingIterator it(m_board.nodes(m_face));
    for (Carving* c = it.toFirst(); c; c = it.next(), ++m_counter) {
        list.append(c);
        CarvingRenderData& data = renderDataOf(c);
        data.rect.depth = 0;
        data.index = m_counter;
        // The update comes before placement, which reads the carving's pattern and dimensions.
        if (c->dirty)
            c->updateCarving(0);
        if (c->isHidden())
            continue;
        // A carving placed as a relief is not tried as a tab, so it enters one of the two lists at
        // most. One that fits neither gets an empty rect.
        const bool queued = placeRelief(c) || placeTab(c);
        if (!queued)
            data.rect = RenderRect();
        if (queued && c->cut)
            data.rect.depth = int(std::trunc(c->cut->depth.value()));
    }
}

// Works out where a relief lies and queues it. The rect comes from the trajectory step, from the
// carving's own dimensions, or from its transformed pattern when it is decorated. The first and
// last also leave a temporary pattern in data.working, which run() releases after the cluster.
bool FaceRender::placeRelief(Carving* c)
{
    CarvingRenderData& data = renderDataOf(c);
    RenderRect& r = data.rect;
    const Pattern::Data* pd = c->pattern.data;
    // A carving without pattern data counts as raster here, so a decorated one can still be
    // transformed below.
    const bool raster = !pd || pd->renderMode == Pattern::Raster;
    const Carving::ModifierSteps& mods = Carving::modifierSteps();
    // If the trajectory step is not installed, the carving falls through to the other cases.
    if (c->trajectory && mods.trajectoryPattern) {
        // The combined relief of the copies along the outline.
        data.working = mods.trajectoryPattern(c->trajectory, &r.x, &r.y);
        const Pattern::Data* wd = data.working.data;
        // Without a result the rect has no size, but the carving is still queued.
        r.width = wd ? wd->w : 0;
        r.height = wd ? wd->h : 0;
    } else if (!c->decorated && ((isReliefKind(c->type) && raster) || c->region) && pd) {
        c->dimensions(&r.x, &r.y, &r.width, &r.height);
    } else if (c->decorated && raster) {
        data.working = c->transformed();
        const Pattern::Data* wd = data.working.data;
        // Laid along its outline, the text stands where its glyphs are.
        int x = 0, y = 0;
        if (wd && wd->splines) {
            const QelMath::Rect2d box = wd->splines->getBoundingBox();
            x = int(std::trunc(box.left));
            y = int(std::trunc(box.top));
        } else {
            c->dimensions(&x, &y, nullptr, nullptr);
        }
        r.x = x;
        r.y = y;
        r.width = wd ? wd->w : 0;
        r.height = wd ? wd->h : 0;
    } else {
        return false;
    }
    m_reliefs.append(c);
    return true;
}

// A tab is a strip along the line between its first two vertices, so it needs both.
bool FaceRender::placeTab(Carving* c)
{
    if (!(c->tabProfile > 1 && c->vertices().size() >= 2))
        return false;
    RenderRect& r = renderDataOf(c).rect;
    Vertex* a = c->vertices()[0];
    Vertex* b = c->vertices()[1];
    double ang = std::atan2(b->y().value() - a->y().value(), b->x().value() - a->x().value());
    c->dimensions(&r.x, &r.y, nullptr, nullptr);
    // Moves the corner out by half the tab's width, measured across the line. For a horizontal tab
    // of width 10 the sine is 0 and the cosine 1, so x stays and y drops by 5.
    r.x -= roundHalfAway(std::fabs(std::sin(ang) * c->tabWidth.value() * 0.5));
    r.y -= roundHalfAway(std::fabs(std::cos(ang) * c->tabWidth.value() * 0.5));
    r.width = c->pattern.data ? c->pattern.data->w : 0;
    r.height = c->pattern.data ? c->pattern.data->h : 0;
    m_tabs.append(c);
    return true;
}

// ------------------------------------------------------------------ clusters

FaceRender::Rect FaceRender::widened(const Carving* c) const
{
    // An inner feather adds nothing to the rect, while the feather above the board widens every
    // relief: a feather of 5 with 2 above grows each side by 7.
    const int grow = (c->isInnerFeather() ? 0 : c->feather) + m_featherAbove;
    const RenderRect& r = renderDataOf(c).rect;
    return Rect{r.x - grow, r.y - grow, r.x + r.width + grow, r.y + r.height + grow};
}

// Takes the first relief off the list together with those connected to it, directly or through
// others. The cluster gets the highest optLevel among them, and fullDepth if one of their cuts has
// it.
FaceRender::Cluster FaceRender::takeCluster()
{
    Cluster cluster;
    Carving* first = m_reliefs.takeFirst();
    cluster.carvings.append(first);
    Rect R = widened(first);
    cluster.optLevel = first->optLevel;
    cluster.fullDepth = first->cut && first->cut->fullDepth;
    for (int k = 0; k < m_reliefs.size();) {
        Rect m = widened(m_reliefs[k]);
        // Columns alone are compared, so reliefs standing one above the other join even with bare
        // rows between them. Rects that merely touch do not.
        if (R.l < m.r && m.l < R.r) {
            Carving* c = m_reliefs.takeAt(k);
            cluster.carvings.append(c);
            cluster.optLevel = std::max(cluster.optLevel, c->optLevel);
            cluster.fullDepth = cluster.fullDepth || (c->cut && c->cut->fullDepth);
            Rect n{std::min(R.l, m.l), std::min(R.t, m.t), std::max(R.r, m.r), std::max(R.b, m.b)};
            bool grew = n.l != R.l || n.t != R.t || n.r != R.r || n.b != R.b;
            R = n;
            // A larger rect may now meet reliefs already passed over, so the search restarts. From
            // columns 0 to 10, a relief at 20 to 30 is skipped; once 8 to 25 joins, the second
            // look takes it in.
            k = grew ? 0 : k;
        } else {
            ++k;
        }
    }
    // Clipping waits until the members are settled. It can leave the rect empty, which
    // renderCluster() checks for.
    R.l = std::max(0, R.l);
    R.t = std::max(0, R.t);
    R.r = std::min(m_width, R.r);
    R.b = std::min(m_height, R.b);
    if (m_board.rotary) {
        // On a rotary blank the cluster stays out of the head and tail rows, which rotaryEnds()
        // fills later.
        R.t = std::max(R.t, int(std::trunc(double(m_board.unitsPerInch) * headKeepout)));
        R.b = std::min(R.b, m_height - int(std::trunc(double(m_board.unitsPerInch) * tailKeepout)));
    }
    cluster.rect = R;
    return cluster;
}

// Finishes one cluster in a fixed order. The depth range comes first because feathering takes the
// deepest value. The tabs come before the bit search because mergeTabs() can raise the optLevel
// that decides whether the search runs.
void FaceRender::renderCluster(Cluster& cluster)
{
    const Rect& R = cluster.rect;
    if (!(R.l < R.r && R.t < R.b))
        return;
    int deepest = 0;
    rangeAndVisibility(cluster, deepest);
    if (!m_noFinish) {
        m_renderer.featherAll(m_face, cluster.carvings, deepest);
        for (Carving* c : cluster.carvings)
            if (c->draftLevel)
                m_renderer.doDraft(c, c->draftLevel);
    }
    const int fab =
        m_featherAbove > 0 ? m_renderer.featherAboveBoard(m_face, R.l, R.t, R.r, R.b, m_featherAbove) : 0;
    mergeTabs(cluster);
    searchBitIn(cluster, fab);
    if (m_pass.compiling)
        carveCluster(cluster, fab);
}

// Besides reading the range, this rewrites the map when owned cells go negative, so feathering
// starts from depths of zero or more. It also updates each carving's obscured state from the
// visibility flags.
void FaceRender::rangeAndVisibility(const Cluster& cluster, int& deepest)
{
    const Rect& R = cluster.rect;
    int mx = 0, mn = 0;
    ownedDepthRangeOfRows(m_board.depthRows(m_face), m_board.ownerRows(m_face), R.l, R.t, R.r, R.b, mn, mx,
                          m_visible.data(), m_visible.size(), 64);
    if (mn < 0) {
        inRenderBands(R.b - R.t, 64, [&](int from, int to) {
            for (int j = R.t + from; j < R.t + to; ++j) {
                int16_t* d = m_board.depthRow(m_face, j);
                const uint16_t* o = m_board.ownerRow(m_face, j);
                // Maps mn..mx linearly onto 0..mx with rounding, so the deepest cell stays where
                // it is. With mn = -20 and mx = 80, a depth of -20 becomes 0, 30 becomes 40 and 80
                // stays 80. Cells without an owner are left alone.
                for (int i = R.l; i < R.r; ++i)
                    if (o[i])
                        d[i] = int16_t((int64_t(d[i] - mn) * mx + (mx - mn) / 2) / (mx - mn));
            }
        });
    }
    for (Carving* c : cluster.carvings) {
        CarvingRenderData& data = renderDataOf(c);
        bool obs = !(data.index < int(m_visible.size()) && m_visible[size_t(data.index)]);
        if (obs != data.obscured) {
            data.obscured = obs;
            // Set when a carving becomes obscured and cleared when it shows again; without a
            // change the earlier flag stands.
            data.obscuredChanged = obs;
        }
    }
    deepest = mx;
}

// Merges the tabs that meet the cluster's rect. A tab touching two clusters is merged for both,
// since m_tabs is not emptied.
void FaceRender::mergeTabs(Cluster& cluster)
{
    const Rect& R = cluster.rect;
    QList<CarvingNode*> touching;
    for (Carving* c : m_tabs) {
        const RenderRect& r = renderDataOf(c).rect;
        // Unlike the test in takeCluster(), this compares rows as well and lets rects that just
        // touch count as meeting.
        if (R.l <= r.x + r.width && R.r >= r.x && R.t <= r.y + r.height && R.b >= r.y) {
            touching.append(c);
            cluster.optLevel = std::max(cluster.optLevel, c->optLevel);
        }
    }
    renderLayer(touching, m_board.depthMap(m_face), m_board.ownerMap(m_face), 0, 0, m_width, m_height, nullptr,
                nullptr, true);
}

// While compiling the bit is applied at once, because carveCluster() goes on from the result
// straight away. Otherwise the work joins the offline chain, and without a chain it is skipped.
void FaceRender::searchBitIn(const Cluster& cluster, int featherAboveBoard)
{
    if (cluster.optLevel == 0 || m_noFinish)
        return;
    const Rect& R = cluster.rect;
    if (m_pass.compiling) {
        m_renderer.applyBit(m_face, R.l, R.t, R.r, R.b, m_bit, Board::OptimizeMode, nullptr, featherAboveBoard);
    } else if (m_chain) {
        auto* t = new ApplyBitTask(*m_chain, &m_board, m_face, R.l, R.t, R.r, R.b, m_bit, Board::OptimizeMode);
        m_renderer.submitRenderTask(t);
        *m_chain = t;
    }
}

void FaceRender::carveCluster(const Cluster& cluster, int featherAboveBoard)
{
    const Rect& R = cluster.rect;
    if (m_pass.multiBit)
        m_renderer.multiBit(m_pass.out, m_face, R.l, R.t, R.r, R.b, m_bit, featherAboveBoard);
    else
        carveRasters(R, cluster.fullDepth, featherAboveBoard);
}

void FaceRender::carveRasters(const Rect& R, bool fullDepth, int featherAboveBoard)
{
    // The columns in windows split where more than three in a row are bare,
    // each window trimmed to the rows carved in it.
    const int W = m_width, H = m_height;
    const int16_t* map = m_board.depthMap(m_face);
    for (int p = R.l; p < R.r;) {
        // q is the first column of the next window; reaching R.r means the rest is bare.
        int q = trimZeros(0, map, W, H, p, R.r - p, R.t, R.b - R.t);
        if (q >= R.r)
            break;
        int s = q, zeros = 0;
        for (int n = 0; n <= R.r - q - 2; ++n) {
            if (R.b - R.t - 1 > 0 && isZeroRegion(map, W, H, s, 1, R.t, R.b - R.t - 1)) {
                if (++zeros > 3) {
                    // On the fourth bare column s goes back to the first of them. With columns 10
                    // to 14 carved and 15 to 18 bare, s is 18 here and becomes 15, so the window
                    // covers 10 to 14. Gaps of up to three columns stay inside one window.
                    s -= zeros - 1;
                    break;
                }
            } else {
                zeros = 0;
            }
            ++s;
        }
        if (q < s) {
            int a = trimZeros(1, map, W, H, q, s - q, R.t, R.b - R.t - 1);
            // Starts at the bottom row with a negative count, to search back up towards a.
            int b = trimZeros(1, map, W, H, q, s - q, R.b - 1, -(R.b - a - 1));
            if (a < b)
                m_pass.out.carveRaster(m_face, q, a, s - q, b - a, m_bit, featherAboveBoard, fullDepth ? 8 : 0);
        }
        // After a split s is a bare column, so the search can resume beyond it.
        p = s + 1;
    }
}

// ------------------------------------------------------------------ the surface

void FaceRender::layScanSurface()
{
    // A carve-on-scan board lays the scanned surface under the top face.
    const Pattern::Data* sp = m_board.scanPattern.data;
    if (!(m_board.scanBoard && m_face == TopFace && sp && sp->heights && sp->depth > 0))
        return;
    const double D = sp->depth, rise = sp->rise;
    const int limit = 16 * m_board.faceThickness(TopFace);
    for (int j = 0; j < std::min(m_height, sp->h); ++j) {
        int16_t* row = m_board.depthRow(m_face, j);
        for (int i = 0; i < std::min(m_width, sp->w); ++i) {
            // The highest scanned point, equal to D, gives 0 and lower points go deeper: with D =
            // 1000, a height of 750 and a rise of 0.5 this is 0.25 * 0.5 * 2048 = 256.
            int s = int(std::trunc((1 - sp->heights[size_t(j) * sp->w + i] / D) * rise * 2048));
            int c = row[i];
            // While compiling, untouched cells stay at 0, so the scan by itself causes no cutting.
            // Elsewhere a conforming board adds the scan to the cut and any other takes the deeper
            // of the two: a cut of 100 over a scan of 256 gives 356 or 256.
            if (m_pass.compiling && c == 0)
                c = 0;
            else
                c = m_board.conformToScan ? c + s : std::max(c, s);
            row[i] = int16_t(std::min(c, limit));
        }
    }
}

void FaceRender::snapshotSurface()
{
    // The merged surface as it stands now, for the cuts that follow it and
    // the vector groups drawn below; a face with neither needs no copy of it.
    const QList<Carving*>& list = m_board.renderList(m_face);
    // Two kinds of user call for the copy: a visible-path cut set to conform, or a vector group.
    // surfaceUnder() indexes the snapshot without testing its size, so the vector group case must
    // stay covered.
    bool surfaceNeeded = std::any_of(list.begin(), list.end(), [&](const Carving* c) {
        return drawnOnSurface(c) && c->canConform() && c->cut && c->cut->conform;
    });
    CarvingNodeIterator it(m_board.nodes(m_face));
    for (CarvingNode* n = it.toFirst(); n && !surfaceNeeded; n = it.next())
        surfaceNeeded = dynamic_cast<CarvingVectorGroup*>(n) != nullptr;
    if (surfaceNeeded)
        m_pass.faceSnapshot.assign(m_board.depthMap(m_face),
                                   m_board.depthMap(m_face) + size_t(m_width) * size_t(m_height));
}

// Two passes over the list: the tool path cuts of all carvings are made before the first cut-out.
void FaceRender::cutCarvings()
{
    // While compiling the output learns whose cuts it is given, so that a
    // cut that cannot be written names its carving.
    const QList<Carving*>& list = m_board.renderList(m_face);
    for (Carving* c : list)
        if (drawnOnSurface(c)) {
            m_pass.out.setSource(c);
            c->render(m_pass);
        }
    for (Carving* c : list)
        if (!c->isHidden() && c->isCutOut()) {
            m_pass.out.setSource(c);
            c->renderCutOut(m_pass);
        }
    m_pass.out.setSource(nullptr);
}

// ------------------------------------------------------------------ vector groups

void FaceRender::renderVectorGroups()
{
    CarvingNodeIterator it(m_board.nodes(m_face));
    for (CarvingNode* n = it.toFirst(); n; n = it.next()) {
        auto* vg = dynamic_cast<CarvingVectorGroup*>(n);
        if (!vg)
            continue;
        // Reset ahead of the checks below, so a group that is skipped does not keep a verdict from
        // an earlier render.
        renderDataOf(vg).tooDeep = false;
        VectorGroupRegions* data = vg->data();
        if (!data || data->exclusion)
            continue;
        m_pass.out.setSource(vg);
        data->refresh();
        GroupWalk walk;
        walk.group = vg;
        walk.bit = data->bit();
        walk.follow = data->followsSurface();
        for (int region = 0; region < data->regionCount(); ++region) {
            PathList paths = data->regionPaths(region, m_pass.compiling ? 32 : 1);
            // The remembered point is cleared for each region, so the next region does not rout
            // the last point of this one again. The kept footprint minimum may stay, since it
            // depends on the snapshot and the bit, and neither changes within a group.
            walk.remembered = walk.px = walk.py = 0;
            walk.pbase = 0;
            for (int k = 0; k < paths.count(); ++k)
                walkGroupPath(walk, paths.at(k));
        }
    }
}

// Sends each point of the path to the output and routs the same path into the face map. The map
// runs one point behind: a cell is routed when the path leaves it, with the depth of the last
// point that fell on it, and the final cell is routed after the loop.
void FaceRender::walkGroupPath(GroupWalk& walk, const Path* path)
{
    PathIterator pit(path);
    double x, y, z;
    if (!pit.first(x, y, z))
        return;
    RenderOutput& out = m_pass.out;
    const int W = m_width;
    out.vectorBegin(walk.bit, 128, 64);
    double lx = x, ly = y, lz = z, lbase = 0, lfloor = 0;
    do {
        double base = 0, floor = 0;
        const int i = roundHalfAway(x), j = roundHalfAway(y);
        if (walk.follow)
            surfaceUnder(walk, i, j, z, base, floor);
        if (!path->getMark(pit.position()))
            out.vectorFlush();
        // On a rotary board the output gets x mirrored: with W = 100, 30 becomes 70. The map is
        // routed with the unmirrored cell.
        out.vectorOptimal(m_board.rotary ? W - x : x, y, base + z, floor);
        const int rz = roundHalfAway(z);
        // A remembered depth of 0 means there is nothing to rout yet. For points on cells A, A, B,
        // nothing happens until B, which routs A once.
        if (walk.remembered != 0 && (walk.px != i || walk.py != j))
            m_renderer.rout(walk.px, walk.py, int(std::trunc(walk.remembered + walk.pbase)), 0, walk.bit, m_face);
        walk.px = i;
        walk.py = j;
        walk.remembered = rz;
        walk.pbase = base;
        // next() is handed x, y and z themselves, so the closing vectorOptimal() call uses these
        // copies.
        lx = x, ly = y, lz = z, lbase = base, lfloor = floor;
    } while (pit.next(x, y, z));
    m_renderer.rout(walk.px, walk.py, int(std::trunc(walk.remembered + walk.pbase)), 0, walk.bit, m_face);
    out.vectorOptimal(m_board.rotary ? W - lx : lx, ly, lbase + lz, lfloor);
    out.vectorEnd();
}

// Gives the surface height under a point, which z is added to, and the floor passed along with the
// cut. Outside compiling both are simply the snapshot depth.
void FaceRender::surfaceUnder(GroupWalk& walk, int i, int j, double z, double& base, double& floor)
{
    const int W = m_width, H = m_height;
    const std::vector<int16_t>& snapshot = m_pass.faceSnapshot;
    // Integer division drops the sixteenths: a depth of 100 gives 6. Off the face the surface
    // counts as 0.
    base = (i >= 0 && i < W && j >= 0 && j < H) ? snapshot[size_t(j) * W + i] / 16 : 0;
    floor = base;
    if (!m_pass.compiling)
        return;
    const float res = m_board.unitsPerInch;
    Bit* vbit = walk.bit;
    const int fa2 = int(std::trunc(double(res) * Board::FEATHER_ABOVE));
    base = std::max(0.0, base - fa2);
    const int r = vbit ? int(std::trunc(double(vbit->width()) * res * 0.5)) : 0;
    const int m = vbit ? int(std::trunc(double(vbit->maxDepth()) * res)) : 0;
    // Many points fall on one cell: the last cell's footprint minimum is
    // kept.
    if (i != walk.footI || j != walk.footJ) {
        walk.footI = i;
        walk.footJ = j;
        // If the radius is 0 the loops visit no cell, and this value lets the base win the minimum
        // below.
        walk.footLowest = INT_MAX;
        for (int dy = -r; dy < r; ++dy)
            for (int dx = -r; dx < r; ++dx) {
                // Keeps the footprint to a disc of radius r; cells beyond the face edge are left
                // out as well.
                if (dx * dx + dy * dy > r * r)
                    continue;
                int ii = i + dx, jj = j + dy;
                if (ii < 0 || ii >= W || jj < 0 || jj >= H)
                    continue;
                walk.footLowest = std::min(walk.footLowest, snapshot[size_t(jj) * W + ii] - 16 * fa2);
            }
    }
    // The lowest value under the bit is the shallowest surface it touches. With base 6, or 96 in
    // sixteenths, and a footprint minimum of 70, lowest is 70 and the floor becomes 4.
    const int lowest = std::min(int(std::trunc(base * 16)), walk.footLowest);
    // The surface is rounded up to a whole unit before the bit's reach is tested: 70 becomes 5, so
    // a cut to 10 needs a reach of 5. A cut below the face's thickness is marked too.
    if (base + z - (lowest + 15) / 16 > m || base + z > m_board.faceThickness(m_face))
        renderDataOf(walk.group).tooDeep = true;
    // Never above the board's top (see the conforming carvings' floor).
    floor = std::max(0, lowest / 16);
}

// ------------------------------------------------------------------ a rotary blank

void FaceRender::rotaryEnds()
{
    // A rotary blank: head and tail keep-outs flat at the body's shallowest
    // depth, and the parting rows ramping from there to the part-off depth.
    if (!m_board.rotary)
        return;
    const int W = m_width, H = m_height;
    int minBody = 32767;
    m_renderer.flushStamps(m_face);
    const double res = m_board.unitsPerInch;
    const int bodyTop = int(std::trunc(res * (partingHeight + headKeepout)));
    const int bodyEnd = H - int(std::trunc(res * (partingHeight + tailKeepout)));
    // Measures just the rows between the two parting regions, so the ends do not influence the
    // depth they are given.
    for (int j = std::max(0, bodyTop); j < std::min(H, bodyEnd); ++j) {
        const int16_t* row = m_board.depthRow(m_face, j);
        for (int i = 0; i < W; ++i)
            minBody = std::min(minBody, int(row[i]));
    }
    const int d = (m_board.faceThickness(m_face) - m_board.partOffDepth) * 16;
    const double parting = res * partingHeight;
    // A body already as deep as the part-off depth gets no ramp. Otherwise minBody 160, d 960 and
    // 100 parting rows give 8 per row.
    const double slope = minBody < d && parting > 0 ? (d - minBody) / parting : 0;
    const int hk = int(std::trunc(res * headKeepout)), tk = int(std::trunc(res * tailKeepout));
    // Ignores rows off the face, so the loops below need no limits of their own on a short blank.
    auto setRow = [&](int j, int v) {
        if (j < 0 || j >= H)
            return;
        int16_t* row = m_board.depthRow(m_face, j);
        std::fill(row, row + W, int16_t(v));
    };
    for (int j = 0; j < hk; ++j)
        setRow(j, minBody);
    for (int j = H - tk; j < H; ++j)
        setRow(j, minBody);
    double v = minBody;
    // The ramp deepens towards the body. Its first row is at minBody, so the last stops one step
    // short of d: 952 in the example above. The tail ramp mirrors this, running up from the
    // keep-out.
    for (int j = hk; j < bodyTop; ++j, v += slope)
        setRow(j, int(std::trunc(v)));
    v = minBody;
    for (int j = H - tk - 1; j >= bodyEnd; --j, v += slope)
        setRow(j, int(std::trunc(v)));
    m_board.minimumBodyDepth = minBody;
    // The output gets the thickness left under the shallowest body depth, in whole units: a
    // thickness of 100 and a minBody of 160 give 90.
    m_pass.out.backDepth(m_board.faceThickness(m_face) - minBody / 16);
}
