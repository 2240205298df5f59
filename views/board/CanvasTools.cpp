/*
 * Sorts the tool numbers into groups and turns mouse points into the vertices and constraints of a
 * new carving. DrawingTool::forTool hands out one shared, constant object for a drawing tool, so
 * whatever a figure must remember between clicks travels in the caller's FigureState. A call to
 * makeCarving may bring the start, the current point or both. PointTool grows an outline point by
 * point through FigureState::extend, while the rectangle and circle tools build their whole shape
 * and its ties once the second point arrives.
 */
#include "views/board/CanvasTools.h"

#include "foundation/undo/Undo.h"
#include "geometry/solver/ConsVar.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"

#include <cmath>
#include <memory>

namespace CanvasTool {

// The range tests here and below rely on the numeric order of the Tool enum, so a tool renumbered
// or put between two others changes group without any error.
bool drawsFigure(int t)
{
    return (t >= Segments && t <= Oval) || t == ArcTool || t == Drill;
}

bool isOutlineTool(int t)
{
    return t == Trim || t == AddVertex || (t >= Break && t <= Horizontal) || t == Vertical;
}

bool isVertexTool(int t)
{
    return t == Attach || t == RemoveVertex || t == MakeTangent;
}

// Drill is left out although a PointTool builds it: its figures are not grown point by point.
bool isPointTool(int t)
{
    return (t >= Segments && t <= SplineTool) || t == ArcTool;
}

} // namespace CanvasTool

namespace {

using namespace CanvasTool;

// Lines, Beziers, splines, arcs and drill points: one outline point per
// call, joined as the tool wants.
class PointTool : public DrawingTool
{
public:
    PointTool(Vertex::Form form, Vertex::Intersect join) : m_form(form), m_join(join) {}

