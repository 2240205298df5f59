/*
 * Holds how one carving is cut: bits, depth, rise, profile, tabs, inset and pass depths, with undo
 * for each change. A setter typically returns early when nothing changes, records an event with
 * the new and old values, then writes the field. Two cuts can be mates forming one paired profile;
 * many setters then copy the change to the mate with an event of its own. undo() replays events by
 * writing fields directly. Terms such as cells per inch come from the carving's host, and the code
 * copes when there is none.
 */
#include "model/cut/Cut.h"
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "geometry/vertex/Vertex.h"
#include "model/board/NodeHost.h"
#include "model/carving/Carving.h"
#include "relief/surface/PuffSurface.h"
#include <algorithm>
#include <cmath>

namespace {
// The order of values is new first, old second. undo() relies on it: v1 for redo, v2 for undo.
typedef UndoEv2<Bit*, Bit*> BitEvent;
typedef UndoEv1<double> DeltaEvent;
typedef UndoEv2<bool, bool> FlagEvent;
typedef UndoEv2<int, int> IntEvent;
typedef UndoEv2<Cut*, Cut*> MateEvent;
typedef UndoEv2<Dim, Dim> DimEvent;
} // namespace

// A depth or rise of 0 asks for the default. With a host the depth becomes an eighth of an inch, 4
// cells at 32 per inch; without one it is 1. The rise becomes 100. Nothing is recorded for undo.
Cut::Cut(Carving* carving_, Bit* bit_, Dim depth_, Dim rise_, Dim inset_)
    : carving(carving_), bit(bit_), cutBit(st8), inset(inset_)
{
    NodeHost* h = host();
    const NodeHost::Terms b = h ? h->terms() : NodeHost::Terms();
    if (depth_.value() != 0)
        depth = depth_;
    else if (h)
        depth = Dim(0.125 * b.unitsPerInch);
    else
        depth = Dim(1.0);
    rise = rise_.value() != 0 ? rise_ : Dim(100);
    if (h) {
        tabHeightKind = b.defaultTabHeight;
        tabSpacing = b.defaultTabSpacing;
        minimumTabs = b.defaultMinimumTabs;
    }
}

NodeHost* Cut::host() const { return carving ? carving->host() : nullptr; }

Undo* Cut::undoStack() const
{
    NodeHost* h = host();
    return h ? h->undoStack() : nullptr;
}

// Gives 0 without a host, which turns lengths computed from it into 0.
double Cut::unitsPerInch() const
{
    NodeHost* h = host();
    return h ? h->terms().unitsPerInch : 0.0;
}

// Takes ownership of the event: it goes to the undo stack, or is deleted when there is none.
// Callers must not use it afterwards.
void Cut::record(UndoEvent* e)
{
    if (Undo* u = undoStack())
        u->add(e, true);
    else
        delete e;
}

void Cut::infoChanged() const
{
    if (NodeHost* h = host())
        h->nodeInfoChanged(carving);
}

void Cut::allDirty() const
{
    if (carving)
        carving->setAllDirty();
}

// Changes the bit, then brings the settings that depend on it into line. Each part records its own
// event, so undoing them all restores the earlier state.
bool Cut::setBit(Bit* b)
{
    if (b == bit)
        return true;
    record(new BitEvent(this, BitChanged, b, bit));
    bit = b;
    // The mate is written directly with its own event. Calling its setBit() would run the depth
    // changes below a second time.
    if (mate && mate->bit != b) {
        mate->record(new BitEvent(mate, BitChanged, b, mate->bit));
        mate->bit = b;
    }
    if (b) {
        // Type 4 bits are not kept reversed.
        if (b->type == 4 && bitReversed)
            reverseBit(false);
        Dim d = Dim(double(b->defaultDepth()) * unitsPerInch());
        // The bit's default depth is a minimum for most types: a default of 8 cells raises a depth
        // of 4 but leaves 12 alone. For the four types listed it replaces the depth either way.
        if (d > depth || b->type == 6 || b->type == 8 || b->type == 10 || b->type == 12)
            setDepth(d);
    }
    allDirty();
    infoChanged();
    return true;
}

bool Cut::setDepth(Dim d)
{
    if (d == depth)
        return true;
    record(new DimEvent(this, DepthDelta, d, depth));
    depth = d;
    if (mate && mate->depth != d) {
        mate->record(new DimEvent(mate, DepthDelta, d, mate->depth));
        mate->depth = d;
    }
    // The new depth must be in place first, because setRise() caps the rise at the current depth.
    if (riseDimension && rise > d)
        setRise(d);
    followPuff();
    return true;
}

