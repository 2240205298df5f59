// The depth search of a bit: per carved cell the deepest depth at which the
// bit gouges no more than the owners about it allow (Optimize, Fit), found
// by bisection over the volumes the bit leaves and gouges under its
// footprint, with most cells decided before any bisection.
#include "model/render/BitApply.h"
#include "model/render/BitApplyParts.h"
#include "model/render/MapOps.h"
#include "model/render/RowRing.h"
#include "foundation/runtime/VectorState.h"
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace bitapply;

namespace {

// The most offsets a search keeps gathered at once (at least a footprint row).
constexpr size_t searchBuffer = 1 << 16;
static_assert(searchBuffer >= 2 * Bit::maxFootprintRadius + 1);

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

// One search over the rows of a region: per starting cell the depth a bare
// cell counts as (d) and its owner's level, and within r cells of each the
// smallest level of a cell whose owner limits gouging (with each footprint
// row's smallest value, a cell whose bit reaches none of them at its own
// depth stays as it is), all on a ring of the 2r + 2 rows around the
// current one, each filled before anything can have written it; per cell
// of the current row whether it is a source that passes its search limit.
// A searched cell reads only starting depths and owners and writes only
// its own depth.
class DepthSearch
{
public:
    DepthSearch(const FaceMaps& maps, int x0, int y0, int x1, int y1, const Footprint& fp, Bit* bit,
                const std::vector<int>& table, int d, int firstRow);
    void searchRow(int j);

private:
    int entry(unsigned owner) const { return owner < m_table.size() ? m_table[owner] : m_table[0]; }
    void setUpOffsets();
    void setUpWholeRows();
    void setUpQuickShape();
    // The starting rows up to `last` copied, with their levels.
    void fillTo(int last);
    void findCandidates(int j, const int16_t* E0);
    // The deepest allowed depth of cell k, E deep, in row j: false where
    // the bit has no offset over the face.
    bool deepestAt(int k, int E, int& deepest);
    bool measuredWhole(int k, int E, int& deepest);
    void gatherOffsets(int k, int E, int t, int64_t& good, int64_t& bad, int& m);
    void addGathered(int E, int t, int64_t& good, int64_t& bad, int& m) const;
    const int16_t* startOf(int row) const { return &m_start[m_ring.slot(row)] - m_x0; }
    const int* levelsOf(int row) const { return &m_levels[m_ring.slot(row)] - m_x0; }
    const int* entriesOf(int row) const { return &m_entries[m_ring.slot(row)] - m_x0; }
    const int* guardedOf(int row) const { return &m_guarded[m_ring.slot(row)] - m_x0; }

    // Every offset the bit reaches, row by row.
    struct SearchOffset
    {
        size_t row;
        int dx, v;
    };

