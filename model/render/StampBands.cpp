#include "model/render/StampBands.h"
#include "bits/Bit.h"
#include "foundation/runtime/VectorState.h"
#include "foundation/threads/ParallelFor.h"
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Marks the columns of a row holding a carved cell (depth above 0).
QEL_VECTOR_CLONES void markCarved(uint8_t* __restrict carved, const int16_t* __restrict row, int n)
{
    for (int i = 0; i < n; ++i)
        carved[i] |= uint8_t(row[i] > 0);
}

// Cancelling or progress from several bands at once: one band asks and
// tells for all (the rows of the others run alongside).
class BandProgress : public BitApplyProgress
{
public:
    explicit BandProgress(BitApplyProgress* to) : m_to(to) {}
    bool keepGoing() override { return m_to->keepGoing(); }
    void atRow(int) override {}

private:
    BitApplyProgress* m_to;
};

struct Tile
{
    int x0, y0, x1, y1;
};

// Which blocks of blockSide x blockSide cells of a region hold a carved
// cell: one pass over the region, the splitting then works on the blocks.
struct CarvedBlocks
{
    static constexpr int side = 4;
    int w = 0, h = 0;
    std::vector<uint8_t> carved;
    bool at(int x, int y) const { return carved[size_t(y) * size_t(w) + size_t(x)]; }
};

CarvedBlocks carvedBlocks(const FaceMaps& maps, int x0, int y0, int x1, int y1)
{
    CarvedBlocks b;
    const int n = x1 - x0, S = CarvedBlocks::side;
    b.w = (n + S - 1) / S;
    b.h = (y1 - y0 + S - 1) / S;
    b.carved.assign(size_t(b.w) * size_t(b.h), 0);
    std::vector<uint8_t> row(size_t(b.w) * S, 0);
    for (int by = 0; by < b.h; ++by) {
        std::fill(row.begin(), row.end(), uint8_t(0));
        for (int y = y0 + by * S; y < std::min(y1, y0 + (by + 1) * S); ++y)
            markCarved(row.data(), maps.depth[y] + x0, n);
        uint8_t* to = &b.carved[size_t(by) * size_t(b.w)];
        for (int bx = 0; bx < b.w; ++bx)
            to[bx] = uint8_t(row[size_t(bx) * S] | row[size_t(bx) * S + 1] | row[size_t(bx) * S + 2]
                             | row[size_t(bx) * S + 3]);
    }
    return b;
}

// Block positions from 0 to n cut at the block boundary in the middle of
// every inner stretch of uncarved blocks holding at least `half` blocks on
// either side of it.
std::vector<int> cutsOf(const std::vector<uint8_t>& marked, int n, int half)
{
    std::vector<int> cuts{0};
    for (int i = 0; i < n;) {
        if (marked[size_t(i)]) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && !marked[size_t(j)])
            ++j;
        if (i > 0 && j < n && (j - i) / 2 >= half)
            cuts.push_back((i + j) / 2);
        i = j;
    }
    cuts.push_back(n);
    return cuts;
}

// Splits a rectangle of blocks into tiles no footprint crosses: into bands
// of columns at uncarved stretches of columns, each band into pieces at
// uncarved stretches of its rows, and each piece again while that splits
// it further (at most `depth` rounds).
void splitIntoTiles(const CarvedBlocks& b, const Tile& t, int half, int depth, std::vector<Tile>& out)
{
    const int w = t.x1 - t.x0, h = t.y1 - t.y0;
    std::vector<uint8_t> columns(static_cast<size_t>(w), 0), rows(static_cast<size_t>(h), 0);
    for (int y = t.y0; y < t.y1; ++y)
        for (int x = t.x0; x < t.x1; ++x)
            columns[size_t(x - t.x0)] |= uint8_t(b.at(x, y));
    const std::vector<int> across = cutsOf(columns, w, half);
    std::vector<Tile> pieces;
    for (size_t c = 0; c + 1 < across.size(); ++c) {
        const int bx0 = t.x0 + across[c], bx1 = t.x0 + across[c + 1];
        for (int y = t.y0; y < t.y1; ++y) {
            uint8_t any = 0;
            for (int x = bx0; x < bx1; ++x)
                any |= uint8_t(b.at(x, y));
            rows[size_t(y - t.y0)] = any;
        }
        const std::vector<int> down = cutsOf(rows, h, half);
        for (size_t k = 0; k + 1 < down.size(); ++k)
            pieces.push_back({bx0, t.y0 + down[k], bx1, t.y0 + down[k + 1]});
    }
    if (pieces.size() == 1 || depth <= 1) {
        out.insert(out.end(), pieces.begin(), pieces.end());
        return;
    }
    for (const Tile& p : pieces)
        splitIntoTiles(b, p, half, depth - 1, out);
}

} // namespace

