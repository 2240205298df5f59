#include "model/render/GatherLanes.h"
#include "model/render/UnalignedVectors.h"
#include "foundation/runtime/VectorState.h"
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace gather {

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

// The gather's vectors stay in registers across the footprint. Only
// inlined functions pass them, so the note that their calling convention
// differs between targets is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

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

// A row of band values holding no source: columns or rows outside the
// region.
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

} // namespace gather
