#pragma once
// What the canvas's gestures share: the press that started the gesture
// under way, the point being dragged, the figure a drawing tool is making,
// the point the cursor hovers over, and the steps every gesture takes the
// same way (undo steps, snapping, picks, selection, joins, ending a tool).
// The input owns one; each gesture reads and moves it on, and reaches the
// view only through its public interface.
#include "foundation/undo/Undo.h"
#include "geometry/solver/Solver.h"
#include "views/area/ViewObject.h"
#include "views/board/BoardCanvas.h"
#include "views/board/CanvasTools.h"
#include "views/gl/GLDrawing.h"

#include <QList>
#include <QPoint>
#include <functional>

class ConsPoint;
class DrawingTool;

class InputContext
{
public:
    explicit InputContext(BoardCanvas* view) : view(view) {}

    BoardCanvas* const view;

    // ---- the keys held with the last event ----
    int keys = 0;
    bool control() const { return (keys & ViewKeys::ControlButton) != 0; }
    bool shift() const { return (keys & ViewKeys::ShiftButton) != 0; }

    // ---- the gesture under way ----
    BoardPixel press;  // where it started, on the face it works on
    QPoint pressPos;   // the press's widget pixel
    Vertex* dragged = nullptr;
    // The point a dragged or new point would be joined to (shown by the
    // canvas); set through setConnect.
    ConsPoint* connect = nullptr;
    UndoEvent* mark = nullptr; // the step a drag rolls back to on every move
    SnapShot snap;
    // ---- the figure a drawing tool is making ----
    FigureState fig;
    Carving* figure = nullptr;
    // The step a figure begun by a click opened, and whether the document
    // was modified before it: a figure given up at its first point takes
    // that step back whole.
    UndoEvent* figureStep = nullptr;
    bool modifiedBeforeFigure = false;
    // Where the next point of the figure would go.
    BoardPixel hover;
    // ---- what the next click does ----
    bool attachPending = false;
    bool queryPending = false;
    // The smart Bezier showed the control points the options hid.
    bool controlPointsForced = false;

    // Whether the mouse moved from the press far enough to start a drag.
    bool movedFar(const QPoint& pos) const;
    static int distance2(const QPoint& a, const QPoint& b);

    // ---- the view and the window ----
    Board* board() const { return view->board(); }
    DocumentController* doc() const { return view->document(); }
    bool inMainWindow() const { return view->host() != nullptr; }
    // The window's tool (the pointer outside a main window).
    int tool() const;
    int pickTolerance() const;
    // Ends the tool (with `force`, or when the window goes back to the
    // pointer after drawing) and hides the control points it showed.
    void endTool(bool force);
    // Whether the pattern library dock has a pattern chosen.
    bool hasLibraryPattern() const;

    // ---- picks ----
    const GLDrawing::PickRecord* pickOf(const BoardPixel& at) const;
    int pickKind(const BoardPixel& at) const;
    void* pickData(const BoardPixel& at) const;
    static bool onFace(const BoardPixel& at) { return at.board && at.face >= 0; }
    // The selected carving under the pixel.
    Carving* findSelected(const BoardPixel& at);
    // What a click at the pixel would do (InputModes::Action); `out`
    // receives the carving for OnCarving and InsideGroup.
    int actionAt(const BoardPixel& at, void** out = nullptr);
    // actionAt's answers with the tool T on a vertex, and on a carving, a
    // group's box or the face.
    int vertexActionAt(const BoardPixel& at, int T);
    int carvingActionAt(const BoardPixel& at, int T, void** out);
    void setCursorFor(const BoardPixel& at);

    // ---- undo steps ----
    // The steps of one gesture: begin opens the named step, every change
    // rolls the step back to its mark and applies the whole change.
    void beginGesture(const QString& name);
    bool applyGesture(const std::function<bool()>& change);
    // A change added to the step open now.
    bool continueStep(const std::function<bool()>& change);
    // A drag's end: nothing dragged, the step closed, the view repainted.
    void endDrag();

    // ---- snapping ----
    // The view's snapping for the board, with the keys held.
    CanvasSnap snapping(const Board* b) const;
    void mapToSnap(Board* board, Dim& x, Dim& y, bool relative);

    // ---- selection ----
    QList<Carving*> selectedOn(Board* b, int face) const;
    void doSelection(Carving* c, bool toggle, const BoardPixel* at);
    // A click that selects (or with PressToggle toggles) the carving under
    // it, or clears the selection (PressEmpty on nothing).
    void clickSelect(const BoardPixel& at, ViewObject::InputMode mode);

    // ---- figures and joins ----
    // Starts a figure of the drawing tool at `at` (to `to` for a drag).
    void startFigure(int tool, const BoardPixel& at, const BoardPixel* to);
    // With Control held, keeps p level or upright with the figure's end.
    void constrainToAxis(BoardPixel& p);
    // Moves the dragged point to the pixel inside the step open now.
    bool moveDragged(const BoardPixel& at);
    // Ends the figure in progress (its points stay; a figure of one point
    // goes). True when that took back the step its first click made.
    bool cancelLineCarving();
    // The cursor's move while no button is held or a circle is sized:
    // the figure's next point follows it, the end that would be extended
    // is marked, and the cursor shows what a click would do.
    void followMouse(const QPoint& pos);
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
};
