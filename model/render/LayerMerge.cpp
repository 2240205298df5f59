// Layer merging: every carving's relief (or a group's combined layer) is
// merged into the target by the node's merge type, restricted by its clip
// type, in the order of the sorted node list.
#include "model/render/LayerMerge.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/render/RenderCaps.h"
#include "model/render/BoardRenderer.h"
#include "model/render/RenderWay.h"
#include "foundation/runtime/VectorState.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain floor(v +
// 0.5) would give -2.
int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// The merge proper, shared by groups and carvings: `value(sx, sy, base, &E,
// &owner)` gives a source cell (false: no data there).
template <typename Source>
void mergeInto(int mergeType, int clipType, int base, int w, int h, int dx, int dy, int16_t* depth,
               uint16_t* owner, int W, int H, Source value)
{
    // The source's window is cut to the target here, so neither side is read or written out of
    // range. With dx = -3, w = 10 and W = 5, target columns 0 to 4 take source columns 3 to 7.
    const int c0 = std::max(dx, 0), c1 = std::min(dx + w, W);
    const int r0 = std::max(dy, 0), r1 = std::min(dy + h, H);
    if (c0 >= c1 || r0 >= r1)
        return;
    if (mergeType == 8) {
        // Lay the relief on the highest point already carved under it.
        bool any = false;
        int lowest = 0;
        for (int row = r0; row < r1; ++row)
            for (int col = c0; col < c1; ++col) {
                // Only whether the source has data counts in this pass; E and o are filled in and
                // dropped, since the base they would depend on is still being found.
                int E;
                uint16_t o;
                if (!value(col - dx, row - dy, base, &E, &o))
                    continue;
                // Ownership is not asked, so an unowned cell under the relief counts with whatever
                // depth it holds; at 0 it keeps the base from staying above 0.
                int c = depth[size_t(row) * W + col];
                lowest = any ? std::min(lowest, c) : c;
                any = true;
            }
        if (any)
            base = std::min(base, lowest);
    }
    for (int row = r0; row < r1; ++row) {
        int16_t* drow = depth + size_t(row) * W;
        uint16_t* orow = owner + size_t(row) * W;
        for (int col = c0; col < c1; ++col) {
            int E;
            uint16_t srcOwner;
            if (!value(col - dx, row - dy, base, &E, &srcOwner))
                continue;
            const bool owned = orow[col] != 0;
            // Clip 1 passes over unowned cells and clip 2 over owned ones. Clip 0 passes over
            // nothing, and any other value passes over every cell.
            if (clipType == 1 ? !owned : clipType == 2 ? owned : clipType != 0)
                continue;
            int c = drow[col];
            bool setOwner = false;
            // Depth and owner are two separate answers: merge type 12 can hand a cell to a new
            // owner while its depth stays, which is why the owner is also set when mergeCell
            // returns false.
            if (mergeCell(mergeType, E, base, c, owned, &setOwner)) {
                drow[col] = int16_t(c);
                if (setOwner)
                    orow[col] = srcOwner;
            } else if (setOwner) {
                orow[col] = srcOwner;
            }
        }
    }
}

// A carving's depth for a height g (not 0): the relief's rise shared over
// its heights below the base, never 0.
inline int heightDepth(int g, int D, int rise, int base)
{
    // For a rise of 0 or more this is (g - 1) * rise / (D - 1) rounded up. With D = 5, rise = 10
    // and base = 16, heights 1 to 5 give shares 0 (made 1), 3, 5, 8 and 10, so depths 15, 13, 11,
    // 8 and 6. With D = 1 there is nothing to divide by, and the whole rise is taken.
    int s = D > 1 ? ((g - 1) * rise + D - 2) / (D - 1) : rise;
    if (s == 0)
        s = 1;
    // A depth of 0 is moved to 1 because mergeDeeperRow reads 0 as "no relief here" and would drop
    // the cell.
    const int e = base - s;
    return e == 0 ? 1 : e;
}

