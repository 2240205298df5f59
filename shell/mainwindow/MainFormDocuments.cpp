// The main window's document windows made for boards: one window per
// project (a rotary board gets a split window with a read-only turned view)
// with its canvas in the window's view options and shading; which window is
// active, tabs or workspace and closing are DocumentWindows'; the file
// commands are handed to the document commands.
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/document/DocumentController.h"
#include "shell/core/project/ProjectOpen.h"
#include "patterneditor/ui/editor/PatternEditor.h"
#include "patterneditor/ui/imports/AImportDialog.h"
#include "shell/core/startup/CollectionInstall.h"
#include "shell/link/OpenRequests.h"
#include "shell/mainwindow/DocumentCommands.h"
#include "shell/mainwindow/MainForm.h"
#include "shell/mainwindow/BoardShading.h"
#include "widgets/PromptToSaveDlg.h"
#include "text/ui/TextDialog.h"
#include "views/area/ViewArea.h"
#include "views/board/BoardWin.h"
#include "views/board/RotaryBoardWin.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QSplitter>
#include <QStackedLayout>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// ---------------------------------------------------------------- windows

BoardWin* MainForm::activeWin() const
{
    // An open editor's canvas stands in for the document's. (No windows
    // once the main window is going.)
    BoardWin* canvas = m_windows ? ViewManager::canvasOf(m_windows->activeArea()) : nullptr;
    // A canvas that reports a surrogate is replaced by it here, so everything that goes through
    // activeWin(), from the view options to the carving records, acts on the surrogate. A null
    // canvas passes through as null, and callers must test for it.
    return canvas && canvas->surrogate() ? canvas->surrogate() : canvas;
}

BoardWin* MainForm::slaveWin() const
{
    // An editor's canvas has no linked view.
    if (editorOpen() || !m_windows)
        return nullptr;
    // The lookup starts from the active area rather than from activeWin(). Callers must allow for
    // null: applyOptions() returns on it and applyShading() passes over it.
    return ViewManager::canvasOf(m_windows->views().getSlaveView(m_windows->activeArea()));
}

bool MainForm::labelsOn() const
{
    return viewLabelsAction->isChecked();
}

// Writes board and face only while the text dialog is visible. On a null result both keep whatever
// the caller had in them, so test the result before using either. Both pointers must be valid.
const SplineData* MainForm::textPreview(Board** board, int* face) const
{
    if (!m_textDialog || !m_textDialog->isVisible())
        return nullptr;
    *board = m_textDialog->centerPixel.board;
    *face = int(m_textDialog->centerPixel.face);
    return m_textDialog->preview();
}

void MainForm::applyOptions(BoardWin* canvas)
{
    if (!canvas)
        return;
    // Starts from the canvas's present options and overwrites those that have a toggle, so
    // whatever else the options hold survives the round trip.
    BoardWin::Options o = canvas->getOptions();
    o.texture = woodTextureAction->isChecked();
    o.perspective = glPerspectiveAction->isChecked();
    o.lines = viewLinesAction->isChecked();
    o.grid = viewGridAction->isChecked();
    o.controlPoints = viewControlPtAction->isChecked();
    o.hideConnected = hideConnectedAction->isChecked();
    o.snapGrid = snapGridAction->isChecked();
    o.centerGrid = centerGridAction->isChecked();
    o.snapEdge = snapEdgeAction->isChecked();
    o.labels = viewLabelsAction->isChecked();
    canvas->setOptions(o);
}

void MainForm::updateBoardOptions()
{
    // followViewOptions() holds this flag while it sets the toggles one by one. Without the
    // return, a half-updated set of toggles could be written into the view they are meant to show.
    if (m_restoringViewActions)
        return;
    applyOptions(activeWin());
    applyOptions(slaveWin());
    applyShading();
    if (BoardWin* c = activeWin())
        c->scheduleDraw();
}

