// Bringing the cutter's shape into a face's maps: the bit stamped around
// every carved cell, or the deepest cut searched that gouges no more than
// the owners allow.
#include "model/render/BitApply.h"
#include "model/render/BitStamp.h"
#include "model/render/MapOps.h"
#include "model/render/RenderWay.h"
#include "model/render/RowWaves.h"
#include "model/render/UnalignedVectors.h"
#include "foundation/runtime/ParallelFor.h"
#include "foundation/runtime/VectorState.h"
#include "relief/bits/Bit.h"
#include <QtDebug>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The footprint rows: per row the span of non-zero offsets, so that the
// inner loops walk only cells the bit reaches.
struct Footprint
{
    int r = 0;
    const short* data = nullptr;
    std::vector<int> lo, hi; // per row dy + r: first and last dx + r with a value, lo > hi when none

    bool load(Bit* bit, float resolution)
    {
        if (!bit || Bit::isEdgeType(bit->type))
            return false;
        data = bit->getData(resolution, &r, 16);
        if (!data)
            return false;
        int n = 2 * r + 1;
        lo.assign(size_t(n), n);
        hi.assign(size_t(n), -1);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                if (data[j * n + i] != 0) {
                    lo[size_t(j)] = std::min(lo[size_t(j)], i);
                    hi[size_t(j)] = std::max(hi[size_t(j)], i);
                }
        return true;
    }
    short at(int dx, int dy) const { return data[(dy + r) * (2 * r + 1) + dx + r]; }
};

// The apply stamp on 16-bit lanes: per offset the rise 1 - v and a mask of
// the offsets the bit reaches (v != 0), with what it takes to pass over
// rows and blocks whose best cut cannot pass the cells under them. Only for
// bits whose values are all at least 1 where they reach: a cut then never
// leaves 16 bits.
constexpr int stampBlock = 16;
// The most offsets a search keeps gathered at once (at least a footprint row).
constexpr size_t searchBuffer = 1 << 16;
static_assert(searchBuffer >= 2 * Bit::maxFootprintRadius + 1);

struct ApplyStamp
{
    int r = 0, n = 0;
    bool narrow = true;
    // Rows of rise and reach padded with stampBlock cells the bit does not
    // reach on either side, so that a short row can be stamped as one block.
    int stride = 0;
    std::vector<int16_t> rise, reach;
    // For other bits only: 1 - v, or a value no depth reaches where the bit
    // does not reach.
    std::vector<int> wideRise;
    std::vector<int> lo, hi; // per row dy + r, the footprint's span (see Footprint)
    // Per padded offset, the largest rise of the stampBlock cells from it on.
    std::vector<int16_t> blockBest;
    // A split of the rise into a column part and a row part that is never
    // below it: rise(dx, dy) <= across[dx + r] + down[dy + r]. For a ball the
    // split is close, as its drop grows faster than the sum of the drops
    // along each axis.
    std::vector<int> across, down;
    explicit ApplyStamp(const Footprint& fp)
        : r(fp.r), n(2 * fp.r + 1), stride(n + 2 * stampBlock), lo(fp.lo), hi(fp.hi)
    {
        const size_t cells = size_t(n) * size_t(n);
        for (size_t at = 0; at < cells; ++at)
            narrow = narrow && (fp.data[at] == 0 || fp.data[at] >= 1);
        if (!narrow) {
            wideRise.assign(cells, -(1 << 20));
            for (size_t at = 0; at < cells; ++at)
                if (fp.data[at] != 0)
                    wideRise[at] = 1 - fp.data[at];
            return;
        }
        rise.assign(size_t(n) * stride, 0);
        reach.assign(size_t(n) * stride, 0);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int v = fp.data[size_t(j) * n + i];
                if (v == 0)
                    continue;
                rise[offset(j, i)] = int16_t(1 - v);
                reach[offset(j, i)] = -1;
            }
        const int none = -(1 << 20);
        across.assign(size_t(n), none);
        down.assign(size_t(n), none);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                if (reach[offset(j, i)])
                    across[size_t(i)] = std::max(across[size_t(i)], int(rise[offset(j, i)]));
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                if (reach[offset(j, i)])
                    down[size_t(j)] = std::max(down[size_t(j)], int(rise[offset(j, i)]) - across[size_t(i)]);
        // Maxima over 1, 2, 4, .. stampBlock cells by doubling, the padding
        // counting as out of reach.
        blockBest.assign(rise.size(), int16_t(-32768));
        for (size_t at = 0; at < rise.size(); ++at)
            blockBest[at] = reach[at] ? rise[at] : int16_t(-32768);
        std::vector<int16_t> wider(size_t(stride), 0);
        for (int j = 0; j < n; ++j) {
            int16_t* row = &blockBest[offset(j, -stampBlock)];
            for (int span = 1; span < stampBlock; span *= 2) {
                for (int i = 0; i < stride; ++i)
                    wider[size_t(i)] = i + span < stride ? std::max(row[i], row[i + span]) : row[i];
                std::copy(wider.begin(), wider.end(), row);
            }
        }
    }
    // Row j, column i of the padded tables, i from -stampBlock on.
    size_t offset(int j, int i) const { return size_t(j) * stride + size_t(stampBlock + i); }
};

// The smallest threshold per cell: a cut must pass it to be written. A
// cut-through cell is never written, a bare one only below depth d (and
// below the surface), any other only where the cut is deeper. Cells only
// deepen, so the threshold of the starting depth bounds the later ones.
inline int16_t threshold(int16_t c, int16_t bare) { return c == -1 ? int16_t(32767) : c == 0 ? bare : c; }

// Per cell i of a row of n, the smallest value(c) of cells c = i - before
// .. i + after (van Herk's running minimum over blocks of the window's
// width; cells past the row's ends count as the type's largest value).
template <typename T, typename Value>
void windowMin(int n, int before, int after, Value value, T* out, std::vector<T>& scratch)
{
    const int w = before + after + 1;
    const int padded = ((n + before + after + w - 1) / w) * w;
    scratch.assign(size_t(3) * padded, std::numeric_limits<T>::max());
    T* t = scratch.data();
    T* pre = t + padded;
    T* suf = pre + padded;
    for (int i = 0; i < n; ++i)
        t[i + before] = value(i);
    for (int b = 0; b < padded; b += w) {
        pre[b] = t[b];
        for (int i = b + 1; i < b + w; ++i)
            pre[i] = std::min(pre[i - 1], t[i]);
        suf[b + w - 1] = t[b + w - 1];
        for (int i = b + w - 2; i >= b; --i)
            suf[i] = std::min(suf[i + 1], t[i]);
    }
    // Cell i covers padded cells i .. i + w - 1.
    for (int i = 0; i < n; ++i)
        out[i] = std::min(suf[i], pre[i + w - 1]);
}

// Per cell, the smaller of it and the cell span on: one doubling step of
// a running minimum.
template <typename T>
inline void minWithShifted(T* __restrict to, const T* __restrict from, int n, int span)
{
    for (int i = 0; i < n; ++i)
        to[i] = std::min(from[i], from[i + span]);
}

QEL_VECTOR_CLONES void minWithShifted16(int16_t* to, const int16_t* from, int n, int span)
{
    minWithShifted(to, from, n, span);
}

QEL_VECTOR_CLONES void minWithShifted32(int* to, const int* from, int n, int span)
{
    minWithShifted(to, from, n, span);
}

inline void minWithShiftedAny(int16_t* to, const int16_t* from, int n, int span)
{
    minWithShifted16(to, from, n, span);
}

inline void minWithShiftedAny(int* to, const int* from, int n, int span)
{
    minWithShifted32(to, from, n, span);
}

// The same as windowMin for a short window, on vector lanes: minima over
// 1, 2, 4, .. cells by doubling, then two overlapping spans per cell.
template <typename T, typename Value>
void windowMinShort(int n, int before, int after, Value value, T* out, std::vector<T>& scratch)
{
    const int w = before + after + 1;
    const int len = n + w - 1;
    scratch.resize(size_t(2) * len);
    T* a = scratch.data();
    T* b = a + len;
    std::fill(a, a + before, std::numeric_limits<T>::max());
    std::fill(a + before + n, a + len, std::numeric_limits<T>::max());
    for (int i = 0; i < n; ++i)
        a[i + before] = value(i);
    int span = 1;
    for (; 2 * span <= w; span *= 2) {
        // a holds minima over span cells from each cell; b over 2 * span.
        minWithShiftedAny(b, a, len - 2 * span + 1, span);
        std::swap(a, b);
    }
    minWithShiftedAny(out, a, n, w - span);
}

