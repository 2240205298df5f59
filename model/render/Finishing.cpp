// Finishing steps applied to single carvings after the merge: feathered
// edges, drafted walls, and cut-out pieces removed from the preview.
#include "curves/path/SmPath.h"
#include "model/board/Board.h"
#include "model/render/BoardRenderer.h"
#include "model/render/Feather.h"
#include "model/render/RenderWay.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "relief/paths/Path.h"
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain floor(v +
// 0.5) would give -2.
int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }
} // namespace

// Takes radius and direction from the caller, unlike featherAll, which reads them from each
// carving.
void BoardRenderer::feather(Carving* c, int f, int max, bool inner)
{
    const CarvingRenderData& data = renderDataOf(c);
    const Pattern::Data* pd = data.working.data;
    if (f <= 0 || !pd || !pd->heights || !m_board.hasMaps())
        return;
    featherMaps(mapsOf(c->face()), pd->heights.get(), pd->w, pd->h, data.rect.x, data.rect.y, uint16_t(data.index),
                f, max, inner);
}

// The list's order is kept, since a later feather works on what earlier ones left. Every job goes
// to the maps of `face` without a look at the carving's own face, so the caller must pass carvings
// of that face.
void BoardRenderer::featherAll(Face face, const QList<Carving*>& carvings, int max)
{
    if (!m_board.hasMaps())
        return;
    std::vector<FeatherJob> jobs;
    for (Carving* c : carvings) {
        const CarvingRenderData& data = renderDataOf(c);
        const Pattern::Data* pd = data.working.data;
        if (c->feather <= 0 || !pd || !pd->heights)
            continue;
        // The job borrows the heights by raw pointer, so the carvings' working data must stay in
        // place until featherMapsTogether returns.
        jobs.push_back({pd->heights.get(), pd->w, pd->h, data.rect.x, data.rect.y, uint16_t(data.index), c->feather,
                        max, c->isInnerFeather()});
    }
    featherMapsTogether(mapsOf(face), jobs, renderThreads());
}

// Slopes the walls around a carving: each of its cells with a neighbour more than one step above
// it stamps a cone on the maps, which lowers what stands above the cone. The maps change during
// the scan, so later cells see depths and owners that earlier stamps wrote.
void BoardRenderer::doDraft(Carving* c, int level)
{
    double w;
    switch (level) {
    case 1: w = 0.09375; break;
    case 2: w = 0.375; break;
    case 3: w = 0.75; break;
    default: qDebug("Board::doDraft(): DraftLevelNone or Invalid (%d)", level); return;
    }
    const CarvingRenderData& data = renderDataOf(c);
    const Pattern::Data* pd = data.working.data;
    if (!pd || !pd->heights || !m_board.hasMaps())
        return;
    // Rounded to the nearest cell: at 100 units per inch, level 1 gives 9.375 and so 9, level 2
    // gives 37.5 and so 38.
    const int r = int(std::trunc(double(m_board.unitsPerInch) * w + 0.5));
    // Below one cell there is no slope to give: the radius would divide by 0.
    if (r < 1)
        return;
    const Face face = c->face();
    const int W = m_board.faceWidth(face), H = m_board.faceHeight(face);
    const int T = m_board.faceThickness(TopFace);
    // The cone's rise per cell: with T = 75 and r = 9, 1200 / 9 = 133.3 gives 133.
    const int step = int(std::trunc(16.0 * T / r + 0.5));
    const int n = 2 * r + 1;
    std::vector<int> kernel(size_t(n) * n, 0);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int d2 = dx * dx + dy * dy;
            // The added 1 leaves 0 free to mark cells outside the disc; the stamp takes it off
            // again. With T = 75 and r = 9, distance 3 stores 401, a rise of 400.
            if (d2 <= r * r)
                kernel[size_t(dy + r) * n + dx + r] = int(std::trunc(16.0 * T * std::sqrt(double(d2)) / r + 1));
        }
    const int pw = pd->w, ph = pd->h;
    const uint16_t* s = pd->heights.get();
    const int ox = data.rect.x, oy = data.rect.y;
    const uint16_t index = uint16_t(data.index);
    for (int j = 0; j < ph; ++j) {
        const int row = oy + j;
        // Border rows, and border columns below, are no sources, because the neighbour test reads
        // one cell to each side unchecked.
        if (row < 1 || row >= H - 1)
            continue;
        for (int i = 0; i < pw; ++i) {
            const int col = ox + i;
            if (col < 1 || col >= W - 1 || s[size_t(j) * pw + i] == 0 || m_board.ownerRow(face, row)[col] != index)
                continue;
            const int v = m_board.depthRow(face, row)[col];
            const int top = uint16_t(v + step);
            // With v = 200 and a step of 133, neighbours up to 333 count as gentle enough; one at
            // 334 makes the cell a source.
            if (top >= m_board.depthRow(face, row - 1)[col] && top >= m_board.depthRow(face, row + 1)[col]
                && top >= m_board.depthRow(face, row)[col - 1] && top >= m_board.depthRow(face, row)[col + 1])
                continue;
            for (int dy = -r; dy <= r; ++dy) {
                const int rr = row + dy;
                if (rr < 0 || rr >= H)
                    continue;
                int16_t* d = m_board.depthRow(face, rr);
                uint16_t* o = m_board.ownerRow(face, rr);
                for (int dx = -r; dx <= r; ++dx) {
                    const int cc = col + dx;
                    if (cc < 0 || cc >= W)
                        continue;
                    const int k = kernel[size_t(dy + r) * n + dx + r];
                    if (k == 0)
                        continue;
                    // Cells at or below the cone keep both depth and owner. The new value lies
                    // between v and the old depth, so it fits 16 bits.
                    if (d[cc] > v + k - 1) {
                        d[cc] = int16_t(v + k - 1);
                        o[cc] = index;
                    }
                }
            }
        }
    }
}