void MainForm::applyShading()
{
    BoardWin* active = activeWin();
    if (!active)
        return;
    BoardWin* linked = slaveWin();
    // Shaders need a drawing context: views not yet drawn keep theirs.
    const auto ready = [](BoardWin* w) { return w && w->isValid() && w->context(); };
    // One choice is made from the active board and then applied to both views. The version goes in
    // as 0 while the active view has no context to ask, so the choice can be made before the first
    // draw.
    const BoardShading s
        = chooseBoardShading(active->board(), lithoTextureAction->isChecked(), woodTextureAction->isChecked(),
                             linked != nullptr, ready(active) ? active->getGLVersion() : 0.f, &QelSettings::texturePath);
    for (BoardWin* w : {active, linked}) {
        if (!ready(w))
            continue;
        // Shader calls act on the current context, so each view's own is made current first. The
        // cases end in break, not return, so that doneCurrent() below is always reached.
        w->makeCurrent();
        // Lithophane and Laminate configure the active view alone and RotaryLaminate the linked
        // view alone; the other view is not touched in those cases. None switches the shader off
        // in both.
        switch (s.kind) {
        case BoardShading::Lithophane:
            if (w == active)
                w->configureLithopaneShader(s.thickness);
            break;
        case BoardShading::Laminate:
            if (w == active)
                w->configureLaminateShader(s.top, s.core, s.depth1, s.depth2);
            break;
        case BoardShading::RotaryLaminate:
            if (w == linked)
                w->configureRotaryLaminateShader(s.top, s.core, s.radius, s.depth1, s.depth2);
            break;
        case BoardShading::None:
            w->disableShader();
            break;
        }
        w->doneCurrent();
    }
    // Without a shader both views show the top layer's wood as a picture.
    QPixmap top;
    // The load comes last in the condition, so the picture is read only when it will be used; if
    // it fails, the views keep the picture they have. This loop does not ask ready(), so a view
    // not yet drawn gets the picture too.
    if (s.kind == BoardShading::None && active->board() && !active->board()->hasTracingImage && !s.topTexture.isEmpty()
        && top.load(s.topTexture))
        for (BoardWin* w : {active, linked})
            if (w)
                w->setTexturePixmap(top);
}

// Builds the window, registers its areas, puts the canvas in the master area and hands the window
// over still hidden; showing it is the caller's step. For a split window the turned view comes
// back through rotary without a board and not yet set into its area, which createWin() completes.
BoardWin* MainForm::makeDocumentWindow(Board* board, const QString& fileName, bool split, RotaryBoardWin** rotary)
{
    // An empty name only changes what is displayed: the canvas is still given the empty fileName
    // below. A path such as "/work/oak.x" names the widgets in full, while the title shows
    // "oak.x".
    const QString windowName = fileName.isEmpty() ? tr("Untitled Project") : fileName;
    const QString label = QFileInfo(windowName).fileName();
    // Kept in a local because constData() points into this array, which must outlive the
    // constructor calls that take the pointer.
    const QByteArray name = windowName.toUtf8();

    QWidget* window = nullptr;
    ViewArea* master = nullptr;
    ViewArea* slave = nullptr;
    if (split) {
        auto* splitter = new QSplitter(Qt::Horizontal);
        master = new ViewArea(splitter, name.constData());
        slave = new ViewArea(splitter, name.constData());
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 1);
        window = splitter;
        m_windows->views().addView(splitter, master, slave);
    } else {
        master = new ViewArea(nullptr, name.constData());
        window = master;
        m_windows->views().addView(master);
    }
    window->setWindowTitle(label);
    // Kept (hidden) by the main window until a holder takes it.
    window->setParent(this);
    window->hide();

    auto* canvas = new BoardWin(master, name.constData());
    canvas->setHost(this);
    // Only the active canvas ends what it was drawing when the tool changes.
    connect(this, &MainForm::toolChanged, canvas, [this, canvas](int tool) {
        // activeWin() is asked at each signal, not once at connect time. While an editor's canvas
        // stands in, the document's canvas is not the active one and is not told. The canvas is
        // also the connection's context, so Qt drops the connection when it is destroyed.
        if (activeWin() == canvas)
            canvas->toolChanged(tool);
    });
    if (slave && rotary) {
        *rotary = new RotaryBoardWin(slave, name.constData());
        (*rotary)->setReadOnly(true);
    }
    canvas->setBoard(board);
    canvas->setFileName(fileName);
    master->setChild(canvas, canvas);
    // A change in a background document must not alter the save action, which speaks for the
    // active one. When another window becomes active, updateActions() sets the action afresh from
    // that document.
    connect(canvas->document(), &DocumentController::modifiedChanged, this, [this, canvas](bool modified) {
        if (canvas == activeWin())
            fileSaveAction->setEnabled(modified);
    });
    m_windows->adopt(window);
    return canvas;
}

