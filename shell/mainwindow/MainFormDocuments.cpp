// The main window's document windows: one window per project (a rotary
// board gets a split window with a read-only turned view), tabs or a
// workspace, closing with deferred deletion, the Window menu's documents,
// and the file commands handed to the document commands.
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

namespace {

QList<BoardWin*> canvasesIn(QWidget* window)
{
    return window ? window->findChildren<BoardWin*>() : QList<BoardWin*>();
}

} // namespace

// ---------------------------------------------------------------- windows

QWidget* MainForm::documentWindow(QWidget* w) const
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
        return sub->widget();
    return w;
}

QList<QWidget*> MainForm::winList() const
{
    QList<QWidget*> list;
    if (m_tabView) {
        for (int i = 0; i < m_tabWidget->count(); ++i)
            if (m_views.getViewArea(m_tabWidget->widget(i)))
                list << m_tabWidget->widget(i);
    } else {
        for (QMdiSubWindow* sub : m_workspace->subWindowList(QMdiArea::CreationOrder))
            if (m_views.getViewArea(sub->widget()))
                list << sub->widget();
    }
    return list;
}

BoardWin* MainForm::activeWin() const
{
    // An open editor's canvas stands in for the document's.
    BoardWin* canvas = ViewManager::canvasOf(m_activeArea);
    return canvas && canvas->surrogate() ? canvas->surrogate() : canvas;
}

BoardWin* MainForm::slaveWin() const
{
    // An editor's canvas has no linked view.
    if (editorOpen())
        return nullptr;
    return ViewManager::canvasOf(m_views.getSlaveView(m_activeArea));
}

bool MainForm::labelsOn() const
{
    return viewLabelsAction->isChecked();
}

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
    const BoardShading s
        = chooseBoardShading(active->board(), lithoTextureAction->isChecked(), woodTextureAction->isChecked(),
                             linked != nullptr, ready(active) ? active->getGLVersion() : 0.f, &QelSettings::texturePath);
    for (BoardWin* w : {active, linked}) {
        if (!ready(w))
            continue;
        w->makeCurrent();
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
    if (s.kind == BoardShading::None && active->board() && !active->board()->hasTracingImage && !s.topTexture.isEmpty()
        && top.load(s.topTexture))
        for (BoardWin* w : {active, linked})
            if (w)
                w->setTexturePixmap(top);
}