// Marks one side of the carving's path as cut through on both faces: the inside if `inner`, else
// the rest.
void BoardRenderer::hidePiece(Carving* c, bool inner)
{
    if (!m_board.hasMaps())
        return;
    const Face face = c->face();
    const Face opposite = face == TopFace ? BackFace : TopFace;
    const int W = m_board.faceWidth(face), H = m_board.faceHeight(face);
    PathList list = c->paths();
    const Path* path = nullptr;
    // Declared outside the branch because `path` points to it until the end of the method.
    Path converted(1);
    SmPath* curve = c->getSmPath();
    if (curve) {
        curve->convertToOld(&converted);
        path = &converted;
    }
    if (!path || path->isEmpty())
        return;
    int x0 = roundHalfAway(path->minX()), y0 = roundHalfAway(path->minY());
    // Clamped before the sizes are taken, so a path from -3 to 10 gives x0 = 0 and w = 10.
    if (x0 < 1)
        x0 = 0;
    if (y0 < 1)
        y0 = 0;
    const int w = std::min(W, roundHalfAway(path->maxX())) - x0;
    const int h = std::min(H, roundHalfAway(path->maxY())) - y0;
    if (w < 1 || h < 1)
        return;
    std::vector<uint16_t> mask(size_t(w) * size_t(h), 0);
    path->crossHoriz(mask.data(), x0, y0, w, h);
    bool spansWidth = false, spansHeight = false;
    if (!c->closed && !c->autoClose) {
        const int xs = path->startX() / std::max(1, path->scale()), ys = path->startY() / std::max(1, path->scale());
        const int xe = path->endX() / std::max(1, path->scale()), ye = path->endY() / std::max(1, path->scale());
        // An open path from one side edge to the other, clear of top and bottom, parts the face in
        // two; the ranges below then reach beyond its box to the face's edge.
        spansWidth = roundHalfAway(path->minY()) >= 1 && roundHalfAway(path->maxY()) < H
            && ((xs <= 0 && xe >= W) || (xe <= 0 && xs >= W));
        spansHeight = roundHalfAway(path->minX()) >= 1 && roundHalfAway(path->maxX()) < W
            && ((ys <= 0 && ye >= H) || (ye <= 0 && ys >= H));
    }
    int r0, r1, c0, c1;
    if (inner) {
        r0 = spansWidth ? 0 : y0;
        r1 = y0 + h - 1;
        c0 = spansHeight ? 0 : x0;
        c1 = x0 + w - 1;
    } else {
        r0 = spansWidth ? y0 : 0;
        r1 = H - 1;
        c0 = spansHeight ? x0 : 0;
        c1 = W - 1;
    }
    const uint16_t index = uint16_t(renderDataOf(c).index);
    for (int row = std::max(0, r0); row <= std::min(H - 1, r1); ++row) {
        // Crossings are counted afresh in each row, from the box's left edge.
        int count = 0;
        for (int col = std::max(0, c0); col <= std::min(W - 1, c1); ++col) {
            const bool inMask = row >= y0 && row < y0 + h && col >= x0 && col < x0 + w;
            bool change;
            if (inMask) {
                const uint16_t m = mask[size_t(row - y0) * w + col - x0];
                bool inside;
                // Even-odd filling: after a crossing at column 5 the cells are inside until one at
                // column 9 makes the count even. A crossed cell itself counts as inside, so it
                // goes with the inner piece and stays when the outer one is hidden.
                if (m) {
                    count += m & 127;
                    inside = true;
                } else {
                    inside = count & 1;
                }
                change = inside == inner;
            } else {
                change = !inner || spansWidth || spansHeight;
            }
            if (!change)
                continue;
            m_board.depthRow(face, row)[col] = -1;
            m_board.ownerRow(face, row)[col] = index;
            // The opposite face has its rows in reverse, so row 0 meets row H - 1 there; columns
            // agree. Its owners are left as they are.
            m_board.depthRow(opposite, H - 1 - row)[col] = -1;
        }
    }
}
