#pragma once
// The workspace's own undo history: small events, each of which reverts and
// re-applies one change of the workspace, grouped into user steps by the
// event that ends each step.
#include "dxf/workspace/DXFModelItem.h"
#include "foundation/math/DoublePoint.h"
#include "foundation/math/DoubleRect.h"

#include <QList>
#include <QObject>

class Fio;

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
    // The whole record: head, tag, the shared part and the body. An event
    // kind without a record fails.
    virtual bool save(Fio* f) const;
    // The rest of the record after its head and tag.
    virtual bool load(Fio* f);
    virtual void execUndo() = 0;
    virtual void execRedo() = 0;

    // The head, the tag and the shared part; *written tells whether the
    // event had already been written to this stream (the record then ends).
    bool save(Fio* f, unsigned short magic, unsigned short version, bool* written) const;

    // The items the event names (items, boards, containers), for the checks
    // a history read from a file goes through.
    virtual QList<DXFModelItem*> items() const { return {}; }

    bool undone = false;
    bool endsStep = true;

protected:
    // Kinds with a record name their magic and newest version and read and
    // write their own fields.
    virtual unsigned short magic() const { return 0; }
    virtual unsigned short version() const { return 1; }
    virtual bool saveBody(Fio*) const { return false; }
    virtual bool loadBody(Fio*, unsigned short /*version*/) { return false; }
};

// Reads one event record of any kind.
class DXFUndoEventLoader
{
public:
    // A new event the caller owns, or null on failure. A record that names
    // an event read before fails too: one event listed twice would be
    // replayed and freed twice.
    static DXFUndoEvent* load(Fio* f);
};

class DXFMoveEvent : public DXFUndoEvent
{
public:
    DXFMoveEvent() : DXFUndoEvent(true) {}
    DXFMoveEvent(DXFModelItem* item, double dx, double dy, bool endsStep)
        : DXFUndoEvent(endsStep), _item(item), _dx(dx), _dy(dy)
    {
    }
    void execUndo() override { apply(-_dx, -_dy); }
    void execRedo() override { apply(_dx, _dy); }

    QList<DXFModelItem*> items() const override { return {_item}; }

protected:
    unsigned short magic() const override;
    bool saveBody(Fio* f) const override;
    bool loadBody(Fio* f, unsigned short version) override;

private:
    void apply(double dx, double dy);
    DXFModelItem* _item = nullptr;
    double _dx = 0.0, _dy = 0.0;
};

class DXFFlipEvent : public DXFUndoEvent
{
public:
    DXFFlipEvent() : DXFUndoEvent(true) {}
    DXFFlipEvent(DXFModelItem* item, double position, DoublePoint::Axis axis, bool endsStep)
        : DXFUndoEvent(endsStep), _item(item), _position(position), _axis(axis)
    {
    }
    // A mirror is its own inverse.
    void execUndo() override { apply(); }
    void execRedo() override { apply(); }

    QList<DXFModelItem*> items() const override { return {_item}; }

protected:
    unsigned short magic() const override;
    unsigned short version() const override;
    bool saveBody(Fio* f) const override;
    bool loadBody(Fio* f, unsigned short version) override;

private:
    void apply();
    DXFModelItem* _item = nullptr;
    double _position = 0.0;
    DoublePoint::Axis _axis = DoublePoint::AxisX;
};

class DXFRotateEvent : public DXFUndoEvent
{
public:
    DXFRotateEvent() : DXFUndoEvent(true) {}
    DXFRotateEvent(DXFModelItem* item, const DoublePoint& centre, double angle, bool endsStep)
        : DXFUndoEvent(endsStep), _item(item), _centre(centre), _angle(angle)
    {
    }
    void execUndo() override { apply(-_angle); }
    void execRedo() override { apply(_angle); }

    QList<DXFModelItem*> items() const override { return {_item}; }

protected:
    unsigned short magic() const override;
    bool saveBody(Fio* f) const override;
    bool loadBody(Fio* f, unsigned short version) override;

private:
    void apply(double angle);
    DXFModelItem* _item = nullptr;
    DoublePoint _centre;
    double _angle = 0.0;
};

// Moves are appended at the end of the receiving container.
class DXFReparentItemEvent : public DXFUndoEvent
{
public:
    DXFReparentItemEvent() : DXFUndoEvent(true) {}
    DXFReparentItemEvent(DXFModel* model, DXFModelItem* item, DXFContainer* oldParent, DXFContainer* newParent,
                         bool endsStep)
        : DXFUndoEvent(endsStep), _model(model), _item(item), _old(oldParent), _new(newParent)
    {
    }
    void execUndo() override { apply(_new, _old); }
    void execRedo() override { apply(_old, _new); }