BoardWin* MainForm::makeDocumentWindow(Board* board, const QString& fileName, bool split, RotaryBoardWin** rotary)
{
    const QString windowName = fileName.isEmpty() ? tr("Untitled Project") : fileName;
    const QString label = QFileInfo(windowName).fileName();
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
        m_views.addView(splitter, master, slave);
    } else {
        master = new ViewArea(nullptr, name.constData());
        window = master;
        m_views.addView(master);
    }
    window->setWindowTitle(label);
    // Kept (hidden) by the main window until a holder takes it.
    window->setParent(this);
    window->hide();

    auto* canvas = new BoardWin(master, name.constData());
    canvas->setHost(this);
    // Only the active canvas ends what it was drawing when the tool changes.
    connect(this, &MainForm::toolChanged, canvas, [this, canvas](int tool) {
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
    connect(canvas->document(), &DocumentController::modifiedChanged, this, [this, canvas](bool modified) {
        if (canvas == activeWin())
            fileSaveAction->setEnabled(modified);
    });
    window->installEventFilter(this);
    m_created << window;
    return canvas;
}

void MainForm::showDocumentWindow(QWidget* window)
{
    // Into the holder once the views are in place: it reports the window
    // as the current one at once.
    if (m_tabView) {
        m_tabWidget->addTab(window, window->windowTitle());
        window->show();
        m_tabWidget->setCurrentWidget(window);
    } else {
        QMdiSubWindow* sub = addToWorkspace(window);
        window->show();
        sub->showMaximized();
    }
    windowActivated(window);
    // The keys go to the drawing, not to the first field of the bar.
    focusCanvas();
}

QMdiSubWindow* MainForm::addToWorkspace(QWidget* window)
{
    QMdiSubWindow* sub = m_workspace->addSubWindow(window);
    sub->installEventFilter(this);
    // The program's own picture, not the toolkit's logo, in its corner.
    sub->setWindowIcon(fileNewAction->icon());
    return sub;
}

void MainForm::createWin(std::unique_ptr<Board> owned, const QImage* image, const QString& fileName)
{
    if (!owned)
        return;
    Board* board = owned.release();
    const QString unit = board->measureSystem == Centimeters ? tr("cm") : tr("in");
    carvingDepthUnitLabel->setText(unit);
    carvingSizeUnitLabel->setText(unit);
    if (!carvingLengthUnitLabel->text().isEmpty())
        carvingLengthUnitLabel->setText(unit);

    QelSettings settings;
    const int tabs = settings.readNumEntry(QStringLiteral("defaultMinimumTabs"), -1);
    const int spacing = settings.readNumEntry(QStringLiteral("defaultTabSpacing"), -1);
    const int height = settings.readNumEntry(QStringLiteral("defaultTabHeight"), -1);
    if (tabs != -1)
        board->defaultMinimumTabs = uint16_t(tabs);
    if (spacing != -1)
        board->defaultTabSpacing = uint16_t(spacing);
    if (height != -1)
        board->defaultTabHeight = height;
    if (image) {
        board->tracingImage = *image;
        board->hasTracingImage = true;
    }

    RotaryBoardWin* rotary = nullptr;
    BoardWin* canvas = makeDocumentWindow(board, fileName, board->rotary, &rotary);
    takeTextureOption(canvas);
    if (rotary) {
        rotary->setBoard(board);
        takeTextureOption(rotary);
        m_views.getSlaveView(canvas->area())->setChild(rotary, rotary);
        connect(canvas->document(), &DocumentController::renderFinished, rotary, &RotaryBoardWin::doDrawScene);
    }
    // Made active, the window's toggles follow the new view; the wood the
    // board names replaces the default one; then the grid and snap options
    // stored for board canvases apply.
    showDocumentWindow(m_views.getWidget(canvas->area()));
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

BoardWin* MainForm::startCreateBoardWin(Board* board, const QString& fileName)
{
    if (!board)
        return nullptr;
    return makeDocumentWindow(board, fileName, false, nullptr);
}

void MainForm::finishCreateBoardWin(BoardWin* canvas)
{
    QWidget* window = canvas && canvas->area() ? m_views.getWidget(canvas->area()) : nullptr;
    if (!window || !m_created.contains(window) || winList().contains(window))
        return;
    takeTextureOption(canvas);
    showDocumentWindow(window);
    setBoardWinOptions();
}

void MainForm::windowActivated(QWidget* given)
{
    QWidget* window = documentWindow(given);
    ViewArea* area = window ? m_views.getViewArea(window) : nullptr;
    if (window && !area)
        return; // the start page, or a window that is no document
    if (area == m_activeArea)
        return;
    if (BoardWin* old = ViewManager::canvasOf(m_activeArea))
        old->setShown(false);
    m_activeArea = area;
    BoardWin* canvas = ViewManager::canvasOf(area);
    if (canvas)
        canvas->setShown(true);
    // What the bar said was about the window that was active.
    setStatus(tr("Ready"));

    fileSaveAction->setEnabled(canvas && canvas->document() && canvas->document()->isModified());
    fileSaveAsAction->setEnabled(canvas != nullptr);
    fileCloseAction->setEnabled(canvas != nullptr);

    updateCaption();
    if (m_tabView)
        m_closeButton->setVisible(window != nullptr);
    lookAtToolAction->setVisible(canvas && canvas->board() && canvas->board()->rotary);
    emit winChanged(canvas);
}

void MainForm::updateCaption()
{
    // The caption names the active document, in tabs and in the workspace.
    QWidget* window = m_views.getWidget(m_activeArea);
    setWindowTitle(window ? tr("Tessellan - [%1]").arg(window->windowTitle()) : tr("Tessellan"));
}

void MainForm::setActiveWin(BoardWin* canvas)
{
    if (!canvas || !canvas->area())
        return;
    QWidget* window = m_views.getWidget(canvas->area());
    if (!window)
        return;
    if (m_tabView) {
        m_tabWidget->setCurrentWidget(window);
    } else if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        sub->showMaximized();
    }
    windowActivated(window);
}

void MainForm::toggleTabView(bool on)
{
    const bool moving = on != m_tabView;
    QWidget* current = m_views.getWidget(m_activeArea);
    m_tabView = on;
    // The central area holds the tab widget and the workspace (put aside
    // while an editor has the whole window).
    QWidget* central = m_hiddenCentral ? m_hiddenCentral.data() : centralWidget();
    auto* stack = static_cast<QStackedLayout*>(central->layout());
    if (moving) {
        windowActivated(nullptr);
        if (on) {
            // Each window's place in the workspace is kept for the way back.
            m_workspaceSize = central->size();
            for (QMdiSubWindow* sub : m_workspace->subWindowList(QMdiArea::CreationOrder)) {
                QWidget* w = sub->widget();
                ViewArea* area = m_views.getViewArea(w);
                if (!area)
                    continue;
                area->cacheGeometry();
                sub->removeEventFilter(this);
                sub->setWidget(nullptr);
                m_tabWidget->addTab(w, w->windowTitle());
                w->show();
                // At once: a maximised window that goes later puts back the
                // caption it found, after the tabs have set theirs.
                delete sub;
            }
        } else {
            // Back where each window was, unless the space they share has
            // changed size since; the current one decides how it shows.
            const bool resized = central->size() != m_workspaceSize;
            bool anyMaximized = false;
            int currentState = 0;
            QMdiSubWindow* currentSub = nullptr;
            while (m_tabWidget->count() > 0) {
                QWidget* w = m_tabWidget->widget(0);
                m_tabWidget->removeTab(0);
                QMdiSubWindow* sub = addToWorkspace(w);
                sub->move(0, 0);
                w->show();
                ViewArea* area = m_views.getViewArea(w);
                const int state = area ? area->applyCachedGeometry(resized) : 0;
                // A window that was never in the workspace has no place of
                // its own there yet: it fills it, as a new one does.
                const bool placed = area && area->hasCachedGeometry();
                anyMaximized = anyMaximized || (state & Qt::WindowMaximized) || !placed;
                if (w == current) {
                    currentSub = sub;
                    currentState = state;
                } else if (!(state & Qt::WindowMinimized)) {
                    sub->show();
                }
            }
            if (currentSub) {
                if (anyMaximized)
                    currentSub->showMaximized();
                else if (currentState & Qt::WindowMinimized)
                    currentSub->showMinimized();
                else
                    currentSub->showNormal();
                m_workspace->setActiveSubWindow(currentSub);
            }
        }
    }
    stack->setCurrentWidget(on ? static_cast<QWidget*>(m_tabWidget) : m_workspace);
    if (current) {
        if (on)
            m_tabWidget->setCurrentWidget(current);
        windowActivated(current);
    } else if (on) {
        m_closeButton->setVisible(m_tabWidget->count() > 0);
    }
    updateCaption();
}

void MainForm::hideWindow(QWidget* editor)
{
    if (!editor || m_hiddenCentral)
        return;
    m_hiddenCentral = takeCentralWidget();
    if (m_hiddenCentral) {
        m_hiddenCentral->hide();
        m_hiddenCentral->setParent(this);
    }
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    editor->setParent(box);
    editor->move(0, 0);
    layout->addWidget(editor);
    editor->show();
    setCentralWidget(box);
    box->show();
}

void MainForm::showWindow()
{
    if (!m_hiddenCentral)
        return;
    // The editor calls this while it is being destroyed: its box is only
    // put aside here, kept (hidden) by the window.
    if (QWidget* box = takeCentralWidget()) {
        box->hide();
        box->setParent(this);
    }
    setCentralWidget(m_hiddenCentral);
    m_hiddenCentral->show();
    m_hiddenCentral = nullptr;
}

void MainForm::nextWindow()
{
    const QList<QWidget*> list = winList();
    const int i = int(list.indexOf(m_views.getWidget(m_activeArea)));
    if (!m_activeArea || i < 0 || list.size() < 2)
        return;
    setActiveWin(ViewManager::canvasOf(m_views.getViewArea(list[(i + 1) % list.size()])));
}

void MainForm::previousWindow()
{
    const QList<QWidget*> list = winList();
    const int i = int(list.indexOf(m_views.getWidget(m_activeArea)));
    if (!m_activeArea || i < 0 || list.size() < 2)
        return;
    setActiveWin(ViewManager::canvasOf(m_views.getViewArea(list[(i + list.size() - 1) % list.size()])));
}

void MainForm::setCurrentWindow(QWidget* window)
{
    if (!window)
        return;
    if (m_tabView) {
        m_tabWidget->setCurrentWidget(window);
    } else if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        m_workspace->setActiveSubWindow(sub);
        window->setFocus();
    }
}

