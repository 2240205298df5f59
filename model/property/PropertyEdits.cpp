// Applying one property record to the board's selection. The stages run in a
// fixed order; every change that records an undo event since the rollback
// mark is undone when any stage fails, so that a failed request leaves no
// trace. The outcome of every carving and of every node command counts: one
// failure fails the request.
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/property/CarvingCommands.h"
#include "model/property/CarvingInfo.h"
#include "model/property/PropertyEdits.h"
#include "model/document/DocumentController.h"
#include "relief/surface/PuffSurface.h"
#include "relief/surface/Surface.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

// The selected carvings of faces 0 to 5, in face order and tree order.
QList<Carving*> selectedCarvings(const Board& board)
{
    QList<Carving*> list;
    for (int f = 0; f < faceCount; ++f) {
        CarvingIterator it(board.nodes(Face(f)), CarvingNodeIterator::SelectedOnly);
        for (Carving* c = it.toFirst(); c; c = it.next())
            list.append(c);
    }
    return list;
}

// The selected nodes of one face, groups included, depth first.
QList<CarvingNode*> selectedNodes(const Board& board, Face face)
{
    // Collected up front because the caller may move nodes while working through them, which
    // reorders the lists the iterator walks.
    QList<CarvingNode*> list;
    CarvingNodeIterator it(board.nodes(face), CarvingNodeIterator::SelectedOnly);
    for (CarvingNode* n = it.toFirst(); n; n = it.next())
        list.append(n);
    return list;
}

// The list a node sits in.
const QList<CarvingNode*>& siblingList(const CarvingNode* n)
{
    // A node without a parent sits directly in its face's own list.
    if (n->parent())
        return n->parent()->children();
    return n->board()->nodes(n->face());
}

// Moving a node to where it already is succeeds without a change.
bool moveNodeToTop(CarvingNode* n)
{
    const QList<CarvingNode*>& l = siblingList(n);
    if (!l.isEmpty() && l.first() == n)
        return true;
    return n->moveToTop();
}

bool moveNodeToBottom(CarvingNode* n)
{
    const QList<CarvingNode*>& l = siblingList(n);
    if (!l.isEmpty() && l.last() == n)
        return true;
    return n->moveToBottom();
}

bool canTakeSurface(const Carving* c) { return c->canSurface() || c->canPuff(); }

// The surface the selected carvings share, or a new empty one.
QelPtr<Surface> commonSurface(const QList<Carving*>& list)
{
    QelPtr<Surface> common;
    for (Carving* c : list) {
        if (!canTakeSurface(c))
            continue;
        // The first carving that can take a surface sets the candidate; the others are measured
        // against it.
        if (!common) {
            common = c->surface;
            continue;
        }
        // Pointers are compared first, so contents are examined just for distinct objects. Two
        // separate surfaces with equal contents still count as shared, while one difference yields
        // a blank surface.
        if (common.data() != c->surface.data() && !(*common == *c->surface))
            return QelPtr<Surface>(new Surface());
    }
    // With no candidate found the result is still a real object, which lets applySurface
    // dereference it unchecked.
    return common ? common : QelPtr<Surface>(new Surface());
}

// The height of a puff surface in inches (0 for another kind).
double puffHeight(const Surface& s)
{
    auto* puff = dynamic_cast<const PuffSurface*>(&s);
    return puff ? double(puff->height) : 0.0;
}

bool holdsText(const Carving* c) { return c->pattern.data && c->pattern.data->isText(); }

} // namespace

// Tilting, copying, surfaces, the editor panels and patterns from groups are passed over on these
// boards; aligning is left out on envelope boards alone.
bool isEditorBoard(const Board& board)
{
    return board.profileBoard || board.envelopeBoard || board.trajectoryBoard;
}

