/*
 * Saves and restores a main window's toolbars, icon style and geometry through the settings. Each
 * toolbar is stored under a key made from its title, with its dock number, its place within that
 * dock and its contents as text. Restoring first reads every toolbar and only then docks them
 * again in sorted order, because Qt offers no way to set an index: position follows from the order
 * of adding. Window geometry is kept apart from the maximized state, so both survive.
 */
#include "shell/mainwindow/WindowLayoutStore.h"
#include "foundation/settings/QelSettings.h"
#include "widgets/CustomizeDialog.h"

#include <QMainWindow>
#include <QToolBar>
#include <algorithm>
#include <vector>

namespace {

// "View Toolbar" gives "/state/tb/ViewToolbar". Two toolbars with the same title would share one
// entry, and a changed title no longer finds the old one.
QString toolbarKeyName(const QToolBar* bar)
{
    QString name = bar->windowTitle().trimmed();
    name.remove(QLatin1Char(' '));
    return QStringLiteral("/state/tb/") + name;
}

// The stored dock numbering: 1 torn off, 2 top, 3 bottom, 4 right, 5 left.
int dockNumber(Qt::ToolBarArea area, bool floating)
{
    // Floating comes first, since the area alone cannot express it.
    if (floating)
        return 1;
    switch (area) {
    case Qt::BottomToolBarArea: return 3;
    case Qt::RightToolBarArea: return 4;
    case Qt::LeftToolBarArea: return 5;
    default: return 2;
    }
}

// Any other number, 1 included, falls back to the top, so a damaged setting still yields a valid
// area.
Qt::ToolBarArea dockArea(int number)
{
    switch (number) {
    case 3: return Qt::BottomToolBarArea;
    case 4: return Qt::RightToolBarArea;
    case 5: return Qt::LeftToolBarArea;
    default: return Qt::TopToolBarArea;
    }
}

// A toolbar's place in its area: its index in reading order, and whether it
// starts a line of its own.
void toolbarPlace(QMainWindow* window, QToolBar* bar, int* index, bool* newLine)
{
    const Qt::ToolBarArea area = window->toolBarArea(bar);
    const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
    QList<QToolBar*> same;
    // findChildren() searches all levels, so toolbars inside other widgets are filtered out by
    // parent. Floating ones are left out too, which gives a floating bar the index -1.
    for (QToolBar* t : window->findChildren<QToolBar*>())
        if (t->parentWidget() == window && window->toolBarArea(t) == area && !t->isFloating())
            same << t;
    // Rows first, then along the row: bars at x,y of 0,0 and 200,0 and 0,30 get the indexes 0, 1
    // and 2. In the side areas the columns come first.
    std::stable_sort(same.begin(), same.end(), [horizontal](QToolBar* a, QToolBar* b) {
        const QPoint pa = a->pos(), pb = b->pos();
        return horizontal ? std::make_pair(pa.y(), pa.x()) < std::make_pair(pb.y(), pb.x())
                          : std::make_pair(pa.x(), pa.y()) < std::make_pair(pb.x(), pb.y());
    });
    *index = int(same.indexOf(bar));
    *newLine = window->toolBarBreak(bar);
}

} // namespace

// Docks one bar at the end of its area. The stored index has no effect here, so the caller must go
// through the bars in their stored order.
void WindowLayoutStore::setToolbarState(QMainWindow* window, QToolBar* bar, int dock, bool newLine, int, int, int x, int y,
                               int width, int height, bool hidden)
{
    if (dock == 1) {
        // Qt gives no public way to tear a toolbar off from code: a toolbar
        // stored floating comes back docked at the top, in its own line.
        window->addToolBarBreak(Qt::TopToolBarArea);
        window->addToolBar(Qt::TopToolBarArea, bar);
        Q_UNUSED(x);
        Q_UNUSED(y);
        Q_UNUSED(width);
        Q_UNUSED(height);
    } else {
        if (newLine)
            window->addToolBarBreak(dockArea(dock));
        // A bar that is already docked is moved, so it need not be removed first.
        window->addToolBar(dockArea(dock), bar);
    }
    bar->setHidden(hidden);
}

void WindowLayoutStore::setToolbarSettings(QMainWindow* window, QelSettings& settings)
{
    // The dialog is not shown here; it only turns a toolbar's contents into text.
    CustomizeDialog dialog(window);
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (bar->parentWidget() != window)
            continue;
        const QString key = toolbarKeyName(bar);
        const QRect g = bar->geometry();
        settings.writeEntry(key + QStringLiteral("/x"), g.x());
        settings.writeEntry(key + QStringLiteral("/y"), g.y());
        settings.writeEntry(key + QStringLiteral("/width"), g.width());
        settings.writeEntry(key + QStringLiteral("/height"), g.height());
        int index = 0;
        bool newLine = false;
        toolbarPlace(window, bar, &index, &newLine);
        settings.writeEntry(key + QStringLiteral("/dock"), dockNumber(window->toolBarArea(bar), bar->isFloating()));
        settings.writeEntry(key + QStringLiteral("/index"), index);
        settings.writeEntry(key + QStringLiteral("/newline"), newLine);
        settings.writeEntry(key + QStringLiteral("/extraOffset"), 0);
        // isHidden() is true only for a bar hidden itself, whereas isVisible() would also be false
        // for every bar while the window is not shown.
        settings.writeEntry(key + QStringLiteral("/hidden"), bar->isHidden());
        settings.writeEntry(key + QStringLiteral("/newActions"), dialog.saveToolbar(bar));
    }
}

