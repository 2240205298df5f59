// Finishing steps applied to single carvings after the merge: feathered
// edges, drafted walls, and cut-out pieces removed from the preview.
#include "curves/outline/SmPath.h"
#include "foundation/runtime/VectorState.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "relief/paths/Path.h"
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// One kernel row of a feather around a boundary cell of depth v, without
// branches so that it runs on vector lanes. Outward, a bare cell rises to
// the share k - 1 of 128 of v; inward, a cell of the carving itself
// (index) sinks to k - 1. A kernel value 0 leaves the cell alone.
QEL_VECTOR_CLONES void
featherRow(int16_t* __restrict d, const uint16_t* __restrict o, const int* __restrict kernel, int n, int v, bool inner,
           uint16_t index)
{
    if (inner) {
        for (int i = 0; i < n; ++i) {
            const int k = kernel[i];
            const bool lower = (k != 0) & (o[i] == index) & (d[i] > k - 1);
            d[i] = lower ? int16_t(k - 1) : d[i];
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int k = kernel[i];
        const int want = (v * (k - 1)) >> 7;
        const bool raise = (k != 0) & (o[i] == 0) & (d[i] < want);
        d[i] = raise ? int16_t(want) : d[i];
    }
}
} // namespace

void Board::feather(Carving* c, int f, int max, bool inner)
{
    const Pattern::Data* pd = c->workingPattern.data;
    if (f <= 0 || !pd || !pd->heights || !hasMaps())
        return;
    const Face face = c->face();
    const int W = faceWidth(face), H = faceHeight(face);
    const int n = 2 * f + 1;
    std::vector<int> kernel(size_t(n) * n, 0);
    for (int dy = -f; dy <= f; ++dy)
        for (int dx = -f; dx <= f; ++dx) {
            const int d2 = dx * dx + dy * dy;
            if (d2 > f * f)
                continue;
            const double d = std::sqrt(double(d2));
            kernel[size_t(dy + f) * n + dx + f] =
                inner ? int(std::trunc(max * d / f + 1)) : int(std::trunc(129 - 128 * d / f));
        }
    // Per kernel row the first and last offsets with a value.
    std::vector<int> spanLo(size_t(n), f + 1), spanHi(size_t(n), -f - 1);
    for (int dy = -f; dy <= f; ++dy)
        for (int dx = -f; dx <= f; ++dx)
            if (kernel[size_t(dy + f) * n + dx + f] != 0) {
                spanLo[size_t(dy + f)] = std::min(spanLo[size_t(dy + f)], dx);
                spanHi[size_t(dy + f)] = std::max(spanHi[size_t(dy + f)], dx);
            }
    const int pw = pd->w, ph = pd->h;
    const uint16_t* s = pd->heights.get();
    const int ox = c->renderRect.x, oy = c->renderRect.y;
    const uint16_t index = uint16_t(c->renderIndex);
    auto sample = [&](int i, int j) { return s[size_t(j) * pw + i]; };
    // The feather changes only depths, so the cells it may change (bare
    // ones outward, the carving's own inward) stay the same throughout: per
    // cell of the area it reaches, the nearest such cell at or after it and
    // at or before it in its row, to trim each kernel row to them.
    const int ax0 = std::clamp(ox - f, 0, W), ax1 = std::clamp(ox + pw + f, 0, W);
    const int ay0 = std::clamp(oy - f, 0, H), ay1 = std::clamp(oy + ph + f, 0, H);
    const int aw = ax1 - ax0;
    std::vector<int> nextOpen(size_t(aw) * size_t(ay1 - ay0)), prevOpen(nextOpen.size());
    for (int y = ay0; y < ay1; ++y) {
        const uint16_t* o = ownerRow(face, y);
        int* next = &nextOpen[size_t(y - ay0) * aw];
        int* prev = &prevOpen[size_t(y - ay0) * aw];
        auto open = [&](int x) { return inner ? o[x] == index : o[x] == 0; };
        int at = ax1;
        for (int x = ax1 - 1; x >= ax0; --x)
            next[x - ax0] = at = open(x) ? x : at;
        at = ax0 - 1;
        for (int x = ax0; x < ax1; ++x)
            prev[x - ax0] = at = open(x) ? x : at;
    }
    for (int j = 0; j < ph; ++j) {
        const int row = oy + j;
        if (row < 0 || row >= H)
            continue;
        for (int i = 0; i < pw; ++i) {
            const int col = ox + i;
            if (col < 0 || col >= W || sample(i, j) == 0)
                continue;
            const bool boundary = i == 0 || j == 0 || i == pw - 1 || j == ph - 1 || sample(i - 1, j) == 0
                || sample(i + 1, j) == 0 || sample(i, j - 1) == 0 || sample(i, j + 1) == 0;
            if (!boundary)
                continue;
            const int v = depthRow(face, row)[col];
            for (int dy = -f; dy <= f; ++dy) {
                const int r = row + dy;
                if (r < 0 || r >= H)
                    continue;
                int a = std::max(spanLo[size_t(dy + f)], -col), b = std::min(spanHi[size_t(dy + f)], W - 1 - col);
                if (a > b)
                    continue;
                const size_t at = size_t(r - ay0) * aw;
                a = nextOpen[at + size_t(col + a - ax0)] - col;
                b = prevOpen[at + size_t(col + b - ax0)] - col;
                if (a > b)
                    continue;
                featherRow(depthRow(face, r) + col + a, ownerRow(face, r) + col + a,
                           &kernel[size_t(dy + f) * n + size_t(a + f)], b - a + 1, v, inner, index);
            }
        }
    }
}