    const FaceMaps& m_maps;
    const int m_x0, m_y0, m_x1, m_y1, m_rw, m_r;
    const Footprint& m_fp;
    Bit* const m_bit;
    const std::vector<int>& m_table;
    const int m_d;
    const RowRing m_ring;
    std::vector<int16_t> m_start;
    std::vector<int> m_levels, m_entries, m_guarded, m_limiting, m_scratch;
    // Per footprint row its smallest value, and whether the bit reaches
    // every cell of its span.
    std::vector<int> m_rowLeast;
    std::vector<char> m_denseRow;
    std::vector<SearchOffset> m_flat;
    // No level plus v passes this in size.
    int64_t m_spread = 0;
    // The offsets gathered for a cell (at most searchBuffer at once).
    std::vector<int> m_qs, m_es;
    int m_gathered = 0;
    bool m_fits = true;
    std::vector<uint8_t> m_candidates;
    std::vector<const int*> m_limitRows;
    std::vector<int> m_limitLeast;
    // The footprint's values row by row, each row padded to whole blocks of
    // sumLanes, and where the bit reaches (-1): for measuring a cell whose
    // footprint lies over the face without gathering it.
    std::vector<int> m_wholeRows, m_wholeReach;
    int m_wholeWidth = 0;
    // The cells that keep their depth, decided a block at a time (see
    // keepDepthsAtOnce).
    std::unique_ptr<QuickShape> m_shape;
    std::vector<int> m_quickScratch;
    // Per footprint row dy + r of the current row: its rows of levels, owner
    // levels and guarded levels, and the rows it reaches.
    std::vector<const int*> m_lRows, m_eRows, m_gRows;
    int m_dyLo = 0, m_dyHi = 0;
    int m_filled;
    // The cells searched in turn cut alike: the last drop is the guess of
    // the search of a whole footprint.
    int m_lastDrop = 1;
};

DepthSearch::DepthSearch(const FaceMaps& maps, int x0, int y0, int x1, int y1, const Footprint& fp, Bit* bit,
                         const std::vector<int>& table, int d, int firstRow)
    : m_maps(maps), m_x0(x0), m_y0(y0), m_x1(x1), m_y1(y1), m_rw(x1 - x0), m_r(fp.r), m_fp(fp), m_bit(bit),
      m_table(table), m_d(d), m_ring(2 * fp.r + 2, size_t(x1 - x0)), m_start(m_ring.cells()),
      m_filled(std::max(y0, firstRow - fp.r))
{
    const size_t rows = size_t(2 * m_r + 1);
    // Read up to sumLanes columns past the last row's end (see keepDepthsAtOnce).
    m_levels.resize(m_ring.cells() + sumLanes);
    m_entries.resize(m_ring.cells() + sumLanes);
    m_guarded.resize(m_ring.cells());
    m_limiting.resize(size_t(m_rw));
    m_candidates.resize(size_t(m_rw));
    m_limitRows.resize(rows);
    m_limitLeast.resize(rows);
    m_lRows.resize(rows);
    m_eRows.resize(rows);
    m_gRows.resize(rows);
    setUpWholeRows();
    setUpOffsets();
    setUpQuickShape();
}

void DepthSearch::setUpWholeRows()
{
    const int r = m_r, n = 2 * r + 1;
    m_wholeWidth = (2 * r + 1 + sumLanes - 1) / sumLanes * sumLanes;
    m_wholeRows.assign(size_t(n) * size_t(m_wholeWidth), 0);
    m_wholeReach.assign(m_wholeRows.size(), 0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            if (const int v = m_fp.data[size_t(j) * n + size_t(i)]) {
                m_wholeRows[size_t(j) * m_wholeWidth + size_t(i)] = v;
                m_wholeReach[size_t(j) * m_wholeWidth + size_t(i)] = -1;
            }
}

void DepthSearch::setUpOffsets()
{
    const int r = m_r;
    const Footprint& fp = m_fp;
    m_rowLeast.assign(size_t(2 * r + 1), std::numeric_limits<int>::max());
    m_denseRow.assign(size_t(2 * r + 1), 1);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = fp.lo[size_t(dy + r)] - r; dx <= fp.hi[size_t(dy + r)] - r; ++dx) {
            const int v = fp.at(dx, dy);
            if (v)
                m_rowLeast[size_t(dy + r)] = std::min(m_rowLeast[size_t(dy + r)], v);
            else
                m_denseRow[size_t(dy + r)] = 0;
        }
    m_spread = std::max<int64_t>(32768, std::abs(int64_t(m_d)));
    int most = 0;
    for (int i = 0; i < (2 * r + 1) * (2 * r + 1); ++i)
        most = std::max(most, std::abs(int(fp.data[i])));
    m_spread += most;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = fp.lo[size_t(dy + r)] - r; dx <= fp.hi[size_t(dy + r)] - r; ++dx)
            if (const int v = fp.at(dx, dy))
                m_flat.push_back({size_t(dy + r), dx, v});
    m_qs.resize(std::min(size_t(2 * r + 1) * size_t(2 * r + 1), searchBuffer));
    m_es.resize(m_qs.size());
}

void DepthSearch::setUpQuickShape()
{
    // Only where some owner's level allows it and the sums stay within 32
    // bits.
    if (!m_flat.empty() && int64_t(m_flat.size()) * (m_spread + 32768) < int64_t(INT32_MAX)
        && std::any_of(m_table.begin(), m_table.end(), [](int l) { return l > 0 && l <= quickLevel; })) {
        m_shape = std::make_unique<QuickShape>(m_fp);
        m_quickScratch.resize(size_t(m_shape->groupLo.size() + 1) * size_t(m_shape->chunks() * sumLanes));
    }
}

void DepthSearch::fillTo(int last)
{
    for (; m_filled <= last && m_filled < m_y1; ++m_filled) {
        const size_t at = m_ring.slot(m_filled);
        int16_t* to = &m_start[at];
        std::memcpy(to, m_maps.depth[m_filled] + m_x0, size_t(m_rw) * 2);
        levelRow(to, m_maps.owner[m_filled] + m_x0, m_rw, m_d, m_table.data(), uint32_t(m_table.size()),
                 &m_levels[at], &m_entries[at], m_limiting.data());
        windowMinBy(m_rw, m_r, m_r, [&](int i) { return m_limiting[size_t(i)]; }, &m_guarded[at], m_scratch);
    }
}