// A window minimum the fast way (short windows on lanes) or the plain way.
template <typename T, typename Value>
void windowMinBy(bool plain, int n, int before, int after, Value value, T* out, std::vector<T>& scratch)
{
    if (!plain && before + after < 64)
        windowMinShort(n, before, after, value, out, scratch);
    else
        windowMin(n, before, after, value, out, scratch);
}

// One block of cells of a footprint row, written without branches so that
// the compiler runs it on vector lanes: a cell takes E + rise where the bit
// reaches and that passes the cell's threshold. Applying a block twice
// changes nothing more, so blocks may overlap.
template <int B>
[[gnu::always_inline]] inline void stampCells(int16_t* __restrict depth, uint16_t* __restrict owners,
                                              const int16_t* __restrict rise, const int16_t* __restrict reach, int n,
                                              int16_t E, int16_t bare, uint16_t owner)
{
    for (int i = 0; i < (B ? B : n); ++i) {
        const int16_t cand = int16_t(E + rise[i]);
        const int16_t c = depth[i];
        const int16_t t = c == -1 ? int16_t(32767) : c == 0 ? bare : c;
        const bool write = (cand > t) & (reach[i] != 0);
        depth[i] = write ? cand : c;
        owners[i] = write ? owner : owners[i];
    }
}

// One footprint row of n cells, block by block, the last block ending at
// the row's end; a block whose largest cut cannot pass the smallest
// starting threshold under it (blockMin, per first cell) is passed over.
// A row shorter than a block is stamped as one block reaching into the
// padding, rightwards or leftwards as far as the face allows (room).
[[gnu::always_inline]] inline void stampRow(int16_t* depth, uint16_t* owners, const int16_t* rise,
                                            const int16_t* reach, const int16_t* best, const int16_t* blockMin, int n,
                                            int roomLeft, int roomRight, int16_t E, int16_t bare, uint16_t owner)
{
    if (n < stampBlock) {
        int i;
        if (roomRight >= stampBlock - n)
            i = 0;
        else if (roomLeft >= stampBlock - n)
            i = n - stampBlock;
        else {
            stampCells<0>(depth, owners, rise, reach, n, E, bare, owner);
            return;
        }
        if (E + best[i] > blockMin[i])
            stampCells<stampBlock>(depth + i, owners + i, rise + i, reach + i, stampBlock, E, bare, owner);
        return;
    }
    for (int i = 0;; i += stampBlock) {
        if (i + stampBlock > n)
            i = n - stampBlock;
        if (E + best[i] > blockMin[i])
            stampCells<stampBlock>(depth + i, owners + i, rise + i, reach + i, stampBlock, E, bare, owner);
        if (i + stampBlock >= n)
            break;
    }
}

// Whether any of the stampBlock values from p on is above 0.
inline bool anyPositive(const int16_t* p)
{
    int16_t most = 0;
    for (int i = 0; i < stampBlock; ++i)
        most = std::max(most, p[i]);
    return most > 0;
}

// The rows of the footprint at source column k, E deep, owned by owner:
// per stamp row dy + r the face rows (depth, owners), the eroded bound
// (eroded: the row is passed over unless E plus its row part passes it) and
// the block minima.
QEL_VECTOR_CLONES void
stampSource(const ApplyStamp& st, int16_t* const* depth, uint16_t* const* owners, const int16_t* const* eroded,
            const int16_t* const* blockMin, int dyLo, int dyHi, int k, int x0, int x1, int16_t E, int16_t bare,
            uint16_t owner)
{
    const int r = st.r;
    if (st.n <= stampBlock && k - r >= x0 && k - r + stampBlock <= x1) {
        // A small bit away from the sides: each row one block from its left
        // edge, the padding out of reach.
        for (int dy = dyLo; dy <= dyHi; ++dy) {
            const size_t row = size_t(dy + r);
            if (E + st.down[row] <= eroded[row][k])
                continue;
            const size_t off = st.offset(int(row), 0);
            stampCells<stampBlock>(depth[row] + k - r, owners[row] + k - r, st.rise.data() + off,
                                   st.reach.data() + off, stampBlock, E, bare, owner);
        }
        return;
    }
    for (int dy = dyLo; dy <= dyHi; ++dy) {
        const size_t row = size_t(dy + r);
        if (E + st.down[row] <= eroded[row][k])
            continue;
        const int a = std::max(st.lo[row] - r, x0 - k);
        const int b = std::min(st.hi[row] - r, x1 - 1 - k);
        if (a > b)
            continue;
        const size_t off = st.offset(int(row), r + a);
        stampRow(depth[row] + k + a, owners[row] + k + a, st.rise.data() + off, st.reach.data() + off,
                 st.blockBest.data() + off, blockMin[row] + k + a, b - a + 1, k + a - x0, x1 - 1 - (k + b), E, bare,
                 owner);
    }
}

// Two neighbouring sources of a row in one pass: per cell the stamp of the
// source in column k (E1, own1, its rise at i) and then that of the one in
// column k + 1 (E2, own2, its rise at i - 1), as one after the other would,
// loading and storing each cell once.
[[gnu::always_inline]] inline void stampCellsPair(int16_t* __restrict depth, uint16_t* __restrict owners,
                                                  const int16_t* __restrict rise, const int16_t* __restrict reach,
                                                  int16_t E1, int16_t E2, int16_t bare, uint16_t own1, uint16_t own2)
{
    for (int i = 0; i < stampBlock; ++i) {
        int16_t c = depth[i];
        uint16_t o = owners[i];
        // A written depth passed a threshold of at least 0, so it is its
        // own threshold.
        int16_t t = threshold(c, bare);
        const int16_t cand1 = int16_t(E1 + rise[i]);
        const bool write1 = (cand1 > t) & (reach[i] != 0);
        c = write1 ? cand1 : c;
        t = write1 ? cand1 : t;
        o = write1 ? own1 : o;
        const int16_t cand2 = int16_t(E2 + rise[i - 1]);
        const bool write2 = (cand2 > t) & (reach[i - 1] != 0);
        depth[i] = write2 ? cand2 : c;
        owners[i] = write2 ? own2 : o;
    }
}

// The stamps of the sources in columns k and k + 1 of a row, both at least
// r + stampBlock cells inside the applied columns, in one pass (see
// stampSource for the tables).
QEL_VECTOR_CLONES void stampPair(const ApplyStamp& st, int16_t* const* depth, uint16_t* const* owners,
                                 const int16_t* const* eroded, const int16_t* const* blockMin, int dyLo, int dyHi,
                                 int k, int16_t E1, int16_t E2, int16_t bare, uint16_t own1, uint16_t own2)
{
    const int r = st.r;
    for (int dy = dyLo; dy <= dyHi; ++dy) {
        const size_t row = size_t(dy + r);
        const bool first = E1 + st.down[row] > eroded[row][k], second = E2 + st.down[row] > eroded[row][k + 1];
        if (!first && !second)
            continue;
        if (st.lo[row] > st.hi[row])
            continue;
        // Both spans together, as offsets from k.
        const int u0 = st.lo[row] - r, u1 = st.hi[row] - r + 1;
        const int16_t* rise = st.rise.data() + st.offset(int(row), 0) + r; // at dx = 0 from k
        const int16_t* reach = st.reach.data() + st.offset(int(row), 0) + r;
        const int16_t* best = st.blockBest.data() + st.offset(int(row), 0) + r;
        const int16_t* bound = blockMin[row] + k;
        int16_t* d = depth[row] + k;
        uint16_t* o = owners[row] + k;
        for (int i = u0;; i += stampBlock) {
            if (i + stampBlock > u1 + 1)
                i = std::max(u0, u1 + 1 - stampBlock);
            if (E1 + best[i] > bound[i] || E2 + best[i - 1] > bound[i])
                stampCellsPair(d + i, o + i, rise + i, reach + i, E1, E2, bare, own1, own2);
            if (i + stampBlock > u1)
                break;
        }
    }
}

