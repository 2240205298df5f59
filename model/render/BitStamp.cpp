// The bit stamp as a gather. Stamping the sources (carved cells) one after
// another in raster order, a cell written only when strictly deeper, leaves
// in each cell the deepest cut any active source reaches it with, owned by
// the first source in raster order that reaches it, with the owner that
// source held when its turn came. So the depths are a dilation, gathered
// here per cell over the footprint, and the owners follow along the
// sources in raster order: each source's from the one that cut it first,
// strips of columns side by side.
//
// The gather packs each source's depth and its place into one 32-bit lane
// value: the depth in the upper half, less a running number of the
// source's place in its band of rows, so that the larger of two values is
// the deeper cut or, at equal depth, the earlier source. One maximum then
// carries both what a cell is cut to and by whom. The maximum is kept apart
// for the sources before the cell, which tell whether the cell was cut
// before its own turn as a source and by whom.
#include "model/render/BitStamp.h"
#include "model/render/UnalignedVectors.h"
#include "foundation/runtime/ParallelFor.h"
#include "foundation/runtime/VectorState.h"
#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Lanes whose source is no active source start here: no cut from it ever
// passes a threshold (thresholds are at least 0 where a cut may write).
constexpr int noSource = -16384;
// The largest footprint value taken: a cut is then above noSource.
constexpr int largestValue = 16000;
// Output cells gathered together in registers.
constexpr int lanes = 32;
// The smallest footprint radius whose blocks are bounded before gathering.
constexpr int boundedRadius = 8;
// Band values may reach this many places below the top of the band.
constexpr int placeRange = 1 << 17;

struct GatherKernel
{
    int r = 0;
    // The offsets the bit reaches, per footprint row (a segment): per
    // offset its source's distance in band values from the output and its
    // rise (1 - value) in the upper half of a lane. Where a row reaches
    // dx and -dx alike, the two go together as a pair, whose sources are
    // merged before the rise is added once. The segments whose sources
    // come before the output cell in raster order (rows above, or left in
    // the same row) come first, the nearest rows first on either side, so
    // that the cuts found early pass over most farther rows.
    struct Pair
    {
        ptrdiff_t a, b;
        int32_t rise;
    };
    struct Single
    {
        ptrdiff_t a;
        int32_t rise;
    };
    std::vector<Pair> pairs;
    std::vector<int32_t> pairRises; // the pairs' rises on their own
    std::vector<Single> singles;
    struct Segment
    {
        size_t pairBegin = 0, pairEnd = 0, singleBegin = 0, singleEnd = 0;
        int row = 0; // dy + r
        // Where the pairs are those of dx = firstDx, firstDx + 1, ... (the
        // row of a round bit), they sit at across - dx and across + dx: a
        // run, whose offsets need not be read.
        bool run = false;
        ptrdiff_t across = 0;
        int firstDx = 0;
        // Where the row leads a group of far rows (taken together while
        // none of them can change a lane, as most far rows cannot): the
        // segment after the group; else 0.
        size_t groupEnd = 0;
    };
    std::vector<Segment> segments;
    size_t before = 0; // segments before the output cell
    std::vector<int16_t> rise; // (2r + 1)^2, 1 - value where reached
    std::vector<uint8_t> reach;
    std::vector<int16_t> reached; // -1 where reach
    // A split of the rise into a column part and a row part never below it:
    // rise(dx, dy) <= across[dx + r] + down[dy + r] (none: no offset of
    // that column or row is reached). With it a bound of each cell's
    // deepest cut costs two passes of 2r + 1 values per cell.
    static constexpr int none = -(1 << 20);
    std::vector<int32_t> across, down;
};

bool loadKernel(const short* data, int r, int stride, GatherKernel& k)
{
    const int n = 2 * r + 1;
    for (int i = 0; i < n * n; ++i)
        if (data[i] != 0 && (data[i] < 1 || data[i] > largestValue))
            return false;
    k.r = r;
    k.rise.assign(size_t(n) * n, 0);
    k.reach.assign(size_t(n) * n, 0);
    k.reached.assign(size_t(n) * n, 0);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (const int v = data[size_t(dy + r) * n + size_t(dx + r)]) {
                k.rise[size_t(dy + r) * n + size_t(dx + r)] = int16_t(1 - v);
                k.reach[size_t(dy + r) * n + size_t(dx + r)] = 1;
                k.reached[size_t(dy + r) * n + size_t(dx + r)] = -1;
            }
    auto at = [&](int dx, int dy) { return size_t(dy + r) * n + size_t(dx + r); };
    // The source of the cut at (x, y) sits at (x - dx, y - dy).
    auto offset = [&](int dx, int dy) { return -ptrdiff_t(dy) * stride - dx; };
    auto lifted = [&](int dx, int dy) { return int32_t(uint32_t(int32_t(k.rise[at(dx, dy)])) << 16); };
    // One segment: row dy's offsets with dx in dxLo..dxHi, dx and -dx as a
    // pair where the row spans both alike.
    auto segment = [&](int dy, int dxLo, int dxHi) {
        GatherKernel::Segment s;
        s.pairBegin = k.pairs.size();
        s.singleBegin = k.singles.size();
        s.row = dy + r;
        for (int dx = dxLo; dx <= dxHi; ++dx) {
            if (!k.reach[at(dx, dy)])
                continue;
            const bool mirrored = dx != 0 && -dx >= dxLo && -dx <= dxHi;
            if (mirrored && k.reach[at(-dx, dy)] && k.rise[at(-dx, dy)] == k.rise[at(dx, dy)]) {
                if (dx > 0)
                    k.pairs.push_back({offset(dx, dy), offset(-dx, dy), lifted(dx, dy)});
                continue;
            }
            k.singles.push_back({offset(dx, dy), lifted(dx, dy)});
        }
        s.pairEnd = k.pairs.size();
        s.singleEnd = k.singles.size();
        s.across = -ptrdiff_t(dy) * stride;
        s.firstDx = s.pairEnd > s.pairBegin ? int(s.across - k.pairs[s.pairBegin].a) : 0;
        s.run = s.pairEnd > s.pairBegin;
        for (size_t i = s.pairBegin; i < s.pairEnd; ++i) {
            const ptrdiff_t dx = s.firstDx + ptrdiff_t(i - s.pairBegin);
            s.run = s.run && k.pairs[i].a == s.across - dx && k.pairs[i].b == s.across + dx;
            k.pairRises.push_back(k.pairs[i].rise);
        }
        if (s.pairEnd > s.pairBegin || s.singleEnd > s.singleBegin)
            k.segments.push_back(s);
    };
    segment(0, 1, r);
    for (int dy = 1; dy <= r; ++dy)
        segment(dy, -r, r);
    k.before = k.segments.size();
    segment(0, -r, 0);
    for (int dy = -1; dy >= -r; --dy)
        segment(dy, -r, r);
    // Groups of four rows from the eighth row out on either side, each of
    // rows one after another and on one side of the output cell.
    constexpr int groupFrom = 8, groupRows = 4;
    for (size_t s = 0; s + groupRows <= k.segments.size();) {
        const auto side = [&](size_t i) { return i < k.before ? 1 : -1; };
        bool group = std::abs(k.segments[s].row - r) >= groupFrom;
        for (size_t i = s + 1; group && i < s + groupRows; ++i)
            group = side(i) == side(s) && k.segments[i].row == k.segments[i - 1].row + side(s);
        if (!group) {
            ++s;
            continue;
        }
        k.segments[s].groupEnd = s + groupRows;
        s += groupRows;
    }
    k.across.assign(size_t(n), GatherKernel::none);
    k.down.assign(size_t(n), GatherKernel::none);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            if (k.reach[size_t(j) * n + size_t(i)])
                k.across[size_t(i)] = std::max(k.across[size_t(i)], int32_t(k.rise[size_t(j) * n + size_t(i)]));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            if (k.reach[size_t(j) * n + size_t(i)])
                k.down[size_t(j)] =
                    std::max(k.down[size_t(j)], int32_t(k.rise[size_t(j) * n + size_t(i)]) - k.across[size_t(i)]);
    return true;
}

