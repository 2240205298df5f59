/*
 * Steps a cursor through a list of recorded tree changes. Events before m_cursor are applied and
 * those from it on are undone; undo() walks back and redo() forward to a step boundary, setting
 * the undone flag before the event acts. That flag also settles ownership: when destroyed, the
 * create, delete and modify events free whichever item or record the tree does not hold at that
 * moment.
 */
#include "stl/ui/slices/StlUndo.h"

#include "stl/ui/slices/StlSliceItem.h"

#include <QAbstractButton>

namespace stl {

namespace {

void reinsert(QTreeWidgetItem* parent, QTreeWidgetItem* item, QTreeWidgetItem* after)
{
    // A sibling at index 1 gives 2, and null gives 0, the first place. If after is no child of
    // parent, indexOfChild returns -1, at becomes 0 and the item goes to the end.
    const int at = after ? parent->indexOfChild(after) + 1 : 0;
    parent->insertChild(at > 0 || !after ? at : parent->childCount(), item);
}

} // namespace

StlCreateEvent::StlCreateEvent(StlSliceItem* item, QTreeWidgetItem* parent, QTreeWidgetItem* after, bool last)
    : StlUndoEvent(last), m_item(item), m_parent(parent), m_after(after)
{
}

StlCreateEvent::~StlCreateEvent()
{
    if (undone && m_parent)
        delete m_item;
}

void StlCreateEvent::execUndo()
{
    if (m_parent)
        m_parent->removeChild(m_item);
}

void StlCreateEvent::execRedo()
{
    if (m_parent)
        reinsert(m_parent, m_item, m_after);
}

StlDeleteEvent::StlDeleteEvent(StlSliceItem* item, QTreeWidgetItem* parent, QTreeWidgetItem* after, bool last)
    : StlUndoEvent(last), m_item(item), m_parent(parent), m_after(after)
{
    if (m_parent)
        m_parent->removeChild(m_item);
}

StlDeleteEvent::~StlDeleteEvent()
{
    // Mirror image of the create event: while the delete stands, the item is out of the tree and
    // this event has to free it.
    if (!undone && m_parent)
        delete m_item;
}

void StlDeleteEvent::execUndo()
{
    if (m_parent)
        reinsert(m_parent, m_item, m_after);
}

void StlDeleteEvent::execRedo()
{
    if (m_parent)
        m_parent->removeChild(m_item);
}

// Takes the new record from the item, so the swap must come before the event is made.
StlModifyEvent::StlModifyEvent(StlSliceItem* item, StlSliceData* oldData, bool last)
    : StlUndoEvent(last), m_item(item), m_oldData(oldData), m_newData(item->data())
{
}

StlModifyEvent::~StlModifyEvent()
{
    delete (undone ? m_newData : m_oldData);
}

void StlModifyEvent::execUndo()
{
    // The record given back is m_newData, which the event already holds, so the result can be
    // dropped.
    m_item->swapData(m_oldData);
    setup();
}

void StlModifyEvent::execRedo()
{
    m_item->swapData(m_newData);
    setup();
}

void StlModifyEvent::setup()
{
    m_item->showRecord();
}

StlRenameEvent::StlRenameEvent(StlSliceItem* item, const QString& oldName, bool last)
    : StlUndoEvent(last), m_item(item), m_oldName(oldName), m_newName(item->data()->name)
{
}

void StlRenameEvent::execUndo()
{
    m_item->setName(m_oldName);
}

void StlRenameEvent::execRedo()
{
    m_item->setName(m_newName);
}

StlUndo::StlUndo(QAbstractButton* undoButton, QAbstractButton* redoButton)
    : m_undoButton(undoButton), m_redoButton(redoButton)
{
    updateButtons();
}

StlUndo::~StlUndo()
{
    // Later events first: an event never outlives one it depends on.
    while (!m_events.empty())
        m_events.pop_back();
}

void StlUndo::append(StlUndoEvent* event)
{
    // Drops the undone events from the newest back, so that none outlives one it depends on.
    while (m_events.size() > m_cursor)
        m_events.pop_back();
    m_events.emplace_back(event);
    ++m_cursor;
    updateButtons();
}

void StlUndo::undo()
{
    // With endsStep false, false, true, a cursor of 3 runs down to 0: the boundary is looked for
    // on the event before the cursor.
    while (m_cursor != 0) {
        StlUndoEvent* e = m_events[--m_cursor].get();
        if (!e->undone) {
            e->undone = true;
            e->execUndo();
        }
        if (m_cursor == 0 || m_events[m_cursor - 1]->endsStep)
            break;
    }
    updateButtons();
}

void StlUndo::redo()
{
    while (m_cursor < m_events.size()) {
        StlUndoEvent* e = m_events[m_cursor++].get();
        if (e->undone) {
            e->undone = false;
            e->execRedo();
        }
        if (e->endsStep)
            break;
    }
    updateButtons();
}

void StlUndo::reset()
{
    if (m_undoButton)
        m_undoButton->setEnabled(false);
    if (m_redoButton)
        m_redoButton->setEnabled(false);
    while (!m_events.empty())
        m_events.pop_back();
    m_cursor = 0;
}

void StlUndo::updateButtons()
{
    if (m_undoButton)
        m_undoButton->setEnabled(m_cursor != 0);
    if (m_redoButton)
        m_redoButton->setEnabled(m_cursor < m_events.size());
}

} // namespace stl