namespace {

// Takes back every event recorded after `mark` (the last event applied
// before the edit; null: the edit began on a stack with nothing applied),
// and forgets them.
void rollBack(Undo* u, UndoEvent* mark)
{
    if (!u)
        return;
    // The mark itself stays applied; what came after it is undone and dropped.
    if (mark) {
        u->undo(mark, true);
        return;
    }
    if (u->cursor() == 0)
        return;
    // Nothing was applied before: undo down to the first event, that one by
    // hand, and empty the stack.
    if (u->cursor() > 1)
        u->undo(u->eventAt(0), true);
    // With three events applied, the call above has taken back the third and second, leaving this
    // one. There is no earlier event to name as the stopping point, so its target is told to undo
    // it directly; a checkpoint is passed over.
    UndoEvent* first = u->eventAt(0);
    if (!u->isCheckPoint(first))
        first->target->undo(first, false);
    u->clear();
}

// Whether the event is still on the stack (old steps fall off its front).
bool onStack(const Undo* u, const UndoEvent* e)
{
    // Compares addresses without dereferencing `e`, because an event that fell off the stack may
    // no longer exist.
    for (int i = 0; i < u->eventCount(); ++i)
        if (u->eventAt(i) == e)
            return true;
    return false;
}

} // namespace

namespace {

template <typename Apply> bool onCut(Cut* cut, Apply&& apply)
{
    // A missing cut counts as a failure, so a record that sets a cut property fails on a carving
    // with no selected cut.
    return cut && apply(cut);
}

bool isSweep(int kind)
{
    return kind == Surface::SweepCorner || kind == Surface::SweepRound || kind == Surface::SweepRail;
}

// One property record applied to the selection, a method a stage. `m_result`
// is the request's outcome so far; a failed request is rolled back whole.
class SelectionEdit
{
public:
    SelectionEdit(Board& board, const CarvingInfo& info, CarvingCommands& ui)
        : m_board(board), m_info(info), m_ui(ui), m_undo(board.undoStack()), m_editor(isEditorBoard(board))
    {
        // The rollback mark, the last event applied (when called through the
        // document, the step's own checkpoint, which being the newest never
        // falls off the stack).
        m_mark = m_undo && m_undo->cursor() > 0 ? m_undo->eventAt(m_undo->cursor() - 1) : nullptr;
    }

    // Aligning, tilting and the surface stage run even after an earlier failure, but the edits on
    // carvings and nodes start only if the result is good by then. The list is refreshed on either
    // outcome, after any rollback, so it shows the final state.
    bool run()
    {
        // A pattern from a group never changes the result.
        if (m_info.makePatternSet && !m_editor)
            makePatternFromGroup(m_board, &m_ui);
        // This list is fixed from here on: copies made by a later stage are not added to it. The
        // node commands read the selection afresh.
        m_selection = selectedCarvings(m_board);
        m_first = m_selection.isEmpty() ? nullptr : m_selection.first();
        align();
        tilt();
        if (!m_editor) {
            askCopyOffsets();
            if (!m_selection.isEmpty()) {
                applySurface();
                openEditors();
            }
        }
        if (m_result)
            editCarvings();
        if (m_result)
            runNodeCommands();
        if (!m_result)
            takeBack();
        m_ui.refreshCarvingList();
        return m_result;
    }

private:
    // ------------------------------------------- on the first selected one

    void align()
    {
        if (m_board.envelopeBoard || !m_first)
            return;
        const std::pair<bool, Carving::Alignment> aligns[] = {
            {m_info.alignBottomsSet, Carving::AlignBottoms},
            {m_info.alignTopsSet, Carving::AlignTops},
            {m_info.alignLeftsSet, Carving::AlignLefts},
            {m_info.alignRightsSet, Carving::AlignRights},
            {m_info.alignHorizMidsSet, Carving::AlignCentersHorizontal},
            {m_info.alignVertMidsSet, Carving::AlignCentersVertical},
            {m_info.centerGroupHorizSet, Carving::CenterGroupHorizontally},
            {m_info.centerGroupVertSet, Carving::CenterGroupVertically},
        };
        // The call stands before `&& m_result`, so each requested alignment is carried out even
        // when one before it failed.
        for (const auto& [set, how] : aligns)
            if (set)
                m_result = m_first->align(m_selection, how) && m_result;
    }

