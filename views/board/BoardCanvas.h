#pragma once
// The board canvas as its input, its gestures and its commands see it: the
// board and document it shows, the marks they set for its drawing (the
// band, the join target, the attachment being placed), its picks and
// snapping, and its OpenGL widget. The canvas window implements it; what
// sits below the window reaches the window only through this, and the
// commands reach the input only through CanvasInputControl.
#include "foundation/math/Dim.h"
#include "views/board/CanvasSnap.h"

#include <QList>

class Board;
class BoardWin;
class CanvasCommands;
class CanvasHost;
class Carving;
class ConsPoint;
class DocumentController;
class GLWin;
class Vertex;

// The result of mapping a screen point onto a board.
struct BoardPixel
{
    Board* board = nullptr;
    int face = -1;
    Dim x = 0.0;
    Dim y = 0.0;
    int pickIndex = -1;
    int screenX = 0;
    int screenY = 0;
};

// What the canvas's commands ask of its input.
class CanvasInputControl
{
public:
    // The context menu shows: presses are swallowed until it is gone and
    // the event loop has turned once more.
    virtual void lockPresses() = 0;
    virtual void unlockPressesSoon() = 0;
    virtual bool pressLocked() const = 0;
    // The next clicks select among the carvings stacked under the point.
    virtual void querySelect() = 0;
    virtual void doSelection(Carving* c, bool toggle, const BoardPixel* at) = 0;
    // The figure a drawing tool is making (null: none).
    virtual Carving* figure() const = 0;
    // Ends the tool (with `force`, or when the window goes back to the
    // pointer after drawing).
    virtual void endTool(bool force) = 0;
    // An attachment waits for the click that places it; endAttach: no
    // attachment pending any more, its preview goes.
    virtual bool attachPending() const = 0;
    virtual void setAttachPending() = 0;
    virtual void endAttach() = 0;
    // Ends the figure in progress (its points stay; a figure of one point
    // goes). True when that took back the step its first click made.
    virtual bool cancelLineCarving() = 0;
    // The figure end the next segment continues from.
    virtual void setExtendVertex(Vertex* v) = 0;
    // Whatever point was being dragged is let go.
    virtual void dropDragged() = 0;

protected:
    ~CanvasInputControl() = default;
};

class BoardCanvas
{
public:
    // The integer registered with each pick primitive.
    enum PickKind {
        PickLabel = 0,
        PickFace = 1,
        PickVertex = 2,
        PickAttachLabel = 3,
        PickLengthLabel = 4,
        PickAngleLabel = 5,
        PickAdvAttachX = 6,
        PickAdvAttachY = 7,
        PickBoxBottom = 8,
        PickBoxTop = 9,
        PickBoxLeft = 10,
        PickBoxRight = 11,
        PickArcMid = 12,
        PickRadiusLabel = 13,
        PickArcCentre = 14,
        PickGroupHandle = 15,
        PickPrevControl = 16,
        PickNextControl = 17,
        PickBundle = 18,
    };
    // The carvings whose enclosing group is selected, shown in one box.
    struct GroupBox
    {
        int count = 0;
        Board* board = nullptr;
        int face = -1;
        QList<Carving*> carvings;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        void clear()
        {
            count = 0;
            board = nullptr;
            carvings.clear();
        }
        void add(Carving* c, Board* b, int f);
    };
    // An attachment being placed: the carving and the point attached, the
    // point it goes to and the axis (1 x, 2 y); a null carving: none.
    struct AttachPreview
    {
        Carving* carving = nullptr;
        ConsPoint* point = nullptr;
        ConsPoint* target = nullptr;
        int axis = 0;
    };

    // The point of a selected carving nearest a reference line of its face
    // along x (axis 1) or y (axis 2), found while it was last drawn: the
    // span the canvas shows from it (picked as kinds 6 and 7).
    struct AdvAttach
    {
        Vertex* vertex = nullptr;
        ConsPoint* edge = nullptr;
        Dim distance = 0.0;
    };

    // The rectangle of a band selection, dotted on its face (-1: none).
    struct Band
    {
        int face = -1;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };

    // ---- the window, the board and the document ----
    // The canvas's widget (its container, picks, cursor and timers) and the
    // canvas window itself, handed on to the host's dialogs.
    virtual GLWin* glWin() = 0;
    virtual BoardWin* boardWin() = 0;
    virtual CanvasHost* host() const = 0;
    // The host's current tool (0, the pointer, without a host).
    virtual int currentTool() const = 0;
    // The host's second view of the board (null: none).
    virtual GLWin* secondView() const = 0;
    virtual Board* board() const = 0;
    virtual DocumentController* document() const = 0;
    virtual bool isReadOnly() const = 0;
    virtual bool contextMenus() const = 0;
    virtual CanvasCommands* commands() = 0;
    virtual CanvasInputControl* inputControl() = 0;
    // Repaints now; with force (or a changed selection) the host's
    // property panel is told.
    virtual void update(bool force) = 0;

    // ---- where a point lies ----
    // The face cell under a widget pixel; with no board asked for, the
    // status bar reports it.
    virtual BoardPixel mapCoord(int x, int y, Board* board = nullptr, int face = -1) = 0;
    virtual bool selFace(Board** board, int* face) const = 0;
    virtual bool topFace(Board** board, int* face) const = 0;
    // The snapping the view's options ask for; the caller adds the board
    // and the keys.
    virtual CanvasSnap snapping() const = 0;

    // ---- the selection ----
    virtual Board* selectedBoard() const = 0;
    // A carving of the board's face was selected: a selection on the face
    // held before is cleared and the window hears of the new face.
    virtual void selectionMovedTo(Board* board, int face) = 0;
    // Carvings just pasted on the board's face are its selection.
    virtual void setSelectedFace(Board* board, int face) = 0;
    virtual const GroupBox& groupBox() const = 0;

    // ---- what the drawing shows ----
    virtual const Band& band() const = 0;
    virtual void setBand(const Band& band) = 0;
    virtual bool linesShown() const = 0;
    virtual bool controlPointsShown() const = 0;
    virtual void showControlPoints(bool on) = 0;
    virtual bool keepOutShown() const = 0;
    virtual void setKeepOutShown(bool on) = 0;
    // The point a dragged or new point would be joined to (chevrons).
    virtual void setSnapTarget(ConsPoint* point) = 0;
    virtual void setAttachPreview(const AttachPreview& preview) = 0;
    virtual AdvAttach advancedAttachment(Carving* carving, int axis) const = 0;

protected:
    ~BoardCanvas() = default;
};
