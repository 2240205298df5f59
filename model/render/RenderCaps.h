#pragma once
// Short names for the carving states the render pass tests over and over.
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "relief/pattern/Pattern.h"

namespace RenderCaps {

inline bool closedOutline(const Carving* c) { return c->closed || c->autoClose; }
inline bool tabCarving(const Carving* c) { return c->tabProfile > 1; }
inline Cut* selected(const Carving* c) { return c->selectedCut ? c->selectedCut : c->cut; }

// What a carving can do (canFeather, isInnerFeather, canConform, canOptimize,
// isCutThru, hasInset, revBit, ...) is the carving's own answer: the render
// asks the carving, so a panel and the render never disagree.

} // namespace RenderCaps
