/*
 * Turns a carving record and the kind of board into the state of the main window's commands. The
 * constructor reduces the board to a few flags, and the stages combine the record's flags with
 * whichever of these fits the command. Plain actions go through en() and on(), drop-downs through
 * choose(), which hands the entry to mark to pick(). The form and the record are held by
 * reference, so both must outlive the object. The save command and the view's drop-downs ask the
 * canvas instead of the record.
 */
#include "shell/mainwindow/CarvingActionStates.h"
#include "model/board/Board.h"
#include "model/document/DocumentController.h"
#include "model/property/CarvingInfo.h"
#include "shell/mainwindow/MainForm.h"
#include "widgets/ComboAction.h"
#include "views/gl/GLWin.h"

#include <QAction>
#include <QMenu>
#include <vector>

// A null board leaves the four board flags false and layout true, as for an ordinary board. A
// profile's board is special and yet keeps layout true, so commands that test layout stay
// available there while those that test special do not. layout is computed from envelope and
// trajectory, so these must stay declared before it.
CarvingActionStates::CarvingActionStates(MainForm& window, const Board* b, const CarvingInfo& record)
    : f(window), r(record), special(b && (b->profileBoard || b->envelopeBoard || b->trajectoryBoard)),
      outlineBoard(b && (b->profileBoard || b->envelopeBoard)), envelope(b && b->envelopeBoard),
      trajectory(b && b->trajectoryBoard), layout(!envelope && !trajectory)
{
}

void CarvingActionStates::on(QAction* a, bool enabled, bool checked)
{
    a->setEnabled(enabled);
    if (a->isCheckable()) {
        const bool blocked = a->blockSignals(true);
        a->setChecked(checked);
        // Puts back the earlier block state instead of clearing it, so an action the caller had
        // already blocked stays blocked.
        a->blockSignals(blocked);
    }
}

void CarvingActionStates::en(QAction* a, bool enabled)
{
    a->setEnabled(enabled);
}

void CarvingActionStates::pick(const char* name, QMenu* menu, QAction* choice)
{
    ComboAction* c = f.combo(QString::fromLatin1(name));
    // indexOf gives -1 when the choice is not among the entries, so callers must pass an action
    // that belongs to the named drop-down.
    c->setCurrent(int(c->items().indexOf(choice)), ComboAction::EmitNever);
    // The entries of an exclusive group go off as this one goes on: none of
    // them may act.
    std::vector<bool> blocked;
    for (QAction* item : c->items())
        blocked.push_back(item->blockSignals(true));
    choice->setChecked(true);
    for (int i = 0; i < int(c->items().size()); ++i)
        c->items()[i]->blockSignals(blocked[size_t(i)]);
    if (menu)
        menu->menuAction()->setIcon(choice->icon());
}

void CarvingActionStates::choose(const char* name, QMenu* menu, bool enabled, QAction* choice)
{
    ComboAction* c = f.combo(QString::fromLatin1(name));
    c->setEnabled(enabled);
    for (QAction* item : c->items())
        item->setEnabled(enabled);
    if (menu)
        menu->menuAction()->setEnabled(enabled);
    // Runs for a disabled drop-down too, so a greyed one still shows the record's value. Without a
    // choice the current entry is left as it was.
    if (choice)
        pick(name, menu, choice);
}

void CarvingActionStates::showSave(BoardWin* canvas)
{
    // The tests run left to right, so a missing canvas or document disables the command before
    // isModified() is asked.
    f.fileSaveAction->setEnabled(canvas && canvas->document() && !special && canvas->document()->isModified());
}

void CarvingActionStates::showSelection()
{
    showCutout();
    showPlacement();
    showCarvingOptions();
    showShaping();
    showCarvingFlags();
}

void CarvingActionStates::showCutout()
{
    en(f.FlipCutoutAction, r.cutOut && !special);
    on(f.HideCutoutAction, r.cutOut && !special, r.cutHidden && !special);
    // Only a profile's or an envelope's board blocks this one; on a trajectory's board it still
    // follows the record.
    en(f.FlipFeatherAction, r.featherFlipEnabled && !outlineBoard);
    choose("cutSizeCombo", nullptr, false, nullptr);
    en(f.CutSize1_8Action, false);
    en(f.CutSize1_16Action, false);
    en(f.ReverseCutAction, r.reverseProfileEnabled && !special);
    en(f.ReverseBitAction, r.reverseBitEnabled && !special);
    en(f.EditTextAction, r.editTextEnabled && !special);
}

