#pragma once
// The commands a user gives the board canvas beyond drawing: the context
// menu built from what lies under the mouse, the selection-wide commands
// (delete, group), the clipboard, select all, undo and redo, the typed
// lengths, angles and radii of outline segments, and the vertex commands
// (insert, break, remove, form, join, arc direction, orientation). Each
// command is one undo step of the canvas's document; a command the solver
// or the model refuses is taken back whole and says so.
#include "foundation/math/Dim.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class AngleCons;
class Board;
class BoardCanvas;
class Carving;
class CarvingNode;
class ConsPoint;
class ConsValue;
class Constraint;
class DistanceCons;
class DocumentController;
class QAction;
class QActionGroup;
class QMenu;
class QMimeData;
class Pattern;
class Undo;
class Vertex;

class CanvasCommands : public QObject
{
    Q_OBJECT
public:
    // The selection-wide commands of doAction.
    enum ActionId { ActEditText = 0, ActDelete = 1, ActGroup = 2, ActVectorize = 3, ActVectorGroup = 4 };
    // What distConstraint looks for between two points.
    enum VCType { HeldHorizontal = 0, HeldVertical = 1, HeldEither = 2, LengthCons = 3 };

    explicit CanvasCommands(BoardCanvas* canvas);
    ~CanvasCommands() override;

    // ---- the context menu ----
    // Rebuilds the menu for a right click at widget pixel `pos`; `pressed`
    // is the carving the press found under the click (may be null).
    void setContextMenu(const QPoint& pos, Carving* pressed);
    QMenu* contextMenu() const { return m_menu; }
    // The menu of a smart Bezier in progress.
    void setLineToolMenu();
    QMenu* formMenu() const { return m_formMenu; }
    QMenu* intersectMenu() const { return m_intersectMenu; }
    QMenu* orientMenu() const { return m_orientMenu; }
    // True from the menu's showing until the event loop has turned after
    // it closed (a click that closes the menu is no click on the board).
    // The context menu is open, or its closing click not yet passed.
    bool menuShown() const;

    // ---- selection-wide commands ----
    bool doAction(ActionId id, const QString& name, int unused = 0);
    // The window's text dialog over a text carving, or one that is (or can
    // be) decorated with text: true and the accepted pattern in `made`;
    // the board is left as it was (applyText in CanvasText.h takes it).
    bool askTextFor(Carving* c, Pattern* made);
    // ---- clipboard ----
    bool doCopy(bool cut);
    bool doPaste(Board* board, int face);
    // ---- constraints ----
    static DistanceCons* distConstraint(ConsPoint* a, ConsPoint* b, VCType kind);
    static AngleCons* angleConstraint(ConsPoint* a, ConsPoint* b, ConsPoint* c);
    static int currentOrient(Vertex* v);
    void constraintError();
    // ---- attachments ----
    // The carving a solver point belongs to: a vertex's, or the carving of
    // an arc centre's vertex; null for a board's reference points.
    static Carving* pointToCarving(ConsPoint* p);
    // The carving an attachment moves: that of its first point, or of its
    // second when the first is read-only.
    static Carving* distConsCarving(DistanceCons* cons);
    // b minus a along the axis (1 x, else y), in the measure of the board.
    static double attachDist(ConsPoint* a, ConsPoint* b, int axis);
    // The face's reference point whose line (axis 0 both, 1 x lines, 2 y
    // lines) lies nearest to (x, y), with its distance.
    static ConsPoint* closestEdge(Board* b, int face, Dim x, Dim y, int axis, Dim* dist = nullptr);
    // The reference point an attachment of `v` made at board point (x, y)
    // goes to, and its axis; null when the point is on another board or
    // face.
    static ConsPoint* attachmentPoint(Vertex* v, Board* b, int face, Dim x, Dim y, int* axis);
    // Finishes a pending attachment at widget pixel `pos`.
    void finishAttach(const QPoint& pos);
    // Asks the distance at `pos` and attaches a to b along the axis; the
    // caller holds the undo step. False when cancelled or refused.
    bool setAttachment(const QPoint& pos, ConsPoint* a, ConsPoint* b, int axis);
    // Asks a new distance for an attachment (caller holds the step).
    bool editAttachment(const QPoint& pos, DistanceCons* cons);
    // A carving's placement dimension along x (axis 1) or y (axis 2) made
    // into an attachment at widget pixel `pos`: one step "Set Attachment".
    bool placementAttachment(Carving* c, int axis, const QPoint& pos);
    // The attachment the pending command makes.
    Carving* attachCarving = nullptr;
    ConsPoint* attachPoint = nullptr;
    ConsPoint* attachTarget = nullptr;
    int attachAxis = 0;
    // ---- joins ----
    // Whether a chain of zero-length joins links a to b.
    static bool isConnected(ConsPoint* a, ConsPoint* b);
    // A point under the cursor (the canvas's last pick) on the board's face
    // that p could be joined to: a free end of an open outline or an arc
    // centre, not p and not already joined to it. Null when none.
    ConsPoint* findConnectible(Board* b, int face, ConsPoint* p) const;
    // Joins two coinciding points (the caller holds the undo step): two
    // outline ends become one, any other pair is tied by a zero-length
    // constraint. False, with the model as it was, when refused.
    bool doConnect(ConsPoint* a, ConsPoint* b);
    // ---- vertex commands ----
    Vertex* splitCarving(Carving* c, bool distanceVertex);
    // splitCarving's change inside the step open now: false when nothing
    // was inserted; *added is the new vertex (null when a Bezier split
    // failed and the vertex stayed where it was put).
    bool insertOnSegment(Carving* c, bool distanceVertex, Vertex** added);
    bool splitBezier(Vertex* v);
    bool doBreak(Vertex* v);
    // Cuts out the stretch of c's outline between the crossings around the
    // click (clickX, clickY) with the face's other selected outlines and
    // itself; false when nothing was cut.
    bool doTrim(Carving* c);
    // Cancels a pending attachment or line carving; true when one was.
    // *stepTakenBack tells whether a figure given up at its first point
    // took back the step its click made.
    bool cancelAction(bool* stepTakenBack = nullptr);
    // A left click of an editing tool: on a label (length, angle, radius),
    // on a vertex (`v`) or on an outline (`c`) at widget pixel `pos` and
    // board point (x, y). True when a command ran.
    bool toolClick(int tool, int pickKind, Vertex* v, Carving* c, const QPoint& pos, Dim x, Dim y);

