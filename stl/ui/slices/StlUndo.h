#pragma once
// The undo history of the tree of pieces: each event reverts and re-applies
// one change of the tree; user steps are runs of events ending in one that
// ends its step. Items taken out of the tree belong to the event that holds
// them until it puts them back or is destroyed.
#include <QString>
#include <memory>
#include <vector>

class QAbstractButton;
class QTreeWidgetItem;

namespace stl {

class StlSliceData;
class StlSliceItem;

class StlUndoEvent
{
public:
    explicit StlUndoEvent(bool last) : endsStep(last) {}
    virtual ~StlUndoEvent() = default;
    virtual void execUndo() = 0;
    virtual void execRedo() = 0;

    bool undone = false;
    bool endsStep;
};

// An item already inserted under parent after `after`.
class StlCreateEvent : public StlUndoEvent
{
public:
    StlCreateEvent(StlSliceItem* item, QTreeWidgetItem* parent, QTreeWidgetItem* after, bool last);
    ~StlCreateEvent() override;
    void execUndo() override;
    void execRedo() override;

private:
    StlSliceItem* m_item;
    QTreeWidgetItem* m_parent;
    QTreeWidgetItem* m_after;
};

// Takes the item out of the tree when made. A top-level item (no parent)
// is never taken out: the event then does nothing.
class StlDeleteEvent : public StlUndoEvent
{
public:
    StlDeleteEvent(StlSliceItem* item, QTreeWidgetItem* parent, QTreeWidgetItem* after, bool last);
    ~StlDeleteEvent() override;
    void execUndo() override;
    void execRedo() override;

private:
    StlSliceItem* m_item;
    QTreeWidgetItem* m_parent;
    QTreeWidgetItem* m_after;
};

// The item's record was replaced; oldData is the one it held before.
class StlModifyEvent : public StlUndoEvent
{
public:
    StlModifyEvent(StlSliceItem* item, StlSliceData* oldData, bool last);
    ~StlModifyEvent() override;
    void execUndo() override;
    void execRedo() override;
    // The item shows its current record's name and thumbnail.
    void setup();

private:
    StlSliceItem* m_item;
    StlSliceData* m_oldData;
    StlSliceData* m_newData;
};

class StlRenameEvent : public StlUndoEvent
{
public:
    StlRenameEvent(StlSliceItem* item, const QString& oldName, bool last);
    void execUndo() override;
    void execRedo() override;

private:
    StlSliceItem* m_item;
    QString m_oldName;
    QString m_newName;
};

class StlUndo
{
public:
    StlUndo(QAbstractButton* undoButton, QAbstractButton* redoButton);
    ~StlUndo();
    StlUndo(const StlUndo&) = delete;
    StlUndo& operator=(const StlUndo&) = delete;

    // Records an event that has taken effect; the history owns it.
    void append(StlUndoEvent* event);
    void undo();
    void redo();
    void reset();

    int count() const { return int(m_events.size()); }
    unsigned cursor() const { return m_cursor; }

private:
    void updateButtons();

    QAbstractButton* m_undoButton;
    QAbstractButton* m_redoButton;
    std::vector<std::unique_ptr<StlUndoEvent>> m_events;
    unsigned m_cursor = 0;
};

} // namespace stl
