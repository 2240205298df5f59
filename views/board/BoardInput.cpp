/*
 * Turns the canvas's key, mouse and timer events into selections, edits and view changes. A press
 * settles on an input mode, which comes back with the following moves and the release; that number
 * looks up the gesture that carries the drag, and modes without a gesture go to GLWin. The press,
 * the figure in progress and the pending states live in m_in, which the gestures and the placement
 * are built on too, so mousePress fills m_in.keys and m_in.press before it asks for an action.
 * Escape and a tool change end the figure, attachment or dragged point that is pending.
 */
#include "views/board/BoardInput.h"

#include "foundation/math/Quat.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "relief/pattern/Pattern.h"
#include "views/area/ViewArea.h"
#include "views/area/ViewCursors.h"
#include "views/board/CanvasCommands.h"
#include "views/board/CanvasHost.h"
#include "views/board/CanvasPlacement.h"
#include "views/board/gestures/FigureDrags.h"
#include "views/board/gestures/PointDrags.h"
#include "views/board/gestures/SelectionDrags.h"
#include "views/board/gestures/ToolClick.h"
#include "views/gl/GLWin.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimerEvent>
#include <algorithm>

using namespace CanvasTool;
using IM = ViewObject::InputMode;

// The placement and the gestures are handed m_in, so m_in must stay declared before them in the
// class: members are built in that order and destroyed in reverse.
BoardInput::BoardInput(BoardCanvas* canvas)
    : m_w(canvas), m_in(canvas), m_placement(std::make_unique<CanvasPlacement>(m_in))
{
    // Which gesture carries each drag state, and which gesture a left press
    // starts for each action (the actions of none act at once: click).
    const auto add = [this](std::unique_ptr<Gesture> g, std::initializer_list<Mode> modes,
                            std::initializer_list<Action> actions) {
        // The tables hold plain pointers and m_gestures owns the objects. They must be filled
        // before the move below, which leaves g null; moving the unique_ptr does not move the
        // gesture itself, so the stored pointers stay good.
        for (Mode m : modes)
            m_byMode[size_t(m)] = g.get();
        for (Action a : actions)
            m_byAction[size_t(a)] = g.get();
        m_gestures.push_back(std::move(g));
    };
    add(std::make_unique<VertexDrag>(m_in), {DragVertex, DragNewPoint}, {DragVertexAction});
    add(std::make_unique<ArcDrag>(m_in), {DragArcMid, DragArcCentre}, {ArcMid, ArcCentre});
    add(std::make_unique<ControlDrag>(m_in), {DragPrevControl, DragNextControl, PullTangent},
        {PrevControl, NextControl});
    add(std::make_unique<BoxEdgeDrag>(m_in), {SetAmplitude, SetWavelength}, {Amplitude, Wavelength});
    add(std::make_unique<MoveDrag>(m_in), {PressCarving, PressGroup, MoveObject, MoveGroup}, {OnCarving, InsideGroup});
    add(std::make_unique<BandSelection>(m_in), {PressEmpty, PressToggle, BandSelect, BandToggle},
        {FinishAttach, Nothing, EmptyFace});
    add(std::make_unique<GroupScale>(m_in), {ScaleGroup}, {GroupHandle});
    add(std::make_unique<FigureDraw>(m_in, *m_placement), {PressCreate, PressExtend, FollowCursor}, {Create, Extend});
    add(std::make_unique<ToolClick>(m_in), {PressAttach, DragAttach},
        {VertexTool, OutlineTool, EditLength, EditAngle, EditRadius});
}

// Defined here because the header merely declares CanvasPlacement and Gesture, and a unique_ptr
// needs the complete type to delete its object.
BoardInput::~BoardInput() = default;

Gesture* BoardInput::gestureFor(IM mode) const
{
    // The mode may be one of the view's own, with no entry here, so the range is tested before the
    // array is read. Null tells the caller to pass the event on to GLWin.
    const int m = int(mode);
    return m >= 0 && m < modeCount ? m_byMode[size_t(m)] : nullptr;
}