void MainForm::setCurrentWindowFromWindowMenu()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (QWidget* window = m_windowMenuMap.value(action))
        setCurrentWindow(window);
}

void MainForm::updateWindowMenu()
{
    // Only the document entries are rebuilt: they and their separator are
    // children of one group that goes with them. (Clearing the whole menu
    // would also delete the fixed entries the menu owns, its separators.)
    delete m_windowGroup;
    m_windowGroup = nullptr;
    m_windowMenuMap.clear();
    const QList<QWidget*> list = winList();
    tileWindowsAction->setEnabled(!m_tabView && list.size() >= 2);
    cascadeWindowsAction->setEnabled(!m_tabView && list.size() >= 2);
    nextWindowAction->setEnabled(list.size() >= 2);
    previousWindowAction->setEnabled(list.size() >= 2);
    if (list.isEmpty())
        return;
    m_windowGroup = new QActionGroup(this);
    m_windowGroup->setExclusive(true);
    auto* separator = new QAction(m_windowGroup);
    separator->setSeparator(true);
    windowMenu->addAction(separator);
    for (int i = 0; i < list.size(); ++i) {
        QWidget* w = list[i];
        BoardWin* canvas = ViewManager::canvasOf(m_views.getViewArea(w));
        const QString mark = canvas && canvas->document() && canvas->document()->isModified() ? QStringLiteral("[*]")
                                                                                                : QString();
        const QString text = i < 9 ? tr("&%1:  %2 %3").arg(i + 1).arg(w->windowTitle(), mark)
                                   : tr("%2 %3").arg(w->windowTitle(), mark);
        auto* a = new QAction(text, m_windowGroup);
        a->setCheckable(true);
        a->setChecked(m_views.getViewArea(w) == m_activeArea);
        windowMenu->addAction(a);
        m_windowMenuMap.insert(a, w);
        connect(a, &QAction::triggered, this, &MainForm::setCurrentWindowFromWindowMenu);
    }
}

