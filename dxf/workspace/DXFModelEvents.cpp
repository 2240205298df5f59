// The events that change the model itself carry their steps out through it;
// apart from the history, which then need not see the model.
#include "dxf/workspace/DXFModel.h"
#include "dxf/workspace/DXFUndo.h"

namespace dxf {

// The walk starts at the target itself, so moving group A into its own child B meets A one step up
// and returns with nothing moved or selected. A null target skips the walk.
void DXFReparentItemEvent::apply(DXFContainer* from, DXFContainer* to)
{
    // Never into itself or below itself: the tree would turn into a loop.
    for (const DXFModelItem* p = to; p; p = p->_parent)
        if (p == _item)
            return;
    _model->reparentItem(_item, from, to, nullptr);
    // Selecting comes after the move; on a group this virtual call selects the members too.
    _item->setSelected(true);
}

// Creation and deletion mirror each other: undoing one takes the same step as redoing the other.
// Putting an item back reads its _parent, which takeChildItem leaves in place.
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
    // Passes the stored _index, where redoing a creation passes a constant instead.
    _model->createBoard(static_cast<DXFBoard*>(_item), _index);
    _model->selectAll(true);
}

void DXFDeleteBoardEvent::execRedo()
{
    _model->removeBoard(static_cast<DXFBoard*>(_item));
    _model->selectAll(true);
}

// Undo multiplies by the reciprocal, so a factor of 4 is undone with 0.25; _factor must not be
// zero.
void DXFScaleEvent::execUndo() { _model->scale(1.0 / _factor, false); }
void DXFScaleEvent::execRedo() { _model->scale(_factor, false); }

// Undo swaps the two units, converting from the new one back to the old.
void DXFChangeUnitsEvent::execUndo() { _model->updateMeasurementUnits(_new, _old, false); }
void DXFChangeUnitsEvent::execRedo() { _model->updateMeasurementUnits(_old, _new, false); }

} // namespace dxf
