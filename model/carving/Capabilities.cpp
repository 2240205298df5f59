// What a carving can do (the predicates the property panels ask before they
// offer a control) and the setters that change one property with an undo
// event. A setter called on a linked copy is handed to the top of its mirror
// family, which records one event per member that changes, so that a family
// always shows one value (mirrored where the copy is mirrored).
#include "bits/Bit.h"
#include "curves/SmCurve.h"
#include "curves/path/SmPath.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/generated/GeneratedSurfaces.h"
#include "relief/paths/PathSpline.h"
#include <cmath>
#include <map>

namespace {
// Each pair takes the new value first and the old one second; the setters below all keep to that
// order, and undo depends on it.
typedef UndoEv2<int, int> IntPair;
typedef UndoEv2<double, double> DoublePair;
typedef UndoEv2<float, float> FloatPair;
typedef UndoEv2<bool, bool> BoolPair;
typedef UndoEv2<Carving*, Carving*> CarvingPair;
typedef UndoEv2<Envelope*, Envelope*> EnvelopePair;
typedef UndoEv2<PatternTrajectory*, PatternTrajectory*> TrajectoryPair;

// A pattern without data counts as raster, so a relief with no samples yet is still treated as a
// raster one. Callers that need real samples must test data themselves, as decoratedRasterData
// does.
bool rasterMode(const Pattern& p)
{
    return !p.data || p.data->renderMode == Pattern::Raster;
}

// MirrorBoth answers yes here and in mirrorsY, so a copy mirrored both ways has both of its tilts
// negated.
bool mirrorsX(MirrorType t)
{
    return t == MirrorH || t == MirrorBoth;
}
bool mirrorsY(MirrorType t)
{
    return t == MirrorV || t == MirrorBoth;
}

// A missing surface reads as None, which lets callers compare the type without a null check of
// their own.
int surfaceType(const Carving* c)
{
    return c->surface ? int(c->surface->type) : int(Surface::None);
}

// The generated kinds whose relief replaces the carving's own depth.
bool generatedRelief(const Carving* c)
{
    const int t = surfaceType(c);
    return t == Surface::Extrude || t == Surface::Revolve || t == Surface::SweepCorner
        || t == Surface::SweepRound;
}

// Halves go away from zero: 0.5 gives 1 and -0.5 gives -1, while 0.4 gives 0. The overlap test in
// canCut relies on this to ignore outlines that reach less than half a unit onto the face.
long roundHalfAway(double v)
{
    return std::lround(v);
}
} // namespace

// ---------------------------------------------------------------- predicates

bool Carving::isRasterRelief() const
{
    return isReliefKind(type) && rasterMode(pattern);
}

// True where the path brings its own z, as centerline patterns do whatever their data. hasDepth
// uses it to withhold the single depth of a plain bit cut.
bool Carving::pathHasZ() const
{
    if (isReliefKind(type) && pattern.data && pattern.data->renderMode == Pattern::Centerline)
        return true;
    return type == PathCarving && pathSpline && pathSpline->hasZ;
}

bool Carving::hasBit() const
{
    // Unlike rasterMode, this asks for real data: a relief without a pattern is not taken for one
    // that a bit can trace.
    const bool kind = followsLine(type)
        || (isReliefKind(type) && pattern.data && pattern.data->renderMode != Pattern::Raster);
    return kind && !region && tabProfile <= 1;
}

namespace {
// Also true for a decorated carving whose pattern is still empty; decoratedRasterData is the
// stricter form, for properties that need samples to work on.
bool decoratedRaster(const Carving* c)
{
    return c->decorated && rasterMode(c->pattern);
}
bool decoratedRasterData(const Carving* c)
{
    return c->decorated && c->pattern.data && c->pattern.data->renderMode == Pattern::Raster;
}
bool closedOutline(const Carving* c)
{
    return c->closed || c->autoClose;
}
bool surfaceValid(const Carving* c)
{
    return c->surface && c->surface->isValid();
}
bool cutHasBit(const Cut* c)
{
    return c && c->bit;
}
} // namespace

bool Carving::canDraft() const
{
    return isRasterRelief() || region || decoratedRasterData(this);
}