// The least depth under a row's relief cells (heights not 0), folded into
// lowest (int16 maximum while none was seen).
QEL_VECTOR_CLONES int16_t leastUnder(const uint16_t* __restrict heights, const int16_t* __restrict depth, int n,
                                     int16_t lowest)
{
    // A cell without relief offers the int16 maximum, which can't lower the minimum, so the loop
    // needs no branch. The result is passed back in for the next row.
    for (int i = 0; i < n; ++i)
        lowest = std::min(lowest, heights[i] ? depth[i] : std::numeric_limits<int16_t>::max());
    return lowest;
}

// One row of the merges that keep the deeper cut (or, onlyUnowned, only
// take cells nobody owns): e is the layer's depth per cell, 0 where it has
// none; clip 0 merges everywhere, 1 only over owned cells, 2 only over
// unowned ones. Plain & and |, not && and ||, so the row runs on vector
// lanes.
QEL_VECTOR_CLONES void mergeDeeperRow(const int16_t* __restrict e, int16_t* __restrict depth, uint16_t* __restrict owner,
                                      int n, uint16_t index, bool onlyUnowned, int clip)
{
    // These three flags turn the merge and clip types into masks once per row. The rule they build
    // must stay that of mergeCell for types 1, 2 and 8: an unowned cell takes any depth, an owned
    // one only a smaller value, and under type 2 none.
    const bool overOwned = clip != 2, overBare = clip != 1, deeper = !onlyUnowned;
    for (int i = 0; i < n; ++i) {
        const int16_t E = e[i], c = depth[i];
        const uint16_t o = owner[i];
        const bool owned = o != 0, bare = o == 0;
        const bool allowed = (owned & overOwned) | (bare & overBare);
        const bool replace = bare | (deeper & (E < c));
        const bool take = (E != 0) & allowed & replace;
        // Every cell is written, with its old value where nothing is taken, so the store does not
        // depend on a branch.
        depth[i] = take ? E : c;
        owner[i] = take ? index : o;
    }
}