// The depth a cut must pass to be written: a cut-through cell never, a
// bare one the compile skim, any other its own depth.
inline int threshold(int c, int bare) { return c == -1 ? 32767 : c == 0 ? bare : c; }

// The gather's vectors stay in registers across the footprint. Only
// inlined functions pass them, so the note that their calling convention
// differs between targets is moot.
#pragma GCC diagnostic ignored "-Wpsabi"
// Column bounds are kept no lower than this: any bound below the smallest
// threshold (0) passes nothing over it alike, and with a row part (never
// below 1 - largestValue) added they stay within 16 bits.
constexpr int16_t lowestBound = -16384;
static_assert(lowestBound + 1 - largestValue > INT16_MIN);

// The gather's vectors by how many 32-bit lanes (H) one holds: sixteen
// where the processor has the widest registers, else eight, so that the
// compiler keeps them in registers (wider than the registers it keeps them
// in memory, which costs the gather several times its time). Ints: H cut
// values; Shorts: the 16-bit bounds of 2H cells; HalfShorts: H of them;
// Bytes: a comparison of 2H bounds narrowed.
template <int H>
struct Wide;
template <>
struct Wide<16>
{
    typedef int32_t Ints __attribute__((vector_size(64)));
    typedef unaligned::Ints16 IntsUnaligned;
    typedef int16_t Shorts __attribute__((vector_size(64)));
    typedef unaligned::Shorts32 ShortsUnaligned;
    typedef int16_t HalfShorts __attribute__((vector_size(32)));
    typedef int8_t Bytes __attribute__((vector_size(32)));
};
template <>
struct Wide<8>
{
    typedef int32_t Ints __attribute__((vector_size(32)));
    typedef unaligned::Ints8 IntsUnaligned;
    typedef int16_t Shorts __attribute__((vector_size(32)));
    typedef unaligned::Shorts16 ShortsUnaligned;
    typedef int16_t HalfShorts __attribute__((vector_size(16)));
    typedef int8_t Bytes __attribute__((vector_size(16)));
};

template <int H>
[[gnu::always_inline]] inline typename Wide<H>::Ints loadInts(const int32_t* p)
{
    return *reinterpret_cast<const typename Wide<H>::IntsUnaligned*>(p);
}
template <int H>
[[gnu::always_inline]] inline typename Wide<H>::Shorts loadBounds(const int16_t* p)
{
    return *reinterpret_cast<const typename Wide<H>::ShortsUnaligned*>(p);
}
template <class V>
[[gnu::always_inline]] inline V maxOf(const V& a, const V& b)
{
    return a > b ? a : b;
}

// Whether a 16-bit comparison of 2H cells has a lane set in its lower
// half and in its upper half, or anywhere: its lanes narrowed to bytes,
// read as words of eight and folded.
typedef uint64_t Words4 __attribute__((vector_size(32)));
typedef uint64_t Words2 __attribute__((vector_size(16)));
[[gnu::always_inline]] inline Words4 halfWords(const Wide<16>::Shorts& m)
{
    const Wide<16>::Bytes b = __builtin_convertvector(m, Wide<16>::Bytes);
    Words4 w;
    std::memcpy(&w, &b, sizeof w);
    return w | __builtin_shufflevector(w, w, 1, 0, 3, 2); // lanes 0 and 2: the halves
}
[[gnu::always_inline]] inline Words2 halfWords(const Wide<8>::Shorts& m)
{
    const Wide<8>::Bytes b = __builtin_convertvector(m, Wide<8>::Bytes);
    Words2 w;
    std::memcpy(&w, &b, sizeof w);
    return w;
}
template <int H>
[[gnu::always_inline]] inline void boundHalves(const typename Wide<H>::Shorts& m, bool& low, bool& high)
{
    const auto w = halfWords(m);
    low = w[0] != 0;
    high = w[H / 8] != 0;
}
template <int H>
[[gnu::always_inline]] inline bool anyBound(const typename Wide<H>::Shorts& m)
{
    auto w = halfWords(m);
    if constexpr (H == 16)
        w |= __builtin_shufflevector(w, w, 2, 3, 0, 1);
    else
        w |= __builtin_shufflevector(w, w, 1, 0);
    return w[0] != 0;
}

// A footprint row's bound over 2H cells: the column pass of its source row
// plus the row part of the rise.
template <int H>
[[gnu::always_inline]] inline typename Wide<H>::Shorts boundOfRow(const GatherKernel& k, const int16_t* bounds,
                                                                 ptrdiff_t boundStride, int row)
{
    return loadBounds<H>(bounds - row * boundStride) + int16_t(k.down[size_t(row)]);
}

// What a row's bound must pass over H lanes: the threshold and the cut
// gathered so far (a, less its window's last place) less one, narrowed to
// 16 bits. Both lie within them but for the cut's lowest value less one
// (-32769), below the threshold (16 bits, as the stamp takes only such):
// their larger needs no clamping.
template <int H>
[[gnu::always_inline]] inline typename Wide<H>::HalfShorts
narrowedLimit(const typename Wide<H>::Ints& floor, const typename Wide<H>::Ints& a, const typename Wide<H>::Ints& place)
{
    return __builtin_convertvector(maxOf(floor, ((a + place) >> 16) - 1), typename Wide<H>::HalfShorts);
}