    void tilt()
    {
        if (!m_info.tilt || m_editor || !m_first)
            return;
        const CarvingInfo::TiltAngles& t = *m_info.tilt;
        // The chain stops at the first refusal: if the horizontal angle is not accepted, the
        // vertical angle and the mask are not tried. Both angles are divided by the steps per
        // degree before they are passed on.
        const bool ok = m_first->setHTiltAngle(float(t.hTilt / CarvingInfo::tiltStepsPerDegree))
            && m_first->setVTiltAngle(float(t.vTilt / CarvingInfo::tiltStepsPerDegree))
            && m_first->setTiltMaskFallThrough(t.fallThrough);
        if (!ok)
            m_result = false;
    }

    // ------------------------------------------------ dialogs and editors

    void askCopyOffsets()
    {
        // The dialog needs a face size, which is taken from the first carving, so an empty
        // selection has nothing to ask about.
        if (!m_info.copyOffsetSet || !m_first)
            return;
        CarvingCommands::OffsetRequest request;
        const Face f = m_first->face();
        request.face = QSize(m_board.faceWidth(f), m_board.faceHeight(f));
        request.upm = m_board.upm;
        for (Carving* c : m_selection) {
            int x = 0, y = 0, w = 0, h = 0;
            c->dimensions(&x, &y, &w, &h);
            request.objects.append(QRect(x, y, w, h));
        }
        std::vector<std::pair<Dim, Dim>> offsets;
        // Declining the dialog leaves the result as it was; the remaining stages still run.
        if (!m_ui.askCopyOffsets(request, &offsets))
            return;
        for (Carving* c : m_selection) {
            // Each carving gets one copy per offset, so three carvings and four offsets give
            // twelve copies. The original is recentred once, after its last copy.
            for (const auto& [dx, dy] : offsets)
                new Carving(c, MirrorSlave, D<Dim>(dx, dy, true), nullptr, Face(-1));
            c->recenter();
        }
    }

    void applySurface()
    {
        if (!m_info.surfaceSet)
            return;
        // Held in a local so that the surface lives until the dialog that receives it by reference
        // has returned.
        const QelPtr<Surface> common = commonSurface(m_selection);
        // Puff has its own path because its surface is made per carving from the answer; the other
        // kinds give one chosen surface to the whole selection.
        if (m_info.surfaceKind == Surface::Puff)
            applyPuff(*common);
        else
            applyChosenSurface(*common);
    }

    void applyPuff(const Surface& common)
    {
        CarvingCommands::PuffAnswer answer;
        if (!m_ui.askPuff(common, m_board.measureSystem == Centimeters, &answer))
            return;
        // Every carving's outcome counts (not only the last one's).
        for (Carving* c : m_selection) {
            // Kept apart from the `&&` below so that a failure on one carving does not skip the
            // work on the next.
            const bool ok = puffOne(c, answer);
            m_result = m_result && ok;
        }
    }

    bool puffOne(Carving* c, const CarvingCommands::PuffAnswer& answer)
    {
        if (!c->canPuff())
            return false;
        // Removing a puff means turning the region off and putting an empty surface in place of
        // the old one; the surface pointer is not set to null.
        if (answer.none)
            return c->setRegion(false) && c->setSurface(QelPtr<Surface>(new Surface()));
        if (!c->setRegion(true))
            return false;
        // The region is already on at this point. If no surface can be made, returning false
        // leaves it to the rollback to turn the region off again.
        QelPtr<Surface> s = answer.surfaceFor ? answer.surfaceFor(c) : QelPtr<Surface>();
        if (!s || !c->setSurface(s))
            return false;
        // The selected cut follows the puff's height: 0.5 inch at 1000 units per inch gives a
        // depth of 500. A refusal here does not fail the request.
        if (c->selectedCut)
            c->selectedCut->setDepth(Dim(puffHeight(*s) * m_board.unitsPerInch));
        if ((isReliefKind(c->type) && holdsText(c)) || c->decorated)
            c->setFeatherFlip(true);
        return true;
    }

    void applyChosenSurface(const Surface& common)
    {
        QelPtr<Surface> chosen = m_ui.askSurface(m_info.surfaceKind, common);
        if (!chosen)
            return;
        // A refusal is noted without leaving the loop, so the rest of the selection still receives
        // the surface.
        for (Carving* c : m_selection) {
            if (c->setRegion(true) && c->setSurface(chosen)) {
                if (c->surface)
                    c->surface->regenerate = true;
            } else {
                m_result = false;
            }
        }
    }