Gesture* BoardInput::gestureStartedBy(int action) const
{
    return action >= 0 && action < actionCount ? m_byAction[size_t(action)] : nullptr;
}

// ------------------------------------------------------------ keys

IM BoardInput::keyPress(QKeyEvent* e)
{
    // Delete and Escape just return a mode here, 10 or 11, and keyRelease does the work when that
    // mode comes back. The arrows act at once, so a held key that repeats keeps moving the
    // selection.
    m_in.keys = ViewKeys::state(Qt::NoButton, e->modifiers());
    if (m_w->isReadOnly())
        return IM(0);
    switch (e->key()) {
    case Qt::Key_Escape: return IM(11);
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return IM(10);
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: tweak(e); return IM(0);
    default: return IM(0);
    }
}

void BoardInput::tweak(QKeyEvent* e)
{
    // A run of arrow presses is kept as one undo step by taking the last step back and applying
    // the whole distance again. After three presses of Right the stored dx is 3; the fourth press
    // undoes that move and offsets by 4 from the starting place.
    Board* b = nullptr;
    int face = -1;
    DocumentController* d = m_in.doc();
    if (!m_w->selFace(&b, &face) || b != m_in.board() || !d)
        return;
    const QList<Carving*> moving = m_in.selectedOn(b, face);
    if (moving.isEmpty())
        return;
    Undo* u = d->undoStack();
    int dx = 0, dy = 0;
    using Tweak = UndoEv3<int, int, int>;
    auto* last = u ? static_cast<Tweak*>(u->find(this, TweakCode, true)) : nullptr;
    // The stored select state must match, or the last step moved another selection and has to
    // stay. The distances are copied before the undo, because the event belongs to the stack that
    // the undo changes.
    if (last && last->v3 == b->selectState) {
        dx = last->v1;
        dy = last->v2;
        d->undo();
    }
    switch (e->key()) {
    case Qt::Key_Left: --dx; break;
    case Qt::Key_Right: ++dx; break;
    case Qt::Key_Up: --dy; break;
    // Down is the default: keyPress calls this for the four arrows alone.
    default: ++dy; break;
    }
    // One press is a hundredth of upm: with upm at 200 it moves 2 board units, and a stored dx of
    // 3 gives an offset of 6.
    const float s = float(b->upm) / 100.0f;
    d->edit(QStringLiteral("Tweak Carving"), [&] {
        bool moved = false;
        // The call to offset stands before the || so that it runs for each carving; with moved
        // first, the carvings after the first success would be skipped.
        for (Carving* c : moving)
            moved = c->offset(Dim(dx * s), Dim(dy * s)).flag || moved;
        // The event records the total distance, not this press alone, since the next press starts
        // from it.
        if (moved && u)
            u->add(new Tweak(this, TweakCode, dx, dy, b->selectState));
        return moved;
    });
    m_w->update(true);
}

bool BoardInput::keyRelease(QKeyEvent*, IM keyMode)
{
    switch (int(keyMode)) {
    case 10:
        m_w->commands()->editDelete();
        return true;
    case 11: {
        // Read before the lines below clear these states; it decides at the end whether the canvas
        // needs a redraw or just a fresh cursor.
        const bool cancelled = m_in.attachPending || m_in.figure || m_in.dragged || m_in.queryPending;
        m_pressLock = false;
        m_in.endAttach();
        m_in.cancelLineCarving();
        m_in.dragged = nullptr;
        // Escape also lets go of the pattern picked in the library, so the pattern tool has
        // nothing left to place.
        if (m_in.tool() == PatternTool && m_in.hasLibraryPattern())
            m_w->host()->clearSelectedPattern();
        m_in.queryPending = false;
        m_in.endTool(true);
        if (cancelled)
            m_w->update(false);
        else
            m_in.setCursorFor(m_w->mapCoord(m_w->glWin()->mapFromGlobal(QCursor::pos()).x(),
                                            m_w->glWin()->mapFromGlobal(QCursor::pos()).y()));
        return true;
    }
    // Arrow keys end up here on release, as keyPress gave them mode 0. The view is brought up to
    // date, and false reports the key as not handled.
    case 0: m_w->update(true); return false;
    default: return false;
    }
}

