#pragma once
// Undo event codes of the pattern-editor canvas and its layers, with the
// payload each carries (new value first, old value second).
#include "relief/pattern/Pattern.h"

#include <QRect>

namespace CanvasUndo {

// A layer's map and the place it lies in on the canvas: an event that
// changes the map's size records both, so that undo and redo never leave
// a layer whose place is not its map's size (drawing it would read past
// the map).
struct LayerMap
{
    Pattern pattern;
    QRect rect;
};

enum Code {
    LayerRect = 3000,     // UndoEv2<QRect, QRect>: the layer rectangle
    LayerPixels = 3001,   // UndoEv1<DataCopy*>: the layer's sample delta (owned)
    LayerPattern = 3002,  // UndoEv2<LayerMap, LayerMap>: the layer's map and its place as
                          // one, the map held only while the layer does not hold it
                          // (the layer and the event trade them)
    DepthScale = 3003,    // UndoEv2<float, float>: the canvas depth scale
    LayerAdded = 3004,    // UndoEv2<EditObj*, int>: a layer added at an index of the
                          // canvas's list (the canvas owns it while it is undone too)
    WandMask = 3100,      // UndoEv2<int, DataCopy*>: wand generation, mask delta (owned)
    WandSelection = 3101, // UndoEv2<int, bool>: wand generation, new flag value
};

} // namespace CanvasUndo