    // The editor panels, each a command of its own: asking for one counts
    // as success, whatever failed before.
    void openEditors()
    {
        // The extrude, revolve and sweep panels need a matching surface kind as well as their
        // flag; a flag with another kind opens nothing. The other three panels depend on their
        // flag alone and work on the first carving, which is present because run calls this for a
        // non-empty selection.
        const int kind = m_info.surfaceKind;
        const std::pair<bool, std::function<void()>> editors[] = {
            {m_info.extrudeSet && kind == Surface::Extrude,
                [&] { m_ui.openProfileEditor(Surface::Extrude, m_selection); }},
            {m_info.revolveSet && kind == Surface::Revolve,
                [&] { m_ui.openProfileEditor(Surface::Revolve, m_selection); }},
            {m_info.sweepSet && isSweep(kind), [&] { m_ui.openProfileEditor(kind, m_selection); }},
            {m_info.envelopeSet, [&] { m_ui.openEnvelopeEditor(m_first); }},
            {m_info.trajectorySet, [&] { m_ui.openTrajectoryEditor(m_first); }},
            {m_info.bicubicPatchSet, [&] { m_ui.openBicubicPatchEditor(m_first); }},
        };
        for (const auto& [asked, open] : editors) {
            if (asked) {
                open();
                // This can turn an earlier failure back into success, so the later stages run and
                // changes made so far are not taken back on that failure's account.
                m_result = true;
            }
        }
    }

    // ------------------------------------------------- on every carving

    // In this order, while everything succeeds. The cut edited is the one
    // selected when the carving's edits begin.
    void editCarvings()
    {
        for (Carving* c : m_selection) {
            Cut* cut = c->selectedCut;
            bool recentre = false;
            // In these lines the call comes before `&& ok`, so the groups of edits on one carving
            // all run even if one fails. The failure takes effect below, where it ends the loop
            // before the next carving.
            bool ok = editSize(c, cut, recentre);
            ok = editContent(c, cut) && ok;
            ok = editDepthAndBits(c, cut) && ok;
            ok = editCutFlags(c) && ok;
            ok = editCopiesAndShape(c) && ok;
            editCutTabs(cut);
            // Done last and at most once, when size, angle and flips are settled, even if radius
            // and angle both asked for it.
            if (recentre)
                ok = c->recenter() && ok;
            if (!ok) {
                m_result = false;
                break;
            }
        }
    }

    bool editSize(Carving* c, Cut* cut, bool& recentre)
    {
        const CarvingInfo& in = m_info;
        bool ok = true;
        if (in.width)
            ok = c->setWidth(*in.width, in.keepAspect, Vertex::MoveParms) && ok;
        if (in.height)
            ok = c->setHeight(*in.height, in.keepAspect, Vertex::MoveParms) && ok;
        if (in.length)
            ok = c->setLength(*in.length) && ok;
        if (in.radius) {
            // A diameter is given to the cut and needs one, while a plain radius goes to the
            // carving itself.
            if (in.radiusIsDiameter)
                ok = onCut(cut, [&](Cut* k) { return k->setDiameter(*in.radius); }) && ok;
            else
                ok = c->setRadius(*in.radius) && ok;
            recentre = true;
        }
        if (in.rise)
            ok = onCut(cut, [&](Cut* k) { return k->setRise(*in.rise); }) && ok;
        if (in.angle) {
            ok = c->setAngle(*in.angle) && ok;
            recentre = true;
        }
        if (in.rotateBy) {
            // A single flip reverses the sense of rotation, and two flips cancel out. From an
            // angle of 30, rotating by 15 gives 45 with no flip or both, and 15 with just one.
            const int s = c->hFlipped == c->vFlipped ? 1 : -1;
            ok = c->setAngle(c->currentAngle() + s * *in.rotateBy) && ok;
        }
        return ok;
    }

