// The stamp of a small bit a row of sources at a time. The stamps of one
// row of sources meet cells that the rows before have finished with, so
// what the row leaves in a cell follows from its deepest cut there: written
// where that passes the cell's threshold (the earlier cuts of the row, no
// deeper, are then overwritten), owned by the leftmost source cutting that
// deep (a later equal cut is not deeper). A source stamps with the owner it
// holds when its turn comes: that of the leftmost deepest cut of the
// sources before it in its row where that passes its threshold, else the
// one the rows before left it.
#include "model/render/BitApplyParts.h"
#include "model/render/MapOps.h"
#include "model/render/RowRing.h"
#include "model/render/UnalignedVectors.h"
#include "foundation/runtime/VectorState.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

using namespace bitapply;

namespace {

// Lanes of sixteen 16-bit values, passed between inlined functions only (so
// the note that their calling convention differs between targets is moot).
#pragma GCC diagnostic ignored "-Wpsabi"
using Shorts = int16_t __attribute__((vector_size(32)));
using ShortsUnaligned = unaligned::Shorts16;
constexpr int rowLanes = int(sizeof(Shorts) / sizeof(int16_t));
// The bits stamped this way: small, their values within 1 .. rowStampValue.
constexpr int rowStampRadius = 7;
constexpr int rowStampValue = 16000;
// A column that is no stamping source: its cuts, even with the largest
// drop, are below any threshold and within 16 bits.
constexpr int16_t noSource = -16384;
static_assert(noSource + 1 - rowStampValue > INT16_MIN);
static_assert(rowStampRadius < rowLanes);

[[gnu::always_inline]] inline Shorts loadShorts(const void* p) { return *static_cast<const ShortsUnaligned*>(p); }
[[gnu::always_inline]] inline void storeShorts(void* p, const Shorts& v) { *static_cast<ShortsUnaligned*>(p) = v; }
[[gnu::always_inline]] inline Shorts splat(int16_t v) { return Shorts{} + v; }
// threshold() on lanes.
[[gnu::always_inline]] inline Shorts thresholds(const Shorts& cur, int16_t bare)
{
    return cur == -1 ? splat(32767) : cur == 0 ? splat(bare) : cur;
}

// One offset of a footprint row: the source sits dx columns left of the
// cell it cuts, rise lower.
struct RowTap
{
    int dx;
    int16_t rise;
};
static_assert(rowLanes == rowStampLanes);

// One footprint row of a row of sources over one face row, or two face
// rows alike (depth2, owners2: not null) for the rows dy and -dy of a
// footprint symmetric about its middle row: per block of rowLanes cells
// the deepest cut (taps: the row's offsets, dx ascending; src / srcOwners:
// per column the source's depth, noSource where none, and owner), written
// where it passes the cell's threshold. active: per block whether a source
// is within reach. The last block ends at x1 (applying a block twice
// changes nothing more).
QEL_VECTOR_CLONES void stampFaceRow(const RowTap* taps, int count, const int16_t* src, const uint16_t* srcOwners,
                                    const uint8_t* active, int blocks, int x0, int x1, int16_t* depth,
                                    uint16_t* owners, int16_t* depth2, uint16_t* owners2, int16_t bare)
{
    for (int b = 0; b < blocks; ++b) {
        if (!active[b])
            continue;
        const int c = std::min(x0 + b * rowLanes, x1 - rowLanes);
        Shorts most = loadShorts(src + c - taps[0].dx) + taps[0].rise;
        for (int t = 1; t < count; ++t) {
            const Shorts cut = loadShorts(src + c - taps[t].dx) + taps[t].rise;
            most = cut > most ? cut : most;
        }
        // The leftmost source cutting that deep: the largest dx, last.
        bool found = false;
        Shorts by;
        auto write = [&](int16_t* d, uint16_t* o) {
            const Shorts cur = loadShorts(d + c);
            const Shorts limit = thresholds(cur, bare);
            const Shorts deeper = most > limit;
            if (!anyLane(deeper))
                return;
            if (!found) {
                by = splat(0);
                for (int t = 0; t < count; ++t) {
                    const Shorts cut = loadShorts(src + c - taps[t].dx) + taps[t].rise;
                    by = cut == most ? loadShorts(srcOwners + c - taps[t].dx) : by;
                }
                found = true;
            }
            const Shorts own = loadShorts(o + c);
            storeShorts(d + c, deeper ? most : cur);
            storeShorts(o + c, deeper ? by : own);
        };
        write(depth, owners);
        if (depth2)
            write(depth2, owners2);
    }
}

// The sources of one row, columns x0..x1, in blocks of rowLanes columns
// (the last one may be shorter): per column its starting depth where it
// stamps, else noSource (src), and the owner it holds when its turn comes
// (srcOwners); per block whether any of it stamps (has) and whether src
// was written (dirty, cleared with it). before: the offsets of the sources
// left of a source in its row; fixed: per owner whether it never stamps,
// owners past the table counting as owner 0. Returns whether any source of
// the row stamps.
//
// A block is first taken as holding its own owners. That is what the
// sources leave it unless a source before a cell cuts it deeper than its
// threshold while holding another owner: only then is the block followed
// cell by cell.
QEL_VECTOR_CLONES bool rowSources(const int16_t* E0, const int16_t* depth, const uint16_t* owner,
                                  const uint8_t* fixed, uint32_t fixedCount, const RowTap* before, int count, int x0,
                                  int x1, int blocks, int16_t bare, int16_t* src, uint16_t* srcOwners, uint8_t* has,
                                  uint8_t* dirty)
{
    auto stamps = [&](uint16_t o) { return !fixed[o < fixedCount ? o : 0u]; };
    bool anyFixed = false;
    for (uint32_t i = 0; i < fixedCount; ++i)
        anyFixed = anyFixed || fixed[i];
    bool any = false;
    for (int a = 0; a < blocks; ++a) {
        const int from = x0 + a * rowLanes, to = std::min(x1, from + rowLanes);
        has[a] = 0;
        bool follow = to - from < rowLanes;
        if (!follow) {
            const Shorts E = loadShorts(E0 + from);
            const Shorts carved = E > 0;
            if (!anyLane(carved)) {
                if (dirty[a]) {
                    storeShorts(src + from, splat(noSource));
                    dirty[a] = 0;
                }
                continue;
            }
            const Shorts own = loadShorts(owner + from);
            storeShorts(srcOwners + from, own);
            if (anyFixed)
                for (int k = from; k < to; ++k)
                    src[k] = E0[k] > 0 && stamps(owner[k]) ? E0[k] : noSource;
            else
                storeShorts(src + from, carved ? E : splat(noSource));
            const Shorts cur = loadShorts(depth + from);
            const Shorts limit = thresholds(cur, bare);
            Shorts other = splat(0);
            for (int t = 0; t < count; ++t) {
                const Shorts cut = loadShorts(src + from - before[t].dx) + before[t].rise;
                other |= (cut > limit) & (loadShorts(srcOwners + from - before[t].dx) != own);
            }
            follow = anyLane(other & carved);
        }
        if (follow)
            for (int k = from; k < to; ++k) {
                const int E = E0[k];
                if (E <= 0) {
                    src[k] = noSource;
                    continue;
                }
                uint16_t held = owner[k];
                int deepest = std::numeric_limits<int>::min();
                uint16_t by = 0;
                for (int t = 0; t < count; ++t) {
                    const int cut = src[k - before[t].dx] + before[t].rise;
                    if (cut > deepest) {
                        deepest = cut;
                        by = srcOwners[k - before[t].dx];
                    }
                }
                if (deepest > threshold(depth[k], bare))
                    held = by;
                src[k] = stamps(held) ? int16_t(E) : noSource;
                srcOwners[k] = held;
            }
        uint8_t some = 0;
        if (to - from == rowLanes)
            some = uint8_t(anyLane(loadShorts(src + from) != noSource));
        else
            for (int k = from; k < to; ++k)
                some |= uint8_t(src[k] != noSource);
        has[a] = some;
        dirty[a] = 1;
        any = any || some;
    }
    return any;
}

} // namespace

