#pragma once
// Menu entries chosen as a user chooses them: the menu's title clicked in
// the menu bar, then each entry down to the one wanted clicked where the
// open menu shows it.
#include "tests/common/Wait.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace shelltest {

// The open menu whose entries hold `action`, once it shows.
inline QMenu* shownMenuHolding(QAction* action)
{
    QMenu* found = nullptr;
    testutil::waitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible() && m->actions().contains(action))
                    found = m;
            return found != nullptr;
        },
        testutil::patience);
    return found;
}

// Chooses `path` (a menu bar's menu, then submenu entries, then the entry
// itself) by clicks; false when an entry did not show or is disabled.
inline bool chooseFromMenus(QMainWindow& window, const QList<QAction*>& path)
{
    if (path.isEmpty())
        return false;
    QMenuBar* bar = window.menuBar();
    const QRect title = bar->actionGeometry(path.first());
    if (!title.isValid())
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
    for (int i = 1; i < path.size(); ++i) {
        QMenu* menu = shownMenuHolding(path[i]);
        if (!menu || !path[i]->isEnabled())
            return false;
        const QPoint at = menu->actionGeometry(path[i]).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    }
    QCoreApplication::processEvents();
    return true;
}

} // namespace shelltest