// Keeps a puff surface's height, in inches, equal to the depth: 8 cells at 32 per inch give 0.25.
// The height is derived and has no event of its own, so undo() calls this after restoring a depth.
void Cut::followPuff() const
{
    NodeHost* h = host();
    const float unitsPerInch = h ? h->terms().unitsPerInch : 0;
    if (!carving || !h || unitsPerInch <= 0 || !carving->surface || carving->surface->type != Surface::Puff)
        return;
    static_cast<PuffSurface*>(carving->surface.data())->height = float(depth.value() / unitsPerInch);
}

void Cut::setFullDepth(bool on)
{
    if (on == fullDepth)
        return;
    record(new FlagEvent(this, FullDepthChanged, on, fullDepth));
    fullDepth = on;
    if (mate && mate->fullDepth != on) {
        mate->record(new FlagEvent(mate, FullDepthChanged, on, mate->fullDepth));
        mate->fullDepth = on;
    }
}

bool Cut::setRise(Dim r)
{
    // The cap applies only while riseDimension is on. With it off the rise may exceed the depth,
    // as the default of 100 often does.
    if (riseDimension && r > depth)
        r = depth;
    if (r == rise)
        return true;
    record(new DimEvent(this, RiseDelta, r, rise));
    rise = r;
    if (mate && mate->rise != r) {
        mate->record(new DimEvent(mate, RiseDelta, r, mate->rise));
        mate->rise = r;
    }
    return true;
}

// Unlike setRise(), this neither caps the value nor copies it to the mate.
void Cut::setTiltRise(Dim r)
{
    if (r == rise)
        return;
    record(new DimEvent(this, TiltRiseChanged, r, rise));
    rise = r;
}

bool Cut::setRiseDimension(bool on)
{
    if (on == riseDimension)
        return true;
    // The event holds no values because undo() just flips the flag. It must therefore be recorded
    // only when the flag really changes.
    record(new UndoEvent(this, RiseDimensionToggled));
    riseDimension = on;
    return true;
}

bool Cut::setDiameter(Dim d)
{
    if (d == diameter)
        return true;
    record(new DimEvent(this, DiameterDelta, d, diameter));
    diameter = d;
    if (mate && mate->diameter != d) {
        mate->record(new DimEvent(mate, DiameterDelta, d, mate->diameter));
        mate->diameter = d;
    }
    allDirty();
    return true;
}

void Cut::reverseBit(bool on)
{
    if (on == bitReversed)
        return;
    record(new UndoEvent(this, BitReverseToggled));
    bitReversed = on;
    if (mate && mate->bitReversed != on) {
        mate->record(new UndoEvent(mate, BitReverseToggled));
        mate->bitReversed = on;
    }
}

// Finds this cut's vertex (a), the mate's (b) and the next segment vertex after a that belongs to
// neither (c). Any of them can be null. Without a, the search for c starts at the beginning of the
// list.
void Cut::findPair(Vertex** a, Vertex** b, Vertex** c) const
{
    *a = *b = *c = nullptr;
    if (!carving)
        return;
    const VertexList& list = carving->vertexList();
    int ai = -1;
    for (int i = 0; i < list.size(); ++i) {
        Vertex* v = list[i];
        if (!*a && v->cut == this) {
            *a = v;
            ai = i;
        } else if (mate && !*b && v->cut == mate) {
            *b = v;
        }
    }
    for (int i = ai + 1; i < list.size(); ++i) {
        Vertex* v = list[i];
        if (v->type() == Vertex::VSegment && v != *a && v != *b && v->cut != this &&
            (!mate || v->cut != mate)) {
            *c = v;
            break;
        }
    }
}

// Gives the stretch of outline a profile covers, as offsets from *s to *e. It starts at the lower
// vertex of the pair and ends at the next segment vertex, or at 10000 when there is none. A start
// that can't be told from the vertices becomes 0.
void Cut::span(Vertex* a, Vertex* b, Vertex* c, bool forReverse, int* s, int* e) const
{
    if (forReverse)
        *s = a && b ? std::min(a->offsetAlong(), b->offsetAlong()) : 0;
    else if (!a || (!b && mate))
        *s = 0;
    else if (!b && !mate)
        *s = a->offsetAlong();
    else
        *s = std::min(a->offsetAlong(), b->offsetAlong());
    *e = c ? c->offsetAlong() : 10000;
}

