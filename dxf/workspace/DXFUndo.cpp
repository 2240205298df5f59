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
    _model->reparentItem(_item, from, to, nullptr);
    _item->setSelected(true);
}

DXFCreateShapeEvent::~DXFCreateShapeEvent()
{
    if (undone)
        delete _shape;
}

void DXFCreateShapeEvent::execUndo() { _model->removeShape(_shape); }
void DXFCreateShapeEvent::execRedo() { _model->createShape(_shape, _shape->_parent); }

DXFDeleteShapeEvent::~DXFDeleteShapeEvent()
{
    if (!undone)
        delete _shape;
}

void DXFDeleteShapeEvent::execUndo() { _model->createShape(_shape, _shape->_parent); }
void DXFDeleteShapeEvent::execRedo() { _model->removeShape(_shape); }

DXFCreateGroupEvent::~DXFCreateGroupEvent()
{
    if (undone)
        delete _group;
}

void DXFCreateGroupEvent::execUndo() { _model->removeGroup(_group); }
void DXFCreateGroupEvent::execRedo() { _model->createGroup(_group, _group->_parent); }

DXFDeleteGroupEvent::~DXFDeleteGroupEvent()
{
    if (!undone)
        delete _group;
}

void DXFDeleteGroupEvent::execUndo() { _model->createGroup(_group, _group->_parent); }
void DXFDeleteGroupEvent::execRedo() { _model->removeGroup(_group); }

DXFCreateBoardEvent::~DXFCreateBoardEvent()
{
    if (undone)
        delete _board;
}

void DXFCreateBoardEvent::execUndo()
{
    _model->removeBoard(_board);
    _model->selectAll(true);
}

void DXFCreateBoardEvent::execRedo()
{
    _model->createBoard(_board, 0xFFFFFFFFu);
    _model->selectAll(true);
}

DXFDeleteBoardEvent::~DXFDeleteBoardEvent()
{
    if (!undone)
        delete _board;
}

void DXFDeleteBoardEvent::execUndo()
{
    _model->createBoard(_board, _index);
    _model->selectAll(true);
}

void DXFDeleteBoardEvent::execRedo()
{
    _model->removeBoard(_board);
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

void DXFUndo::updateState()
{
    const int count = int(_events.size());
    if (_cursor == 0)
        _state = count == 0 ? Empty : CanRedo;
    else
        _state = _cursor == count ? CanUndo : CanUndoRedo;
    emit stateChanged(_state);
}

} // namespace dxf
