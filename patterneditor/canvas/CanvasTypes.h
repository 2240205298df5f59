#pragma once
// What the pattern-editor canvas reads from its window and how the window
// hands it the view and the mouse: plain data, so the canvas runs and is
// tested without widgets.
#include "patterneditor/canvas/EditorPen.h"

#include <QPoint>
#include <QString>
#include <Qt>

// The editor's tool numbers.
namespace EditorTool {
enum : int {
    Pointer = 0,
    Eraser = 1,
    Blur = 2,
    RotateView = 3,
    Pan = 4,
    Zoom = 5,
    Dropper = 6,
    Paint = 7,
    RectSelect = 8,
    CircleSelect = 9,
    FreehandSelect = 10,
    Fill = 11,
    Wand = 12,
    WandUpper = 15,
    WandLower = 16,
    RotateTweak = 17,
    LevelTweak = 18,
    Carve = 19,
    MagicPaint = 20,
};
} // namespace EditorTool

// The current tool and its settings as the window shows them.
struct ToolOptions
{
    int tool = EditorTool::Pointer;
    int toolHeight = 16384; // "Tool Height:", 0..16384
    int pressure = 100;     // 1..100
    int brush = 0;          // index into brushCollection()
    int brushSize = 12;     // screen pixels
    int tolerance = 5100;   // "Tolerance:"
    bool contiguous = true;
    bool foregroundOnly = true;
    int selectType = 0;     // 0 new, 1 add, 2 subtract
};

// The window side of a canvas. A canvas without one runs no tool that
// reads tool options.
class PatternCanvasHost
{
public:
    virtual ~PatternCanvasHost() = default;
    virtual ToolOptions toolOptions() const = 0;
    // The dropper's pick: every tool's height (allTools) or the box only.
    virtual void setToolHeight(int height, bool allTools) = 0;
    virtual void setTool(int tool) = 0;
    virtual void setStatus(const QString& text) = 0;
    virtual void setProgress(int done, int total) = 0;
};

// The zoom, pan and size of the widget showing the canvas.
struct CanvasViewport
{
    float scale = 1.0f;
    int panX = 0, panY = 0;
    int width = 0, height = 0;
    // The canvas point the mapping is relative to: an artwork's layers may
    // lie up to 2^30 samples from the origin, where a float holds no single
    // sample and a pan at any zoom would pass what an int holds. Near its
    // own layers every mapped value stays small.
    int originX = 0, originY = 0;
};

// One mouse event as the canvas needs it (widget pixels).
struct CanvasMouse
{
    QPoint pos;
    Qt::MouseButton button = Qt::LeftButton;
    Qt::KeyboardModifiers modifiers;
};

// Input modes the mouse handlers return (the view container's numbers).
namespace CanvasInput {
enum : int {
    None = 0,
    Handled = 1,
    Pan = 4,
    DeleteSelection = 10,
    Escape = 11,
    SelectPress = 18,
    RubberBand = 19,
    DragHandle = 20,
    PenStroke = 34,
    DropperDrag = 35,
    CenteringPress = 47,
    CenteringDrag = 48,
    LevelingPress = 49,
};
} // namespace CanvasInput