    // Adds the start if given, then the second point in one of three ways: before the point that
    // follows st.extend, after st.extend when that is the last point, or at the end of the outline
    // when there is nothing to extend. The answer is null while only the start exists, since there
    // is nothing to drag yet.
    Vertex* makeCarving(Carving* c, const D<Dim>* first, const D<Dim>* second, bool tangent,
                        FigureState& st) const override
    {
        const Vertex::Intersect join = tool == SmartBezier && tangent ? Vertex::Tangent : m_join;
        Vertex* made = nullptr;
        // Given both points, a smart Bezier adds only the second, so its start takes effect only
        // in a call of its own.
        if (first && !(tool == SmartBezier && second))
            made = c->addVertex(first->x, first->y, Vertex::VDimension, m_form, join, nullptr);
        if (!second) {
            if (made)
                finish(c, made, st);
            return nullptr;
        }
        // A point remembered from another carving must not be extended here; the new point is then
        // simply appended.
        Vertex* ext = st.extend;
        if (ext && ext->owner() != c)
            ext = nullptr;
        const bool bezierTool = tool == BezierTool || tool == SmartBezier;
        // The point goes in before the one that follows ext: extending A in the outline A, B gives
        // A, new, B.
        if (ext && ext->next(Vertex::VDimension)) {
            made = c->addVertex(second->x, second->y, Vertex::VDimension, m_form, join,
                                ext->next(Vertex::VDimension));
            if ((ext->intersect() == Vertex::Smooth && tool != SplineTool)
                || (!bezierTool && ext->form() == Vertex::BezierForm))
                ext->_setIntersect(Vertex::Corner, false);
            if (tool == ArcTool && made)
                made->reverseArc(true);
        } else if (ext) {
            // A vertex's form describes the segment that leaves it. The new segment leaves ext, so
            // ext takes the tool's form, and for lines, arcs and drill points the new end takes
            // over the form ext had.
            Vertex::Form f = m_form;
            Vertex::Intersect j = join;
            if (tool == Segments || tool == Connected)
                f = ext->form();
            else if (tool == ArcTool || tool == Drill) {
                f = ext->form();
                j = ext->intersect();
            }
            made = c->addVertex(second->x, second->y, Vertex::VDimension, f, j, nullptr);
            ext->_setForm(m_form, false);
            // Curve tools keep the join of ext, except that a tangent end the figure was started
            // from becomes a corner. Clearing extending limits this to the first added point.
            if (bezierTool || tool == SplineTool) {
                if (ext->intersect() == Vertex::Tangent && st.extending)
                    ext->_setIntersect(Vertex::Corner, false);
                st.extending = false;
            } else {
                ext->_setIntersect(join, false);
            }
        } else {
            // A plain click after a corner without an outgoing control point makes the segment
            // between them straight, by turning that corner to line form before the new point is
            // added.
            if (tool == SmartBezier && !tangent) {
                Vertex* last = c->last(Vertex::VDimension);
                double cx, cy;
                if (last && last->intersect() == Vertex::Corner && !last->getNextBezierControlPoint(cx, cy))
                    last->_setForm(Vertex::LineForm, false);
            }
            made = c->addVertex(second->x, second->y, Vertex::VDimension, m_form, join, nullptr);
        }
        if (made)
            finish(c, made, st);
        return made;
    }

private:
    void finish(Carving* c, Vertex* made, FigureState& st) const
    {
        // The next call continues from this point.
        st.extend = made;
        if (tool == BezierTool || tool == SmartBezier)
            c->calcBezier();
        else
            made->fixControlPts();
    }
    Vertex::Form m_form;
    Vertex::Intersect m_join;
};

// Squares and rectangles: four corners tied by zero distances, the corner
// opposite the start dragged.
class RectangleTool : public DrawingTool
{
public:
    Vertex* makeCarving(Carving* c, const D<Dim>* first, const D<Dim>* second, bool,
                        FigureState&) const override
    {
        const bool square = tool == Square;
        if (first && square)
            c->setAspectRatio(1.0);
        Vertex* c0 = first ? c->addVertex(first->x, first->y, Vertex::VDimension, Vertex::LineForm,
                                          Vertex::Corner, nullptr)
                           : c->first(Vertex::VDimension);
        if (!second || !c0)
            return nullptr;
        // The start is read back from the vertex, because first is null on calls made after the
        // start was placed.
        double dx = second->x.value() - c0->x().value(), dy = second->y.value() - c0->y().value();
        // The longer side wins and each direction is kept: a drag of (30, -50) becomes (50, -50).
        // A zero side counts as positive.
        if (square) {
            const double m = std::max(std::fabs(dx), std::fabs(dy));
            dx = std::copysign(m, dx);
            dy = std::copysign(m, dy);
        }
        const double x0 = c0->x().value(), y0 = c0->y().value();
        auto corner = [&](double x, double y) {
            return c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::LineForm, Vertex::Corner, nullptr);
        };
        // From (0, 0) dragged to (4, 3) the corners are c1 (0, 3), c2 (4, 3) and c3 (4, 0). The
        // fourth side, from c3 back to c0, comes from auto close.
        Vertex* c1 = corner(x0, y0 + dy);
        Vertex* c2 = corner(x0 + dx, y0 + dy);
        Vertex* c3 = corner(x0 + dx, y0);
        c->setAutoClose(true);
        Undo* u = c->board() ? c->board()->undoStack() : nullptr;
        // Two corners at zero distance along X share their x, which keeps that side upright; along
        // Y they stay level. The four ties hold the shape rectangular while c2 is dragged.
        const struct { Vertex *a, *b; Constraint::Axis axis; } ties[] = {
            {c1, c0, Constraint::X}, {c0, c3, Constraint::Y}, {c3, c2, Constraint::X}, {c2, c1, Constraint::Y}};
        for (const auto& t : ties)
            (new DistanceCons(t.a, t.b, ConsValue::zero(), t.axis, nullptr))->activate(SolveFull, u);
        if (square)
            for (Vertex* v : c->vertices())
                if (v->type() == Vertex::VDimension || v->type() == Vertex::VMidpoint)
                    v->allowMotion(true, true, true);
        return c2;
    }
};

