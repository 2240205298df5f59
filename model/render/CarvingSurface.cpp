// A region's generated surface in the render chain: the surface is filled
// for the carving when it waits for regeneration (else its kept pattern is
// reused), placed on the face, and handed on through the mirror family.
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/carving/CarvingRegion.h"
#include "model/cut/Cut.h"
#include "model/render/RenderCaps.h"
#include "model/render/BoardRenderer.h"
#include "model/generated/GeneratedSurfaces.h"
#include "relief/surface/PuffSurface.h"
#include "foundation/undo/Undo.h"
#include <cmath>

namespace {
typedef UndoEv2<QelPtr<Surface>, QelPtr<Surface>> SurfacePair;
typedef UndoEv2<Carving*, Carving*> CarvingPair;

bool isSweep(const Surface* s)
{
    return s && (s->type == Surface::SweepCorner || s->type == Surface::SweepRound);
}
bool isType(const Surface* s, Surface::Type t)
{
    return s && s->type == t;
}
bool mirroredCopy(const Carving* c)
{
    return c->master && (c->mirrorType == MirrorH || c->mirrorType == MirrorV || c->mirrorType == MirrorBoth);
}
} // namespace

// ---- the carving as a surface region ----

int CarvingRegion::regionWidth() const
{
    int w = 0;
    carving->dimensions(nullptr, nullptr, &w, nullptr);
    return w;
}
int CarvingRegion::regionHeight() const
{
    int h = 0;
    carving->dimensions(nullptr, nullptr, nullptr, &h);
    return h;
}
int CarvingRegion::regionX() const
{
    int x = 0;
    carving->dimensions(&x, nullptr, nullptr, nullptr);
    return x;
}
int CarvingRegion::regionY() const
{
    int y = 0;
    carving->dimensions(nullptr, &y, nullptr, nullptr);
    return y;
}
// Text goes through transformed(), which can lay, turn and fit it; other patterns come from
// patternize(), which hands back existing relief heights or fills the closed outline.
Pattern CarvingRegion::areaRelief() const
{
    const Pattern::Data* d = carving->pattern.data;
    return d && d->isText() ? carving->transformed() : carving->patternize();
}
SurfaceRegion* CarvingRegion::mirrorSource() const
{
    return mirroredCopy(carving) ? carving->master->surfaceRegion() : nullptr;
}
int CarvingRegion::mirrorType() const
{
    return mirroredCopy(carving) ? int(carving->mirrorType) : 0;
}
bool CarvingRegion::hasSweepMate() const { return carving->sweepMate != nullptr; }
QelPtr<Surface> CarvingRegion::regionSurface() const { return carving->surface; }
void CarvingRegion::setDirty() { carving->setDirty(); }
bool CarvingRegion::outlineCurves(SmPath& out) const
{
    SmPath* p = carving->getSmPath();
    if (!p)
        return false;
    out = *p;
    return true;
}
bool CarvingRegion::isPathCarving() const { return carving->type == Carving::PathCarving; }
int CarvingRegion::boardWidth() const { return carving->board() ? carving->board()->faceWidth(TopFace) : 0; }
int CarvingRegion::boardHeight() const { return carving->board() ? carving->board()->faceHeight(TopFace) : 0; }
int CarvingRegion::boardThickness() const
{
    return carving->board() ? carving->board()->faceThickness(TopFace) : 0;
}
Carving* CarvingRegion::carvingOf(const SurfaceRegion* region)
{
    auto* r = dynamic_cast<const CarvingRegion*>(region);
    return r ? r->carving : nullptr;
}

// Made on first use and kept in m_surfaceRegion, so later calls give the same pointer. The carving
// holds the ownership; callers get a bare pointer and must not delete it.
SurfaceRegion* Carving::surfaceRegion()
{
    if (!m_surfaceRegion)
        m_surfaceRegion = std::make_shared<CarvingRegion>(this);
    return m_surfaceRegion.get();
}

// ---- generation and placement ----