// The cells the search may deepen, found on vector lanes first, less those
// that keep their depth, found a block at a time.
void DepthSearch::findCandidates(int j, const int16_t* E0)
{
    const int r = m_r;
    int rows = 0;
    for (int dy = m_dyLo; dy <= m_dyHi; ++dy)
        if (m_rowLeast[size_t(dy + r)] < limitPast) {
            m_limitRows[size_t(rows)] = m_gRows[size_t(dy + r)] + m_x0;
            m_limitLeast[size_t(rows++)] = m_rowLeast[size_t(dy + r)];
        }
    searchCandidates(E0 + m_x0, entriesOf(j) + m_x0, m_limitRows.data(), m_limitLeast.data(), rows, m_rw,
                     m_candidates.data());
    static_assert(quickBlock == 16);
    if (m_shape && m_dyLo == -r && m_dyHi == r)
        for (int k0 = m_x0 + r; k0 + quickBlock + r <= m_x1; k0 += quickBlock)
            if (anyOf16(&m_candidates[size_t(k0 - m_x0)]))
                keepDepthsAtOnce(*m_shape, m_lRows.data(), m_eRows.data(), k0, E0 + k0,
                                 &m_candidates[size_t(k0 - m_x0)], m_quickScratch.data());
}

void DepthSearch::searchRow(int j)
{
    const int r = m_r;
    fillTo(j + r);
    const int16_t* E0 = startOf(j);
    const uint16_t* ownRow = m_maps.owner[j];
    m_dyLo = std::max(-r, m_y0 - j);
    m_dyHi = std::min(r, m_y1 - 1 - j);
    for (int dy = m_dyLo; dy <= m_dyHi; ++dy) {
        m_lRows[size_t(dy + r)] = levelsOf(j + dy);
        m_eRows[size_t(dy + r)] = entriesOf(j + dy);
        m_gRows[size_t(dy + r)] = guardedOf(j + dy);
    }
    findCandidates(j, E0);
    static_assert(stampBlock == 16);
    for (int k = m_x0; k < m_x1; ++k) {
        if (k + stampBlock <= m_x1 && !anyOf16(&m_candidates[size_t(k - m_x0)])) {
            k += stampBlock - 1;
            continue;
        }
        if (!m_candidates[size_t(k - m_x0)])
            continue;
        const int E = E0[k];
        if (E <= 0 || entry(ownRow[k]) == 255)
            continue;
        // Search: the deepest t at which the bit gouges no more than the
        // neighbours' owners allow.
        int deepest = 0;
        if (measuredWhole(k, E, deepest) || deepestAt(k, E, deepest))
            m_maps.depth[j][k] = int16_t(deepest);
    }
}

// The whole footprint over the face: measured straight from its rows on
// vector lanes, as often as the search asks.
bool DepthSearch::measuredWhole(int k, int E, int& deepest)
{
    const int r = m_r;
    if (m_wholeRows.empty() || m_dyLo != -r || m_dyHi != r || k - r < m_x0 || k - r + m_wholeWidth > m_x1
        || int64_t(m_flat.size()) * (m_spread + E + 1) >= int64_t(INT32_MAX))
        return false;
    auto measure = [&](int t, int64_t& good, int64_t& bad, int& m) {
        searchSumsRows(m_lRows.data(), m_eRows.data(), m_wholeRows.data(), m_wholeReach.data(), 2 * r + 1,
                       m_wholeWidth, k - r, t, good, bad, m);
    };
    deepest = deepestAllowedFrom(E, m_lastDrop, measure);
    m_lastDrop = deepest < E ? E - deepest : m_lastDrop;
    return true;
}

// The search writes no owners and reads only starting depths, so each
// cell's offsets are gathered once: per offset the level the bit's edge
// reaches there and the owner's level. They go through a buffer of at most
// searchBuffer values: gathered once when they fit, else again for each
// depth tried.
bool DepthSearch::deepestAt(int k, int E, int& deepest)
{
    m_gathered = 0;
    m_fits = true;
    // What the first gather measured of E where it did not fit.
    int64_t good0 = 0, bad0 = 0;
    int m0 = 0;
    gatherOffsets(k, E, E, good0, bad0, m0);
    if (m_fits && m_gathered == 0) {
        reportEmptyBit(m_bit);
        return false;
    }
    deepest = deepestAllowed(E, [&](int t, int64_t& good, int64_t& bad, int& m) {
        if (!m_fits && t == E) {
            good = good0;
            bad = bad0;
            m = m0;
        } else if (!m_fits) {
            gatherOffsets(k, E, t, good, bad, m);
        }
        addGathered(E, t, good, bad, m);
    });
    return true;
}