// The carving's merge with its depths looked up by height instead of
// worked out per cell; the same result as mergeInto with the carving's
// source. False when it does not apply (the caller merges cell by cell).
bool mergeByHeights(int mergeType, int clipType, int base, int w, int h, int dx, int dy, int16_t* depth,
                    uint16_t* owner, int W, int H, const uint16_t* heights, int stride, int D, int rise,
                    uint16_t index)
{
    const int c0 = std::max(dx, 0), c1 = std::min(dx + w, W);
    const int r0 = std::max(dy, 0), r1 = std::min(dy + h, H);
    // An empty window is reported as done, since there is nothing left for the caller to merge.
    if (c0 >= c1 || r0 >= r1)
        return true;
    const int n = c1 - c0;
    // The table pays where the window holds more cells than the heights.
    if (D < 1 || D > 65535 || int64_t(n) * (r1 - r0) < 2 * int64_t(D) || clipType < 0 || clipType > 2)
        return false;
    // Worked out in 64 bits, this makes sure (g - 1) * rise + D - 2 fits an int for every height
    // up to D. Each return of false in this function comes before the first write to depth or
    // owner, and base is a copy, so the caller can start over cell by cell.
    if (int64_t(D - 1) * std::abs(rise) + D > std::numeric_limits<int>::max())
        return false;
    // Gives the source row under a target row, starting at the source column that falls on c0:
    // with dx = -3, c0 is 0 and the row starts 3 cells in.
    auto heightRow = [&](int row) { return heights + size_t(row - dy) * stride + (c0 - dx); };
    if (mergeType == 8) {
        int16_t lowest = std::numeric_limits<int16_t>::max();
        // Kept apart from lowest, because a covered cell could itself hold the int16 maximum,
        // which would look the same as no cell found.
        bool any = false;
        for (int row = r0; row < r1; ++row) {
            const uint16_t* g = heightRow(row);
            const int16_t* d = depth + size_t(row) * W + c0;
            lowest = leastUnder(g, d, n, lowest);
            if (!any)
                for (int i = 0; i < n && !any; ++i)
                    any = g[i] != 0;
        }
        // The base has to be final before the table is filled, as each entry is worked out from
        // it.
        if (any)
            base = std::min(base, int(lowest));
    }
    // Depths by height; heights above D (none in a well-formed relief)
    // are worked out per cell.
    std::vector<int16_t> table(size_t(D) + 1, 0);
    // With a rise of 0 or more the share's numerator (g - 1) x rise + D - 2
    // never goes below 0 and grows by rise a height: its quotient and
    // remainder by D - 1 are carried along instead of divided afresh.
    const bool carried = D > 1 && rise >= 0;
    // With D = 5 and rise = 10, step and stepLeft are both 2, and quotient and left start at 0 and
    // 3. The quotients then run 0, 3, 5, 8, 10, the same as heightDepth's divisions. A negative
    // rise is left to heightDepth, because integer division rounds toward zero and the carrying
    // would not match it.
    const int step = carried ? rise / (D - 1) : 0, stepLeft = carried ? rise % (D - 1) : 0;
    int quotient = carried ? (D - 2) / (D - 1) : 0, left = carried ? (D - 2) % (D - 1) : 0;
    for (int g = 1; g <= D; ++g) {
        int e;
        if (carried) {
            const int s = quotient == 0 ? 1 : quotient;
            e = base - s == 0 ? 1 : base - s;
            quotient += step;
            left += stepLeft;
            // One subtraction is enough: left and stepLeft are each below D - 1, so their sum is
            // below twice that.
            if (left >= D - 1) {
                left -= D - 1;
                ++quotient;
            }
        } else {
            e = heightDepth(g, D, rise, base);
        }
        // Checked before narrowing, because the table holds 16 bits. The cell-by-cell merge keeps
        // the depth as an int until mergeCell has combined it.
        if (e < std::numeric_limits<int16_t>::min() || e > std::numeric_limits<int16_t>::max())
            return false;
        table[size_t(g)] = int16_t(e);
    }
    // For these types the result depends only on the two depths and the owner, which
    // mergeDeeperRow covers. The other types go through mergeCell below.
    const bool deeper = mergeType == 1 || mergeType == 8 || mergeType == 2;
    std::vector<int16_t> e(static_cast<size_t>(n));
    for (int row = r0; row < r1; ++row) {
        const uint16_t* g = heightRow(row);
        int16_t* drow = depth + size_t(row) * W + c0;
        uint16_t* orow = owner + size_t(row) * W + c0;
        if (deeper) {
            bool wideValue = false;
            for (int i = 0; i < n; ++i) {
                // Height 0 finds table[0], which stays 0 and so marks the cell as having no
                // relief.
                if (g[i] <= D) {
                    e[size_t(i)] = table[g[i]];
                } else {
                    const int v = heightDepth(g[i], D, rise, base);
                    // Set when a height above D gives a depth that 16 bits can't hold. Only that
                    // row then leaves the lanes for the loop below, which compares the depth as an
                    // int.
                    wideValue |= v != int16_t(v);
                    e[size_t(i)] = int16_t(v);
                }
            }
            if (!wideValue) {
                mergeDeeperRow(e.data(), drow, orow, n, index, mergeType == 2, clipType);
                continue;
            }
        }
        for (int i = 0; i < n; ++i) {
            if (!g[i])
                continue;
            const int E = g[i] <= D ? table[g[i]] : heightDepth(g[i], D, rise, base);
            const bool owned = orow[i] != 0;
            // Clip types other than 0, 1 and 2 were turned away at the top, so what remains here
            // is clip 0, which merges everywhere.
            if (clipType == 1 ? !owned : clipType == 2 ? owned : false)
                continue;
            int c = drow[i];
            bool setOwner = false;
            if (mergeCell(mergeType, E, base, c, owned, &setOwner))
                drow[i] = int16_t(c);
            if (setOwner)
                orow[i] = index;
        }
    }
    return true;
}

bool isSurfaceCarving(const Carving* c) { return c->region; }
bool hasGeneratedSurface(const Carving* c) { return c->surface && c->surface->isGeneratedSurface(); }
// A region with a generated surface makes (or takes) its relief and its
// place before it is merged.
void generate(Carving* c)
{
    if (isSurfaceCarving(c) && hasGeneratedSurface(c))
        c->genSurfacePattern();
}

} // namespace