// Switching to a paired profile needs a second vertex with a cut of its own; switching away
// removes it. Between two paired profiles the existing second vertex is only moved.
bool Cut::setProfile(Profile p)
{
    if (p == profile)
        return true;
    record(new DeltaEvent(this, ProfileDelta, double(p - profile)));
    // Has to be read before the field is overwritten, since it decides whether vertices change.
    bool wasPaired = isPaired(profile);
    profile = p;
    bool nowPaired = isPaired(p);
    if (mate && mate->profile != p) {
        mate->record(new DeltaEvent(mate, ProfileDelta, double(p - mate->profile)));
        mate->profile = p;
    }
    if (!wasPaired && !nowPaired) {
        infoChanged();
        return true;
    }
    Vertex *a, *b, *c;
    findPair(&a, &b, &c);
    // The second cut of the pair loses its vertex and the first stays, with its link cleared
    // through setMate() so that undo can bring it back. A vertex found by findPair() implies a
    // carving, so carving needs no check here.
    if (!nowPaired) {
        if (mate) {
            if (mate->pairFirst) {
                mate->setMate(nullptr);
                if (a)
                    carving->delVertex(a);
            } else if (b) {
                carving->delVertex(b);
                setMate(nullptr);
            }
        }
        infoChanged();
        return true;
    }
    int s, e;
    span(a, b, c, false, &s, &e);
    int q;
    // Profile 5 puts the second vertex a distance k from one end, the others put it in the middle.
    // For 0 to 10000 with k at 1200 that is 8800, or 1200 when reversed; the others give 5000.
    // Capping k at half the span keeps the vertex in its own half.
    if (p == 5) {
        int k = carving->distance(int(std::trunc(4.0 * depth.value())));
        k = std::min(k, (e - s) / 2);
        q = profileReversed ? s + k : e - k;
    } else {
        q = (s + e) / 2;
    }
    if (mate) {
        // Whichever of the two is second in the pair is the one to move.
        Vertex* added = mate->pairFirst ? a : b;
        if (added && added->offsetAlong() != q)
            added->setOffset(q);
    } else if (carving) {
        Vertex* v = carving->addVertex(Vertex::VSegment, q);
        // Pairing happens only if the new vertex brings a different cut. Its fields are then
        // copied directly, without events, so that both cuts start alike.
        if (v && v->cut && v->cut != this) {
            Cut* other = v->cut;
            setMate(other);
            other->setMate(this);
            pairFirst = true;
            other->pairFirst = false;
            other->bit = bit;
            other->bitReversed = bitReversed;
            other->depth = depth;
            other->rise = rise;
            other->profile = profile;
            other->profileReversed = profileReversed;
        }
    }
    infoChanged();
    return true;
}

void Cut::reverseProfile(bool on)
{
    if (on == profileReversed)
        return;
    record(new UndoEvent(this, ProfileReverseToggled));
    profileReversed = on;
    if (mate && mate->profileReversed != on) {
        mate->record(new UndoEvent(mate, ProfileReverseToggled));
        mate->profileReversed = on;
    }
    Vertex *a, *b, *c;
    findPair(&a, &b, &c);
    int s, e;
    span(a, b, c, true, &s, &e);
    // Mirrors the second vertex within the span: from 0 to 10000, a vertex at 8800 moves to 1200.
    // Reversing again brings it back.
    Vertex* moving = pairFirst && b ? b : a;
    if (moving)
        moving->setOffset(s + e - moving->offsetAlong());
}

// Sets one direction only. Linking a pair takes a call on each cut, as setProfile() does.
void Cut::setMate(Cut* c)
{
    if (c == mate)
        return;
    record(new MateEvent(this, MateChanged, c, mate));
    mate = c;
}

// The tab settings and the pass depths belong to this cut alone and are not copied to the mate.
void Cut::setMinimumTabs(uint16_t n)
{
    if (n == minimumTabs)
        return;
    record(new IntEvent(this, MinimumTabsChanged, n, minimumTabs));
    minimumTabs = n;
}

void Cut::setTabSpacing(uint16_t n)
{
    if (n == tabSpacing)
        return;
    record(new IntEvent(this, TabSpacingChanged, n, tabSpacing));
    tabSpacing = n;
}