// ---------------------------------------------------------------- closing

void MainForm::closeDocument(QWidget* window)
{
    ViewArea* area = m_views.getViewArea(window);
    if (!area)
        return;
    closeAllowed = m_documents->promptSave(area);
    if (!closeAllowed)
        return;
    if (m_tabView) {
        const int i = m_tabWidget->indexOf(window);
        if (i >= 0)
            m_tabWidget->removeTab(i);
        if (m_tabWidget->count() == 0)
            windowActivated(nullptr);
    } else if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        sub->removeEventFilter(this);
        sub->setWidget(nullptr);
        sub->close();
        sub->deleteLater();
        if (m_workspace->subWindowList().isEmpty())
            windowActivated(nullptr);
    }
    if (m_activeArea == area)
        windowActivated(nullptr);
    window->hide();
    window->setParent(this);
    window->hide();
    m_views.removeView(area);
    m_created.removeAll(window);
    if (!m_deferred.contains(window))
        m_deferred << window;
    if (!m_deleteTimer)
        m_deleteTimer = startTimer(500);
}

void MainForm::deleteDeferred()
{
    for (int i = 0; i < m_deferred.size();) {
        QWidget* w = m_deferred[i];
        if (!w) {
            m_deferred.removeAt(i);
            continue;
        }
        bool painting = false;
        for (BoardWin* c : canvasesIn(w))
            if (c->drawingNow()) {
                painting = true;
                c->enableRender(false);
                GLWin::cancelRender();
            }
        if (painting) {
            if (!m_deleteTimer)
                m_deleteTimer = startTimer(500);
            ++i;
            continue;
        }
        m_deferred.removeAt(i);
        delete w;
    }
}

void MainForm::fileClose()
{
    // The document under an open editor stays until the editor closes.
    if (editorOpen())
        return;
    if (m_tabView) {
        if (QWidget* w = m_tabWidget->currentWidget())
            closeDocument(w);
    } else if (QMdiSubWindow* sub = m_workspace->activeSubWindow()) {
        closeDocument(sub->widget());
    }
}

bool MainForm::bringForward(const QString& path, bool maximize)
{
    for (QWidget* w : winList()) {
        BoardWin* c = ViewManager::canvasOf(m_views.getViewArea(w));
        if (!c || !ProjectOpen::sameDocument(c->fileName(), path))
            continue;
        if (m_tabView) {
            m_tabWidget->setCurrentTab(w);
        } else if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
            if (maximize)
                sub->showMaximized();
            else
                sub->setFocus();
        }
        windowActivated(w);
        return true;
    }
    return false;
}

void MainForm::documentRenamed(ViewArea* area, const QString& name)
{
    area->setWindowName(QUrl::fromLocalFile(name));
    QWidget* window = m_views.getWidget(area);
    const QString label = QFileInfo(name).fileName();
    if (window)
        window->setWindowTitle(label);
    if (m_tabView && window)
        m_tabWidget->setTabText(m_tabWidget->indexOf(window), label);
    if (window && m_views.getViewArea(window) == m_activeArea)
        setWindowTitle(tr("Tessellan - [%1]").arg(label));
}

void MainForm::fileOpenWithPreview()
{
    // The dialog with the pattern library's preview pane beside the list.
    m_documents->fileChoose(true, QString());
}

bool MainForm::fileOpen(const QString& path, bool maximize)
{
    return m_documents->fileOpen(path, maximize);
}

void MainForm::fileNew()
{
    m_documents->fileNew();
}

bool MainForm::saveBoard(BoardWin* canvas, const QString& path)
{
    return m_documents->saveBoard(canvas, path);
}

void MainForm::fileSave()
{
    m_documents->fileSave();
}

void MainForm::fileSaveAs()
{
    m_documents->fileSaveAs();
}

bool MainForm::compile(const QString& path)
{
    return m_documents->compile(path);
}