// Per cell x of a row of n, the least of threshold(x + dx) - across(dx)
// over the footprint's columns: with the row part of the split, a bound
// below which a source's stamp row cuts nothing. Clamped to 16 bits.
QEL_VECTOR_CLONES void
erodeRow(const int16_t* __restrict row, int n, int r, const int* __restrict across, int16_t bare,
         int16_t* __restrict out, int* __restrict padded, int* __restrict acc)
{
    const int big = 1 << 30;
    for (int i = 0; i < r; ++i)
        padded[i] = padded[n + r + i] = big;
    for (int i = 0; i < n; ++i) {
        const int16_t c = row[i];
        padded[i + r] = c == -1 ? 32767 : c == 0 ? bare : c;
    }
    for (int i = 0; i < n; ++i)
        acc[i] = 32767;
    for (int dx = -r; dx <= r; ++dx) {
        const int a = across[dx + r];
        if (a < -(1 << 19))
            continue;
        const int* t = padded + r + dx;
        for (int i = 0; i < n; ++i)
            acc[i] = std::min(acc[i], t[i] - a);
    }
    for (int i = 0; i < n; ++i)
        out[i] = int16_t(acc[i]);
}

// Per cell of a source row, the depth a source must pass to cut anything:
// the least over the stamp rows of their threshold minimum less their
// largest rise, so that most cells that cannot cut are passed over at once.
QEL_VECTOR_CLONES void
lowerLimit(int* __restrict limit, const int16_t* __restrict mins, int n, int best)
{
    for (int i = 0; i < n; ++i)
        limit[i] = std::min(limit[i], int(mins[i]) - best);
}

// At t = E a cell is gouged where its level plus v is at most E: per cell
// of a source row, the least E at which a limiting cell (guarded: the row's
// least level of one within r cells) is gouged; below it the search ends
// at E at once.
QEL_VECTOR_CLONES void
lowerSearchLimit(int64_t* __restrict limit, const int* __restrict guarded, int n, int least)
{
    for (int i = 0; i < n; ++i)
        limit[i] = std::min(limit[i], int64_t(guarded[i]) + least);
}

// Lanes of eight 32-bit values, passed between inlined functions only (so
// the note that their calling convention differs between targets is moot).
// Wider lanes would leave their comparisons to scalar code in the clones.
#pragma GCC diagnostic ignored "-Wpsabi"
using Ints = int32_t __attribute__((vector_size(32)));
using Shorts16 = int16_t __attribute__((vector_size(32)));
using Bytes32 = uint8_t __attribute__((vector_size(32)));
using Bytes16 = uint8_t __attribute__((vector_size(16)));
constexpr int sumLanes = int(sizeof(Ints) / sizeof(int32_t));
[[gnu::always_inline]] inline Ints loadInts(const int* p)
{
    Ints v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline Ints splatInts(int v) { return Ints{} + v; }
// The sixteen starting depths from p on as two lanes of eight.
[[gnu::always_inline]] inline void loadStarts(const int16_t* p, Ints& lo, Ints& hi)
{
    Shorts16 s;
    std::memcpy(&s, p, sizeof s);
    lo = Ints{s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]};
    hi = Ints{s[8], s[9], s[10], s[11], s[12], s[13], s[14], s[15]};
}
// Sixteen flags (0 or 1) from two lanes of eight masks (0 or -1).
[[gnu::always_inline]] inline Bytes16 flagBytes(Ints lo, Ints hi)
{
    return __builtin_shufflevector(Bytes32(lo), Bytes32(hi), 0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44,
                                   48, 52, 56, 60)
           & 1;
}

// A limiting level taken within -limitPast .. limitPast (limitPast where
// none limits): a starting depth (1 .. 32767) compares with the limit as
// with the level itself, and with a least value of 16 bits the sum stays
// within 32 bits.
constexpr int limitPast = 1 << 20;

// Per cell of a source row whether the search may deepen it: a source
// (starting depth above 0) of an owner the bit may change (level not 255)
// whose depth reaches its search limit, the least over the footprint rows
// of their guarded levels (guarded[i], clamped as above) plus their
// smallest values (least[i]).
QEL_VECTOR_CLONES void searchCandidates(const int16_t* __restrict E, const int* __restrict entries,
                                        const int* const* guarded, const int* least, int rows, int n,
                                        uint8_t* __restrict out)
{
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        Ints lo = splatInts(limitPast), hi = lo;
        for (int j = 0; j < rows; ++j) {
            const Ints a = loadInts(guarded[j] + i) + least[j], b = loadInts(guarded[j] + i + 8) + least[j];
            lo = a < lo ? a : lo;
            hi = b < hi ? b : hi;
        }
        Ints e0, e1;
        loadStarts(E + i, e0, e1);
        const Bytes16 flags = flagBytes((e0 > 0) & (loadInts(entries + i) != 255) & (e0 >= lo),
                                        (e1 > 0) & (loadInts(entries + i + 8) != 255) & (e1 >= hi));
        std::memcpy(out + i, &flags, sizeof flags);
    }
    for (; i < n; ++i) {
        int limit = limitPast;
        for (int j = 0; j < rows; ++j)
            limit = std::min(limit, guarded[j][i] + least[j]);
        out[i] = uint8_t((E[i] > 0) & (entries[i] != 255) & (int(E[i]) >= limit));
    }
}

// One footprint row's offsets for the search: per cell the level the bit's
// edge reaches (level + v) and the owner's level. Returns the count.
QEL_VECTOR_CLONES int
gatherRow(int* __restrict q, int* __restrict e, const int* __restrict level, const int* __restrict entries,
          const short* __restrict v, int n)
{
    for (int i = 0; i < n; ++i) {
        q[i] = level[i] + v[i];
        e[i] = entries[i];
    }
    return n;
}

// The search's measures at depth t over the gathered offsets: the volume
// the bit leaves between it and the starting surface (good), the volume
// it gouges below it (bad), and the largest owner level among the gouged.
template <typename Sum>
inline void searchSums(const int* __restrict q, const int* __restrict e, int n, int t, int64_t& good, int64_t& bad,
                       int& m)
{
    Sum g = 0, b = 0;
    int mm = 0;
    for (int i = 0; i < n; ++i) {
        const int p = q[i] - t - 1;
        g += p >= 0 ? p + 1 : 0;
        b += p < 0 ? -p : 0;
        mm = std::max(mm, p < 0 ? e[i] : 0);
    }
    good = g;
    bad = b;
    m = mm;
}

QEL_VECTOR_CLONES void
searchSums32(const int* q, const int* e, int n, int t, int64_t& good, int64_t& bad, int& m)
{
    searchSums<int32_t>(q, e, n, t, good, bad, m);
}

QEL_VECTOR_CLONES void
searchSums64(const int* q, const int* e, int n, int t, int64_t& good, int64_t& bad, int& m)
{
    searchSums<int64_t>(q, e, n, t, good, bad, m);
}

// The search's measures straight from the rows of levels and owner
// levels: footprint row j over columns k0 .. k0 + width - 1 of levels[j]
// and entries[j], with the footprint's values (v) and reach (-1 where it
// reaches) in rows of width, a multiple of sumLanes. The sums must stay
// within 32 bits.
QEL_VECTOR_CLONES void searchSumsRows(const int* const* levels, const int* const* entries, const int* v,
                                      const int* reach, int n, int width, int k0, int t, int64_t& good, int64_t& bad,
                                      int& m)
{
    const Ints past = splatInts(t + 1);
    Ints g = splatInts(0), b = g, most = g;
    for (int j = 0; j < n; ++j) {
        const int* q = levels[j] + k0;
        const int* e = entries[j] + k0;
        const int* vj = v + size_t(j) * size_t(width);
        const int* rj = reach + size_t(j) * size_t(width);
        for (int c = 0; c < width; c += sumLanes) {
            const Ints p = loadInts(q + c) + loadInts(vj + c) - past;
            const Ints in = loadInts(rj + c);
            const Ints under = p < 0;
            g += (p + 1) & ~under & in;
            b += -p & under & in;
            const Ints owned = loadInts(e + c) & under & in;
            most = owned > most ? owned : most;
        }
    }
    int32_t gs = 0, bs = 0, ms = 0;
    for (int l = 0; l < sumLanes; ++l) {
        gs += g[l];
        bs += b[l];
        ms = std::max(ms, most[l]);
    }
    good = gs;
    bad = bs;
    m = ms;
}