void Board::doDraft(Carving* c, int level)
{
    double w;
    switch (level) {
    case 1: w = 0.09375; break;
    case 2: w = 0.375; break;
    case 3: w = 0.75; break;
    default: qDebug("Board::doDraft(): DraftLevelNone or Invalid (%d)", level); return;
    }
    const Pattern::Data* pd = c->workingPattern.data;
    if (!pd || !pd->heights || !hasMaps())
        return;
    const int r = int(std::trunc(double(unitsPerInch) * w + 0.5));
    // Below one cell there is no slope to give: the radius would divide by 0.
    if (r < 1)
        return;
    const Face face = c->face();
    const int W = faceWidth(face), H = faceHeight(face);
    const int T = faceThickness(TopFace);
    const int step = int(std::trunc(16.0 * T / r + 0.5));
    const int n = 2 * r + 1;
    std::vector<int> kernel(size_t(n) * n, 0);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int d2 = dx * dx + dy * dy;
            if (d2 <= r * r)
                kernel[size_t(dy + r) * n + dx + r] = int(std::trunc(16.0 * T * std::sqrt(double(d2)) / r + 1));
        }
    const int pw = pd->w, ph = pd->h;
    const uint16_t* s = pd->heights.get();
    const int ox = c->renderRect.x, oy = c->renderRect.y;
    const uint16_t index = uint16_t(c->renderIndex);
    for (int j = 0; j < ph; ++j) {
        const int row = oy + j;
        if (row < 1 || row >= H - 1)
            continue;
        for (int i = 0; i < pw; ++i) {
            const int col = ox + i;
            if (col < 1 || col >= W - 1 || s[size_t(j) * pw + i] == 0 || ownerRow(face, row)[col] != index)
                continue;
            const int v = depthRow(face, row)[col];
            const int top = uint16_t(v + step);
            if (top >= depthRow(face, row - 1)[col] && top >= depthRow(face, row + 1)[col]
                && top >= depthRow(face, row)[col - 1] && top >= depthRow(face, row)[col + 1])
                continue;
            for (int dy = -r; dy <= r; ++dy) {
                const int rr = row + dy;
                if (rr < 0 || rr >= H)
                    continue;
                int16_t* d = depthRow(face, rr);
                uint16_t* o = ownerRow(face, rr);
                for (int dx = -r; dx <= r; ++dx) {
                    const int cc = col + dx;
                    if (cc < 0 || cc >= W)
                        continue;
                    const int k = kernel[size_t(dy + r) * n + dx + r];
                    if (k == 0)
                        continue;
                    if (d[cc] > v + k - 1) {
                        d[cc] = int16_t(v + k - 1);
                        o[cc] = index;
                    }
                }
            }
        }
    }
}

void Board::hidePiece(Carving* c, bool inner)
{
    if (!hasMaps())
        return;
    const Face face = c->face();
    const Face opposite = face == TopFace ? BackFace : TopFace;
    const int W = faceWidth(face), H = faceHeight(face);
    PathList list = c->paths();
    const Path* path = nullptr;
    Path converted(1);
    SmPath* curve = c->getSmPath();
    if (curve) {
        curve->convertToOld(&converted);
        path = &converted;
    }
    if (!path || path->isEmpty())
        return;
    int x0 = roundHalfAway(path->minX()), y0 = roundHalfAway(path->minY());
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
    const uint16_t index = uint16_t(c->renderIndex);
    for (int row = std::max(0, r0); row <= std::min(H - 1, r1); ++row) {
        int count = 0;
        for (int col = std::max(0, c0); col <= std::min(W - 1, c1); ++col) {
            const bool inMask = row >= y0 && row < y0 + h && col >= x0 && col < x0 + w;
            bool change;
            if (inMask) {
                const uint16_t m = mask[size_t(row - y0) * w + col - x0];
                bool inside;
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
            depthRow(face, row)[col] = -1;
            ownerRow(face, row)[col] = index;
            depthRow(opposite, H - 1 - row)[col] = -1;
        }
    }
}
