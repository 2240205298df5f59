#pragma once
// The carving capabilities the render pass asks about, read straight from
// the carving's fields. Kept beside the renderer so that it depends on no
// more than the fields themselves.
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "relief/pattern/Pattern.h"

namespace RenderCaps {

inline bool rasterRelief(const Carving* c)
{
    return c->type == Carving::ReliefPattern && (!c->pattern.data || c->pattern.data->renderMode == Pattern::Raster);
}
inline bool decoratedRaster(const Carving* c)
{
    return c->decorated && (!c->pattern.data || c->pattern.data->renderMode == Pattern::Raster);
}
inline bool decoratedRasterData(const Carving* c)
{
    return c->decorated && c->pattern.data && c->pattern.data->renderMode == Pattern::Raster;
}
inline bool closedOutline(const Carving* c) { return c->closed || c->autoClose; }
inline bool tabCarving(const Carving* c) { return c->tabProfile > 1; }
inline bool hasTrajectory(const Carving* c) { return c->trajectory != nullptr; }
inline Cut* selected(const Carving* c) { return c->selectedCut ? c->selectedCut : c->cut; }

inline bool canOptimize(const Carving* c) { return c->canOptimize(); }
inline bool canFeather(const Carving* c) { return rasterRelief(c) || c->region || decoratedRasterData(c); }
// A region's surface is not carried by the carving yet: a region counts as
// one without a valid surface.
inline bool isInnerFeather(const Carving* c) { return c->region && !c->inverted && !c->featherFlip; }
inline bool canConform(const Carving* c)
{
    Cut* s = selected(c);
    int t = c->type;
    return ((t == 2 || t == 3 || t == 6) && s && s->bit) || (t == 1 && c->pattern.isVector());
}
inline bool hasBit(const Carving* c) { return c->hasBit(); }
inline bool hasInset(const Carving* c)
{
    return c->type == 4 || (hasBit(c) && closedOutline(c)) || c->type == 5 || c->cutOut;
}
inline bool isCutThru(const Carving* c)
{
    Cut* s = selected(c);
    return (c->type == 5 && s && !s->depth.toBool()) || (s && s->fullDepth) || c->cutOut;
}
inline bool revBit(const Cut* cut) { return cut && cut->bitReversed; }

} // namespace RenderCaps