void MainForm::createWin(std::unique_ptr<Board> owned, const QImage* image, const QString& fileName)
{
    if (!owned)
        return;
    // The unique_ptr gives the board up here; from now on the raw pointer travels to the canvas
    // through makeDocumentWindow().
    Board* board = owned.release();
    const QString unit = board->measureSystem == Centimeters ? tr("cm") : tr("in");
    carvingDepthUnitLabel->setText(unit);
    carvingSizeUnitLabel->setText(unit);
    // An empty length unit label stays empty; the unit is replaced only where one is already
    // showing.
    if (!carvingLengthUnitLabel->text().isEmpty())
        carvingLengthUnitLabel->setText(unit);

    QelSettings settings;
    // The fallback -1 means nothing is stored, and the board then keeps its own value. With a
    // stored spacing of 4 and no stored height, defaultTabSpacing becomes 4 and defaultTabHeight
    // is left alone.
    const int tabs = settings.readNumEntry(QStringLiteral("defaultMinimumTabs"), -1);
    const int spacing = settings.readNumEntry(QStringLiteral("defaultTabSpacing"), -1);
    const int height = settings.readNumEntry(QStringLiteral("defaultTabHeight"), -1);
    if (tabs != -1)
        board->defaultMinimumTabs = uint16_t(tabs);
    if (spacing != -1)
        board->defaultTabSpacing = uint16_t(spacing);
    if (height != -1)
        board->defaultTabHeight = height;
    // Set before the window is made, because both applyShading() and the wood step below look at
    // hasTracingImage and leave the wood picture off such a board.
    if (image) {
        board->tracingImage = *image;
        board->hasTracingImage = true;
    }

    // Stays null unless the board is rotary; the steps for the linked view below depend on that.
    RotaryBoardWin* rotary = nullptr;
    BoardWin* canvas = makeDocumentWindow(board, fileName, board->rotary, &rotary);
    takeTextureOption(canvas);
    if (rotary) {
        rotary->setBoard(board);
        takeTextureOption(rotary);
        m_windows->views().getSlaveView(canvas->area())->setChild(rotary, rotary);
        // The turned view redraws whenever the master's document has finished rendering, which
        // keeps the two in step.
        connect(canvas->document(), &DocumentController::renderFinished, rotary, &RotaryBoardWin::doDrawScene);
    }
    // Made active, the window's toggles follow the new view; the wood the
    // board names replaces the default one; then the grid and snap options
    // stored for board canvases apply.
    m_windows->show(m_windows->views().getWidget(canvas->area()));
    // The cast gives both list entries the same type, which the braced list needs; a null rotary
    // stays null and is skipped.
    if (!board->skinTexture.isEmpty() && !board->hasTracingImage)
        for (BoardWin* w : {canvas, static_cast<BoardWin*>(rotary)})
            if (w)
                w->setWood(board->skinTexture);
    setBoardWinOptions();
}

void MainForm::takeTextureOption(BoardWin* canvas)
{
    // A new view keeps its own defaults (outlines and labels on) but for the
    // wood, which the window's texture choice decides.
    BoardWin::Options o = canvas->getOptions();
    o.texture = woodTextureAction->isChecked();
    canvas->setOptions(o);
}

// First half of a two-step creation: the window is built and adopted but stays hidden until
// finishCreateBoardWin(). It is never split, even for a rotary board.
BoardWin* MainForm::startCreateBoardWin(Board* board, const QString& fileName)
{
    if (!board)
        return nullptr;
    return makeDocumentWindow(board, fileName, false, nullptr);
}

void MainForm::finishCreateBoardWin(BoardWin* canvas)
{
    QWidget* window = canvas && canvas->area() ? m_windows->views().getWidget(canvas->area()) : nullptr;
    // Drops a canvas without a window, a window that DocumentWindows does not report as created,
    // and one already in its list, so a window already listed is not shown or given its options a
    // second time.
    if (!window || !m_windows->created(window) || m_windows->list().contains(window))
        return;
    takeTextureOption(canvas);
    m_windows->show(window);
    setBoardWinOptions();
}

void MainForm::setActiveWin(BoardWin* canvas)
{
    m_windows->setActive(canvas);
}

void MainForm::toggleTabView(bool on)
{
    m_windows->setTabView(on);
}

void MainForm::fileClose()
{
    m_windows->closeCurrent();
}

bool MainForm::fileOpen(const QString& path, bool maximize)
{
    return m_documents->fileOpen(path, maximize);
}

void MainForm::fileNew()
{
    m_documents->fileNew();
}

bool MainForm::compile(const QString& path)
{
    return m_documents->compile(path);
}
