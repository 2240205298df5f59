// The main window's side of the property bar: the input toolbar's controls
// driven by the bar's logic, the records the carving commands send, the
// dialog-driven commands, and the actions enabled from what the selection
// allows and from the kind of board shown.
#include "dialogs/carving/VFeatherDialog.h"
#include "dialogs/cut/CutOutDialog.h"
#include "dialogs/property/CarvingDialogCommands.h"
#include "dialogs/property/PropertyPanel.h"
#include "dialogs/property/SnapIntervalDlg.h"
#include "model/board/Board.h"
#include "model/document/DocumentController.h"
#include "model/property/CarvingCommands.h"
#include "model/property/PropertyEdits.h"
#include "shell/mainwindow/CarvingActionStates.h"
#include "widgets/ComboAction.h"
#include "shell/mainwindow/LibraryCommands.h"
#include "shell/mainwindow/MainForm.h"
#include "widgets/FractionEdit.h"
#include "views/gl/GLWin.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCursor>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

// What a property edit asks of the window: its dialogs and editors.
class MainFormCarvingCommands : public CarvingCommands
{
public:
    // The window pointer is borrowed. initPropertyPanel() creates this object with the window
    // itself and keeps it in m_carvingCommands, so it does not outlive the window.
    explicit MainFormCarvingCommands(MainForm* window) : m_window(window) { }

    bool askCopyOffsets(const OffsetRequest& request, std::vector<std::pair<Dim, Dim>>* offsets) override
    {
        return m_window->askCopyOffsets(request, offsets);
    }
    QelPtr<Surface> askSurface(int kind, const Surface& common) override
    {
        return m_window->askSurface(kind, common);
    }
    bool askPuff(const Surface& common, bool metric, PuffAnswer* answer) override
    {
        return m_window->askPuff(common, metric, answer);
    }
    void openProfileEditor(int kind, const QList<Carving*>& carvings) override
    {
        m_window->openProfileEditorOn(kind, carvings);
    }
    // The editors apply their result at OK, as a step of their own.
    void openEnvelopeEditor(Carving* carving) override { m_window->openEnvelopeEditorOn(carving); }
    void openTrajectoryEditor(Carving* carving) override { m_window->openTrajectoryEditorOn(carving); }
    void openBicubicPatchEditor(Carving* carving) override { m_window->openBicubicPatchOn(carving); }
    bool editText(Carving* carving) override { return m_window->decorateWithText(carving); }
    bool savePattern(const Pattern& pattern, const QString& name) override
    {
        return m_window->library()->saveItem(false, pattern, name);
    }
    QString askCategory(const QString& suggestion) override { return m_window->library()->askLibraryCategory(suggestion); }
    // Goes to the window's savePatternToLibrary(), which saves under the given name and category
    // without putting up the save dialog, so several patterns can be stored after one
    // askCategory().
    bool savePatternTo(const Pattern& pattern, const QString& name, const QString& category) override
    {
        return m_window->savePatternToLibrary(pattern, name, category);
    }
    void rescanPatterns() override { m_window->rescanPatternLibrary(); }

private:
    MainForm* m_window;
};