void BoardInput::keysChanged(int keyState)
{
    m_in.keys = keyState;
    // The pointer's place is asked for afresh, as a key event carries none. With the pointer
    // outside the window the cursor is left alone.
    const QPoint p = m_w->glWin()->mapFromGlobal(QCursor::pos());
    if (m_w->glWin()->rect().contains(p))
        m_in.setCursorFor(m_w->mapCoord(p.x(), p.y()));
}

void BoardInput::toolChanged()
{
    // The attachment, the figure and the dragged point belong to the old tool; the redraw takes
    // their marks off the canvas.
    m_in.endAttach();
    m_in.cancelLineCarving();
    m_in.dragged = nullptr;
    m_w->glWin()->updateGL();
}

bool BoardInput::handleTimer(QTimerEvent* e)
{
    // Timers of others are declined with false. The test for 0 matters because 0 stands for no
    // timer pending.
    if (e->timerId() != m_lockTimer || m_lockTimer == 0)
        return false;
    m_pressLock = false;
    // A Qt timer repeats until it is killed, so it is stopped on its first tick.
    m_w->glWin()->killTimer(m_lockTimer);
    m_lockTimer = 0;
    return true;
}

void BoardInput::unlockPressesSoon()
{
    // At most one lock timer runs: a second call replaces the first, whose id would otherwise be
    // lost and its ticks go unrecognised by handleTimer.
    if (m_lockTimer)
        m_w->glWin()->killTimer(m_lockTimer);
    // An interval of zero fires when the event loop has dealt with the events already waiting, so
    // the click that closed the menu still meets the lock.
    m_lockTimer = m_w->glWin()->startTimer(0);
}

// ------------------------------------------------------------ press

IM BoardInput::mousePress(QMouseEvent* e)
{
    m_in.keys = ViewKeys::state(e->buttons(), e->modifiers());
    // The smart Bezier works on control points, so they are switched on at its first press.
    // controlPointsForced records that the tool did this and not the user.
    if (m_in.inMainWindow() && m_in.tool() == SmartBezier && !m_w->controlPointsShown()) {
        m_w->showControlPoints(true);
        m_in.controlPointsForced = true;
    }
    if (m_pressLock)
        return IM(1);
    // A fresh pixel drops the board, face and pick of the press before. It holds screen
    // coordinates alone until leftPress maps it; rightPress maps into a copy of its own.
    m_in.press = BoardPixel{};
    m_in.press.screenX = int(e->position().x());
    m_in.press.screenY = int(e->position().y());
    m_in.pressPos = e->position().toPoint();
    bool cancel = false;
    IM r = IM(0);
    // A left press with Shift alone stays at 0 and so goes to the view below, while Shift with
    // Control is treated as a press on the board.
    if (e->button() == Qt::RightButton)
        r = rightPress(e, false, cancel);
    else if (e->button() == Qt::MiddleButton)
        r = rightPress(e, true, cancel);
    else if (e->button() == Qt::LeftButton && !(m_in.shift() && !m_in.control()))
        r = leftPress(e);
    // Set after rightPress has run, because rightPress reads the values that the previous press
    // left. A press in between, such as a left click, clears the flag.
    m_cancelPending = cancel;
    if (cancel)
        m_cancelPos = m_in.pressPos;
    // A press that does not itself start an attachment drag drops the waiting one; when leftPress
    // has just finished it, this tidies up.
    if (r != PressAttach)
        m_in.endAttach();
    // Mode 0 means that nothing here claimed the press, which includes actions that acted at once
    // and returned 0. The qualified call goes past BoardWin's own mousePress, which would lead
    // straight back here without end.
    if (r == 0)
        r = m_w->glWin()->GLWin::mousePress(e);
    // The boards of the profile editors are seen from the front only.
    Board* b = m_in.board();
    if ((r == ViewObject::RotatePress || r == ViewObject::RotateDrag) && b && b->profileBoard)
        r = ViewObject::Taken;
    if (r == 4)
        m_w->glWin()->setCursor(viewCursor(ViewCursor::Pan));
    else if (r == 5 || r == 6)
        m_w->glWin()->setCursor(viewCursor(ViewCursor::Rotate));
    else if (r == 1)
        m_w->glWin()->setCursor(viewCursor(ViewCursor::Forbidden));
    return r;
}

