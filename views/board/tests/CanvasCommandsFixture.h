#pragma once
// What the canvas command tests share: a rectangle drawn with the tool,
// the widget pixel of a drawn pick primitive, the context menu as text
// after a right click, and an outline's n-th point.
#include "views/board/tests/CanvasFixture.h"

#include "views/board/CanvasCommands.h"

#include <QMenu>

namespace canvastest {

// A rectangle from (100, 50) to (250, 150), drawn with the tool and left
// selected.
inline Carving* rectangle(Canvas& c)
{
    c.host.tool = CanvasTool::Rectangle;
    c.drag(c.pixel(100, 50), c.pixel(250, 150));
    c.host.tool = CanvasTool::Pointer;
    c.view->updateGL();
    return c.carvings().value(0);
}

// The widget pixel of the pick primitive of `kind` drawn for `data`
// (the first one when data is null); (-1, -1) when there is none.
inline QPoint pickPixel(Canvas& c, int kind, const void* data = nullptr)
{
    c.view->updateGL();
    const auto& picks = c.view->picks();
    for (size_t i = 0; i < picks.size(); ++i) {
        const GLDrawing::PickRecord& r = picks[i];
        if (r.id != kind || (data && r.data != data))
            continue;
        QPoint p;
        if (r.mode == GLDrawing::ScreenRect) {
            const int yw = int((r.g[1] + r.g[3]) / 2);
            p = QPoint(int((r.g[0] + r.g[2]) / 2), c.view->height() - 1 - yw);
        } else if (r.mode == GLDrawing::Sphere) {
            // A handle: at the vertex itself, or at its arc's centre.
            auto* v = static_cast<const Vertex*>(r.data);
            const D<Dim> at = kind == BoardWin::PickArcCentre ? v->center() : D<Dim>(v->x(), v->y());
            p = c.pixel(at.x.value(), at.y.value());
        } else {
            continue;
        }
        const BoardPixel at = c.view->mapCoord(p.x(), p.y());
        if (at.pickIndex >= 0 && c.view->picks()[size_t(at.pickIndex)].id == kind)
            return p;
    }
    return QPoint(-1, -1);
}

// The menu as text: items by text, sub-menus by title in brackets,
// separators as "-".
inline QString menuText(QMenu* m)
{
    QStringList items;
    for (QAction* a : m->actions()) {
        if (!a->isVisible())
            continue;
        if (a->isSeparator())
            items << QStringLiteral("-");
        else if (a->menu())
            items << QLatin1Char('[') + a->menu()->title() + QLatin1Char(']');
        else
            items << a->text();
    }
    return items.join(QLatin1Char('|'));
}

// Right-clicks at p and answers the menu's text; the menu is closed again.
inline QString rightClickMenu(Canvas& c, QPoint p)
{
    c.click(p, Qt::RightButton);
    QMenu* m = c.view->commands()->contextMenu();
    const QString text = menuText(m);
    c.closeMenu();
    return text;
}

inline Vertex* outlinePoint(Carving* c, int n)
{
    int seen = 0;
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::Outline && seen++ == n)
            return v;
    return nullptr;
}

} // namespace canvastest