// Hands the toolbar's widgets to the panel, gives the panel its callbacks and wires it to the
// active document. The order matters: m_carvingDialogs takes a reference to the panel, so the
// panel comes first, and the connections further down need both.
void MainForm::initPropertyPanel()
{
    PropertyControls c;
    c.piercedCheckBox = piercedCheckBox;
    c.flattenCheckBox = flattenCheckBox;
    c.conformCheckBox = conformCheckBox;
    c.floorFeatherCheckBox = floorFeatherCheckBox;
    c.autojoinCheckBox = autojoinCheckBox;
    c.carvingDepthLabel = carvingDepthLabel;
    c.carvingLengthLabel = carvingLengthLabel;
    c.carvingAngleLabel = carvingAngleLabel;
    c.carvingSizeLabel = carvingSizeLabel;
    c.carvingDepthUnitLabel = carvingDepthUnitLabel;
    c.carvingLengthUnitLabel = carvingLengthUnitLabel;
    c.carvingSizeUnitLabel = carvingSizeUnitLabel;
    c.carvingDepthBox = carvingDepthBox;
    c.carvingLengthBox = carvingLengthBox;
    c.carvingAngleBox = carvingAngleBox;
    c.carvingWidthBox = carvingWidthBox;
    c.carvingHeightBox = carvingHeightBox;
    c.aspectButton = aspectButton;
    c.featherGroup = FeatherActionGroup;
    c.FeatherNoneAction = FeatherNoneAction;
    c.FeatherEigthInchAction = FeatherEigthInchAction;
    c.FeatherQuarterInchAction = FeatherQuarterInchAction;
    c.FeatherHalfInchAction = FeatherHalfInchAction;
    c.FeatherCustomAction = FeatherCustomAction;
    c.showFeatherChoice = [this](bool enabled, QAction* choice) {
        ComboAction* feather = combo(QStringLiteral("featherCombo"));
        feather->setEnabled(enabled);
        // The entries go with the menu that offers them: an enabled
        // Feather menu of disabled entries offered nothing.
        for (QAction* item : feather->items())
            item->setEnabled(enabled);
        // EmitNever keeps this display update from coming back as if the user had picked a
        // feather.
        feather->setCurrent(int(feather->items().indexOf(choice)), ComboAction::EmitNever);
        feather->makeMenu(true);
        featherMenu->menuAction()->setEnabled(enabled);
        // The menu shows the current choice by its icon, so choice must not be null here.
        featherMenu->menuAction()->setIcon(choice->icon());
    };
    // A widget in a QToolBar is shown and hidden through the action that wraps it, not through the
    // widget itself, hence the search for that action. A control that is not on the toolbar
    // matches nothing and is left alone.
    c.showControl = [this](QWidget* control, bool shown) {
        for (QAction* a : inputToolbar->actions())
            if (inputToolbar->widgetForAction(a) == control)
                a->setVisible(shown);
    };
    // The bar's controls already reach this window's slots (the form's
    // connections), which hand them on.
    m_panel = new PropertyPanel(c, this, false);
    // Returns false on cancel and then leaves the value as it was.
    m_panel->askCustomFeather = [this](double* value) {
        // The value entry pop-up at the mouse pointer.
        QInputDialog dialog(this);
        dialog.setWindowTitle(tr("Feather"));
        dialog.setLabelText(tr("Feather (inches):"));
        dialog.setInputMode(QInputDialog::DoubleInput);
        // Decimals and range go in before the value, because the spin box rounds and clamps a
        // value to the settings it has at that moment. With these, 0.125 is kept whole and 1.5
        // would come in as 1.
        dialog.setDoubleDecimals(3);
        dialog.setDoubleRange(0, 1);
        dialog.setDoubleValue(*value);
        dialog.move(QCursor::pos());
        if (runDialog(dialog) != QDialog::Accepted)
            return false;
        *value = dialog.doubleValue();
        return true;
    };
    // Made before the winChanged connection below, whose handler passes this object to the panel
    // with each document.
    m_carvingCommands = std::make_unique<MainFormCarvingCommands>(this);
    m_carvingDialogs = new CarvingDialogCommands(*m_panel, this);
    // The two signals run in opposite directions: carvingInfoShown brings a record to the actions
    // for display, carvingInfoSent reports a record that went out and may call for a follow-up
    // dialog.
    connect(m_panel, &PropertyPanel::carvingInfoShown, this, &MainForm::showCarvingActions);
    connect(m_panel, &PropertyPanel::carvingInfoSent, this, &MainForm::carvingInfoApplied);
    // A value committed in the property bar hands the keyboard back to the
    // canvas: Delete, Undo and the tool keys act on the drawing again.
    for (QLineEdit* box : std::initializer_list<QLineEdit*>{carvingDepthBox, carvingWidthBox,
             carvingHeightBox, carvingLengthBox, carvingAngleBox})
        connect(box, &QLineEdit::returnPressed, this, &MainForm::focusCanvas, Qt::QueuedConnection);
    // Uses clicked rather than toggled, since setChecked() does not emit clicked: the panel can
    // update a box without moving the focus. The queued connection lets the click's other handlers
    // finish first.
    for (QCheckBox* box : {piercedCheckBox, flattenCheckBox, conformCheckBox, floorFeatherCheckBox})
        connect(box, &QCheckBox::clicked, this, &MainForm::focusCanvas, Qt::QueuedConnection);
    connect(m_carvingDialogs->cutOutDialog()->flipButton, &QPushButton::clicked, this, &MainForm::cutFlip);
    connect(m_carvingDialogs->cutOutDialog()->hideButton, &QPushButton::toggled, this, &MainForm::cutHide);

    // The panel follows the active document: its selection and its edits,
    // undo and redo included.
    connect(this, &MainForm::winChanged, this, [this](BoardWin* canvas) {
        // The previous document's links go first, or its later changes would still refresh a panel
        // that shows another document. Disconnecting a link that was never made does no harm.
        disconnect(m_documentLink);
        disconnect(m_selectionLink);
        DocumentController* doc = canvas ? canvas->document() : nullptr;
        if (doc) {
            m_documentLink
                = connect(doc, &DocumentController::documentChanged, m_panel, &PropertyPanel::refresh);
            m_selectionLink
                = connect(doc, &DocumentController::selectionChanged, m_panel, &PropertyPanel::refresh);
        }
        // The panel gets its new document, or null when no window is left, before updateActions()
        // refreshes it; the other way round it would refresh from the previous one.
        m_panel->setDocument(doc, m_carvingCommands.get());
        updateActions(canvas);
    });
    connect(this, &MainForm::toolChanged, this, [this](int tool) {
        // Tool 19 is the one the panel treats as its trim tool; setAutoJoin() tests for the same
        // number, so the two must change together.
        m_panel->setTrimTool(tool == 19);
        updateActions();
    });
}