// Most cells the search may deepen keep their depth: at t = E the bit
// leaves at least as much good volume as it gouges (good - bad, the sum of
// level + v - E less the count of gouged offsets, is not below 0) and
// gouges no owner above level 50, so the share of good volume is at least
// a half and at least m. So a cell whose levels under the footprint's
// offsets (count of them) sum to at least count (E + 1) - sum v, and whose
// owner levels about it stay within 50, keeps its depth.
constexpr int quickBlock = 16;
constexpr int quickLevel = 50;

// The footprint as that test reads it: its rows in groups of one span
// (the rows of group g are spanRows[groupStart[g]] .. before
// spanRows[groupStart[g + 1]], its columns groupLo[g] .. groupHi[g] of
// the footprint), the cells within the spans the bit does not reach
// (holeRow, holeColumn), and the box rowLo .. rowHi, boxLo .. boxHi of
// the rows and columns it reaches.
struct QuickShape
{
    int r = 0, count = 0, sumV = 0;
    std::vector<int> spanRows, groupStart, groupLo, groupHi, holeRow, holeColumn;
    int rowLo = 0, rowHi = -1, boxLo = 0, boxHi = -1;
    // Lanes of columns the test sums a block's footprint columns in.
    int chunks() const { return (quickBlock + 2 * r + sumLanes - 1) / sumLanes; }
    explicit QuickShape(const Footprint& fp) : r(fp.r)
    {
        const int n = 2 * r + 1;
        for (int j = 0; j < n; ++j) {
            const int lo = fp.lo[size_t(j)], hi = fp.hi[size_t(j)];
            if (lo > hi)
                continue;
            rowLo = rowHi < rowLo ? j : rowLo;
            rowHi = j;
            boxLo = boxHi < boxLo ? lo : std::min(boxLo, lo);
            boxHi = std::max(boxHi, hi);
            for (int i = lo; i <= hi; ++i)
                if (const int v = fp.data[size_t(j) * n + size_t(i)]) {
                    ++count;
                    sumV += v;
                } else {
                    holeRow.push_back(j);
                    holeColumn.push_back(i);
                }
            if (std::find(spanRows.begin(), spanRows.end(), j) != spanRows.end())
                continue;
            groupStart.push_back(int(spanRows.size()));
            groupLo.push_back(lo);
            groupHi.push_back(hi);
            for (int k = j; k < n; ++k)
                if (fp.lo[size_t(k)] == lo && fp.hi[size_t(k)] == hi)
                    spanRows.push_back(k);
        }
        groupStart.push_back(int(spanRows.size()));
    }
};

// The test over the quickBlock cells from k0 (their footprints over the
// face), per footprint row its rows of levels and owner levels: the
// columns of each group summed first, then the spans across them. Clears
// the flags of the cells it decides. The rows are read up to sumLanes
// columns past the footprints; scratch holds (groups + 1) chunks lanes.
using UInts = uint32_t __attribute__((vector_size(32)));
QEL_VECTOR_CLONES void keepDepthsAtOnce(const QuickShape& sh, const int* const* levels,
                                        const int* const* entries, int k0, const int16_t* E, uint8_t* flags,
                                        int* __restrict scratch)
{
    const int chunks = sh.chunks(), groups = int(sh.groupLo.size()), from = k0 - sh.r;
    // The sums wrap: with the cells of the spans the bit does not reach
    // they may pass 32 bits until those are taken off; the sums tested do
    // not.
    for (int g = 0; g < groups; ++g)
        for (int c = 0; c < chunks; ++c) {
            UInts column = {};
            for (int at = sh.groupStart[size_t(g)]; at < sh.groupStart[size_t(g) + 1]; ++at)
                column += UInts(loadInts(levels[sh.spanRows[size_t(at)]] + from + c * sumLanes));
            std::memcpy(scratch + (g * chunks + c) * sumLanes, &column, sizeof column);
        }
    int* box = scratch + groups * chunks * sumLanes;
    for (int c = 0; c < chunks; ++c) {
        Ints most = {};
        for (int j = sh.rowLo; j <= sh.rowHi; ++j) {
            const Ints e = loadInts(entries[j] + from + c * sumLanes);
            most = e > most ? e : most;
        }
        std::memcpy(box + c * sumLanes, &most, sizeof most);
    }
    UInts sum0 = {}, sum1 = {};
    for (int g = 0; g < groups; ++g) {
        const int* columns = scratch + g * chunks * sumLanes;
        for (int i = sh.groupLo[size_t(g)]; i <= sh.groupHi[size_t(g)]; ++i) {
            sum0 += UInts(loadInts(columns + i));
            sum1 += UInts(loadInts(columns + i + sumLanes));
        }
    }
    for (size_t h = 0; h < sh.holeRow.size(); ++h) {
        const int* row = levels[sh.holeRow[h]] + from + sh.holeColumn[h];
        sum0 -= UInts(loadInts(row));
        sum1 -= UInts(loadInts(row + sumLanes));
    }
    Ints most0 = loadInts(box + sh.boxLo), most1 = loadInts(box + sh.boxLo + sumLanes);
    for (int i = sh.boxLo + 1; i <= sh.boxHi; ++i) {
        const Ints e0 = loadInts(box + i), e1 = loadInts(box + i + sumLanes);
        most0 = e0 > most0 ? e0 : most0;
        most1 = e1 > most1 ? e1 : most1;
    }
    Ints start0, start1;
    loadStarts(E, start0, start1);
    const Ints need0 = sh.count * (start0 + 1) - sh.sumV, need1 = sh.count * (start1 + 1) - sh.sumV;
    const Bytes16 keeps = flagBytes((most0 <= quickLevel) & (Ints(sum0) >= need0),
                                    (most1 <= quickLevel) & (Ints(sum1) >= need1));
    Bytes16 out;
    std::memcpy(&out, flags, sizeof out);
    out &= keeps ^ 1;
    std::memcpy(flags, &out, sizeof out);
}

// The search's bisection: the deepest depth from 0 to E (tried from E on)
// at which the share of good volume, in whole percent, is not below m (as
// m is whole, the same as the share itself). measure(t, good, bad, m)
// takes the measures at t, from 0.
template <typename Measure>
int deepestAllowed(int E, Measure measure)
{
    int lo = 0, hi = E, t = E;
    do {
        int64_t good = 0, bad = 0;
        int m = 0;
        measure(t, good, bad, m);
        if (good * 100 < int64_t(m) * (good + bad))
            hi = t;
        else
            lo = t;
        t = (lo + hi) / 2;
    } while (lo < t);
    return t;
}

// The same from a guess of the drop below E. The depths that pass are
// those up to the deepest (a shallower cut gouges less and leaves more
// good volume, so its share only grows while m only falls), so any search
// that keeps a passing depth (or 0) below a failing one finds it: after E
// this one strides from the guess towards the answer, doubling its steps,
// then halves the stretch left. Never measures 0 nor past E.
template <typename Measure>
int deepestAllowedFrom(int E, int drop, Measure measure)
{
    auto passes = [&](int t) {
        int64_t good = 0, bad = 0;
        int m = 0;
        measure(t, good, bad, m);
        return good * 100 >= int64_t(m) * (good + bad);
    };
    if (passes(E))
        return E;
    int lo = 0, hi = E; // lo passes or is 0, hi fails
    if (E > 1) {
        const int guess = std::clamp(E - drop, 1, E - 1);
        if (passes(guess)) {
            lo = guess;
            for (int step = 1; lo + step < hi; step *= 2) {
                if (!passes(lo + step)) {
                    hi = lo + step;
                    break;
                }
                lo += step;
            }
        } else {
            hi = guess;
            for (int step = 1; hi - step > lo; step *= 2) {
                if (passes(hi - step)) {
                    lo = hi - step;
                    break;
                }
                hi -= step;
            }
        }
    }
    while (hi - lo > 1) {
        const int t = lo + (hi - lo) / 2;
        (passes(t) ? lo : hi) = t;
    }
    return lo;
}