// Circles and ovals: a centre and four ends tied to it.
class CircleTool : public DrawingTool
{
public:
    Vertex* makeCarving(Carving* c, const D<Dim>* first, const D<Dim>* second, bool,
                        FigureState&) const override
    {
        // Qualified because this class has the same name as the tool value.
        const bool circle = tool == CanvasTool::CircleTool;
        if (first && circle)
            c->setAspectRatio(1.0);
        Vertex* m = first ? c->addVertex(first->x, first->y, Vertex::VCenter, Vertex::LineForm, Vertex::Corner,
                                         nullptr)
                          : c->first(Vertex::VCenter);
        if (!second || !m)
            return second ? nullptr : (first ? m : nullptr);
        const double mx = m->x().value(), my = m->y().value();
        double dx = second->x.value() - mx, dy = second->y.value() - my;
        // A drag of (3, 4) gives a radius of 5 in both directions. The signs are dropped, so a
        // circle's e1 has the larger x whichever way the mouse went.
        if (circle)
            dx = dy = std::round(std::hypot(dx, dy));
        // Keeps opposite ends from falling together on the centre; a small negative distance also
        // turns into plus 1.
        if (std::fabs(dx) < 1)
            dx = 1.0;
        if (std::fabs(dy) < 1)
            dy = 1.0;
        auto end = [&](double x, double y) {
            return c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::LineForm, Vertex::Corner, nullptr);
        };
        Vertex* e1 = end(mx + dx, my);
        Vertex* e2 = end(mx, my + dy);
        Vertex* e3 = end(mx - dx, my);
        Vertex* e4 = end(mx, my - dy);
        Undo* u = c->board() ? c->board()->undoStack() : nullptr;
        // The midpoint ties keep the centre halfway between opposite ends, and the zero distances
        // keep e1 and e3 level and e2 and e4 upright.
        Constraint* ties[] = {new MidpointCons(m, e3, e1, nullptr), new MidpointCons(m, e4, e2, nullptr),
                              new DistanceCons(e3, e1, ConsValue::zero(), Constraint::Y, nullptr),
                              new DistanceCons(e4, e2, ConsValue::zero(), Constraint::X, nullptr)};
        for (Constraint* k : ties)
            k->activate(SolveFull, u);
        e1->allowMotion(true, false, circle);
        e3->allowMotion(true, false, circle);
        e2->allowMotion(false, true, circle);
        e4->allowMotion(false, true, circle);
        return e1;
    }
};

template <typename T, typename... A>
std::unique_ptr<DrawingTool> make(int tool, const char* name, const char* icon, A... args)
{
    auto t = std::make_unique<T>(args...);
    t->tool = tool;
    t->name = QString::fromLatin1(name);
    t->icon = QString::fromLatin1(icon);
    if (tool == CanvasTool::CircleTool || tool == Oval)
        t->type = Carving::Circle;
    else if (tool == Drill)
        t->type = Carving::DrillHole;
    return t;
}

} // namespace

const DrawingTool* DrawingTool::forTool(int tool)
{
    using V = Vertex;
    // Built on the first call and kept until the program ends, so callers may hold the pointers
    // but must not delete them. Each tool that drawsFigure accepts needs a row here, or forTool
    // answers null for it.
    static const std::unique_ptr<DrawingTool> tools[] = {
        make<PointTool>(Segments, "Line", "line", V::LineForm, V::Corner),
        make<PointTool>(Connected, "Connected Lines", "coonectline", V::LineForm, V::Corner),
        make<PointTool>(BezierTool, "Bezier", "spline", V::BezierForm, V::Tangent),
        make<PointTool>(SmartBezier, "Bezier", "spline", V::BezierForm, V::Corner),
        make<PointTool>(SplineTool, "Spline", "spline", V::LineForm, V::Smooth),
        make<RectangleTool>(Square, "Square", "square"),
        make<RectangleTool>(Rectangle, "Rectangle", "rectangle"),
        make<::CircleTool>(CanvasTool::CircleTool, "Circle", "circle"),
        make<::CircleTool>(Oval, "Oval", "oval"),
        make<PointTool>(ArcTool, "Arc", "curve", V::ArcForm, V::Corner),
        make<PointTool>(Drill, "Drill", "drill", V::LineForm, V::Corner),
    };
    for (const auto& t : tools)
        if (t->tool == tool)
            return t.get();
    return nullptr;
}