    QList<DXFModelItem*> items() const override { return {_item, _old, _new}; }

protected:
    unsigned short magic() const override;
    bool saveBody(Fio* f) const override;
    bool loadBody(Fio* f, unsigned short version) override;

private:
    void apply(DXFContainer* from, DXFContainer* to);
    DXFModel* _model = nullptr;
    DXFModelItem* _item = nullptr;
    DXFContainer *_old = nullptr, *_new = nullptr;
};

// An event that takes an item (shape, group or board) out of the model or
// puts one in. It owns the item while the item is out of the model because
// of it: a creation while undone, a deletion while in force.
class DXFLifeEvent : public DXFUndoEvent
{
public:
    ~DXFLifeEvent() override;
    QList<DXFModelItem*> items() const override { return {_item}; }
    DXFModelItem* item() const { return _item; }
    bool creates() const { return _creates; }
    // Whether the item is the event's own to free now.
    bool owns() const { return _item && undone == _creates; }
    // Lets go of the item without freeing it (a history that failed to read
    // frees what it read itself).
    void forget() { _item = nullptr; }

protected:
    DXFLifeEvent(DXFModel* model, DXFModelItem* item, bool creates, bool endsStep)
        : DXFUndoEvent(endsStep), _model(model), _item(item), _creates(creates)
    {
    }
    bool saveBody(Fio* f) const override;
    bool loadBody(Fio* f, unsigned short version) override;
    // Reads the item field: an item of the event's kind.
    virtual DXFModelItem* loadItem(Fio* f) = 0;

    DXFModel* _model;
    DXFModelItem* _item;
    bool _creates;
};

class DXFCreateShapeEvent : public DXFLifeEvent
{
public:
    DXFCreateShapeEvent() : DXFLifeEvent(nullptr, nullptr, true, true) {}
    DXFCreateShapeEvent(DXFModel* model, DXFShape* shape, bool endsStep) : DXFLifeEvent(model, shape, true, endsStep)
    {
    }
    void execUndo() override;
    void execRedo() override;

protected:
    unsigned short magic() const override;
    DXFModelItem* loadItem(Fio* f) override;
};

class DXFDeleteShapeEvent : public DXFLifeEvent
{
public:
    DXFDeleteShapeEvent() : DXFLifeEvent(nullptr, nullptr, false, true) {}
    DXFDeleteShapeEvent(DXFModel* model, DXFShape* shape, bool endsStep) : DXFLifeEvent(model, shape, false, endsStep)
    {
    }
    void execUndo() override;
    void execRedo() override;

protected:
    unsigned short magic() const override;
    DXFModelItem* loadItem(Fio* f) override;
};

class DXFCreateGroupEvent : public DXFLifeEvent
{
public:
    DXFCreateGroupEvent() : DXFLifeEvent(nullptr, nullptr, true, true) {}
    DXFCreateGroupEvent(DXFModel* model, DXFGroup* group, bool endsStep) : DXFLifeEvent(model, group, true, endsStep)
    {
    }
    void execUndo() override;
    void execRedo() override;

protected:
    unsigned short magic() const override;
    DXFModelItem* loadItem(Fio* f) override;
};

class DXFDeleteGroupEvent : public DXFLifeEvent
{
public:
    DXFDeleteGroupEvent() : DXFLifeEvent(nullptr, nullptr, false, true) {}
    DXFDeleteGroupEvent(DXFModel* model, DXFGroup* group, bool endsStep) : DXFLifeEvent(model, group, false, endsStep)
    {
    }
    void execUndo() override;
    void execRedo() override;

protected:
    unsigned short magic() const override;
    DXFModelItem* loadItem(Fio* f) override;
};

class DXFCreateBoardEvent : public DXFLifeEvent
{
public:
    DXFCreateBoardEvent() : DXFLifeEvent(nullptr, nullptr, true, true) {}
    DXFCreateBoardEvent(DXFModel* model, DXFBoard* board, bool endsStep) : DXFLifeEvent(model, board, true, endsStep)
    {
    }
    void execUndo() override;
    void execRedo() override;

protected:
    unsigned short magic() const override;
    DXFModelItem* loadItem(Fio* f) override;
};

class DXFDeleteBoardEvent : public DXFLifeEvent
{
public:
    DXFDeleteBoardEvent() : DXFLifeEvent(nullptr, nullptr, false, true) {}
    DXFDeleteBoardEvent(DXFModel* model, DXFBoard* board, unsigned int index, bool endsStep)
        : DXFLifeEvent(model, board, false, endsStep), _index(index)
    {
    }
    void execUndo() override;
    void execRedo() override;

protected:
    unsigned short magic() const override;
    DXFModelItem* loadItem(Fio* f) override;
    bool saveBody(Fio* f) const override;
    bool loadBody(Fio* f, unsigned short version) override;

private:
    unsigned int _index = 0;
};