// Common way to run a modal dialog: the run function of the carving dialogs is used when one is
// set, otherwise exec(). The null test lets the window run dialogs while m_carvingDialogs does not
// exist.
int MainForm::runDialog(QDialog& dialog)
{
    return m_carvingDialogs && m_carvingDialogs->run ? m_carvingDialogs->run(dialog) : dialog.exec();
}

// The way out for the records built in this window. The record is taken by value because reading
// the controls fills it in. Returns what the panel reports, and false without sending when there
// is no canvas, board or document.
bool MainForm::sendCarvingInfo(CarvingInfo info, bool readControls)
{
    BoardWin* canvas = activeWin();
    // updatingCarvingInfo is set while showCarvingActions() puts the actions into the state of a
    // record. The toggled signals this causes end here instead of becoming new edits.
    if (m_panel->updatingCarvingInfo || !canvas || !canvas->board() || !canvas->document())
        return false;
    // A field that is marked is a request to read its action. For the optional ones, such as
    // invert, the test asks whether a value is present, not whether it is true, so an emplaced
    // false is replaced by the action's state. Without readControls the record's own values are
    // sent.
    if (readControls) {
        // The toggles of the carving and layout actions that the record
        // marks take the actions' states.
        if (info.cutOutSet)
            info.cutOut = cutAction->isChecked();
        if (info.invert)
            info.invert = invertAction->isChecked();
        if (info.hide)
            info.hide = HideCarvingAction->isChecked();
        if (info.vCenterSet)
            info.vCenter = CenterVertAction->isChecked();
        if (info.hCenterSet)
            info.hCenter = CenterHorizAction->isChecked();
        if (info.mirrorH)
            info.mirrorH = MirrorHorizAction->isChecked();
        if (info.mirrorV)
            info.mirrorV = MirrorVertAction->isChecked();
        if (info.mirrorBoth)
            info.mirrorBoth = MirrorDiagAction->isChecked();
    }
    const bool changed = m_panel->sendCarvingInfo(info, readControls);
    // The canvas takes the focus and is updated even when the panel reports no change.
    canvas->setFocus();
    canvas->update(false);
    return changed;
}

void MainForm::focusCanvas()
{
    if (BoardWin* canvas = activeWin())
        canvas->setFocus(Qt::OtherFocusReason);
}

void MainForm::carvingInfoApplied(const CarvingInfo& info)
{
    // Both must hold: a record that switches the cut-out off has cutOutSet too, but must not open
    // the cut-out dialog.
    if (info.cutOutSet && info.cutOut) {
        QPushButton* hide = m_carvingDialogs->cutOutDialog()->hideButton;
        // The button's toggled signal is wired to cutHide(), which would send a further record
        // from inside this one. The earlier blocking state is put back rather than simply cleared.
        const bool blocked = hide->blockSignals(true);
        hide->setChecked(false);
        hide->blockSignals(blocked);
        editCutoutActionActivated();
    }
    // Tests in turn that the record has a feather at all, that it is above zero, and that the
    // panel is waiting for the prompt. A feather of 0 therefore opens no dialog.
    if (info.feather && *info.feather > 0 && m_panel->featherPromptPending) {
        VFeatherDialog dialog(this, "featherDialog", true);
        connect(dialog.flipButton, &QPushButton::clicked, this, &MainForm::featherFlip);
        runDialog(dialog);
    }
}