void DepthSearch::addGathered(int E, int t, int64_t& good, int64_t& bad, int& m) const
{
    int64_t g = 0, b = 0;
    int mm = 0;
    const int N = m_gathered;
    if (N > 0) {
        // Each term is below spread + E + 1: 32-bit sums when N of them fit.
        if (int64_t(N) * (m_spread + E + 1) < int64_t(INT32_MAX))
            searchSums32(m_qs.data(), m_es.data(), N, t, g, b, mm);
        else
            searchSums64(m_qs.data(), m_es.data(), N, t, g, b, mm);
    }
    good += g;
    bad += b;
    m = std::max(m, mm);
}

// A full buffer on the way is measured at t (added to good, bad, m) and
// marks the offsets as not fitting.
void DepthSearch::gatherOffsets(int k, int E, int t, int64_t& good, int64_t& bad, int& m)
{
    const int r = m_r;
    int N = 0;
    if (m_dyLo == -r && m_dyHi == r && k - r >= m_x0 && k + r < m_x1 && m_flat.size() <= m_qs.size()) {
        // The whole footprint over the face: one pass over its offsets.
        const int* const* L = m_lRows.data();
        const int* const* En = m_eRows.data();
        const SearchOffset* f = m_flat.data();
        int* __restrict q = m_qs.data();
        int* __restrict e = m_es.data();
        const int F = int(m_flat.size());
        for (int i = 0; i < F; ++i) {
            const int at = k + f[i].dx;
            q[i] = L[f[i].row][at] + f[i].v;
            e[i] = En[f[i].row][at];
        }
        m_gathered = F;
        return;
    }
    for (int dy = m_dyLo; dy <= m_dyHi; ++dy) {
        const size_t row = size_t(dy + r);
        const int a = std::max(m_fp.lo[row] - r, m_x0 - k), b = std::min(m_fp.hi[row] - r, m_x1 - 1 - k);
        if (a > b)
            continue;
        if (N + (b - a + 1) > int(m_qs.size())) {
            m_fits = false;
            m_gathered = N;
            addGathered(E, t, good, bad, m);
            N = 0;
        }
        if (m_denseRow[row]) {
            N = gatherRow(m_qs.data() + N, m_es.data() + N, m_lRows[row] + k + a, m_eRows[row] + k + a,
                          m_fp.data + row * size_t(2 * r + 1) + size_t(r + a), b - a + 1)
                + N;
            continue;
        }
        for (int dx = a; dx <= b; ++dx)
            if (const int v = m_fp.at(dx, dy)) {
                m_qs[size_t(N)] = m_lRows[row][k + dx] + v;
                m_es[size_t(N)] = m_eRows[row][k + dx];
                ++N;
            }
    }
    m_gathered = N;
}

} // namespace

namespace bitapply {

void searchDepths(const FaceMaps& maps, int x0, int y0, int x1, int y1, const Footprint& fp, Bit* bit,
                  const std::vector<int>& table, int d, BitApplyProgress* progress, int jFrom, int jTo)
{
    DepthSearch search(maps, x0, y0, x1, y1, fp, bit, table, d, jFrom);
    eachRow(progress, jFrom, jTo, y1, [&](int j) { search.searchRow(j); });
}

} // namespace bitapply

void searchRowsSequential(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                          BitApplyMode mode, const std::vector<int>& table, int d, BitApplyProgress* progress,
                          int rowsFrom, int rowsTo)
{
    if (mode == BitApplyMode::Stamp) {
        applyBitToMapsSequential(maps, x0, y0, x1, y1, bit, resolution, mode, table, d, progress);
        return;
    }
    Footprint fp;
    if (!loadRegion(maps, bit, resolution, true, fp, x0, y0, x1, y1, progress))
        return;
    const int jFrom = std::clamp(rowsFrom, y0, y1);
    const int jTo = std::clamp(rowsTo, jFrom, y1);
    searchDepths(maps, x0, y0, x1, y1, fp, bit, table, d, progress, jFrom, jTo);
}
