#pragma once
// The document of the drawing import window: the boards, the unassigned and
// deleted lists, the selection, and the moves between containers that keep
// every shape filed on the board that wholly contains it.
#include "dxf/reader/DXFCommon.h"
#include "dxf/workspace/DXFModelItem.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <map>
#include <set>

class ProgressReporter;

namespace dxf {

class DXFUndo;

// The boards in order; does not own them.
class DXFBoardList : public QList<DXFBoard*>
{
public:
    // By the top of the work area, then by its left.
    static int compareItems(const DXFBoard* a, const DXFBoard* b);
};

// What the window shows of a selection, gathered in one pass: the items
// (boards never join a selection), the closed shapes among them, and the
// boxes of the enabled items and of the enabled shapes.
struct DXFSelectionSummary
{
    int items = 0;
    int closed = 0;
    DoubleRect itemsBox;
    DoubleRect shapesBox;
};

class DXFModel : public QObject
{
    Q_OBJECT
public:
    // Wraps every entity into a shape of the unassigned list. The shapes
    // take the entities over; those taken over are removed from the list,
    // so what stays in it (emptied polylines, splines) remains the caller's.
    // With a progress reporter the count follows the entities, and a
    // cancel stops the wrapping: the entities not wrapped stay the caller's.
    DXFModel(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE units, DXFEntityList* entities,
             ProgressReporter* progress = nullptr);
    // A blank model without lists and history, for the loader.
    DXFModel();
    DXFModel(const DXFModel&) = delete;
    DXFModel& operator=(const DXFModel&) = delete;
    // Deletes both lists with everything under them, the boards still in the
    // board list and the undo history (with the items only it holds).
    ~DXFModel() override;

    // The workspace record "DX": the fields, the boards, both lists and the
    // history. False at the first failing write.
    bool save(Fio* f) const;
    // A new model, the model already read under the same tag, or null on
    // failure (the stream holds the message). Besides the record's own
    // checks, the history must agree with the tree: every item it holds
    // alone is held by exactly one creation or deletion, which holds it
    // exactly when that event's state says the item is out of the tree.
    static DXFModel* load(Fio* f);

    // Queries.
    bool canFlipRotateSelectedItems() const;
    bool canGroupSelectedItems() const;
    bool selectedItemsAreAllShapesOrGroups() const;
    bool hasSelectedGroups() const;
    bool hasOneSelectedGroup() const;
    bool canDeleteSelectedItems() const;
    bool canRestoreSelectedItems() const;
    bool canAutoConnectSelectedItems() const;
    bool selectedItemsAreAllBoards() const;
    int getNumClosedSelectedItems() const;
    int getNumUnassignedItems() const;
    DoubleRect getSelectedItemsBoundingBox() const;
    DoubleRect getSelectedShapesBoundingBox() const;
    DoubleRect getAllItemsBoundingBox(bool withBoards) const;
    // The counts and boxes above in one pass (a selection of a million
    // shapes takes a pass, not four).
    DXFSelectionSummary selectionSummary() const;

    void selectAll(bool selected);

    // Item primitives; none records anything.
    void createShape(DXFShape* shape, DXFModelItem* parent);
    void removeShape(DXFShape* shape);
    void createGroup(DXFGroup* group, DXFModelItem* parent);
    void removeGroup(DXFGroup* group);
    void reparentItem(DXFModelItem* item, DXFContainer* from, DXFContainer* to, DXFModelItem* after);
    void moveToUnassignedList(DXFModelItem* item);
    void moveToDeletedList(DXFModelItem* item);

    // Appends the item to another container. Recording, it notes the move
    // and removes the groups the move left empty, up to the first container
    // that keeps children.
    void reparentItem(DXFModelItem* item, DXFModelItem* to, bool record);
    // Moves a shape, recording, under copies of its enclosing groups (found
    // by name below the target, made where missing); other items stay.
    void reparentToClonedHierarchy(DXFModelItem* item, DXFModelItem* target);

    // Files every shape onto the first board that wholly contains it (1e-6
    // tolerance), or onto the unassigned list when none does. Recording, the
    // shapes move under copies of their groups and the step is closed;
    // otherwise the shapes themselves move and nothing is noted.
    void updateItemHierarchy(bool record);

    // Commands; each is one undo step.
    bool groupSelectedItems();
    bool removeSelectedGroups();
    void reparentSelectedItems(DXFModelItem* target, bool keepHierarchy);
    void unassignSelectedItems();
    void deleteSelectedItems();
    void restoreSelectedItems();

    // Drags: the steps move the selected enabled items and re-file them
    // without records; the end records the net change as one step.
    void startTranslate();
    void translateSelectedItemsBy(double dx, double dy, bool update);
    void endTranslate();
    DoubleRect startRotate();
    void rotateSelectedItemsBy(double angle, bool update);
    void endRotate();
    // A quarter turn about the middle of the selection.
    void rotateSelectedItems();
    // Mirrors across the middle line of the selection's box.
    void flipSelectedItems(DoublePoint::Axis axis);
    void scale(double factor, bool record);