// Each command starts from a fresh record, so only what fill() touches differs from the defaults
// and one command cannot carry over fields of another.
void MainForm::sendRecord(const std::function<void(CarvingInfo&)>& fill, bool readControls)
{
    CarvingInfo info;
    fill(info);
    sendCarvingInfo(info, readControls);
}

// ---------------------------------------------------------------------------
// The input toolbar's controls and the drop-downs.

void MainForm::carvingDepthChanged()
{
    // Depth is the one control among these slots that needs the panel told which face is active
    // before the change is handled.
    m_panel->face = activeFace();
    m_panel->carvingDepthChanged();
}
void MainForm::carvingWidthChanged()
{
    m_panel->carvingWidthChanged();
}
void MainForm::carvingHeightChanged()
{
    m_panel->carvingHeightChanged();
}
void MainForm::carvingLengthChanged()
{
    m_panel->carvingLengthChanged();
}
void MainForm::carvingAngleChanged()
{
    m_panel->carvingAngleChanged();
}
void MainForm::piercedChanged()
{
    m_panel->piercedChanged();
}
void MainForm::flattenChanged()
{
    m_panel->flattenChanged();
}
void MainForm::conformChanged()
{
    m_panel->conformChanged();
}
void MainForm::floorFeatherChanged()
{
    m_panel->floorFeatherChanged();
}
void MainForm::featherSelected(QAction* action)
{
    m_panel->featherSelected(action);
}

void MainForm::carvingCheckChanged()
{
    m_panel->carvingCheckChanged();
}

void MainForm::mergeStyleSelected(QAction* a)
{
    sendRecord([&](CarvingInfo& i) {
        // An action that matches none of those named falls through to the last value, so the plain
        // entry needs no test of its own. That value is 1 here and 0 in the selectors that follow.
        i.mergeType = a == MergeAdditiveAction ? 4 : a == MergeSubtractiveAction ? 5 : 1;
    });
}

void MainForm::clipSelected(QAction* a)
{
    sendRecord([&](CarvingInfo& i) {
        i.clipType = a == ClipInclusiveAction ? 1 : a == ClipExclusiveAction ? 2 : 0;
    });
}

void MainForm::bitOptSelected(QAction* a)
{
    sendRecord([&](CarvingInfo& i) {
        // The levels rise in steps of 25, from 25 for low to 100 for best, with 0 for any other
        // action.
        i.optLevel = a == BitOptLowAction ? 25
            : a == BitOptMedAction        ? 50
            : a == BitOptHighAction       ? 75
            : a == BitOptBestAction       ? 100
                                          : 0;
    });
}

void MainForm::draftSelected(QAction* a)
{
    sendRecord([&](CarvingInfo& i) {
        i.draft = a == DraftSmallAction ? 1 : a == DraftMediumAction ? 2 : a == DraftLargeAction ? 3 : 0;
    });
}

void MainForm::cutSizeSelected(QAction* a)
{
    sendRecord([&](CarvingInfo& i) {
        i.cutSize = a == CutSize1_16Action ? 1 : 0;
    });
}

// ---------------------------------------------------------------------------
// Carving and layout commands: one record each.

void MainForm::cutPath(bool)
{
    // Only the mark is set; whether the cut-out goes on or off is read from cutAction in
    // sendCarvingInfo().
    sendRecord([](CarvingInfo& i) { i.cutOutSet = true; });
}
void MainForm::carvingInvert(bool)
{
    // emplace() puts a false into the optional merely to mark it; the value that counts comes from
    // invertAction when the controls are read. The mirror commands below work the same way.
    sendRecord([](CarvingInfo& i) { i.invert.emplace(); });
}
void MainForm::carvingHideToggled(bool on)
{
    sendRecord([on](CarvingInfo& i) { i.hide = on; });
}
void MainForm::regionAction_toggled(bool on)
{
    sendRecord([on](CarvingInfo& i) {
        // sendCarvingInfo() has no action to read for the region, so the value travels in the
        // record beside its mark.
        i.regionSet = true;
        i.region = on;
    });
}

void MainForm::cutHide(bool on)
{
    // Reached from the cut-out dialog's hide button, whose state is not read back later, so the
    // record carries it.
    sendRecord([on](CarvingInfo& i) {
        i.cutHiddenSet = true;
        i.cutHidden = on;
    });
    if (BoardWin* canvas = activeWin())
        canvas->update(false);
}