// The same for a bit whose values leave 16 bits, on 32-bit sums.
void stampRowWide(int16_t* __restrict depth, uint16_t* __restrict owners, const int* __restrict rise, int n, int E,
                  int d, uint16_t owner)
{
    for (int i = 0; i < n; ++i) {
        const int cand = E + rise[i];
        const int c = depth[i];
        const bool write = (c < cand) & (c != -1) & ((c != 0) | (cand > d));
        depth[i] = int16_t(write ? cand : c);
        owners[i] = write ? owner : owners[i];
    }
}

// The stamp of a small bit a row of sources at a time. The stamps of one
// row of sources meet cells that the rows before have finished with, so
// what the row leaves in a cell follows from its deepest cut there: written
// where that passes the cell's threshold (the earlier cuts of the row, no
// deeper, are then overwritten), owned by the leftmost source cutting that
// deep (a later equal cut is not deeper). A source stamps with the owner it
// holds when its turn comes: that of the leftmost deepest cut of the
// sources before it in its row where that passes its threshold, else the
// one the rows before left it.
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

// One row of starting cells for the search: per cell the depth a bare cell
// counts as (d) or its own (q), its owner's level (e; owners past the table
// count as owner 0) and q where that level limits gouging (above 0), else
// limitPast, clamped as the search limits take it (limiting).
QEL_VECTOR_CLONES void levelRow(const int16_t* __restrict depth, const uint16_t* __restrict owners, int n, int d,
                                const int* __restrict table, uint32_t size, int* __restrict q, int* __restrict e,
                                int* __restrict limiting)
{
    auto entryOf = [&](uint32_t o) { return table[o < size ? o : 0u]; };
    // A depth of 16 bits is within the clamp.
    const int bareLimiting = std::clamp(d, -limitPast, limitPast);
    const Ints bare = splatInts(d), bareLimit = splatInts(bareLimiting), none = splatInts(limitPast);
    auto put = [&](int i, Ints entry, Ints c) {
        const Ints zero = c == 0;
        const Ints level = zero ? bare : c;
        std::memcpy(q + i, &level, sizeof level);
        std::memcpy(e + i, &entry, sizeof entry);
        const Ints limit = entry > 0 ? (zero ? bareLimit : c) : none;
        std::memcpy(limiting + i, &limit, sizeof limit);
    };
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        // Owners come in long runs: a block of one owner takes its level once.
        uint64_t w[4];
        std::memcpy(w, owners + i, sizeof w);
        const uint64_t first = uint64_t(owners[i]) * 0x0001000100010001u;
        Ints e0, e1;
        if (((w[0] ^ first) | (w[1] ^ first) | (w[2] ^ first) | (w[3] ^ first)) == 0)
            e0 = e1 = splatInts(entryOf(owners[i]));
        else
            for (int l = 0; l < sumLanes; ++l) {
                e0[l] = entryOf(owners[i + l]);
                e1[l] = entryOf(owners[i + sumLanes + l]);
            }
        Ints c0, c1;
        loadStarts(depth + i, c0, c1);
        put(i, e0, c0);
        put(i + sumLanes, e1, c1);
    }
    for (; i < n; ++i) {
        const int c = depth[i];
        q[i] = c == 0 ? d : c;
        e[i] = entryOf(owners[i]);
        limiting[i] = e[i] > 0 ? (c == 0 ? bareLimiting : c) : limitPast;
    }
}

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
    const int ringRows = 2 * r + 2;
    std::vector<int16_t> ring(size_t(ringRows) * size_t(rw));
    int filled = y0;
    for (int j = y0; j < y1; ++j) {
        if (progress) {
            if (!progress->keepGoing())
                break;
            progress->atRow(j);
        }
        for (; filled <= j + r && filled < y1; ++filled)
            std::memcpy(&ring[size_t(filled % ringRows) * rw], maps.depth[filled] + x0, size_t(rw) * 2);
        const int16_t* E0 = &ring[size_t(j % ringRows) * rw] - x0;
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

// What the stamp reads beside a starting row: its erosion by the column
// part of the split rise and the smallest threshold of each block.
void stampTablesOfRow(const ApplyStamp& st, const int16_t* start, int n, int16_t bare, bool plain, int16_t* mins,
                      int16_t* blockMins, std::vector<int>& padded, std::vector<int>& acc,
                      std::vector<int16_t>& scratch)
{
    padded.resize(size_t(n) + size_t(2 * st.r));
    acc.resize(size_t(n));
    erodeRow(start, n, st.r, st.across.data(), bare, mins, padded.data(), acc.data());
    windowMinBy(
        plain, n, 0, stampBlock - 1, [&](int i) { return threshold(start[i], bare); }, blockMins, scratch);
}

// The sources of one row in columns kFrom..kTo of the stamped columns
// x0..x1, one after another from the left: E0 their starting depths,
// ownRow the row's owners as they stand, per stamp row the face rows and
// tables (see stampSource). Returns the column to go on from (a source
// past kTo may have been stamped along with the one before it).
int stampSourcesOfRow(const ApplyStamp& st, const Footprint& fp, int16_t* const* dRows, uint16_t* const* oRows,
                      const int16_t* const* mRows, const int16_t* const* bRows, int dyLo, int dyHi,
                      const int16_t* E0, const uint16_t* ownRow, int kFrom, int kTo, int x0, int x1,
                      std::vector<int>& limits, const std::vector<int>& table, int16_t bare, int d)
{
    const int r = st.r;
    auto entry = [&](unsigned owner) { return owner < table.size() ? table[owner] : table[0]; };
    bool haveLimits = false;
    int k = kFrom;
    for (; k < kTo; ++k) {
        // Uncarved stretches are passed over a block at a time.
        if (E0[k] <= 0 && k + stampBlock <= x1 && !anyPositive(E0 + k)) {
            k += stampBlock - 1;
            continue;
        }
        const int E = E0[k];
        if (E <= 0)
            continue;
        if (entry(ownRow[k]) == 255)
            continue;
        if (st.narrow) {
            if (!haveLimits) {
                // Only the columns this call may read (the next source's too).
                const int a = kFrom, b = std::min(x1, kTo + 1);
                std::fill(limits.begin() + (a - x0), limits.begin() + (b - x0), std::numeric_limits<int>::max());
                for (int dy = dyLo; dy <= dyHi; ++dy)
                    lowerLimit(limits.data() + (a - x0), mRows[size_t(dy + r)] + a, b - a, st.down[size_t(dy + r)]);
                haveLimits = true;
            }
            if (E <= limits[size_t(k - x0)])
                continue;
        }
        const uint16_t owner = ownRow[k];
        if (st.narrow && k + 1 < x1 && k - r >= x0 && k + 1 + r + stampBlock <= x1 && E0[k + 1] > 0
            && E0[k + 1] > limits[size_t(k + 1 - x0)]) {
            // The next source's owner once this one has stamped.
            uint16_t next = ownRow[k + 1];
            const size_t centre = st.offset(r, r + 1);
            if (st.reach[centre] && E + st.rise[centre] > threshold(dRows[size_t(r)][k + 1], bare))
                next = owner;
            if (entry(next) != 255) {
                stampPair(st, dRows, oRows, mRows, bRows, dyLo, dyHi, k, int16_t(E), int16_t(E0[k + 1]), bare, owner,
                          next);
                ++k;
                continue;
            }
        }
        if (st.narrow) {
            stampSource(st, dRows, oRows, mRows, bRows, dyLo, dyHi, k, x0, x1, int16_t(E), bare, owner);
            continue;
        }
        const int n = 2 * r + 1;
        for (int dy = dyLo; dy <= dyHi; ++dy) {
            const size_t row = size_t(dy + r);
            const int a = std::max(fp.lo[row] - r, x0 - k);
            const int b = std::min(fp.hi[row] - r, x1 - 1 - k);
            if (a > b)
                continue;
            const size_t off = row * size_t(n) + size_t(r + a);
            stampRowWide(dRows[row] + k + a, oRows[row] + k + a, st.wideRise.data() + off, b - a + 1, E, d, owner);
        }
    }
    return k;
}

} // namespace