// Centring, aligning, mirroring, flipping, turning, copying and deleting.
void CarvingActionStates::showPlacement()
{
    on(f.CenterHorizAction, r.hCenterEnabled && layout, r.hCenter && layout);
    on(f.CenterVertAction, r.vCenterEnabled && layout, r.vCenter && layout);
    en(f.CenterAllAction, (r.hCenterEnabled || r.vCenterEnabled) && layout);
    f.centerMenu->menuAction()->setEnabled((r.hCenterEnabled || r.vCenterEnabled) && layout);
    const bool anyAlign = r.alignBottomsEnabled || r.alignLeftsEnabled || r.alignRightsEnabled
        || r.alignTopsEnabled || r.alignHorizMidsEnabled || r.alignVertMidsEnabled || r.centerGroupHorizEnabled
        || r.centerGroupVertEnabled;
    en(f.AlignBottomsAction, r.alignBottomsEnabled && layout);
    en(f.AlignLeftsAction, r.alignLeftsEnabled && layout);
    en(f.AlignRightsAction, r.alignRightsEnabled && layout);
    en(f.AlignTopsAction, r.alignTopsEnabled && layout);
    en(f.AlignHorizMidsAction, r.alignHorizMidsEnabled && layout);
    en(f.AlignVertMidsAction, r.alignVertMidsEnabled && layout);
    en(f.CenterGroupHorizAction, r.centerGroupHorizEnabled && layout);
    en(f.CenterGroupVertAction, r.centerGroupVertEnabled && layout);
    f.alignMenu->menuAction()->setEnabled(anyAlign && layout);
    // The mirror values are optional: one that is not set shows as unchecked, though its action
    // can still be enabled.
    on(f.MirrorHorizAction, r.mirrorHEnabled && layout, r.mirrorH.value_or(false) && layout);
    on(f.MirrorVertAction, r.mirrorVEnabled && layout, r.mirrorV.value_or(false) && layout);
    on(f.MirrorDiagAction, r.mirrorBothEnabled && layout, r.mirrorBoth.value_or(false) && layout);
    // Needs all three mirrors, while the menu needs just one: with only mirrorHEnabled set, the
    // menu is on and this action off.
    en(f.MirrorAllAction, r.mirrorHEnabled && r.mirrorVEnabled && r.mirrorBothEnabled && layout);
    f.mirrorMenu->menuAction()->setEnabled((r.mirrorHEnabled || r.mirrorVEnabled || r.mirrorBothEnabled) && layout);
    // Flips and turns test envelope alone, so a trajectory's board, where layout is false, still
    // allows them.
    en(f.FlipHorizAction, r.flipHEnabled && !envelope);
    en(f.FlipVertAction, r.flipVEnabled && !envelope);
    en(f.Rotate180Action, r.rotateEnabled && !envelope);
    en(f.Rotate90LeftAction, r.rotateEnabled && !envelope);
    en(f.Rotate90RightAction, r.rotateEnabled && !envelope);
    f.flipRotateMenu->menuAction()->setEnabled(r.flipHEnabled || r.flipVEnabled || r.rotateEnabled);
    en(f.CopyOffsetAction, r.copyOffsetEnabled && layout);
    en(f.editDeleteAction, r.deleteEnabled && !envelope && !trajectory);
}

// The draft, merge, clip and bit optimisation drop-downs (the feather
// drop-down is the bar's, shown with the record), tabs, grouping and the
// clipboard.
void CarvingActionStates::showCarvingOptions()
{
    const bool carvingOptions = !outlineBoard;
    // No value, or one outside 1 to 3, shows the None entry; 2 shows Medium.
    choose("draftCombo", f.draftMenu, r.draftEnabled && carvingOptions,
        !r.draft           ? f.DraftNoneAction
            : r.draft == 1 ? f.DraftSmallAction
            : r.draft == 2 ? f.DraftMediumAction
            : r.draft == 3 ? f.DraftLargeAction
                           : f.DraftNoneAction);
    en(f.EditCutoutAction, (r.minTabsEnabled || r.tabSpacingEnabled || r.tabHeightKindEnabled) && !special);
    en(f.groupAction, r.groupEnabled && !special);
    en(f.editCutAction, r.editEnabled && layout);
    en(f.editCopyAction, r.editEnabled && layout);
    choose("mergeCombo", f.mergeStyleMenu, r.mergeTypeEnabled && carvingOptions,
        r.mergeType == 4       ? f.MergeAdditiveAction
            : r.mergeType == 5 ? f.MergeSubtractiveAction
                               : f.MergeNormalAction);
    choose("clipCombo", f.clipMenu, r.clipTypeEnabled && carvingOptions,
        r.clipType == 1       ? f.ClipInclusiveAction
            : r.clipType == 2 ? f.ClipExclusiveAction
                              : f.ClipNoneAction);
    // An unset level counts as 0. Only the exact steps are matched: 75 shows High, while 60
    // matches none and shows None.
    const int opt = r.optLevel.value_or(0);
    choose("bitOptCombo", f.bitOptMenu, r.optLevelEnabled && carvingOptions,
        opt == 25        ? f.BitOptLowAction
            : opt == 50  ? f.BitOptMedAction
            : opt == 75  ? f.BitOptHighAction
            : opt == 100 ? f.BitOptBestAction
                         : f.BitOptNoneAction);
}