void MainForm::cutFlip()
{
    // The toggle fields carry no target state, only the request to switch, so sending the same
    // record twice is not the same as sending it once.
    sendRecord([](CarvingInfo& i) { i.cutInnerToggle = true; });
    if (BoardWin* canvas = activeWin())
        canvas->update(false);
}

void MainForm::featherFlip()
{
    sendRecord([](CarvingInfo& i) { i.featherFlipToggle = true; });
}
void MainForm::ReverseCutAction_activated()
{
    sendRecord([](CarvingInfo& i) { i.reverseProfileToggle = true; });
}
void MainForm::reverseBit()
{
    sendRecord([](CarvingInfo& i) { i.reverseBitToggle = true; });
}
void MainForm::CenterHorizAction_toggled(bool)
{
    // The slot's argument is not needed: the mark makes sendCarvingInfo() read CenterHorizAction,
    // which already has its new state when toggled is emitted.
    sendRecord([](CarvingInfo& i) { i.hCenterSet = true; });
}
void MainForm::CenterVertAction_toggled(bool)
{
    sendRecord([](CarvingInfo& i) { i.vCenterSet = true; });
}
void MainForm::MirrorHorizAction_toggled(bool)
{
    sendRecord([](CarvingInfo& i) { i.mirrorH.emplace(); });
}
void MainForm::MirrorVertAction_toggled(bool)
{
    sendRecord([](CarvingInfo& i) { i.mirrorV.emplace(); });
}
void MainForm::MirrorDiagonallyAction_toggled(bool)
{
    sendRecord([](CarvingInfo& i) { i.mirrorBoth.emplace(); });
}
void MainForm::AlignBottomsAction_activated()
{
    sendRecord([](CarvingInfo& i) { i.alignBottomsSet = true; });
}
void MainForm::AlignTopsAction_activated()
{
    sendRecord([](CarvingInfo& i) { i.alignTopsSet = true; });
}
void MainForm::AlignLeftsAction_activated()
{
    sendRecord([](CarvingInfo& i) { i.alignLeftsSet = true; });
}
void MainForm::AlignRightsAction_activated()
{
    sendRecord([](CarvingInfo& i) { i.alignRightsSet = true; });
}
void MainForm::AlignHorizMidsAction_activated()
{
    sendRecord([](CarvingInfo& i) { i.alignHorizMidsSet = true; });
}
void MainForm::AlignVertMidsAction_activated()
{
    sendRecord([](CarvingInfo& i) { i.alignVertMidsSet = true; });
}
void MainForm::CenterGroupHorizAction_activated()
{
    sendRecord([](CarvingInfo& i) { i.centerGroupHorizSet = true; });
}
void MainForm::CenterGroupVertAction_activated()
{
    sendRecord([](CarvingInfo& i) { i.centerGroupVertSet = true; });
}
void MainForm::FlipHorizAction_activated()
{
    sendRecord([](CarvingInfo& i) { i.flipHSet = true; });
}
void MainForm::FlipVertAction_activated()
{
    sendRecord([](CarvingInfo& i) { i.flipVSet = true; });
}

// Positive degrees turn to the left: the left command sends 90 and the right one -90.
void MainForm::rotateBy(int degrees)
{
    sendRecord([degrees](CarvingInfo& i) {
        i.rotateBy = degrees;
    });
}
void MainForm::Rotate180Action_activated()
{
    rotateBy(180);
}
void MainForm::Rotate90LeftAction_activated()
{
    rotateBy(90);
}
void MainForm::Rotate90RightAction_activated()
{
    rotateBy(-90);
}

void MainForm::CopyOffsetAction_activated()
{
    sendRecord([](CarvingInfo& i) { i.copyOffsetSet = true; });
}
void MainForm::moveToTop()
{
    sendRecord([](CarvingInfo& i) { i.moveToTopSet = true; });
}
void MainForm::moveToBottom()
{
    sendRecord([](CarvingInfo& i) { i.moveToBottomSet = true; });
}

void MainForm::centerAll()
{
    // Read before the record goes out, since applying it can change these very actions. With only
    // horizontal centring on, both is false and the record turns both on; with both on, it turns
    // both off.
    const bool both = CenterHorizAction->isChecked() && CenterVertAction->isChecked();
    sendRecord(
        [both](CarvingInfo& i) {
            i.hCenterSet = i.vCenterSet = true;
            // These are final values, which is why the record is sent without reading the
            // controls: that step would overwrite them with the actions' old states.
            i.hCenter = i.vCenter = !both;
        },
        false);
}