// The limits of two halves side by side, as the bounds of 2H cells.
[[gnu::always_inline]] inline Wide<16>::Shorts joined(const Wide<16>::HalfShorts& a, const Wide<16>::HalfShorts& b)
{
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                   22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
}
[[gnu::always_inline]] inline Wide<8>::Shorts joined(const Wide<8>::HalfShorts& a, const Wide<8>::HalfShorts& b)
{
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// Splits H lane values (less their window's last place) into the cut and
// the offset of its source in the cell's window.
template <int H>
[[gnu::always_inline]] inline void splitLanes(const typename Wide<H>::Ints& v, int16_t* cut, uint16_t* at)
{
    using Half = typename Wide<H>::HalfShorts;
    const Half upper = __builtin_convertvector(v >> 16, Half);
    const Half lower = __builtin_convertvector(v, Half); // the low 16 bits of each lane
    std::memcpy(cut, &upper, sizeof upper);
    std::memcpy(at, &lower, sizeof lower);
}

// One segment's offsets over the lanes from src on (one half or both).
template <int Halves, int H>
[[gnu::always_inline]] inline void gatherSegment(const GatherKernel& k, const GatherKernel::Segment& seg,
                                                 const int32_t* src, typename Wide<H>::Ints& a0,
                                                 typename Wide<H>::Ints& a1)
{
    if (seg.run) {
        const int32_t* rises = k.pairRises.data() + seg.pairBegin;
        const int32_t* p = src + seg.across - seg.firstDx;
        const int32_t* q = src + seg.across + seg.firstDx;
        for (ptrdiff_t i = 0, n = ptrdiff_t(seg.pairEnd - seg.pairBegin); i < n; ++i) {
            const int32_t rise = rises[i];
            a0 = maxOf(a0, maxOf(loadInts<H>(p - i), loadInts<H>(q + i)) + rise);
            if (Halves == 2)
                a1 = maxOf(a1, maxOf(loadInts<H>(p - i + H), loadInts<H>(q + i + H)) + rise);
        }
    }
    const GatherKernel::Pair* pairs = k.pairs.data();
    for (size_t i = seg.run ? seg.pairEnd : seg.pairBegin; i < seg.pairEnd; ++i) {
        const int32_t* p = src + pairs[i].a;
        const int32_t* q = src + pairs[i].b;
        const int32_t rise = pairs[i].rise;
        a0 = maxOf(a0, maxOf(loadInts<H>(p), loadInts<H>(q)) + rise);
        if (Halves == 2)
            a1 = maxOf(a1, maxOf(loadInts<H>(p + H), loadInts<H>(q + H)) + rise);
    }
    const GatherKernel::Single* singles = k.singles.data();
    for (size_t i = seg.singleBegin; i < seg.singleEnd; ++i) {
        const int32_t* p = src + singles[i].a;
        const int32_t rise = singles[i].rise;
        a0 = maxOf(a0, loadInts<H>(p) + rise);
        if (Halves == 2)
            a1 = maxOf(a1, loadInts<H>(p + H) + rise);
    }
}

// The gather of 2H output cells (at band value `at` on): the largest
// value of all sources and of those before each cell, split into the cut
// and which offset of the cell's window its source sits at (the place
// `last` of the window's last cell less the source's place).
//
// With bounds (per footprint row j = dy + r the column pass of its source
// row at the cells, at bounds - j * boundStride; per lane the threshold,
// floor), a footprint row is passed over when it can change no lane: its
// bound passes neither the lane's threshold (a cut no deeper is never
// written, nor does it make the cell's source held by another) nor the cut
// gathered so far (a row reaching no deeper cannot change the maximum, nor
// tie with it). Where the gathered cut is no deeper than the threshold it
// may then be too shallow, which no reader of it can tell.
template <int H>
[[gnu::always_inline]] inline void gatherCells(const GatherKernel& k, const int32_t* at, int32_t last,
                                               const int16_t* bounds, ptrdiff_t boundStride, const int32_t* floor,
                                               int16_t* __restrict best, uint16_t* __restrict bestAt,
                                               int16_t* __restrict early, uint16_t* __restrict earlyAt)
{
    using Ints = typename Wide<H>::Ints;
    using Shorts = typename Wide<H>::Shorts;
    Ints step;
    for (int l = 0; l < H; ++l)
        step[l] = l;
    const Ints place0 = step + last, place1 = place0 + H;
    const Ints lowest = step * 0 + INT32_MIN;
    Ints a0 = lowest, a1 = lowest;
    Ints f0 = lowest, f1 = lowest;
    if (bounds) {
        f0 = loadInts<H>(floor);
        f1 = loadInts<H>(floor + H);
    }
    auto splitAll = [&](int16_t* cut, uint16_t* where) {
        splitLanes<H>(a0 + place0, cut, where);
        splitLanes<H>(a1 + place1, cut + H, where + H);
    };
    // What a row's bound must pass, per lane on 16 bits (where all bounds
    // lie, so that one comparison tests all 2H lanes): the threshold and the
    // cut gathered so far less one, narrowed again after each row gathered.
    Shorts limit{};
    auto narrowLimit = [&] { limit = joined(narrowedLimit<H>(f0, a0, place0), narrowedLimit<H>(f1, a1, place1)); };
    if (bounds)
        narrowLimit();
    const size_t count = k.segments.size();
    for (size_t s = 0; s < count; ++s) {
        const GatherKernel::Segment& seg = k.segments[s];
        if (s == k.before)
            splitAll(early, earlyAt);
        // Which half of the lanes the row may change (both without bounds).
        bool low = true, high = true;
        if (bounds) {
            if (seg.groupEnd) {
                Shorts most = boundOfRow<H>(k, bounds, boundStride, seg.row);
                for (size_t g = s + 1; g < seg.groupEnd; ++g)
                    most = maxOf(most, boundOfRow<H>(k, bounds, boundStride, k.segments[g].row));
                if (!anyBound<H>(most > limit)) {
                    s = seg.groupEnd - 1;
                    continue;
                }
            }
            boundHalves<H>(boundOfRow<H>(k, bounds, boundStride, seg.row) > limit, low, high);
        }
        if (low && high)
            gatherSegment<2, H>(k, seg, at, a0, a1);
        else if (low)
            gatherSegment<1, H>(k, seg, at, a0, a1);
        else if (high)
            gatherSegment<1, H>(k, seg, at + H, a1, a0);
        if (bounds && (low || high))
            narrowLimit();
    }
    splitAll(best, bestAt);
    if (k.before == count)
        for (int l = 0; l < 2 * H; ++l) {
            early[l] = best[l];
            earlyAt[l] = bestAt[l];
        }
}

// A function F::run<H> built for each level of vector registers, and the
// one for the widest the processor has (or the widest of eight lanes)
// picked at run time: H = 16 where its registers hold sixteen 32-bit
// lanes, else 8.
template <class F, class R, class... A>
R atPlainLevel(A... a)
{
    return F::template run<8>(a...);
}
#ifdef QEL_VECTOR_LEVELS
template <class F, class R, class... A>
__attribute__((target("arch=x86-64-v3"))) R atLevel3(A... a)
{
    return F::template run<8>(a...);
}
template <class F, class R, class... A>
__attribute__((target("arch=x86-64-v4"))) R atLevel4(A... a)
{
    return F::template run<16>(a...);
}
#endif
template <class F, class R, class... A>
R (*atWidestLevel(bool sixteen))(A...)
{
#ifdef QEL_VECTOR_LEVELS
    if (sixteen && __builtin_cpu_supports("x86-64-v4"))
        return atLevel4<F, R, A...>;
    if (__builtin_cpu_supports("x86-64-v3"))
        return atLevel3<F, R, A...>;
#endif
    return atPlainLevel<F, R, A...>;
}

// The gather of a block of `lanes` cells, as gatherCells: in one call
// where the registers hold sixteen lanes, else in halves one after the
// other (all the block's arguments lie lane by lane).
struct GatherBlock
{
    template <int H>
    [[gnu::always_inline]] static void run(const GatherKernel* k, const int32_t* at, int32_t last,
                                           const int16_t* bounds, ptrdiff_t boundStride, const int32_t* floor,
                                           int16_t* best, uint16_t* bestAt, int16_t* early, uint16_t* earlyAt)
    {
        for (int o = 0; o < lanes; o += 2 * H)
            gatherCells<H>(*k, at + o, last + o, bounds ? bounds + o : nullptr, boundStride, floor + o, best + o,
                           bestAt + o, early + o, earlyAt + o);
    }
};

// One row of band values: a source's depth in the upper half less its
// place, no source (a bare or cut-through cell, or one a fixed carving
// owns: fixed[owner], owners past the table counting as owner 0) noSource.
// Returns which the row held: 1 a carved cell of a fixed carving, 2 a
// source. With at most 64 owners their fixed ones are bits of a mask,
// which vector lanes take (a table they would look up one by one).
QEL_VECTOR_CLONES int sourceValues(const int16_t* __restrict d, const uint16_t* __restrict o,
                                   const int32_t* __restrict fixed, uint32_t fixedCount, int n, int32_t place,
                                   int32_t* __restrict out)
{
    int32_t anyFixed = 0, anySource = 0;
    if (fixedCount <= 64) {
        uint32_t low = 0, high = 0;
        for (uint32_t i = 0; i < fixedCount; ++i)
            (i < 32 ? low : high) |= fixed[i] ? 1u << (i & 31) : 0u;
        for (int c = 0; c < n; ++c) {
            const uint32_t owner = o[c] < fixedCount ? o[c] : 0u;
            const int32_t isFixed = int32_t(((owner < 32 ? low : high) >> (owner & 31)) & 1u);
            const int32_t carved = d[c] > 0;
            const int32_t source = carved & (isFixed ^ 1);
            anyFixed |= carved & isFixed;
            anySource |= source;
            out[c] = int32_t(uint32_t(source ? int32_t(d[c]) : noSource) << 16) - (place + c);
        }
    } else {
        for (int c = 0; c < n; ++c) {
            const uint32_t owner = o[c] < fixedCount ? o[c] : 0u;
            const bool source = (d[c] > 0) & (fixed[owner] == 0);
            anyFixed |= (d[c] > 0) & (fixed[owner] != 0);
            anySource |= source;
            out[c] = int32_t(uint32_t(source ? int32_t(d[c]) : noSource) << 16) - (place + c);
        }
    }
    return (anyFixed != 0 ? 1 : 0) | (anySource != 0 ? 2 : 0);
}

// One row of a fixed carving's source's cuts (rise, reached: the
// footprint's row, reached -1 where it reaches) over cells (best, bestAt)
// whose windows hold that source at offset `at` + i: where its cut is
// deeper, or as deep and the source earlier in raster order (a larger
// offset), it becomes the cell's.
QEL_VECTOR_CLONES void cutRow(const int16_t* __restrict rise, const int16_t* __restrict reached, int n, int depth,
                              int at, int16_t* __restrict best, uint16_t* __restrict bestAt)
{
    // On 16-bit lanes: a cut (the depth less a rise of at most 0) and an
    // offset (below 65536) both fit.
    const int16_t d = int16_t(depth);
    for (int i = 0; i < n; ++i) {
        const int16_t c = int16_t(d + rise[i]);
        const uint16_t where = uint16_t(at + i);
        const bool deeper = reached[i] != 0 && (c > best[i] || (c == best[i] && where > bestAt[i]));
        best[i] = deeper ? c : best[i];
        bestAt[i] = deeper ? where : bestAt[i];
    }
}

// n band values taken `add` places on (to[i] = from[i] + add).
QEL_VECTOR_CLONES void shiftedValues(const int32_t* __restrict from, size_t n, int32_t add, int32_t* __restrict to)
{
    for (size_t i = 0; i < n; ++i)
        to[i] = int32_t(uint32_t(from[i]) + uint32_t(add));
}

// The same for columns or rows outside the region.
QEL_VECTOR_CLONES void noSources(int n, int32_t place, int32_t* __restrict out)
{
    for (int c = 0; c < n; ++c)
        out[c] = int32_t(uint32_t(noSource) << 16) - (place + c);
}

// The column pass of the bound: per output cell of a row of band values
// (from the r-th value on) the largest source depth plus the column part
// of the rise. A band value's upper half is its source's depth or up to two
// less (the place, below 2^17, borrows from it): the place (of the row's
// first value: `place`) is added back, since a bound one or two too high
// lets through a good share of the rows the gather would pass over.
// n is taken in blocks of `lanes` (values read up to the block's end plus
// 2r, written up to its end: the caller pads); the column bounds kept no
// lower than lowestBound. columns / reaches: the footprint's columns dx + r
// it reaches and their column parts.
struct BoundAcross
{
    template <int H>
    [[gnu::always_inline]] static void run(const int32_t* __restrict values, const int* __restrict columns,
                                           const int16_t* __restrict reaches, int count, int r, int n,
                                           int32_t place, int16_t* __restrict out, int16_t* __restrict depths)
    {
        // A depth (at least noSource) plus a column part (at least
        // 1 - largestValue) stays within 16 bits.
        static_assert(noSource + 1 - largestValue > INT16_MIN);
        using Bounds = typename Wide<H>::Shorts;
        const int blocks = (n + lanes - 1) / lanes;
        for (int c = 0; c < blocks * lanes + 2 * r; ++c)
            depths[c] = int16_t(int32_t(uint32_t(values[c]) + uint32_t(place + c)) >> 16);
        Bounds floorBound;
        for (int l = 0; l < 2 * H; ++l)
            floorBound[l] = lowestBound;
        for (int o = 0; o < blocks * lanes; o += 2 * H) {
            Bounds most = floorBound;
            for (int j = 0; j < count; ++j)
                most = maxOf(most, loadBounds<H>(depths + o + columns[j]) + reaches[j]);
            *reinterpret_cast<typename Wide<H>::ShortsUnaligned*>(out + o) = most;
        }
    }
};

// The row pass: whether any cell of the block (n cells) may be cut deeper
// than its threshold, from the column passes of its rows (footprint row
// dy + r at rows - (dy + r) * stride) and the row part of the rise; and per
// lane the threshold (floor; lanes past n never cut).
template <int H>
[[gnu::always_inline]] inline bool cellsMayCut(const int16_t* rows, ptrdiff_t stride, const int32_t* down, int r,
                                               const int32_t* floor)
{
    using Bounds = typename Wide<H>::Shorts;
    Bounds bound, limit;
    for (int l = 0; l < 2 * H; ++l) {
        bound[l] = INT16_MIN;
        limit[l] = int16_t(floor[l]);
    }
    auto take = [&](int dyLo, int dyHi) {
        for (int dy = dyLo; dy <= dyHi; ++dy) {
            const int32_t d = down[dy + r];
            if (d == GatherKernel::none)
                continue;
            bound = maxOf(bound, loadBounds<H>(rows - (dy + r) * stride) + int16_t(d));
        }
    };
    // The nearest rows first: most blocks that are cut at all are cut from
    // them, and need no more.
    const int near = std::min(r, 4);
    take(-near, near);
    if (anyBound<H>(bound > limit))
        return true;
    take(-r, -near - 1);
    take(near + 1, r);
    return anyBound<H>(bound > limit);
}
struct MayCut
{
    template <int H>
    [[gnu::always_inline]] static bool run(const int16_t* rows, ptrdiff_t stride, const int32_t* down, int r, int n,
                                           const int16_t* depth, int bare, int32_t* floor)
    {
        for (int l = 0; l < lanes; ++l)
            floor[l] = l < n ? threshold(depth[l], bare) : 32767;
        for (int o = 0; o < lanes; o += 2 * H)
            if (cellsMayCut<H>(rows + o, stride, down, r, floor + o))
                return true;
        return false;
    }
};

// Which of a block's `lanes` cells are cut deeper than their thresholds
// (best: the deepest cuts, depth: the cells' own depths), a bit per cell;
// most blocks are cut nowhere.
static_assert(lanes == 32);
QEL_VECTOR_CLONES uint32_t writtenCells(const int16_t* __restrict best, const int16_t* __restrict depth, int bare)
{
    uint32_t cells = 0;
    for (int l = 0; l < lanes; ++l) {
        const int d = depth[l];
        const int limit = d == -1 ? 32767 : d == 0 ? bare : d;
        cells |= uint32_t((best[l] > noSource) & (best[l] > limit)) << l;
    }
    return cells;
}

// The owners of a block's `lanes` cells copied to held (what each source
// holds unless an earlier source cut it), and which of its sources an
// earlier source cut, a bit per cell (early: the deepest cuts before each
// cell).
QEL_VECTOR_CLONES uint32_t cutBefore(const int16_t* __restrict early, const int16_t* __restrict depth,
                                     const uint16_t* __restrict owner, uint16_t* __restrict held)
{
    uint32_t cells = 0;
    for (int l = 0; l < lanes; ++l) {
        held[l] = owner[l];
        cells |= uint32_t((depth[l] > 0) & (early[l] > depth[l])) << l;
    }
    return cells;
}

// How many map rows ahead of the one made into band values their cells
// are asked for, and asking for the cells from p on (bytes long).
constexpr int rowsAhead = 2;
void fetchAhead(const void* p, int bytes)
{
    for (int b = 0; b < bytes; b += 64)
        __builtin_prefetch(static_cast<const char*>(p) + b);
}

// The gather's vector functions at one level of registers.
struct AtLevel
{
    void (*gather)(const GatherKernel*, const int32_t*, int32_t, const int16_t*, ptrdiff_t, const int32_t*, int16_t*,
                   uint16_t*, int16_t*, uint16_t*);
    void (*boundAcross)(const int32_t*, const int*, const int16_t*, int, int, int, int32_t, int16_t*, int16_t*);
    bool (*mayCut)(const int16_t*, ptrdiff_t, const int32_t*, int, int, const int16_t*, int, int32_t*);
};
// The widest level the processor has, or the widest of eight lanes.
AtLevel atLevel(bool sixteen)
{
    AtLevel at;
    at.gather = atWidestLevel<GatherBlock, void, const GatherKernel*, const int32_t*, int32_t, const int16_t*,
                              ptrdiff_t, const int32_t*, int16_t*, uint16_t*, int16_t*, uint16_t*>(sixteen);
    at.boundAcross = atWidestLevel<BoundAcross, void, const int32_t*, const int*, const int16_t*, int, int, int,
                                   int32_t, int16_t*, int16_t*>(sixteen);
    at.mayCut = atWidestLevel<MayCut, bool, const int16_t*, ptrdiff_t, const int32_t*, int, int, const int16_t*, int,
                              int32_t*>(sixteen);
    return at;
}
// Whether the gather was asked to keep to eight lanes.
std::atomic<bool> narrowLanesAsked{false};

// How many threads a stamp gathers on (0: one per core the machine has).
std::atomic<int> stampThreadsAsked{0};

int stampThreads()
{
    const int asked = stampThreadsAsked.load(std::memory_order_relaxed);
    return asked > 0 ? asked : QelParallel::threads();
}

// What a stamp works in, kept for the next stamp: the ring of cuts and
// owners and the strips' band values, which are large enough that taking
// fresh memory each time costs more than a small stamp. One set is kept;
// a stamp that finds it taken works in its own.
struct Workspace
{
    std::vector<int16_t> best, early;
    std::vector<uint16_t> bestAt, earlyAt, held;
    struct Strip
    {
        std::vector<int32_t> values;
        std::vector<int16_t> columns;
        // Per row of values what its map row held (as sourceValues tells).
        std::vector<uint8_t> kinds;
        // How many of the band's rows of values before each hold a source.
        std::vector<int> sourceRows;
    };
    std::vector<Strip> strips;
};

std::mutex spareMutex;
std::unique_ptr<Workspace> spare;

std::unique_ptr<Workspace> takeWorkspace()
{
    std::lock_guard<std::mutex> lock(spareMutex);
    return spare ? std::move(spare) : std::make_unique<Workspace>();
}

void keepWorkspace(std::unique_ptr<Workspace> w)
{
    std::lock_guard<std::mutex> lock(spareMutex);
    spare = std::move(w);
}

} // namespace

