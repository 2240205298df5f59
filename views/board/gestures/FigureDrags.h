#pragma once
// Drawing with the drawing tools: a click places a figure's point (or a
// hole, a text, the library's pattern), a drag from the press places the
// first two points of a figure and goes on dragging the second, and a
// circle or an oval is sized by the cursor until the next release.
#include "views/board/gestures/Gesture.h"

class CanvasPlacement;
struct BoardPixel;

// PressCreate, PressExtend, FollowCursor.
class FigureDraw : public Gesture
{
public:
    FigureDraw(InputContext& in, CanvasPlacement& placement) : Gesture(in), m_placement(placement) {}
    // Create, and Extend (the end of a figure continued, or the centre of
    // a circle or oval drawn from).
    Mode press(int action, Vertex* picked, void* found) override;
    bool move(QMouseEvent* e, Mode& mode) override;
    bool release(QMouseEvent* e, Mode mode) override;

private:
    // The drag went far enough: the vertex it drags on, a new point of the
    // figure in progress or the second point of a new figure (null when
    // none was made, or when a smart Bezier ended joined).
    Vertex* dragPoint(int tool, const BoardPixel& at, bool extending);
    // A click of a drawing tool with a figure in progress: its next point,
    // which ends it where it joins a free end or an arc centre.
    void clickPoint(int tool);
    // A click of the hole, text and pattern tools; false for other tools.
    bool clickPlace(int tool);
    // A drawing tool's first click: a figure of one point, its own step.
    void clickStart(int tool);

    CanvasPlacement& m_placement;
};
