#include "views/board/BoardInput.h"
#include "views/board/CanvasText.h"

#include "foundation/math/Plane.h"
#include "foundation/math/Quat.h"
#include "geometry/solver/ConsVar.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "views/area/ViewArea.h"
#include "views/area/ViewCursors.h"
#include "views/board/CanvasCommands.h"
#include "views/board/CanvasSnap.h"
#include "model/board/Clipboard.h"
#include "model/cut/Cut.h"
#include "relief/surface/Surface.h"
#include "relief/bits/StandardBits.h"
#include "relief/pattern/Pattern.h"
#include "relief/pattern/PatternDrag.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <cmath>

using namespace CanvasTool;
using IM = ViewObject::InputMode;

// The drag state travels as the container's mode type, but most of its
// values are the canvas's own; compare them as the numbers they share.
static constexpr bool operator==(IM a, BoardInput::Mode b) { return std::int32_t(a) == std::int32_t(b); }

namespace {

D<Dim> at2(const BoardPixel& p)
{
    return D<Dim>(p.x, p.y);
}

int dist2(const QPoint& a, const QPoint& b)
{
    const QPoint d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

} // namespace

BoardInput::BoardInput(BoardWin* canvas) : m_w(canvas), m_dropPattern(std::make_unique<Pattern>()) {}

BoardInput::~BoardInput() = default;

int BoardInput::tool() const
{
    if (!inMainWindow())
        return Pointer;
    const int t = m_w->currentTool();
    return t == 15 || t == 16 ? Pointer : t;
}

bool BoardInput::inMainWindow() const
{
    return m_w->host() != nullptr;
}

int BoardInput::pickTolerance() const
{
    return int(3 / m_w->glScale() + 1.5);
}

const GLDrawing::PickRecord* BoardInput::pickOf(const BoardPixel& at) const
{
    if (at.pickIndex < 0 || size_t(at.pickIndex) >= m_w->picks().size())
        return nullptr;
    return &m_w->picks()[size_t(at.pickIndex)];
}

int BoardInput::pickKind(const BoardPixel& at) const
{
    const GLDrawing::PickRecord* r = pickOf(at);
    return r ? r->id : -1;
}

void* BoardInput::pickData(const BoardPixel& at) const
{
    const GLDrawing::PickRecord* r = pickOf(at);
    return r ? r->data : nullptr;
}

void BoardInput::endTool(bool force)
{
    if (CanvasHost* h = m_w->host())
        if (force || h->resetToolOn())
            h->setTool(Pointer);
    if (m_controlPointsForced) {
        m_w->m_controlPoints = false;
        m_controlPointsForced = false;
    }
}

// ------------------------------------------------------------ undo steps

void BoardInput::beginGesture(const QString& name)
{
    DocumentController* d = doc();
    m_mark = d ? d->beginGesture(name) : nullptr;
}

bool BoardInput::applyGesture(const std::function<bool()>& change)
{
    DocumentController* d = doc();
    return d && d->gestureStep(m_mark, change);
}

// ------------------------------------------------------------ snapping

void BoardInput::mapToSnap(Board* b, Dim& x, Dim& y, bool relative)
{
    CanvasSnap s;
    s.snapGrid = m_w->m_snapGrid;
    s.snapEdge = m_w->m_snapEdge;
    s.control = control();
    s.interval = m_w->m_snapInterval;
    s.unitsPerMeasure = b ? b->upm : 0;
    s.originX = m_w->m_gridX;
    s.originY = m_w->m_gridY;
    s.faceWidth = b ? b->faceWidth(0) : 0;
    s.faceHeight = b ? b->faceHeight(0) : 0;
    s.viewScale = m_w->glScale();
    s.map(x, y, relative);
}

// ------------------------------------------------------------ hit testing

Carving* BoardInput::findSelected(const BoardPixel& at)
{
    const int t = pickTolerance();
    if (at.board && at.face >= 0 && at.face < faceCount)
        return at.board->selectionAt(Face(at.face), int(at.x.value()), int(at.y.value()), t, nullptr);
    if (m_w->m_selBoard && m_w->m_selBoard->numSelected() > 0) {
        const BoardPixel p = m_w->mapCoord(at.screenX, at.screenY, m_w->m_selBoard, m_w->m_selFace);
        if (p.board == m_w->m_selBoard && p.face == m_w->m_selFace)
            return p.board->selectionAt(Face(p.face), int(p.x.value()), int(p.y.value()), t, nullptr);
    }
    return nullptr;
}

int BoardInput::actionAt(const BoardPixel& at, void** out)
{
    const int T = tool();
    const int K = pickKind(at);
    const bool face = onFace(at);
    if (m_w->m_readOnly && !(T >= Rotate && T <= LookAt))
        return ReadOnlyRotate;
    if (m_attachPending)
        return FinishAttach;
    if (m_queryPending)
        return face ? QuerySelect : Nothing;
    if (T != SmartBezier && m_figure)
        return Create;
    if (T == Magnify)
        return face ? MagnifyAction : Nothing;
    if (T == LookAt)
        return face ? LookAtAction : Nothing;
    if (shift() && control())
        return face ? LookAtAction : Nothing;
    if (T == Pan)
        return face ? PanAction : Nothing;
    if (T == Rotate)
        return face ? RotateAction : Nothing;
    if (K == BoardWin::PickAttachLabel && T != Trim)
        return T == RemoveAttach ? RemoveAttachAction : EditAttach;
    if ((K == BoardWin::PickAdvAttachX || K == BoardWin::PickAdvAttachY) && T != Trim)
        return MoveAttachHandle;
    if (K == BoardWin::PickLengthLabel && T != Trim)
        return EditLength;
    if (K == BoardWin::PickAngleLabel && T != Trim)
        return EditAngle;
    if (K == BoardWin::PickRadiusLabel)
        return EditRadius;
    if (K == BoardWin::PickVertex && T != Trim) {
        auto* v = static_cast<Vertex*>(pickData(at));
        if (isVertexTool(T))
            return VertexTool;
        if (v && v->isEndpoint()
            && (T == Segments || T == Connected || T == BezierTool || T == SplineTool || T == ArcTool))
            return Extend;
        if (v && v->type() == Vertex::VCenter && (T == CanvasTool::CircleTool || T == Oval))
            return Extend;
        if (T == SmartBezier) {
            if (!m_figure)
                return Extend;
            return v && v == m_figure->last(Vertex::VDimension) ? ToggleJoin : Create;
        }
        return DragVertexAction;
    }
    switch (K) {
    case BoardWin::PickGroupHandle: return GroupHandle;
    case BoardWin::PickArcMid: return ArcMid;
    case BoardWin::PickPrevControl: if (T != SmartBezier) return PrevControl; break;
    case BoardWin::PickNextControl: if (T != SmartBezier) return NextControl; break;
    case BoardWin::PickArcCentre: return ArcCentre;
    case BoardWin::PickBoxBottom:
    case BoardWin::PickBoxTop: return Amplitude;
    case BoardWin::PickBoxLeft:
    case BoardWin::PickBoxRight: return Wavelength;
    default: break;
    }
    if ((T >= Segments && T <= 16) || T == Text || T == ArcTool || T == Drill || T == KeyholeTool
        || (T == PatternTool && hasLibraryPattern()))
        return face ? Create : Nothing;
    if (isOutlineTool(T)) {
        if (!face)
            return Nothing;
        return at.board->pathAt(Face(at.face), int(at.x.value()), int(at.y.value()), pickTolerance(), true)
                   ? OutlineTool
                   : EmptyFace;
    }
    if (T != Route)
        if (Carving* c = findSelected(at)) {
            if (out)
                *out = c;
            return m_w->m_groupBox.carvings.contains(c) ? InsideGroup : OnCarving;
        }
    const BoardWin::GroupBox& box = m_w->m_groupBox;
    if (box.count > 0 && box.board) {
        BoardPixel p = at;
        if (p.board != box.board || p.face != box.face)
            p = m_w->mapCoord(at.screenX, at.screenY, box.board, box.face);
        if (p.board == box.board && p.face == box.face && p.x >= box.x1 - 1 && p.x <= box.x2 + 1
            && p.y >= box.y1 - 1 && p.y <= box.y2 + 1) {
            if (out)
                *out = box.carvings.isEmpty() ? nullptr : box.carvings.first();
            return InsideGroup;
        }
    }
    return face ? EmptyFace : Nothing;
}

void BoardInput::setCursorFor(const BoardPixel& at)
{
    if (shift() && !control()) {
        m_w->setCursor(viewCursor(ViewCursor::MagZoom));
        return;
    }
    const int a = actionAt(at);
    if (a == Create || a == Extend) {
        m_w->setCursor(Qt::CrossCursor);
        return;
    }
    ViewCursor role = ViewCursor::Vertex;
    switch (a) {
    case Nothing: role = ViewCursor::Forbidden; break;
    case OnCarving: case InsideGroup: role = ViewCursor::Move; break;
    case MagnifyAction: role = control() ? ViewCursor::MagMinus : ViewCursor::MagPlus; break;
    case QuerySelect: role = ViewCursor::Query; break;
    case RotateAction: role = ViewCursor::Rotate; break;
    case PanAction: role = ViewCursor::Pan; break;
    case FinishAttach: role = ViewCursor::Attach; break;
    case ToggleJoin: role = ViewCursor::ToggleTangent; break;
    case EmptyFace: case ReadOnlyRotate: case LookAtAction: role = ViewCursor::Arrow; break;
    default: role = a > ToggleJoin ? ViewCursor::Arrow : ViewCursor::Vertex; break;
    }
    m_w->setCursor(viewCursor(role));
}

// ------------------------------------------------------------ selection

QList<Carving*> BoardInput::selectedOn(Board* b, int face) const
{
    QList<Carving*> list;
    if (!b || face < 0 || face >= faceCount)
        return list;
    CarvingIterator it(b->nodes(Face(face)), CarvingNodeIterator::SelectedOnly);
    for (Carving* c = it.toFirst(); c; c = it.next())
        list.append(c);
    return list;
}

void BoardInput::doSelection(Carving* c, bool toggle, const BoardPixel* at)
{
    if (!c)
        return;
    c->setSelected(toggle ? !c->isSelected() : true, true);
    if (!c->isSelected())
        return;
    if (at && (c->type == Carving::VectorOutline || c->type == Carving::Circle) && !c->region) {
        int position = 0;
        Dim side;
        if (c->closest(at->x, at->y, &position, &side, nullptr, nullptr))
            c->selectCut(position);
    }
    Board* b = c->board();
    const int f = int(c->face());
    if (b != m_w->m_selBoard || f != m_w->m_selFace) {
        if (m_w->m_selBoard && m_w->m_selBoard->numSelected() > 0 && m_w->m_selFace >= 0)
            m_w->m_selBoard->clearSelected(Face(m_w->m_selFace));
        m_w->m_selBoard = b;
        m_w->m_selFace = f;
        m_w->m_lastSelection = -1;
        emit m_w->faceSelected(b, f);
    }
}

// ------------------------------------------------------------ keys

IM BoardInput::keyPress(QKeyEvent* e)
{
    m_keys = ViewKeys::state(Qt::NoButton, e->modifiers());
    if (m_w->m_readOnly)
        return IM(0);
    switch (e->key()) {
    case Qt::Key_Escape: return IM(11);
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return IM(10);
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: break;
    default: return IM(0);
    }
    Board* b = m_w->m_selBoard;
    DocumentController* d = doc();
    if (!b || b != board() || !d || b->numSelected() == 0)
        return IM(0);
    const QList<Carving*> moving = selectedOn(b, m_w->m_selFace);
    if (moving.isEmpty())
        return IM(0);
    Undo* u = d->undoStack();
    int dx = 0, dy = 0;
    using Tweak = UndoEv3<int, int, int>;
    auto* last = u ? static_cast<Tweak*>(u->find(this, TweakCode, true)) : nullptr;
    if (last && last->v3 == b->selectState) {
        dx = last->v1;
        dy = last->v2;
        d->undo();
    }
    switch (e->key()) {
    case Qt::Key_Left: --dx; break;
    case Qt::Key_Right: ++dx; break;
    case Qt::Key_Up: --dy; break;
    default: ++dy; break;
    }
    const float s = float(b->upm) / 100.0f;
    d->edit(QStringLiteral("Tweak Carving"), [&] {
        bool moved = false;
        for (Carving* c : moving)
            moved = c->offset(Dim(dx * s), Dim(dy * s)).flag || moved;
        if (moved && u)
            u->add(new Tweak(this, TweakCode, dx, dy, b->selectState));
        return moved;
    });
    m_w->update(true);
    return IM(0);
}

bool BoardInput::keyRelease(QKeyEvent*, IM keyMode)
{
    switch (int(keyMode)) {
    case 10:
        m_w->commands()->editDelete();
        return true;
    case 11: {
        const bool cancelled = m_attachPending || m_figure || m_dragged || m_queryPending;
        m_pressLock = false;
        endAttach();
        cancelLineCarving();
        m_dragged = nullptr;
        if (tool() == PatternTool && hasLibraryPattern())
            m_w->host()->clearSelectedPattern();
        m_queryPending = false;
        endTool(true);
        if (cancelled)
            m_w->update(false);
        else
            setCursorFor(m_w->mapCoord(m_w->mapFromGlobal(QCursor::pos()).x(),
                                       m_w->mapFromGlobal(QCursor::pos()).y()));
        return true;
    }
    case 0: m_w->update(true); return false;
    default: return false;
    }
}

void BoardInput::keysChanged(int keyState)
{
    m_keys = keyState;
    const QPoint p = m_w->mapFromGlobal(QCursor::pos());
    if (m_w->rect().contains(p))
        setCursorFor(m_w->mapCoord(p.x(), p.y()));
}

void BoardInput::toolChanged()
{
    endAttach();
    cancelLineCarving();
    m_dragged = nullptr;
    m_w->updateGL();
}

bool BoardInput::cancelLineCarving()
{
    Carving* figure = m_figure;
    UndoEvent* step = m_figureStep;
    m_figure = nullptr;
    m_figureStep = nullptr;
    m_fig = FigureState{};
    setConnect(nullptr);
    if (!figure)
        return false;
    // A figure of one point (a first click, then Escape, another tool, a
    // right click, Undo or Delete) is no figure: the step that placed it is
    // taken back whole, so that it is neither kept nor saved and leaves the
    // project as unchanged as it was.
    const Vertex* first = figure->first(Vertex::VDimension);
    DocumentController* d = doc();
    if (first && first->next(Vertex::VDimension)) {
        if (d)
            d->requestRender();
        return false;
    }
    if (m_dragged && m_dragged->owner() == figure)
        m_dragged = nullptr;
    if (d && step && d->abandonStep(step, m_modifiedBeforeFigure))
        return true;
    continueStep([figure] { return figure->remove(true); });
    return false;
}

bool BoardInput::handleTimer(QTimerEvent* e)
{
    if (e->timerId() != m_lockTimer || m_lockTimer == 0)
        return false;
    m_pressLock = false;
    m_w->killTimer(m_lockTimer);
    m_lockTimer = 0;
    return true;
}

// ------------------------------------------------------------ press

IM BoardInput::mousePress(QMouseEvent* e)
{
    m_keys = ViewKeys::state(e->buttons(), e->modifiers());
    if (inMainWindow() && tool() == SmartBezier && !m_w->m_controlPoints) {
        m_w->m_controlPoints = true;
        m_controlPointsForced = true;
    }
    if (m_pressLock)
        return IM(1);
    m_press = BoardPixel{};
    m_press.screenX = int(e->position().x());
    m_press.screenY = int(e->position().y());
    m_pressPos = e->position().toPoint();
    bool cancel = false;
    IM r = IM(0);
    if (e->button() == Qt::RightButton)
        r = rightPress(e, false, cancel);
    else if (e->button() == Qt::MiddleButton)
        r = rightPress(e, true, cancel);
    else if (e->button() == Qt::LeftButton && !(shift() && !control()))
        r = leftPress(e, cancel);
    m_cancelPending = cancel;
    if (cancel)
        m_cancelPos = m_pressPos;
    if (r != PressAttach)
        endAttach();
    if (r == 0)
        r = m_w->GLWin::mousePress(e);
    // The boards of the profile editors are seen from the front only.
    if ((r == ViewObject::RotatePress || r == ViewObject::RotateDrag) && board() && board()->profileBoard)
        r = ViewObject::Taken;
    if (r == 4)
        m_w->setCursor(viewCursor(ViewCursor::Pan));
    else if (r == 5 || r == 6)
        m_w->setCursor(viewCursor(ViewCursor::Rotate));
    else if (r == 1)
        m_w->setCursor(viewCursor(ViewCursor::Forbidden));
    return r;
}

IM BoardInput::rightPress(QMouseEvent* e, bool middle, bool& cancel)
{
    if (!middle && m_figure && tool() == SmartBezier && inMainWindow() && m_w->contextMenus()) {
        CanvasCommands* commands = m_w->commands();
        commands->setLineToolMenu();
        commands->contextMenu()->popup(m_w->mapToGlobal(e->position().toPoint()));
        return IM(0);
    }
    if (m_attachPending || m_figure) {
        cancelLineCarving();
        endAttach();
        m_w->updateGL();
        cancel = true;
        return IM(1);
    }
    if (!middle && m_queryPending) {
        m_queryPending = false;
        return IM(1);
    }
    if (m_cancelPending && dist2(m_pressPos, m_cancelPos) <= CancelDistance2) {
        if (inMainWindow())
            m_w->host()->setTool(Pointer);
        return IM(1);
    }
    if (middle || shift() || control())
        return IM(0);
    BoardPixel at = m_w->mapCoord(m_press.screenX, m_press.screenY, nullptr, -1);
    if (tool() == Magnify) {
        if (onFace(at) && m_w->area())
            m_w->area()->zoom(0.5f, e->position().toPoint(), true);
        return IM(1);
    }
    // A right click selects the carving under it, then offers the menu.
    Carving* c = findSelected(at);
    if (!c && onFace(at)) {
        c = at.board->pathAt(Face(at.face), int(at.x.value()), int(at.y.value()), pickTolerance(),
                             !m_w->m_lines);
        if (!c)
            c = at.board->carvingAt(Face(at.face), int(at.x.value()), int(at.y.value()));
    }
    if (c && !c->isSelected() && actionAt(at) == EmptyFace) {
        DocumentController* d = doc();
        if (d)
            d->edit(QString(), [&] {
                c->board()->clearSelected();
                doSelection(c, false, &at);
                return true;
            });
        m_w->update(true);
    }
    if (inMainWindow() && m_w->contextMenus()) {
        CanvasCommands* commands = m_w->commands();
        commands->setContextMenu(e->position().toPoint(), c);
        commands->contextMenu()->popup(m_w->mapToGlobal(e->position().toPoint()));
    }
    return IM(0);
}

IM BoardInput::leftPress(QMouseEvent* e, bool&)
{
    if (m_attachPending) {
        m_w->commands()->finishAttach(e->position().toPoint());
        return IM(0);
    }
    m_press = m_figure ? m_w->mapCoord(m_press.screenX, m_press.screenY, m_figure->board(), int(m_figure->face()))
                       : m_w->mapCoord(m_press.screenX, m_press.screenY, nullptr, -1);
    Board* b = board();
    if (b && b->rotary && m_press.face > 0)
        return IM(0);
    void* out = nullptr;
    const int A = actionAt(m_press, &out);
    auto* v = static_cast<Vertex*>(A == OnCarving || A == InsideGroup ? nullptr : pickData(m_press));
    switch (A) {
    case FinishAttach:
    case Nothing:
    case EmptyFace:
        return IM(control() ? PressToggle : PressEmpty);
    case DragVertexAction:
    case ArcMid:
    case ArcCentre:
    case PrevControl:
    case NextControl: {
        m_dragged = v;
        if (!v || (A == PrevControl && !(v->prev() && v->prev()->form() == Vertex::BezierForm))
            || (A == NextControl && !(v->next() && v->form() == Vertex::BezierForm))) {
            m_dragged = nullptr;
            return IM(0);
        }
        beginGesture(QStringLiteral("Move Vertex"));
        m_snap.clear();
        if (!onFace(m_press)) {
            auto* c = static_cast<Carving*>(v->owner());
            m_press.board = c->board();
            m_press.face = int(c->face());
            m_press.x = v->x();
            m_press.y = v->y();
        }
        const int modes[] = {DragVertex, DragArcMid, DragArcCentre, DragPrevControl, DragNextControl};
        const int idx = A == DragVertexAction ? 0 : A == ArcMid ? 1 : A == ArcCentre ? 2 : A == PrevControl ? 3 : 4;
        return IM(modes[idx]);
    }
    case OnCarving:
    case InsideGroup: {
        Carving* target = A == OnCarving ? static_cast<Carving*>(out)
                                         : (m_w->m_groupBox.carvings.isEmpty() ? nullptr
                                                                              : m_w->m_groupBox.carvings.first());
        if (!target)
            return IM(0);
        if (m_press.board != target->board() || m_press.face != int(target->face()))
            m_press = m_w->mapCoord(m_press.screenX, m_press.screenY, target->board(), int(target->face()));
        if (m_press.board != target->board() || m_press.face != int(target->face()))
            return IM(0);
        if (control())
            return IM(PressToggle);
        beginGesture(QStringLiteral("Move Object"));
        return IM(A == OnCarving ? PressCarving : PressGroup);
    }
    case Create:
        mapToSnap(m_press.board, m_press.x, m_press.y, false);
        return IM(PressCreate);
    case Amplitude:
    case Wavelength:
        if (!v)
            return IM(1);
        m_dragged = v;
        m_boxEdge = pickKind(m_press);
        {
            auto* c = static_cast<Carving*>(v->owner());
            m_press.board = c->board();
            m_press.face = int(c->face());
        }
        beginGesture(A == Amplitude ? QStringLiteral("Set Amplitude") : QStringLiteral("Set Wavelength"));
        return IM(A == Amplitude ? SetAmplitude : SetWavelength);
    case MagnifyAction:
        if (m_w->area())
            m_w->area()->zoom(control() ? 0.5f : 2.0f, e->position().toPoint(), true);
        return IM(1);
    case ReadOnlyRotate:
    case RotateAction:
        return IM(5);
    case PanAction:
        return IM(4);
    case QuerySelect: {
        if (!onFace(m_press))
            return IM(1);
        QList<Carving*> all;
        CarvingIterator it(m_press.board->nodes(Face(m_press.face)));
        for (Carving* c = it.toFirst(); c; c = it.next())
            all.append(c);
        if (control())
            std::reverse(all.begin(), all.end());
        Carving *candidate = nullptr, *chosen = nullptr;
        bool passed = false;
        doc()->edit(QString(), [&] {
            for (Carving* c : all) {
                if (c->isSelected()) {
                    c->setSelected(false, true);
                    passed = true;
                    continue;
                }
                int x, y, w, h;
                c->dimensions(&x, &y, &w, &h);
                if (m_press.x >= x && m_press.x.value() < x + w && m_press.y >= y && m_press.y <= y + h) {
                    if (passed) {
                        chosen = c;
                        break;
                    }
                    if (!candidate)
                        candidate = c;
                }
            }
            if (!chosen)
                chosen = candidate;
            if (chosen)
                doSelection(chosen, false, nullptr);
            return chosen != nullptr;
        });
        m_w->update(true);
        return IM(1);
    }
    case LookAtAction:
        // The second view turns the clicked place around the cylinder
        // towards the viewer.
        if (b && b->rotary && onFace(m_press) && m_w->host())
            if (BoardWin* second = m_w->host()->secondView()) {
                const double turn = (m_press.x.value() / b->faceWidth(0) - 0.5) * -360;
                second->trackball().setRotation(Quat::rotation(turn, 0, 1, 0));
                second->updateGL();
            }
        endTool(false);
        return IM(0);
    case Extend: {
        m_fig.extend = v;
        m_fig.extending = true;
        auto* c = static_cast<Carving*>(v->owner());
        m_press.board = c->board();
        m_press.face = int(c->face());
        m_press.x = v->x();
        m_press.y = v->y();
        if (tool() == CanvasTool::CircleTool || tool() == Oval) {
            m_fig.extend = nullptr;
            return IM(PressCreate);
        }
        beginGesture(QStringLiteral("Add Figure"));
        m_figure = c;
        return IM(PressExtend);
    }
    case GroupHandle: {
        const BoardWin::GroupBox& box = m_w->m_groupBox;
        const int angle = int(reinterpret_cast<std::intptr_t>(pickData(m_press)));
        if (m_press.board != box.board || m_press.face != box.face)
            m_press = m_w->mapCoord(m_press.screenX, m_press.screenY, box.board, box.face);
        if (m_press.board != box.board || m_press.face != box.face)
            return IM(1);
        beginGesture(QStringLiteral("Scale Figures"));
        m_snap.clear();
        m_pivot = initScale(box, angle, m_press.x, m_press.y);
        return IM(ScaleGroup);
    }
    case ToggleJoin: {
        if (v)
            doc()->edit(QString(), [&] {
                if (v->intersect() == Vertex::Tangent) {
                    v->_setIntersect(Vertex::Corner, true);
                    v->setNextBezierControlPoint(v->x().value(), v->y().value(), nullptr);
                } else {
                    v->_setIntersect(Vertex::Tangent, true);
                }
                return true;
            });
        return IM(0);
    }
    case VertexTool:
    case OutlineTool:
    case EditLength:
    case EditAngle:
    case EditRadius: {
        if (A == OutlineTool && control())
            return IM(PressToggle);
        Carving* c = A == OutlineTool
                         ? m_press.board->pathAt(Face(m_press.face), int(m_press.x.value()), int(m_press.y.value()),
                                                 pickTolerance(), true)
                         : nullptr;
        // A click of an editing tool where it finds nothing to edit does
        // nothing.
        m_w->commands()->toolClick(tool(), pickKind(m_press), v, c, m_pressPos, m_press.x, m_press.y);
        return IM(m_attachPending ? PressAttach : 0);
    }
    case EditAttach:
    case RemoveAttachAction: {
        CanvasCommands* commands = m_w->commands();
        commands->menuPick = m_press.pickIndex;
        commands->clickPos = m_pressPos;
        commands->edAttach(A == RemoveAttachAction ? 1 : 0);
        return IM(0);
    }
    case MoveAttachHandle:
        m_w->commands()->placementAttachment(static_cast<Carving*>(pickData(m_press)),
                                             pickKind(m_press) == BoardWin::PickAdvAttachX ? 1 : 2, m_pressPos);
        return IM(0);
    default:
        return IM(0);
    }
}

// ------------------------------------------------------------ figures

void BoardInput::startFigure(int T, const BoardPixel& at, const BoardPixel* to)
{
    const DrawingTool* dt = DrawingTool::forTool(T);
    if (!dt || !at.board)
        return;
    // The carving first, then the selection of the others cleared: changes
    // of the selection made first in a step belong to the step before.
    auto* c = new Carving(at.board, Face(at.face), dt->type);
    c->setName(dt->name);
    if (T >= Square && T <= Oval)
        at.board->clearSelected();
    const D<Dim> p = at2(at);
    Vertex* v = nullptr;
    if (!to) {
        dt->makeCarving(c, &p, nullptr, false, m_fig);
    } else if (T == CanvasTool::CircleTool || T == Oval) {
        v = dt->makeCarving(c, &p, nullptr, false, m_fig);
    } else if (T == SmartBezier) {
        const D<Dim> q = at2(*to);
        v = dt->makeCarving(c, &q, nullptr, false, m_fig);
        v = c->last(Vertex::VDimension);
    } else {
        const D<Dim> q = at2(*to);
        v = dt->makeCarving(c, &p, &q, false, m_fig);
    }
    doSelection(c, false, nullptr);
    m_figure = c;
    m_dragged = v;
}

void BoardInput::constrainToAxis(BoardPixel& p)
{
    if (!control() || !m_figure)
        return;
    Vertex* from = m_fig.extend ? m_fig.extend : m_figure->last(Vertex::VDimension);
    if (!from)
        return;
    const double dx = p.x.value() - from->x().value(), dy = p.y.value() - from->y().value();
    if (std::fabs(dy) > std::fabs(dx))
        p.x = from->x();
    else
        p.y = from->y();
}

bool BoardInput::moveDragged(const BoardPixel& at)
{
    Vertex* v = m_dragged;
    if (!v)
        return false;
    Dim x = at.x, y = at.y;
    if (v->type() == Vertex::VDimension || v->type() == Vertex::VCenter) {
        mapToSnap(at.board, x, y, false);
        const bool keep = v->keepAspect;
        return keep ? v->move(x, y, &m_snap) : v->move2(x, y, &m_snap);
    }
    if (v->type() == Vertex::VMidpoint) {
        Dim dx = x.value() - v->x().value(), dy = y.value() - v->y().value();
        std::vector<Dim> xs{v->x()}, ys{v->y()};
        for (Vertex* n : {v->prev(), v->next()})
            if (n) {
                xs.push_back(n->x());
                ys.push_back(n->y());
            }
        CanvasSnap s;
        s.snapGrid = m_w->m_snapGrid;
        s.snapEdge = m_w->m_snapEdge;
        s.control = control();
        s.interval = m_w->m_snapInterval;
        s.unitsPerMeasure = at.board ? at.board->upm : 0;
        s.originX = m_w->m_gridX;
        s.originY = m_w->m_gridY;
        s.faceWidth = at.board ? at.board->faceWidth(0) : 0;
        s.faceHeight = at.board ? at.board->faceHeight(0) : 0;
        s.viewScale = m_w->glScale();
        s.distToGrid(xs, ys, dx, dy);
        return v->move2(Dim(v->x().value() + dx.value()), Dim(v->y().value() + dy.value()), &m_snap);
    }
    return v->move2(x, y, &m_snap);
}

void BoardInput::endAttach()
{
    m_attachPending = false;
    m_w->setAttachPreview(BoardWin::AttachPreview());
}

void BoardInput::setConnect(ConsPoint* p)
{
    m_connect = p;
    m_w->setSnapTarget(p);
}

bool BoardInput::joinToTarget(ConsPoint* a)
{
    ConsPoint* target = m_connect;
    setConnect(nullptr);
    return a && target && continueStep([&] { return m_w->commands()->doConnect(a, target); });
}

bool BoardInput::joinSmartBezier(const DrawingTool* tool)
{
    DocumentController* d = doc();
    ConsPoint* target = m_connect;
    if (!d || !tool || !target || !m_figure)
        return false;
    Undo* u = d->undoStack();
    auto* targetVertex = dynamic_cast<Vertex*>(target);
    const D<Dim> q(target->x, target->y);
    const bool joined = d->edit(QString(), [&] {
        UndoEvent* mark = u ? u->checkPoint(QString()) : nullptr;
        Vertex* added = tool->makeCarving(m_figure, nullptr, &q, true, m_fig);
        const bool ok = added && m_w->commands()->doConnect(added, target);
        // The curve arrives smoothly: a vertex it joins turns tangent,
        // with control points that line up.
        if (ok && targetVertex) {
            targetVertex->_setIntersect(Vertex::Tangent, true);
            Vertex::fixBezierControlPts(targetVertex);
        }
        if (!ok && mark)
            u->undo(mark, true);
        return ok;
    });
    if (!joined)
        return false;
    m_dragged = nullptr;
    cancelLineCarving();
    m_snap.clear();
    m_mark = nullptr;
    endTool(false);
    d->requestRender();
    m_w->update(true);
    return true;
}

bool BoardInput::continueStep(const std::function<bool()>& change)
{
    DocumentController* d = doc();
    return d && d->gestureStep(d->beginGesture(QString()), change);
}

// ------------------------------------------------------------ move

void BoardInput::setForcedMode(IM mode)
{
    m_forcedMode = mode;
    ViewCursor role;
    if (cursorForMode(mode, &role))
        m_w->setCursor(viewCursor(role));
}

bool BoardInput::mouseMove(QMouseEvent* e, IM& mode, const QPoint& last)
{
    if (m_forcedMode == 0 || mode == ViewObject::RotateDrag)
        return moveInMode(e, mode, last);
    mode = m_forcedMode;
    // The canvas's own states act first; the container's (pan, zoom,
    // rotate) are the view's.
    if (int(mode) >= DragVertex)
        moveInMode(e, mode, last);
    return m_w->GLWin::mouseMove(e, mode, last);
}

bool BoardInput::moveInMode(QMouseEvent* e, IM& mode, const QPoint& last)
{
    m_keys = ViewKeys::state(e->buttons(), e->modifiers());
    const QPoint pos = e->position().toPoint();
    const int T = tool();
    switch (int(mode)) {
    case 0:
    case FollowCursor: {
        BoardPixel at = m_figure ? m_w->mapCoord(pos.x(), pos.y(), m_figure->board(), int(m_figure->face()))
                                 : m_w->mapCoord(pos.x(), pos.y());
        if (m_figure && at.board == m_figure->board() && at.face == int(m_figure->face())) {
            ConsPoint* target = nullptr;
            if ((T >= Segments && T <= SplineTool) || T == ArcTool)
                target = m_w->commands()->findConnectible(at.board, at.face, m_figure->last(Vertex::VDimension));
            setConnect(target);
            if (target) {
                at.x = target->x;
                at.y = target->y;
            } else {
                constrainToAxis(at);
                mapToSnap(at.board, at.x, at.y, false);
            }
            m_hover = at;
            m_w->updateGL();
        }
        setCursorFor(at);
        if (actionAt(at) == Extend) {
            auto* v = static_cast<Vertex*>(pickData(at));
            if (v != m_fig.extend) {
                m_fig.extend = v;
                m_w->updateGL();
            }
        } else if (m_fig.extend && !m_figure) {
            m_fig.extend = nullptr;
            m_w->updateGL();
        }
        return true;
    }
    case DragVertex:
    case DragNewPoint: {
        if (!m_dragged)
            return true;
        BoardPixel at = m_w->mapCoord(pos.x(), pos.y(), m_press.board, m_press.face);
        if (at.board != m_press.board || at.face != m_press.face)
            return true;
        if (T == SmartBezier && m_dragged->type() == Vertex::VDimension && mode == DragNewPoint) {
            mode = IM(PullTangent);
            return true;
        }
        if (control() && m_dragged->isEndpoint()) {
            Vertex* from = m_dragged->prev(Vertex::VDimension) ? m_dragged->prev(Vertex::VDimension)
                                                                : m_dragged->next(Vertex::VDimension);
            if (from) {
                const double dx = at.x.value() - from->x().value(), dy = at.y.value() - from->y().value();
                if (std::fabs(dy) > std::fabs(dx))
                    at.x = from->x();
                else
                    at.y = from->y();
            }
        }
        // A free end snaps onto a point it could be joined to; the join
        // itself is made on release.
        ConsPoint* target = m_dragged->type() == Vertex::Outline && m_dragged->isEndpoint()
                                ? m_w->commands()->findConnectible(at.board, at.face, m_dragged)
                                : nullptr;
        bool snapped = false;
        applyGesture([&] {
            const bool moved = moveDragged(at);
            snapped = target && m_dragged->moveTo(target, SolveQuick, doc()->undoStack());
            return moved || snapped;
        });
        setConnect(snapped ? target : nullptr);
        m_w->updateGL();
        return true;
    }
    case PressCarving:
    case PressGroup:
        mode = IM(mode == PressCarving ? MoveObject : MoveGroup);
        [[fallthrough]];
    case MoveObject:
    case MoveGroup: {
        const BoardPixel at = m_w->mapCoord(pos.x(), pos.y(), m_press.board, m_press.face);
        if (at.board != m_press.board || at.face != m_press.face)
            return true;
        const QList<Carving*> list
            = mode == MoveGroup ? m_w->m_groupBox.carvings : selectedOn(m_press.board, m_press.face);
        Dim dx = at.x.value() - m_press.x.value(), dy = at.y.value() - m_press.y.value();
        if (m_w->m_snapGrid || m_w->m_snapEdge) {
            std::vector<Dim> xs, ys;
            for (Carving* c : list)
                for (Vertex* v : c->vertices()) {
                    xs.push_back(v->x());
                    ys.push_back(v->y());
                }
            CanvasSnap s;
            s.snapGrid = m_w->m_snapGrid;
            s.snapEdge = m_w->m_snapEdge;
            s.control = control();
            s.interval = m_w->m_snapInterval;
            s.unitsPerMeasure = at.board->upm;
            s.originX = m_w->m_gridX;
            s.originY = m_w->m_gridY;
            s.faceWidth = at.board->faceWidth(0);
            s.faceHeight = at.board->faceHeight(0);
            s.viewScale = m_w->glScale();
            s.distToGrid(xs, ys, dx, dy);
        }
        bool moved = false;
        applyGesture([&] {
            moved = Carving::offset(list, dx, dy).flag;
            return moved;
        });
        if (moved)
            m_w->updateGL();
        return true;
    }
    case PressCreate:
    case PressExtend:
    case PressAttach: {
        if (dist2(pos, m_pressPos) < DragDistance2)
            return true;
        BoardPixel at = m_w->mapCoord(pos.x(), pos.y(), m_press.board, m_press.face);
        if (!onFace(at))
            return true;
        mapToSnap(at.board, at.x, at.y, false);
        if (mode == PressAttach) {
            mode = IM(DragAttach);
            return true;
        }
        if (at.board != m_press.board || at.face != m_press.face || !DrawingTool::forTool(T) || T == Drill)
            return true;
        const DrawingTool* dt = DrawingTool::forTool(T);
        Vertex* v = nullptr;
        if (m_figure && (mode == PressExtend || isPointTool(T))) {
            if (T == SmartBezier && m_connect && joinSmartBezier(dt)) {
                mode = IM(0);
                return true;
            }
            const D<Dim> q = T == SmartBezier ? at2(m_press) : at2(at);
            doc()->edit(QString(), [&] {
                v = dt->makeCarving(m_figure, nullptr, &q, true, m_fig);
                return v != nullptr;
            });
            cancelLineCarving();
        } else {
            doc()->edit(QStringLiteral("Add Figure"), [&] {
                startFigure(T, m_press, &at);
                v = m_dragged;
                return true;
            });
            if (!(T == CanvasTool::CircleTool || T == Oval))
                m_figure = nullptr, m_fig = FigureState{};
        }
        if (!v) {
            mode = IM(0);
            return true;
        }
        m_dragged = v;
        m_snap.clear();
        beginGesture(QString());
        if (T == CanvasTool::CircleTool || T == Oval) {
            m_hover = m_press;
            m_dragged = nullptr;
            mode = IM(FollowCursor);
            // The first move of the drag sizes the circle at once.
            IM follow = IM(FollowCursor);
            moveInMode(e, follow, last);
        } else {
            mode = IM(DragNewPoint);
            applyGesture([&] { return moveDragged(at); });
        }
        m_w->updateGL();
        return true;
    }
    case SetAmplitude:
    case SetWavelength: {
        Vertex* v = m_dragged;
        if (!v)
            return true;
        const BoardPixel at = m_w->mapCoord(pos.x(), pos.y(), m_press.board, m_press.face);
        if (at.board != m_press.board || at.face != m_press.face)
            return true;
        if (applyGesture([&] { return moveConsLine(v, m_boxEdge, at.x, at.y); }))
            m_w->updateGL();
        return true;
    }
    case PressEmpty:
    case PressToggle: {
        const BoardPixel at = m_w->mapCoord(pos.x(), pos.y(), m_press.board, m_press.face);
        if (dist2(pos, m_pressPos) < DragDistance2 || !onFace(m_press))
            return true;
        mode = IM(mode == PressEmpty ? BandSelect : BandToggle);
        m_w->m_bandFace = m_press.face;
        m_w->m_bandX1 = int(m_press.x.value());
        m_w->m_bandY1 = int(m_press.y.value());
        m_band.clear();
        if (mode == BandSelect)
            doc()->edit(QString(), [&] { return m_press.board->clearSelected(); });
        Q_UNUSED(at);
        [[fallthrough]];
    }
    case BandSelect:
    case BandToggle: {
        const BoardPixel at = m_w->mapCoord(pos.x(), pos.y(), m_press.board, m_press.face);
        if (at.board != m_press.board || at.face != m_press.face)
            return true;
        m_w->m_bandFace = at.face;
        m_w->m_bandX2 = int(at.x.value());
        m_w->m_bandY2 = int(at.y.value());
        doc()->edit(QString(), [&] {
            if (mode == BandSelect)
                at.board->clearSelected(Face(at.face));
            else
                for (Carving* c : m_band)
                    doSelection(c, true, nullptr);
            m_band.clear();
            at.board->carvingsIn(Face(at.face), std::min(m_w->m_bandX1, m_w->m_bandX2),
                                 std::min(m_w->m_bandY1, m_w->m_bandY2), std::max(m_w->m_bandX1, m_w->m_bandX2),
                                 std::max(m_w->m_bandY1, m_w->m_bandY2), m_band);
            for (Carving* c : m_band)
                doSelection(c, mode == BandToggle, nullptr);
            return true;
        });
        m_w->update(true);
        return true;
    }
    case DragArcMid:
    case DragArcCentre: {
        Vertex* v = m_dragged;
        if (!v || !v->next())
            return true;
        auto* c = static_cast<Carving*>(v->owner());
        const BoardPixel at = m_w->mapCoord(pos.x(), pos.y(), c->board(), int(c->face()));
        if (at.board != c->board() || at.face != int(c->face()))
            return true;
        double cx = at.x.value(), cy = at.y.value();
        Vertex* n = v->next();
        const double ax = v->x().value(), ay = v->y().value(), bx = n->x().value(), by = n->y().value();
        const double px = at.x.value(), py = at.y.value();
        // Through the arc's ends and the cursor; three points on a line
        // change nothing.
        if (mode == DragArcMid && !findCenter(ax, ay, bx, by, px, py, &cx, &cy))
            return true;
        if (mode == DragArcCentre) {
            // The centre snaps onto a point it could be joined to.
            ConsPoint* target
                = v->centerPt() ? m_w->commands()->findConnectible(at.board, at.face, v->centerPt()) : nullptr;
            setConnect(target);
            if (target) {
                cx = target->x.value();
                cy = target->y.value();
            }
        }
        applyGesture([&] {
            if (mode == DragArcMid) {
                double a1 = std::atan2(ay - cy, ax - cx), a2 = std::atan2(by - cy, bx - cx),
                       a3 = std::atan2(py - cy, px - cx);
                if (a1 > a2)
                    a2 += 2 * M_PI;
                if (a3 < a1)
                    a3 += 2 * M_PI;
                bool outside = a3 < a1 || a3 > a2;
                if (c->mirrorType == MirrorH || c->mirrorType == MirrorV)
                    outside = !outside;
                v->reverseArc(outside);
            }
            return v->setCenter(Dim(cx), Dim(cy), true, &m_snap, true);
        });
        m_w->updateGL();
        return true;
    }
    case ScaleGroup: {
        const BoardWin::GroupBox& box = m_w->m_groupBox;
        BoardPixel at = m_w->mapCoord(pos.x(), pos.y(), box.board, box.face);
        if (at.board != box.board || at.face != box.face)
            return true;
        const int h = m_pivot.handle;
        if (h == 0 || h == 180)
            at.x = m_press.x;
        if (h == 90 || h == 270)
            at.y = m_press.y;
        const bool corner = h % 90 != 0;
        Pivot pivot = m_pivot;
        applyGesture([&] {
            pivot = m_pivot;
            return scaleGroup(box, pivot, m_press.x, m_press.y, at.x, at.y, corner, doc()->undoStack());
        });
        m_w->updateGL();
        return true;
    }
    case DragPrevControl:
    case DragNextControl:
    case PullTangent: {
        Vertex* v = m_dragged;
        if (!v)
            return true;
        auto* c = static_cast<Carving*>(v->owner());
        const BoardPixel at = m_w->mapCoord(pos.x(), pos.y(), c->board(), int(c->face()));
        if (at.board != c->board() || at.face != int(c->face()))
            return true;
        const double px = at.x.value(), py = at.y.value();
        doc()->edit(QString(), [&] {
            if (mode == PullTangent) {
                v->setNextBezierControlPoint(px, py, nullptr);
                v->setPrevBezierControlPoint(2 * v->x().value() - px, 2 * v->y().value() - py, nullptr);
            } else if (mode == DragNextControl) {
                v->setNextBezierControlPoint(px, py, nullptr);
            } else {
                v->setPrevBezierControlPoint(px, py, nullptr);
            }
            return true;
        });
        m_w->updateGL();
        return true;
    }
    case DragAttach:
        m_w->updateGL();
        return true;
    default:
        return m_w->GLWin::mouseMove(e, mode, last);
    }
}

bool BoardInput::moveConsLine(Vertex* v, int kind, Dim x, Dim y)
{
    if (!v || !v->next() || (v->form() != Vertex::SineForm && v->form() != Vertex::SpiralForm))
        return false;
    VertexPath* path = v->path();
    double minX, minY, maxX, maxY;
    if (!path || !path->bounds(&minX, &minY, &maxX, &maxY))
        return false;
    const double x1 = std::round(minX), y1 = std::round(minY), x2 = std::round(maxX), y2 = std::round(maxY);
    const double px = x.value(), py = y.value();
    float f;
    Vertex::MoveWhich keep;
    switch (kind) {
    case BoardWin::PickBoxBottom:
        f = float((y2 - py + 1) / (y2 - y1 + 1));
        keep = Vertex::KeepMaxY;
        break;
    case BoardWin::PickBoxTop:
        f = float((py - y1 + 1) / (y2 - y1 + 1));
        keep = Vertex::KeepMinY;
        break;
    case BoardWin::PickBoxLeft:
        f = float((x2 - px + 1) / (x2 - x1 + 1));
        keep = Vertex::KeepMaxX;
        break;
    case BoardWin::PickBoxRight:
        f = float((px - x1 + 1) / (x2 - x1 + 1));
        keep = Vertex::KeepMinX;
        break;
    default:
        return false;
    }
    if (!(f > 0))
        return false;
    const bool height = kind == BoardWin::PickBoxBottom || kind == BoardWin::PickBoxTop;
    if (height || v->form() == Vertex::SpiralForm)
        return v->setAmplitude(Dim(std::trunc(v->amplitude().value()) * f), keep);
    return v->setWavelength(Dim(std::trunc(v->wavelength().value()) * f), keep);
}

// ------------------------------------------------------------ release

void BoardInput::clickSelect(const BoardPixel& at, IM mode)
{
    Carving* c = nullptr;
    if (onFace(at)) {
        c = at.board->pathAt(Face(at.face), int(at.x.value()), int(at.y.value()), pickTolerance(), !m_w->m_lines);
        if (!c)
            c = at.board->carvingAt(Face(at.face), int(at.x.value()), int(at.y.value()));
    }
    DocumentController* d = doc();
    if (!d)
        return;
    if (c) {
        const int before = at.board->selectState;
        d->edit(QString(), [&] {
            if (mode != PressToggle)
                at.board->clearSelected();
            doSelection(c, mode == PressToggle, &at);
            return true;
        });
        if (at.board->selectState != before)
            m_w->update(true);
    } else if (mode == PressEmpty && m_w->m_selBoard && m_w->m_selBoard->numSelected() > 0) {
        d->edit(QString(), [&] { return m_w->m_selBoard->clearSelected(); });
        m_w->update(true);
    }
}

bool BoardInput::mouseRelease(QMouseEvent* e, IM mode)
{
    m_keys = ViewKeys::state(e->buttons(), e->modifiers());
    const int T = tool();
    switch (int(mode)) {
    case 4:
    case 5:
    case 6:
        setCursorFor(m_w->mapCoord(int(e->position().x()), int(e->position().y())));
        return m_w->GLWin::mouseRelease(e, mode);
    case PressCarving:
    case PressEmpty:
    case PressToggle:
    case PressGroup:
        clickSelect(m_press, mode);
        return true;
    case PressCreate: {
        if (m_figure) {
            BoardPixel at = m_press;
            // A click near a free end or an arc centre adds the point there
            // and joins the two.
            ConsPoint* target = nullptr;
            if ((T >= Segments && T <= SplineTool) || T == ArcTool) {
                m_w->mapCoord(m_pressPos.x(), m_pressPos.y(), m_figure->board(), int(m_figure->face()));
                target = m_w->commands()->findConnectible(m_figure->board(), int(m_figure->face()),
                                                          m_figure->last(Vertex::VDimension));
            }
            if (target) {
                at.x = target->x;
                at.y = target->y;
            } else {
                constrainToAxis(at);
            }
            bool ended = false;
            if (at.board == m_figure->board() && at.face == int(m_figure->face())) {
                const D<Dim> q = at2(at);
                const bool added = doc()->edit(QString(), [&] {
                    return DrawingTool::forTool(T)
                           && DrawingTool::forTool(T)->makeCarving(m_figure, nullptr, &q, false, m_fig);
                });
                if (target) {
                    Vertex* last = added ? m_figure->last(Vertex::VDimension) : nullptr;
                    setConnect(target);
                    auto* targetVertex = dynamic_cast<Vertex*>(target);
                    if (last && !joinToTarget(last) && targetVertex && targetVertex->owner() == last->owner())
                        continueStep([&] { return m_figure->delVertex(last); });
                    cancelLineCarving();
                    ended = true;
                }
            }
            const bool multi = T >= Connected && T <= SplineTool;
            if (ended) {
                endTool(false);
                if (DocumentController* d = doc())
                    d->requestRender();
            } else if (!multi || T == CanvasTool::CircleTool || T == Oval || T >= Square) {
                cancelLineCarving();
                endTool(false);
            }
            m_w->update(true);
            return true;
        }
        if (T == Drill || T == KeyholeTool) {
            if (onFace(m_press) && (T == Drill ? placeDrill(m_press) : placeKeyhole(m_press)))
                m_w->update(true);
            endTool(false);
            return true;
        }
        if (T == Text) {
            endTool(false);
            if (onFace(m_press)) {
                const BoardPixel at = m_press;
                runOutsidePaint(m_w, [this, at] {
                    if (placeText(at))
                        m_w->update(true);
                });
            }
            return true;
        }
        if (T == PatternTool) {
            if (onFace(m_press) && placeLibraryPattern(m_press))
                m_w->update(true);
            endTool(false);
            return true;
        }
        if (DrawingTool::forTool(T)) {
            DocumentController* d = doc();
            m_modifiedBeforeFigure = d->isModified();
            UndoEvent* step = d->beginGesture(QStringLiteral("Add Figure"));
            d->gestureStep(step, [&] {
                startFigure(T, m_press, nullptr);
                return true;
            });
            m_figureStep = m_figure ? step : nullptr;
            m_dragged = nullptr;
            m_hover = m_press;
        }
        m_w->update(true);
        return true;
    }
    case PressExtend:
        return true;
    case DragNewPoint:
        if (m_dragged && T >= Connected && T <= SplineTool) {
            if (m_connect && joinToTarget(m_dragged)) {
                m_dragged = nullptr;
                cancelLineCarving();
                m_snap.clear();
                m_mark = nullptr;
                endTool(false);
                m_w->update(true);
                return true;
            }
            m_figure = static_cast<Carving*>(m_dragged->owner());
            m_fig.extend = m_dragged;
            m_hover = m_w->mapCoord(int(e->position().x()), int(e->position().y()), m_press.board, m_press.face);
            mapToSnap(m_hover.board, m_hover.x, m_hover.y, false);
            m_dragged = nullptr;
            m_snap.clear();
            m_w->update(true);
            return true;
        }
        if (!m_figure)
            endTool(false);
        [[fallthrough]];
    case DragVertex:
    case DragArcCentre:
        if (m_connect && m_dragged
            && joinToTarget(mode == DragArcCentre ? static_cast<ConsPoint*>(m_dragged->centerPt()) : m_dragged))
            cancelLineCarving();
        setConnect(nullptr);
        m_dragged = nullptr;
        [[fallthrough]];
    case MoveObject:
    case SetAmplitude:
    case SetWavelength:
    case DragArcMid:
    case ScaleGroup:
    case MoveGroup:
    case DragPrevControl:
    case DragNextControl:
        m_dragged = nullptr;
        m_snap.clear();
        m_mark = nullptr;
        m_w->update(true);
        return true;
    case FollowCursor:
        if (m_figure) {
            const D<Dim> q = at2(m_hover);
            applyGesture([&] {
                const DrawingTool* dt = DrawingTool::forTool(T);
                return dt && dt->makeCarving(m_figure, nullptr, &q, false, m_fig);
            });
            cancelLineCarving();
            endTool(false);
        }
        m_mark = nullptr;
        m_w->update(true);
        return true;
    case BandSelect:
    case BandToggle:
        m_w->m_bandFace = -1;
        m_w->update(false);
        return true;
    case DragAttach:
        m_w->commands()->finishAttach(e->position().toPoint());
        return true;
    case PullTangent:
        if (m_dragged) {
            m_figure = static_cast<Carving*>(m_dragged->owner());
            m_fig.extend = m_dragged;
        }
        m_dragged = nullptr;
        return true;
    default:
        return m_w->GLWin::mouseRelease(e, mode);
    }
}

// ------------------------------------------------------------ double click

IM BoardInput::mouseDblPress(QMouseEvent* e)
{
    // A double click ends a line in progress: its first click placed the
    // last point, the second adds none (a point on the last one would be a
    // segment of no length).
    if (m_figure && e->button() == Qt::LeftButton) {
        cancelLineCarving();
        endTool(false);
        m_w->update(true);
        return IM(0);
    }
    if (e->button() == Qt::MiddleButton || !m_w->m_selBoard || m_w->m_selBoard->numSelected() == 0)
        return mousePress(e);
    const BoardPixel at = m_w->mapCoord(int(e->position().x()), int(e->position().y()), nullptr, -1);
    if (pickKind(at) == BoardWin::PickVertex) {
        auto* v = static_cast<Vertex*>(pickData(at));
        const auto curved = [](const Vertex* s) {
            return s && (s->form() == Vertex::BezierForm || s->form() == Vertex::ArcForm);
        };
        Vertex* before = v ? v->prev(Vertex::VDimension) : nullptr;
        if (v && (curved(v) || curved(before)) && v->intersect() != Vertex::Smooth) {
            doc()->edit(QString(), [&] {
                if (v->intersect() == Vertex::Tangent) {
                    v->_setIntersect(Vertex::Corner, true);
                    if (tool() == SmartBezier)
                        v->setNextBezierControlPoint(v->x().value(), v->y().value(), &m_snap);
                } else {
                    v->_setIntersect(Vertex::Tangent, true);
                }
                static_cast<Carving*>(v->owner())->setDirty();
                return true;
            });
            m_w->update(true);
            return IM(0);
        }
    }
    // The editors of text, drill holes, keyholes and generated surfaces
    // open from the window.
    const QList<Carving*> sel = selectedOn(m_w->m_selBoard, m_w->m_selFace);
    if (sel.isEmpty())
        return IM(0);
    for (Carving* c : sel) {
        if (c->type == Carving::DrillHole && c->cut) {
            editDrill(c);
            return IM(0);
        }
        if (c->type == Carving::Keyhole && c->cut) {
            editKeyhole(c);
            return IM(0);
        }
        if ((c->pattern.data && c->pattern.data->isText()) || c->decorated) {
            m_w->commands()->editText();
            return IM(0);
        }
    }
    if (editSurface(sel))
        return IM(0);
    return mousePress(e);
}

bool BoardInput::editSurface(const QList<Carving*>& sel)
{
    // Not while an editor works in this canvas's place.
    CanvasHost* h = m_w->host();
    if (!h || m_w->isReadOnly())
        return false;
    // Every selected carving must carry a generated surface that one and the
    // same editor handles: the profile editor or the puff dialog.
    const auto profileKind = [](int t) { return (t >= Surface::Extrude && t <= Surface::SweepRound) || t == Surface::SweepRail; };
    int kind = Surface::None;
    QList<Carving*> listed;
    for (Carving* c : sel) {
        const Surface* s = c->surface.data();
        const int t = s && s->isGeneratedSurface() ? s->type : Surface::None;
        const bool fits = kind == Surface::None
            ? (profileKind(t) || t == Surface::Puff)
            : (profileKind(kind) ? profileKind(t) : t == Surface::Puff);
        if (!fits)
            return false;
        if (kind == Surface::None)
            kind = t;
        // A mirror copy is edited through the carving it mirrors; a rail
        // sweep whose mirror source is its own rail is edited itself.
        Carving* edited = c->isMirrorCopy() && c->master ? c->master : c;
        if (t == Surface::SweepRail && c->master && c->master == c->sweepMate)
            edited = c;
        if (!listed.contains(edited))
            listed.append(edited);
    }
    if (kind == Surface::SweepRail) {
        if (Carving* mate = listed.first()->sweepMate) {
            mate->setSelected(true, true);
            listed.removeAll(mate);
            listed.insert(1, mate);
        }
    }
    return h->editSurface(kind, listed);
}

// ------------------------------------------------------------ group scaling

BoardInput::Pivot BoardInput::initScale(const BoardWin::GroupBox& box, int handle, Dim x, Dim y)
{
    Pivot p;
    p.handle = handle;
    const Dim x1 = box.x1, y1 = box.y1, x2 = box.x2, y2 = box.y2;
    switch (handle) {
    case 0: p.x = x; p.y = y2; break;
    case 45: p.x = x1; p.y = y2; break;
    case 90: p.x = x1; p.y = y; break;
    case 135: p.x = x1; p.y = y1; break;
    case 180: p.x = x; p.y = y1; break;
    case 225: p.x = x2; p.y = y1; break;
    case 270: p.x = x2; p.y = y; break;
    default: p.x = x2; p.y = y2; break;
    }
    for (Carving* c : box.carvings) {
        if (c->hCentered && box.board) {
            p.x = box.board->faceWidth(box.face) / 2.0;
            p.xFixed = true;
        }
        if (c->vCentered && box.board) {
            p.y = box.board->faceHeight(box.face) / 2.0;
            p.yFixed = true;
        }
    }
    return p;
}

bool BoardInput::scaleGroup(const BoardWin::GroupBox& box, Pivot& pivot, Dim sx, Dim sy, Dim x, Dim y,
                            bool keepAspect, Undo* undo)
{
    struct Point
    {
        ConsPoint* p;
        bool control;
    };
    std::vector<Point> points;
    for (Carving* c : box.carvings)
        for (Vertex* v : c->vertices()) {
            if (v->type() == Vertex::VDimension) {
                if (v->centerPt())
                    points.push_back({v->centerPt(), false});
                // The control points are offsets from their vertex: they
                // scale about the vertex, not about the pivot.
                for (ConsPoint* ctrl : {v->prevBezPt, v->nextBezPt})
                    if (ctrl && ctrl->isSet())
                        points.push_back({ctrl, true});
                points.push_back({v, false});
            } else if (v->type() == Vertex::VMidpoint || v->type() == Vertex::VCenter) {
                points.push_back({v, false});
            }
        }
    bool solved = false;
    for (;;) {
        if (x == sx && y == sy)
            return false;
        double fx = (x.value() - pivot.x.value()) / (sx.value() - pivot.x.value());
        double fy = (y.value() - pivot.y.value()) / (sy.value() - pivot.y.value());
        if (keepAspect) {
            if (x == sx || y == sy)
                return false;
            const double f = std::fabs(fx) > std::fabs(fy) ? fx : fy;
            fx = fy = f;
        }
        Solver solver;
        for (const Point& pt : points)
            solver.addVar(pt.p);
        if (!solver.reset())
            return false;
        solver.findConstants();
        bool restart = false;
        for (const Point& pt : points) {
            const double px = pt.p->x.value(), py = pt.p->y.value();
            const double tx = pt.control ? fx * px : pivot.x.value() + (px - pivot.x.value()) * fx;
            const double ty = pt.control ? fy * py : pivot.y.value() + (py - pivot.y.value()) * fy;
            if (x == sx)
                solver.sety(pt.p, Dim(ty));
            else if (y == sy)
                solver.setx(pt.p, Dim(tx));
            else
                solver.set(pt.p, Dim(tx), Dim(ty));
            if (x != sx && pt.p->x != Dim(tx)) {
                if (pivot.xFixed) {
                    x = sx;
                } else {
                    pivot.x = pt.p->x;
                    pivot.xFixed = true;
                }
                restart = true;
            } else if (y != sy && pt.p->y != Dim(ty)) {
                if (pivot.yFixed) {
                    y = sy;
                } else {
                    pivot.y = pt.p->y;
                    pivot.yFixed = true;
                }
                restart = true;
            }
            if (restart)
                break;
        }
        if (restart) {
            solver.finish(false, nullptr);
            continue;
        }
        solved = solver.solve(SolveQuick);
        solver.finish(solved, undo);
        break;
    }
    if (!solved)
        return false;
    for (Carving* c : box.carvings) {
        if (!c->recenter())
            solved = false;
        // The control points of Bezier segments were scaled with them;
        // those beside any other segment follow its new shape.
        for (Vertex* v : c->vertices())
            if (v->type() == Vertex::VDimension) {
                const bool plainAfter = !v->next() || v->form() != Vertex::BezierForm;
                const bool plainBefore = !v->prev() || v->prev()->form() != Vertex::BezierForm;
                if (v->next() && plainAfter)
                    Vertex::fixHiddenControlPts(v, v->next());
                if (plainAfter || plainBefore)
                    Vertex::fixBezierControlPts(v);
            }
    }
    return solved;
}

// ------------------------------------------------------------ holes

bool BoardInput::placeDrill(const BoardPixel& at)
{
    CanvasHost* h = m_w->host();
    CanvasHost::DrillChoice d;
    if (!h || !doc() || !h->chooseDrill(at.board, at.face, &d, false))
        return false;
    return doc()->edit(QStringLiteral("Drill Hole"), [&] {
        // The carving first: a selection change that opens a step would
        // be filed under the step before.
        auto* c = new Carving(at.board, Face(at.face), Carving::DrillHole);
        at.board->clearSelected();
        c->setName(DrawingTool::forTool(Drill)->name);
        c->addVertex(at.x, at.y, Vertex::VDimension, Vertex::LineForm, Vertex::Corner, nullptr);
        if (c->cut) {
            // The bit first, so that the depth chosen for it stands.
            if (d.bit)
                c->cut->setBit(d.bit);
            c->cut->setDepth(Dim(d.depth));
            c->cut->setDiameter(Dim(d.diameter));
            c->cut->setCutMaxPassDepth(Dim(d.maxPassDepth));
        }
        doSelection(c, false, nullptr);
        return true;
    });
}

bool BoardInput::placeKeyhole(const BoardPixel& at)
{
    CanvasHost* h = m_w->host();
    CanvasHost::KeyholeChoice k;
    if (!h || !doc() || !h->chooseKeyhole(at.board, at.face, &k, false))
        return false;
    return doc()->edit(QStringLiteral("Cut Keyhole"), [&] {
        auto* c = new Carving(at.board, Face(at.face), Carving::Keyhole);
        at.board->clearSelected();
        c->setName(QStringLiteral("Keyhole"));
        Vertex* a = c->addVertex(at.x, at.y, Vertex::VDimension, Vertex::LineForm, Vertex::Corner, nullptr);
        Vertex* b = c->addVertex(Dim(at.x.value() + k.slotX), Dim(at.y.value() + k.slotY), Vertex::VDimension,
                                 Vertex::LineForm, Vertex::Corner, nullptr);
        // The slot keeps its direction: a slot along x holds its ends at
        // one y, any other at one x.
        if (a && b) {
            auto* tie = new DistanceCons(a, b, ConsValue::zero(), k.slotX != 0 ? Constraint::Y : Constraint::X, nullptr);
            tie->activate(SolveFull, at.board->undoStack());
        }
        if (c->cut) {
            if (keyhole3_8)
                c->cut->setBit(keyhole3_8);
            if (keyholeNeck3_8)
                c->cut->setCutBit(keyholeNeck3_8);
            c->cut->setDepth(Dim(k.depth));
        }
        doSelection(c, false, nullptr);
        return true;
    });
}

void BoardInput::editDrill(Carving* c)
{
    CanvasHost* h = m_w->host();
    Cut* cut = c->cut;
    CanvasHost::DrillChoice d{cut->depth.value(), cut->diameter.value(), cut->bit, cut->cutMaxPassDepth.value()};
    if (!h || !doc() || !h->chooseDrill(c->board(), int(c->face()), &d, true))
        return;
    doc()->edit(QStringLiteral("Drill Hole"), [&] {
        if (d.bit)
            cut->setBit(d.bit);
        cut->setDepth(Dim(d.depth));
        cut->setDiameter(Dim(d.diameter));
        cut->setCutMaxPassDepth(Dim(d.maxPassDepth));
        return true;
    });
    m_w->update(true);
}

void BoardInput::editKeyhole(Carving* c)
{
    CanvasHost* h = m_w->host();
    Vertex* a = c->first(Vertex::VDimension);
    Vertex* b = a ? a->next(Vertex::VDimension) : nullptr;
    if (!b)
        return;
    CanvasHost::KeyholeChoice k{c->cut->depth.value(), b->x().value() - a->x().value(), b->y().value() - a->y().value()};
    if (!h || !doc() || !h->chooseKeyhole(c->board(), int(c->face()), &k, true))
        return;
    doc()->edit(QStringLiteral("Cut Keyhole"), [&] {
        Undo* u = c->board()->undoStack();
        if (keyhole3_8)
            c->cut->setBit(keyhole3_8);
        if (keyholeNeck3_8)
            c->cut->setCutBit(keyholeNeck3_8);
        c->cut->setDepth(Dim(k.depth));
        b->removeConstraints(true);
        b->ConsPoint::moveTo(Dim(a->x().value() + k.slotX), Dim(a->y().value() + k.slotY), SolveFull, u);
        auto* tie = new DistanceCons(a, b, ConsValue::zero(), k.slotX != 0 ? Constraint::Y : Constraint::X, nullptr);
        tie->activate(SolveFull, u);
        return true;
    });
    m_w->update(true);
}

// ------------------------------------------------------------ patterns and drops

bool BoardInput::hasLibraryPattern() const
{
    Pattern p;
    return inMainWindow() && m_w->host()->selectedPattern(&p) && p.data;
}

bool BoardInput::placeLibraryPattern(const BoardPixel& at)
{
    CanvasHost* h = m_w->host();
    Pattern pattern;
    if (!h || !doc() || !h->selectedPattern(&pattern) || !pattern.data)
        return false;
    // The dock's choice is used once.
    h->clearSelectedPattern();
    return doc()->edit(QStringLiteral("Add Pattern"), [&] {
        Carving* c = placePattern(pattern, at);
        if (!c)
            return false;
        at.board->clearSelected();
        doSelection(c, false, nullptr);
        return true;
    });
}

bool BoardInput::placeText(const BoardPixel& at)
{
    CanvasHost* h = m_w->host();
    if (!h || !doc())
        return false;
    CanvasHost::TextAsk ask;
    ask.canvas = m_w;
    ask.board = at.board;
    ask.face = at.face;
    ask.x = at.x.value();
    ask.y = at.y.value();
    Pattern pattern;
    // Nothing is recorded unless the user accepts: a cancelled dialog
    // leaves the board and its undo stack as they were.
    if (!h->askText(ask, &pattern) || !pattern.data || !pattern.data->isText())
        return false;
    return doc()->edit(QStringLiteral("Add Text"), [&] {
        Carving* c = placePattern(pattern, at);
        if (!c)
            return false;
        at.board->clearSelected();
        doSelection(c, false, nullptr);
        return true;
    });
}

Carving* BoardInput::placePattern(const Pattern& pattern, const BoardPixel& at)
{
    Board* b = at.board;
    const Pattern::Data* data = pattern.data;
    if (!b || at.face < 0 || !data || data->resolution <= 0)
        return nullptr;
    const double upi = b->unitsPerInch;
    double w = double(data->w) / data->resolution * upi, h = double(data->h) / data->resolution * upi;
    double x = at.x.value(), y = at.y.value();
    if (data->isText()) {
        x -= w / 2;
        y -= h / 2;
    } else if (inMainWindow() && m_w->host()->scaleToFitBoard()) {
        const double fw = b->faceWidth(at.face), fh = b->faceHeight(at.face);
        const float s = float(std::min({1.0, fw / w, fh / h}));
        w *= s;
        h *= s;
        x -= w / 2;
        y -= h / 2;
        if (x + w > fw)
            x = fw - w;
        if (y + h > fh)
            y = fh - h;
        x = std::max(x, 0.0);
        y = std::max(y, 0.0);
    }
    auto* c = new Carving(b, Face(at.face), pattern, Dim(x), Dim(y), Dim(w), Dim(h), Dim(0));
    if (data->fullDepth && c->cut) {
        c->cut->setDepth(Dim(b->faceThickness(0) + 1));
        c->cut->setFullDepth(true);
    }
    if (!data->isText()) {
        if (data->thumbnail)
            c->setIcon(data->thumbnail->scaled(16, 16));
    } else {
        c->setName(data->text);
    }
    if (data->renderMode != Pattern::Raster && c->cut) {
        if (vg90)
            c->cut->setBit(vg90);
        c->cut->setDepth(Dim(0.0625 * upi));
    }
    return c;
}

// Rows dragged from the pattern library dock (a widget of class
// "PatternTools" holds the list they came from) carry the dock's chosen
// pattern, which becomes the drop pattern.
bool BoardInput::dockRowsPattern(QDragEnterEvent* e)
{
    const QMimeData* m = e->mimeData();
    bool rows = false;
    for (const QString& f : m->formats())
        rows = rows || f.startsWith(QLatin1String("application/vnd.qeltech.listitem."));
    return rows && inMainWindow() && fromPatternDock(e->source())
           && m_w->host()->selectedPattern(m_dropPattern.get()) && m_dropPattern->data;
}

bool BoardInput::fromPatternDock(const QObject* source)
{
    for (const QObject* o = source; o; o = o->parent())
        if (qstrcmp(o->metaObject()->className(), "PatternTools") == 0)
            return true;
    return false;
}

void BoardInput::dragEnter(QDragEnterEvent* e)
{
    *m_dropPattern = Pattern();
    const QMimeData* m = e->mimeData();
    if (CarvingDrag::canDecode(m) || (PatternDrag::canDecode(m) && PatternDrag::decode(m, m_dropPattern.get()))
        || m->hasImage() || dockRowsPattern(e))
        e->acceptProposedAction();
    else
        e->ignore();
}

void BoardInput::dragMove(QDragMoveEvent* e)
{
    const QMimeData* m = e->mimeData();
    const QPoint p = e->position().toPoint();
    const bool carries = m_dropPattern->data || CarvingDrag::canDecode(m) || m->hasImage();
    if (carries && onFace(m_w->mapCoord(p.x(), p.y(), nullptr, -1)))
        e->acceptProposedAction();
    else
        e->ignore();
}

void BoardInput::dropPatternAt(const Pattern& pattern, const BoardPixel& at)
{
    if (DocumentController* d = doc())
        d->edit(QStringLiteral("Drop Pattern"), [&] {
            Carving* c = placePattern(pattern, at);
            if (c) {
                at.board->clearSelected();
                doSelection(c, false, nullptr);
            }
            return c != nullptr;
        });
}

void BoardInput::drop(QDropEvent* e)
{
    const QPoint p = e->position().toPoint();
    const BoardPixel at = m_w->mapCoord(p.x(), p.y(), nullptr, -1);
    DocumentController* d = doc();
    if (!onFace(at) || !d)
        return;
    const QMimeData* m = e->mimeData();
    if (!m_dropPattern->data && m->hasImage() && !CarvingDrag::canDecode(m)) {
        // Images are made into patterns by the window's import dialog, run
        // once the drop has ended (never inside the drag's own event).
        const QImage image = qvariant_cast<QImage>(m->imageData());
        if (image.isNull())
            return;
        QPointer<BoardWin> canvas(m_w);
        QMetaObject::invokeMethod(
            m_w,
            [canvas, image, at] {
                CanvasHost* h = canvas ? canvas->host() : nullptr;
                Pattern relief;
                if (h && h->importDroppedImage(image, &relief) && canvas && canvas->board() == at.board) {
                    canvas->input()->dropPatternAt(relief, at);
                    canvas->update(true);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    if (m_dropPattern->data) {
        dropPatternAt(*m_dropPattern, at);
        *m_dropPattern = Pattern();
        if (inMainWindow())
            m_w->host()->clearSelectedPattern();
    } else if (CarvingDrag::canDecode(m)) {
        d->edit(QStringLiteral("Drop Carving"), [&] {
            if (m_w->m_selBoard)
                m_w->m_selBoard->clearSelected();
            return CarvingDrag::decode(m, at.board, Face(at.face));
        });
    }
    e->acceptProposedAction();
    m_w->update(true);
}

// ------------------------------------------------------------ the canvas's entry points

ViewObject::InputMode BoardWin::keyPress(QKeyEvent* e)
{
    return m_readOnly ? GLWin::keyPress(e) : m_input->keyPress(e);
}

bool BoardWin::keyRelease(QKeyEvent* e, InputMode keyMode)
{
    return m_input->keyRelease(e, keyMode);
}

ViewObject::InputMode BoardWin::mousePress(QMouseEvent* e)
{
    return m_input->mousePress(e);
}

void BoardWin::setMode(InputMode mode)
{
    m_input->setForcedMode(mode);
}

bool BoardWin::mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last)
{
    return m_input->mouseMove(e, mode, last);
}

bool BoardWin::mouseRelease(QMouseEvent* e, InputMode mode)
{
    return m_input->mouseRelease(e, mode);
}

ViewObject::InputMode BoardWin::mouseDblPress(QMouseEvent* e)
{
    return m_input->mouseDblPress(e);
}

bool BoardWin::handleTimer(QTimerEvent* e)
{
    return m_input->handleTimer(e);
}

void BoardWin::keyButtonUpdate(int keyState)
{
    m_input->keysChanged(keyState);
}

void BoardWin::querySelect()
{
    m_input->querySelect();
}

void BoardWin::toolChanged(int)
{
    m_input->toolChanged();
}

void BoardWin::dragEnterEvent(QDragEnterEvent* e)
{
    m_input->dragEnter(e);
}

void BoardWin::dragMoveEvent(QDragMoveEvent* e)
{
    m_input->dragMove(e);
}

void BoardWin::dropEvent(QDropEvent* e)
{
    m_input->drop(e);
}
