#pragma once
// The board canvas's input: the keys, the mouse's press, move and release,
// double clicks and drops. A left press finds what a click at its point
// would do (actionAt) and either acts at once or starts a gesture: one
// object per kind of drag (gestures/), which carries the drag's input
// modes through its moves to the release. What the gestures share (the
// press, the point dragged, the figure being drawn, the hover point) is
// the input's context; every change of the board is one undo step of the
// canvas's document, taken back whole by the undo command.
#include "views/area/ViewObject.h"
#include "views/board/BoardCanvas.h"
#include "views/board/InputContext.h"
#include "views/board/InputModes.h"
#include "foundation/undo/Undo.h"

#include <QPoint>
#include <array>
#include <memory>
#include <vector>

class CanvasPlacement;
class Gesture;
class QMouseEvent;
class QKeyEvent;
class QTimerEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class Pattern;

class BoardInput : public UndoTarget, public InputModes, public CanvasInputControl
{
public:
    explicit BoardInput(BoardCanvas* canvas);
    ~BoardInput() override;

    ViewObject::InputMode keyPress(QKeyEvent* e);
    bool keyRelease(QKeyEvent* e, ViewObject::InputMode keyMode);
    ViewObject::InputMode mousePress(QMouseEvent* e);
    bool mouseMove(QMouseEvent* e, ViewObject::InputMode& mode, const QPoint& last);
    void setForcedMode(ViewObject::InputMode mode);
    ViewObject::InputMode forcedMode() const { return m_forcedMode; }
    bool mouseRelease(QMouseEvent* e, ViewObject::InputMode mode);
    ViewObject::InputMode mouseDblPress(QMouseEvent* e);
    bool handleTimer(QTimerEvent* e);
    // The held modifiers changed: the cursor follows.
    void keysChanged(int keyState);
    // The window's tool changed: the figure in progress and pending
    // actions end.
    void toolChanged();
    // The next clicks select among the carvings stacked under the point.
    void querySelect() override { m_in.queryPending = true; }
    bool queryPending() const { return m_in.queryPending; }
    // Ends the figure in progress (its points stay; a figure of one point
    // goes). True when that took back the step its first click made.
    bool cancelLineCarving() override { return m_in.cancelLineCarving(); }
    // The timer that lifts the press lock once the context menu is gone (0:
    // none pending).
    int pressLockTimer() const { return m_lockTimer; }
    bool pressLocked() const override { return m_pressLock; }
    // The context menu shows: presses are swallowed until it is gone and
    // the event loop has turned once more (the click that closes it is no
    // click on the board).
    void lockPresses() override { m_pressLock = true; }
    void unlockPressesSoon() override;
    // Places a relief at a point of a face as one step, selected.
    void dropPatternAt(const Pattern& pattern, const BoardPixel& at);

    // What a click at the pixel would do; `out` receives the carving for
    // OnCarving and InsideGroup.
    int actionAt(const BoardPixel& at, void** out = nullptr) { return m_in.actionAt(at, out); }
    Carving* findSelected(const BoardPixel& at) { return m_in.findSelected(at); }
    void doSelection(Carving* c, bool toggle, const BoardPixel* at) override
    {
        m_in.doSelection(c, toggle, at);
    }
    void mapToSnap(Board* board, Dim& x, Dim& y, bool relative) { m_in.mapToSnap(board, x, y, relative); }
    int tool() const { return m_in.tool(); }
    int pickTolerance() const { return m_in.pickTolerance(); }
    // Ends the tool (see InputContext::endTool).
    void endTool(bool force) override { m_in.endTool(force); }

    // A new pattern carving on the pixel's face (not selected): text
    // centred on the pixel, any other pattern with its corner there.
    Carving* placePattern(const Pattern& pattern, const BoardPixel& at);
    // Whether a drag's source widget lies inside the pattern library dock.
    static bool fromPatternDock(const QObject* source);
    void dragEnter(QDragEnterEvent* e);
    void dragMove(QDragMoveEvent* e);
    void drop(QDropEvent* e);

    Carving* figure() const override { return m_in.figure; }
    // The figure end the next segment continues from (or the end under the
    // cursor that would be extended).
    Vertex* extendVertex() const { return m_in.fig.extend; }
    void setExtendVertex(Vertex* v) override { m_in.fig.extend = v; }
    Vertex* draggedVertex() const { return m_in.dragged; }
    const BoardPixel& hoverPixel() const { return m_in.hover; }
    // An attachment waits for the click that places it.
    bool attachPending() const override { return m_in.attachPending; }
    void setAttachPending() override { m_in.attachPending = true; }
    // No attachment pending any more; its preview goes.
    void endAttach() override { m_in.endAttach(); }
    // Whatever point was being dragged is let go.
    void dropDragged() override { m_in.dragged = nullptr; }

    bool undo(UndoEvent* event, bool) override { return event->code == TweakCode; }

private:
    ViewObject::InputMode leftPress(QMouseEvent* e);
    ViewObject::InputMode rightPress(QMouseEvent* e, bool middle, bool& cancelPending);
    // A right click on the canvas: the carving under it selected, then the
    // context menu.
    void contextMenuAt(QMouseEvent* e, const BoardPixel& at);
    // The actions of a left press that start no gesture.
    ViewObject::InputMode click(int action, Vertex* picked, QMouseEvent* e);
    // Query select's click: the next carving stacked under the press.
    void selectNextStacked();
    // The look-at tool's click.
    void lookAtPress();
    // The smart Bezier's click on its last point: its join turns tangent
    // or back to a corner.
    void toggleJoin(Vertex* v);
    // The attachment label's click of the attach tools.
    void attachmentClick(bool remove);
    // The arrow keys move the selection by a hundredth of the measure, the
    // moves of one selection one step.
    void tweak(QKeyEvent* e);
    // A double click on a vertex of a curve switches its join; true when
    // it did.
    bool toggleJoinAt(const BoardPixel& at);
    bool moveInMode(QMouseEvent* e, ViewObject::InputMode& mode, const QPoint& last);
    // The gesture that carries a mode, and the one an action starts (null:
    // none).
    Gesture* gestureFor(ViewObject::InputMode mode) const;
    Gesture* gestureStartedBy(int action) const;

    BoardCanvas* m_w;
    InputContext m_in;
    std::unique_ptr<CanvasPlacement> m_placement;
    std::vector<std::unique_ptr<Gesture>> m_gestures;
    std::array<Gesture*, modeCount> m_byMode{};
    std::array<Gesture*, actionCount> m_byAction{};
    ViewObject::InputMode m_forcedMode = ViewObject::InputMode(0);
    bool m_pressLock = false;
    int m_lockTimer = 0;
    bool m_cancelPending = false;
    QPoint m_cancelPos;
};