void MainForm::mirrorAll()
{
    // Only when all three are on does the command switch them off. With two of three on, all is
    // false and the record turns all three on.
    const bool all
        = MirrorHorizAction->isChecked() && MirrorVertAction->isChecked() && MirrorDiagAction->isChecked();
    sendRecord(
        [all](CarvingInfo& i) {
            // Assigning fills the optionals even when the value is false, so a switch-off is still
            // marked as a change to apply.
            i.mirrorH = i.mirrorV = i.mirrorBoth = !all;
        },
        false);
}

// Shared by the commands that differ only in the number: 1 for surface, 2 for texture, 9 for
// material and 7 for puffing. Extrude, revolve and the sweeps send numbers from the same field,
// but with marks of their own instead of surfaceSet.
void MainForm::surfaceKind(int kind)
{
    sendRecord([kind](CarvingInfo& i) {
        i.surfaceSet = true;
        i.surfaceKind = kind;
    });
}
void MainForm::SelectSurfaceAction_activated()
{
    surfaceKind(1);
}
void MainForm::SelectTextureAction_activated()
{
    surfaceKind(2);
}
void MainForm::SelectMaterialAction_activated()
{
    surfaceKind(9);
}
void MainForm::puffing()
{
    surfaceKind(7);
}

void MainForm::extrude()
{
    sendRecord(
        [](CarvingInfo& i) {
            // The field is set together with its mark because the controls are not read for this
            // record.
            i.extrudeSet = i.extrude = true;
            i.surfaceKind = 3;
        },
        false);
}

void MainForm::revolve()
{
    sendRecord(
        [](CarvingInfo& i) {
            i.revolveSet = i.revolve = true;
            i.surfaceKind = 4;
        },
        false);
}

void MainForm::sweepRound()
{
    sendRecord([](CarvingInfo& i) {
        i.sweepSet = true;
        i.surfaceKind = 6;
        // Round sends corner 0 with kind 6, and the corner sweep sends 1 with kind 5; the two
        // fields must stay paired. The rail sweep leaves sweepCorner at the record's default.
        i.sweepCorner = 0;
    });
}

void MainForm::sweepCorner()
{
    sendRecord([](CarvingInfo& i) {
        i.sweepSet = true;
        i.surfaceKind = 5;
        i.sweepCorner = 1;
    });
}

void MainForm::sweepRail()
{
    sendRecord([](CarvingInfo& i) {
        i.sweepSet = true;
        i.surfaceKind = 8;
    });
}

void MainForm::sweepClicked()
{
    ComboAction* sweep = combo(QStringLiteral("sweepCombo"));
    // Triggers the entry the drop-down currently shows, so a click on the button takes the same
    // path as choosing that entry from the menu. With no current entry nothing happens.
    if (QAction* current = sweep->currentItem())
        current->trigger();
}

void MainForm::decorateWithTextActionActivated()
{
    sendRecord([](CarvingInfo& i) { i.decorateSet = true; });
}
void MainForm::removeTextDecorationActionActivated()
{
    sendRecord([](CarvingInfo& i) { i.removeDecorationSet = true; });
}
void MainForm::makePatternActionActivated()
{
    sendRecord([](CarvingInfo& i) { i.makePatternSet = true; });
}
void MainForm::extractPatternsActionActivated()
{
    // Saves patterns into the library; the board stays as it is.
    if (Board* board = activeBoard(nullptr))
        extractPatterns(*board, m_carvingCommands.get());
}
void MainForm::patternTrajectoryActivated()
{
    sendRecord([](CarvingInfo& i) { i.trajectorySet = true; });
}

// ---------------------------------------------------------------------------
// Commands whose values come from a dialog.

Face MainForm::activeFace() const
{
    Board* board = nullptr;
    int face = TopFace;
    // TopFace is the answer whenever there is no canvas, selFace() reports nothing or the face is
    // negative, so callers always get a usable face. The board is there only because selFace()
    // wants somewhere to write it.
    if (BoardWin* canvas = activeWin(); canvas && canvas->selFace(&board, &face) && face >= 0)
        return Face(face);
    return TopFace;
}

void MainForm::selectBit()
{
    // The dialog commands keep the face as a member, so it is set again before each command;
    // otherwise they would work with the face of an earlier one. The commands below do the same.
    m_carvingDialogs->face = activeFace();
    m_carvingDialogs->selectBit();
}

void MainForm::selectProfile()
{
    m_carvingDialogs->face = activeFace();
    m_carvingDialogs->selectProfile();
}