    // The state the menu's commands act on (set by setContextMenu; tests
    // and the press handler's tools set them directly).
    Vertex* menuVertex = nullptr;
    Vertex* menuSegVertex = nullptr;
    Vertex* consA = nullptr;
    Vertex* consB = nullptr;
    Vertex* consC = nullptr;
    Carving* menuCarving = nullptr;
    Board* actionBoard = nullptr;
    int actionFace = -1;
    int menuPick = -1;
    // The click the menu or tool command is about: widget pixel and board
    // point.
    QPoint clickPos;
    Dim clickX = 0.0, clickY = 0.0;

public slots:
    void menuShow();
    void menuHide();
    void menuDelete();
    void querySelect();
    void toggleSelect();
    void toggleSelectAll();
    void editText();
    void editDelete();
    void makeGroup();
    void vectorize();
    void makeVectorGroup();
    void editCopy() { doCopy(false); }
    void editCut();
    void editPaste();
    void boardPaste();
    void editSelectAll();
    void editUndo() { undoRedo(false); }
    void editRedo() { undoRedo(true); }
    void editLength(int remove);
    void editAngle(int remove);
    void editRadius(int remove);
    void attach(int which);
    void edAttach(int remove);
    void orientSelected(int which);
    void setForm(int form);
    void setIntersect(int join);
    void toggleArcDir();
    void splitCarving();
    void breakCarving();
    void splitVertex();
    void breakVertex();
    void delVertex();
    // The line carving under construction: its last point taken back, the
    // join at its last point switched, the drawing ended.
    void undoLastVertex();
    void toggleIntersect();
    void endSmartBezierTool();
    void toggleKeepOut();

private:
    DocumentController* doc() const;
    Undo* undoStack() const;
    // One command as one undo step named `name`; a change that answers
    // false is taken back to the step's start when `rollback` is set.
    bool command(const QString& name, const std::function<bool()>& change, bool rollback = true);
    // Renders the board and repaints (with a property refresh when asked).
    void refresh(bool properties);
    void undoRedo(bool redo);
    bool selectionAction(ActionId id, const QString& name);
    // doAction's commands on the face's selected nodes (f the face of b):
    // false when one was refused; `changed` is set when the board changed.
    bool deleteNodes(const QList<CarvingNode*>& nodes, const QString& name, bool& changed);
    bool groupNodes(Board* b, int f, const QList<CarvingNode*>& nodes, const QString& name, bool& changed);
    // Group Vectors Together: the group made (or the selected one) opens in
    // the window; members that cannot be grouped are shown and refused.
    bool groupVectors(Board* b, int f, const QList<CarvingNode*>& nodes, const QString& name, bool& changed);
    // Vectorize: the selected carvings' carved area traced into selected
    // outlines.
    bool vectorizeSelection(Board* b, int f, const QString& name, bool& changed);
    QList<CarvingNode*> selectedNodes(Board* b, int face) const;
    // Renames the pasted nodes (the face's selection) whose names the face
    // already holds.
    void nameAsCopies(Board* b, int face);
    // Edit Text: the text dialog runs over each selected text or
    // decorated carving in turn; what was accepted is one step `name`.
    bool editTexts(const QList<CarvingNode*>& nodes, const QString& name);
    void addItem(QMenu* menu, const QString& text, const char* slot, int param = -1);
    // The context menu's parts: the items of a length, angle or radius
    // label; of a vertex or an arc centre; of the selected outline under
    // the click and of its segment there (true when one was added); of the
    // carving or the face the menu is about; and the window's own.
    void constraintLabelItems(int pickKind, Vertex* v);
    void vertexItems(int pickKind, Vertex* v);
    void outlineItems(Carving* c, int tool);
    bool segmentItems(Vertex* segment);
    void selectionItems();
    void windowItems();
    // The carving the menu is about when the pick found none (a selected
    // outline under the click), and whether the click is on its outline.
    bool findMenuCarving();
    void initOrientMenu(Vertex* v);
    // The shared road of a typed length or angle: what is edited and how a
    // new constraint is made.
    struct ValueEdit
    {
        QString stepName;
        Constraint* cons = nullptr; // the existing constraint, or null
        int valueIndex = 2;          // the value variable's slot in cons
        double present = 0;          // cells or degrees
        double shown = 0;
        int precision = 3;
        bool length = true;
        Carving* carving = nullptr; // the carving re-centred
        std::function<Constraint*(ConsValue*, Undo*)> make;
    };
    static Carving* carvingOf(const Vertex* v);
    static float upmOf(const Carving* c);
    bool valueEdit(ValueEdit& e);
    QPoint cursorPos() const;

    BoardCanvas* m_w;
    QMenu* m_menu;
    QMenu* m_formMenu;
    QMenu* m_intersectMenu;
    QMenu* m_orientMenu;
};