// E is the source's depth, and c the target's, read and changed in place. The return value says
// whether c is to be written back, and *setOwner whether the source takes the cell; callers must
// look at both.
bool mergeCell(int mergeType, int E, int base, int& c, bool owned, bool* setOwner)
{
    *setOwner = false;
    switch (mergeType) {
    case 1:
    case 8:
    case 2:
        // An unowned cell takes E whatever depth it holds. In an owned one types 1 and 8 need a
        // smaller value, so of two equal cuts the earlier merged one stays, and type 2 never
        // replaces.
        if (!owned || (mergeType != 2 && E < c)) {
            c = E;
            *setOwner = true;
            return true;
        }
        return false;
    case 3:
        // The division rounds toward zero: -5 and -8 average to -6.
        c = owned ? (c + E) / 2 : E;
        *setOwner = true;
        return true;
    case 4:
        // E - base is the source's cut measured from its base, added to what is there: c = 10, E =
        // 13 and base = 16 give 7.
        c = owned ? c + E - base : E;
        *setOwner = true;
        return true;
    case 5:
        // The opposite of type 4: the source's cut is taken off, so c = 10, E = 13 and base = 16
        // give 13.
        c = owned ? base + c - E : E;
        *setOwner = true;
        return true;
    case 10:
        // The cell goes to 0 but gets an owner, so later merges and clip types treat it as owned.
        c = 0;
        *setOwner = true;
        return true;
    case 12:
        *setOwner = true;
        // A depth of 0 is left alone here, though the owner has already changed.
        if (c != 0 && E < c) {
            c = E;
            return true;
        }
        return false;
    // An unlisted merge type changes neither depth nor owner.
    default: return false;
    }
}

// Merges the visible nodes into a W by H target whose first cell lies at (ox, oy). The target is
// not cleared here: whatever it holds takes part in the merges, so a caller wanting a fresh layer
// must zero both buffers first. Groups recurse, with their children going into the group's own
// buffers before the result is merged as one source.
void renderLayer(const QList<CarvingNode*>& nodes, int16_t* depth, uint16_t* owner, int ox, int oy, int W, int H,
                 int*, int*, bool outlinePass)
{
    SortedNodeList sorted;
    for (CarvingNode* n : nodes)
        if (!n->isHidden())
            sorted.append(n);
    // Order matters because the merge types read the depth and owner that earlier nodes left.
    sorted.sort();
    for (CarvingNode* n : sorted) {
        if (n->isGroup()) {
            auto* g = static_cast<CarvingGroup*>(n);
            int minX = 0, minY = 0, maxX = 0, maxY = 0;
            bool any = false;
            CarvingIterator it(g->children());
            for (Carving* c = it.toFirst(); c; c = it.next()) {
                if (c->isHidden())
                    continue;
                // Must come before the rectangle is read, since generating may settle the
                // carving's place.
                generate(c);
                const RenderRect& r = renderDataOf(c).rect;
                if (r.width == 0 || r.height == 0)
                    continue;
                if (!any) {
                    minX = r.x;
                    minY = r.y;
                    maxX = r.x + r.width;
                    maxY = r.y + r.height;
                    any = true;
                } else {
                    minX = std::min(minX, r.x);
                    minY = std::min(minY, r.y);
                    maxX = std::max(maxX, r.x + r.width);
                    maxY = std::max(maxY, r.y + r.height);
                }
            }
            // maxX and maxY already lie one past the last cell, and QRect's corners are inclusive,
            // so the buffer gets two spare columns and rows: a single carving at x = 10 with width
            // 4 gives columns 10 to 15. The spare cells stay unowned and merge nothing. With no
            // visible carving the result is a 2 by 2 buffer, equally without effect.
            g->makeBuffer(QRect(QPoint(minX, minY), QPoint(maxX + 1, maxY + 1)));
            if (g->depthBuffer.empty())
                continue;
            // makeBuffer may hand back the buffers with their last contents, so both are cleared
            // before the children are merged. Owner 0 is how mergeLayer later tells that a cell
            // holds nothing.
            std::fill(g->depthBuffer.begin(), g->depthBuffer.end(), int16_t(0));
            std::fill(g->ownerBuffer.begin(), g->ownerBuffer.end(), uint16_t(0));
            const int bw = g->bufferRect.width(), bh = g->bufferRect.height();
            renderLayer(g->children(), g->depthBuffer.data(), g->ownerBuffer.data(), minX, minY, bw, bh, nullptr,
                        nullptr, outlinePass);
            mergeLayer(g, depth, owner, minX - ox, minY - oy, W, H, nullptr, nullptr, outlinePass);
        } else {
            auto* c = static_cast<Carving*>(n);
            generate(c);
            const RenderRect& r = renderDataOf(c).rect;
            mergeLayer(c, depth, owner, r.x - ox, r.y - oy, W, H, nullptr, nullptr, outlinePass);
        }
    }
}

