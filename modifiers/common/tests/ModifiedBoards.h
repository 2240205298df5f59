#pragma once
// Boards with modifiers for the tests of the modifiers and of the windows
// that show them: a small dome relief and a pattern trajectory whose copies
// never fit.
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "modifiers/trajectory/PatternTrajectory.h"
#include "relief/pattern/Pattern.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace modifiedboards {

// A w x h relief rising towards its middle.
inline Pattern dome(int w, int h)
{
    std::vector<uint16_t> cells(size_t(w) * size_t(h), 0);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            cells[size_t(j) * size_t(w) + size_t(i)] = uint16_t(1000 + 40 * std::min({i, j, w - 1 - i, h - 1 - j}));
    Pattern p(QStringLiteral("dome"), w, h, cells.data());
    p.detach()->conform = false;
    return p;
}

// A trajectory along `line` whose copies never fit (no spacing), set on it
// (its board then owns it).
inline PatternTrajectory* trajectoryPlacingNothing(Carving* line)
{
    auto* t = new PatternTrajectory(line);
    auto* leaf = new Carving(t->board, TopFace, dome(12, 8), Dim(5), Dim(5), Dim(12), Dim(8), Dim(0));
    leaf->hide(true, false);
    PatternBundle* b = t->addBundle(leaf);
    b->spacingFixed = 1;
    b->spacing = 0;
    line->setPatternTrajectory(t, false);
    return t;
}

} // namespace modifiedboards