IM BoardInput::rightPress(QMouseEvent* e, bool middle, bool& cancel)
{
    // The first case that fits wins, so the order counts. A right press during a smart Bezier
    // figure offers the line menu and leaves the figure alive; in other tools, or with the middle
    // button, the next case ends it.
    if (!middle && m_in.figure && m_in.tool() == SmartBezier && m_in.inMainWindow() && m_w->contextMenus()) {
        CanvasCommands* commands = m_w->commands();
        commands->setLineToolMenu();
        commands->contextMenu()->popup(m_w->glWin()->mapToGlobal(e->position().toPoint()));
        return IM(0);
    }
    if (m_in.attachPending || m_in.figure) {
        m_in.cancelLineCarving();
        m_in.endAttach();
        m_w->glWin()->updateGL();
        cancel = true;
        return IM(1);
    }
    if (!middle && m_in.queryPending) {
        m_in.queryPending = false;
        return IM(1);
    }
    // A second right press near the one that ended a figure or an attachment goes back to the
    // pointer tool. So right clicking twice on one spot first ends the line, then leaves its tool.
    if (m_cancelPending && InputContext::distance2(m_in.pressPos, m_cancelPos) <= CancelDistance2) {
        if (m_in.inMainWindow())
            m_w->host()->setTool(Pointer);
        return IM(1);
    }
    // The middle button and right presses with a modifier are left to the view by returning 0.
    if (middle || m_in.shift() || m_in.control())
        return IM(0);
    const BoardPixel at = m_w->mapCoord(m_in.press.screenX, m_in.press.screenY, nullptr, -1);
    if (m_in.tool() == Magnify) {
        // The right button halves the zoom, the counterpart of the left button's factor of 2 in
        // click.
        if (InputContext::onFace(at) && m_w->glWin()->area())
            m_w->glWin()->area()->zoom(0.5f, e->position().toPoint(), true);
        return IM(1);
    }
    contextMenuAt(e, at);
    return IM(0);
}

void BoardInput::contextMenuAt(QMouseEvent* e, const BoardPixel& at)
{
    // A right click selects the carving under it, then offers the menu.
    Carving* c = m_in.findSelected(at);
    if (!c && InputContext::onFace(at)) {
        c = at.board->pathAt(Face(at.face), int(at.x.value()), int(at.y.value()), m_in.pickTolerance(),
                             !m_w->linesShown());
        if (!c)
            c = at.board->carvingAt(Face(at.face), int(at.x.value()), int(at.y.value()));
    }
    // The selection changes just where a left press would find an empty face; over handles or with
    // another tool's action it stays, and the menu still receives the carving found.
    if (c && !c->isSelected() && m_in.actionAt(at) == EmptyFace) {
        if (DocumentController* d = m_in.doc())
            d->edit(QString(), [&] {
                c->board()->clearSelected();
                m_in.doSelection(c, false, &at);
                return true;
            });
        m_w->update(true);
    }
    if (m_in.inMainWindow() && m_w->contextMenus()) {
        CanvasCommands* commands = m_w->commands();
        commands->setContextMenu(e->position().toPoint(), c);
        commands->contextMenu()->popup(m_w->glWin()->mapToGlobal(e->position().toPoint()));
    }
}