void Carving::genSurfacePattern()
{
    CarvingRenderData& data = renderDataOf(this);
    if (!region) {
        data.working = Pattern();
        return;
    }
    // The master is generated first because a mirrored copy is placed below from the master's
    // finished rectangle.
    if (master)
        master->genSurfacePattern();
    int x = 0, y = 0, w = 0, h = 0;
    dimensions(&x, &y, &w, &h);
    Surface* s = surface.data();
    const bool valid = s && s->isValid();
    Cut* sc = RenderCaps::selected(this);
    const float upi = m_board ? m_board->unitsPerInch : 128.0f;
    Pattern p;
    int offX = 0, offY = 0;
    if (valid && s->regenerate) {
        if (auto* sweep = dynamic_cast<SweepSurface*>(s)) {
            // The sweep remembers the origin it was filled at; the reuse branch measures later
            // moves from it.
            sweep->regionX = x;
            sweep->regionY = y;
            sweep->setRegion(surfaceRegion(), true);
            sweep->getPatternSize();
        } else if (auto* rail = dynamic_cast<SweepRailSurface*>(s)) {
            rail->sweepMate = sweepMate ? static_cast<CarvingRegion*>(sweepMate->surfaceRegion()) : nullptr;
            rail->setRegion(surfaceRegion(), true);
        } else {
            s->setRegion(surfaceRegion(), true);
        }
        // patternFill() may move x and y through the pointers, so they are used for placement
        // after it. For a revolve the moved values are kept, as the reuse branch has no fill to
        // supply them.
        if (Pattern* got = s->patternFill(upi, w, h, &x, &y))
            p = *got;
        if (auto* revolve = dynamic_cast<RevolveSurface*>(s)) {
            revolve->patternX = x;
            revolve->patternY = y;
        }
        if (isType(s, Surface::Puff) && sc && s->cutDepth > 0)
            sc->depth = Dim(s->cutDepth);
    } else if (valid) {
        if (s->pattern && s->pattern->data)
            p = *s->pattern;
        if (auto* sweep = dynamic_cast<SweepSurface*>(s)) {
            // Moving the carving does not need a refill: filled at regionX 100 and now at 130,
            // offX is 30 and the rectangle lands at patternX + 30.
            offX = x - sweep->regionX;
            offY = y - sweep->regionY;
        } else if (auto* rail = dynamic_cast<SweepRailSurface*>(s)) {
            x = rail->patternX;
            y = rail->patternY;
        } else if (auto* revolve = dynamic_cast<RevolveSurface*>(s)) {
            x = revolve->patternX;
            y = revolve->patternY;
        } else if (isType(s, Surface::Puff) && sc) {
            // On reuse the cut's depth rules and is copied to the puff, while a fresh fill above
            // copies the other way. A depth of 12.7 becomes 12, and the cutDepth block below then
            // writes 12 back to the cut.
            s->cutDepth = int(std::trunc(sc->depth.value()));
        }
    } else {
        p = pattern;
    }

    RenderRect& r = data.rect;
    r.width = p.data ? p.data->w : 0;
    r.height = p.data ? p.data->h : 0;
    // A surface that carries no depth of its own leaves the cut's depth.
    if (valid && s->cutDepth > 0) {
        r.depth = s->cutDepth;
        if (sc)
            sc->depth = Dim(s->cutDepth);
    }
    const bool sweep = isSweep(s);
    if (sweep) {
        auto* sw = static_cast<SweepSurface*>(s);
        r.x = sw->patternX + offX;
        r.y = sw->patternY + offY;
    }
    const Surface* ms = master ? master->surface.data() : nullptr;
    // Sweeps, rails on both master and copy, and decorated puffs are placed from the master; other
    // mirrored copies are left to the branch after it.
    const bool mirrored = mirroredCopy(this) && m_board
        && (sweep || (isType(s, Surface::SweepRail) && isType(ms, Surface::SweepRail))
            || (isType(s, Surface::Puff) && decorated));
    if (mirrored) {
        const RenderRect& mr = renderDataOf(master).rect;
        const bool h = mirrorType == MirrorH || mirrorType == MirrorBoth;
        const bool v = mirrorType == MirrorV || mirrorType == MirrorBoth;
        // Non-sweeps start at the master's corner so that an unmirrored axis lines up with it; a
        // sweep keeps its own position there. On a face 1000 wide, a master at x 100 and a width
        // of 200 give 1000 - 100 - 200 = 700.
        if (!sweep) {
            r.x = mr.x;
            r.y = mr.y;
        }
        if (h)
            r.x = m_board->faceWidth(TopFace) - mr.x - r.width;
        if (v)
            r.y = m_board->faceHeight(TopFace) - mr.y - r.height;
    } else if (!sweep && !decorated) {
        r.x = x;
        r.y = y;
    }

    if (m_board)
        if (Undo* u = m_board->undoStack())
            u->setState(u->canUndoFlag(), u->canRedoFlag(), true);
    // Cleared once the pattern has been taken, so the next render reuses it until something asks
    // for regeneration again.
    if (s)
        s->regenerate = false;
    // Inversion and tilt act on the local p and end in data.working. The surface's own pattern is
    // not reassigned, so the next render does not apply them twice.
    if (inverted)
        p = p.invert();
    data.working = applyTilt(p);
}