    // Boards.
    DXFBoard* currentBoard() const;
    int validateBoardIndex(int index) const;
    DoublePoint getNextBoardPosition() const;
    // Makes the board at the (clamped) index the current one.
    DXFBoard* selectBoard(int index);
    // Inserts at the index (beyond the end appends) and makes it current.
    void createBoard(DXFBoard* board, unsigned int index);
    // Sends its items to the unassigned list; the board object stays alive.
    void removeBoard(DXFBoard* board);
    bool addBoard(DoublePoint size, bool moveSelection, double marginX, double marginY);
    void resizeBoard(DXFBoard* board, double width, double height);
    void deleteCurrentBoard();
    // One column of touching boards, an inch right of the drawing.
    void adjustBoardPositions();
    void updateMeasurementUnits(int oldUnits, int newUnits, bool record);

    // Joins the open selected shapes whose ends lie within the threshold
    // into chains and closed outlines; one undo step when anything joined.
    // The progress window may be null.
    void autoConnectSelectedItems(double threshold, ProgressReporter* progress);
    // Cuts every selected shape that crosses a board's edge into pieces that
    // each lie on one board (or on none); one undo step.
    void splitSelectedItemsAcrossBoards();
    // Replaces one shape by its pieces per board.
    void splitShapeAcrossBoards(DXFShape* shape);
    // Takes what lies inside the board's work area out of a working shape
    // into new shapes; the working shape keeps what lies outside.
    void splitShape(DXFShape* working, DXFBoard* board);
    // Turns a working shape's entities into new shapes, one per chain.
    void splitShape(DXFShape* working);
    // Joins two shapes that share an end point into one.
    void combineAdjacentShapes(DXFShape* a, DXFShape* b);

    // Deselect everything, step the history, then re-file shapes.
    void undo();
    void redo();
    void updateUndoState();

    QString _name;
    E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE _units = 0;
    DXFBoardList _boardList;
    DXFList* _unassignedList = nullptr;
    DXFList* _deletedList = nullptr;
    int _nextBoardNumber = 1;
    int _nextGroupNumber = 1;
    // Ordered by address; boards never join.
    std::set<DXFModelItem*> _selection;
    QSet<DXFGroup*> _groups;
    DoubleRect _extent;
    bool _extentPending = false;
    int _currentBoardIndex = 0;
    // Owned.
    DXFUndo* _undo = nullptr;
    bool _translating = false;
    double _translateDelta[2] = {0.0, 0.0};
    bool _rotating = false;
    double _rotateAngle = 0.0;
    DoublePoint _rotateCenter;
    // The container each item had when a drag first moved it elsewhere.
    std::map<DXFModelItem*, DXFContainer*> _dragStartParents;

signals:
    void created(DXFModelItem* item);
    void updateAll();
    void removed(DXFModelItem* item);
    void selectionChanged();
    void hierarchyChanged();
    void boardSelectionChanged();
    void updateScale(double factor);
    void unitsChanged(int units);
    // One item's selection changed (boards excepted), before selectionChanged:
    // for views that follow items without a connection to each of them.
    void itemSelectionChanged(DXFModelItem* item);

public slots:
    void updateSelection(DXFModelItem* item);
    void updateBoardSelection(DXFModelItem* item);

private:
    bool isDeleted(const DXFModelItem* item) const { return item->getTopLevelParent() == _deletedList; }
    DXFBoard* boardHolding(const DXFShape* shape) const;
    // Moves the item to the end of another container; true when it moved.
    bool moveTo(DXFModelItem* item, DXFContainer* to);
    // Moves a shape while filing it; true when it moved.
    bool file(DXFShape* shape, DXFContainer* to, bool record);
    QList<DXFModelItem*> selectedEnabledItems() const;
    // Whether a history just read agrees with the tree (see load).
    bool historyAgrees(const QList<DXFModelItem*>& loose) const;
    void restoreDragStartParents();
};

// The model's top-level containers: the unassigned list, the deleted list,
// then the boards in order, from a copy taken at construction.
class DXFConcreteModelIterator : public DXFModelIterator
{
public:
    explicit DXFConcreteModelIterator(const DXFModel* model);
    DXFModelItem* toFirst() override;
    DXFModelItem* operator++() override;
    DXFModelItem* current() const override;

private:
    QList<DXFContainer*> _tops;
    qsizetype _index = 0;
};

// Every item of the model: each top-level container in the order above,
// followed by its descendants depth first.
class DXFFullModelIterator : public DXFModelIterator
{
public:
    explicit DXFFullModelIterator(const DXFModel* model);
    DXFModelItem* toFirst() override;
    DXFModelItem* operator++() override;
    DXFModelItem* current() const override;

private:
    void startAt(DXFModelItem* top);

    DXFConcreteModelIterator _tops;
    std::unique_ptr<DXFContainerRecursiveIterator> _inner;
};

} // namespace dxf