// Outline and region, surfaces, extrusions, sweeps and the editors that
// reshape a carving.
void CarvingActionStates::showShaping()
{
    en(f.outlineAction, r.outlineEnabled && !special);
    on(f.regionAction, r.regionEnabled && !special, r.regionEnabled && r.region);
    en(f.SelectSurfaceAction, r.surfaceEnabled && !special);
    en(f.SelectTextureAction, r.surfaceEnabled && !special);
    en(f.SelectMaterialAction, r.surfaceEnabled && !special);
    en(f.SelectPuffingAction, r.puffEnabled && !special);
    en(f.extrudeAction, r.extrudeEnabled && !special);
    en(f.revolveAction, r.revolveEnabled && !special);
    // No entry is passed, so the drop-down keeps the one it shows. The single sweep actions are
    // set afterwards because choose() gives all entries one state, while the rail has a flag of
    // its own.
    choose("sweepCombo", f.sweepMenu, r.sweepEnabled && !special, nullptr);
    en(f.SweepRoundAction, r.sweepEnabled && !special);
    en(f.SweepCornerAction, r.sweepEnabled && !special);
    en(f.SweepRailAction, r.sweepRailEnabled && !special);
    en(f.tiltToolAction, r.tiltEnabled && !special);
    en(f.VectorGroupAction, r.vectorGroupEnabled && !special);
    en(f.editEnvelopeAction, r.envelopeEnabled && !special);
    en(f.patternTrajectoryAction, r.trajectoryEnabled && !special);
    en(f.bicubicPatchAction, r.bicubicPatchEnabled && !special);
}

// The file commands an editor's board has no use for, the carving's own
// flags and the commands on its bit, profile and patterns.
void CarvingActionStates::showCarvingFlags()
{
    en(f.fileOpenWithNavigationAction, !special);
    en(f.fileOpenWithPreviewAction, !special);
    en(f.fileNewAction, !special);
    // The check needs cutOutSet as well, so a cutOut value not marked as set does not show as
    // checked.
    on(f.cutAction, r.cutOutEnabled && !special, r.cutOutSet && r.cutOut);
    on(f.invertAction, r.invertEnabled && !outlineBoard, r.invert == true);
    on(f.HideCarvingAction, r.hideEnabled && !special, r.hide == true);
    en(f.PlaceTabsAction, r.placeTabEnabled && !special);
    en(f.decorateWithTextAction, r.decorateEnabled && !special);
    en(f.removeTextDecorationAction, r.removeDecorationEnabled && !special);
    en(f.bitAction, r.bitEnabled && !special);
    en(f.profileAction, r.profileEnabled && !special);
    en(f.MakePatternAction, r.makePatternEnabled && !special);
    en(f.pathOffsetAction, r.pathOffsetEnabled && layout);
    en(f.ExtractPatternsAction, r.makePatternEnabled);
}

void CarvingActionStates::showView(BoardWin* canvas)
{
    // With no canvas, or on a profile's or an envelope's board, both drop-downs keep what they
    // showed; a trajectory's board goes on.
    if (!canvas || outlineBoard)
        return;
    const BoardWin::RenderQuality q = canvas->renderQuality();
    pick("renderCombo", f.renderMenu,
        q == BoardWin::High       ? f.glRenderHiAction
            : q == BoardWin::Low  ? f.glRenderLoAction
            : q == BoardWin::Best ? f.glRenderBestAction
                                  : f.glRenderNormAction);
    // The light position is an index into this list, so the order must match it: moving an entry
    // would show the wrong direction.
    const QList<QAction*> lights = {f.topLeftAction, f.topCenterAction, f.topRightAction, f.centerRightAction,
        f.centerLeftAction, f.botLeftAction, f.botCenterAction, f.botRightAction};
    // The position is static in GLWin, so it does not depend on the canvas passed in. A value
    // outside 0 to 7 falls back to the first entry: 3 shows centerRightAction, 9 shows
    // topLeftAction.
    const int pos = GLWin::_lightPos;
    pick("lightingCombo", f.lightingMenu, lights.value(pos >= 0 && pos < 8 ? pos : 0));
}