// Merges one node, with its source's first cell at (dx, dy) of the target; these may be negative,
// as mergeInto and mergeByHeights clip the window. A group must already have its children rendered
// into its buffers.
void mergeLayer(CarvingNode* node, int16_t* depth, uint16_t* owner, int dx, int dy, int W, int H, int*, int*,
                bool outlinePass)
{
    if (node->isGroup()) {
        auto* g = static_cast<CarvingGroup*>(node);
        const int w = g->bufferRect.width(), h = g->bufferRect.height();
        if (g->depthBuffer.empty() || w <= 0 || h <= 0)
            return;
        bool any = false;
        int gmax = 0, gmin = 0;
        for (size_t i = 0; i < g->depthBuffer.size(); ++i) {
            if (g->ownerBuffer[i] == 0)
                continue;
            int v = g->depthBuffer[i];
            gmax = any ? std::max(gmax, v) : v;
            gmin = any ? std::min(gmin, v) : v;
            any = true;
        }
        // The group's largest owned depth serves as its base, so under types 4 and 5 its
        // shallowest cells add or take off nothing.
        const int base = gmax, range = gmax - gmin;
        // With base 60 and depths down to -40, range is 100 and the depths are squeezed into 0 to
        // 60: -40 becomes 0, 10 becomes 30 and 60 stays 60.
        const bool rescale = range > 0 && range > base;
        // The source passes on the owner recorded in the group's buffer, so target cells belong to
        // the single carvings and not to the group.
        mergeInto(g->mergeType(), g->clipType(), base, w, h, dx, dy, depth, owner, W, H,
                  [&](int sx, int sy, int, int* E, uint16_t* o) {
                      size_t at = size_t(sy) * w + sx;
                      if (g->ownerBuffer[at] == 0)
                          return false;
                      int v = g->depthBuffer[at];
                      if (rescale)
                          v = int((int64_t(v + range - base) * base + range / 2) / range);
                      *E = v;
                      *o = g->ownerBuffer[at];
                      return true;
                  });
        return;
    }
    auto* c = static_cast<Carving*>(node);
    Board* board = c->board();
    const bool generated = hasGeneratedSurface(c);
    CarvingRenderData& data = renderDataOf(c);
    // 1. The working pattern.
    if (RenderCaps::tabCarving(c) || c->tabProfile > 1) {
        // These carvings take their pattern in the outline pass only, brought up to date first if
        // it is dirty. Where none of the branches here assigns data.working, as for a generated
        // surface, it keeps what it already held.
        if (outlinePass) {
            if (c->dirty)
                c->updateCarving(0);
            data.working = c->pattern;
        } else {
            data.working = Pattern();
        }
    } else if (c->envelope) {
        if (!generated)
            data.working = c->transformed();
    } else if (!generated && !c->decorated && (isSurfaceCarving(c) || isReliefKind(c->type))) {
        data.working = c->transformed();
    }
    const Pattern& wp = data.working;
    // The carving's own pattern decides which extent applies, while the heights come from the
    // working pattern, which may be a transformed one of another size.
    const Pattern::Data* pd = c->pattern.data;
    const bool rasterPattern = !pd || pd->renderMode == Pattern::Raster;
    // 2. Source extent.
    int w, h;
    if (rasterPattern && (c->envelope || (pd && pd->isText() && !generated))) {
        w = wp.data ? wp.data->w : 0;
        h = wp.data ? wp.data->h : 0;
    } else if (!rasterPattern) {
        // A pattern that is not raster gets an empty extent, so nothing of it is merged here.
        w = h = 0;
    } else {
        w = data.rect.width;
        h = data.rect.height;
    }
    // Index 0 can't be merged, because owner 0 marks a cell as unowned.
    if (!wp.data || !wp.data->heights || data.index == 0)
        return;
    // Keeps the window inside the heights even where the rectangle is larger than the working
    // pattern.
    w = std::min(w, wp.data->w);
    h = std::min(h, wp.data->h);
    // 3. Layer constants.
    const int D = wp.data->depth;
    // Depths run in sixteenths of the rectangle's depth unit: a depth of 10 gives a base of 160.
    int base = 16 * data.rect.depth;
    Cut* cut = c->cut;
    int rise;
    // With riseDimension set the cut's rise is a length of its own; otherwise it is a percentage
    // of the pattern's rise. A pattern rise of 0.25 at 200 units per inch and 50 percent gives
    // 0.25 * 200 * 16 * 0.5 = 400. Without a cut or a board the rise is 0, and each relief cell
    // then lies 1 below the base.
    if (cut && cut->riseDimension) {
        rise = roundHalfAway(16 * cut->rise.value());
    } else {
        float patternRise = wp.data ? wp.data->rise : 0.0f;
        float res = board ? board->unitsPerInch : 0.0f;
        float cutRise = cut ? float(cut->rise.value()) : 0.0f;
        rise = roundHalfAway(double(patternRise * res * 16.0f * cutRise / 100.0f));
    }
    const int mt = c->mergeType();
    // Keeps the top height from going past 0: base 160 and rise 400 become rise 160, whose deepest
    // cell is moved from 0 to 1. Types 4 and 5 use only the distance from the base, so they keep
    // the full rise.
    if (mt != 4 && mt != 5 && rise > base)
        rise = base;
    const uint16_t* heights = wp.data->heights.get();
    const int stride = wp.data->w;
    const uint16_t index = uint16_t(data.index);
    // The reference way goes cell by cell throughout; the others try the table first and fall
    // through when it does not apply. Both must agree, so a change to the depth formula has to be
    // made in heightDepth, in the carried loop and in the source below.
    if (renderWay() != RenderWay::Reference
        && mergeByHeights(mt, c->clipType(), base, w, h, dx, dy, depth, owner, W, H, heights, stride, D, rise, index))
        return;
    // The base parameter hides the outer one on purpose of the merge: for type 8 mergeInto passes
    // its lowered base, and the outer value would be too high.
    mergeInto(mt, c->clipType(), base, w, h, dx, dy, depth, owner, W, H, [&](int sx, int sy, int base, int* E, uint16_t* o) {
        int g = heights[size_t(sy) * stride + sx];
        if (g == 0)
            return false;
        int s = D > 1 ? ((g - 1) * rise + D - 2) / (D - 1) : rise;
        if (s == 0)
            s = 1;
        int e = base - s;
        if (e == 0)
            e = 1;
        *E = e;
        *o = index;
        return true;
    });
}

void CarvingGroup::makeBuffer(const QRect& rect)
{
    // QRect's right and bottom are the last cells inside, hence the + 1.
    const int width = rect.right() - rect.left() + 1, height = rect.bottom() - rect.top() + 1;
    if (width <= 0 || height <= 0) {
        bufferRect = QRect();
        depthBuffer.clear();
        ownerBuffer.clear();
        return;
    }
    // Only the number of cells has to match: the buffers are flat and the row length is read from
    // bufferRect, so a 4 by 6 buffer also serves 6 by 4. The old contents stay, and clearing them
    // is up to the caller.
    if (!depthBuffer.empty() && !ownerBuffer.empty()
        && int64_t(width) * height == int64_t(bufferRect.width()) * bufferRect.height()) {
        bufferRect = rect;
        return;
    }
    depthBuffer.assign(size_t(width) * size_t(height), 0);
    ownerBuffer.assign(size_t(width) * size_t(height), 0);
    bufferRect = rect;
}
