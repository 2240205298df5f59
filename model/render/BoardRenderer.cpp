// The board render: every face merged from its carvings, the bit brought in
// (in background tasks, or inline while compiling), cut-throughs resolved
// and the edge faces derived. A compile pass runs the same passes with the
// cut program emitter of its target attached.
#include "model/render/BoardRenderer.h"
#include "foundation/math/RotaryJig.h"
#include "foundation/runtime/AppHooks.h"
#include "machine/program/Script.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/render/LayerMerge.h"
#include "model/render/MapOps.h"
#include "model/render/RenderCaps.h"
#include "model/render/RenderTasks.h"
#include "model/render/RenderWay.h"
#include "relief/bits/Bit.h"
#include "relief/outline/SplineData.h"
#include <QCoreApplication>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// Keep-out heights of a rotary blank, in inches.
constexpr double headKeepout = rotaryjig::HEAD_KEEPOUT_REGION_HEIGHT;
constexpr double tailKeepout = rotaryjig::TAIL_KEEPOUT_REGION_HEIGHT;
constexpr double partingHeight = rotaryjig::PARTING_REGION_HEIGHT;

struct Rect
{
    int l = 0, t = 0, r = 0, b = 0; // right and bottom exclusive
};

} // namespace

BoardRenderer::BoardRenderer(Board& board) : m_board(board) {}

BoardRenderer::~BoardRenderer()
{
    cancelTasks();
    m_tasks.clear();
    discardKeptTasks();
}

void BoardRenderer::submitRenderTask(OfflineTask* task)
{
    if (m_board.synchronousRender)
        m_inlineTasks.push_back(task);
    else
        task->submit();
}

void BoardRenderer::discardKeptTasks()
{
    for (OfflineTask* t : m_inlineTasks)
        delete t;
    m_inlineTasks.clear();
}

void BoardRenderer::render()
{
    ++m_generation;
    RenderPass pass(*this, nullptr);
    runPass(pass);
}

void BoardRenderer::render(const CompileTarget& target)
{
    RenderPass pass(*this, &target);
    m_compiling = true;
    runPass(pass);
    m_compiling = false;
}

void BoardRenderer::renderFace(Face face, bool noFinish, OfflineTask** chain)
{
    RenderPass pass(*this, nullptr);
    NoInteraction quiet;
    renderFace(pass, face, noFinish, chain);
}

int BoardRenderer::featherAbove(const RenderPass& pass) const
{
    return pass.compiling ? roundHalfAway(double(m_board.unitsPerInch) * Board::FEATHER_ABOVE) : 0;
}