    bool editContent(Carving* c, Cut* cut)
    {
        const CarvingInfo& in = m_info;
        bool ok = true;
        if (in.regionSet)
            ok = c->setRegion(in.region) && ok;
        if (in.invert)
            ok = c->setInverted(*in.invert) && ok;
        // The second argument asks for the change to be recorded for undo, which the rollback
        // relies on; scratch rendering passes false instead.
        if (in.hide)
            c->hide(*in.hide, true);
        if (const auto& tab = in.placeTab)
            c->placeTab(tab->width, tab->height, tab->depth, tab->profile);
        // Whether the carving counts as decorated is decided after the text editor has been
        // confirmed, from what the pattern then holds. Cancelling leaves it alone and is no
        // failure.
        if (in.decorateSet && m_ui.editText(c))
            c->setDecorated(holdsText(c));
        // Comes after decorating, so if one record asks for both, the decoration ends up removed.
        // Bit, region and surface go with it.
        if (in.removeDecorationSet) {
            c->setDecorated(false);
            if (cut)
                cut->setBit(nullptr);
            c->setRegion(false);
            c->setSurface(QelPtr<Surface>(new Surface()));
        }
        return ok;
    }

    bool editDepthAndBits(Carving* c, Cut* cut)
    {
        const CarvingInfo& in = m_info;
        bool ok = true;
        if (in.bit)
            ok = onCut(cut, [&](Cut* k) { return k->setBit(*in.bit); }) && ok;
        if (in.cutBit)
            ok = onCut(cut, [&](Cut* k) { return k->setCutBit(*in.cutBit); }) && ok;
        // Unlike the bit settings, this is passed over when there is no cut and does not fail the
        // request.
        if (in.pierced && cut) {
            cut->setFullDepth(*in.pierced);
            // One unit more than the thickness makes the cut pass the far side: 750 becomes 751.
            if (*in.pierced)
                ok = cut->setDepth(Dim(m_board.faceThickness(0) + 1)) && ok;
            c->setDirty();
        }
        // The flag setters for piercing, flattening, conforming and floor feathering are each
        // paired with setDirty; keep the pairs together when changing them.
        if (in.flatten) {
            c->setFlattened(*in.flatten);
            c->setDirty();
        }
        // Must stay after piercing: editDepth turns full depth off, so on a carving without tabs
        // an explicit depth wins when a record holds both.
        if (in.depth)
            ok = editDepth(c, cut) && ok;
        if (in.conform && cut) {
            cut->setConform(*in.conform);
            c->setDirty();
        }
        if (in.floorFeather) {
            c->setFloorFeather(*in.floorFeather);
            c->setDirty();
        }
        if (in.cutMaxPassDepth)
            ok = onCut(cut, [&](Cut* k) { return k->setCutMaxPassDepth(*in.cutMaxPassDepth); }) && ok;
        if (in.routMaxPassDepth)
            ok = onCut(cut, [&](Cut* k) { return k->setRoutMaxPassDepth(*in.routMaxPassDepth); }) && ok;
        if (in.inset)
            ok = onCut(cut, [&](Cut* k) { return k->setInset(*in.inset); }) && ok;
        if (in.profile)
            ok = onCut(cut, [&](Cut* k) { return k->setProfile(*in.profile); }) && ok;
        return ok;
    }

    // A carving with tabs takes the depth as its tabs'.
    bool editDepth(Carving* c, Cut* cut)
    {
        const Dim depth = *m_info.depth;
        // Tested before the cut, so a carving with tabs accepts a depth even when no cut is
        // selected. Its full-depth flag stays as it was.
        if (c->tabProfile >= 2)
            return c->setUserTabDepth(depth);
        if (!cut)
            return false;
        const bool ok = cut->setDepth(depth);
        // A valid puff surface remembers the cut depth it belongs to. It is asked to regenerate
        // when that differs from the new depth in whole units; an equal depth spares the work.
        if (c->surface && c->surface->isValid() && c->surface->type == Surface::Puff
            && c->surface->cutDepth != int(depth.value()))
            c->surface->regenerate = true;
        cut->setFullDepth(false);
        return ok;
    }

