#pragma once
// A click of an editing tool (on a vertex, an outline, or a length, angle
// or radius label), and the drag of an attachment that the attach tool's
// click begins: its target follows the mouse until the release fixes it.
#include "views/board/gestures/Gesture.h"

// PressAttach, DragAttach.
class ToolClick : public Gesture
{
public:
    using Gesture::Gesture;
    // VertexTool, OutlineTool, EditLength, EditAngle, EditRadius.
    Mode press(int action, Vertex* picked, void* found) override;
    bool move(QMouseEvent* e, Mode& mode) override;
    bool release(QMouseEvent* e, Mode mode) override;
};