void BoardRenderer::runPass(RenderPass& pass)
{
    Board& b = m_board;
    const bool compiling = pass.compiling;
    if (compiling) {
        waitTasks();
        if (!b.rotary) {
            int flags = b.checkJig();
            if (flags) {
                Notice n;
                n.kind = MessageService::Warning;
                n.title = QCoreApplication::translate("Board", "Auto-Jig");
                n.text = Board::jigWarning(flags);
                b.postNotice(n);
            }
        }
    } else {
        cancelTasks();
    }
    // Nothing in the pass may show a box or let user events reach the model.
    NoInteraction quiet;
    if (!b.hasMaps()) {
        emit b.rendered();
        b.forceRender = false;
        return;
    }
    for (Face f : {TopFace, BackFace}) {
        const size_t w = size_t(b.faceWidth(f));
        inRenderBands(b.faceHeight(f), 64, [&](int from, int to) {
            const size_t at = size_t(from) * w, n = size_t(to - from) * w;
            std::fill_n(b.depthMap(f) + at, n, int16_t(0));
            std::fill_n(b.ownerMap(f) + at, n, uint16_t(0));
        });
    }
    for (Face f : {LongEdge1, LongEdge2, EndEdge1, EndEdge2})
        renderSurface(f);
    b.renderList(TopFace).clear();
    b.renderList(BackFace).clear();

    // An interactive render hands its stamps to a task that heads its
    // chain, so that the bit work after it finds the maps as the pass
    // would have left them.
    const bool background = !compiling && !b.synchronousRender;
    RenderTailTask* tail = background ? new RenderTailTask(&m_tasks, *this) : nullptr;
    OfflineTask* last = tail ? static_cast<OfflineTask*>(tail) : &m_tasks;
    OfflineTask** chain = &last;
    const bool B = !b.nodes(BackFace).isEmpty();
    const bool T = !b.nodes(TopFace).isEmpty();
    auto piece = [&](Face f, int kind) {
        if (Script* script = pass.script())
            script->loadPiece(pass.scriptBoard(), f, kind);
    };
    // A compile pass emits its cuts in the order it makes them, reading the
    // maps as it goes: it cuts every stamp at once.
    m_keepStamps = !compiling;
    if (b.co2Car && compiling) {
        if (B || T) {
            piece(TopFace, 32);
            renderFace(pass, TopFace, false, chain);
        }
        if (T || B) {
            piece(BackFace, 32);
            renderFace(pass, BackFace, false, chain);
        }
    } else {
        if (B) {
            piece(BackFace, b.rotary ? 64 : 0);
            renderFace(pass, BackFace, false, chain);
        }
        if (T || b.rotary || b.scanBoard) {
            piece(TopFace, b.scanBoard ? 128 : b.rotary ? 64 : 0);
            renderFace(pass, TopFace, false, chain);
        }
    }
    m_keepStamps = false;

    // Hiding a cut-out's piece reads the carving, which only the pass may
    // do: then the faces are finished here.
    if (tail && !piecesToHide()) {
        tail->setStamps(std::exchange(m_stamps, Stamps()));
    } else {
        flushStamps();
        finishFaces(true);
    }
    if (!compiling && b.synchronousRender) {
        std::vector<OfflineTask*> tasks;
        tasks.swap(m_inlineTasks);
        runKeptTasks(std::move(tasks));
        renderEnd(nullptr);
    } else if (!compiling) {
        auto* end = new RenderEndTask(last, &b, m_generation);
        if (tail)
            tail->submit();
        end->submit();
        m_tasks.submit();
        AppHooks::instance()->trackTask(&m_tasks);
    }
    emit b.rendered();
    b.forceRender = false;
}

bool BoardRenderer::hidesPiece(Carving* c) const
{
    return c->isCutOut() && c->cutHidden && !c->isHidden() && c->canCut() && !m_board.tooThickToCut(false);
}

bool BoardRenderer::piecesToHide() const
{
    const QList<Carving*>& list = m_board.renderList(TopFace);
    return std::any_of(list.begin(), list.end(), [this](Carving* c) { return hidesPiece(c); });
}

void BoardRenderer::finishFaces(bool hidePieces)
{
    Board& b = m_board;
    const int w = b.faceWidth(TopFace), h = b.faceHeight(TopFace);
    const int full = 16 * b.faceThickness(TopFace);
    // Each top row meets only its own back row.
    inRenderBands(h, 64, [&](int from, int to) {
        for (int j = from; j < to; ++j)
            joinCutThroughs(b.depthRow(TopFace, j), b.depthRow(BackFace, h - 1 - j), w, full);
    });
    if (hidePieces)
        for (Carving* c : b.renderList(TopFace)) {
            if (hidesPiece(c))
                hidePiece(c, c->cutInner);
        }
    renderEdge(LongEdge1, 1, 0, 1, h - 1);
    renderEdge(LongEdge2, 0, h - 1, 0, 0);
    renderEdge(EndEdge1, 2, 0, 3, 0);
    renderEdge(EndEdge2, 3, w - 1, 2, w - 1);
}

std::function<void(Board&, Face)>& BoardRenderer::editorBoardCheck()
{
    static std::function<void(Board&, Face)> check;
    return check;
}