void MainForm::placeTabsActionActivated()
{
    m_carvingDialogs->face = activeFace();
    m_carvingDialogs->placeTabs();
}

void MainForm::editCutoutActionActivated()
{
    // Also reached from carvingInfoApplied() when a record switches a cut-out on, not just from
    // the menu.
    m_carvingDialogs->face = activeFace();
    m_carvingDialogs->editCutout();
}

void MainForm::edgeRout()
{
    m_carvingDialogs->face = activeFace();
    m_carvingDialogs->edgeRout();
    if (BoardWin* canvas = activeWin())
        canvas->update(false);
}

void MainForm::doPathOffset(float distance, QelMath::FilletType fillet)
{
    BoardWin* canvas = activeWin();
    if (!canvas || !canvas->board())
        return;
    // The offset is worked into a complete record from the board, so it is sent without reading
    // the controls.
    sendCarvingInfo(PropertyPanel::pathOffsetRecord(canvas->board(), distance, fillet), false);
}

void MainForm::setSnapInterval()
{
    BoardWin* canvas = activeWin();
    if (!canvas || !canvas->board())
        return;
    // The dialog edits this copy. The interval comes from the canvas but the switches come from
    // the window's actions, and on acceptance each goes back to where it came from.
    SnapIntervalDlg::Options options;
    options.interval = canvas->snapInterval();
    options.snapGrid = snapGridAction->isChecked();
    options.snapEdges = snapEdgeAction->isChecked();
    options.viewGrid = viewGridAction->isChecked();
    options.viewControlPoints = viewControlPtAction->isChecked();
    options.centerGrid = centerGridAction->isChecked();
    // The callback lets the dialog be run through runDialog() like the window's other dialogs.
    if (SnapIntervalDlg::edit(
            *canvas->board(), &options, [this](SnapIntervalDlg& d) { return runDialog(d); })) {
        canvas->setSnapInterval(options.interval);
        viewGridAction->setChecked(options.viewGrid);
        viewControlPtAction->setChecked(options.viewControlPoints);
        centerGridAction->setChecked(options.centerGrid);
        snapGridAction->setChecked(options.snapGrid);
        snapEdgeAction->setChecked(options.snapEdges);
    }
    // Runs whether or not the dialog was accepted, and brings the active and the linked view into
    // line with the toggles.
    updateBoardOptions();
}

// ---------------------------------------------------------------------------
// Actions enabled from the record shown and from the board's kind.

void MainForm::showCarvingActions(const Board* b, const CarvingInfo& r)
{
    BoardWin* canvas = activeWin();
    CarvingActionStates states(*this, b, r);
    states.showSave(canvas);
    // Programmatic check states must not send records back.
    const bool wasUpdating = m_panel->updatingCarvingInfo;
    // The earlier value is restored at the end rather than false, so a call made during another
    // update does not lift that update's guard too soon.
    m_panel->updatingCarvingInfo = true;
    states.showSelection();
    states.showView(canvas);
    showTiltRecord(b, r);
    m_panel->updatingCarvingInfo = wasUpdating;
}

void MainForm::updateActions()
{
    updateActions(activeWin());
}

bool MainForm::autoJoin() const
{
    return m_panel->autoJoin;
}

void MainForm::setAutoJoin(bool on)
{
    m_panel->autoJoin = on;
    // With the trim tool chosen the actions are refreshed at once, rather than at the next change
    // of tool or document.
    if (m_tool == 19)
        updateActions();
}

void MainForm::followViewOptions(const BoardWin* canvas)
{
    // The toggles show the view's own options; being set here, they must
    // not write them back.
    if (!canvas)
        return;
    const BoardWin::Options o = canvas->getOptions();
    const bool was = m_restoringViewActions;
    // Makes updateBoardOptions() return at once while the toggles change. The old value is put
    // back afterwards so that nested calls keep the guard.
    m_restoringViewActions = true;
    // The wood texture is not among these because it goes the other way: takeTextureOption() gives
    // a new view the window's choice.
    const std::pair<QAction*, bool> toggles[] = {{glPerspectiveAction, o.perspective}, {viewLinesAction, o.lines},
        {viewGridAction, o.grid}, {viewControlPtAction, o.controlPoints}, {hideConnectedAction, o.hideConnected},
        {snapGridAction, o.snapGrid}, {centerGridAction, o.centerGrid}, {viewLabelsAction, o.labels}};
    for (const auto& [action, on] : toggles)
        if (action->isChecked() != on)
            action->setChecked(on);
    m_restoringViewActions = was;
}

