// Reading the selection back into a property record: what the selection
// allows (enabled), what it shares (the value held), where check-box
// properties differ (mixed). The first selected carving writes the values;
// every later one can only take a "shared" or "allowed" away.
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/property/CarvingInfo.h"
#include "model/property/PropertyEdits.h"
#include "relief/surface/Surface.h"

#include <cmath>

namespace {

// Tests the run-time type, so a class derived from CarvingVectorGroup counts as well, and a null
// node answers false.
bool isVectorGroup(const CarvingNode* n) { return dynamic_cast<const CarvingVectorGroup*>(n) != nullptr; }

// The order of the tests matters: the pattern data is checked before it is asked for text, so a
// relief without data answers false instead of dereferencing null.
bool holdsText(const Carving* c)
{
    return isReliefKind(c->type) && c->pattern.data && c->pattern.data->isText();
}

bool singleLine(const Carving* c) { return c->singleSegment(Vertex::FLine); }

// Gates both the clip type in nodeValues and the inversion in the shape stages, so a change here
// moves both properties together.
bool regionLike(const Carving* c) { return c->isRasterRelief() || c->region; }

// The dimension box applies to everything but single lines, drill holes and
// round things other than circles.
bool dimensionBox(Carving* c)
{
    // A circle that has a radius passes, so firstSize gives it the radius field and the width and
    // height fields side by side.
    return !singleLine(c) && c->type != Carving::DrillHole && (!c->hasRadius() || c->type == Carving::Circle);
}

// Outline shapes pass on their kind alone. A path carving has to be asked for its paths, and
// anything but exactly one, none included, refuses the offset.
bool pathOffsetApplies(Carving* c)
{
    if (isOutlineShape(c->type))
        return true;
    return c->type == Carving::PathCarving && c->paths().count() == 1;
}

// For properties whose second member is a plain flag. No later stage turns such a property on
// again, so a single carving that lacks it withdraws it for the whole selection.
void off(bool& enabled, bool& set) { enabled = set = false; }
// Emptying the value matters as much as disabling the field: keepIfEqual and its relatives act
// only on a held value, so later carvings cannot bring it back.
template <typename T> void off(bool& enabled, std::optional<T>& value)
{
    enabled = false;
    value.reset();
}

// The first carving's value, and the property applies.
template <typename T, typename U> void share(bool& enabled, std::optional<T>& value, const U& v)
{
    // The value's type is deduced apart from the optional's, so a caller can pass a plain 0 to an
    // optional of another number type.
    enabled = true;
    value = v;
}

// A check-box property on a later carving: a difference shows as mixed.
void triState(bool has, bool value, bool& enabled, std::optional<bool>& shown, bool& mixed)
{
    // A carving without the property ends it for everyone and drops the mixed mark too. With
    // enabled now false, the test below can no longer mark it mixed.
    if (!has) {
        off(enabled, shown);
        mixed = false;
        return;
    }
    // An empty value counts as false. For carvings holding true, false, false, the second sets
    // mixed and shows false; the third equals the shown false, yet mixed stays set.
    if (enabled && shown.value_or(false) != value && !mixed) {
        mixed = true;
        shown = false;
    }
}

// A later carving's value: the selection shares it only where it is equal.
template <typename T, typename U> void keepIfEqual(std::optional<T>& shared, const U& value)
{
    // Once emptied the value stays empty: for 3, 5, 3 the second clears it and the third finds
    // nothing to compare. The enabled flag is not touched, so the field remains usable but blank.
    if (shared && !(value == *shared))
        shared.reset();
}

// A yes/no value shared only while every carving says yes.
void keepIfAll(std::optional<bool>& shared, bool value)
{
    // Unlike keepIfEqual, a disagreement leaves false and not an empty value: true, false, true
    // ends as false. An empty value stays empty.
    if (shared)
        *shared = *shared && value;
}

// A length as the fields show it: in the board's measure, to three places.
QString lengthText(Dim r, int upm) { return QString::number(r.value() / (upm ? upm : 1), 'f', 3); }

// A length shared while the fields show it the same.
void keepIfShown(std::optional<Dim>& shared, Dim value, int upm)
{
    // Comparing the texts ignores differences the user cannot see: with a upm of 1, lengths 2.0001
    // and 2.0003 both read 2.000 and stay shared. The value kept is the first carving's,
    // unrounded. A upm of zero divides by 1.
    if (shared && lengthText(value, upm) != lengthText(*shared, upm))
        shared.reset();
}

// Gathers one selection into one record: node() for each selected node in walking order, then
// finish() once. The members below carry state from node to node and are never reset, so each
// readback needs a new Reader and a freshly constructed record. It holds both by reference and
// must not outlive them.
class Reader
{
public:
    Reader(Board& board, CarvingInfo& info) : b(board), r(info) {}