    bool editCutFlags(Carving* c)
    {
        const CarvingInfo& in = m_info;
        bool ok = true;
        if (in.cutOutSet)
            ok = c->setCutOut(in.cutOut) && ok;
        // Toggles work from each carving's own state, so a selection with differing flags has them
        // swapped and does not become uniform.
        if (in.cutInnerToggle)
            ok = c->setCutInner(!c->cutInner) && ok;
        if (in.featherFlipToggle)
            ok = c->setFeatherFlip(!c->featherFlip) && ok;
        if (in.cutHiddenSet)
            ok = c->setCutHidden(in.cutHidden) && ok;
        if (in.cutSize)
            ok = c->setCutSize(*in.cutSize) && ok;
        // Both axes together go through one call, which gets true when both are wanted on; a
        // single axis leaves the other untouched.
        if (in.hCenterSet && in.vCenterSet)
            ok = c->bothCenter(in.hCenter && in.vCenter) && ok;
        else if (in.hCenterSet)
            ok = c->hCenter(in.hCenter) && ok;
        else if (in.vCenterSet)
            ok = c->vCenter(in.vCenter) && ok;
        return ok;
    }

    bool editCopiesAndShape(Carving* c)
    {
        const CarvingInfo& in = m_info;
        bool ok = editMirrors(c);
        if (in.pathOffset)
            ok = c->pathOffset(in.pathOffset->distance, in.pathOffset->fillet) && ok;
        if (in.flipHSet)
            ok = c->hFlip(!c->hFlipped) && ok;
        if (in.flipVSet)
            ok = c->vFlip(!c->vFlipped) && ok;
        if (in.optLevel)
            ok = c->setOptLevel(*in.optLevel) && ok;
        // The feather is in inches whatever the board's unit, hence unitsPerInch and not upm. The
        // fraction is dropped: 0.0625 inch at 1000 units per inch is 62.5 and becomes 62.
        if (in.feather)
            ok = c->setFeather(int(double(m_board.unitsPerInch) * double(*in.feather))) && ok;
        if (in.draft)
            ok = c->setDraft(*in.draft) && ok;
        return ok;
    }

    bool editMirrors(Carving* c)
    {
        const std::pair<std::optional<bool>, MirrorType> mirrors[] = {
            {m_info.mirrorH, MirrorH},
            {m_info.mirrorV, MirrorV},
            {m_info.mirrorBoth, MirrorBoth},
        };
        bool ok = true;
        for (const auto& [wanted, type] : mirrors) {
            // An unset option leaves that mirror as it is; unset and false are different requests.
            if (!wanted)
                continue;
            const bool on = *wanted;
            // Asking for the state already in force does nothing, so an existing mirror is not
            // doubled and a missing one is not removed.
            Carving* m = c->getMirror(type);
            if (on && !m)
                new Carving(c, type, D<Dim>(0, 0, false), nullptr, Face(-1));
            else if (!on && m)
                ok = m->remove(true) && ok;
        }
        return ok;
    }

    void editCutTabs(Cut* cut)
    {
        const CarvingInfo& in = m_info;
        // These settings are optional extras: without a cut they are passed over, and no result is
        // counted.
        if (!cut)
            return;
        if (in.minTabs)
            cut->setMinimumTabs(*in.minTabs);
        if (in.tabSpacing)
            cut->setTabSpacing(*in.tabSpacing);
        if (in.tabHeightKind)
            cut->setTabHeight(*in.tabHeightKind);
        // The toggle runs before the explicit value, so a record holding both ends with the
        // explicit one. The bit settings below follow the same order.
        if (in.reverseProfileToggle)
            cut->reverseProfile(!cut->profileReversed);
        if (in.reverseProfileSet)
            cut->reverseProfile(in.reverseProfile);
        if (in.reverseBitToggle)
            cut->reverseBit(!cut->bitReversed);
        if (in.reverseBit)
            cut->reverseBit(*in.reverseBit);
    }

    // ------------------------------------------------------ on every node

    // Any failure fails the request.
    void runNodeCommands()
    {
        const CarvingInfo& in = m_info;
        // Spares collecting the selected nodes of every face when the record holds no node
        // command.
        if (!(in.moveToTopSet || in.moveToBottomSet || in.mergeType || in.clipType || in.conform))
            return;
        // The break below leaves just the inner loop; testing m_result here is what stops the
        // remaining faces.
        for (int f = 0; f < faceCount && m_result; ++f) {
            for (CarvingNode* n : selectedNodes(m_board, Face(f))) {
                if (!nodeCommand(n)) {
                    m_result = false;
                    break;
                }
            }
        }
    }