bool Carving::canFeather() const
{
    return canDraft();
}

bool Carving::hasRise() const
{
    // Being a region takes the rise away from a raster relief unless the region has a valid
    // surface; a raster decoration or a trajectory gives a rise in either case.
    return (isRasterRelief() && !region) || (region && surfaceValid(this)) || decoratedRaster(this)
        || trajectory;
}

bool Carving::canOptimize() const
{
    return isRasterRelief() || region || decoratedRaster(this) || trajectory || tabProfile > 1;
}

bool Carving::canOutline() const
{
    return isRasterRelief() || region || trajectory;
}

bool Carving::canLayer() const
{
    return isRasterRelief() || region || decoratedRasterData(this) || trajectory;
}

bool Carving::canSurface() const
{
    return closedOutline(this) && !decorated && !trajectory;
}

bool Carving::canExtrude() const
{
    return canSurface();
}

bool Carving::hasDepth() const
{
    // These kinds have a depth whether or not a cut is selected, so they are settled before the
    // cut is looked at.
    if (isRasterRelief() || region || decoratedRaster(this) || tabProfile > 1 || trajectory)
        return true;
    if (type == DrillHole && selectedCut && selectedCut->depth.toBool())
        return true;
    // A plain bit cut has one depth to set only if the kind does not plunge and the path does not
    // vary in z.
    return cutHasBit(selectedCut) && !isPlungeKind(type) && !pathHasZ();
}

bool Carving::canRegion() const
{
    return !decorated && (isRasterRelief() || closedOutline(this) || region);
}

bool Carving::canConform() const
{
    if (followsLine(type) && cutHasBit(selectedCut))
        return true;
    return isReliefKind(type) && pattern.isVector();
}

bool Carving::isCutThru() const
{
    // A drill hole whose cut has no depth goes through the board. hasDepth reads the same value
    // the other way round, so the two must change together.
    if (type == DrillHole && selectedCut && !selectedCut->depth.toBool())
        return true;
    return (selectedCut && selectedCut->fullDepth) || cutOut;
}

bool Carving::canReverseProfile() const
{
    return hasBit() && cutHasBit(selectedCut) && selectedCut->profile != 0;
}

bool Carving::hasInset() const
{
    return routesBoardEdge(type) || (hasBit() && closedOutline(this)) || type == DrillHole || cutOut;
}

bool Carving::isInnerFeather() const
{
    // An inverted region feathers inward only when it has a valid surface. featherFlip can turn a
    // yes into a no, but never a no into a yes.
    return region && (!inverted || surfaceValid(this)) && !featherFlip;
}

bool Carving::isVectorGroupable() const
{
    return isOutlineShape(type) && closedOutline(this);
}

bool Carving::canEnvelope() const
{
    return isReliefKind(type);
}

bool Carving::canPatternTrajectory() const
{
    return isOutlineShape(type) && !region;
}

bool Carving::canDecorate() const
{
    return canPatternTrajectory();
}

// Only a rotary board offers flattening, and a generated relief is excluded because it replaces
// the carving's own depth.
bool Carving::hasFlatten() const
{
    return (isRasterRelief() || region) && m_board && m_board->rotary && !generatedRelief(this);
}

bool Carving::canBicubicPatch() const
{
    return (hasDrawnPoints(type) && closedOutline(this)) || closedByKind(type);
}

bool Carving::canPuff() const
{
    if (canSurface())
        return true;
    return (isReliefKind(type) || decorated) && pattern.data && pattern.data->isText()
        && pattern.data->renderMode == Pattern::Raster;
}

bool Carving::canReverseBit() const
{
    return hasBit() && selectedCut && selectedCut->bit && selectedCut->bit->type == Bit::Composite;
}

bool Carving::canTilt() const
{
    return isRasterRelief() || surfaceValid(this) || region;
}

// Only a true circle revolves. The kind alone does not prove that, since a Circle can hold an
// elliptical path, so the path itself is asked; this is why the method is not const, as canSweep
// is.
bool Carving::canRevolve()
{
    if (type != Circle || decorated || trajectory)
        return false;
    SmPath* o = getSmPath();
    return o && !o->elliptical;
}

