#pragma once
// The board canvas's input: the keys, the mouse's press, move and release
// with the drag states they start, double clicks, snapping, hit testing,
// selection, moves and the scaling of grouped carvings. Hover, drag state
// and the current tool live here; every change of the board is one undo
// step of the canvas's document, taken back whole by the undo command.
#include "views/area/ViewObject.h"
#include "views/board/BoardWin.h"
#include "views/board/CanvasTools.h"
#include "foundation/runtime/Undo.h"
#include "geometry/solver/Solver.h"

#include <QList>
#include <QPoint>
#include <memory>

class ConsPoint;
class QMouseEvent;
class QKeyEvent;
class QTimerEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class Pattern;

class BoardInput : public UndoTarget
{
    friend class CanvasCommands;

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

    // The answers of actionAt: what a click at a point would do.
    enum Action : int {
        FinishAttach = 0, EditAttach = 1, MoveAttachHandle = 2, DragVertexAction = 3, Nothing = 4, OnCarving = 5,
        EmptyFace = 6, Create = 7, Amplitude = 8, Wavelength = 9, MagnifyAction = 10, ReadOnlyRotate = 11,
        QuerySelect = 12, RotateAction = 13, PanAction = 14, LookAtAction = 15, EditLength = 16, EditAngle = 17,
        ArcMid = 18, Extend = 19, EditRadius = 20, RemoveAttachAction = 21, VertexTool = 22, OutlineTool = 23,
        ArcCentre = 24, GroupHandle = 25, InsideGroup = 26, PrevControl = 27, NextControl = 28, ToggleJoin = 29,
    };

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
    void querySelect() { m_queryPending = true; }
    bool queryPending() const { return m_queryPending; }
    // Ends the figure in progress (its points stay; a figure of one point
    // goes). True when that took back the step its first click made.
    bool cancelLineCarving();
    // The timer that lifts the press lock once the context menu is gone (0:
    // none pending).
    int pressLockTimer() const { return m_lockTimer; }
    bool pressLocked() const { return m_pressLock; }
    // Places a relief at a point of a face as one step, selected.
    void dropPatternAt(const Pattern& pattern, const BoardPixel& at);

    // What a click at the pixel would do; `out` receives the carving for
    // OnCarving and InsideGroup.
    int actionAt(const BoardPixel& at, void** out = nullptr);
    Carving* findSelected(const BoardPixel& at);
    void doSelection(Carving* c, bool toggle, const BoardPixel* at);
    void mapToSnap(Board* board, Dim& x, Dim& y, bool relative);
    int tool() const;
    int pickTolerance() const;

    // A new pattern carving on the pixel's face (not selected): text
    // centred on the pixel, any other pattern with its corner there.
    Carving* placePattern(const Pattern& pattern, const BoardPixel& at);
    // Whether a drag's source widget lies inside the pattern library dock.
    static bool fromPatternDock(const QObject* source);
    void dragEnter(QDragEnterEvent* e);
    void dragMove(QDragMoveEvent* e);
    void drop(QDropEvent* e);

    Carving* figure() const { return m_figure; }
    // The figure end the next segment continues from (or the end under the
    // cursor that would be extended).
    Vertex* extendVertex() const { return m_fig.extend; }
    Vertex* draggedVertex() const { return m_dragged; }
    const BoardPixel& hoverPixel() const { return m_hover; }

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
    Board* board() const { return m_w->m_board; }
    DocumentController* doc() const { return m_w->document(); }
    const GLDrawing::PickRecord* pickOf(const BoardPixel& at) const;
    int pickKind(const BoardPixel& at) const;
    void* pickData(const BoardPixel& at) const;
    bool onFace(const BoardPixel& at) const { return at.board && at.face >= 0; }
    bool control() const { return (m_keys & ViewKeys::ControlButton) != 0; }
    bool shift() const { return (m_keys & ViewKeys::ShiftButton) != 0; }
    bool inMainWindow() const;
    // The pattern library dock's chosen pattern: whether there is one,
    // placing it with a click, taking it for a drag of the dock's rows.
    bool hasLibraryPattern() const;
    bool placeLibraryPattern(const BoardPixel& at);
    bool dockRowsPattern(QDragEnterEvent* e);
    void endTool(bool force);
    // The undo steps of one gesture: begin opens the named step, every
    // change rolls the step back to its mark and applies the whole change.
    void beginGesture(const QString& name);
    bool applyGesture(const std::function<bool()>& change);
    void setCursorFor(const BoardPixel& at);
    QList<Carving*> selectedOn(Board* b, int face) const;
    ViewObject::InputMode leftPress(QMouseEvent* e, bool& cancelPending);
    ViewObject::InputMode rightPress(QMouseEvent* e, bool middle, bool& cancelPending);
    bool moveInMode(QMouseEvent* e, ViewObject::InputMode& mode, const QPoint& last);
    void startFigure(int tool, const BoardPixel& at, const BoardPixel* to);
    void constrainToAxis(BoardPixel& p);
    bool moveDragged(const BoardPixel& at);
    // The point a dragged or new point would be joined to, shown by the
    // canvas.
    void setConnect(ConsPoint* p);
    // Joins `a` to the connect target inside the step open now; the target
    // is cleared either way.
    bool joinToTarget(ConsPoint* a);
    // The smart Bezier's drag started over a connect target: the figure's
    // next point is put on the target and joined to it as one step, and
    // the figure ends. False (nothing changed) when the join is refused.
    bool joinSmartBezier(const DrawingTool* tool);
    // No attachment pending any more; its preview goes.
    void endAttach();
    // A change added to the undo step open now.
    bool continueStep(const std::function<bool()>& change);
    void clickSelect(const BoardPixel& at, ViewObject::InputMode mode);
    // The text tool's click: the window's text dialog, then one "Add Text"
    // step placing the accepted text centred on the click.
    bool placeText(const BoardPixel& at);
    // A hole or keyhole as the window's dialog chooses, at the pixel: one
    // step; false when cancelled.
    bool placeDrill(const BoardPixel& at);
    bool placeKeyhole(const BoardPixel& at);
    // A double click's editors of a drill hole and a keyhole.
    void editDrill(Carving* c);
    void editKeyhole(Carving* c);
    // A double click's editor of the selection's generated surfaces: true
    // when the window took it.
    bool editSurface(const QList<Carving*>& sel);

    BoardWin* m_w;
    int m_keys = 0;
    ViewObject::InputMode m_forcedMode = ViewObject::InputMode(0);
    BoardPixel m_press;
    QPoint m_pressPos;
    Vertex* m_dragged = nullptr;
    int m_boxEdge = -1; // the box edge picked at the press
    ConsPoint* m_connect = nullptr;
    FigureState m_fig;
    Carving* m_figure = nullptr;
    // The step a figure begun by a click opened, and whether the document
    // was modified before it: a figure given up at its first point takes
    // that step back whole.
    UndoEvent* m_figureStep = nullptr;
    bool m_modifiedBeforeFigure = false;
    BoardPixel m_hover;
    bool m_pressLock = false;
    int m_lockTimer = 0;
    bool m_attachPending = false;
    bool m_queryPending = false;
    bool m_controlPointsForced = false;
    bool m_cancelPending = false;
    QPoint m_cancelPos;
    UndoEvent* m_mark = nullptr; // the drag checkpoint
    SnapShot m_snap;
    Pivot m_pivot;
    QList<Carving*> m_band;
    std::unique_ptr<Pattern> m_dropPattern;
};