namespace {
std::atomic<int> stampWay{int(BitStampWay::Fastest)};
// Below this footprint radius the sequential stamp, which passes over
// uncarved stretches a block at a time and has little to set up per call,
// is as fast or faster (bench_render: the small ballnoses and the full
// render with the sequential stamp).
constexpr int gatherRadius = 12;
} // namespace

void useBitStampWay(BitStampWay way) { stampWay.store(int(way), std::memory_order_relaxed); }
BitStampWay bitStampWay() { return BitStampWay(stampWay.load(std::memory_order_relaxed)); }

void applyBitToMaps(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                    BitApplyMode mode, const std::vector<int>& levels, int bare, BitApplyProgress* progress)
{
    const auto way = BitStampWay(stampWay.load(std::memory_order_relaxed));
    if (mode == BitApplyMode::Stamp && maps.depth && maps.owner && way != BitStampWay::Sequential) {
        Footprint fp;
        const int cx0 = std::max(0, x0), cy0 = std::max(0, y0);
        const int cx1 = std::min(maps.width, x1), cy1 = std::min(maps.height, y1);
        if (fp.load(bit, resolution) && (fp.r >= gatherRadius || way == BitStampWay::Gather) && cx0 < cx1 && cy0 < cy1
            && stampBitByGather(maps, cx0, cy0, cx1, cy1, fp.data, fp.r, levels, std::clamp(bare, 0, 32767),
                                progress))
            return;
    }
    applyBitToMapsSequential(maps, x0, y0, x1, y1, bit, resolution, mode, levels, bare, progress);
}

