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
    QList<CarvingNode*> list;
    CarvingNodeIterator it(board.nodes(face), CarvingNodeIterator::SelectedOnly);
    for (CarvingNode* n = it.toFirst(); n; n = it.next())
        list.append(n);
    return list;
}

// The list a node sits in.
const QList<CarvingNode*>& siblingList(const CarvingNode* n)
{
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
        if (!common) {
            common = c->surface;
            continue;
        }
        if (common.data() != c->surface.data() && !(*common == *c->surface))
            return QelPtr<Surface>(new Surface());
    }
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
    UndoEvent* first = u->eventAt(0);
    if (!u->isCheckPoint(first))
        first->target->undo(first, false);
    u->clear();
}

// Whether the event is still on the stack (old steps fall off its front).
bool onStack(const Undo* u, const UndoEvent* e)
{
    for (int i = 0; i < u->eventCount(); ++i)
        if (u->eventAt(i) == e)
            return true;
    return false;
}

} // namespace

bool setCarvingInfo(Board& board, const CarvingInfo& in, CarvingCommands* commands)
{
    const CarvingInfo* info = &in;
    CarvingCommands none;
    CarvingCommands& ui = commands ? *commands : none;
    Undo* u = board.undoStack();
    // Stage 1: the rollback mark, the last event applied (when called
    // through the document, the step's own checkpoint, which being the
    // newest never falls off the stack).
    UndoEvent* mark = u && u->cursor() > 0 ? u->eventAt(u->cursor() - 1) : nullptr;
    auto rollback = [&]() {
        if (u && mark && !onStack(u, mark))
            mark = nullptr;
        rollBack(u, mark);
    };
    const bool editor = isEditorBoard(board);
    bool result = true;

    // Stage 2: pattern from a group (never changes the result).
    if (info->makePatternSet && !editor)
        makePatternFromGroup(board, &ui);

    // Stage 3.
    const QList<Carving*> selection = selectedCarvings(board);
    Carving* first = selection.isEmpty() ? nullptr : selection.first();

    // Stage 4: alignments, on the first selected carving.
    if (!board.envelopeBoard && first) {
        const std::pair<bool, Carving::Alignment> aligns[] = {
            {info->alignBottomsSet, Carving::AlignBottoms},
            {info->alignTopsSet, Carving::AlignTops},
            {info->alignLeftsSet, Carving::AlignLefts},
            {info->alignRightsSet, Carving::AlignRights},
            {info->alignHorizMidsSet, Carving::AlignCentersHorizontal},
            {info->alignVertMidsSet, Carving::AlignCentersVertical},
            {info->centerGroupHorizSet, Carving::CenterGroupHorizontally},
            {info->centerGroupVertSet, Carving::CenterGroupVertically},
        };
        for (const auto& [set, how] : aligns)
            if (set)
                result = first->align(selection, how) && result;
    }

    // Stage 5: tilt, on the first selected carving.
    if (info->tiltSet && !editor && first) {
        const bool ok = first->setHTiltAngle(float(info->hTilt / CarvingInfo::tiltStepsPerDegree))
            && first->setVTiltAngle(float(info->vTilt / CarvingInfo::tiltStepsPerDegree))
            && first->setTiltMaskFallThrough(info->tiltFallThrough);
        if (!ok)
            result = false;
    }

    // Stages 6 and 7: dialogs and editor panels (not on editor boards).
    if (!editor) {
        if (info->copyOffsetSet && first) {
            CarvingCommands::OffsetRequest request;
            const Face f = first->face();
            request.face = QSize(board.faceWidth(f), board.faceHeight(f));
            request.upm = board.upm;
            for (Carving* c : selection) {
                int x = 0, y = 0, w = 0, h = 0;
                c->dimensions(&x, &y, &w, &h);
                request.objects.append(QRect(x, y, w, h));
            }
            std::vector<std::pair<Dim, Dim>> offsets;
            if (ui.askCopyOffsets(request, &offsets)) {
                for (Carving* c : selection) {
                    for (const auto& [dx, dy] : offsets)
                        new Carving(c, MirrorSlave, D<Dim>(dx, dy, true), nullptr, Face(-1));
                    c->recenter();
                }
            }
        }
        if (!selection.isEmpty()) {
            if (info->surfaceSet) {
                const QelPtr<Surface> common = commonSurface(selection);
                if (info->surfaceKind == Surface::Puff) {
                    CarvingCommands::PuffAnswer answer;
                    if (ui.askPuff(*common, board.measureSystem == Centimeters, &answer)) {
                        // Every carving's outcome counts (not only the last one's).
                        for (Carving* c : selection) {
                            bool ok = false;
                            if (!c->canPuff()) {
                                ok = false;
                            } else if (answer.none) {
                                ok = c->setRegion(false) && c->setSurface(QelPtr<Surface>(new Surface()));
                            } else if (c->setRegion(true)) {
                                QelPtr<Surface> s = answer.surfaceFor ? answer.surfaceFor(c) : QelPtr<Surface>();
                                ok = s && c->setSurface(s);
                                if (ok) {
                                    if (c->selectedCut)
                                        c->selectedCut->setDepth(Dim(puffHeight(*s) * board.unitsPerInch));
                                    if ((c->type == Carving::ReliefPattern && holdsText(c)) || c->decorated)
                                        c->setFeatherFlip(true);
                                }
                            }
                            result = result && ok;
                        }
                    }
                } else {
                    QelPtr<Surface> chosen = ui.askSurface(info->surfaceKind, *common);
                    if (chosen) {
                        for (Carving* c : selection) {
                            if (c->setRegion(true) && c->setSurface(chosen)) {
                                if (c->surface)
                                    c->surface->regenerate = true;
                            } else {
                                result = false;
                            }
                        }
                    }
                }
            }
            if (info->extrudeSet && info->surfaceKind == Surface::Extrude) {
                ui.openProfileEditor(Surface::Extrude, selection);
                result = true;
            }
            if (info->revolveSet && info->surfaceKind == Surface::Revolve) {
                ui.openProfileEditor(Surface::Revolve, selection);
                result = true;
            }
            if (info->sweepSet
                && (info->surfaceKind == Surface::SweepCorner || info->surfaceKind == Surface::SweepRound
                    || info->surfaceKind == Surface::SweepRail)) {
                ui.openProfileEditor(info->surfaceKind, selection);
                result = true;
            }
            if (info->envelopeSet) {
                ui.openEnvelopeEditor(first);
                result = true;
            }
            if (info->trajectorySet) {
                ui.openTrajectoryEditor(first);
                result = true;
            }
            if (info->bicubicPatchSet) {
                ui.openBicubicPatchEditor(first);
                result = true;
            }
        }
    }

    // Stage 8: per-carving edits, in this order, while everything succeeds.
    if (result) {
        for (Carving* c : selection) {
            bool ok = true;
            bool recentre = false;
            Cut* cut = c->selectedCut;
            auto cutOk = [&](auto&& apply) { ok = (cut && apply(cut)) && ok; };
            if (info->widthSet)
                ok = c->setWidth(info->width, info->keepAspect, Vertex::MoveParms) && ok;
            if (info->heightSet)
                ok = c->setHeight(info->height, info->keepAspect, Vertex::MoveParms) && ok;
            if (info->lengthSet)
                ok = c->setLength(info->length) && ok;
            if (info->radiusSet) {
                if (info->radiusIsDiameter)
                    cutOk([&](Cut* k) { return k->setDiameter(info->radius); });
                else
                    ok = c->setRadius(info->radius) && ok;
                recentre = true;
            }
            if (info->riseSet)
                cutOk([&](Cut* k) { return k->setRise(info->rise); });
            if (info->angleSet) {
                ok = c->setAngle(info->angle) && ok;
                recentre = true;
            }
            if (info->rotateSet) {
                const int s = c->hFlipped == c->vFlipped ? 1 : -1;
                ok = c->setAngle(c->currentAngle() + s * info->rotateBy) && ok;
            }
            if (info->regionSet)
                ok = c->setRegion(info->region) && ok;
            if (info->invertSet)
                ok = c->setInverted(info->invert) && ok;
            if (info->hideSet)
                c->hide(info->hide, true);
            if (info->placeTabSet)
                c->placeTab(info->tabWidth, info->tabHeight, info->tabDepth, info->tabProfile);
            if (info->decorateSet && ui.editText(c))
                c->setDecorated(holdsText(c));
            if (info->removeDecorationSet) {
                c->setDecorated(false);
                if (cut)
                    cut->setBit(nullptr);
                c->setRegion(false);
                c->setSurface(QelPtr<Surface>(new Surface()));
            }
            if (info->bitSet)
                cutOk([&](Cut* k) { return k->setBit(info->bit); });
            if (info->cutBitSet)
                cutOk([&](Cut* k) { return k->setCutBit(info->cutBit); });
            if (info->piercedSet && cut) {
                cut->setFullDepth(info->pierced);
                if (info->pierced)
                    ok = cut->setDepth(Dim(board.faceThickness(0) + 1)) && ok;
                c->setDirty();
            }
            if (info->flattenSet) {
                c->setFlattened(info->flatten);
                c->setDirty();
            }
            if (info->depthSet) {
                if (c->tabProfile >= 2) {
                    ok = c->setUserTabDepth(info->depth) && ok;
                } else if (cut) {
                    ok = cut->setDepth(info->depth) && ok;
                    if (c->surface && c->surface->isValid() && c->surface->type == Surface::Puff
                        && c->surface->cutDepth != int(info->depth.value()))
                        c->surface->regenerate = true;
                    cut->setFullDepth(false);
                } else {
                    ok = false;
                }
            }
            if (info->conformSet && cut) {
                cut->setConform(info->conform);
                c->setDirty();
            }
            if (info->floorFeatherSet) {
                c->setFloorFeather(info->floorFeather);
                c->setDirty();
            }
            if (info->cutMaxPassDepthSet)
                cutOk([&](Cut* k) { return k->setCutMaxPassDepth(info->cutMaxPassDepth); });
            if (info->routMaxPassDepthSet)
                cutOk([&](Cut* k) { return k->setRoutMaxPassDepth(info->routMaxPassDepth); });
            if (info->insetSet)
                cutOk([&](Cut* k) { return k->setInset(info->inset); });
            if (info->profileSet)
                cutOk([&](Cut* k) { return k->setProfile(info->profile); });
            if (info->cutOutSet)
                ok = c->setCutOut(info->cutOut) && ok;
            if (info->cutInnerToggle)
                ok = c->setCutInner(!c->cutInner) && ok;
            if (info->featherFlipToggle)
                ok = c->setFeatherFlip(!c->featherFlip) && ok;
            if (info->cutHiddenSet)
                ok = c->setCutHidden(info->cutHidden) && ok;
            if (info->cutSizeSet)
                ok = c->setCutSize(info->cutSize) && ok;
            if (info->hCenterSet && info->vCenterSet)
                ok = c->bothCenter(info->hCenter && info->vCenter) && ok;
            else if (info->hCenterSet)
                ok = c->hCenter(info->hCenter) && ok;
            else if (info->vCenterSet)
                ok = c->vCenter(info->vCenter) && ok;
            const std::tuple<bool, bool, MirrorType> mirrors[] = {
                {info->mirrorHSet, info->mirrorH, MirrorH},
                {info->mirrorVSet, info->mirrorV, MirrorV},
                {info->mirrorBothSet, info->mirrorBoth, MirrorBoth},
            };
            for (const auto& [set, on, type] : mirrors) {
                if (!set)
                    continue;
                Carving* m = c->getMirror(type);
                if (on && !m)
                    new Carving(c, type, D<Dim>(0, 0, false), nullptr, Face(-1));
                else if (!on && m)
                    ok = m->remove(true) && ok;
            }
            if (info->pathOffsetSet)
                ok = c->pathOffset(info->pathOffsetDistance, info->pathOffsetFillet) && ok;
            if (info->flipHSet)
                ok = c->hFlip(!c->hFlipped) && ok;
            if (info->flipVSet)
                ok = c->vFlip(!c->vFlipped) && ok;
            if (info->optLevelSet)
                ok = c->setOptLevel(info->optLevel) && ok;
            if (info->featherSet)
                ok = c->setFeather(int(double(board.unitsPerInch) * double(info->feather))) && ok;
            if (info->draftSet)
                ok = c->setDraft(info->draft) && ok;
            if (cut) {
                if (info->minTabsSet)
                    cut->setMinimumTabs(info->minTabs);
                if (info->tabSpacingSet)
                    cut->setTabSpacing(info->tabSpacing);
                if (info->tabHeightKindSet)
                    cut->setTabHeight(info->tabHeightKind);
                if (info->reverseProfileToggle)
                    cut->reverseProfile(!cut->profileReversed);
                if (info->reverseProfileSet)
                    cut->reverseProfile(info->reverseProfile);
                if (info->reverseBitToggle)
                    cut->reverseBit(!cut->bitReversed);
                if (info->reverseBitSet)
                    cut->reverseBit(info->reverseBit);
            }
            if (recentre)
                ok = c->recenter() && ok;
            if (!ok) {
                result = false;
                break;
            }
        }
    }

    // Stage 9: node commands; any failure fails the request.
    const bool nodeCommands = info->moveToTopSet || info->moveToBottomSet || info->mergeTypeSet
        || info->clipTypeSet || info->conformSet;
    if (nodeCommands && result) {
        for (int f = 0; f < faceCount && result; ++f) {
            for (CarvingNode* n : selectedNodes(board, Face(f))) {
                bool ok = true;
                if (info->moveToTopSet)
                    ok = moveNodeToTop(n);
                if (info->moveToBottomSet)
                    ok = ok && moveNodeToBottom(n);
                if (info->mergeTypeSet && ok)
                    n->setMergeType(info->mergeType);
                if (info->clipTypeSet && ok)
                    n->setClipType(info->clipType);
                if (info->conformSet)
                    if (auto* g = dynamic_cast<CarvingVectorGroup*>(n))
                        g->carriedFlag = info->conform;
                if (!ok) {
                    result = false;
                    break;
                }
            }
        }
    }
    if (!result)
        rollback();

    // Stage 10.
    ui.refreshCarvingList();
    return result;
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
    const bool canUndo = u && u->canUndoFlag(), canRedo = u && u->canRedoFlag(), modified = u && u->isModified();
    // An empty step just before is reused under the new name: keep its own.
    const QString reused = mark && u->isCheckPoint(mark) ? static_cast<Undo::CheckPoint*>(mark)->v1 : QString();
    bool ok = false;
    doc.edit(QStringLiteral("Edit Carving"), [&] {
        ok = setCarvingInfo(*board, info, commands);
        return ok;
    });
    if (!ok && u) {
        if (mark && onStack(u, mark) && !u->isCheckPoint(mark)) {
            u->undo(mark, true);
        } else if (mark && u->isCheckPoint(mark) && onStack(u, mark)) {
            static_cast<Undo::CheckPoint*>(mark)->v1 = reused;
        } else if (wasEmpty) {
            u->clear();
        }
        u->setState(canUndo, canRedo, modified);
        // Maps used as scratch space by a pattern command need a render.
        doc.requestRender();
    }
    return ok;
}

CarvingInfo carvingInfo(const DocumentController& doc)
{
    CarvingInfo info;
    if (doc.board())
        updateCarvingInfo(*doc.board(), &info);
    return info;
}
