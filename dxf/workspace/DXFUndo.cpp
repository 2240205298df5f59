/*
 * Replays recorded workspace changes backward and forward along one list of events and a cursor:
 * events below the cursor are in force, those from it on are undone. undo() and redo() walk the
 * cursor over whole user steps, while append() cuts off the undone tail before it adds. All three
 * finish by working out the state again and emitting it.
 */
#include "dxf/workspace/DXFUndo.h"

namespace dxf {

// --- Events --------------------------------------------------------------------

void DXFMoveEvent::apply(double dx, double dy)
{
    _item->moveBy(dx, dy);
    if (!qobject_cast<DXFBoard*>(_item))
        _item->setSelected(true);
}

void DXFFlipEvent::apply()
{
    _item->flip(_position, _axis);
    _item->setSelected(true);
}

void DXFRotateEvent::apply(double angle)
{
    _item->rotate(_centre, angle);
    _item->setSelected(true);
}

DXFLifeEvent::~DXFLifeEvent()
{
    if (owns())
        delete _item;
}

void DXFResizeBoardEvent::apply(const DoubleRect& area)
{
    _board->resize(area._right - area._left, area._bottom - area._top);
    _board->setSelected(true);
}

void DXFSelectionEvent::execUndo() { _item->setSelected(_old); }
void DXFSelectionEvent::execRedo() { _item->setSelected(_new); }

// --- History -------------------------------------------------------------------

DXFUndo::DXFUndo() { updateState(); }

DXFUndo::~DXFUndo()
{
    for (DXFUndoEvent* event : std::as_const(_events))
        delete event;
}

void DXFUndo::append(DXFUndoEvent* event)
{
    // The undone tail goes newest first, and an undone creation frees its item here. With 5 events
    // and the cursor at 2, events 4, 3 and 2 are deleted.
    while (_cursor < _events.size())
        delete _events.takeLast();
    _events.append(event);
    _cursor = int(_events.size());
    updateState();
}

void DXFUndo::undo()
{
    while (_cursor > 0) {
        DXFUndoEvent* event = _events.at(--_cursor);
        if (!event->undone) {
            event->undone = true;
            event->execUndo();
        }
        // A step reaches back to the event after the previous step's end: if events 1 and 3 end
        // steps, undo from cursor 4 reverts 3 and 2.
        if (_cursor == 0 || _events.at(_cursor - 1)->endsStep)
            break;
    }
    updateState();
}

void DXFUndo::redo()
{
    while (_cursor < _events.size()) {
        DXFUndoEvent* event = _events.at(_cursor++);
        const bool ends = event->endsStep;
        if (event->undone) {
            event->undone = false;
            event->execRedo();
        }
        if (ends)
            break;
    }
    updateState();
}

DXFUndo::UndoState DXFUndo::stateFor(int cursor, int count)
{
    if (cursor == 0)
        return count == 0 ? Empty : CanRedo;
    return cursor == count ? CanUndo : CanUndoRedo;
}

void DXFUndo::updateState()
{
    _state = stateFor(_cursor, int(_events.size()));
    emit stateChanged(_state);
}

} // namespace dxf
