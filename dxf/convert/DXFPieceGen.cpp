/*
 * Converts the boards of a parsed DXF model into Board objects filled with carving groups and
 * carvings. convert() sizes each board, makes its top group and hands the items to
 * convertModelItem(), which turns a group into a group and a shape into one carving. A shape of
 * one entity goes to the add method for its type; other shapes go through addComposite(), which
 * gathers short pieces into fitted splines. Coordinates are scaled first and shifted by the
 * board's offset only once the carving is complete. Warnings and degenerate carvings collect in
 * members, and resolveDegenerates() settles the latter after conversion.
 */
#include "dxf/convert/DXFPieceGen.h"

#include "dxf/workspace/DXFModel.h"

#include "curves/SplineUtil.h"
#include "foundation/runtime/AppHooks.h"
#include "geometry/solver/ConsVar.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"

#include <QFileInfo>
#include <QtDebug>

#include <cmath>
#include <optional>

namespace dxf {

namespace {

const char* const invalidEntity = "Invalid entity type in DXFPieceGen::convertModelItem().";

// An entity converted as the kind its type says must be of that class.
template <class T>
T* entityAs(DXFEntity* e)
{
    // The type tag picks T at the call, so a tag that disagrees with the object's real class ends
    // the program here instead of being read as the wrong type.
    auto* typed = dynamic_cast<T*>(e);
    if (!typed)
        qFatal("NULL pointer. %s %d", __FILE__, __LINE__);
    return typed;
}

// The major axis end of an ellipse whose axis is horizontal or vertical,
// exactly on that axis: an axis within what the text carries of it (a
// quarter turn written as 90.00000001 degrees) is that axis. None for an
// ellipse turned farther.
std::optional<DoublePoint> axisEnd(const DXFEllipse* e)
{
    const DoublePoint& c = e->_centerPoint;
    const double dx = e->_majorAxisEndPoint.x - c.x, dy = e->_majorAxisEndPoint.y - c.y;
    // The tolerance grows with the axis, so the verdict doesn't depend on the ellipse's size. The
    // point returned keeps the full length and the original direction: around (0, 0), an end a
    // hair off (0, -5) becomes (0, -5). An axis of zero length passes the first test and returns
    // the centre.
    const double length = std::hypot(dx, dy), off = textPrecision * length;
    if (std::fabs(dx) <= off)
        return DoublePoint(c.x, c.y + std::copysign(length, dy));
    if (std::fabs(dy) <= off)
        return DoublePoint(c.x + std::copysign(length, dx), c.y);
    return std::nullopt;
}

// Whether the major axis is neither horizontal nor vertical.
bool isTurned(const DXFEllipse* e) { return !axisEnd(e); }

// An arc of a full turn: its two ends are one point.
bool isFullTurn(const DXFEntity* e)
{
    // Any entity may be passed; one that isn't an arc answers false.
    const auto* arc = dynamic_cast<const DXFCircularArc*>(e);
    return arc && arc->_angles.isFullTurn();
}

// The circle a CIRCLE entity of the arc's centre and radius imports as.
DXFEllipse circleOf(const DXFCircularArc& arc)
{
    DXFEllipse circle;
    circle._name = arc._name;
    circle._centerPoint = arc._centerPoint;
    circle._centerPointZ = arc._centerPointZ;
    // The axis end is placed straight along x, so axisEnd() accepts it and the result becomes a
    // circle carving, not an outline.
    circle._majorAxisEndPoint = DoublePoint(arc._centerPoint.x + arc._radius, arc._centerPoint.y);
    circle._majorAxisEndPointZ = arc._centerPointZ;
    circle._ratio = 1.0;
    circle._angles.set(0, 2 * M_PI, true);
    return circle;
}

void joinEnds(Carving* carving)
{
    // A carving without such vertices has nothing to join and is left as it is.
    Vertex* first = carving->first(Vertex::VDimension);
    Vertex* last = carving->last(Vertex::VDimension);
    if (first && last)
        last->connect(first);
}

} // namespace

DXFPieceGen::DXFPieceGen(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE workspaceUnits,
                         E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE targetUnits)
    : m_resolution(DXFCommon::boardResolution(targetUnits)),
      m_factor(DXFCommon::s_rInstance().getMeasurementUnitConversionFactor(workspaceUnits, targetUnits)),
      m_metric(targetUnits == 1 || targetUnits == 2)
{
    if (workspaceUnits < 0 || workspaceUnits > 2 || targetUnits < 0 || targetUnits > 2)
        m_warnings << QStringLiteral("DXFCommon::getMeasurementUnitConversionFactor() Bad unit");
    // Takes a length in the file's units straight to board cells. With a factor of 2 and 10 cells
    // per target unit the scale is 20, and a length of 3 becomes 60 cells.
    m_scale = m_factor * DXFCommon::cellsPerUnit(targetUnits);
}

void DXFPieceGen::warn(const QString& text)
{
    // The text goes both to the log and to the list kept for the caller.
    qWarning("%s", qPrintable(text));
    m_warnings << text;
}

QList<DXFConvertedBoard> DXFPieceGen::convert(const QString& path, DXFModel* model, ProgressReporter* progress,
                                              DXFBoardSink* sink)
{
    // The list can be shorter than the model's: boards without children are passed over silently,
    // and boards of an impossible size with a warning. Nothing here deletes the boards it returns.
    QList<DXFConvertedBoard> made;
    int done = 0;
    for (DXFBoard* dxfBoard : std::as_const(model->_boardList)) {
        if (dxfBoard->children().isEmpty())
            continue;
        // Checked before a Board is created, so a refused board leaves nothing to undo. A null
        // string means the size is acceptable.
        const QString problem = boardSizeProblem(dxfBoard);
        if (!problem.isNull()) {
            warn(QStringLiteral("DXFPieceGen::convert(): %1: %2").arg(dxfBoard->_name, problem));
            continue;
        }
        QString name = path + QLatin1Char('_') + dxfBoard->_name;
        // Dots are replaced in the whole string, path included: "a/x.dxf" with board "B.1" becomes
        // "a/x_dxf_B_1".
        name.replace(QLatin1Char('.'), QLatin1Char('_'));
        const DoubleRect& area = dxfBoard->_boundingBox;
        // The margin counts on both sides, and the fraction of a cell is dropped. At scale 10, an
        // area 5 wide with margin 0.5 gives 60 cells.
        const int width = int((area._right - area._left + 2 * dxfBoard->_marginX) * m_scale);
        const int length = int((area._bottom - area._top + 2 * dxfBoard->_marginY) * m_scale);
        // Moves the area's top left corner to the margin. With left edge 3, margin 0.5 and scale
        // 10 the offset is -25, so a point at x = 3 goes from 30 to 5.
        const DoublePoint offset((dxfBoard->_marginX - area._left) * m_scale, (dxfBoard->_marginY - area._top) * m_scale);
        // The board's first size is across (x), its second down (y).
        auto* board = new Board(int(m_resolution), width, length, 96, m_metric ? Centimeters : Inches, QString());
        made.append({board, name});
        if (sink)
            sink->startBoard(board, name);
        auto* top = new CarvingGroup(board, TopFace, nullptr);
        top->setName(QFileInfo(path).fileName());
        // The map holds the containers of one board at a time. The board itself is entered with
        // the top group, so its direct children find their group like nested ones do.
        m_groups.clear();
        m_groups.insert(dxfBoard, top);
        DXFContainerRecursiveIterator it(dxfBoard);
        for (DXFModelItem* item = it.toFirst(); item; item = ++it) {
            convertModelItem(item, board, offset);
            if (progress)
                if (auto* shape = qobject_cast<DXFShape*>(item)) {
                    // Progress counts entities, not shapes, and runs on from one board to the
                    // next.
                    done += int(shape->_entityList.size());
                    progress->setCount(done);
                }
        }
        if (sink)
            sink->finishBoard(board);
    }
    return made;
}

QString DXFPieceGen::boardSizeProblem(const DXFBoard* board) const
{
    const DoubleRect& area = board->_boundingBox;
    return boardSizeProblem(area._right - area._left, area._bottom - area._top, board->_marginX, board->_marginY);
}

QString DXFPieceGen::boardSizeProblem(double areaWidth, double areaHeight, double marginX, double marginY) const
{
    // The test below is written as a negation so that a NaN, which fails every comparison, is
    // refused as well.
    const double width = (areaWidth + 2 * marginX) * m_scale;
    const double length = (areaHeight + 2 * marginY) * m_scale;
    // Measured before any integer is made of it: a size beyond the grid's
    // integers would wrap around.
    if (!(width >= 0 && width <= Board::maxDimension && length >= 0 && length <= Board::maxDimension))
        return QStringLiteral("Board size %1 x %2 cells outside 0..%3 cells")
            .arg(width, 0, 'f', 0)
            .arg(length, 0, 'f', 0)
            .arg(Board::maxDimension);
    // Both sizes are known to be in range by now, so the conversion to int can't overflow.
    return Board::checkSize(int(m_resolution), int(width), int(length), 96);
}

void DXFPieceGen::convertModelItem(DXFModelItem* item, Board* board, DoublePoint offset)
{
    // A container must be converted before its children, since they look up its group here. With
    // no entry the group is null and a shape isn't moved.
    CarvingGroup* group = m_groups.value(item->_parent, nullptr);
    if (qobject_cast<DXFGroup*>(item)) {
        auto* g = new CarvingGroup(board, TopFace, group);
        g->setName(item->_name);
        m_groups.insert(static_cast<DXFContainer*>(item), g);
        return;
    }
    auto* shape = qobject_cast<DXFShape*>(item);
    if (!shape)
        return;
    Carving* carving = nullptr;
    if (shape->_entityList.size() == 1) {
        DXFEntity* e = shape->_entityList.first();
        // A full-turn arc is the circle a CIRCLE entity becomes.
        std::optional<DXFEllipse> circleArc;
        if (isFullTurn(e)) {
            // The circle lives in a variable declared outside this block, because e points to it
            // until the switch below is done.
            circleArc.emplace(circleOf(*entityAs<DXFCircularArc>(e)));
            e = &*circleArc;
        }
        const bool ellipse = e->_dxfEntityType == E_DXF_ENTITY_TYPE_ELLIPSE;
        // A turned ellipse becomes an outline: made as one from the start,
        // since a carving once made is named by the board's undo history.
        const bool circle = ellipse && !isTurned(entityAs<DXFEllipse>(e));
        carving = new Carving(board, TopFace, circle ? Carving::Circle : Carving::VectorOutline);
        switch (e->_dxfEntityType) {
        case E_DXF_ENTITY_TYPE_LINE: addLine(e, carving, false); break;
        case E_DXF_ENTITY_TYPE_CIRCULAR_ARC: addCircularArc(e, carving, false); break;
        case E_DXF_ENTITY_TYPE_BEZIER_SPLINE: addBezierSpline(e, carving, false); break;
        // addEllipse() may hand back another carving than the one it was given, so its result
        // replaces the pointer.
        case E_DXF_ENTITY_TYPE_ELLIPSE: carving = addEllipse(e, carving, board); break;
        default: warn(QString::fromLatin1(invalidEntity)); break;
        }
        // Ellipses are left out because addEllipse() already completes their figure.
        if (!ellipse && shape->_closed)
            joinEnds(carving);
    } else {
        carving = new Carving(board, TopFace, Carving::VectorOutline);
        addComposite(shape, carving);
    }
    carving->setName(shape->_name);
    int w = 0, h = 0;
    carving->dimensions(nullptr, nullptr, &w, &h);
    // A shape that shrank to one vertex or none, and is at most 1 in width or height, is
    // remembered for degenerateText() and resolveDegenerates().
    if (carving->vertices().size() <= 1 && (w <= 1 || h <= 1))
        m_degenerate.append(carving);
    carving->setSelected(true, true);
    // The add methods place their points without the offset; adding it there too would shift the
    // carving twice.
    carving->offset(Dim(offset.x), Dim(offset.y));
    if (group)
        carving->moveTo(group, nullptr);
}

Vertex* DXFPieceGen::addLine(DXFEntity* entity, Carving* carving, bool cont)
{
    auto* line = entityAs<DXFLine>(entity);
    if (Vertex* last = cont ? carving->last(Vertex::VDimension) : nullptr) {
        // When continuing, the previous piece's last vertex serves as the start and the line's own
        // start point is ignored. The form is set on that vertex because it describes the segment
        // leaving it. Two joined lines thus make three vertices, not four.
        last->_setForm(Vertex::LineForm, true);
    } else {
        const DoublePoint a = scaled(line->_startPoint);
        carving->addVertex(Dim(a.x), Dim(a.y), Vertex::VDimension, Vertex::LineForm, Vertex::Corner, nullptr);
    }
    const DoublePoint b = scaled(line->_endPoint);
    return carving->addVertex(Dim(b.x), Dim(b.y), Vertex::VDimension, Vertex::LineForm, Vertex::Corner, nullptr);
}

void DXFPieceGen::addCircularArc(DXFEntity* entity, Carving* carving, bool cont)
{
    auto* arc = entityAs<DXFCircularArc>(entity);
    const double start = arc->_angles._startAngle, half = arc->_angles.range() / 2;
    const QPair<DoublePoint, DoublePoint> ends = arc->getEndPoints();
    const DoublePoint a = scaled(ends.first), b = scaled(ends.second);
    const DoublePoint& c = arc->_centerPoint;
    const double r = arc->_radius;
    // The arc's middle tells a tiny arc from an almost full one, whose ends can also fall on one
    // place. For the tiny arc the middle falls there too; for the other it lies about a diameter
    // away.
    const DoublePoint m = scaled(DoublePoint(c.x + r * std::cos(start + half), c.y + r * std::sin(start + half)));
    auto onePlace = [](const DoublePoint& p, const DoublePoint& q) {
        return Dim(p.x) == Dim(q.x) && Dim(p.y) == Dim(q.y);
    };
    if (isFullTurn(arc) || (onePlace(a, b) && !onePlace(a, m))) {
        // One arc vertex from a point to itself carves nothing: a full turn,
        // or an arc whose ends the board cannot tell apart but its middle
        // it can (a turn short by less than the board's precision), goes
        // as two halves of its length, in its direction.
        DXFCircularArc first(*arc), second(*arc);
        // The halves are copies, so the model's arc keeps its angles. A full turn from 0 is split
        // into 0 to π and π to 2π.
        first._angles.set(start, start + half, true);
        second._angles.set(start + half, start + 2 * half, true);
        // A reversed arc is drawn from its end angle, so its second half comes first. The second
        // call always continues, from the vertex the first has just added.
        addArcPiece(arc->_reversed ? &second : &first, carving, cont);
        addArcPiece(arc->_reversed ? &first : &second, carving, true);
        return;
    }
    addArcPiece(arc, carving, cont);
}

void DXFPieceGen::addArcPiece(DXFCircularArc* arc, Carving* carving, bool cont)
{
    const QPair<DoublePoint, DoublePoint> ends = arc->getEndPoints();
    Vertex* start = cont ? carving->last(Vertex::VDimension) : nullptr;
    if (start) {
        start->_setForm(Vertex::ArcForm, true);
    } else {
        const DoublePoint a = scaled(ends.first);
        start = carving->addVertex(Dim(a.x), Dim(a.y), Vertex::VDimension, Vertex::ArcForm, Vertex::Corner, nullptr);
    }
    const DoublePoint b = scaled(ends.second);
    carving->addVertex(Dim(b.x), Dim(b.y), Vertex::VDimension, Vertex::ArcForm, Vertex::Corner, nullptr);
    const DoublePoint c = scaled(arc->_centerPoint);
    // Radius and centre are stored on the start vertex, which describes the segment that leaves
    // it.
    start->setRadius(Dim(arc->_radius * m_scale), false);
    start->setCenter(Dim(c.x), Dim(c.y), false, nullptr, true);
    if (arc->_reversed)
        start->reverseArc(true);
}

void DXFPieceGen::addBezierSpline(DXFEntity* entity, Carving* carving, bool cont)
{
    auto* bez = entityAs<DXFBezierSpline>(entity);
    Vertex* start = cont ? carving->last(Vertex::VDimension) : nullptr;
    if (start) {
        start->_setForm(Vertex::BezierForm, true);
    } else {
        const DoublePoint a = scaled(bez->_cpts[0]);
        start = carving->addVertex(Dim(a.x), Dim(a.y), Vertex::VDimension, Vertex::BezierForm, Vertex::Tangent,
                                   nullptr);
    }
    const DoublePoint d = scaled(bez->_cpts[3]);
    Vertex* end
        = carving->addVertex(Dim(d.x), Dim(d.y), Vertex::VDimension, Vertex::BezierForm, Vertex::Tangent, nullptr);
    // The first handle belongs to the start vertex as its outgoing one, the second to the end
    // vertex as its incoming one. A shared vertex can therefore carry one handle from each of two
    // neighbouring splines.
    const DoublePoint c1 = scaled(bez->_cpts[1]), c2 = scaled(bez->_cpts[2]);
    start->setNextBezierControlPoint(c1.x, c1.y, nullptr);
    end->setPrevBezierControlPoint(c2.x, c2.y, nullptr);
}

Carving* DXFPieceGen::addEllipse(DXFEntity* entity, Carving* carving, Board* board)
{
    auto* el = entityAs<DXFEllipse>(entity);
    const std::optional<DoublePoint> aligned = axisEnd(el);
    const double cx = el->_centerPoint.x, cy = el->_centerPoint.y, k = el->_ratio;
    const DoublePoint p = aligned ? *aligned : el->_majorAxisEndPoint;
    const double px = p.x, py = p.y;
    const DoublePoint p2(2 * cx - px, 2 * cy - py);
    // The minor axis ends are the major half axis turned by a quarter and multiplied by the ratio.
    // With centre (0, 0), p = (4, 0) and ratio 0.5 they are (0, -2) and (0, 2), and p2 is (-4, 0).
    const DoublePoint m1(cx + k * (py - cy), cy + k * (cx - px)), m2(cx - k * (py - cy), cy - k * (cx - px));
    if (aligned) {
        auto add = [&](const DoublePoint& q, Vertex::Type type) {
            const DoublePoint s = scaled(q);
            return carving->addVertex(Dim(s.x), Dim(s.y), type, Vertex::LineForm, Vertex::Corner, nullptr);
        };
        Vertex* centre = add(el->_centerPoint, Vertex::VCenter);
        // An exact comparison is enough, since axisEnd() returns the centre's own x for a vertical
        // axis.
        const bool vertical = cx == px;
        // Whichever axis is the major one, a1 and a3 end up on the vertical axis and a2 and a4 on
        // the horizontal one. The motion flags and constraints below rely on that order.
        Vertex* a1 = add(vertical ? p : m1, Vertex::VDimension);
        Vertex* a2 = add(vertical ? m1 : p, Vertex::VDimension);
        Vertex* a3 = add(vertical ? p2 : m2, Vertex::VDimension);
        Vertex* a4 = add(vertical ? m2 : p2, Vertex::VDimension);
        a1->allowMotion(false, true, false);
        a3->allowMotion(false, true, false);
        a2->allowMotion(true, false, false);
        a4->allowMotion(true, false, false);
        Undo* undo = board->undoStack();
        // The ties keep the centre midway between opposite points, a1 above or below a3, and a2
        // level with a4.
        Constraint* ties[] = {new MidpointCons(centre, a3, a1, undo), new MidpointCons(centre, a4, a2, undo),
                              new DistanceCons(a1, a3, ConsValue::zero(), Constraint::X, undo),
                              new DistanceCons(a2, a4, ConsValue::zero(), Constraint::Y, undo)};
        for (Constraint* c : ties)
            c->activate(SolveFull, undo);
        return carving;
    }
    // The outline goes into the carving given when it is an empty outline;
    // any other carving is taken off the board (undoably) and replaced.
    Carving* outline = carving;
    if (!hasDrawnPoints(carving->type) || !carving->vertices().isEmpty()) {
        carving->remove(true);
        outline = new Carving(board, TopFace, Carving::VectorOutline);
    }
    QVector<Point3d<double>> samples;
    // A turned ellipse is sampled as points and a spline is fitted through them; joinEnds() then
    // closes the outline.
    SplineUtil::plotEllipse(samples, scaled(el->_centerPoint), scaled(p), k, 1.0);
    SplineUtil::splineFit(samples, outline, false);
    joinEnds(outline);
    return outline;
}

void DXFPieceGen::addComposite(DXFShape* shape, Carving* carving)
{
    // Holds the sampled points of neighbouring short pieces and splines until flush() fits one
    // spline through them all.
    QVector<Point3d<double>> run;
    bool cont = false;
    auto flush = [&]() {
        // With nothing gathered, cont keeps its value, so the shape's first piece still adds its
        // own start vertex.
        if (run.isEmpty())
            return;
        SplineUtil::splineFit(run, carving, cont);
        run.clear();
        cont = true;
    };
    // 32 cells expressed in the file's units, because the lengths compared with it are unscaled.
    // At scale 20 this is 1.6: a line of 1.5 is sampled and one of 2 becomes a segment of its own.
    const double shortest = 32.0 / m_scale;
    const qsizetype count = shape->_entityList.size();
    for (qsizetype i = 0; i < count; ++i) {
        DXFEntity* e = shape->_entityList.at(i);
        switch (e->_dxfEntityType) {
        case E_DXF_ENTITY_TYPE_LINE: {
            auto* line = entityAs<DXFLine>(e);
            if (line->_startPoint.distanceTo(line->_endPoint) < shortest) {
                SplineUtil::plotLine(run, scaled(line->_startPoint), scaled(line->_endPoint), 1.0, true);
            } else {
                // The gathered points come earlier in the path, so they must become vertices
                // before this line continues from the last one.
                flush();
                addLine(e, carving, cont);
                cont = true;
            }
            break;
        }
        case E_DXF_ENTITY_TYPE_CIRCULAR_ARC: {
            auto* arc = entityAs<DXFCircularArc>(e);
            const double range = arc->_angles.range();
            // Both the angle and the arc's length must be small. With a limit of 1.6, an arc of
            // 0.5 radians and radius 2 is 1 long and gets sampled; at radius 4 it is 2 long and
            // stays an arc.
            if (range < 0.7853981633974483 && range * arc->_radius < shortest) {
                SplineUtil::plotArc(run, scaled(arc->_centerPoint), arc->_radius * m_scale, arc->_angles._startAngle,
                                    arc->_angles._endAngle, 1.0, arc->_reversed, true);
            } else {
                flush();
                addCircularArc(e, carving, cont);
                cont = true;
            }
            break;
        }
        case E_DXF_ENTITY_TYPE_BEZIER_SPLINE:
            // Splines are sampled whatever their length, so they merge with the short lines and
            // arcs beside them into one fit.
            SplineUtil::plotBez(run, entityAs<DXFBezierSpline>(e)->_cpts, m_scale, 1.0, i == count - 1);
            break;
        // An ellipse among several entities lands here too: it adds a warning but no points.
        default: warn(QString::fromLatin1(invalidEntity)); break;
        }
    }
    // Fits the points still gathered when the shape ends with a short piece or a spline; without
    // this they would be lost. It must precede joinEnds(), which needs the final last vertex.
    flush();
    if (shape->_closed)
        joinEnds(carving);
}

QString DXFPieceGen::degenerateCaption() { return QStringLiteral("Degenerate Carvings Detected"); }

QString DXFPieceGen::degenerateText() const
{
    // Ask for this text before resolveDegenerates(), which renames or removes the carvings listed.
    QString text = QStringLiteral("It has been determined that these carvings have degenerated into single vertex paths:\n");
    for (const Carving* c : m_degenerate)
        text += c->name() + QLatin1Char('\n');
    text += QStringLiteral(
        "\nYou may still apply a bit to these points, but they can not be treated as closed figures.\nSo you can not "
        "cut them out or apply a carve region. You may Delete them, or Keep them.\nIf kept, \"POINT_\" will be "
        "prepended to the original names and they will be deselected.");
    return text;
}

void DXFPieceGen::resolveDegenerates(bool keep, const std::function<void(CarvingNode*)>& refresh)
{
    // The list isn't emptied here, so call this once per conversion: a second call with keep set
    // would add the prefix again.
    for (Carving* c : std::as_const(m_degenerate)) {
        // Deselected whether kept or removed, since convertModelItem() left every carving
        // selected.
        c->setSelected(false, true);
        if (keep)
            c->setName(QStringLiteral("POINT_") + c->name());
        else
            c->remove(true);
        if (refresh)
            refresh(c);
    }
}

} // namespace dxf
