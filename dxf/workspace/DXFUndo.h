#pragma once
// The workspace's own undo history: small events, each of which reverts and
// re-applies one change of the workspace, grouped into user steps by the
// event that ends each step.
#include "foundation/math/DoublePoint.h"
#include "foundation/math/DoubleRect.h"

#include <QList>
#include <QObject>

namespace dxf {

class DXFBoard;
class DXFContainer;
class DXFGroup;
class DXFModel;
class DXFModelItem;
class DXFShape;

class DXFUndoEvent
{
public:
    explicit DXFUndoEvent(bool endsStep) : endsStep(endsStep) {}
    DXFUndoEvent(const DXFUndoEvent&) = delete;
    DXFUndoEvent& operator=(const DXFUndoEvent&) = delete;
    virtual ~DXFUndoEvent() = default;
    virtual void execUndo() = 0;
    virtual void execRedo() = 0;

    bool undone = false;
    bool endsStep = true;
};

class DXFMoveEvent : public DXFUndoEvent
{
public:
    DXFMoveEvent(DXFModelItem* item, double dx, double dy, bool endsStep)
        : DXFUndoEvent(endsStep), _item(item), _dx(dx), _dy(dy)
    {
    }
    void execUndo() override { apply(-_dx, -_dy); }
    void execRedo() override { apply(_dx, _dy); }

private:
    void apply(double dx, double dy);
    DXFModelItem* _item;
    double _dx, _dy;
};

class DXFFlipEvent : public DXFUndoEvent
{
public:
    DXFFlipEvent(DXFModelItem* item, double position, DoublePoint::Axis axis, bool endsStep)
        : DXFUndoEvent(endsStep), _item(item), _position(position), _axis(axis)
    {
    }
    // A mirror is its own inverse.
    void execUndo() override { apply(); }
    void execRedo() override { apply(); }

private:
    void apply();
    DXFModelItem* _item;
    double _position;
    DoublePoint::Axis _axis;
};

class DXFRotateEvent : public DXFUndoEvent
{
public:
    DXFRotateEvent(DXFModelItem* item, const DoublePoint& centre, double angle, bool endsStep)
        : DXFUndoEvent(endsStep), _item(item), _centre(centre), _angle(angle)
    {
    }
    void execUndo() override { apply(-_angle); }
    void execRedo() override { apply(_angle); }

private:
    void apply(double angle);
    DXFModelItem* _item;
    DoublePoint _centre;
    double _angle;
};

// Moves are appended at the end of the receiving container.
class DXFReparentItemEvent : public DXFUndoEvent
{
public:
    DXFReparentItemEvent(DXFModel* model, DXFModelItem* item, DXFContainer* oldParent, DXFContainer* newParent,
                         bool endsStep)
        : DXFUndoEvent(endsStep), _model(model), _item(item), _old(oldParent), _new(newParent)
    {
    }
    void execUndo() override { apply(_new, _old); }
    void execRedo() override { apply(_old, _new); }

private:
    void apply(DXFContainer* from, DXFContainer* to);
    DXFModel* _model;
    DXFModelItem* _item;
    DXFContainer *_old, *_new;
};

// A shape or group event owns its item while the item is out of the model
// because of it: a creation while undone, a deletion while in force.
class DXFCreateShapeEvent : public DXFUndoEvent
{
public:
    DXFCreateShapeEvent(DXFModel* model, DXFShape* shape, bool endsStep)
        : DXFUndoEvent(endsStep), _model(model), _shape(shape)
    {
    }
    ~DXFCreateShapeEvent() override;
    void execUndo() override;
    void execRedo() override;

private:
    DXFModel* _model;
    DXFShape* _shape;
};

class DXFDeleteShapeEvent : public DXFUndoEvent
{
public:
    DXFDeleteShapeEvent(DXFModel* model, DXFShape* shape, bool endsStep)
        : DXFUndoEvent(endsStep), _model(model), _shape(shape)
    {
    }
    ~DXFDeleteShapeEvent() override;
    void execUndo() override;
    void execRedo() override;

private:
    DXFModel* _model;
    DXFShape* _shape;
};

class DXFCreateGroupEvent : public DXFUndoEvent
{
public:
    DXFCreateGroupEvent(DXFModel* model, DXFGroup* group, bool endsStep)
        : DXFUndoEvent(endsStep), _model(model), _group(group)
    {
    }
    ~DXFCreateGroupEvent() override;
    void execUndo() override;
    void execRedo() override;

private:
    DXFModel* _model;
    DXFGroup* _group;
};

class DXFDeleteGroupEvent : public DXFUndoEvent
{
public:
    DXFDeleteGroupEvent(DXFModel* model, DXFGroup* group, bool endsStep)
        : DXFUndoEvent(endsStep), _model(model), _group(group)
    {
    }
    ~DXFDeleteGroupEvent() override;
    void execUndo() override;
    void execRedo() override;

private:
    DXFModel* _model;
    DXFGroup* _group;
};

// Owns its board while the board is out of the model because of it.
class DXFCreateBoardEvent : public DXFUndoEvent
{
public:
    DXFCreateBoardEvent(DXFModel* model, DXFBoard* board, bool endsStep)
        : DXFUndoEvent(endsStep), _model(model), _board(board)
    {
    }
    ~DXFCreateBoardEvent() override;
    void execUndo() override;
    void execRedo() override;

private:
    DXFModel* _model;
    DXFBoard* _board;
};

class DXFDeleteBoardEvent : public DXFUndoEvent
{
public:
    DXFDeleteBoardEvent(DXFModel* model, DXFBoard* board, unsigned int index, bool endsStep)
        : DXFUndoEvent(endsStep), _model(model), _board(board), _index(index)
    {
    }
    ~DXFDeleteBoardEvent() override;
    void execUndo() override;
    void execRedo() override;

private:
    DXFModel* _model;
    DXFBoard* _board;
    unsigned int _index;
};

// Restores only the size; the board keeps its place.
class DXFResizeBoardEvent : public DXFUndoEvent
{
public:
    DXFResizeBoardEvent(DXFBoard* board, const DoubleRect& oldArea, const DoubleRect& newArea, bool endsStep)
        : DXFUndoEvent(endsStep), _board(board), _old(oldArea), _new(newArea)
    {
    }
    void execUndo() override { apply(_old); }
    void execRedo() override { apply(_new); }

private:
    void apply(const DoubleRect& area);
    DXFBoard* _board;
    DoubleRect _old, _new;
};

class DXFScaleEvent : public DXFUndoEvent
{
public:
    DXFScaleEvent(DXFModel* model, double factor, bool endsStep)
        : DXFUndoEvent(endsStep), _model(model), _factor(factor)
    {
    }
    void execUndo() override;
    void execRedo() override;

private:
    DXFModel* _model;
    double _factor;
};

class DXFChangeUnitsEvent : public DXFUndoEvent
{
public:
    DXFChangeUnitsEvent(DXFModel* model, int oldUnits, int newUnits, bool endsStep)
        : DXFUndoEvent(endsStep), _model(model), _old(oldUnits), _new(newUnits)
    {
    }
    void execUndo() override;
    void execRedo() override;

private:
    DXFModel* _model;
    int _old, _new;
};

class DXFSelectionEvent : public DXFUndoEvent
{
public:
    DXFSelectionEvent(DXFModelItem* item, bool oldSelected, bool newSelected, bool endsStep)
        : DXFUndoEvent(endsStep), _item(item), _old(oldSelected), _new(newSelected)
    {
    }
    void execUndo() override;
    void execRedo() override;

private:
    DXFModelItem* _item;
    bool _old, _new;
};

class DXFDummyEvent : public DXFUndoEvent
{
public:
    DXFDummyEvent() : DXFUndoEvent(true) {}
    void execUndo() override {}
    void execRedo() override {}
};

class DXFUndo : public QObject
{
    Q_OBJECT
public:
    enum UndoState { Empty = 0, CanUndo = 1, CanRedo = 2, CanUndoRedo = 3 };
    Q_ENUM(UndoState)

    DXFUndo();
    DXFUndo(const DXFUndo&) = delete;
    DXFUndo& operator=(const DXFUndo&) = delete;
    // Deletes every event, first to last.
    ~DXFUndo() override;

    // Records an event whose change was just carried out; the undone steps
    // are discarded first. Takes ownership.
    void append(DXFUndoEvent* event);
    void undo();
    void redo();
    void updateState();

    UndoState state() const { return _state; }
    int cursor() const { return _cursor; }
    const QList<DXFUndoEvent*>& events() const { return _events; }

signals:
    void stateChanged(dxf::DXFUndo::UndoState state);

private:
    QList<DXFUndoEvent*> _events;
    int _cursor = 0;
    UndoState _state = Empty;
};

} // namespace dxf
