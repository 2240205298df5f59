// The main window's board dialogs and docks: the carving list, the live
// path offset, board settings, the tilt panel, copy offsets, surfacing and
// the samples window.
#include "dialogs/board/BoardSettingsDialog.h"
#include "dialogs/board/VezozOvEridDialog.h"
#include "dialogs/carving/CarvTiltDialog.h"
#include "dialogs/carving/SurfaceDialog.h"
#include "dialogs/layout/OffsetDialog.h"
#include "dialogs/layout/PathOffsetDialog.h"
#include "dialogs/property/PropertyPanel.h"
#include "dialogs/samples/SamplesDialog.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/document/DocumentController.h"
#include "model/property/CarvingInfo.h"
#include "library/collection/MaterialsSeed.h"
#include "library/ui/browser/ColWidget.h"
#include "foundation/messages/QelMessageBox.h"
#include "dialogs/lists/CarvList.h"
#include "dialogs/lists/VCarvListDialog.h"
#include "shell/mainwindow/MainForm.h"
#include "relief/ui/PuffDialog.h"
#include "relief/surface/PuffSurface.h"
#include "model/carving/Carving.h"
#include "views/area/ViewArea.h"
#include "views/board/BoardWin.h"
#include "views/gl/GlApi.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QScopeGuard>
#include <cmath>

// The carving list: made once, in the left dock area, following the active
// board window; the command shows or hides it.
void MainForm::carvListAction_activated()
{
    if (!m_carvList) {
        m_carvList = new CarvListDialog(this, "CarvListDialog");
        addDockWidget(Qt::LeftDockWidgetArea, m_carvList);
        m_carvList->hide();
        connect(this, &MainForm::winChanged, m_carvList->list(), &CarvList::setBoardWin);
        m_carvList->list()->setBoardWin(activeWin());
    }
    m_carvList->setVisible(!m_carvList->isVisible());
}

// The live path offset on the active board's selection. The dialog owns
// the host that applies its offsets to that board's document, so that a
// later change of the active window never redirects its undo.
void MainForm::pathOffset()
{
    BoardWin* win = activeWin();
    if (!win || !win->document())
        return;
    auto* host = new DocumentPathOffset(win->document());
    auto* dialog = new PathOffsetDialog(host, this);
    host->setParent(dialog);
    dialog->start();
}

// ---------------------------------------------------------------------------
// Board settings: the dialog is made once and preloaded from the active
// board at every run; an accepted run is one undo step "Resize Board" that
// holds the wood, finish, bit and scan settings as well as the new size.

namespace {

// The settings of a board that the board settings change besides its size.
struct BoardLook
{
    QString skin, core;
    double transition1 = 0, transition2 = 0;
    int finish = 0;
    Bit* patternBit = nullptr;
    int partOff = 0;
    int scanFilterSteps = 0;
    bool conformToScan = false;
    Pattern scanPattern;

    static BoardLook of(const Board& b)
    {
        return {b.skinTexture, b.coreTexture, b.transitionDepth1, b.transitionDepth2, b.finish,
                b.patternBit, b.partOffDepth, b.scanFilterSteps, b.conformToScan, b.scanPattern};
    }
    void applyTo(Board& b) const
    {
        b.skinTexture = skin;
        b.coreTexture = core;
        b.transitionDepth1 = transition1;
        b.transitionDepth2 = transition2;
        b.finish = finish;
        b.setPatternBit(patternBit);
        b.partOffDepth = partOff;
        b.scanFilterSteps = scanFilterSteps;
        b.conformToScan = conformToScan;
        b.scanPattern = scanPattern;
    }
};

// The undo record of a settings change: the board, the new settings and
// the old ones. The events of a board's stack never outlive the board.
class BoardLookEvent : public UndoEvent
{
public:
    BoardLookEvent(UndoTarget* target, Board* board, BoardLook now, BoardLook before)
        : UndoEvent(target, 0), board(board), now(std::move(now)), before(std::move(before))
    {
    }
    Board* board;
    BoardLook now, before;
};

class BoardLookTarget : public UndoTarget
{
public:
    bool undo(UndoEvent* event, bool redo) override
    {
        auto* e = static_cast<BoardLookEvent*>(event);
        (redo ? e->now : e->before).applyTo(*e->board);
        e->board->undoChanged = true;
        return true;
    }
};

BoardLookTarget& lookTarget()
{
    static BoardLookTarget target;
    return target;
}

// Applies new settings and size to the board inside an open step; true
// when the size changed. A board made thinner than a carving (or a bit
// that reaches less) says so, as a carving placed too deep does.
bool applyBoardSettings(Board& board, const BoardLook& look, MeasureSystem ms, int upm, int width, int height,
                        int thickness)
{
    const QList<Carving*> deepBefore = board.carvingsTooDeep();
    const BoardLook before = BoardLook::of(board);
    look.applyTo(board);
    if (Undo* undo = board.undoStack())
        undo->add(new BoardLookEvent(&lookTarget(), &board, look, before), true);
    const int w = board.faceWidth(TopFace), h = board.faceHeight(TopFace), t = board.faceThickness(TopFace);
    const int oldUpm = board.upm;
    const MeasureSystem oldMs = board.measureSystem;
    board.resize(ms, upm, width, height, thickness, true);
    const bool changed = w != board.faceWidth(TopFace) || h != board.faceHeight(TopFace)
        || t != board.faceThickness(TopFace) || oldUpm != board.upm || oldMs != board.measureSystem;
    if (changed)
        board.fixConstraints();
    for (Carving* c : board.carvingsTooDeep())
        if (!deepBefore.contains(c)) {
            board.postNotice(Carving::maxDepthNotice());
            break;
        }
    return changed;
}

} // namespace