void Cut::setTabHeight(TabHeight h)
{
    if (h == tabHeightKind)
        return;
    record(new IntEvent(this, TabHeightChanged, h, tabHeightKind));
    tabHeightKind = h;
}

bool Cut::setCutMaxPassDepth(Dim d)
{
    if (d != cutMaxPassDepth)
        record(new DimEvent(this, CutPassDelta, d, cutMaxPassDepth));
    // Stored even when equal within the length tolerance.
    cutMaxPassDepth = d;
    return true;
}

bool Cut::setRoutMaxPassDepth(Dim d)
{
    // As in setCutMaxPassDepth(), a change within the tolerance is stored without an event.
    if (d != routMaxPassDepth)
        record(new DimEvent(this, RoutPassDelta, d, routMaxPassDepth));
    routMaxPassDepth = d;
    return true;
}

// Unlike setBit(), this leaves the depth alone.
bool Cut::setCutBit(Bit* b)
{
    if (b == cutBit)
        return true;
    record(new BitEvent(this, CutBitChanged, b, cutBit));
    cutBit = b;
    if (mate && mate->cutBit != b) {
        mate->record(new BitEvent(mate, CutBitChanged, b, mate->cutBit));
        mate->cutBit = b;
    }
    allDirty();
    infoChanged();
    return true;
}

// At 32 cells per inch a board edge allows -8 to 6.4. Otherwise the limit is the bit's width up to
// a quarter inch: a 0.125 inch bit gives 4 cells either way, a 0.5 inch one gives 8. Without a
// host both limits are 0.
void Cut::insetLimits(Dim* lowest, Dim* highest) const
{
    double u = unitsPerInch();
    double lo, hi;
    if (carving && routesBoardEdge(carving->type)) {
        lo = -0.25;
        hi = 0.2;
    } else if (bit) {
        double m = std::min(double(bit->width()), 0.25);
        lo = -m;
        hi = m;
    } else {
        lo = -0.125;
        hi = 0.125;
    }
    *lowest = Dim(lo * u);
    *highest = Dim(hi * u);
}

bool Cut::setInset(Dim v)
{
    Dim lo, hi;
    insetLimits(&lo, &hi);
    // Clamping comes before the comparison, so pushing past a limit already reached records
    // nothing.
    if (v.value() < lo.value())
        v = lo;
    if (v.value() > hi.value())
        v = hi;
    if (v == inset)
        return true;
    record(new DimEvent(this, InsetDelta, v, inset));
    inset = v;
    if (carving)
        carving->setDirty();
    return true;
}

void Cut::setConform(bool on)
{
    if (on == conform)
        return;
    record(new FlagEvent(this, ConformChanged, on, conform));
    conform = on;
    if (mate && mate->conform != on) {
        mate->record(new FlagEvent(mate, ConformChanged, on, mate->conform));
        mate->conform = on;
    }
}

// Turns a depth held as a percentage of full into a length: 50 with a full depth of 24 gives (1200
// + 50) / 100 = 12.5. A second call would scale the result again. Nothing is recorded for undo.
void Cut::fixDepth(Dim full)
{
    depth = Dim((full.value() * depth.value() + 50) / 100);
    rise = Dim(100);
    riseDimension = false;
    NodeHost* h = host();
    const int deepest = h ? h->terms().maxCarveDepth : 0;
    if (h && deepest > 0 && depth.value() > deepest)
        depth = Dim(deepest);
}

// The deepest this cut may go, in cells, or 0 when there is no host or an outline has no bit. A
// host implies a carving, so carving is not checked again.
Dim Cut::getMaxCarvDepth() const
{
    NodeHost* h = host();
    if (!h)
        return Dim(0);
    const NodeHost::Terms b = h->terms();
    double u = b.unitsPerInch;
    double x;
    if (carving->isRasterRelief() || carving->region) {
        if (b.co2Car) {
            x = 1.027 * u;
        } else {
            const Bit* use = bit ? bit : b.patternBit;
            x = ((use ? double(use->maxDepth()) : 0.0) + 0.027) * u;
        }
    } else {
        x = bit ? double(bit->maxDepth()) * u : 0.0;
    }
    // The board's thickness caps what the bit could reach. With a 1 inch bit at 32 cells per inch,
    // x is 32.86; on a board 24 thick the limit is 0 + 24, so the result is 24.
    double limit = std::trunc(0.027 * u) + h->faceThickness(carving->face());
    return Dim(std::min(std::trunc(x), limit));
}