    void node(CarvingNode* n);
    // Settles what depends on the whole selection, such as how many carvings there are, so it has
    // to follow the last node().
    void finish();

private:
    void nodeValues(CarvingNode* n);
    void firstCarving(Carving* c);
    void laterCarving(Carving* c);
    // The stages of both, by topic, in this order.
    void firstPlacement(Carving* c, Cut* cut);
    void firstSurfaces(Carving* c, Cut* cut);
    void firstLevels(Carving* c, Cut* cut);
    void firstDepths(Carving* c, Cut* cut);
    void firstShapeAndDecoration(Carving* c, Cut* cut);
    void firstBitsAndCutting(Carving* c, Cut* cut);
    void firstSize(Carving* c, Cut* cut);
    void firstMirrorsAndTilt(Carving* c, Cut* cut);
    void laterPlacement(Carving* c, Cut* cut);
    void laterSurfaces(Carving* c, Cut* cut);
    void laterLevels(Carving* c, Cut* cut);
    void laterDepths(Carving* c, Cut* cut);
    void laterShapeAndDecoration(Carving* c, Cut* cut);
    void laterBitsAndCutting(Carving* c, Cut* cut);
    void laterSize(Carving* c, Cut* cut);
    void laterMirrorsAndTilt(Carving* c, Cut* cut);
    void laterTabs(Carving* c);