    bool nodeCommand(CarvingNode* n)
    {
        const CarvingInfo& in = m_info;
        bool ok = true;
        if (in.moveToTopSet)
            ok = moveNodeToTop(n);
        // With both moves requested, the node goes to the top first and finishes at the bottom. A
        // failed first move prevents the second, and then the merge and clip types too.
        if (in.moveToBottomSet)
            ok = ok && moveNodeToBottom(n);
        if (in.mergeType && ok)
            n->setMergeType(*in.mergeType);
        if (in.clipType && ok)
            n->setClipType(*in.clipType);
        // Cuts received this value in editDepthAndBits; here it reaches the selected vector
        // groups, and nodes of other kinds ignore it.
        if (in.conform)
            if (auto* g = dynamic_cast<CarvingVectorGroup*>(n))
                g->carriedFlag = *in.conform;
        return ok;
    }

    void takeBack()
    {
        // A long edit can push the mark off the front of the stack. It must not be handed to undo
        // then, so rollBack is told there is no mark and undoes and clears all that remains.
        if (m_undo && m_mark && !onStack(m_undo, m_mark))
            m_mark = nullptr;
        rollBack(m_undo, m_mark);
    }

    Board& m_board;
    // A reference, so the record must outlive this object; setCarvingInfo uses it up within one
    // expression.
    const CarvingInfo& m_info;
    CarvingCommands& m_ui;
    Undo* const m_undo;
    // Owned by the undo stack, which may drop it during the edit; check with onStack before use.
    UndoEvent* m_mark = nullptr;
    const bool m_editor;
    bool m_result = true;
    QList<Carving*> m_selection;
    Carving* m_first = nullptr;
};

} // namespace

bool setCarvingInfo(Board& board, const CarvingInfo& info, CarvingCommands* commands)
{
    // A default object stands in when the caller gives none, so the stages can call it without a
    // null test. It is declared first and thus outlives the edit that refers to it.
    CarvingCommands none;
    return SelectionEdit(board, info, commands ? *commands : none).run();
}

bool sendCarvingInfo(DocumentController& doc, const CarvingInfo& info, CarvingCommands* commands)
{
    Board* board = doc.board();
    if (!board)
        return false;
    Undo* u = board->undoStack();
    // Where the stack stood: on failure everything after it goes, the
    // step's own checkpoint too, and the flags are put back.
    UndoEvent* mark = u && u->cursor() > 0 ? u->eventAt(u->cursor() - 1) : nullptr;
    const bool wasEmpty = u && u->eventCount() == 0;
    // Read before the edit, since recording and undoing events can change all three.
    const bool canUndo = u && u->canUndoFlag(), canRedo = u && u->canRedoFlag(), modified = u && u->isModified();
    // An empty step just before is reused under the new name: keep its own.
    const QString reused = mark && u->isCheckPoint(mark) ? static_cast<Undo::CheckPoint*>(mark)->v1 : QString();
    // Starts false, so the request counts as failed if the step's body is never run.
    bool ok = false;
    doc.edit(QStringLiteral("Edit Carving"), [&] {
        ok = setCarvingInfo(*board, info, commands);
        return ok;
    });
    if (!ok && u) {
        // setCarvingInfo has already taken back its own changes as far as the step's checkpoint;
        // this removes the checkpoint as well. The mark's presence on the stack is confirmed
        // before it is read.
        if (mark && onStack(u, mark) && !u->isCheckPoint(mark)) {
            u->undo(mark, true);
        } else if (mark && u->isCheckPoint(mark) && onStack(u, mark)) {
            static_cast<Undo::CheckPoint*>(mark)->v1 = reused;
        } else if (wasEmpty) {
            // Nothing was on the stack before, so whatever is there now belongs to the failed
            // step.
            u->clear();
        }
        // Comes after the undo or clear above, so that their effect on the flags is overwritten
        // with the values from before the request.
        u->setState(canUndo, canRedo, modified);
        // Maps used as scratch space by a pattern command need a render.
        doc.requestRender();
    }
    return ok;
}

CarvingInfo carvingInfo(const DocumentController& doc)
{
    CarvingInfo info;
    // Without a board the caller receives a default record.
    if (doc.board())
        updateCarvingInfo(*doc.board(), &info);
    return info;
}