void Carving::releaseSweepMate()
{
    Carving* mate = sweepMate;
    if (!mate)
        return;
    auto* rails = dynamic_cast<SweepRailSurface*>(mate->surface.data());
    // If the mate's rails run to this carving, its surface cannot stand alone and is replaced by a
    // blank one with the region switched off. Otherwise just the mate's link is dropped.
    if (rails && CarvingRegion::carvingOf(rails->sweepMate) == this) {
        mate->setSurface(QelPtr<Surface>(new Surface()));
        mate->setRegion(false);
    } else if (mate->sweepMate) {
        mate->setSweepMate(nullptr);
    }
}

bool Carving::setSurface(const QelPtr<Surface>& s)
{
    Surface* ns = s.data();
    // Copies pass a valid surface on to the master, which spreads it to the family below. Rails
    // are excepted, as they belong to one carving and its mate.
    if (master && ns && ns->type != Surface::SweepRail && ns->isValid()) {
        if (isType(ns, Surface::Puff))
            ns->setRegion(master->surfaceRegion(), true);
        return master->setSurface(s);
    }
    const Surface* old = surface.data();
    if (old == ns || (old && ns && *old == *ns))
        return true;
    record(new SurfacePair(this, SurfaceChanged, s, surface));
    surface = s;
    if (auto* rail = dynamic_cast<SweepRailSurface*>(ns)) {
        if (Carving* mate = CarvingRegion::carvingOf(rail->sweepMate)) {
            setSweepMate(mate);
            mate->setSweepMate(this);
        }
    } else if (sweepMate && !isType(sweepMate->surface.data(), Surface::SweepRail)) {
        Carving* mate = sweepMate;
        setSweepMate(nullptr);
        // The mate's link is cut only if it still points here, as it may be paired with another
        // carving by now.
        if (mate->sweepMate == this)
            mate->setSweepMate(nullptr);
    }
    if (cut) {
        if (ns && ns->isValid()) {
            // A rise already set as a plain value is kept; one that tests false, or is given as a
            // dimension, is replaced by 100.
            if (!(cut->rise.toBool() && !cut->riseDimension)) {
                cut->setRiseDimension(false);
                cut->setRise(Dim(100));
            }
        } else {
            cut->setRiseDimension(false);
            cut->setRise(Dim(0));
        }
    }
    if (!isType(ns, Surface::SweepRail)) {
        for (Carving* c : family()) {
            if (c == this)
                continue;
            const Surface* cs = c->surface.data();
            if (cs == ns || (cs && ns && *cs == *ns))
                continue;
            // The member gets a clone tied to its own region, with its own undo record; one shared
            // surface would tie the family to a single region.
            QelPtr<Surface> copy(ns ? ns->clone(c->surfaceRegion()) : nullptr);
            c->record(new SurfacePair(c, SurfaceChanged, copy, c->surface));
            c->surface = copy;
            c->setDirty();
            c->infoChanged();
        }
    }
    setDirty();
    infoChanged();
    return true;
}