void WindowLayoutStore::getToolbarSettings(QMainWindow* window, QelSettings& settings)
{
    CustomizeDialog dialog(window);
    struct Place
    {
        QToolBar* bar;
        int dock, index, extra, x, y, width, height;
        bool newLine, hidden;
    };
    // All bars are read before any is moved, because the defaults below come from the current
    // layout and docking one bar would shift the places of the rest.
    std::vector<Place> places;
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (bar->parentWidget() != window)
            continue;
        const QString key = toolbarKeyName(bar);
        int index = 0;
        bool newLine = false;
        toolbarPlace(window, bar, &index, &newLine);
        Place p{bar, 0, 0, 0, 0, 0, 0, 0, false, false};
        p.x = settings.readNumEntry(key + QStringLiteral("/x"), 0);
        p.y = settings.readNumEntry(key + QStringLiteral("/y"), 0);
        p.width = settings.readNumEntry(key + QStringLiteral("/width"), 0);
        p.height = settings.readNumEntry(key + QStringLiteral("/height"), 0);
        // The default passes false for floating, so a bar without a stored dock never counts as
        // torn off.
        p.dock = settings.readNumEntry(key + QStringLiteral("/dock"), dockNumber(window->toolBarArea(bar), false));
        p.index = settings.readNumEntry(key + QStringLiteral("/index"), index);
        p.newLine = settings.readBoolEntry(key + QStringLiteral("/newline"), newLine);
        p.extra = settings.readNumEntry(key + QStringLiteral("/extraOffset"), 0);
        p.hidden = settings.readBoolEntry(key + QStringLiteral("/hidden"), bar->isHidden());
        const QString contents = settings.readEntry(key + QStringLiteral("/newActions"));
        // Without text under "/newActions", the contents are taken from the "/actions" entry.
        if (!contents.isEmpty())
            dialog.restoreToolbar(bar, contents);
        else
            dialog.restoreToolbar(bar, settings.readEntry(key + QStringLiteral("/actions")));
        places.push_back(p);
    }
    // Re-added in the stored order, each area fills up as it was.
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        // Compares the dock first, then the index: (2,0), (2,1), (3,0). Torn-off bars have dock 1
        // and so are placed ahead of those at the top.
        return std::make_pair(a.dock, a.index) < std::make_pair(b.dock, b.index);
    });
    // A bar with index 0 opens its area anyway, so its line break is dropped.
    for (const Place& p : places)
        setToolbarState(window, p.bar, p.dock, p.newLine && p.index > 0, p.index, p.extra, p.x, p.y, p.width, p.height,
                        p.hidden);
}

bool WindowLayoutStore::getWindowSettings(QMainWindow* window, QelSettings& settings)
{
    // The default -1 marks a missing entry; a single negative value makes the check below leave
    // place and size alone.
    const int x = settings.readNumEntry(QStringLiteral("/geometry/x"), -1);
    const int y = settings.readNumEntry(QStringLiteral("/geometry/y"), -1);
    const int w = settings.readNumEntry(QStringLiteral("/geometry/width"), -1);
    const int h = settings.readNumEntry(QStringLiteral("/geometry/height"), -1);
    const bool maximized = settings.readBoolEntry(QStringLiteral("/geometry/isMaximized"), false);
    const bool large = settings.readBoolEntry(QStringLiteral("/settings/largeIcons"), false);
    const bool labels = settings.readBoolEntry(QStringLiteral("/settings/iconLabels"), false);
    window->setIconSize(large ? QSize(32, 32) : QSize(22, 22));
    window->setToolButtonStyle(labels ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    // True reports that the window was stored maximized. It is not maximized here and the stored
    // geometry is not applied, so both are left to the caller.
    if (maximized)
        return true;
    if (x >= 0 && y >= 0 && w >= 0 && h >= 0) {
        window->move(x, y);
        window->resize(w, h);
    }
    return false;
}

void WindowLayoutStore::setWindowSettings(QMainWindow* window, QelSettings& settings)
{
    // For a maximized window this takes the size it would return to, not the size of the screen.
    const QRect normal = window->isMaximized() ? window->normalGeometry() : window->geometry();
    settings.writeEntry(QStringLiteral("/geometry/width"), normal.width());
    settings.writeEntry(QStringLiteral("/geometry/height"), normal.height());
    // pos() includes the window frame, as move() expects, while width and height exclude it, as
    // resize() expects. Taking x and y from geometry() would shift the window by its frame at each
    // restart.
    settings.writeEntry(QStringLiteral("/geometry/x"), window->isMaximized() ? normal.x() : window->pos().x());
    settings.writeEntry(QStringLiteral("/geometry/y"), window->isMaximized() ? normal.y() : window->pos().y());
    settings.writeEntry(QStringLiteral("/geometry/isMaximized"), window->isMaximized());
    // Matches the two sizes used on reading: 32 is stored as large, 22 as small.
    settings.writeEntry(QStringLiteral("/settings/largeIcons"), window->iconSize().width() >= 32);
    settings.writeEntry(QStringLiteral("/settings/iconLabels"),
                        window->toolButtonStyle() == Qt::ToolButtonTextUnderIcon);
}
