#pragma once
// The gestures on the selection: a click that selects, a drag that moves
// the selected carvings or the carvings of a selected group, a band drawn
// over a face that selects what it encloses, and a handle of a group's box
// dragged to scale the group.
#include "views/board/BoardCanvas.h"
#include "views/board/gestures/Gesture.h"

#include <QList>

class Carving;
class Undo;

// PressCarving, PressGroup, MoveObject, MoveGroup: a press on a carving (or
// inside a group's box) selects on release, or moves once dragged.
class MoveDrag : public Gesture
{
public:
    using Gesture::Gesture;
    // OnCarving and InsideGroup.
    Mode press(int action, Vertex* picked, void* found) override;
    bool move(QMouseEvent* e, Mode& mode) override;
    bool release(QMouseEvent* e, Mode mode) override;
};

// PressEmpty, PressToggle, BandSelect, BandToggle: a press on nothing (or
// with Control on a carving) selects on release, or draws a band once
// dragged: the carvings inside are selected (or toggled).
class BandSelection : public Gesture
{
public:
    using Gesture::Gesture;
    // FinishAttach, Nothing and EmptyFace.
    Mode press(int action, Vertex* picked, void* found) override;
    bool move(QMouseEvent* e, Mode& mode) override;
    bool release(QMouseEvent* e, Mode mode) override;

private:
    // The band's corner follows the mouse; the carvings inside are chosen.
    void stretch(const BoardPixel& at, Mode mode);

    QList<Carving*> m_band; // the carvings the band holds now
};

// ScaleGroup: a handle of the selected group's box scales the group about
// the opposite handle (corners keep the aspect).
class GroupScale : public Gesture
{
public:
    using Gesture::Gesture;
    // GroupHandle.
    Mode press(int action, Vertex* picked, void* found) override;
    bool move(QMouseEvent* e, Mode& mode) override;
    bool release(QMouseEvent* e, Mode mode) override;

    // The pivot of a group scaling and whether its axes are pinned.
    struct Pivot
    {
        Dim x = 0.0, y = 0.0;
        bool xFixed = false, yFixed = false;
        int handle = 0;
    };
    // Sets the pivot opposite the handle (an angle of 0 to 315) for a press
    // at (x, y).
    static Pivot initScale(const BoardCanvas::GroupBox& box, int handle, Dim x, Dim y);
    // Scales the box's carvings as they are by the move from (sx, sy) to
    // (x, y) about the pivot; false when nothing was scaled.
    static bool scaleGroup(const BoardCanvas::GroupBox& box, Pivot& pivot, Dim sx, Dim sy, Dim x, Dim y,
                           bool keepAspect, Undo* undo);

private:
    Pivot m_pivot;
};