bool Cut::validateMaxDepth() const
{
    Dim m = getMaxCarvDepth();
    // A maximum of 0 means no limit is known, so the depth passes.
    return m.value() == 0 || depth <= m;
}

bool Cut::validateThru(float thickness, const Bit* use) const
{
    NodeHost* h = host();
    if (!carving || !h)
        return false;
    const NodeHost::Terms b = h->terms();
    double u = b.unitsPerInch;
    double reach = 0;
    // Full-depth carvings are judged by the given bit, then the cut's own, then the pattern bit.
    // Drill holes and cut-outs use cutBit and ignore the given one. Anything else has a reach of
    // 0.
    if (carving->hasFullDepth()) {
        const Bit* r = use ? use : bit ? bit : b.patternBit;
        reach = r ? double(r->maxDepth()) * u : 0.0;
    } else if (carving->type == Carving::DrillHole || carving->isCutOut()) {
        reach = cutBit ? double(cutBit->maxDepth()) * u : 0.0;
    }
    return reach >= double(b.upm) * thickness + std::trunc(u * cutThroughSlop);
}

// Applies one event to this cut only; a mate's change has its own event. Fields are written
// directly because the setters would record new events while undoing.
bool Cut::undo(UndoEvent* event, bool redo)
{
    // Lengths come back as the values they were: adding a difference and
    // taking it off again is not exact in floating point, so an undone
    // depth could differ from the one the file held.
    auto delta = [&](Dim& field) {
        // The cast is unchecked, so each event code must be recorded with the same event type that
        // its case reads here.
        auto* e = static_cast<DimEvent*>(event);
        field = redo ? e->v1 : e->v2;
    };
    auto bitOf = [&](Bit*& field) {
        auto* e = static_cast<BitEvent*>(event);
        field = redo ? e->v1 : e->v2;
    };
    auto flagOf = [&](bool& field) {
        auto* e = static_cast<FlagEvent*>(event);
        field = redo ? e->v1 : e->v2;
    };
    auto intOf = [&](auto& field) {
        auto* e = static_cast<IntEvent*>(event);
        // The field may be a 16-bit count or the tab height kind, so the stored int is cast back
        // to the field's own type.
        field = static_cast<std::remove_reference_t<decltype(field)>>(redo ? e->v1 : e->v2);
    };
    switch (event->code) {
    case BitChanged:
        bitOf(bit);
        allDirty();
        infoChanged();
        break;
    case DepthDelta:
        delta(depth);
        followPuff();
        break;
    case FullDepthChanged: flagOf(fullDepth); break;
    case RiseDelta: delta(rise); break;
    case TiltRiseChanged: {
        auto* e = static_cast<DimEvent*>(event);
        rise = redo ? e->v1 : e->v2;
        break;
    }
    case RiseDimensionToggled: riseDimension = !riseDimension; break;
    case DiameterDelta:
        delta(diameter);
        allDirty();
        break;
    case BitReverseToggled: bitReversed = !bitReversed; break;
    case ProfileDelta: {
        // Holds a difference, not a value: going from 2 to 5 stores 3, which redo adds and undo
        // takes off.
        double d = static_cast<DeltaEvent*>(event)->v1;
        profile += int(redo ? d : -d);
        infoChanged();
        break;
    }
    case ProfileReverseToggled: profileReversed = !profileReversed; break;
    case MateChanged: {
        auto* e = static_cast<MateEvent*>(event);
        mate = redo ? e->v1 : e->v2;
        break;
    }
    case MinimumTabsChanged: intOf(minimumTabs); break;
    case TabSpacingChanged: intOf(tabSpacing); break;
    case TabHeightChanged: intOf(tabHeightKind); break;
    case CutPassDelta: delta(cutMaxPassDepth); break;
    case RoutPassDelta: delta(routMaxPassDepth); break;
    case CutBitChanged:
        bitOf(cutBit);
        allDirty();
        infoChanged();
        break;
    case InsetDelta:
        delta(inset);
        allDirty();
        infoChanged();
        break;
    case ConformChanged: flagOf(conform); break;
    // An unknown code returns before the host is told of a change.
    default:
        return false;
    }
    if (NodeHost* h = host())
        h->markUndoChanged();
    return true;
}
