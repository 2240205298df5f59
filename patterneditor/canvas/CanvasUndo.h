#pragma once
// Undo event codes of the pattern-editor canvas and its layers, with the
// payload each carries (new value first, old value second).
namespace CanvasUndo {

enum Code {
    LayerRect = 3000,     // UndoEv2<QRect, QRect>: the layer rectangle
    LayerPixels = 3001,   // UndoEv1<DataCopy*>: the layer's sample delta (owned)
    LayerPattern = 3002,  // UndoEv2<Pattern, Pattern>: the layer pattern, each held only
                          // while the layer does not hold it (the layer and the event
                          // trade them)
    DepthScale = 3003,    // UndoEv2<float, float>: the canvas depth scale
    WandMask = 3100,      // UndoEv2<int, DataCopy*>: wand generation, mask delta (owned)
    WandSelection = 3101, // UndoEv2<int, bool>: wand generation, new flag value
};

} // namespace CanvasUndo
