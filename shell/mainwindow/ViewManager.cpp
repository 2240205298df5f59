/*
 * Keeps hashes that lead from a window to its master area, back again, and from the master to its
 * slave. Entries are added together and removed by master area.
 */
#include "shell/mainwindow/ViewManager.h"
#include "views/area/ViewArea.h"
#include "views/board/BoardWin.h"

BoardWin* ViewManager::canvasOf(ViewArea* area)
{
    return area ? dynamic_cast<BoardWin*>(area->view()) : nullptr;
}

void ViewManager::addView(ViewArea* area)
{
    // A lone area acts as its own window and has no slave.
    m_windowToArea[area] = area;
    m_areaToWindow[area] = area;
    m_areaToSlave[area] = nullptr;
}

void ViewManager::addView(QWidget* window, ViewArea* master, ViewArea* slave)
{
    m_areaToWindow[master] = window;
    m_windowToArea[window] = master;
    m_areaToSlave[master] = slave;
}

void ViewManager::removeView(ViewArea* area)
{
    if (QWidget* window = m_areaToWindow.take(area))
        m_windowToArea.remove(window);
    m_windowToArea.remove(area);
    m_areaToSlave.remove(area);
}