bool Carving::canSweep() const
{
    // The tool paths and the outline curve as they stand: the question never
    // rebuilds either.
    return (toolPaths.count() == 1 || m_outline) && !routesBoardEdge(type) && !decorated && !trajectory;
}

bool Carving::hasFullDepth() const
{
    if (!(isRasterRelief() || region) || !m_board || !selectedCut || generatedRelief(this))
        return false;
    // Equality counts: a cut that reaches exactly the thickness of the top face has full depth.
    return Dim(m_board->faceThickness(TopFace)) <= selectedCut->getMaxCarvDepth();
}

bool Carving::canPlaceTabs() const
{
    // m_vertices holds midpoints as well as dimension points, so a size of three does not mean
    // three corners.
    if (!hasDrawnPoints(type) || m_vertices.size() != 3)
        return false;
    return selectedCut && !selectedCut->bit;
}

// Decides whether the outline can cut the board apart. A closed outline needs only to be on the
// top face; an open one must touch the face and have both ends off it. With a width of 100, a
// level line from x = -5 to 105 passes, but one from 50 to 105 stops inside and is refused.
bool Carving::canCut()
{
    if (!m_board || m_board->rotary || m_face == BackFace)
        return false;
    if (!followsLine(type))
        return false;
    if (closedOutline(this))
        return m_face == TopFace;
    SmPath* o = getSmPath();
    if (!o)
        return false;
    const int W = m_board->faceWidth(m_face), H = m_board->faceHeight(m_face);
    o->resetBoundingBox(); // the outline may have moved since its box was taken
    // The box is rounded before the strict comparisons, so a mere touch is no overlap: on a width
    // of 100, a maxX of 0.4 becomes 0 and a minX of 99.5 becomes 100, and both are refused.
    if (!(roundHalfAway(o->maxX) > 0 && roundHalfAway(o->minX) < W && roundHalfAway(o->maxY) > 0
            && roundHalfAway(o->minY) < H))
        return false;
    // Must come before the end tests, which take curve 0 and curve count - 1.
    if (o->count() == 0)
        return false;
    // The comparisons are strict, so an end exactly on the board's edge counts as outside and does
    // not prevent the cut.
    auto inside = [&](double x, double y) { return 0 < x && x < W && 0 < y && y < H; };
    double x = 0, y = 0;
    if (o->curve(0)->startPt(x, y) && inside(x, y))
        return false;
    if (o->curve(o->count() - 1)->endPt(x, y) && inside(x, y))
        return false;
    return true;
}

bool Carving::isTilted() const
{
    // The same 0.001 is the tolerance within which the tilt setters treat two angles as equal.
    return std::fabs(hTilt) > 0.001 || std::fabs(vTilt) > 0.001;
}

// One flip reverses the bit's direction and two flips cancel out. An unreversed cut on a carving
// flipped only horizontally gives true; flipped both ways it gives false again.
bool Carving::revBit(const Cut* c) const
{
    const bool reversed = c && c->bitReversed;
    return reversed != (hFlipped != vFlipped);
}

bool Carving::isVCentered() const
{
    // A MirrorSlave copy ignores its own flag and asks its master, up the chain if need be; other
    // copies answer for themselves.
    return master && mirrorType == MirrorSlave ? master->isVCentered() : vCentered;
}

bool Carving::isHCentered() const
{
    return master && mirrorType == MirrorSlave ? master->isHCentered() : hCentered;
}

// ------------------------------------------------------------------ dirty