void applyBitToMapsSequential(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                              BitApplyMode mode, const std::vector<int>& table, int d, BitApplyProgress* progress)
{
    searchRowsSequential(maps, x0, y0, x1, y1, bit, resolution, mode, table, d, progress,
                         std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void searchRowsSequential(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                          BitApplyMode mode, const std::vector<int>& table, int d, BitApplyProgress* progress,
                          int rowsFrom, int rowsTo)
{
    auto finish = [&] {
        if (progress)
            progress->atRow(y1);
    };
    // The plain way keeps the passes the faster ones are checked against.
    const bool plain = renderWay() == RenderWay::Reference;
    Footprint fp;
    if (!maps.depth || !maps.owner || !fp.load(bit, resolution)) {
        finish();
        return;
    }
    const int r = fp.r;
    const int W = maps.width, H = maps.height;
    if (mode == BitApplyMode::Optimize || mode == BitApplyMode::Fit) {
        x0 -= r;
        y0 -= r;
        x1 += r;
        y1 += r;
    }
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(W, x1);
    y1 = std::min(H, y1);
    if (x0 >= x1 || y0 >= y1) {
        finish();
        return;
    }
    if (mode == BitApplyMode::Stamp && !plain && x1 - x0 >= rowLanes && rowStampTakes(fp)) {
        stampByRows(maps, x0, y0, x1, y1, fp, table, int16_t(std::clamp(d, 0, 32767)), progress);
        return;
    }

    // Owner levels by render index: 255 never changed and never gouged.
    auto entry = [&](unsigned owner) { return owner < table.size() ? table[owner] : table[0]; };

    // Starting values of the rows around the current one: a ring of 2r + 2
    // rows, each filled before anything can have written it.
    const int rw = x1 - x0;
    const int ringRows = 2 * r + 2;
    std::vector<int16_t> ring(size_t(ringRows) * size_t(rw));
    // Applying: beside each starting row its erosion by the column part of
    // the split rise, which no cut of a stamp row can pass unless the row
    // part lifts it there, and the smallest threshold of each block.
    std::unique_ptr<ApplyStamp> stamp;
    std::vector<int16_t> mins, blockMins, scratch;
    std::vector<int> padded(size_t(x1 - x0) + size_t(2 * r)), acc(size_t(x1 - x0));
    std::vector<int> limits(size_t(x1 - x0));
    const int16_t bare = int16_t(std::clamp(d, 0, 32767));
    if (mode == BitApplyMode::Stamp) {
        stamp = std::make_unique<ApplyStamp>(fp);
        if (stamp->narrow) {
            mins.resize(ring.size());
            blockMins.resize(ring.size());
        }
    }
    // Searching: per starting cell the depth a bare cell counts as (d) and
    // its owner's level, and per footprint row the offsets the bit reaches.
    std::vector<int> levels, entries, qs, es;
    // ... and within r cells of each, the smallest level of a cell whose
    // owner limits gouging; with each footprint row's smallest value, a
    // cell whose bit reaches none of them at its own depth stays as it is.
    std::vector<int> guarded, scratchInt, rowLeast;
    // Every offset the bit reaches, row by row.
    struct SearchOffset
    {
        size_t row;
        int dx, v;
    };
    std::vector<SearchOffset> flat;
    int64_t spread = 0;
    std::vector<char> denseRow; // per footprint row: the bit reaches every cell of its span
    std::vector<int64_t> searchLimits(size_t(x1 - x0));
    // Searching the fast way: per cell of the current row whether it is a
    // source that passes its search limit.
    const bool flagged = mode != BitApplyMode::Stamp && !plain;
    static_assert(stampBlock == 16);
    std::vector<uint8_t> candidates(flagged ? size_t(x1 - x0) : 0);
    std::vector<const int*> limitRows(size_t(2 * r + 1));
    std::vector<int> limitLeast(size_t(2 * r + 1));
    // ... and per cell of a row being filled its level where its owner
    // limits gouging, else limitPast (see levelRow).
    std::vector<int> limiting(flagged ? size_t(x1 - x0) : 0);
    // The footprint's values row by row, each row padded to whole blocks of
    // sumLanes, and where the bit reaches (-1): for measuring a cell whose
    // footprint lies over the face without gathering it.
    std::vector<int> wholeRows, wholeReach;
    const int wholeWidth = (2 * r + 1 + sumLanes - 1) / sumLanes * sumLanes;
    if (mode != BitApplyMode::Stamp && !plain) {
        const int n = 2 * r + 1;
        wholeRows.assign(size_t(n) * size_t(wholeWidth), 0);
        wholeReach.assign(wholeRows.size(), 0);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                if (const int v = fp.data[size_t(j) * n + size_t(i)]) {
                    wholeRows[size_t(j) * wholeWidth + size_t(i)] = v;
                    wholeReach[size_t(j) * wholeWidth + size_t(i)] = -1;
                }
    }
    if (mode != BitApplyMode::Stamp) {
        // Read up to sumLanes columns past the last row's end (see keepDepthsAtOnce).
        levels.resize(ring.size() + sumLanes);
        entries.resize(ring.size() + sumLanes);
        guarded.resize(ring.size());
        rowLeast.assign(size_t(2 * r + 1), std::numeric_limits<int>::max());
        denseRow.assign(size_t(2 * r + 1), 1);
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = fp.lo[size_t(dy + r)] - r; dx <= fp.hi[size_t(dy + r)] - r; ++dx) {
                const int v = fp.at(dx, dy);
                if (v)
                    rowLeast[size_t(dy + r)] = std::min(rowLeast[size_t(dy + r)], v);
                else
                    denseRow[size_t(dy + r)] = 0;
            }
        // No level plus v passes this in size.
        spread = std::max<int64_t>(32768, std::abs(int64_t(d)));
        int most = 0;
        for (int i = 0; i < (2 * r + 1) * (2 * r + 1); ++i)
            most = std::max(most, std::abs(int(fp.data[i])));
        spread += most;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = fp.lo[size_t(dy + r)] - r; dx <= fp.hi[size_t(dy + r)] - r; ++dx)
                if (const int v = fp.at(dx, dy))
                    flat.push_back({size_t(dy + r), dx, v});
        qs.resize(std::min(size_t(2 * r + 1) * size_t(2 * r + 1), searchBuffer));
        es.resize(qs.size());
    }
    // The cells the search may deepen that keep their depth, decided a
    // block at a time (see keepDepthsAtOnce) where some owner's level
    // allows it and the sums stay within 32 bits.
    std::unique_ptr<QuickShape> shape;
    std::vector<int> quickScratch;
    if (flagged && !flat.empty() && int64_t(flat.size()) * (spread + 32768) < int64_t(INT32_MAX)
        && std::any_of(table.begin(), table.end(), [](int l) { return l > 0 && l <= quickLevel; })) {
        shape = std::make_unique<QuickShape>(fp);
        quickScratch.resize(size_t(shape->groupLo.size() + 1) * size_t(shape->chunks() * sumLanes));
    }
    // The rows written: all of them when stamping.
    const int jFrom = mode == BitApplyMode::Stamp ? y0 : std::clamp(rowsFrom, y0, y1);
    const int jTo = mode == BitApplyMode::Stamp ? y1 : std::clamp(rowsTo, jFrom, y1);
    int filled = std::max(y0, jFrom - r); // next row to copy
    auto fillTo = [&](int last) {
        for (; filled <= last && filled < y1; ++filled) {
            int16_t* to = &ring[size_t(filled % ringRows) * rw];
            std::memcpy(to, maps.depth[filled] + x0, size_t(rw) * 2);
            if (!levels.empty()) {
                int* q = &levels[size_t(filled % ringRows) * rw];
                int* e = &entries[size_t(filled % ringRows) * rw];
                const uint16_t* o = maps.owner[filled] + x0;
                if (plain) {
                    for (int i = 0; i < rw; ++i) {
                        q[i] = to[i] == 0 ? d : to[i];
                        e[i] = entry(o[i]);
                    }
                } else
                    levelRow(to, o, rw, d, table.data(), uint32_t(table.size()), q, e, limiting.data());
                int* g = &guarded[size_t(filled % ringRows) * rw];
                if (plain)
                    windowMinBy(
                        true, rw, r, r,
                        [&](int i) { return e[i] > 0 ? q[i] : std::numeric_limits<int>::max(); }, g,
                        scratchInt);
                else
                    windowMinBy(false, rw, r, r, [&](int i) { return limiting[size_t(i)]; }, g, scratchInt);
            }
            if (!mins.empty())
                stampTablesOfRow(*stamp, to, rw, bare, plain, &mins[size_t(filled % ringRows) * rw],
                                 &blockMins[size_t(filled % ringRows) * rw], padded, acc, scratch);
        }
    };
    auto start = [&](int row) -> const int16_t* { return &ring[size_t(row % ringRows) * rw] - x0; };
    auto levelRow = [&](int row) -> const int* { return &levels[size_t(row % ringRows) * rw] - x0; };
    auto entryRow = [&](int row) -> const int* { return &entries[size_t(row % ringRows) * rw] - x0; };
    auto guardedRow = [&](int row) -> const int* { return &guarded[size_t(row % ringRows) * rw] - x0; };
    auto minRow = [&](int row) -> const int16_t* { return &mins[size_t(row % ringRows) * rw] - x0; };
    auto blockMinRow = [&](int row) -> const int16_t* { return &blockMins[size_t(row % ringRows) * rw] - x0; };
    // Per stamp row dy + r of the current source row: the face rows and the
    // threshold minima under it.
    std::vector<int16_t*> dRows(size_t(2 * r + 1));
    std::vector<uint16_t*> oRows(size_t(2 * r + 1));
    std::vector<const int16_t*> mRows(size_t(2 * r + 1)), bRows(size_t(2 * r + 1));
    std::vector<const int*> lRows(size_t(2 * r + 1)), eRows(size_t(2 * r + 1)), gRows(size_t(2 * r + 1));

    int lastDrop = 1; // see the search of a whole footprint below
    for (int j = jFrom; j < jTo; ++j) {
        if (progress) {
            if (!progress->keepGoing())
                break;
            progress->atRow(j);
        }
        fillTo(j + r);
        const int16_t* E0 = start(j);
        const uint16_t* ownRow = maps.owner[j];
        const int dyLo = std::max(-r, y0 - j), dyHi = std::min(r, y1 - 1 - j);
        if (!levels.empty()) {
            for (int dy = dyLo; dy <= dyHi; ++dy) {
                lRows[size_t(dy + r)] = levelRow(j + dy);
                eRows[size_t(dy + r)] = entryRow(j + dy);
                gRows[size_t(dy + r)] = guardedRow(j + dy);
            }
        }
        if (stamp) {
            for (int dy = dyLo; dy <= dyHi; ++dy) {
                dRows[size_t(dy + r)] = maps.depth[j + dy];
                oRows[size_t(dy + r)] = maps.owner[j + dy];
                if (!mins.empty()) {
                    mRows[size_t(dy + r)] = minRow(j + dy);
                    bRows[size_t(dy + r)] = blockMinRow(j + dy);
                }
            }
        }
        if (stamp) {
            stampSourcesOfRow(*stamp, fp, dRows.data(), oRows.data(), mRows.data(), bRows.data(), dyLo, dyHi, E0,
                              ownRow, x0, x1, x0, x1, limits, table, bare, d);
            continue;
        }
        bool haveLimits = false;
        if (flagged) {
            // The cells the search may deepen, found on vector lanes first
            // (so the limits below are not needed), less those that keep
            // their depth, found a block at a time.
            int rows = 0;
            for (int dy = dyLo; dy <= dyHi; ++dy)
                if (rowLeast[size_t(dy + r)] < limitPast) {
                    limitRows[size_t(rows)] = gRows[size_t(dy + r)] + x0;
                    limitLeast[size_t(rows++)] = rowLeast[size_t(dy + r)];
                }
            haveLimits = true;
            searchCandidates(E0 + x0, entryRow(j) + x0, limitRows.data(), limitLeast.data(), rows, rw,
                             candidates.data());
            static_assert(quickBlock == 16);
            if (shape && dyLo == -r && dyHi == r)
                for (int k0 = x0 + r; k0 + quickBlock + r <= x1; k0 += quickBlock)
                    if (anyOf16(&candidates[size_t(k0 - x0)]))
                        keepDepthsAtOnce(*shape, lRows.data(), eRows.data(), k0, E0 + k0,
                                         &candidates[size_t(k0 - x0)], quickScratch.data());
        }
        for (int k = x0; k < x1; ++k) {
            if (flagged) {
                if (k + stampBlock <= x1 && !anyOf16(&candidates[size_t(k - x0)])) {
                    k += stampBlock - 1;
                    continue;
                }
                if (!candidates[size_t(k - x0)])
                    continue;
            } else if (E0[k] <= 0 && k + stampBlock <= x1 && !anyPositive(E0 + k)) {
                // Uncarved stretches are passed over a block at a time.
                k += stampBlock - 1;
                continue;
            }
            const int E = E0[k];
            if (E <= 0 || entry(ownRow[k]) == 255)
                continue;
            // Search: the deepest t at which the bit gouges no more than the
            // neighbours' owners allow. The search writes no owners and reads
            // only starting depths, so each cell's offsets are gathered once:
            // per offset the level the bit's edge reaches there and the
            // owner's level.
            if (!haveLimits) {
                std::fill(searchLimits.begin(), searchLimits.end(), std::numeric_limits<int64_t>::max());
                for (int dy = dyLo; dy <= dyHi; ++dy)
                    lowerSearchLimit(searchLimits.data(), gRows[size_t(dy + r)] + x0, rw, rowLeast[size_t(dy + r)]);
                haveLimits = true;
            }
            if (!flagged && E < searchLimits[size_t(k - x0)])
                continue;
            if (!wholeRows.empty() && dyLo == -r && dyHi == r && k - r >= x0 && k - r + wholeWidth <= x1
                && int64_t(flat.size()) * (spread + E + 1) < int64_t(INT32_MAX)) {
                // The whole footprint over the face: measured straight from
                // its rows on vector lanes, as often as the search asks.
                // The cells searched in turn cut alike: the last drop is the guess.
                auto measure = [&](int t, int64_t& good, int64_t& bad, int& m) {
                    searchSumsRows(lRows.data(), eRows.data(), wholeRows.data(), wholeReach.data(), 2 * r + 1,
                                   wholeWidth, k - r, t, good, bad, m);
                };
                const int deepest = deepestAllowedFrom(E, lastDrop, measure);
                lastDrop = deepest < E ? E - deepest : lastDrop;
                maps.depth[j][k] = int16_t(deepest);
                continue;
            }
            // The offsets go through a buffer of at most searchBuffer values:
            // gathered once when they fit, else again for each depth tried.
            int N = 0;
            bool fits = true;
            auto measure = [&](int t, int64_t& good, int64_t& bad, int& m) {
                int64_t g = 0, b = 0;
                int mm = 0;
                if (N > 0) {
                    // Each term is below spread + E + 1: 32-bit sums when N of them fit.
                    if (int64_t(N) * (spread + E + 1) < int64_t(INT32_MAX))
                        searchSums32(qs.data(), es.data(), N, t, g, b, mm);
                    else
                        searchSums64(qs.data(), es.data(), N, t, g, b, mm);
                }
                good += g;
                bad += b;
                m = std::max(m, mm);
            };
            auto gather = [&](int t, int64_t& good, int64_t& bad, int& m) {
                N = 0;
                if (!plain && dyLo == -r && dyHi == r && k - r >= x0 && k + r < x1 && flat.size() <= qs.size()) {
                    // The whole footprint over the face: one pass over its offsets.
                    const int* const* L = lRows.data();
                    const int* const* En = eRows.data();
                    const SearchOffset* f = flat.data();
                    int* __restrict q = qs.data();
                    int* __restrict e = es.data();
                    const int F = int(flat.size());
                    for (int i = 0; i < F; ++i) {
                        const int at = k + f[i].dx;
                        q[i] = L[f[i].row][at] + f[i].v;
                        e[i] = En[f[i].row][at];
                    }
                    N = F;
                    return;
                }
                for (int dy = dyLo; dy <= dyHi; ++dy) {
                    const size_t row = size_t(dy + r);
                    const int a = std::max(fp.lo[row] - r, x0 - k), b = std::min(fp.hi[row] - r, x1 - 1 - k);
                    if (a > b)
                        continue;
                    if (N + (b - a + 1) > int(qs.size())) {
                        fits = false;
                        measure(t, good, bad, m);
                        N = 0;
                    }
                    if (denseRow[row]) {
                        N = gatherRow(qs.data() + N, es.data() + N, lRows[row] + k + a, eRows[row] + k + a,
                                      fp.data + row * size_t(2 * r + 1) + size_t(r + a), b - a + 1) + N;
                        continue;
                    }
                    for (int dx = a; dx <= b; ++dx)
                        if (const int v = fp.at(dx, dy)) {
                            qs[size_t(N)] = lRows[row][k + dx] + v;
                            es[size_t(N)] = eRows[row][k + dx];
                            ++N;
                        }
                }
            };
            // What the first gather measured of E where it did not fit.
            int64_t good0 = 0, bad0 = 0;
            int m0 = 0;
            gather(E, good0, bad0, m0);
            if (fits && N == 0) {
                qDebug("ApplyBit: Bit '%s' is empty (good+bad == 0)!", qPrintable(bit->name));
                continue;
            }
            maps.depth[j][k] = int16_t(deepestAllowed(E, [&](int t, int64_t& good, int64_t& bad, int& m) {
                if (!fits && t == E) {
                    good = good0;
                    bad = bad0;
                    m = m0;
                } else if (!fits)
                    gather(t, good, bad, m);
                measure(t, good, bad, m);
            }));
        }
    }
    finish();
}

