#pragma once
#include <QHash>

class BoardWin;
class QWidget;
class ViewArea;

// The document windows: each window (a container, or the splitter of a
// rotary board's two) mapped to its master container and that to its
// slave.
class ViewManager
{
public:
    void addView(ViewArea* area);
    void addView(QWidget* window, ViewArea* master, ViewArea* slave);
    void removeView(ViewArea* area);
    ViewArea* getViewArea(QWidget* window) const { return m_windowToArea.value(window); }
    QWidget* getWidget(ViewArea* area) const { return m_areaToWindow.value(area); }
    ViewArea* getSlaveView(ViewArea* area) const { return m_areaToSlave.value(area); }
    int count() const { return int(m_areaToWindow.size()); }
    // The board canvas an area shows; null for none or another view.
    static BoardWin* canvasOf(ViewArea* area);

private:
    QHash<QWidget*, ViewArea*> m_windowToArea;
    QHash<ViewArea*, QWidget*> m_areaToWindow;
    QHash<ViewArea*, ViewArea*> m_areaToSlave;
};