namespace bitapply {

// Whether the row stamp takes this footprint.
bool rowStampTakes(const Footprint& fp)
{
    if (fp.r > rowStampRadius)
        return false;
    const int n = 2 * fp.r + 1;
    for (int i = 0; i < n * n; ++i)
        if (fp.data[i] < 0 || fp.data[i] > rowStampValue)
            return false;
    return true;
}

// The stamp of columns x0..x1, rows y0..y1 (on the face, at least rowLanes
// columns) by rows of sources.
void stampByRows(const FaceMaps& maps, int x0, int y0, int x1, int y1, const Footprint& fp,
                 const std::vector<int>& table, int16_t bare, BitApplyProgress* progress)
{
    const int r = fp.r;
    // Per footprint row its offsets, and those of the sources left of a
    // source in its own row, nearest last.
    std::vector<std::vector<RowTap>> taps(size_t(2 * r + 1));
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (const int v = fp.at(dx, dy))
                taps[size_t(dy + r)].push_back({dx, int16_t(1 - v)});
    // Per dy from 1 on: rows dy and -dy reach alike.
    std::vector<char> mirrored(size_t(r + 1), 0);
    for (int dy = 1; dy <= r; ++dy) {
        const std::vector<RowTap>& up = taps[size_t(r - dy)];
        const std::vector<RowTap>& down = taps[size_t(r + dy)];
        mirrored[size_t(dy)] = up.size() == down.size()
            && std::equal(up.begin(), up.end(), down.begin(),
                          [](const RowTap& a, const RowTap& b) { return a.dx == b.dx && a.rise == b.rise; });
    }
    std::vector<RowTap> before;
    for (int dx = r; dx >= 1; --dx)
        if (const int v = fp.at(dx, 0))
            before.push_back({dx, int16_t(1 - v)});
    std::vector<uint8_t> fixed(table.size());
    for (size_t i = 0; i < table.size(); ++i)
        fixed[i] = table[i] == 255;
    const int rw = x1 - x0;
    const int blocks = (rw + rowLanes - 1) / rowLanes;
    // Source columns padded with non-sources a block and the radius wide on
    // either side; src / own point at column 0 of the face.
    const int pad = rowLanes + r;
    std::vector<int16_t> srcRow(size_t(rw + 2 * pad), noSource);
    std::vector<uint16_t> ownRow(srcRow.size(), 0);
    int16_t* src = srcRow.data() + pad - x0;
    uint16_t* srcOwn = ownRow.data() + pad - x0;
    std::vector<uint8_t> has(size_t(blocks), 0), dirty(size_t(blocks), 0), active(size_t(blocks), 0);
    // The starting depths of the rows around the current one, each copied
    // before any source writes it.
    const RowRing rows(2 * r + 2, size_t(rw));
    std::vector<int16_t> ring(rows.cells());
    int filled = y0;
    for (int j = y0; j < y1; ++j) {
        if (progress) {
            if (!progress->keepGoing())
                break;
            progress->atRow(j);
        }
        for (; filled <= j + r && filled < y1; ++filled)
            std::memcpy(&ring[rows.slot(filled)], maps.depth[filled] + x0, size_t(rw) * 2);
        const int16_t* E0 = &ring[rows.slot(j)] - x0;
        const bool any = rowSources(E0, maps.depth[j], maps.owner[j], fixed.data(), uint32_t(fixed.size()),
                                    before.data(), int(before.size()), x0, x1, blocks, bare, src, srcOwn, has.data(),
                                    dirty.data());
        if (!any)
            continue;
        // A block of cells from c is within reach of the sources from c - r
        // to c + rowLanes - 1 + r.
        for (int b = 0; b < blocks; ++b) {
            const int c = std::min(x0 + b * rowLanes, x1 - rowLanes);
            const int aLo = std::max(0, (c - r - x0) / rowLanes);
            const int aHi = std::min(blocks - 1, (c + rowLanes - 1 + r - x0) / rowLanes);
            uint8_t on = 0;
            for (int a = aLo; a <= aHi; ++a)
                on |= has[size_t(a)];
            active[size_t(b)] = on;
        }
        const int dyLo = std::max(-r, y0 - j), dyHi = std::min(r, y1 - 1 - j);
        for (int dy = dyLo; dy <= dyHi; ++dy) {
            const std::vector<RowTap>& row = taps[size_t(dy + r)];
            if (row.empty() || (dy > 0 && -dy >= dyLo && mirrored[size_t(dy)]))
                continue;
            // Row -dy alike, when the footprint is: its cuts found once.
            const bool both = dy < 0 && -dy <= dyHi && mirrored[size_t(-dy)];
            stampFaceRow(row.data(), int(row.size()), src, srcOwn, active.data(), blocks, x0, x1, maps.depth[j + dy],
                         maps.owner[j + dy], both ? maps.depth[j - dy] : nullptr,
                         both ? maps.owner[j - dy] : nullptr, bare);
        }
    }
    if (progress)
        progress->atRow(y1);
}

} // namespace bitapply