    Board& b;
    CarvingInfo& r;
    Carving* firstC = nullptr;
    // The most recent carving after the first; it is the second one exactly when count is 2, which
    // is how finish() uses it.
    Carving* lastC = nullptr;
    // Counts carvings only; groups do not add to it.
    int count = 0;
    // Set by the first node of either sort, while firstTaken waits for a carving. When a group
    // comes first, the next carving is therefore a later node in nodeValues but still the first
    // for firstCarving.
    bool nodeSeen = false;
    bool firstTaken = false;
    // Holds until a group turns up, or a carving that cannot join a vector group or already sits
    // in one.
    bool groupable = true;
    bool loneVectorGroup = false;
    bool firstVectorGroup = true;
    bool outsideVectorGroups = true;
};

// Takes one selected node, group or carving. The values that groups and carvings have in common go
// through nodeValues; the rest is read from carvings only.
void Reader::node(CarvingNode* n)
{
    r.editEnabled = true;
    Carving* c = n->isCarving() ? static_cast<Carving*>(n) : nullptr;
    if (c) {
        if (!firstC)
            firstC = c;
        else
            lastC = c;
        ++count;
        if (outsideVectorGroups && c->parent() && isVectorGroup(c->parent()))
            outsideVectorGroups = false;
    }
    if (n->isGroup()) {
        groupable = false;
        loneVectorGroup = false;
        if (auto* vg = dynamic_cast<CarvingVectorGroup*>(n)) {
            // An empty vector group does not count, and a second one finds firstVectorGroup
            // already cleared. A carving that follows resets the flag further down.
            loneVectorGroup = firstVectorGroup && !vg->children().isEmpty();
            r.conformEnabled = true;
            // Compared before the assignment below, while r.conform still holds the flag of the
            // group before. Once mixed, further groups leave the mark alone.
            if (r.conform && !r.conformMixed)
                r.conformMixed = *r.conform != vg->carriedFlag;
            r.conform = vg->carriedFlag;
            firstVectorGroup = false;
        }
    }
    nodeValues(n);
    if (c) {
        if (!firstTaken)
            firstCarving(c);
        else
            laterCarving(c);
        groupable = groupable && c->isVectorGroupable() && !(c->parent() && isVectorGroup(c->parent()));
        loneVectorGroup = false;
        firstTaken = true;
    }
}

// Handles what groups and carvings share: moving to top or bottom, merge type and clip type, plus
// making a pattern. The first node writes; every later node can only clear or withdraw.
void Reader::nodeValues(CarvingNode* n)
{
    Carving* c = n->isCarving() ? static_cast<Carving*>(n) : nullptr;
    const bool group = n->isGroup();
    const bool relief = c && isReliefKind(c->type);
    const bool layers = group || (c && c->canLayer());
    const bool clips = group || (c && regionLike(c));
    if (!nodeSeen) {
        nodeSeen = true;
        r.deleteEnabled = true;
        if (group || relief)
            r.moveToTopEnabled = r.moveToBottomEnabled = true;
        if (layers) {
            r.mergeTypeEnabled = true;
            r.mergeType = n->mergeType();
        }
        if (clips) {
            r.clipTypeEnabled = true;
            r.clipType = n->clipType();
        }
        // Only a plain group seen as the first node offers this. A second group withdraws it
        // below, while carvings that follow leave it standing.
        r.makePatternEnabled = r.makePatternSet = group && !isVectorGroup(n);
        return;
    }
    if (!group && !relief)
        r.moveToTopEnabled = r.moveToBottomEnabled = false;
    if (layers)
        keepIfEqual(r.mergeType, n->mergeType());
    else
        off(r.mergeTypeEnabled, r.mergeType);
    if (clips)
        keepIfEqual(r.clipType, n->clipType());
    else
        off(r.clipTypeEnabled, r.clipType);
    if (group)
        off(r.makePatternEnabled, r.makePatternSet);
}

// Writes the values that later carvings are measured against. The selected cut may be null, so
// each stage tests it before reading a property that lives on the cut.
void Reader::firstCarving(Carving* c)
{
    Cut* cut = c->selectedCut;
    firstPlacement(c, cut);
    firstSurfaces(c, cut);
    firstLevels(c, cut);
    firstDepths(c, cut);
    firstShapeAndDecoration(c, cut);
    firstBitsAndCutting(c, cut);
    firstSize(c, cut);
    firstMirrorsAndTilt(c, cut);
}

// Centring, copies, text, outline and region.
void Reader::firstPlacement(Carving* c, Cut* cut)
{
    const Carving::Type kind = c->type;
    r.hCenterEnabled = r.vCenterEnabled = true;
    // Only ever set to true here; laterPlacement then clears it at the first carving that is not
    // centred.
    if (c->isHCentered())
        r.hCenter = true;
    if (c->isVCentered())
        r.vCenter = true;
    r.copyOffsetEnabled = !routesBoardEdge(kind);
    r.editTextEnabled = holdsText(c);
    r.outlineEnabled = c->canOutline();
    if (c->canRegion()) {
        r.regionEnabled = true;
        r.region = c->region;
    }
}

// The surface kind and which surfaces the carving can take.
void Reader::firstSurfaces(Carving* c, Cut* cut)
{
    // A missing or invalid surface reads as kind 0, so the tests below need no null check of their
    // own.
    const int k = c->surface && c->surface->isValid() ? int(c->surface->type) : 0;
    if (c->canSurface() || c->canPuff()) {
        r.surfaceEnabled = c->canSurface();
        r.puffEnabled = c->canPuff();
        // Kinds outside the four listed read back as 0 at this point. The extrude, revolve and
        // sweep branches below may then put their own kind in its place, so they have to come
        // after this line.
        r.surfaceKind = (k == 1 || k == 2 || k == 7 || k == 9) ? k : 0;
    }
    if (!b.profileBoard) {
        if (c->canExtrude()) {
            r.extrudeEnabled = r.extrude = true;
            if (k == Surface::Extrude)
                r.surfaceKind = k;
        }
        if (c->canRevolve()) {
            r.revolveEnabled = r.revolve = true;
            if (k == Surface::Revolve)
                r.surfaceKind = k;
        }
        if (c->canSweep()) {
            r.sweepEnabled = true;
            if (k == Surface::SweepRound || k == Surface::SweepCorner || k == Surface::SweepRail)
                r.surfaceKind = k;
        }
    }
}

// Optimisation, feather and draft levels.
void Reader::firstLevels(Carving* c, Cut* cut)
{
    const Carving::Type kind = c->type;
    if (c->canOptimize()) {
        r.optLevelEnabled = true;
        r.optLevel = c->optLevel;
    }
    if (c->canFeather()) {
        r.featherEnabled = true;
        // Converts from board units to inches: 2000 units at 1000 per inch read as 2. laterLevels
        // repeats the same division and narrowing to float, so equal feathers compare equal;
        // change both together.
        r.feather = float(c->feather / b.unitsPerInch);
        r.featherFlipEnabled = !isReliefKind(kind) || holdsText(c);
    }
    if (c->canDraft()) {
        r.draftEnabled = true;
        r.draft = c->draftLevel;
    }
}

// Tabs, depths, the flags of the floor and the pass depths.
void Reader::firstDepths(Carving* c, Cut* cut)
{
    const Carving::Type kind = c->type;
    if (c->cutOut && cut) {
        r.minTabsEnabled = true;
        r.minTabs = cut->minimumTabs;
        r.tabSpacingEnabled = true;
        r.tabSpacing = cut->tabSpacing;
        r.tabHeightKindEnabled = true;
        r.tabHeightKind = cut->tabHeightKind;
    }
    if (c->hasDepth() && cut) {
        r.depthEnabled = true;
        // From tab profile 2 upwards the depth shown is the carving's tab depth; below that it is
        // the depth of the cut.
        r.depth = c->tabProfile >= 2 ? c->tabDepth : cut->depth;
    }
    if (c->hasFullDepth() && cut) {
        r.piercedEnabled = true;
        r.piercedMixed = false;
        r.pierced = cut->fullDepth;
        // A cut through the full depth has no number to show, so the field is emptied but stays
        // enabled. This has to run after the depth block above, which would otherwise fill it
        // again.
        if (*r.pierced)
            r.depth.reset();
    }
    if (c->hasFlatten()) {
        r.flattenEnabled = true;
        r.flattenMixed = false;
        r.flatten = c->flattened;
    }
    if (c->canConform() && cut) {
        r.conformEnabled = true;
        r.conformMixed = false;
        r.conform = cut->conform;
    }
    if (c->canFeather()) {
        r.floorFeatherEnabled = true;
        r.floorFeatherMixed = false;
        r.floorFeather = c->floorFeather;
    }
    if (c->cutOut && cut) {
        r.cutMaxPassDepthEnabled = true;
        r.cutMaxPassDepth = cut->cutMaxPassDepth;
    }
    if (!isReliefKind(kind) && !isPlungeKind(kind) && cut) {
        r.routMaxPassDepthEnabled = true;
        r.routMaxPassDepth = cut->routMaxPassDepth;
    }
    if (c->hasInset() && cut) {
        r.insetEnabled = true;
        r.inset = cut->inset;
    }
    if (c->hasRise() && cut) {
        r.riseEnabled = true;
        r.rise = cut->rise;
        r.riseIsDimension = cut->riseDimension;
    }
}

// Angle, inversion, visibility, tab placing, decoration and the editors.
void Reader::firstShapeAndDecoration(Carving* c, Cut* cut)
{
    const Carving::Type kind = c->type;
    if (isReliefKind(kind) || singleLine(c)) {
        r.angleEnabled = true;
        r.angle = c->currentAngle();
    }
    // Starts at 0 and not at the present angle, which the angle field above already shows.
    if (isReliefKind(kind))
        share(r.rotateEnabled, r.rotateBy, 0);
    if (regionLike(c)) {
        r.invertEnabled = true;
        r.invert = c->inverted;
    }
    r.hideEnabled = true;
    r.hide = c->isHidden();
    if (c->canPlaceTabs()) {
        r.placeTabEnabled = true;
        CarvingInfo::TabPlacement& tab = r.placeTab.emplace();
        tab.width = c->tabWidth;
        tab.height = c->tabHeight;
        tab.depth = c->tabDepth;
        tab.profile = c->tabProfile;
    }
    if (c->canDecorate()) {
        // The two commands exclude each other: a decorated carving offers removal, an undecorated
        // one offers decorating.
        r.decorateEnabled = !c->decorated;
        if (c->decorated)
            r.removeDecorationEnabled = true;
    }
    r.envelopeEnabled = r.envelopeEnabled || c->canEnvelope();
    r.trajectoryEnabled = r.trajectoryEnabled || c->canPatternTrajectory();
    r.bicubicPatchEnabled = r.bicubicPatchEnabled || c->canBicubicPatch();
}

// Reversals, bits and cutting out.
void Reader::firstBitsAndCutting(Carving* c, Cut* cut)
{
    const Carving::Type kind = c->type;
    if (c->canReverseProfile() && cut) {
        r.reverseProfileSet = r.reverseProfileEnabled = true;
        r.reverseProfile = cut->profileReversed;
    }
    if (c->canReverseBit() && cut) {
        r.reverseBitEnabled = true;
        r.reverseBit = cut->bitReversed;
    }
    if (c->hasBit() && cut) {
        r.bitEnabled = true;
        r.bit = cut->bit;
        // The profile depends on the bit and on a kind with drawn points. For other kinds it stays
        // empty, and keepIfEqual in laterBitsAndCutting leaves it that way.
        if (hasDrawnPoints(kind)) {
            r.profileEnabled = true;
            r.profile = cut->profile;
        }
    }
    if ((kind == Carving::DrillHole || c->cutOut) && cut) {
        r.cutBitEnabled = true;
        r.cutBit = cut->cutBit;
    }
    if (c->canCut()) {
        r.cutOutSet = r.cutOutEnabled = true;
        r.cutOut = c->cutOut;
        r.cutSize = c->cutSize;
    }
}

// Path offset, length, radius and the dimension box.
void Reader::firstSize(Carving* c, Cut* cut)
{
    const int kind = c->type;
    if (pathOffsetApplies(c)) {
        r.pathOffsetEnabled = true;
        r.pathOffset.emplace();
    }
    if (c->cutHidden && !c->isHidden())
        r.cutHiddenSet = r.cutHidden = true;
    if (singleLine(c)) {
        r.lengthEnabled = true;
        r.length = Dim(c->length());
    }
    if (c->hasRadius()) {
        r.radiusEnabled = true;
        r.radius = c->radius();
    } else if (kind == Carving::DrillHole && cut) {
        // The radius field doubles as the diameter of a drill hole that has no radius of its own.
        // The flag tells laterSize which of the two the field holds.
        r.radiusIsDiameter = r.radiusEnabled = true;
        r.radius = cut->diameter;
    }
    if (dimensionBox(c)) {
        // Not rounded to whole cells: the canvas's labels show the same
        // lengths unrounded, and the two must agree.
        Dim w, h;
        c->dimensions(nullptr, nullptr, &w, &h);
        r.widthEnabled = r.heightEnabled = true;
        r.width = w;
        r.height = h;
    }
}

// Mirrored copies, flips and tilt.
void Reader::firstMirrorsAndTilt(Carving* c, Cut* cut)
{
    const Carving::Type kind = c->type;
    if (!c->isMirrorCopy() && !routesBoardEdge(kind)) {
        r.mirrorHEnabled = r.mirrorVEnabled = r.mirrorBothEnabled = true;
        r.mirrorH = c->getMirror(MirrorH) != nullptr;
        r.mirrorV = c->getMirror(MirrorV) != nullptr;
        r.mirrorBoth = c->getMirror(MirrorBoth) != nullptr;
    }
    if (flipsInPlace(kind))
        r.flipHEnabled = r.flipHSet = r.flipVEnabled = r.flipVSet = true;
    if (c->canTilt()) {
        r.tiltEnabled = true;
        CarvingInfo::TiltAngles& tilt = r.tilt.emplace();
        // The record keeps tilt as whole steps, rounded to the nearest. If a degree had 10 steps,
        // 12.34 degrees would be held as 123.
        tilt.hTilt = int(std::lround(c->hTilt * CarvingInfo::tiltStepsPerDegree));
        tilt.vTilt = int(std::lround(c->vTilt * CarvingInfo::tiltStepsPerDegree));
        tilt.fallThrough = c->tiltMaskFallThrough;
    }
}

// Runs the topics in the same order as firstCarving. A property added to a first stage needs its
// counterpart here, or the first carving's value would stand for the whole selection.
void Reader::laterCarving(Carving* c)
{
    Cut* cut = c->selectedCut;
    laterPlacement(c, cut);
    laterSurfaces(c, cut);
    laterLevels(c, cut);
    laterDepths(c, cut);
    laterShapeAndDecoration(c, cut);
    laterBitsAndCutting(c, cut);
    laterSize(c, cut);
    laterMirrorsAndTilt(c, cut);
}

void Reader::laterPlacement(Carving* c, Cut* cut)
{
    // Aligning takes at least two carvings, so these commands are switched on here and not by the
    // first carving.
    r.alignBottomsEnabled = r.alignTopsEnabled = r.alignLeftsEnabled = r.alignRightsEnabled = true;
    r.alignHorizMidsEnabled = r.alignVertMidsEnabled = true;
    r.centerGroupHorizEnabled = r.centerGroupVertEnabled = true;
    r.hCenter = r.hCenter && c->isHCentered();
    r.vCenter = r.vCenter && c->isVCentered();
    r.editTextEnabled = false;
    r.outlineEnabled = r.outlineEnabled && c->canOutline();
    if (c->canRegion()) {
        if (c->region != r.region)
            r.regionSet = false;
    } else {
        r.regionEnabled = r.regionSet = r.region = false;
    }
}

void Reader::laterSurfaces(Carving* c, Cut* cut)
{
    r.surfaceEnabled = r.surfaceEnabled && c->canSurface();
    r.puffEnabled = r.puffEnabled && c->canPuff();
}

void Reader::laterLevels(Carving* c, Cut* cut)
{
    if (c->canOptimize())
        keepIfEqual(r.optLevel, c->optLevel);
    else
        off(r.optLevelEnabled, r.optLevel);
    if (c->canFeather()) {
        // An emptied feather reads as 0 here. A further carving either matches that or resets it
        // again, so the field stays empty in both cases.
        if (float(c->feather / b.unitsPerInch) != r.feather.value_or(0.0f)) {
            r.feather.reset();
            r.featherFlipEnabled = false;
        }
    } else {
        off(r.featherEnabled, r.feather);
        r.featherFlipEnabled = false;
    }
    if (c->canDraft())
        keepIfEqual(r.draft, c->draftLevel);
    else
        off(r.draftEnabled, r.draft);
}

void Reader::laterDepths(Carving* c, Cut* cut)
{
    const Carving::Type kind = c->type;
    if (c->cutOut && cut) {
        keepIfEqual(r.minTabs, cut->minimumTabs);
        keepIfEqual(r.tabSpacing, cut->tabSpacing);
        keepIfEqual(r.tabHeightKind, cut->tabHeightKind);
        keepIfEqual(r.cutMaxPassDepth, cut->cutMaxPassDepth);
    } else {
        off(r.minTabsEnabled, r.minTabs);
        off(r.tabSpacingEnabled, r.tabSpacing);
        off(r.tabHeightKindEnabled, r.tabHeightKind);
        off(r.cutMaxPassDepthEnabled, r.cutMaxPassDepth);
    }
    if (c->hasDepth() && cut)
        keepIfEqual(r.depth, cut->depth);
    else
        off(r.depthEnabled, r.depth);
    // The value argument is evaluated even when the property does not apply, so it needs its own
    // test for a null cut.
    triState(c->hasFullDepth() && cut, cut && cut->fullDepth, r.piercedEnabled, r.pierced, r.piercedMixed);
    triState(c->hasFlatten(), c->flattened, r.flattenEnabled, r.flatten, r.flattenMixed);
    triState(c->canConform() && cut, cut && cut->conform, r.conformEnabled, r.conform, r.conformMixed);
    triState(c->canFeather(), c->floorFeather, r.floorFeatherEnabled, r.floorFeather, r.floorFeatherMixed);
    if (!isReliefKind(kind) && !isPlungeKind(kind) && cut)
        keepIfEqual(r.routMaxPassDepth, cut->routMaxPassDepth);
    else
        off(r.routMaxPassDepthEnabled, r.routMaxPassDepth);
    if (c->hasInset() && cut)
        keepIfEqual(r.inset, cut->inset);
    else
        off(r.insetEnabled, r.inset);
    // A rise held as a dimension and one that is not cannot be compared, so a differing flag
    // withdraws the property even when the numbers agree.
    if (c->hasRise() && cut && cut->riseDimension == r.riseIsDimension) {
        keepIfEqual(r.rise, cut->rise);
    } else {
        off(r.riseEnabled, r.rise);
        r.riseIsDimension = false;
    }
}

void Reader::laterShapeAndDecoration(Carving* c, Cut* cut)
{
    const Carving::Type kind = c->type;
    if (isReliefKind(kind) || singleLine(c))
        keepIfEqual(r.angle, c->currentAngle());
    else
        off(r.angleEnabled, r.angle);
    if (!isReliefKind(kind))
        off(r.rotateEnabled, r.rotateBy);
    if (regionLike(c))
        keepIfEqual(r.invert, c->inverted);
    else
        off(r.invertEnabled, r.invert);
    // Hiding applies to every carving, so a difference empties the value and never disables the
    // field.
    keepIfEqual(r.hide, c->isHidden());
    if (c->canPlaceTabs())
        laterTabs(c);
    else
        off(r.placeTabEnabled, r.placeTab);
    r.decorateEnabled = r.removeDecorationEnabled = false;
    // The envelope, trajectory and bicubic patch editors open on one carving, so any second
    // carving withdraws them whatever its kind.
    off(r.envelopeEnabled, r.envelopeSet);
    off(r.trajectoryEnabled, r.trajectorySet);
    off(r.bicubicPatchEnabled, r.bicubicPatchSet);
}

// Tab sizes the carvings do not share show as zero.
void Reader::laterTabs(Carving* c)
{
    // Empty once any earlier carving could not place tabs; there is then nothing left to compare.
    if (!r.placeTab)
        return;
    CarvingInfo::TabPlacement& tab = *r.placeTab;
    // Zero also survives later carvings: widths 4, 6, 4 give 0 at the second, and the third
    // differs from 0 and writes 0 again.
    if (!(c->tabWidth == tab.width))
        tab.width = 0;
    if (!(c->tabHeight == tab.height))
        tab.height = 0;
    if (!(c->tabDepth == tab.depth))
        tab.depth = 0;
    if (c->tabProfile != tab.profile)
        tab.profile = 0;
}

void Reader::laterBitsAndCutting(Carving* c, Cut* cut)
{
    const int kind = c->type;
    if (c->canReverseProfile() && cut) {
        // A difference clears the set flag and the value but leaves the property enabled, so a
        // choice can still be made for the whole selection.
        if (cut->profileReversed != r.reverseProfile)
            r.reverseProfileSet = r.reverseProfile = false;
    } else {
        off(r.reverseProfileEnabled, r.reverseProfileSet);
    }
    if (c->canReverseBit() && cut)
        keepIfEqual(r.reverseBit, cut->bitReversed);
    else
        off(r.reverseBitEnabled, r.reverseBit);
    if (c->hasBit() && cut) {
        keepIfEqual(r.bit, cut->bit);
        keepIfEqual(r.profile, cut->profile);
    } else {
        off(r.bitEnabled, r.bit);
        off(r.profileEnabled, r.profile);
    }
    if ((kind == Carving::DrillHole || c->cutOut) && cut)
        keepIfEqual(r.cutBit, cut->cutBit);
    else
        off(r.cutBitEnabled, r.cutBit);
    if (c->canCut()) {
        if (c->cutOut != r.cutOut)
            r.cutOutSet = r.cutOut = false;
    } else {
        off(r.cutOutEnabled, r.cutOutSet);
    }
}

void Reader::laterSize(Carving* c, Cut* cut)
{
    const int kind = c->type;
    if (c->cutHidden && !c->isHidden())
        r.cutHiddenSet = r.cutHiddenSet && r.cutHidden;
    else
        r.cutHiddenSet = false;
    if (singleLine(c))
        keepIfEqual(r.length, Dim(c->length()));
    else
        r.lengthEnabled = false;
    // Radii and diameters never share the field. The first carving fixed which is held, so a
    // circle after a drill hole falls through to the last branch and disables it. Radii are
    // compared as displayed, diameters exactly.
    if (c->hasRadius() && !r.radiusIsDiameter) {
        keepIfShown(r.radius, c->radius(), b.upm);
    } else if (kind == Carving::DrillHole && r.radiusIsDiameter && cut) {
        keepIfEqual(r.radius, cut->diameter);
    } else {
        off(r.radiusEnabled, r.radius);
    }
    if (dimensionBox(c)) {
        Dim w, h;
        c->dimensions(nullptr, nullptr, &w, &h);
        // Width and height are judged apart: 10 by 5 followed by 10 by 8 keeps the width and
        // empties the height.
        keepIfShown(r.width, w, b.upm);
        keepIfShown(r.height, h, b.upm);
    } else {
        r.widthEnabled = r.heightEnabled = false;
    }
}

void Reader::laterMirrorsAndTilt(Carving* c, Cut* cut)
{
    const Carving::Type kind = c->type;
    if (!c->isMirrorCopy() && !routesBoardEdge(kind)) {
        // A null mirror means that copy does not exist, so each flag stays true only while every
        // carving has that mirrored copy.
        keepIfAll(r.mirrorH, c->getMirror(MirrorH) != nullptr);
        keepIfAll(r.mirrorV, c->getMirror(MirrorV) != nullptr);
        keepIfAll(r.mirrorBoth, c->getMirror(MirrorBoth) != nullptr);
    } else {
        off(r.mirrorHEnabled, r.mirrorH);
        off(r.mirrorVEnabled, r.mirrorV);
        off(r.mirrorBothEnabled, r.mirrorBoth);
    }
    if (!flipsInPlace(kind))
        r.flipHEnabled = r.flipVEnabled = false;
    // Tilt works on one carving only.
    if (c->canTilt())
        off(r.tiltEnabled, r.tilt);
}

void Reader::finish()
{
    // A carving can take part in a rail sweep when it has neither a valid surface nor a sweep mate
    // yet, or when its mate is already the other one of the pair.
    auto railMate = [](Carving* a, Carving* other) {
        const bool plain = !(a->surface && a->surface->isValid()) && !a->sweepMate;
        return plain || a->sweepMate == other;
    };
    // Needs exactly two carvings, both with drawn points, off a profile board. The mate test runs
    // both ways, since either of the two may already be tied to a third carving.
    r.sweepRailEnabled = !b.profileBoard && count == 2 && firstC && lastC
        && hasDrawnPoints(firstC->type) && hasDrawnPoints(lastC->type)
        && railMate(firstC, lastC) && railMate(lastC, firstC);
    // With nothing selected groupable is still true, and the test for a first carving keeps the
    // command off. Otherwise it is offered only for a vector group with no carving walked beside
    // it.
    if (groupable)
        r.vectorGroupEnabled = firstC && !loneVectorGroup;
    else
        r.vectorGroupEnabled = loneVectorGroup && count == 0;
    // One carving that lies inside a vector group is enough to forbid ordinary grouping.
    r.groupEnabled = r.editEnabled && outsideVectorGroups;
}

} // namespace

// Replaces the whole record, so nothing the caller had set in it survives.
void updateCarvingInfo(Board& board, CarvingInfo* info)
{
    if (!info)
        return;
    *info = CarvingInfo();
    // The capability queries rebuild cached outlines and tool paths on
    // demand; the carvings' values do not change.
    Reader reader(board, *info);
    // One Reader spans all faces, so the values come from the first selected carving on the lowest
    // face that has one, and carvings on later faces are compared with it.
    for (int f = 0; f < faceCount; ++f) {
        CarvingNodeIterator it(board.nodes(Face(f)), CarvingNodeIterator::SelectedOnly);
        for (CarvingNode* n = it.toFirst(); n; n = it.next())
            reader.node(n);
    }
    // Also runs for an empty selection, where it leaves the rail sweep and vector group commands
    // off.
    reader.finish();
}