bool stampInWavesGains(int rows, int width, int r)
{
    // A source loads and stores the blocks of its rows: r + stampBlock
    // columns either side of it.
    return worthRowWaves(rows, width, r + stampBlock + 1);
}

void stampInWaves(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                  const std::vector<int>& table, int d, BitApplyProgress* progress, int threads)
{
    Footprint fp;
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(maps.width, x1);
    y1 = std::min(maps.height, y1);
    const int rows = y1 - y0, rw = x1 - x0;
    if (threads <= 1 || !maps.depth || !maps.owner || rows < 2 || rw <= 0 || !fp.load(bit, resolution)
        || !stampInWavesGains(rows, rw, fp.r)) {
        applyBitToMapsSequential(maps, x0, y0, x1, y1, bit, resolution, BitApplyMode::Stamp, table, d, progress);
        return;
    }
    const ApplyStamp stamp(fp);
    if (!stamp.narrow) {
        applyBitToMapsSequential(maps, x0, y0, x1, y1, bit, resolution, BitApplyMode::Stamp, table, d, progress);
        return;
    }
    threads = std::min(threads, inRowWavesThreads);
    const int r = fp.r;
    const int16_t bare = int16_t(std::clamp(d, 0, 32767));
    const bool plain = renderWay() == RenderWay::Reference;
    // First, side by side: every starting row and its tables, as the
    // sequential stamp's ring holds them.
    // Every cell is written below before it is read: left uninitialised.
    const size_t cells = size_t(rows) * size_t(rw);
    const std::unique_ptr<int16_t[]> start(new int16_t[cells]), mins(new int16_t[cells]),
        blockMins(new int16_t[cells]);
    struct Working
    {
        std::vector<int> padded, acc, limits;
        std::vector<int16_t> scratch;
        std::vector<int16_t*> dRows;
        std::vector<uint16_t*> oRows;
        std::vector<const int16_t*> mRows, bRows;
    };
    std::vector<Working> working(static_cast<size_t>(threads));
    const int rowsEach = 32;
    QelParallel::forEach(
        (rows + rowsEach - 1) / rowsEach,
        [&](int w, int c) {
            Working& wk = working[size_t(w)];
            for (int i = c * rowsEach; i < std::min(rows, (c + 1) * rowsEach); ++i) {
                const size_t at = size_t(i) * size_t(rw);
                std::memcpy(&start[at], maps.depth[y0 + i] + x0, size_t(rw) * 2);
                stampTablesOfRow(stamp, &start[at], rw, bare, plain, &mins[at], &blockMins[at], wk.padded, wk.acc,
                                 wk.scratch);
            }
        },
        threads);
    // Then the rows in waves, each source once the rows above have stamped
    // every source that touches a cell it touches.
    for (Working& wk : working) {
        wk.limits.resize(size_t(rw));
        wk.dRows.resize(size_t(2 * r + 1));
        wk.oRows.resize(size_t(2 * r + 1));
        wk.mRows.resize(size_t(2 * r + 1));
        wk.bRows.resize(size_t(2 * r + 1));
    }
    inRowWaves(
        rows, x0, x1, r + stampBlock + 1, threads, [&] { return !progress || progress->keepGoing(); },
        [&](int w, int i, int from, int to) {
            Working& wk = working[size_t(w)];
            const int j = y0 + i;
            const int dyLo = std::max(-r, y0 - j), dyHi = std::min(r, y1 - 1 - j);
            for (int dy = dyLo; dy <= dyHi; ++dy) {
                const size_t row = size_t(dy + r), at = size_t(i + dy) * size_t(rw);
                wk.dRows[row] = maps.depth[j + dy];
                wk.oRows[row] = maps.owner[j + dy];
                wk.mRows[row] = &mins[at] - x0;
                wk.bRows[row] = &blockMins[at] - x0;
            }
            return stampSourcesOfRow(stamp, fp, wk.dRows.data(), wk.oRows.data(), wk.mRows.data(), wk.bRows.data(),
                                     dyLo, dyHi, &start[size_t(i) * size_t(rw)] - x0, maps.owner[j], from, to, x0, x1,
                                     wk.limits, table, bare, d);
        });
    if (progress)
        progress->atRow(y1);
}

bool stampsByRows(Bit* bit, float resolution)
{
    Footprint fp;
    return renderWay() != RenderWay::Reference && fp.load(bit, resolution) && fp.r >= 1 && rowStampTakes(fp);
}