void Carving::setDirty()
{
    // Changes made while updating is set mark nothing, neither here nor on the modifiers, the mate
    // or the parent.
    if (updating)
        return;
    // The hooks are function pointers that may not be installed, so each one is tested before it
    // is called.
    const ModifierSteps& mods = modifierSteps();
    if (envelope && mods.envelopeStale)
        mods.envelopeStale(envelope);
    // The outline of an envelope: the shape it bends into has changed.
    if (envelopeFrame && mods.envelopeStale)
        mods.envelopeStale(envelopeFrame);
    if (trajectory && mods.trajectoryStale)
        mods.trajectoryStale(trajectory);
    dirty = true;
    needsRender = true;
    outlineStale = true;
    // The vertices keep paths of their own, which would otherwise still describe the old shape.
    for (Vertex* v : m_vertices)
        v->clearPath();
    if (surface && surface->isGeneratedSurface())
        surface->regenerate = true;
    // A rail surface on the mate is shaped by this carving, so it goes stale too, but only if the
    // rail names this carving in return; a one-sided link passes nothing on.
    if (sweepMate && sweepMate != this && sweepMate->surface
        && sweepMate->surface->type == Surface::SweepRail) {
        auto* rail = dynamic_cast<SweepRailSurface*>(sweepMate->surface.data());
        if (rail && rail->sweepMate && dynamic_cast<Carving*>(rail->sweepMate) == this)
            sweepMate->setDirty();
    }
    if (m_parent)
        m_parent->groupDirty = true;
}

// Starts from the top of the family, so any member may be asked and the result is the same. The
// top is marked separately from its siblings.
void Carving::setAllDirty()
{
    Carving* top = masterOf().carving;
    top->setDirty();
    for (const Sibling& s : top->siblings())
        s.carving->setDirty();
}

// ------------------------------------------------------------ aspect ratio

double Carving::aspectRatio()
{
    // Zero means the ratio has not been taken yet. An outline of 300 by 200 gives 1.5; one with no
    // width or no height gives 1.0, which avoids a division by zero and a stored 0. The value goes
    // through the setter, so this getter can record an event.
    if (m_aspectRatio == 0) {
        Dim x, y, w, h;
        dimensions(&x, &y, &w, &h);
        setAspectRatio(w == 0 || h == 0 ? 1.0 : w.value() / h.value());
    }
    return m_aspectRatio;
}

bool Carving::setAspectRatio(double ratio)
{
    if (master)
        return master->setAspectRatio(ratio);
    if (ratio == m_aspectRatio)
        return true;
    record(new DoublePair(this, AspectRatioChanged, ratio, m_aspectRatio));
    m_aspectRatio = ratio;
    for (const Sibling& s : siblings()) {
        Carving* c = s.carving;
        if (c->m_aspectRatio == ratio)
            continue;
        c->record(new DoublePair(c, AspectRatioChanged, ratio, c->m_aspectRatio));
        c->m_aspectRatio = ratio;
    }
    return true;
}

// ----------------------------------------------------------- family setters

bool Carving::setOptLevel(int level)
{
    if (master)
        return master->setOptLevel(level);
    // The level is a percentage-like range of 0 to 100, both included. By now this is the top of
    // the family, so its capabilities decide for every copy, and a refusal records nothing.
    if (!canOptimize() || level < 0 || level > 100)
        return false;
    if (level != optLevel) {
        // The event holds the difference, so each member needs its own: going to 80, a top at 30
        // records 50 and a copy at 60 records 20.
        record(new UndoEv1<int>(this, OptLevelDelta, level - optLevel));
        optLevel = level;
    }
    // The siblings are compared even when the top already has the level, so a copy that differs is
    // still brought into line.
    for (const Sibling& s : siblings()) {
        Carving* c = s.carving;
        if (c->optLevel == level)
            continue;
        c->record(new UndoEv1<int>(c, OptLevelDelta, level - c->optLevel));
        c->optLevel = level;
    }
    return true;
}

bool Carving::setDraft(DraftLevel level)
{
    if (master)
        return master->setDraft(level);
    if (level == draftLevel)
        return true;
    record(new IntPair(this, DraftLevelChanged, level, draftLevel));
    draftLevel = level;
    for (const Sibling& s : siblings()) {
        Carving* c = s.carving;
        if (c->draftLevel == level)
            continue;
        c->record(new IntPair(c, DraftLevelChanged, level, c->draftLevel));
        c->draftLevel = level;
    }
    return true;
}