void BoardRenderer::renderFace(RenderPass& pass, Face face, bool noFinish, OfflineTask** chain)
{
    const bool compiling = pass.compiling;
    if (!m_board.hasMaps() || face < 0 || face >= faceCount)
        return;
    flushStamps(face);
    const int W = m_board.faceWidth(face), H = m_board.faceHeight(face);
    if ((m_board.profileBoard || m_board.envelopeBoard || m_board.trajectoryBoard) && !m_board.forceRender) {
        // Editor boards show only what their editor drew. A trajectory's
        // board brings its carvings up to date so that its modifier can
        // compare them with what it holds; the others leave them to be
        // updated when asked for.
        if (m_board.trajectoryBoard) {
            CarvingIterator it(m_board.nodes(face));
            for (Carving* c = it.toFirst(); c; c = it.next())
                if (c->dirty)
                    c->updateCarving(0);
        }
        if (const auto& check = editorBoardCheck())
            check(m_board, face);
        return;
    }
    QList<Carving*>& list = m_board.renderList(face);
    list.clear();
    QList<Carving*> reliefs, tabs;
    int counter = 1;
    {
        CarvingIterator it(m_board.nodes(face));
        for (Carving* c = it.toFirst(); c; c = it.next(), ++counter) {
            list.append(c);
            c->renderRect.depth = 0;
            c->renderIndex = counter;
            if (c->dirty)
                c->updateCarving(0);
            if (c->isHidden())
                continue;
            Carving::RenderRect& r = c->renderRect;
            const Pattern::Data* pd = c->pattern.data;
            const bool raster = !pd || pd->renderMode == Pattern::Raster;
            bool queued = true;
            const Carving::ModifierSteps& mods = Carving::modifierSteps();
            if (c->trajectory && mods.trajectoryPattern) {
                // The combined relief of the copies along the outline.
                c->workingPattern = mods.trajectoryPattern(c->trajectory, &r.x, &r.y);
                const Pattern::Data* wd = c->workingPattern.data;
                r.width = wd ? wd->w : 0;
                r.height = wd ? wd->h : 0;
                reliefs.append(c);
            } else if (!c->decorated && ((c->type == Carving::ReliefPattern && raster) || c->region) && pd) {
                c->dimensions(&r.x, &r.y, &r.width, &r.height);
                reliefs.append(c);
            } else if (c->decorated && raster) {
                c->workingPattern = c->transformed();
                const Pattern::Data* wd = c->workingPattern.data;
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
                reliefs.append(c);
            } else if (c->tabProfile > 1 && c->vertices().size() >= 2) {
                Vertex* a = c->vertices()[0];
                Vertex* b = c->vertices()[1];
                double ang = std::atan2(b->y().value() - a->y().value(), b->x().value() - a->x().value());
                c->dimensions(&r.x, &r.y, nullptr, nullptr);
                r.x -= roundHalfAway(std::fabs(std::sin(ang) * c->tabWidth.value() * 0.5));
                r.y -= roundHalfAway(std::fabs(std::cos(ang) * c->tabWidth.value() * 0.5));
                r.width = c->pattern.data ? c->pattern.data->w : 0;
                r.height = c->pattern.data ? c->pattern.data->h : 0;
                tabs.append(c);
            } else {
                r = Carving::RenderRect();
                queued = false;
            }
            if (queued && c->cut)
                r.depth = int(std::trunc(c->cut->depth.value()));
        }
    }
    renderLayer(m_board.nodes(face), m_board.depthMap(face), m_board.ownerMap(face), 0, 0, W, H, nullptr, nullptr, false);

    const int fa = featherAbove(pass);
    std::vector<char> visible(size_t(counter) + 1, 0);
    Bit* bit = m_board.reliefBit();
    while (!reliefs.isEmpty()) {
        QList<Carving*> cluster;
        auto widened = [&](Carving* c) {
            int grow = (c->isInnerFeather() ? 0 : c->feather) + fa;
            const Carving::RenderRect& r = c->renderRect;
            return Rect{r.x - grow, r.y - grow, r.x + r.width + grow, r.y + r.height + grow};
        };
        Carving* firstC = reliefs.takeFirst();
        cluster.append(firstC);
        Rect R = widened(firstC);
        int opt = firstC->optLevel;
        bool fullDepth = firstC->cut && firstC->cut->fullDepth;
        for (int k = 0; k < reliefs.size();) {
            Rect m = widened(reliefs[k]);
            if (R.l < m.r && m.l < R.r) {
                Carving* c = reliefs.takeAt(k);
                cluster.append(c);
                opt = std::max(opt, c->optLevel);
                fullDepth = fullDepth || (c->cut && c->cut->fullDepth);
                Rect n{std::min(R.l, m.l), std::min(R.t, m.t), std::max(R.r, m.r), std::max(R.b, m.b)};
                bool grew = n.l != R.l || n.t != R.t || n.r != R.r || n.b != R.b;
                R = n;
                k = grew ? 0 : k;
            } else {
                ++k;
            }
        }
        R.l = std::max(0, R.l);
        R.t = std::max(0, R.t);
        R.r = std::min(W, R.r);
        R.b = std::min(H, R.b);
        if (m_board.rotary) {
            R.t = std::max(R.t, int(std::trunc(double(m_board.unitsPerInch) * headKeepout)));
            R.b = std::min(R.b, H - int(std::trunc(double(m_board.unitsPerInch) * tailKeepout)));
        }
        if (R.l < R.r && R.t < R.b) {
            int mx = 0, mn = 0;
            ownedDepthRangeOfRows(m_board.depthRows(face), m_board.ownerRows(face), R.l, R.t, R.r, R.b, mn, mx,
                                  visible.data(), visible.size(), 64);
            if (mn < 0) {
                inRenderBands(R.b - R.t, 64, [&](int from, int to) {
                    for (int j = R.t + from; j < R.t + to; ++j) {
                        int16_t* d = m_board.depthRow(face, j);
                        const uint16_t* o = m_board.ownerRow(face, j);
                        for (int i = R.l; i < R.r; ++i)
                            if (o[i])
                                d[i] = int16_t((int64_t(d[i] - mn) * mx + (mx - mn) / 2) / (mx - mn));
                    }
                });
            }
            for (Carving* c : cluster) {
                bool obs = !(c->renderIndex < int(visible.size()) && visible[size_t(c->renderIndex)]);
                if (obs != c->obscured) {
                    c->obscured = obs;
                    c->obscuredChanged = obs;
                }
            }
            if (!noFinish) {
                featherAll(face, cluster, mx);
                for (Carving* c : cluster)
                    if (c->draftLevel)
                        doDraft(c, c->draftLevel);
            }
            const int fab = fa > 0 ? featherAboveBoard(face, R.l, R.t, R.r, R.b, fa) : 0;
            QList<CarvingNode*> touching;
            for (Carving* c : tabs) {
                const Carving::RenderRect& r = c->renderRect;
                if (R.l <= r.x + r.width && R.r >= r.x && R.t <= r.y + r.height && R.b >= r.y) {
                    touching.append(c);
                    opt = std::max(opt, c->optLevel);
                }
            }
            renderLayer(touching, m_board.depthMap(face), m_board.ownerMap(face), 0, 0, W, H, nullptr, nullptr, true);
            if (opt != 0 && !noFinish) {
                if (compiling) {
                    applyBit(face, R.l, R.t, R.r, R.b, bit, Board::OptimizeMode, nullptr, fab);
                } else if (chain) {
                    auto* t = new ApplyBitTask(*chain, &m_board, face, R.l, R.t, R.r, R.b, bit, Board::OptimizeMode);
                    submitRenderTask(t);
                    *chain = t;
                }
            }
            if (Script* script = pass.script()) {
                if (pass.multiBit()) {
                    multiBit(script, pass.scriptBoard(), face, R.l, R.t, R.r, R.b, bit, fab);
                } else {
                    const int16_t* map = m_board.depthMap(face);
                    for (int p = R.l; p < R.r;) {
                        int q = trimZeros(0, map, W, H, p, R.r - p, R.t, R.b - R.t);
                        if (q >= R.r)
                            break;
                        int s = q, zeros = 0;
                        for (int n = 0; n <= R.r - q - 2; ++n) {
                            if (R.b - R.t - 1 > 0 && isZeroRegion(map, W, H, s, 1, R.t, R.b - R.t - 1)) {
                                if (++zeros > 3) {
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
                            int b = trimZeros(1, map, W, H, q, s - q, R.b - 1, -(R.b - a - 1));
                            if (a < b)
                                script->carveRaster(pass.scriptBoard(), face, q, a, s - q, b - a, bit, fab,
                                                    fullDepth ? 8 : 0);
                        }
                        p = s + 1;
                    }
                }
            }
        }
        for (Carving* c : cluster)
            c->workingPattern = Pattern();
    }

    // A carve-on-scan board lays the scanned surface under the top face.
    if (m_board.scanBoard && face == TopFace && m_board.scanPattern.data && m_board.scanPattern.data->heights && m_board.scanPattern.data->depth > 0) {
        const Pattern::Data* sp = m_board.scanPattern.data;
        const double D = sp->depth, rise = sp->rise;
        const int limit = 16 * m_board.faceThickness(TopFace);
        for (int j = 0; j < std::min(H, sp->h); ++j) {
            int16_t* row = m_board.depthRow(face, j);
            for (int i = 0; i < std::min(W, sp->w); ++i) {
                int s = int(std::trunc((1 - sp->heights[size_t(j) * sp->w + i] / D) * rise * 2048));
                int c = row[i];
                if (compiling && c == 0)
                    c = 0;
                else
                    c = m_board.conformToScan ? c + s : std::max(c, s);
                row[i] = int16_t(std::min(c, limit));
            }
        }
    }

    // The merged surface as it stands now, for the cuts that follow it and
    // the vector groups drawn below; a face with neither needs no copy of it.
    auto drawnOnSurface = [](const Carving* c) { return !c->isRasterRelief() && !c->region; };
    bool surfaceNeeded = std::any_of(list.begin(), list.end(), [&](const Carving* c) {
        return drawnOnSurface(c) && c->canConform() && c->cut && c->cut->conform;
    });
    {
        CarvingNodeIterator it(m_board.nodes(face));
        for (CarvingNode* n = it.toFirst(); n && !surfaceNeeded; n = it.next())
            surfaceNeeded = dynamic_cast<CarvingVectorGroup*>(n) != nullptr;
    }
    if (surfaceNeeded)
        pass.faceSnapshot.assign(m_board.depthMap(face), m_board.depthMap(face) + size_t(W) * size_t(H));
    if (!compiling && !noFinish && chain && !m_board.trajectoryBoard) {
        auto* t = new ApplyBitTask(*chain, &m_board, face, 0, 0, W, H, bit, Board::ApplyMode);
        submitRenderTask(t);
        *chain = t;
    }
    // While compiling the emitter learns whose cuts it is given, so that a
    // cut that cannot be written names its carving.
    auto from = [&](const CarvingNode* source) {
        if (Script* script = pass.script())
            script->setSource(source);
    };
    for (Carving* c : list)
        if (drawnOnSurface(c)) {
            from(c);
            c->render(pass);
        }
    for (Carving* c : list)
        if (!c->isHidden() && c->isCutOut()) {
            from(c);
            c->renderCutOut(pass);
        }
    from(nullptr);

    // Vector groups.
    {
        CarvingNodeIterator it(m_board.nodes(face));
        for (CarvingNode* n = it.toFirst(); n; n = it.next()) {
            auto* vg = dynamic_cast<CarvingVectorGroup*>(n);
            if (!vg)
                continue;
            vg->tooDeep = false;
            VectorGroupRegions* data = vg->data();
            if (!data || data->exclusion)
                continue;
            from(vg);
            data->refresh();
            Bit* vbit = data->bit();
            const bool follow = data->followsSurface();
            const float res = m_board.unitsPerInch;
            int footI = INT_MIN, footJ = INT_MIN, footLowest = INT_MAX;
            for (int region = 0; region < data->regionCount(); ++region) {
                PathList paths = data->regionPaths(region, compiling ? 32 : 1);
                int remembered = 0, px = 0, py = 0;
                double pbase = 0;
                for (int k = 0; k < paths.count(); ++k) {
                    const Path* path = paths.at(k);
                    PathIterator pit(path);
                    double x, y, z;
                    if (!pit.first(x, y, z))
                        continue;
                    if (Script* script = pass.script())
                        script->vectorBegin(vbit, 128, 64);
                    double lx = x, ly = y, lz = z, lbase = 0, lfloor = 0;
                    do {
                        double base = 0, floor = 0;
                        const int i = roundHalfAway(x), j = roundHalfAway(y);
                        if (follow) {
                            base = (i >= 0 && i < W && j >= 0 && j < H) ? pass.faceSnapshot[size_t(j) * W + i] / 16 : 0;
                            floor = base;
                            if (compiling) {
                                const int fa2 = int(std::trunc(double(res) * Board::FEATHER_ABOVE));
                                base = std::max(0.0, base - fa2);
                                const int r = vbit ? int(std::trunc(double(vbit->width()) * res * 0.5)) : 0;
                                const int m = vbit ? int(std::trunc(double(vbit->maxDepth()) * res)) : 0;
                                // Many points fall on one cell: the last
                                // cell's footprint minimum is kept.
                                if (i != footI || j != footJ) {
                                    footI = i;
                                    footJ = j;
                                    footLowest = INT_MAX;
                                    for (int dy = -r; dy < r; ++dy)
                                        for (int dx = -r; dx < r; ++dx) {
                                            if (dx * dx + dy * dy > r * r)
                                                continue;
                                            int ii = i + dx, jj = j + dy;
                                            if (ii < 0 || ii >= W || jj < 0 || jj >= H)
                                                continue;
                                            footLowest = std::min(footLowest,
                                                                  pass.faceSnapshot[size_t(jj) * W + ii] - 16 * fa2);
                                        }
                                }
                                const int lowest = std::min(int(std::trunc(base * 16)), footLowest);
                                if (base + z - (lowest + 15) / 16 > m || base + z > m_board.faceThickness(face))
                                    vg->tooDeep = true;
                                // Never above the board's top (see the
                                // conforming carvings' floor).
                                floor = std::max(0, lowest / 16);
                            }
                        }
                        if (Script* script = pass.script()) {
                            if (!path->getMark(pit.position()))
                                script->vectorFlush();
                            script->vectorOptimal(m_board.rotary ? W - x : x, y, base + z, floor);
                        }
                        const int rz = roundHalfAway(z);
                        if (remembered != 0 && (px != i || py != j))
                            rout(px, py, int(std::trunc(remembered + pbase)), 0, vbit, face);
                        px = i;
                        py = j;
                        remembered = rz;
                        pbase = base;
                        lx = x, ly = y, lz = z, lbase = base, lfloor = floor;
                    } while (pit.next(x, y, z));
                    rout(px, py, int(std::trunc(remembered + pbase)), 0, vbit, face);
                    if (Script* script = pass.script()) {
                        script->vectorOptimal(m_board.rotary ? W - lx : lx, ly, lbase + lz, lfloor);
                        script->vectorEnd();
                    }
                }
            }
        }
    }

    // A m_board.rotary blank: head and tail keep-outs flat at the body's shallowest
    // depth, and the parting rows ramping from there to the part-off depth.
    int minBody = 32767;
    if (m_board.rotary) {
        flushStamps(face);
        const double res = m_board.unitsPerInch;
        const int bodyTop = int(std::trunc(res * (partingHeight + headKeepout)));
        const int bodyEnd = H - int(std::trunc(res * (partingHeight + tailKeepout)));
        for (int j = std::max(0, bodyTop); j < std::min(H, bodyEnd); ++j) {
            const int16_t* row = m_board.depthRow(face, j);
            for (int i = 0; i < W; ++i)
                minBody = std::min(minBody, int(row[i]));
        }
        const int d = (m_board.faceThickness(face) - m_board.partOffDepth) * 16;
        const double parting = res * partingHeight;
        const double slope = minBody < d && parting > 0 ? (d - minBody) / parting : 0;
        const int hk = int(std::trunc(res * headKeepout)), tk = int(std::trunc(res * tailKeepout));
        auto setRow = [&](int j, int v) {
            if (j < 0 || j >= H)
                return;
            int16_t* row = m_board.depthRow(face, j);
            std::fill(row, row + W, int16_t(v));
        };
        for (int j = 0; j < hk; ++j)
            setRow(j, minBody);
        for (int j = H - tk; j < H; ++j)
            setRow(j, minBody);
        double v = minBody;
        for (int j = hk; j < bodyTop; ++j, v += slope)
            setRow(j, int(std::trunc(v)));
        v = minBody;
        for (int j = H - tk - 1; j >= bodyEnd; --j, v += slope)
            setRow(j, int(std::trunc(v)));
        m_board.minimumBodyDepth = minBody;
    }
    pass.faceSnapshot.clear();
    pass.faceSnapshot.shrink_to_fit();
    m_board.undoChanged = false;
    if (Script* script = pass.script(); script && m_board.rotary)
        script->updateBackDepth(m_board.faceThickness(face) - minBody / 16);
}

// ------------------------------------------------------------ the board's entry points

void Board::render() { m_renderer->render(); }
void Board::render(Face face, bool noFinish, OfflineTask** chain) { m_renderer->renderFace(face, noFinish, chain); }
bool Board::compilePassRunning() const { return m_renderer->compilePassRunning(); }
TaskGroup& Board::renderTasks() { return m_renderer->tasks(); }
void Board::waitTasks() { m_renderer->waitTasks(); }
void Board::cancelTasks() { m_renderer->cancelTasks(); }
void Board::renderEnd(RenderEndTask* task) { m_renderer->renderEnd(task); }

void Board::applyBit(Face face, int x0, int y0, int x1, int y1, Bit* bit, BitMode mode, OfflineTask* task,
                     int featherAbove)
{
    m_renderer->applyBit(face, x0, y0, x1, y1, bit, mode, task, featherAbove);
}

void Board::multiBit(Face face, int x0, int y0, int x1, int y1, Bit* bit, int featherAbove)
{
    // Outside a compile pass there is no emitter: only the maps change.
    m_renderer->multiBit(nullptr, nullptr, face, x0, y0, x1, y1, bit, featherAbove);
}

int Board::featherAboveBoard(Face face, int x0, int y0, int x1, int y1, int passes)
{
    return m_renderer->featherAboveBoard(face, x0, y0, x1, y1, passes);
}

void Board::rout(int x, int y, int depth, unsigned short owner, Bit* bit, Face face)
{
    m_renderer->rout(x, y, depth, owner, bit, face);
}

void Board::keyhole(int x1, int y1, Bit* headBit, int x2, int y2, Bit* neckBit, int depth, unsigned short owner,
                    Face face)
{
    m_renderer->keyhole(x1, y1, headBit, x2, y2, neckBit, depth, owner, face);
}

void Board::edgeRout(int start, int end, int depth, Bit* bit, Face edgeFace, int offset, unsigned short owner)
{
    m_renderer->edgeRout(start, end, depth, bit, edgeFace, offset, owner);
}

void Board::drill(int x, int y, int depth, int radius, unsigned short owner, Face face)
{
    m_renderer->drill(x, y, depth, radius, owner, face);
}

void Board::feather(Carving* carving, int f, int max, bool inner) { m_renderer->feather(carving, f, max, inner); }
void Board::doDraft(Carving* carving, int level) { m_renderer->doDraft(carving, level); }
void Board::hidePiece(Carving* carving, bool inner) { m_renderer->hidePiece(carving, inner); }
void Board::renderSurface(Face face) { m_renderer->renderSurface(face); }
void Board::extrudeLine(Face face, int position, int depth) { m_renderer->extrudeLine(face, position, depth); }

void Board::renderEdge(Face face, int topWalk, int topStart, int backWalk, int backStart)
{
    m_renderer->renderEdge(face, topWalk, topStart, backWalk, backStart);
}
