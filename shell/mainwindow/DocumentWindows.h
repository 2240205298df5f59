#pragma once
// The main window's document windows: the central area that holds them as
// tabs or in a workspace, which one is active, the caption that names it,
// the Window menu's entries, moving to the next or previous one, tiling,
// handing the central area to a full-window editor and back, and closing
// (after the save question) with deletion deferred until the window's views
// stop drawing. What is on a document's board is the main window's.
#include "shell/mainwindow/ViewManager.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTabWidget>
#include <functional>

class BoardWin;
class QAction;
class QActionGroup;
class QMdiArea;
class QMdiSubWindow;
class QToolButton;
class VMainForm;
class ViewArea;

class DocumentWindows : public QObject
{
public:
    class TabWidget : public QTabWidget
    {
    public:
        using QTabWidget::QTabWidget;
        // Makes the page current when it is one of ours; its index or -1.
        int setCurrentTab(QWidget* page);
    };

    // What the windows ask of the main window.
    struct Hooks {
        // The status bar's text.
        std::function<void(const QString&)> status;
        // The active document changed; its canvas (null: none).
        std::function<void(BoardWin*)> activated;
        // Gives the keyboard to the active canvas.
        std::function<void()> focusCanvas;
        // The save question before the area's document closes: false keeps
        // it open.
        std::function<bool(ViewArea*)> mayClose;
    };

    // Puts the central area (workspace and tab widget) into the form.
    DocumentWindows(VMainForm& form, Hooks hooks);

    // ---- which window ----
    // The document windows in tab or creation order.
    QList<QWidget*> list() const;
    ViewManager& views() { return m_views; }
    const ViewManager& views() const { return m_views; }
    ViewArea* activeArea() const { return m_activeArea; }
    bool tabView() const { return m_tabView; }
    // The stored choice, before any window exists (setTabView moves them).
    void presetTabView(bool on) { m_tabView = on; }
    // The document window a widget of the holders stands for.
    static QWidget* documentWindow(QWidget* w);
    // A window given (a sub-window too) became current: the actions, the
    // caption and the main window follow (null: none).
    void activate(QWidget* window);
    void setActive(BoardWin* canvas);
    // Tab view: the page becomes current; workspace: the window gets the
    // focus.
    void setCurrent(QWidget* window);
    void next();
    void previous();
    // An open project of that path (under any spelling) brought forward;
    // false when none is open.
    bool bringForward(const QString& path, bool maximize);

    // ---- holding them ----
    // A new window joins (kept hidden by the main window until shown).
    void adopt(QWidget* window);
    // Whether a window was made here and not closed.
    bool created(QWidget* window) const { return m_created.contains(window); }
    // Into the tab widget or the workspace, shown and made active.
    void show(QWidget* window);
    void setTabView(bool on);
    void tile();
    void cascade();
    // Full-window editing: an editor takes the whole central area until it
    // gives it back (the box it lived in stays, hidden, with the window).
    void hideWindow(QWidget* editor);
    void showWindow();

    // ---- names ----
    void updateCaption();
    // The window of the area's document takes the saved file's name.
    void documentRenamed(ViewArea* area, const QString& path);
    void updateWindowMenu();

    // ---- closing ----
    // After the save question; false when the user kept the document, or
    // when an editor still works on it.
    bool close(QWidget* window);
    void closeCurrent();
    // Every document closed without a question (its changes are dropped):
    // the main window's close went through, each already asked about.
    void discardAll();
    // Documents closed and waiting for their views to finish drawing.
    int pendingDeletions() const { return int(m_deferred.size()); }

protected:
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCentralArea();
    QMdiSubWindow* addToWorkspace(QWidget* window);
    void moveToTabs(QWidget* central);
    void moveToWorkspace(QWidget* central, QWidget* current);
    void deleteDeferred();
    // Out of the holders, deleted once its views stopped drawing.
    void remove(QWidget* window);
    // Says why a document an editor works on was not closed: the close box
    // stays in reach of a docked editor, and a click on it must not go
    // unanswered.
    void sayKeptForEditor(QWidget* window);

    VMainForm& f;
    Hooks m_hooks;
    QMdiArea* m_workspace = nullptr;
    TabWidget* m_tabWidget = nullptr;
    QToolButton* m_closeButton = nullptr;
    bool m_tabView = true;
    QSize m_workspaceSize; // the central area's size at the last switch to tabs
    QPointer<QWidget> m_hiddenCentral; // the central area while an editor has the window
    QActionGroup* m_windowGroup = nullptr; // the Window menu's document entries and their separator
    ViewManager m_views;
    ViewArea* m_activeArea = nullptr;
    QList<QWidget*> m_created; // document windows in creation order
    QList<QPointer<QWidget>> m_deferred;
    int m_deleteTimer = 0;
};