bool Carving::setFeather(int f)
{
    if (master)
        return master->setFeather(f);
    if (f == feather)
        return true;
    // Recorded as a difference: from 4 to 10 is 6. The field must be assigned after the event is
    // built, or the difference would be zero.
    record(new UndoEv1<int>(this, FeatherDelta, f - feather));
    feather = f;
    for (const Sibling& s : siblings()) {
        Carving* c = s.carving;
        if (c->feather == f)
            continue;
        c->record(new UndoEv1<int>(c, FeatherDelta, f - c->feather));
        c->feather = f;
    }
    return true;
}

void Carving::setFloorFeather(bool on)
{
    if (master) {
        master->setFloorFeather(on);
        return;
    }
    if (on == floorFeather)
        return;
    // The event carries no value, only the fact that the flag flipped. It may therefore be
    // recorded only for members whose flag really changes, which is why the loop skips those that
    // already agree.
    record(new UndoEvent(this, FloorFeatherToggled));
    floorFeather = on;
    for (const Sibling& s : siblings()) {
        Carving* c = s.carving;
        if (c->floorFeather == on)
            continue;
        c->record(new UndoEvent(c, FloorFeatherToggled));
        c->floorFeather = on;
    }
}

bool Carving::setFeatherFlip(bool on)
{
    if (master)
        return master->setFeatherFlip(on);
    if (on == featherFlip)
        return true;
    record(new UndoEvent(this, FeatherFlipToggled));
    featherFlip = on;
    for (const Sibling& s : siblings()) {
        Carving* c = s.carving;
        if (c->featherFlip == on)
            continue;
        c->record(new UndoEvent(c, FeatherFlipToggled));
        c->featherFlip = on;
    }
    return true;
}

bool Carving::setInverted(bool on)
{
    if (master)
        return master->setInverted(on);
    if (on == inverted)
        return true;
    record(new UndoEvent(this, InvertedToggled));
    inverted = on;
    for (const Sibling& s : siblings()) {
        Carving* c = s.carving;
        if (c->inverted == on)
            continue;
        c->record(new UndoEvent(c, InvertedToggled));
        c->inverted = on;
    }
    return true;
}

bool Carving::setTiltMaskFallThrough(bool on)
{
    if (on == tiltMaskFallThrough)
        return true;
    if (master)
        return master->setTiltMaskFallThrough(on);
    // This event holds both values, unlike the toggles, so it can be recorded for every member
    // without first checking whether that member changes.
    auto apply = [on](Carving* c) {
        c->record(new BoolPair(c, TiltMaskChanged, on, c->tiltMaskFallThrough));
        c->tiltMaskFallThrough = on;
        c->setDirty();
    };
    apply(this);
    for (const Sibling& s : siblings())
        apply(s.carving);
    return true;
}

// The tilt of each member is seen in its own frame: a copy mirrored in x
// holds the negated horizontal tilt, one mirrored in y the negated vertical
// tilt. A member's frame is taken relative to the top of the family, so a
// copy of a mirrored copy (mirrored twice) holds the top's own value, as the
// copying constructor gave it.
bool Carving::setHTiltAngle(float a)
{
    // The angle arrives in this copy's frame and is turned into the master's. A copy mirrored in x
    // and asked for 5 passes on -5; the top stores -5, and the loop below negates it again, so the
    // copy ends with 5.
    if (master)
        return master->setHTiltAngle(mirrorsX(mirrorType) ? -a : a);
    // A change within 0.001 counts as none and records nothing: with a tilt of 5, asking for
    // 5.0005 leaves it at 5.
    if (double(hTilt) - 0.001 <= double(a) && double(a) <= double(hTilt) + 0.001)
        return true;
    auto apply = [](Carving* c, float v) {
        c->record(new FloatPair(c, HTiltChanged, v, c->hTilt));
        c->hTilt = v;
        c->tiltChanged = true;
        c->setDirty();
    };
    apply(this, a);
    for (const Sibling& s : siblings())
        apply(s.carving, mirrorsX(s.type) ? -a : a);
    return true;
}

