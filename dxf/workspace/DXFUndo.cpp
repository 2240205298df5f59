#include "dxf/workspace/DXFUndo.h"

#include "dxf/workspace/DXFModel.h"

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

void DXFReparentItemEvent::apply(DXFContainer* from, DXFContainer* to)
{
    // Never into itself or below itself: the tree would turn into a loop.
    for (const DXFModelItem* p = to; p; p = p->_parent)
        if (p == _item)
            return;
    _model->reparentItem(_item, from, to, nullptr);
    _item->setSelected(true);
}

DXFLifeEvent::~DXFLifeEvent()
{
    if (owns())
        delete _item;
}

void DXFCreateShapeEvent::execUndo() { _model->removeShape(static_cast<DXFShape*>(_item)); }
void DXFCreateShapeEvent::execRedo() { _model->createShape(static_cast<DXFShape*>(_item), _item->_parent); }

void DXFDeleteShapeEvent::execUndo() { _model->createShape(static_cast<DXFShape*>(_item), _item->_parent); }
void DXFDeleteShapeEvent::execRedo() { _model->removeShape(static_cast<DXFShape*>(_item)); }

void DXFCreateGroupEvent::execUndo() { _model->removeGroup(static_cast<DXFGroup*>(_item)); }
void DXFCreateGroupEvent::execRedo() { _model->createGroup(static_cast<DXFGroup*>(_item), _item->_parent); }

void DXFDeleteGroupEvent::execUndo() { _model->createGroup(static_cast<DXFGroup*>(_item), _item->_parent); }
void DXFDeleteGroupEvent::execRedo() { _model->removeGroup(static_cast<DXFGroup*>(_item)); }

void DXFCreateBoardEvent::execUndo()
{
    _model->removeBoard(static_cast<DXFBoard*>(_item));
    _model->selectAll(true);
}

void DXFCreateBoardEvent::execRedo()
{
    _model->createBoard(static_cast<DXFBoard*>(_item), 0xFFFFFFFFu);
    _model->selectAll(true);
}

void DXFDeleteBoardEvent::execUndo()
{
    _model->createBoard(static_cast<DXFBoard*>(_item), _index);
    _model->selectAll(true);
}

void DXFDeleteBoardEvent::execRedo()
{
    _model->removeBoard(static_cast<DXFBoard*>(_item));
    _model->selectAll(true);
}

void DXFResizeBoardEvent::apply(const DoubleRect& area)
{
    _board->resize(area._right - area._left, area._bottom - area._top);
    _board->setSelected(true);
}

void DXFScaleEvent::execUndo() { _model->scale(1.0 / _factor, false); }
void DXFScaleEvent::execRedo() { _model->scale(_factor, false); }

void DXFChangeUnitsEvent::execUndo() { _model->updateMeasurementUnits(_new, _old, false); }
void DXFChangeUnitsEvent::execRedo() { _model->updateMeasurementUnits(_old, _new, false); }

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
