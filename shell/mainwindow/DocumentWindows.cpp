#include "shell/mainwindow/DocumentWindows.h"
#include "foundation/messages/QelMessageBox.h"
#include "model/board/Board.h"
#include "modifiers/ui/canvas/EditorSession.h"
#include "model/document/DocumentController.h"
#include "shell/core/project/ProjectOpen.h"
#include "shell/mainwindow/IconFactory.h"
#include "shell/mainwindow/VMainForm.h"
#include "views/area/ViewArea.h"
#include "views/board/BoardWin.h"
#include "views/gl/GLWin.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QStackedLayout>
#include <QTimerEvent>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The window's texts keep the main window's translation context.
QString formTr(const char* text)
{
    return QCoreApplication::translate("MainForm", text);
}

QList<BoardWin*> canvasesIn(QWidget* window)
{
    return window ? window->findChildren<BoardWin*>() : QList<BoardWin*>();
}

} // namespace

int DocumentWindows::TabWidget::setCurrentTab(QWidget* page)
{
    const int i = indexOf(page);
    if (i >= 0)
        setCurrentIndex(i);
    return i;
}

DocumentWindows::DocumentWindows(VMainForm& form, Hooks hooks) : f(form), m_hooks(std::move(hooks))
{
    buildCentralArea();
}

void DocumentWindows::buildCentralArea()
{
    auto* box = new QFrame(&f);
    box->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // One of the two holders shows at a time.
    auto* layout = new QStackedLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_workspace = new QMdiArea(box);
    m_workspace->setObjectName(QStringLiteral("workspace"));
    m_tabWidget = new TabWidget(box);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_workspace);
    layout->addWidget(m_tabWidget);
    f.setCentralWidget(box);
    // Only the holder in use reports the current document.
    connect(m_workspace, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (!m_tabView)
            activate(w);
    });
    connect(m_tabWidget, &QTabWidget::currentChanged, this, [this](int i) {
        if (m_tabView)
            activate(m_tabWidget->widget(i));
    });

    m_closeButton = new QToolButton(m_tabWidget);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setToolTip(formTr("Close File"));
    QPixmap cross;
    if (IconFactory::getIcon(QStringLiteral("delete_22.png"), cross))
        m_closeButton->setIcon(cross.scaled(10, 10, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    connect(m_closeButton, &QToolButton::clicked, this, &DocumentWindows::closeCurrent);
    m_tabWidget->setCornerWidget(m_closeButton, Qt::TopRightCorner);
    // The empty tab area takes the workspace's background.
    QPalette pal = m_tabWidget->palette();
    pal.setBrush(QPalette::Window, m_workspace->background());
    m_tabWidget->setPalette(pal);
    m_tabWidget->setAutoFillBackground(true);
}

// ---------------------------------------------------------------- which window

QWidget* DocumentWindows::documentWindow(QWidget* w)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
        return sub->widget();
    return w;
}

QList<QWidget*> DocumentWindows::list() const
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

void DocumentWindows::activate(QWidget* given)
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
    m_hooks.status(formTr("Ready"));

    f.fileSaveAction->setEnabled(canvas && canvas->document() && canvas->document()->isModified());
    f.fileSaveAsAction->setEnabled(canvas != nullptr);
    f.fileCloseAction->setEnabled(canvas != nullptr);

    updateCaption();
    if (m_tabView)
        m_closeButton->setVisible(window != nullptr);
    f.lookAtToolAction->setVisible(canvas && canvas->board() && canvas->board()->rotary);
    m_hooks.activated(canvas);
}

void DocumentWindows::setActive(BoardWin* canvas)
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
    activate(window);
}

void DocumentWindows::setCurrent(QWidget* window)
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

void DocumentWindows::next()
{
    const QList<QWidget*> windows = list();
    const int i = int(windows.indexOf(m_views.getWidget(m_activeArea)));
    if (!m_activeArea || i < 0 || windows.size() < 2)
        return;
    setActive(ViewManager::canvasOf(m_views.getViewArea(windows[(i + 1) % windows.size()])));
}