// Brings the toggles, the property bar and the enabled actions into line with the given canvas,
// which may be null when no window is open. Later steps override earlier ones, so the order of the
// calls is part of the result.
void MainForm::updateActions(BoardWin* canvas)
{
    followViewOptions(canvas);
    Board* b = canvas ? canvas->board() : nullptr;
    // Without a board there is nothing to refresh from, so an empty record is shown in its place.
    if (canvas && b)
        m_panel->refresh();
    else
        m_panel->showCarvingInfo(nullptr, CarvingInfo());

    const bool view = canvas != nullptr;
    // No board counts as ordinary. That does not enable the drawing tools without a window,
    // because those lines also ask for view.
    const bool ordinary = !b || !(b->profileBoard || b->envelopeBoard || b->trajectoryBoard);
    const bool envelope = b && b->envelopeBoard;
    const bool trajectory = b && b->trajectoryBoard;
    const bool fullView = ordinary || trajectory;
    // A profile board has fullView false but outlineTools true: it keeps the line and arc tools
    // and loses the turning and lighting ones. A trajectory board is the reverse, and an envelope
    // board has neither.
    const bool outlineTools = (ordinary || (b && b->profileBoard)) && !envelope && !trajectory;
    const bool rotary = b && b->rotary && !envelope && !trajectory;
    auto all = [](std::initializer_list<QAction*> actions, bool enabled) {
        for (QAction* a : actions)
            a->setEnabled(enabled);
    };
    // The test of b must come first: a board exists only if there is a canvas, so it also guards
    // the calls on canvas that follow.
    all({fileSaveAction}, b && canvas->document() && canvas->document()->isModified() && ordinary);
    all({fileSaveAsAction, fileUploadAction, boardSettingsAction, importTracingImageAction},
        view && ordinary);
    all({fileCloseAction, filePrintAction, editSelectAllAction, viewLinesAction, viewGridAction,
            viewControlPtAction, snapGridAction, centerGridAction, snapEdgeAction, viewLabelsAction,
            autoRenderAction, setSnapIntervalAction, pointerToolAction, magnifyToolAction, panToolAction,
            addVertexToolAction, lightingMenu->menuAction(), renderMenu->menuAction()},
        view);
    all({dumpConstraintsAction}, b != nullptr);
    updatePasteAction();
    all({glLightingAction, glPerspectiveAction, rotateToolAction, patternToolAction, combo("frontFaceCombo"),
            frontFaceAction, frontFaceCWAction, frontFaceCCWAction, isoFrontAction, squareBoardAction,
            topLeftAction, topCenterAction, topRightAction, centerRightAction, centerLeftAction,
            botLeftAction, botCenterAction, botRightAction, glRenderNormAction, glRenderLoAction,
            glRenderHiAction, glRenderBestAction, combo("lightingCombo"), combo("renderCombo")},
        view && fullView);
    all({hideConnectedAction}, view && !envelope);
    // A rotary board swaps one command for another: edge routing goes off here and the look-at
    // tool comes on in the next line.
    all({edgeRoutAction}, view && ordinary && !rotary);
    all({lookAtToolAction}, view && rotary && ordinary);
    all({rectangleToolAction, circleToolAction, ovalToolAction, squareToolAction, drillToolAction,
            keyholeToolAction, textToolAction, routeToolAction, combo("rectangleCombo"),
            combo("rearFaceCombo"), rearFaceAction, rearFaceCWAction, rearFaceCCWAction, rearFace180Action,
            combo("glTextureCombo"), woodTextureAction, lithoTextureAction, noTextureAction},
        view && ordinary);
    all({segmentsToolAction, connectedToolAction, bezierToolAction, smartBezierToolAction, arcToolAction,
            trimToolAction, attachToolAction, breakToolAction, removeAttachToolAction, combo("lineCombo"),
            combo("circleCombo")},
        view && outlineTools);
    // Only a trajectory board loses these, so an envelope board can still have its vertices edited
    // although the outline tools above are off for it.
    all({changeToLineToolAction, changeToArcToolAction, changeToSplineToolAction, horizontalToolAction,
            verticalToolAction, removeVertexToolAction, makeTangentToolAction},
        view && !trajectory);
    all({patternStoreAction, homepageAction}, true);
    // The document under an open editor stays until the editor closes.
    if (editorOpen())
        fileCloseAction->setEnabled(false);
    // Undo and redo follow the view's own undo stack.
    setUndoState(b ? b->undoStack() : nullptr);
}