IM BoardInput::leftPress(QMouseEvent* e)
{
    if (m_in.attachPending) {
        m_w->commands()->finishAttach(e->position().toPoint());
        return IM(0);
    }
    BoardPixel& press = m_in.press;
    Carving* figure = m_in.figure;
    // While a figure is drawn the point is mapped to its own board and face. mapCoord then accepts
    // points beyond the face's edge, so the line can run outside it.
    press = figure ? m_w->mapCoord(press.screenX, press.screenY, figure->board(), int(figure->face()))
                   : m_w->mapCoord(press.screenX, press.screenY, nullptr, -1);
    Board* b = m_in.board();
    // A rotary board takes left presses on face 0 or off the board; those on its other faces are
    // left to the view.
    if (b && b->rotary && press.face > 0)
        return IM(0);
    void* out = nullptr;
    const int A = m_in.actionAt(press, &out);
    // These two actions report their carving through out and have no vertex. For the rest v is
    // simply the picked pointer, so a handler may use it as a vertex just where the action implies
    // one; MoveAttachHandle reads the same data as a carving.
    auto* v = static_cast<Vertex*>(A == OnCarving || A == InsideGroup ? nullptr : m_in.pickData(press));
    if (Gesture* g = gestureStartedBy(A))
        return g->press(A, v, out);
    return click(A, v, e);
}

IM BoardInput::click(int A, Vertex* v, QMouseEvent* e)
{
    // The result steers mousePress: 5 turns the view, 4 pans it, 1 ends the matter here, and 0
    // lets GLWin see the press as well.
    switch (A) {
    case MagnifyAction:
        if (m_w->glWin()->area())
            m_w->glWin()->area()->zoom(m_in.control() ? 0.5f : 2.0f, e->position().toPoint(), true);
        return IM(1);
    case ReadOnlyRotate:
    case RotateAction:
        return IM(5);
    case PanAction:
        return IM(4);
    case QuerySelect:
        selectNextStacked();
        return IM(1);
    case LookAtAction:
        lookAtPress();
        return IM(0);
    case ToggleJoin:
        toggleJoin(v);
        return IM(0);
    case EditAttach:
    case RemoveAttachAction:
        attachmentClick(A == RemoveAttachAction);
        return IM(0);
    case MoveAttachHandle:
        m_w->commands()->placementAttachment(static_cast<Carving*>(m_in.pickData(m_in.press)),
                                             m_in.pickKind(m_in.press) == BoardCanvas::PickAdvAttachX ? 1 : 2,
                                             m_in.pressPos);
        return IM(0);
    default:
        return IM(0);
    }
}