BoardSettingsDialog* MainForm::boardSettingsDialog()
{
    if (!m_boardSettings)
        m_boardSettings = new BoardSettingsDialog(this, "BoardSettingsDialog", true);
    return m_boardSettings;
}

void MainForm::boardSettings()
{
    BoardWin* win = activeWin();
    Board* board = win ? win->board() : nullptr;
    DocumentController* doc = win ? win->document() : nullptr;
    if (!board || !doc)
        return;
    if (board->hasTracingImage) {
        QelMessageBox::information(this, tr("Custom Board"),
            tr("This board was constructed using \"ImportTracingImage\" No modifications may be made"));
        return;
    }
    const double perInch = board->unitsPerInch > 0 ? board->unitsPerInch : 1;
    if (board->scanBoard) {
        VezozOvEridDialog d(this, board->scanSource);
        d.setConform(board->conformToScan);
        d.setDepth(board->faceThickness(TopFace) / perInch);
        d.setFilterSteps(board->scanFilterSteps);
        d.setWidthLabel(board->faceWidth(TopFace) / perInch);
        d.setHeightLabel(board->faceHeight(TopFace) / perInch);
        if (runDialog(d) == QDialog::Accepted) {
            BoardLook look = BoardLook::of(*board);
            look.scanFilterSteps = d.filterSteps();
            look.conformToScan = d.conform();
            look.scanPattern = d.smoothedPattern;
            const int thickness = int(std::floor(d.depth() * perInch + 0.5));
            doc->edit(tr("Resize Board"), [&] {
                applyBoardSettings(*board, look, board->measureSystem, board->upm, board->faceWidth(TopFace),
                                   board->faceHeight(TopFace), thickness);
                return true;
            });
        }
        doc->requestRender();
        return;
    }

    BoardSettingsDialog* d = boardSettingsDialog();
    d->setBoard(board, board->finish);
    // The window keeps the dialog between runs, not the board: the board
    // may be closed (and freed) before the next run.
    const auto letGo = qScopeGuard([d] { d->setBoard(nullptr, 0); });
    d->keepResolution = true;
    d->measureSystem = board->measureSystem == Centimeters ? 1 : 0;
    d->unitsPerMeasure = board->upm;
    d->width = board->faceWidth(TopFace);
    d->height = board->faceHeight(TopFace);
    d->depth = board->faceThickness(TopFace);
    d->partOffRadius = board->partOffDepth;
    d->patternBit = board->reliefBit();
    if (runDialog(*d) != QDialog::Accepted) {
        win->scheduleDraw();
        return;
    }
    BoardLook look = BoardLook::of(*board);
    look.skin = d->surfaceTexture;
    look.core = d->coreTexture;
    look.transition1 = d->transitionDepth1();
    look.transition2 = d->transitionDepth2();
    look.finish = d->finishComboBox->currentIndex();
    if (Bit* bit = d->getBit(d->patBitBox->currentText(), nullptr))
        look.patternBit = bit;
    look.partOff = d->partOffRadius;
    if (d->defaultCheckBox->isChecked()) {
        QelSettings settings;
        settings.setDefaultTexture(look.skin);
        settings.setDefaultFinish(look.finish);
    }
    const MeasureSystem ms = d->measureSystem == 1 ? Centimeters : Inches;
    // The view shows the new wood (when its picture loads) and finish.
    win->setWood(look.skin);
    win->setSurfaceProperties(look.finish);
    doc->edit(tr("Resize Board"), [&] {
        applyBoardSettings(*board, look, ms, d->unitsPerMeasure, d->width, d->height, d->depth);
        return true;
    });
    // The views show the new size, fitted afresh but turned as they were;
    // the bar its units.
    updateBoardOptions();
    updateActions();
    if (ViewArea* area = win->area()) {
        const Quat turned = win->trackball().rotation();
        area->resetView();
        win->trackball().setRotation(turned);
    }
    win->scheduleDraw();
}

// ---------------------------------------------------------------------------
// The tilt panel: made when the tilt tool is first chosen, shown near the
// bottom left of the window, hidden as soon as another tool is chosen.

CarvTiltDialog* MainForm::tiltDialog() const
{
    return m_tiltDialog;
}