bool Carving::setVTiltAngle(float a)
{
    // As for the horizontal tilt, but the sign follows mirroring in y.
    if (master)
        return master->setVTiltAngle(mirrorsY(mirrorType) ? -a : a);
    if (double(vTilt) - 0.001 <= double(a) && double(a) <= double(vTilt) + 0.001)
        return true;
    auto apply = [](Carving* c, float v) {
        c->record(new FloatPair(c, VTiltChanged, v, c->vTilt));
        c->vTilt = v;
        c->tiltChanged = true;
        c->setDirty();
    };
    apply(this, a);
    for (const Sibling& s : siblings())
        apply(s.carving, mirrorsY(s.type) ? -a : a);
    return true;
}

void Carving::setEnvelope(Envelope* e)
{
    auto apply = [e](Carving* c) {
        c->record(new EnvelopePair(c, EnvelopeChanged, e, c->envelope));
        c->envelope = e;
        // Must follow the assignment, because adoptModifiers reads the member's own fields.
        c->adoptModifiers(c->m_board);
    };
    apply(this);
    for (const Sibling& s : siblings())
        apply(s.carving);
}

// Hands the modifiers to the board together with the functions that destroy them; the carving
// keeps plain pointers. Members share one object and each change offers both modifiers, so a board
// can be offered the same object repeatedly. Without a board nothing is handed over.
void Carving::adoptModifiers(Board* b) const
{
    if (!b)
        return;
    const ModifierRecords& mods = modifierRecords();
    if (envelope)
        b->adopt(envelope, mods.destroyEnvelope);
    if (trajectory)
        b->adopt(trajectory, mods.destroyTrajectory);
}

void Carving::setPatternTrajectory(PatternTrajectory* t, bool undoable)
{
    if (t == trajectory)
        return;
    auto apply = [t, undoable](Carving* c) {
        // With undoable off, the members change in the same way but leave no event behind.
        if (undoable)
            c->record(new TrajectoryPair(c, TrajectoryChanged, t, c->trajectory));
        c->trajectory = t;
        c->adoptModifiers(c->m_board);
    };
    apply(this);
    for (const Sibling& s : siblings())
        apply(s.carving);
}

bool Carving::setRegion(bool on)
{
    // A rail surface belongs to one carving, so its region is switched here alone: neither handed
    // to the master nor, further down, copied to the siblings.
    const bool railSurface = surfaceType(this) == Surface::SweepRail;
    if (master && !railSurface)
        return master->setRegion(on);
    if (on == region)
        return true;
    // A quarter inch in board units: at 1000 units per inch this is 250. Without a board it is 0.
    const Dim quarterInch(0.25 * (m_board ? m_board->unitsPerInch : 0.0f));
    // The depth is tried before anything is recorded, so a refusal leaves the region flag and the
    // undo history as they were.
    if (on && (!cut || !cut->setDepth(quarterInch)))
        return false;
    record(new UndoEvent(this, RegionToggled));
    if (!on && selectedCut)
        selectedCut->setDepth(quarterInch); // its outcome does not matter here
    // Flipped before the loop, which compares each sibling with the new value.
    region = !region;
    setDirty();
    if (!railSurface)
        for (const Sibling& s : siblings()) {
            Carving* c = s.carving;
            if (c->region == region)
                continue;
            c->record(new UndoEvent(c, RegionToggled));
            c->region = region;
            c->setDirty();
            c->infoChanged();
        }
    infoChanged();
    return true;
}

bool Carving::setCutOut(bool on)
{
    if (!canCut())
        return false;
    if (on == cutOut)
        return true;
    // The board's own check posts its warning on every refusal and
    // remembers the thickness it announced, so a render does not repeat it.
    if (on && m_board && m_board->tooThickToCut(true))
        return false;
    // Reached only after every refusal, so a rejected request leaves no event.
    record(new UndoEvent(this, CutOutToggled));
    cutOut = on;
    setDirty();
    infoChanged();
    return true;
}

bool Carving::setCutInner(bool on)
{
    // The inner, hidden and size options can be changed only while the carving is cut out, and are
    // refused otherwise even if the value would stay the same. setCutOut does not reset them, so
    // they survive switching the cut off and on.
    if (!cutOut)
        return false;
    if (on == cutInner)
        return true;
    record(new UndoEvent(this, CutInnerToggled));
    cutInner = on;
    setDirty();
    return true;
}

