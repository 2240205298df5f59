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
#include "views/board/BoardWin.h"
#include "views/board/InputContext.h"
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

class BoardInput : public UndoTarget
{
public:
    // The code of the tweak event that ties arrow-key moves of one
    // selection into one step.
    static constexpr int TweakCode = 700;
    // A drag starts once the mouse is this far (squared pixels) from the
    // press; a second cancelling click this close selects the pointer.
    static constexpr int DragDistance2 = 65;
    static constexpr int CancelDistance2 = 24;

    // The canvas's drag states (the shared ones, 0 to 6, are the
    // container's).
    enum Mode : std::int32_t {
        DragVertex = 7, PressCarving = 8, MoveObject = 9, PressCreate = 12, PressExtend = 13, DragNewPoint = 14,
        FollowCursor = 15, SetAmplitude = 16, SetWavelength = 17, PressEmpty = 18, PressToggle = 21, BandSelect = 22,
        BandToggle = 23, DragArcMid = 24, DragArcCentre = 25, PressAttach = 26, DragAttach = 27, ScaleGroup = 28,
        PressGroup = 29, MoveGroup = 30, DragPrevControl = 31, DragNextControl = 32, PullTangent = 33,
    };
    static constexpr int modeCount = 34;

    // The answers of actionAt: what a click at a point would do.
    enum Action : int {
        FinishAttach = 0, EditAttach = 1, MoveAttachHandle = 2, DragVertexAction = 3, Nothing = 4, OnCarving = 5,
        EmptyFace = 6, Create = 7, Amplitude = 8, Wavelength = 9, MagnifyAction = 10, ReadOnlyRotate = 11,
        QuerySelect = 12, RotateAction = 13, PanAction = 14, LookAtAction = 15, EditLength = 16, EditAngle = 17,
        ArcMid = 18, Extend = 19, EditRadius = 20, RemoveAttachAction = 21, VertexTool = 22, OutlineTool = 23,
        ArcCentre = 24, GroupHandle = 25, InsideGroup = 26, PrevControl = 27, NextControl = 28, ToggleJoin = 29,
    };
    static constexpr int actionCount = 30;

    explicit BoardInput(BoardWin* canvas);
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
    void querySelect() { m_in.queryPending = true; }
    bool queryPending() const { return m_in.queryPending; }
    // Ends the figure in progress (its points stay; a figure of one point
    // goes). True when that took back the step its first click made.
    bool cancelLineCarving() { return m_in.cancelLineCarving(); }
    // The timer that lifts the press lock once the context menu is gone (0:
    // none pending).
    int pressLockTimer() const { return m_lockTimer; }
    bool pressLocked() const { return m_pressLock; }
    // The context menu shows: presses are swallowed until it is gone and
    // the event loop has turned once more (the click that closes it is no
    // click on the board).
    void lockPresses() { m_pressLock = true; }
    void unlockPressesSoon();
    // Places a relief at a point of a face as one step, selected.
    void dropPatternAt(const Pattern& pattern, const BoardPixel& at);

    // What a click at the pixel would do; `out` receives the carving for
    // OnCarving and InsideGroup.
    int actionAt(const BoardPixel& at, void** out = nullptr) { return m_in.actionAt(at, out); }
    Carving* findSelected(const BoardPixel& at) { return m_in.findSelected(at); }
    void doSelection(Carving* c, bool toggle, const BoardPixel* at) { m_in.doSelection(c, toggle, at); }
    void mapToSnap(Board* board, Dim& x, Dim& y, bool relative) { m_in.mapToSnap(board, x, y, relative); }
    int tool() const { return m_in.tool(); }
    int pickTolerance() const { return m_in.pickTolerance(); }
    // Ends the tool (see InputContext::endTool).
    void endTool(bool force) { m_in.endTool(force); }

    // A new pattern carving on the pixel's face (not selected): text
    // centred on the pixel, any other pattern with its corner there.
    Carving* placePattern(const Pattern& pattern, const BoardPixel& at);
    // Whether a drag's source widget lies inside the pattern library dock.
    static bool fromPatternDock(const QObject* source);
    void dragEnter(QDragEnterEvent* e);
    void dragMove(QDragMoveEvent* e);
    void drop(QDropEvent* e);

    Carving* figure() const { return m_in.figure; }
    // The figure end the next segment continues from (or the end under the
    // cursor that would be extended).
    Vertex* extendVertex() const { return m_in.fig.extend; }
    void setExtendVertex(Vertex* v) { m_in.fig.extend = v; }
    Vertex* draggedVertex() const { return m_in.dragged; }
    const BoardPixel& hoverPixel() const { return m_in.hover; }
    // An attachment waits for the click that places it.
    bool attachPending() const { return m_in.attachPending; }
    void setAttachPending() { m_in.attachPending = true; }
    // No attachment pending any more; its preview goes.
    void endAttach() { m_in.endAttach(); }
    // Whatever point was being dragged is let go.
    void dropDragged() { m_in.dragged = nullptr; }

    // The pivot of a group scaling and whether its axes are pinned.
    struct Pivot
    {
        Dim x = 0.0, y = 0.0;
        bool xFixed = false, yFixed = false;
        int handle = 0;
    };
    // Sets the pivot opposite the handle (an angle of 0 to 315) for a press
    // at (x, y).
    static Pivot initScale(const BoardWin::GroupBox& box, int handle, Dim x, Dim y);
    // Scales the box's carvings as they are by the move from (sx, sy) to
    // (x, y) about the pivot; false when nothing was scaled.
    static bool scaleGroup(const BoardWin::GroupBox& box, Pivot& pivot, Dim sx, Dim sy, Dim x, Dim y,
                           bool keepAspect, Undo* undo);

    // Drags one edge of the box around the vertex's sine or spiral segment
    // to (x, y): the lower or upper edge (box pick kinds bottom and top)
    // scales the amplitude, the left or right edge the wavelength of a sine
    // and the amplitude of a spiral; the opposite edge stays. False when
    // nothing changed.
    static bool moveConsLine(Vertex* v, int kind, Dim x, Dim y);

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

    BoardWin* m_w;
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

// The drag state travels as the container's mode type, but most of its
// values are the canvas's own; compare them as the numbers they share.
constexpr bool operator==(ViewObject::InputMode a, BoardInput::Mode b)
{
    return std::int32_t(a) == std::int32_t(b);
}