void BoardInput::selectNextStacked()
{
    // Steps through the carvings whose bounding box holds the point, in node order. With A, B and
    // C stacked and B selected, A is noted as candidate, B is deselected, and C is chosen as the
    // first one after it. On the next click nothing follows C, so the candidate A is taken and the
    // round starts again.
    const BoardPixel& press = m_in.press;
    if (!InputContext::onFace(press))
        return;
    QList<Carving*> all;
    CarvingIterator it(press.board->nodes(Face(press.face)));
    for (Carving* c = it.toFirst(); c; c = it.next())
        all.append(c);
    // With Control the walk runs backwards: from B the next one is A.
    if (m_in.control())
        std::reverse(all.begin(), all.end());
    Carving *candidate = nullptr, *chosen = nullptr;
    bool passed = false;
    m_in.doc()->edit(QString(), [&] {
        for (Carving* c : all) {
            if (c->isSelected()) {
                c->setSelected(false, true);
                passed = true;
                continue;
            }
            int x, y, w, h;
            c->dimensions(&x, &y, &w, &h);
            if (press.x >= x && press.x.value() < x + w && press.y >= y && press.y <= y + h) {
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
            m_in.doSelection(chosen, false, nullptr);
        return chosen != nullptr;
    });
    m_w->update(true);
}

void BoardInput::lookAtPress()
{
    // The second view turns the clicked place around the cylinder towards
    // the viewer.
    Board* b = m_in.board();
    const BoardPixel& press = m_in.press;
    if (b && b->rotary && InputContext::onFace(press) && m_w->host())
        if (GLWin* second = m_w->secondView()) {
            // The face's width spans one full turn and its middle needs none. A click at a quarter
            // of the width gives (0.25 - 0.5) * -360, a turn of 90 degrees about the y axis.
            const double turn = (press.x.value() / b->faceWidth(0) - 0.5) * -360;
            second->trackball().setRotation(Quat::rotation(turn, 0, 1, 0));
            second->updateGL();
        }
    // The tool ends even where no turn was made, as on a flat board or beside the face.
    m_in.endTool(false);
}

void BoardInput::toggleJoin(Vertex* v)
{
    if (v)
        m_in.doc()->edit(QString(), [&] {
            if (v->intersect() == Vertex::Tangent) {
                v->_setIntersect(Vertex::Corner, true);
                // Putting the control point on the vertex gives the handle no length, so the next
                // segment leaves the corner without the old tangent.
                v->setNextBezierControlPoint(v->x().value(), v->y().value(), nullptr);
            } else {
                v->_setIntersect(Vertex::Tangent, true);
            }
            return true;
        });
}

void BoardInput::attachmentClick(bool remove)
{
    CanvasCommands* commands = m_w->commands();
    // edAttach receives just the flag, so the pick and the position are left in the commands'
    // fields and must be set before the call.
    commands->menuPick = m_in.press.pickIndex;
    commands->clickPos = m_in.pressPos;
    commands->edAttach(remove ? 1 : 0);
}

// ------------------------------------------------------------ move and release

void BoardInput::setForcedMode(IM mode)
{
    m_forcedMode = mode;
    ViewCursor role;
    // role has a value only when cursorForMode returns true; otherwise the present cursor stays.
    // Setting mode 0 ends the forcing.
    if (cursorForMode(mode, &role))
        m_w->glWin()->setCursor(viewCursor(role));
}

bool BoardInput::mouseMove(QMouseEvent* e, IM& mode, const QPoint& last)
{
    if (m_forcedMode == 0 || mode == ViewObject::RotateDrag)
        return moveInMode(e, mode, last);
    // The caller's mode is overwritten, so the forced mode is also what it sees after this move. A
    // rotation under way is exempt and runs to its end.
    mode = m_forcedMode;
    // The canvas's own states act first; the container's (pan, zoom,
    // rotate) are the view's.
    if (int(mode) >= DragVertex)
        moveInMode(e, mode, last);
    return m_w->glWin()->GLWin::mouseMove(e, mode, last);
}

bool BoardInput::moveInMode(QMouseEvent* e, IM& mode, const QPoint& last)
{
    m_in.keys = ViewKeys::state(e->buttons(), e->modifiers());
    // Mode 0 is a move with no drag, so just the hover point follows.
    if (int(mode) == 0) {
        m_in.followMouse(e->position().toPoint());
        return true;
    }
    // The gesture takes the mode by reference and can turn a press state into a drag state, as
    // from PressCarving to MoveObject. Both are registered for the same gesture, which thus stays
    // in charge.
    if (Gesture* g = gestureFor(mode))
        return g->move(e, mode);
    return m_w->glWin()->GLWin::mouseMove(e, mode, last);
}

bool BoardInput::mouseRelease(QMouseEvent* e, IM mode)
{
    m_in.keys = ViewKeys::state(e->buttons(), e->modifiers());
    // The press put up the pan or rotate cursor; here it gives way to the one that fits what now
    // lies under the pointer.
    if (mode == ViewObject::PanDrag || mode == ViewObject::RotatePress || mode == ViewObject::RotateDrag) {
        m_in.setCursorFor(m_w->mapCoord(int(e->position().x()), int(e->position().y())));
        return m_w->glWin()->GLWin::mouseRelease(e, mode);
    }
    if (Gesture* g = gestureFor(mode))
        return g->release(e, mode);
    return m_w->glWin()->GLWin::mouseRelease(e, mode);
}

// ------------------------------------------------------------ double click

IM BoardInput::mouseDblPress(QMouseEvent* e)
{
    // A double click ends a line in progress: its first click placed the
    // last point, the second adds none (a point on the last one would be a
    // segment of no length).
    if (m_in.figure && e->button() == Qt::LeftButton) {
        m_in.cancelLineCarving();
        m_in.endTool(false);
        m_w->update(true);
        return IM(0);
    }
    Board* selBoard = nullptr;
    int selFace = -1;
    // With nothing selected there is nothing to open, so the double click counts as a plain press,
    // as the middle button's does.
    if (e->button() == Qt::MiddleButton || !m_w->selFace(&selBoard, &selFace))
        return mousePress(e);
    if (toggleJoinAt(m_w->mapCoord(int(e->position().x()), int(e->position().y()), nullptr, -1)))
        return IM(0);
    // The editors of text, drill holes, keyholes and generated surfaces
    // open from the window.
    const QList<Carving*> sel = m_in.selectedOn(selBoard, selFace);
    if (sel.isEmpty())
        return IM(0);
    // The first carving with an editor of its own decides, in selection order. Drill holes and
    // keyholes must also have a cut; without one they fall through to the tests below.
    for (Carving* c : sel) {
        if (c->type == Carving::DrillHole && c->cut) {
            m_placement->editDrill(c);
            return IM(0);
        }
        if (c->type == Carving::Keyhole && c->cut) {
            m_placement->editKeyhole(c);
            return IM(0);
        }
        if ((c->pattern.data && c->pattern.data->isText()) || c->decorated) {
            m_w->commands()->editText();
            return IM(0);
        }
    }
    if (m_placement->editSurface(sel))
        return IM(0);
    return mousePress(e);
}

bool BoardInput::toggleJoinAt(const BoardPixel& at)
{
    if (m_in.pickKind(at) != BoardCanvas::PickVertex)
        return false;
    auto* v = static_cast<Vertex*>(m_in.pickData(at));
    const auto curved = [](const Vertex* s) {
        return s && (s->form() == Vertex::BezierForm || s->form() == Vertex::ArcForm);
    };
    // A join concerns the segments on both sides, so the vertex before is tested too. Between two
    // straight segments there is nothing to toggle, and a Smooth join is left as it is; false then
    // lets the double click go on to the editors.
    Vertex* before = v ? v->prev(Vertex::VDimension) : nullptr;
    if (!v || !(curved(v) || curved(before)) || v->intersect() == Vertex::Smooth)
        return false;
    m_in.doc()->edit(QString(), [&] {
        if (v->intersect() == Vertex::Tangent) {
            v->_setIntersect(Vertex::Corner, true);
            // In the smart Bezier the corner also pulls the next control point onto the vertex; in
            // other tools the handles keep their places.
            if (m_in.tool() == SmartBezier)
                v->setNextBezierControlPoint(v->x().value(), v->y().value(), &m_in.snap);
        } else {
            v->_setIntersect(Vertex::Tangent, true);
        }
        static_cast<Carving*>(v->owner())->setDirty();
        return true;
    });
    m_w->update(true);
    return true;
}

// ------------------------------------------------------------ placing and drops

Carving* BoardInput::placePattern(const Pattern& pattern, const BoardPixel& at)
{
    return m_placement->placePattern(pattern, at);
}

void BoardInput::dropPatternAt(const Pattern& pattern, const BoardPixel& at)
{
    m_placement->dropPatternAt(pattern, at);
}

bool BoardInput::fromPatternDock(const QObject* source)
{
    return CanvasPlacement::fromPatternDock(source);
}

void BoardInput::dragEnter(QDragEnterEvent* e)
{
    m_placement->dragEnter(e);
}

void BoardInput::dragMove(QDragMoveEvent* e)
{
    m_placement->dragMove(e);
}

void BoardInput::drop(QDropEvent* e)
{
    m_placement->drop(e);
}