void stampInBands(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                  const std::vector<int>& levels, int bare, BitApplyProgress* progress, int threads)
{
    int r = 0;
    const int cx0 = std::max(0, x0), cy0 = std::max(0, y0);
    const int cx1 = std::min(maps.width, x1), cy1 = std::min(maps.height, y1);
    // Larger bits take the gathered stamp, which runs on threads of its own;
    // a stamp asked for one way (to compare the ways) takes that way whole.
    if (threads <= 1 || bitStampWay() != BitStampWay::Fastest || !bit || Bit::isEdgeType(bit->type)
        || !bit->getData(resolution, &r, 16) || r > 8 || !maps.depth || cx0 >= cx1 || cy0 >= cy1) {
        applyBitToMaps(maps, x0, y0, x1, y1, bit, resolution, BitApplyMode::Stamp, levels, bare, progress);
        return;
    }
    if (stampsByRows(bit, resolution)) {
        // The row stamp on the caller: in waves of rows it lost more to the
        // bands waiting on one another than the other threads gained
        // (bench_render, BM_FullRender on a shared machine), and uncarved
        // blocks cost it next to nothing, so tiles gain nothing either.
        applyBitToMaps(maps, x0, y0, x1, y1, bit, resolution, BitApplyMode::Stamp, levels, bare, progress);
        return;
    }
    // Cut in the middle of every stretch of uncarved columns or rows with
    // at least r + 1 on either side of the cut: no source's footprint
    // crosses it, so each tile's stamp reads and writes only its own cells
    // and the order of the tiles does not matter.
    const int S = CarvedBlocks::side;
    const CarvedBlocks blocks = carvedBlocks(maps, cx0, cy0, cx1, cy1);
    std::vector<Tile> tiles;
    splitIntoTiles(blocks, {0, 0, blocks.w, blocks.h}, (r + 1 + S - 1) / S, 6, tiles);
    for (Tile& t : tiles)
        t = {cx0 + t.x0 * S, cy0 + t.y0 * S, std::min(cx1, cx0 + t.x1 * S), std::min(cy1, cy0 + t.y1 * S)};
    if (tiles.size() == 1) {
        stampInWaves(maps, x0, y0, x1, y1, bit, resolution, levels, bare, progress, threads);
        return;
    }
    // Wide tiles one after another, each with its rows in waves on every
    // thread (one would keep a thread busy long after the rest were done);
    // the others side by side, the largest first.
    std::stable_sort(tiles.begin(), tiles.end(), [](const Tile& a, const Tile& b) {
        return int64_t(a.x1 - a.x0) * (a.y1 - a.y0) > int64_t(b.x1 - b.x0) * (b.y1 - b.y0);
    });
    std::vector<Tile> narrow;
    BandProgress shared(progress);
    for (const Tile& t : tiles) {
        if (stampInWavesGains(t.y1 - t.y0, t.x1 - t.x0, r))
            stampInWaves(maps, t.x0, t.y0, t.x1, t.y1, bit, resolution, levels, bare, progress ? &shared : nullptr,
                         threads);
        else
            narrow.push_back(t);
    }
    QelParallel::forEach(
        int(narrow.size()),
        [&](int, int k) {
            const Tile& t = narrow[size_t(k)];
            applyBitToMaps(maps, t.x0, t.y0, t.x1, t.y1, bit, resolution, BitApplyMode::Stamp, levels, bare,
                           progress ? &shared : nullptr);
        },
        threads);
    if (progress)
        progress->atRow(cy1);
}

void searchInBands(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                   BitApplyMode mode, const std::vector<int>& levels, int bare, BitApplyProgress* progress,
                   int threads)
{
    int r = 0;
    const int H = maps.height;
    if (threads <= 1 || mode == BitApplyMode::Stamp || !bit || Bit::isEdgeType(bit->type)
        || !bit->getData(resolution, &r, 16) || !maps.depth || !maps.owner) {
        applyBitToMaps(maps, x0, y0, x1, y1, bit, resolution, mode, levels, bare, progress);
        return;
    }
    // The rows searched: the region widened by the radius, on the face.
    const int sy0 = std::clamp(y0 - r, 0, H), sy1 = std::clamp(y1 + r, 0, H);
    const int bands = std::min(2 * threads, (sy1 - sy0) / (2 * r + 8));
    if (bands <= 1) {
        applyBitToMaps(maps, x0, y0, x1, y1, bit, resolution, mode, levels, bare, progress);
        return;
    }
    // Band k writes rows from cut[k] to cut[k + 1]; the first and last run
    // to the ends of the face so that every searched row has its band.
    std::vector<int> cut(size_t(bands) + 1);
    for (int k = 0; k <= bands; ++k)
        cut[size_t(k)] = sy0 + int(int64_t(sy1 - sy0) * k / bands);
    cut.front() = 0;
    cut.back() = H;
    // The starting depths of the rows within r of a cut, taken before any
    // band writes: each band reads its neighbours' rows from these. Only
    // the columns searched are copied (the rest of a kept row stays 0 and
    // is never read): other work may be writing beside the region.
    const int W = maps.width;
    const int sx0 = std::clamp(x0 - r, 0, W), sx1 = std::clamp(x1 + r, sx0, W);
    std::vector<int> keptAt(size_t(H), -1);
    int keptRows = 0;
    for (int k = 1; k < bands; ++k)
        for (int y = std::max(0, cut[size_t(k)] - r); y < std::min(H, cut[size_t(k)] + r); ++y)
            if (keptAt[size_t(y)] < 0)
                keptAt[size_t(y)] = keptRows++;
    std::vector<int16_t> kept(size_t(keptRows) * size_t(W), 0);
    for (int y = 0; y < H; ++y)
        if (keptAt[size_t(y)] >= 0)
            std::copy(maps.depth[y] + sx0, maps.depth[y] + sx1, kept.data() + size_t(keptAt[size_t(y)]) * W + sx0);
    BandProgress shared(progress);
    QelParallel::forEach(
        bands,
        [&](int, int k) {
            const int from = cut[size_t(k)], to = cut[size_t(k) + 1];
            // Its own rows as they are, the others as they were.
            std::vector<int16_t*> rows(maps.depth, maps.depth + H);
            for (int y = 0; y < H; ++y)
                if ((y < from || y >= to) && keptAt[size_t(y)] >= 0)
                    rows[size_t(y)] = kept.data() + size_t(keptAt[size_t(y)]) * size_t(W);
            FaceMaps view = maps;
            view.depth = rows.data();
            searchRowsSequential(view, x0, y0, x1, y1, bit, resolution, mode, levels, bare,
                                 progress ? &shared : nullptr, from, to);
        },
        threads);
    if (progress)
        progress->atRow(y1);
}