// Restores only the size; the board keeps its place.
class DXFResizeBoardEvent : public DXFUndoEvent
{
public:
    DXFResizeBoardEvent() : DXFUndoEvent(true) {}
    DXFResizeBoardEvent(DXFBoard* board, const DoubleRect& oldArea, const DoubleRect& newArea, bool endsStep)
        : DXFUndoEvent(endsStep), _board(board), _old(oldArea), _new(newArea)
    {
    }
    void execUndo() override { apply(_old); }
    void execRedo() override { apply(_new); }

    QList<DXFModelItem*> items() const override { return {_board}; }

protected:
    unsigned short magic() const override;
    bool saveBody(Fio* f) const override;
    bool loadBody(Fio* f, unsigned short version) override;

private:
    void apply(const DoubleRect& area);
    DXFBoard* _board = nullptr;
    DoubleRect _old, _new;
};

class DXFScaleEvent : public DXFUndoEvent
{
public:
    DXFScaleEvent() : DXFUndoEvent(true) {}
    DXFScaleEvent(DXFModel* model, double factor, bool endsStep)
        : DXFUndoEvent(endsStep), _model(model), _factor(factor)
    {
    }
    void execUndo() override;
    void execRedo() override;

    QList<DXFModelItem*> items() const override { return {}; }

protected:
    unsigned short magic() const override;
    bool saveBody(Fio* f) const override;
    bool loadBody(Fio* f, unsigned short version) override;

private:
    DXFModel* _model = nullptr;
    double _factor = 1.0;
};

class DXFChangeUnitsEvent : public DXFUndoEvent
{
public:
    DXFChangeUnitsEvent() : DXFUndoEvent(true) {}
    DXFChangeUnitsEvent(DXFModel* model, int oldUnits, int newUnits, bool endsStep)
        : DXFUndoEvent(endsStep), _model(model), _old(oldUnits), _new(newUnits)
    {
    }
    void execUndo() override;
    void execRedo() override;

    QList<DXFModelItem*> items() const override { return {}; }

protected:
    unsigned short magic() const override;
    bool saveBody(Fio* f) const override;
    bool loadBody(Fio* f, unsigned short version) override;

private:
    DXFModel* _model = nullptr;
    int _old = 0, _new = 0;
};

class DXFSelectionEvent : public DXFUndoEvent
{
public:
    DXFSelectionEvent() : DXFUndoEvent(true) {}
    DXFSelectionEvent(DXFModelItem* item, bool oldSelected, bool newSelected, bool endsStep)
        : DXFUndoEvent(endsStep), _item(item), _old(oldSelected), _new(newSelected)
    {
    }
    void execUndo() override;
    void execRedo() override;

    QList<DXFModelItem*> items() const override { return {_item}; }

protected:
    unsigned short magic() const override;
    bool saveBody(Fio* f) const override;
    bool loadBody(Fio* f, unsigned short version) override;

private:
    DXFModelItem* _item = nullptr;
    bool _old = false, _new = false;
};

class DXFDummyEvent : public DXFUndoEvent
{
public:
    DXFDummyEvent() : DXFUndoEvent(true) {}
    void execUndo() override {}
    void execRedo() override {}

protected:
    unsigned short magic() const override;
    bool saveBody(Fio*) const override { return true; }
    bool loadBody(Fio*, unsigned short) override { return true; }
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

    // The "UN" record with every event.
    virtual bool save(Fio* f) const;
    // A new history, or null on failure. Items read in full inside it (those
    // only the history holds) are appended to *loose, when given, for the
    // checks of the workspace that reads it; without it they must all be
    // held by events. A cursor outside 0..count or inside a step, an event whose undone
    // flag disagrees with the cursor, or an event listed twice fails the read;
    // the state is worked out again from the cursor.
    static DXFUndo* load(Fio* f, QList<DXFModelItem*>* loose = nullptr);
    // Frees a history whose events may not be trusted to free their items:
    // the events forget them first.
    static void discard(DXFUndo* undo);

    UndoState state() const { return _state; }
    int cursor() const { return _cursor; }
    const QList<DXFUndoEvent*>& events() const { return _events; }

signals:
    void stateChanged(dxf::DXFUndo::UndoState state);

private:
    static UndoState stateFor(int cursor, int count);

    QList<DXFUndoEvent*> _events;
    int _cursor = 0;
    UndoState _state = Empty;
};

} // namespace dxf