void DocumentWindows::previous()
{
    const QList<QWidget*> windows = list();
    const int i = int(windows.indexOf(m_views.getWidget(m_activeArea)));
    if (!m_activeArea || i < 0 || windows.size() < 2)
        return;
    setActive(ViewManager::canvasOf(m_views.getViewArea(windows[(i + windows.size() - 1) % windows.size()])));
}

bool DocumentWindows::bringForward(const QString& path, bool maximize)
{
    for (QWidget* w : list()) {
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
        activate(w);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- holding them

void DocumentWindows::adopt(QWidget* window)
{
    window->installEventFilter(this);
    m_created << window;
}

void DocumentWindows::show(QWidget* window)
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
    activate(window);
    // The keys go to the drawing, not to the first field of the bar.
    m_hooks.focusCanvas();
}

QMdiSubWindow* DocumentWindows::addToWorkspace(QWidget* window)
{
    QMdiSubWindow* sub = m_workspace->addSubWindow(window);
    sub->installEventFilter(this);
    // The program's own picture, not the toolkit's logo, in its corner.
    sub->setWindowIcon(f.fileNewAction->icon());
    return sub;
}

void DocumentWindows::setTabView(bool on)
{
    const bool moving = on != m_tabView;
    QWidget* current = m_views.getWidget(m_activeArea);
    m_tabView = on;
    // The central area holds the tab widget and the workspace (put aside
    // while an editor has the whole window).
    QWidget* central = m_hiddenCentral ? m_hiddenCentral.data() : f.centralWidget();
    auto* stack = static_cast<QStackedLayout*>(central->layout());
    if (moving) {
        activate(nullptr);
        if (on)
            moveToTabs(central);
        else
            moveToWorkspace(central, current);
    }
    stack->setCurrentWidget(on ? static_cast<QWidget*>(m_tabWidget) : m_workspace);
    if (current) {
        if (on)
            m_tabWidget->setCurrentWidget(current);
        activate(current);
    } else if (on) {
        m_closeButton->setVisible(m_tabWidget->count() > 0);
    }
    updateCaption();
}

void DocumentWindows::moveToTabs(QWidget* central)
{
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
}

void DocumentWindows::moveToWorkspace(QWidget* central, QWidget* current)
{
    // Back where each window was, unless the space they share has changed
    // size since; the current one decides how it shows.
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
        // A window that was never in the workspace has no place of its own
        // there yet: it fills it, as a new one does (and its view, first
        // shown there, fits its board to that size, not to the window's
        // small preferred one).
        const bool placed = area && area->hasCachedGeometry();
        if (!placed)
            sub->setGeometry(m_workspace->viewport()->rect());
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

void DocumentWindows::tile()
{
    m_workspace->tileSubWindows();
    updateCaption();
}

void DocumentWindows::cascade()
{
    m_workspace->cascadeSubWindows();
    // The cascade puts the front window at the first step, over the titles
    // of the windows behind it, and keeps each window's own normal size,
    // which for a window only ever shown maximised is its small preferred
    // size. Lay the steps out again from the back window to the front one,
    // each window as large as the area allows at the last step, so every
    // title stays in sight and the front window stays in front.
    const QList<QMdiSubWindow*> stack = m_workspace->subWindowList(QMdiArea::StackingOrder);
    QList<QPoint> steps;
    for (QMdiSubWindow* sub : stack)
        steps << sub->pos();
    std::sort(steps.begin(), steps.end(),
              [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
    QPoint lastStep;
    for (QPoint p : steps)
        lastStep = QPoint(std::max(lastStep.x(), p.x()), std::max(lastStep.y(), p.y()));
    const QSize area = m_workspace->viewport()->size();
    const QSize size(area.width() - lastStep.x(), area.height() - lastStep.y());
    for (int i = 0; i < stack.size(); ++i) {
        stack[i]->setGeometry(QRect(steps[i], size.expandedTo(stack[i]->minimumSizeHint())));
        stack[i]->raise();
    }
    updateCaption();
}

void DocumentWindows::hideWindow(QWidget* editor)
{
    if (!editor || m_hiddenCentral)
        return;
    m_hiddenCentral = f.takeCentralWidget();
    if (m_hiddenCentral) {
        m_hiddenCentral->hide();
        m_hiddenCentral->setParent(&f);
    }
    auto* box = new QWidget(&f);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    editor->setParent(box);
    editor->move(0, 0);
    layout->addWidget(editor);
    editor->show();
    f.setCentralWidget(box);
    box->show();
}

void DocumentWindows::showWindow()
{
    if (!m_hiddenCentral)
        return;
    // The editor calls this while it is being destroyed: its box is only
    // put aside here, kept (hidden) by the window.
    if (QWidget* box = f.takeCentralWidget()) {
        box->hide();
        box->setParent(&f);
    }
    f.setCentralWidget(m_hiddenCentral);
    m_hiddenCentral->show();
    m_hiddenCentral = nullptr;
}

// ---------------------------------------------------------------- names

void DocumentWindows::updateCaption()
{
    // The caption names the active document, in tabs and in the workspace.
    QWidget* window = m_views.getWidget(m_activeArea);
    f.setWindowTitle(window ? formTr("Tessellan - [%1]").arg(window->windowTitle()) : formTr("Tessellan"));
}

void DocumentWindows::documentRenamed(ViewArea* area, const QString& name)
{
    area->setWindowName(QUrl::fromLocalFile(name));
    QWidget* window = m_views.getWidget(area);
    const QString label = QFileInfo(name).fileName();
    if (window)
        window->setWindowTitle(label);
    if (m_tabView && window)
        m_tabWidget->setTabText(m_tabWidget->indexOf(window), label);
    if (window && m_views.getViewArea(window) == m_activeArea)
        f.setWindowTitle(formTr("Tessellan - [%1]").arg(label));
}

void DocumentWindows::updateWindowMenu()
{
    // Only the document entries are rebuilt: they and their separator are
    // children of one group that goes with them. (Clearing the whole menu
    // would also delete the fixed entries the menu owns, its separators.)
    delete m_windowGroup;
    m_windowGroup = nullptr;
    const QList<QWidget*> windows = list();
    f.tileWindowsAction->setEnabled(!m_tabView && windows.size() >= 2);
    f.cascadeWindowsAction->setEnabled(!m_tabView && windows.size() >= 2);
    f.nextWindowAction->setEnabled(windows.size() >= 2);
    f.previousWindowAction->setEnabled(windows.size() >= 2);
    if (windows.isEmpty())
        return;
    m_windowGroup = new QActionGroup(&f);
    m_windowGroup->setExclusive(true);
    auto* separator = new QAction(m_windowGroup);
    separator->setSeparator(true);
    f.windowMenu->addAction(separator);
    for (int i = 0; i < windows.size(); ++i) {
        QWidget* w = windows[i];
        BoardWin* canvas = ViewManager::canvasOf(m_views.getViewArea(w));
        const QString mark = canvas && canvas->document() && canvas->document()->isModified() ? QStringLiteral("[*]")
                                                                                                : QString();
        const QString text = i < 9 ? formTr("&%1:  %2 %3").arg(i + 1).arg(w->windowTitle(), mark)
                                   : formTr("%2 %3").arg(w->windowTitle(), mark);
        auto* a = new QAction(text, m_windowGroup);
        a->setCheckable(true);
        a->setChecked(m_views.getViewArea(w) == m_activeArea);
        f.windowMenu->addAction(a);
        // The entry goes with the group when the menu is rebuilt.
        connect(a, &QAction::triggered, this, [this, w] { setCurrent(w); });
    }
}

// ---------------------------------------------------------------- closing

bool DocumentWindows::close(QWidget* window)
{
    ViewArea* area = m_views.getViewArea(window);
    if (!area)
        return true;
    // A document an editor works on (a docked one leaves the window's close
    // box in reach) stays until the editor closes: the editor holds its
    // canvas and carvings, which the deletion below would free.
    for (BoardWin* canvas : canvasesIn(window))
        if (canvas->surrogate()) {
            sayKeptForEditor(window);
            return false;
        }
    if (!m_hooks.mayClose(area))
        return false;
    remove(window);
    return true;
}

void DocumentWindows::discardAll()
{
    const QList<QWidget*> all = m_created; // shown or still being made
    for (QWidget* window : all)
        if (m_views.getViewArea(window))
            remove(window);
}

void DocumentWindows::remove(QWidget* window)
{
    ViewArea* area = m_views.getViewArea(window);
    if (m_tabView) {
        const int i = m_tabWidget->indexOf(window);
        if (i >= 0)
            m_tabWidget->removeTab(i);
        if (m_tabWidget->count() == 0)
            activate(nullptr);
    } else if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        sub->removeEventFilter(this);
        sub->setWidget(nullptr);
        sub->close();
        sub->deleteLater();
        if (m_workspace->subWindowList().isEmpty())
            activate(nullptr);
    }
    if (m_activeArea == area)
        activate(nullptr);
    window->hide();
    window->setParent(&f);
    window->hide();
    m_views.removeView(area);
    m_created.removeAll(window);
    if (!m_deferred.contains(window))
        m_deferred << window;
    if (!m_deleteTimer)
        m_deleteTimer = startTimer(500);
}

void DocumentWindows::sayKeptForEditor(QWidget* window)
{
    // The outermost panel of the open editor (a dock holds its editor's
    // panel) names it.
    QString editor;
    for (QWidget* panel : f.findChildren<QWidget*>())
        if (panel->property(EditorSession::kPanelProperty).toBool()) {
            editor = panel->windowTitle();
            break;
        }
    const QString text =
        editor.isEmpty()
            ? formTr("\"%1\" stays open while an editor works on it. Finish the editor with OK or Cancel, "
                     "then close the document.")
                  .arg(window->windowTitle())
            : formTr("\"%1\" stays open while the editor \"%2\" works on it. Finish the editor with OK or "
                     "Cancel, then close the document.")
                  .arg(window->windowTitle(), editor);
    QelMessageBox::information(&f, formTr("Document Kept Open"), text);
}

void DocumentWindows::closeCurrent()
{
    // The document under an open editor stays until the editor closes (the
    // close below says why).
    if (m_tabView) {
        if (QWidget* w = m_tabWidget->currentWidget())
            close(w);
    } else if (QMdiSubWindow* sub = m_workspace->activeSubWindow()) {
        close(sub->widget());
    }
}

void DocumentWindows::deleteDeferred()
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

void DocumentWindows::timerEvent(QTimerEvent* event)
{
    if (m_deleteTimer && event->timerId() == m_deleteTimer) {
        killTimer(m_deleteTimer);
        m_deleteTimer = 0;
        deleteDeferred();
        return;
    }
    killTimer(event->timerId());
}

bool DocumentWindows::eventFilter(QObject* watched, QEvent* event)
{
    // A workspace window that leaves its maximised state puts back the
    // caption it found when it was maximised; the active document's name
    // goes back once it has.
    if (event->type() == QEvent::WindowStateChange && qobject_cast<QMdiSubWindow*>(watched))
        QMetaObject::invokeMethod(this, [this] { updateCaption(); }, Qt::QueuedConnection);
    // A document window asked to close: the save question, then out of the
    // holders at once and deleted once its views stopped drawing.
    if (event->type() == QEvent::Close && watched->isWidgetType()) {
        QWidget* window = documentWindow(static_cast<QWidget*>(watched));
        if (window && m_views.getViewArea(window)) {
            if (!close(window))
                event->ignore();
            return true;
        }
    }
    return false;
}