void useBitStampNarrowLanes(bool narrow) { narrowLanesAsked.store(narrow, std::memory_order_relaxed); }

void useBitStampThreads(int threads) { stampThreadsAsked.store(std::max(0, threads), std::memory_order_relaxed); }

bool stampBitByGather(const FaceMaps& maps, int x0, int y0, int x1, int y1, const short* footprint, int r,
                      const std::vector<int>& table, int bare, BitApplyProgress* progress)
{
    // Thresholds (the skim among them) are compared on 16 bits.
    if (!footprint || r < 0 || table.empty() || bare < INT16_MIN || bare > INT16_MAX)
        return false;
    // A strip's columns and the footprint's rows must keep two sources of
    // one output's window within 65536 places of each other.
    const int stripWidth = std::min(256, ((65535 - 2 * r) / std::max(1, 2 * r) - 2 * r - lanes) / lanes * lanes);
    if (stripWidth < lanes)
        return false;
    const int vs = stripWidth + 2 * r + lanes; // band values per row
    GatherKernel k;
    if (!loadKernel(footprint, r, vs, k))
        return false;
    const int rw = x1 - x0, rh = y1 - y0;
    const int band = std::max(1, std::min(128, placeRange / vs - 2 * r));
    const int n = 2 * r + 1;
    // place / vs as a multiplication: exact for places below 2^18.
    const uint64_t inverse = ((uint64_t(1) << 40) + uint64_t(vs) - 1) / uint64_t(vs);

    // Per cell the deepest cut reaching it (noSource or below: none) and
    // where in the cell's window the first source cutting that deep sits,
    // over all sources and over those
    // before the cell in raster order, and per source the owner it held
    // when its turn came: on a ring of rows, from the oldest row not yet
    // written back to the last row gathered.
    const int strips = (rw + stripWidth - 1) / stripWidth;
    const int threads = std::min(strips, stampThreads());
    // Runs job(worker, item) for items 0..count - 1 side by side.
    auto forEach = [threads](int count, const std::function<void(int, int)>& job) {
        QelParallel::forEach(count, job, threads);
    };
    // A band is gathered before the owners of the last are followed, and
    // rows are written back a band later: the ring holds three bands and
    // the rows the footprint reaches around them.
    // The cuts of a fixed carving's source reach at most r rows past its
    // band, which must have been gathered by then (a band is at least r rows
    // high).
    if (band < r)
        return false;
    const int ringRows = 3 * band + 3 * r + 1;
    const size_t stride = size_t(rw) + lanes; // the last block of a row may run over
    const size_t ringCells = size_t(ringRows) * stride;
    std::unique_ptr<Workspace> work = takeWorkspace();
    struct Keep
    {
        std::unique_ptr<Workspace>& work;
        ~Keep() { keepWorkspace(std::move(work)); }
    } keep{work};
    for (auto* v : {&work->best, &work->early})
        v->resize(std::max(v->size(), ringCells));
    for (auto* v : {&work->bestAt, &work->earlyAt, &work->held})
        v->resize(std::max(v->size(), ringCells));
    int16_t* best = work->best.data();
    int16_t* early = work->early.data();
    uint16_t* bestAt = work->bestAt.data();
    uint16_t* earlyAt = work->earlyAt.data();
    uint16_t* held = work->held.data();
    auto slot = [&](int ry) { return size_t(ry % ringRows) * stride; };
    // Where the source at offset `at` of the window of cell rx (in ring row
    // ringRow) sits on the ring, without dividing.
    auto sourceSlot = [&](int rx, int ringRow, uint16_t at) {
        const int q = int((uint64_t(at) * inverse) >> 40);
        const int c = int(at) - q * vs;
        int row = ringRow + r - q;
        row += row < 0 ? ringRows : 0;
        row -= row >= ringRows ? ringRows : 0;
        return size_t(row) * stride + size_t(rx + r - c);
    };
    // Owners the stamp never changes or applies from.
    std::vector<int32_t> fixed(table.size());
    for (size_t i = 0; i < table.size(); ++i)
        fixed[i] = table[i] == 255;
    auto isFixed = [&](unsigned owner) { return fixed[owner < fixed.size() ? owner : 0]; };

    // Per row of the ring and strip of columns whether the strip's row is
    // quiet: no source reaches it, and no fixed carving's source cut it (a
    // cut clears it), so nothing is written back there and no owner is
    // followed there (its carved cells, if any, are fixed ones nothing made
    // active, whose owners are never read). Set by the gather.
    std::vector<uint8_t> quiet(size_t(ringRows) * size_t(strips), 0);
    auto quietAt = [&](int ringRow, int rx) -> uint8_t& {
        return quiet[size_t(ringRow) * size_t(strips) + size_t(rx / stripWidth)];
    };

    // Writing back what was cut in one row.
    auto writeRow = [&](int ry) {
        int16_t* d = maps.depth[y0 + ry] + x0;
        uint16_t* o = maps.owner[y0 + ry] + x0;
        const int ringRow = ry % ringRows;
        const size_t row = size_t(ringRow) * stride;
        auto write = [&](int rx) {
            const size_t at = row + size_t(rx);
            d[rx] = best[at];
            o[rx] = held[sourceSlot(rx, ringRow, bestAt[at])];
        };
        for (int b = 0; b < rw; b += lanes) {
            if (quietAt(ringRow, b))
                continue;
            if (b + lanes <= rw) {
                for (uint32_t cells = writtenCells(&best[row + size_t(b)], d + b, bare); cells; cells &= cells - 1)
                    write(b + std::countr_zero(cells));
                continue;
            }
            for (int rx = b; rx < rw; ++rx)
                if (best[row + size_t(rx)] > noSource && best[row + size_t(rx)] > threshold(d[rx], bare))
                    write(rx);
        }
    };

    // The gather, band by band and strip by strip. Band values: row i is
    // region row b0 - r + i, column c region column s0 - r + c, place
    // i * vs + c; a source's value is its depth in the upper half less its
    // place. Behind each band the owners are followed up to r rows short of
    // its end (a fixed carving's source may still cut that far ahead), and
    // rows are written back r rows behind that.
    // Blocks whose bound passes no threshold are not gathered: worth it
    // once the footprint outweighs the two passes of the bound.
    const bool bounded = r >= boundedRadius;
    static const AtLevel widest = atLevel(true), narrow = atLevel(false);
    const AtLevel& level = narrowLanesAsked.load(std::memory_order_relaxed) ? narrow : widest;
    const auto gatherLanes = level.gather;
    const auto boundAcross = level.boundAcross;
    const auto mayCut = level.mayCut;
    // The footprint's columns for the column pass: where in a row of
    // values each one's source sits from an output's, and its column part.
    std::vector<int> reachedColumns;
    std::vector<int16_t> columnParts;
    for (int dx = -r; dx <= r; ++dx)
        if (k.across[size_t(dx + r)] != GatherKernel::none) {
            reachedColumns.push_back(r - dx);
            columnParts.push_back(int16_t(k.across[size_t(dx + r)]));
        }
    // What one strip's gather of a band works in: the band values and their
    // column passes (in the workspace), made once, then read by the gathers
    // of its rows; and per thread a row of depths for the column pass and
    // the block's thresholds.
    struct Scratch
    {
        std::vector<int16_t> depths;
        int32_t floor[lanes];
    };
    // The strips of a band write apart (each its own columns of the ring,
    // the last one's overrun into the ring's padding), and so do the rows of
    // a strip, and all read only the maps' rows, which nothing writes
    // meanwhile: they may be gathered side by side.
    std::vector<Workspace::Strip>& stripValues = work->strips;
    if (stripValues.size() < size_t(strips))
        stripValues.resize(size_t(strips));
    for (int strip = 0; strip < strips; ++strip) {
        Workspace::Strip& sv = stripValues[size_t(strip)];
        // The column pass reads and writes up to a block past a row's end.
        const size_t values = size_t(band + 2 * r) * size_t(vs) + lanes;
        sv.values.resize(std::max(sv.values.size(), values));
        sv.kinds.resize(std::max(sv.kinds.size(), size_t(band + 2 * r)));
        if (bounded)
            sv.columns.resize(std::max(sv.columns.size(), values));
    }
    std::vector<Scratch> scratch(static_cast<size_t>(threads));
    for (Scratch& sc : scratch) {
        sc.depths.resize(size_t(vs) + lanes);
    }
    // Per band (this one and the next) and strip the carved cells of fixed
    // carvings, in raster order as region row and column.
    constexpr int bandsHeld = 2;
    std::vector<std::vector<std::pair<int, int>>> fixedSources(size_t(bandsHeld) * size_t(strips));
    auto fixedOf = [&](int b0, int strip) -> std::vector<std::pair<int, int>>& {
        return fixedSources[size_t(b0 / band % bandsHeld) * size_t(strips) + size_t(strip)];
    };
    auto prepareStrip = [&](Scratch& sc, int b0, int bh, int strip) {
        const int s0 = strip * stripWidth;
        Workspace::Strip& sv = stripValues[size_t(strip)];
        std::vector<int32_t>& values = sv.values;
        std::vector<uint8_t>& kinds = sv.kinds;
        std::vector<std::pair<int, int>>& fixedHere = fixedOf(b0, strip);
        fixedHere.clear();
        const int sw = std::min(stripWidth, rw - s0);
        // The band's first 2r rows are the last of the band before (of full
        // height), which this strip prepared last: their values are taken
        // `band` rows up (each place that much less), their column bounds
        // as they are.
        const int carried = b0 > 0 && band > 2 * r ? 2 * r : 0;
        if (carried) {
            shiftedValues(&values[size_t(band) * vs], size_t(carried) * vs, band * vs, values.data());
            std::copy_n(kinds.begin() + band, carried, kinds.begin());
            if (bounded)
                std::memmove(sv.columns.data(), &sv.columns[size_t(band) * vs],
                             (size_t(carried) * vs + lanes) * sizeof(int16_t));
        }
        for (int i = carried; i < bh + 2 * r; ++i) {
            const int ry = b0 - r + i;
            int32_t* v = &values[size_t(i) * vs];
            const int32_t place = i * vs;
            const int cLo = std::max(0, r - s0), cHi = std::min(sw + 2 * r, rw - s0 + r);
            kinds[size_t(i)] = 0;
            if (ry < 0 || ry >= rh || cLo >= cHi) {
                noSources(vs, place, v);
                continue;
            }
            noSources(cLo, place, v);
            const int16_t* d = maps.depth[y0 + ry] + x0;
            const uint16_t* o = maps.owner[y0 + ry] + x0;
            // A strip's share of a map row is short: the processor does not
            // fetch the next rows' ahead on its own.
            if (ry + rowsAhead < rh) {
                fetchAhead(maps.depth[y0 + ry + rowsAhead] + x0 + s0 - r + cLo, (cHi - cLo) * sizeof(int16_t));
                fetchAhead(maps.owner[y0 + ry + rowsAhead] + x0 + s0 - r + cLo, (cHi - cLo) * sizeof(uint16_t));
            }
            kinds[size_t(i)] = uint8_t(sourceValues(d + s0 - r + cLo, o + s0 - r + cLo, fixed.data(),
                                                    uint32_t(fixed.size()), cHi - cLo, place + cLo, v + cLo));
            noSources(vs - cHi, place + cHi, v + cHi);
        }
        std::vector<int>& sourceRows = sv.sourceRows;
        sourceRows.assign(size_t(bh + 2 * r + 1), 0);
        for (int i = 0; i < bh + 2 * r; ++i) {
            const int ry = b0 - r + i;
            sourceRows[size_t(i) + 1] = sourceRows[size_t(i)] + (kinds[size_t(i)] >> 1);
            if ((kinds[size_t(i)] & 1) && ry >= b0 && ry < b0 + bh) {
                const int16_t* d = maps.depth[y0 + ry] + x0;
                const uint16_t* o = maps.owner[y0 + ry] + x0;
                for (int rx = s0; rx < s0 + sw; ++rx)
                    if (d[rx] > 0 && isFixed(o[rx]))
                        fixedHere.emplace_back(ry, rx);
            }
        }
        // A row of no source passes nothing: its column bounds are the lowest.
        if (bounded) {
            const int blocks = (sw + lanes + lanes - 1) / lanes;
            for (int i = carried; i < bh + 2 * r; ++i) {
                int16_t* out = &stripValues[size_t(strip)].columns[size_t(i) * vs];
                if (sourceRows[size_t(i) + 1] == sourceRows[size_t(i)])
                    std::fill_n(out, blocks * lanes, lowestBound);
                else
                    boundAcross(&values[size_t(i) * vs], reachedColumns.data(), columnParts.data(),
                                int(reachedColumns.size()), r, sw + lanes, i * vs, out, sc.depths.data());
            }
        }
    };
    // Rows yoBegin..yoEnd - 1 of a band's strip, once prepared.
    auto gatherRows = [&](Scratch& sc, int b0, int strip, int yoBegin, int yoEnd) {
        const int s0 = strip * stripWidth;
        const std::vector<int32_t>& values = stripValues[size_t(strip)].values;
        const std::vector<int16_t>& columns = stripValues[size_t(strip)].columns;
        int32_t* floor = sc.floor;
        const int sw = std::min(stripWidth, rw - s0);
        const std::vector<int>& sourceRows = stripValues[size_t(strip)].sourceRows;
        for (int yo = yoBegin; yo < yoEnd; ++yo) {
            const int io = yo + r;
            const size_t row = slot(b0 + yo) + size_t(s0);
            const bool reached = sourceRows[size_t(io + r + 1)] != sourceRows[size_t(io - r)];
            quietAt((b0 + yo) % ringRows, s0) = !reached;
            // No source in reach of the row: nothing cuts it (its cuts are
            // set to none once a fixed carving's source cuts there).
            if (!reached)
                continue;
            const int16_t* depth = maps.depth[y0 + b0 + yo] + x0 + s0;
            for (int o = 0; o < sw; o += lanes) {
                const size_t at = row + size_t(o);
                // The column pass of the block's footprint row dy + r (source
                // row io - dy) at bounds - (dy + r) * vs.
                const int16_t* bounds = bounded ? &columns[size_t(io + r) * vs + size_t(o)] : nullptr;
                if (bounded) {
                    if (!mayCut(bounds, vs, k.down.data(), r, std::min(lanes, sw - o), depth + o, bare, floor)) {
                        std::fill_n(&best[at], lanes, int16_t(noSource));
                        std::fill_n(&early[at], lanes, int16_t(noSource));
                        continue;
                    }
                }
                // The latest place the window of the block's first cell holds.
                const int32_t last = (io + r) * vs + (o + 2 * r);
                gatherLanes(&k, &values[size_t(io) * vs + size_t(o + r)], last, bounds, vs, floor, &best[at],
                            &bestAt[at], &early[at], &earlyAt[at]);
            }
        }
    };
    // Rows of a strip gathered together: small enough that a strip of deep
    // cuts spreads over the threads.
    constexpr int gatherRowsPerItem = 16;

    // The sources of fixed carvings in one band that an earlier cut makes
    // active: their own cuts join the gathered ones, and for the cells
    // after them the earlier ones. Which are active depends only on the
    // cuts before them, so this comes before any owner is followed; the
    // cells it changes lie at most r rows after the band.
    // Joining a cut is taking the larger of (depth, offset in the cell's
    // window), in any order: so the sources the gathered cuts make active
    // join theirs side by side (by rows of the cells they reach), then
    // those that these make active, and so on; after a few such rounds the
    // rest are taken one by one in raster order. Which sources are active
    // depends only on the band's own rows, so their cuts past the band are
    // joined later, once the next band has been gathered.
    // A source's cuts over rows lo..hi of the cells it reaches:
    auto cutBy = [&](int rx, int ry, int lo, int hi) {
        const int E = maps.depth[y0 + ry][x0 + rx];
        const int dxLo = std::max(-r, -rx), dxHi = std::min(r, rw - 1 - rx);
        for (int dy = std::max({-r, -ry, lo - ry}), dyEnd = std::min({r, rh - 1 - ry, hi - ry}); dy <= dyEnd; ++dy) {
            const size_t off = size_t(dy + r) * n;
            const size_t t = slot(ry + dy) + size_t(rx);
            for (int c = rx + dxLo; c <= rx + dxHi; c = (c / stripWidth + 1) * stripWidth)
                if (uint8_t& q = quietAt((ry + dy) % ringRows, c)) {
                    const int s0 = c / stripWidth * stripWidth;
                    const int cells = (std::min(stripWidth, rw - s0) + lanes - 1) / lanes * lanes;
                    std::fill_n(&best[slot(ry + dy) + size_t(s0)], cells, int16_t(noSource));
                    std::fill_n(&early[slot(ry + dy) + size_t(s0)], cells, int16_t(noSource));
                    q = 0;
                }
            // The window of cell tx, ty holds this source at (dy + r) * vs + (dx + r).
            const int at = (dy + r) * vs + r;
            cutRow(&k.rise[off + size_t(dxLo + r)], &k.reached[off + size_t(dxLo + r)], dxHi - dxLo + 1, E, at + dxLo,
                   &best[t + size_t(dxLo)], &bestAt[t + size_t(dxLo)]);
            // Cells after it in raster order.
            const int afterLo = dy > 0 ? dxLo : std::max(dxLo, 1);
            if (dy >= 0 && afterLo <= dxHi)
                cutRow(&k.rise[off + size_t(afterLo + r)], &k.reached[off + size_t(afterLo + r)], dxHi - afterLo + 1, E,
                       at + afterLo, &early[t + size_t(afterLo)], &earlyAt[t + size_t(afterLo)]);
        }
    };
    constexpr int activeRounds = 3;
    // Rows of cells are cut in chunks of this many, side by side.
    constexpr int cutRows = 8;
    // Fewer fresh sources than this are cut on the calling thread alone:
    // waking the crew costs more than their cuts.
    constexpr int crewSources = 48;
    std::vector<std::vector<uint8_t>> fixedActive(static_cast<size_t>(strips));
    // The sources made active in the last round, and all of the band's.
    std::vector<std::pair<int, int>> fresh, joined;
    std::vector<int> fixedNext(static_cast<size_t>(strips));
    auto isCut = [&](int rx, int ry) {
        return !quietAt(ry % ringRows, rx) && early[slot(ry) + size_t(rx)] > maps.depth[y0 + ry][x0 + rx];
    };
    // The band's sources that the cuts so far make active and were not.
    auto findFresh = [&](int b0) {
        fresh.clear();
        for (int strip = 0; strip < strips; ++strip) {
            const std::vector<std::pair<int, int>>& list = fixedOf(b0, strip);
            std::vector<uint8_t>& active = fixedActive[size_t(strip)];
            for (size_t i = 0; i < list.size(); ++i)
                if (!active[i] && isCut(list[i].second, list[i].first)) {
                    active[i] = 1;
                    fresh.push_back(list[i]);
                }
        }
        joined.insert(joined.end(), fresh.begin(), fresh.end());
    };
    // The first round's sources: those the gathered cuts (and those of the
    // band before) make active.
    auto startFixed = [&](int b0) {
        for (int strip = 0; strip < strips; ++strip)
            fixedActive[size_t(strip)].assign(fixedOf(b0, strip).size(), 0);
        joined.clear();
        findFresh(b0);
    };
    // The cuts of `sources` over the rows of chunk `chunk` of lo..end - 1.
    auto cutChunks = [&](int lo, int end) { return lo < end ? (end - lo + cutRows - 1) / cutRows : 0; };
    auto cutChunk = [&](const std::vector<std::pair<int, int>>& sources, int lo, int end, int chunk) {
        const int from = lo + cutRows * chunk, to = std::min(end, from + cutRows) - 1;
        for (const auto& [ry, rx] : sources)
            if (ry + r >= from && ry - r <= to)
                cutBy(rx, ry, from, to);
    };
    // The rounds after the first (whose cuts over the band's rows and the r
    // before joined the gather of the next band), over the same rows.
    auto finishFixed = [&](int b0, int bh) {
        const int lo = std::max(0, b0 - r), end = b0 + bh;
        for (int round = 1; round < activeRounds; ++round) {
            findFresh(b0);
            if (fresh.empty())
                return;
            if (int(fresh.size()) >= crewSources)
                forEach(cutChunks(lo, end), [&](int, int chunk) { cutChunk(fresh, lo, end, chunk); });
            else
                for (const auto& [ry, rx] : fresh)
                    cutBy(rx, ry, lo, end - 1);
        }
        std::fill(fixedNext.begin(), fixedNext.end(), 0);
        for (int ry = b0; ry < b0 + bh; ++ry)
            for (int strip = 0; strip < strips; ++strip) {
                const std::vector<std::pair<int, int>>& list = fixedOf(b0, strip);
                std::vector<uint8_t>& active = fixedActive[size_t(strip)];
                for (int& i = fixedNext[size_t(strip)]; i < int(list.size()) && list[size_t(i)].first == ry; ++i)
                    if (!active[size_t(i)] && isCut(list[size_t(i)].second, ry)) {
                        active[size_t(i)] = 1;
                        joined.push_back(list[size_t(i)]);
                        cutBy(list[size_t(i)].second, ry, lo, end - 1);
                    }
            }
    };

    // The owners of one band's sources within one strip of columns, in
    // raster order, side by side with the other strips: a source held its
    // own owner when its turn came unless an earlier source had cut it,
    // then the owner that source held. That source sits earlier in raster
    // order and less than r rows up, and its owner is known where it sits
    // in an earlier band (followed before) or in this strip (followed
    // before it here); in another strip of this band it is found by walking
    // its chain of first cuts, which reads only what the gather (and the
    // fixed carvings' sources) wrote, up to one that is known or was not cut.
    // The walks are cut short once they grow long against the cells of the
    // strip (long chains running along the rows): the band is then followed
    // as one strip, which never walks.
    auto followStrip = [&](int b0, int bh, int s0, int s1) {
        int64_t walked = 0;
        const int64_t walkLimit = 8 * int64_t(s1 - s0) * bh;
        for (int ry = b0; ry < b0 + bh; ++ry) {
            const int16_t* d = maps.depth[y0 + ry] + x0;
            const uint16_t* o = maps.owner[y0 + ry] + x0;
            const int ringRow = ry % ringRows;
            const size_t row = size_t(ringRow) * stride;
            // The owner held by source rx, which an earlier source cut.
            auto follow = [&](int rx) {
                const size_t at = row + size_t(rx);
                int px = rx, py = ry, pr = ringRow;
                uint16_t from = earlyAt[at];
                for (;;) {
                    const int q = int((uint64_t(from) * inverse) >> 40);
                    const int c = int(from) - q * vs;
                    py += r - q;
                    px += r - c;
                    pr += r - q;
                    pr += pr < 0 ? ringRows : 0;
                    const size_t p = size_t(pr) * stride + size_t(px);
                    if (py < b0 || (px >= s0 && px < s1)) {
                        held[at] = held[p];
                        return true;
                    }
                    if (early[p] <= maps.depth[y0 + py][x0 + px]) {
                        held[at] = maps.owner[y0 + py][x0 + px];
                        return true;
                    }
                    if (++walked > walkLimit)
                        return false;
                    from = earlyAt[p];
                }
            };
            for (int b = s0; b < s1; b += lanes) {
                // Most blocks hold no source an earlier one cut.
                if (quietAt(ringRow, b))
                    continue;
                if (b + lanes <= s1) {
                    for (uint32_t cells = cutBefore(&early[row + size_t(b)], d + b, o + b, &held[row + size_t(b)]);
                         cells; cells &= cells - 1)
                        if (!follow(b + std::countr_zero(cells)))
                            return false;
                    continue;
                }
                for (int rx = b; rx < s1; ++rx) {
                    const int E = d[rx];
                    if (E <= 0)
                        continue;
                    held[row + size_t(rx)] = o[rx];
                    if (early[row + size_t(rx)] > E && !follow(rx))
                        return false;
                }
            }
        }
        return true;
    };

    // Band b0's gather in items: one per strip, prepared and gathered while
    // its values are fresh in the thread's cache, where the strips are many
    // against the threads (the rows written back fill in behind the last);
    // else one per rows of a strip prepared before.
    const bool wholeStrips = strips >= 4 * threads;
    auto bandHeight = [&](int b0) { return std::min(band, rh - b0); };
    auto gatherItems = [&](int b0) {
        return wholeStrips ? strips : strips * ((bandHeight(b0) + gatherRowsPerItem - 1) / gatherRowsPerItem);
    };
    auto gatherItem = [&](int worker, int b0, int item) {
        const int bh = bandHeight(b0);
        if (wholeStrips) {
            prepareStrip(scratch[size_t(worker)], b0, bh, item);
            gatherRows(scratch[size_t(worker)], b0, item, 0, bh);
            return;
        }
        const int chunks = (bh + gatherRowsPerItem - 1) / gatherRowsPerItem;
        const int yo = item % chunks * gatherRowsPerItem;
        gatherRows(scratch[size_t(worker)], b0, item / chunks, yo, std::min(bh, yo + gatherRowsPerItem));
    };
    auto prepareItems = [&](int b0) { return !wholeStrips && b0 < rh ? strips : 0; };
    auto prepareItem = [&](int worker, int b0, int strip) {
        prepareStrip(scratch[size_t(worker)], b0, bandHeight(b0), strip);
    };

    // Band by band, in steps whose items run side by side (each step's
    // largest items first, the small ones filling in behind), so that the
    // threads wait for each other three times a band:
    // - the next band gathered, beside the rows written back whose cuts
    //   and held owners are final (all but the last r of the band
    //   followed before; on one thread they are written right after it);
    // - this band's fixed carvings' sources made active;
    // - its owners followed strip by strip, beside the values of the band
    //   after the next prepared.
    // The gather writes only its band's rows of the ring and reads only
    // map rows nothing writes meanwhile, which the rows written back lie
    // before; the owners of a band read the ring's rows of this band and
    // the r before it (followed before) and write only their strip's held
    // owners; a band's values are prepared once the gather of the band
    // before has read its own.
    const int writeRows = threads > 1 ? 8 : rh; // rows written back per item
    auto writeItems = [&](int w0, int w1) { return (w1 - w0 + writeRows - 1) / writeRows; };
    auto writeItem = [&](int w0, int w1, int item) {
        for (int ry = w0 + item * writeRows, end = std::min(w1, ry + writeRows); ry < end; ++ry)
            writeRow(ry);
    };
    // Owners are followed in two strips per thread, at least 128 columns
    // wide: a source whose first cut came from another strip walks that
    // cut's chain, which in strips a few footprints wide cost more than
    // the narrow strips gained in spreading over two threads; the values
    // prepared beside them fill in behind.
    const int followWidth =
        threads > 1 ? std::max(128, (rw + 2 * threads * lanes - 1) / (2 * threads * lanes) * lanes) : rw;
    const int followStrips = (rw + followWidth - 1) / followWidth;
    std::vector<uint8_t> stripFollowed(static_cast<size_t>(followStrips));
    forEach(prepareItems(0), [&](int worker, int strip) { prepareItem(worker, 0, strip); });
    forEach(gatherItems(0), [&](int worker, int item) { gatherItem(worker, 0, item); });
    forEach(prepareItems(band), [&](int worker, int strip) { prepareItem(worker, band, strip); });
    int written = 0;
    for (int b0 = 0; b0 < rh; b0 += band) {
        if (progress) {
            if (!progress->keepGoing()) {
                progress->atRow(y1);
                return true;
            }
            progress->atRow(y0 + b0);
        }
        const int bh = bandHeight(b0), next = b0 + bh;
        const int gathers = next < rh ? gatherItems(next) : 0;
        const int w0 = written, w1 = std::max(written, b0 - r);
        // The first round of this band's fixed carvings' sources cut the
        // band's rows and the r before it, which the gather and the rows
        // written back do not touch.
        startFixed(b0);
        const int fixedLo = std::max(0, b0 - r);
        const int cuts = fresh.empty() ? 0 : cutChunks(fixedLo, next);
        forEach(cuts + gathers + writeItems(w0, w1), [&](int worker, int item) {
            if (item < cuts)
                cutChunk(fresh, fixedLo, next, item);
            else if (item < cuts + gathers)
                gatherItem(worker, next, item - cuts);
            else
                writeItem(w0, w1, item - cuts - gathers);
        });
        written = w1;
        if (!fresh.empty())
            finishFixed(b0, bh);
        // The active sources' cuts past the band join the next band's
        // gathered ones beside the owners followed, which read only the
        // band's rows and those before.
        const int pastEnd = std::min(rh, next + r);
        const int pastCuts = joined.empty() ? 0 : cutChunks(next, pastEnd);
        const int after = next + band, prepares = prepareItems(after);
        forEach(pastCuts + prepares + followStrips, [&](int worker, int item) {
            if (item < pastCuts) {
                cutChunk(joined, next, pastEnd, item);
                return;
            }
            item -= pastCuts;
            if (item >= followStrips) {
                prepareItem(worker, after, item - followStrips);
                return;
            }
            const int strip = item, s0 = strip * followWidth;
            stripFollowed[size_t(strip)] = followStrip(b0, bh, s0, std::min(rw, s0 + followWidth));
        });
        if (std::find(stripFollowed.begin(), stripFollowed.end(), 0) != stripFollowed.end())
            followStrip(b0, bh, 0, rw);
        // Alone, the rows are written back while what they read is fresh.
        if (threads == 1) {
            const int end = next == rh ? rh : next - r;
            writeItem(written, end, 0);
            written = end;
        }
    }
    forEach(writeItems(written, rh), [&](int, int item) { writeItem(written, rh, item); });
    if (progress)
        progress->atRow(y1);
    return true;
}