void MainForm::showTilt()
{
    if (!m_tiltDialog) {
        m_tiltDialog = new CarvTiltDialog(this);
        connect(m_tiltDialog, &CarvTiltDialog::aboutToClose, this, &MainForm::tiltClosing);
        connect(m_tiltDialog, &CarvTiltDialog::tiltChanged, this, &MainForm::tiltChanged);
    }
    disconnect(m_tiltToolLink);
    m_tiltToolLink = connect(this, &MainForm::toolChanged, this, [this](int tool) {
        if (toolActionGroup->actions().value(tool) != tiltToolAction)
            hideTilt();
    });
    if (BoardWin* canvas = activeWin()) {
        canvas->setShowTilt(true);
        canvas->scheduleDraw();
    }
    m_tiltDialog->adjustSize();
    m_tiltDialog->move(x() + width() * 2 / 100, y() + height() * 92 / 100 - m_tiltDialog->height());
    m_tiltDialog->show();
    // The panel starts from the selection's tilt.
    if (m_panel)
        m_panel->refresh();
}

void MainForm::hideTilt()
{
    disconnect(m_tiltToolLink);
    if (m_tiltDialog)
        m_tiltDialog->hide();
    if (BoardWin* canvas = activeWin()) {
        canvas->setShowTilt(false);
        canvas->scheduleDraw();
    }
}

void MainForm::tiltClosing()
{
    // Closing the panel goes back to the pointer tool, which hides it.
    pointerToolAction->trigger();
    hideTilt();
}

void MainForm::tiltChanged()
{
    if (!m_tiltDialog || m_tiltUpdating)
        return;
    CarvingInfo info;
    CarvingInfo::TiltAngles& tilt = info.tilt.emplace();
    tilt.hTilt = m_tiltDialog->horizontalTilt();
    tilt.vTilt = m_tiltDialog->verticalTilt();
    tilt.fallThrough = m_tiltDialog->clipBottom();
    sendCarvingInfo(info, true);
}

void MainForm::showTiltRecord(const Board* board, const CarvingInfo& info)
{
    if (!m_tiltDialog)
        return;
    const bool special = board && (board->profileBoard || board->envelopeBoard || board->trajectoryBoard);
    if (info.tiltEnabled && !special) {
        // Showing the selection's values must not send them back.
        m_tiltUpdating = true;
        const CarvingInfo::TiltAngles tilt = info.tilt.value_or(CarvingInfo::TiltAngles());
        m_tiltDialog->init(tilt.hTilt, tilt.vTilt, tilt.fallThrough);
        m_tiltUpdating = false;
    } else if (m_tiltDialog->isVisible()) {
        hideTilt();
    }
}

// ---------------------------------------------------------------------------
// The board's dialog-driven commands: copy offsets and surfaces.

bool MainForm::askCopyOffsets(const CarvingCommands::OffsetRequest& request,
                              std::vector<std::pair<Dim, Dim>>* offsets)
{
    return OffsetDialog::ask(request, activeBoard(nullptr), offsets, this, [this](QDialog& d) { return runDialog(d); });
}

QelPtr<Surface> MainForm::askSurface(int kind, const Surface& common)
{
    // A user without a materials collection gets the installed seed (an
    // existing file, readable or not, is left alone: the dialog says what
    // is wrong with it).
    QString error;
    if (!library::ensureMaterials(ColWidget::materialsFile(), ColWidget::dataFolder(), &error))
        qWarning("%s", qPrintable(error));
    return SurfaceDialog::ask(kind, common, this, [this](QDialog& d) { return runDialog(d); });
}

bool MainForm::askPuff(const Surface& common, bool metric, CarvingCommands::PuffAnswer* answer)
{
    // The answer is used after this returns: the dialog lives as long as it.
    std::shared_ptr<PuffDialog> dialog(new PuffDialog(this, metric, "puffDialog", true),
                                       [](PuffDialog* d) { d->deleteLater(); });
    // The caller holds the common surface counted; the dialog only reads it.
    dialog->setSurface(QelPtr<Surface>(const_cast<Surface*>(&common)));
    if (runDialog(*dialog) != QDialog::Accepted)
        return false;
    answer->none = dialog->profile() == PuffDialog::NoPuff;
    answer->surfaceFor = [dialog](Carving* c) -> QelPtr<Surface> {
        // Always a new surface, never the carving's own changed in place:
        // the change must be a step that undo can take back.
        QelPtr<PuffSurface> puff = dialog->surface(nullptr);
        puff->setRegion(c->surfaceRegion(), true);
        return QelPtr<Surface>(puff.data());
    };
    return true;
}

// ---------------------------------------------------------------------------
// The samples window: one per call, deleting itself on close; a chosen
// sample opens as a project.

void MainForm::showSamples(const QDir& folder)
{
    QDir dir(folder);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    // A window of its own (the main window only owns it, so that it goes
    // with the program).
    auto* samples = new SamplesDialog(this, dir, [this](const QString& path) { return fileOpen(path, false); });
    samples->resize(300, 250);
    samples->setMaximumSize(600, 800);
    samples->setWindowTitle(tr("Sample Projects"));
    samples->show();
}