bool Carving::setCutHidden(bool on)
{
    if (!cutOut)
        return false;
    if (on == cutHidden)
        return true;
    record(new UndoEvent(this, CutHiddenToggled));
    cutHidden = on;
    setDirty();
    return true;
}

bool Carving::setCutSize(CutSize size)
{
    if (!cutOut)
        return false;
    if (size == cutSize)
        return true;
    record(new IntPair(this, CutSizeChanged, size, cutSize));
    cutSize = size;
    setDirty();
    return true;
}

void Carving::setFlattened(bool on)
{
    if (on == flattened)
        return;
    record(new BoolPair(this, FlattenedChanged, on, flattened));
    flattened = on;
    // Only this flag is raised. Unlike setDirty, it leaves the outline, the vertex paths and the
    // modifiers as they are, and does not reach the parent group.
    dirty = true;
}

void Carving::setDecorated(bool on)
{
    if (on == decorated)
        return;
    record(new BoolPair(this, DecoratedChanged, on, decorated));
    decorated = on;
    // Recorded too, so that undo gives the carving back its own level.
    const int level = rasterMode(pattern) ? 100 : 0;
    // Assigned directly because setOptLevel could refuse the level or pass it to the family. A
    // raster pattern at level 40 goes to 100 and records 60; any other mode goes to 0.
    if (level != optLevel) {
        record(new UndoEv1<int>(this, OptLevelDelta, level - optLevel));
        optLevel = level;
    }
    dirty = true;
}

void Carving::setSweepMate(Carving* mate)
{
    if (mate == sweepMate)
        return;
    // The link is one-way: the mate's own sweepMate is not touched.
    record(new CarvingPair(this, SweepMateChanged, mate, sweepMate));
    sweepMate = mate;
}

bool Carving::setUserTabDepth(Dim d)
{
    // Both limits are allowed: the depth may equal the tab height or the full thickness of the top
    // face.
    if (!m_board || d > Dim(m_board->faceThickness(TopFace)) || d < tabHeight)
        return false;
    tabDepth = d;
    return true;
}

// ------------------------------------------------------------- name, icon

void Carving::setName(const QString& name)
{
    static const char* const bases[] = {"Line", "Connected Lines", "Spline", "Rectangle", "Square", "Circle",
        "Oval", "Arc", "Spiral", "Sine", "Drill"};
    // One counter per base name for the whole process, never reset.
    static int counters[std::size(bases)] = {};
    // Only a bare base name is numbered: "Circle" becomes "Circle1", the next one "Circle2". A
    // name that already has its number matches no base and is kept as given.
    for (size_t i = 0; i < std::size(bases); ++i)
        if (name == QLatin1String(bases[i])) {
            CarvingNode::setName(name + QString::number(++counters[i]));
            return;
        }
    CarvingNode::setName(name);
}

QImage Carving::icon() const
{
    // QImage copies share pixels until one is written to, so drawing badges on this copy leaves
    // m_icon unchanged.
    QImage image = m_icon;
    const int w = image.width(), h = image.height();
    if (image.isNull() || w == 0 || h == 0)
        return image;
    auto badge = [&](const char* action) {
        // Tools, tests and worker threads install no provider: the badge
        // is then an empty image.
        const auto& provider = iconProvider();
        const QImage b = provider ? provider(QLatin1String(action)) : QImage();
        addIcon(image, b, w, h);
    };
    if (hasBit() && cutHasBit(selectedCut))
        badge(selectedCut->profile == 0 ? "bitAction" : "profileAction");
    if (canRegion() && region) {
        // Every carving holds a surface object (an empty one by default):
        // the empty one is the plain region.
        if (!surfaceValid(this))
            badge("regionAction");
        else
            badge(surface->type == Surface::Texture ? "SelectTextureAction" : "SelectSurfaceAction");
    }
    // canCut is not const because it resets the outline's bounding box, hence the cast. Asking it
    // again drops the badge when the carving can no longer be cut, for instance on the back face,
    // although cutOut is still set.
    if (cutOut && const_cast<Carving*>(this)->canCut())
        badge("cutAction");
    return image;
}
