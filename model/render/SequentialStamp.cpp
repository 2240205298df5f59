// The sequential stamp: the sources (carved cells) of a region stamped one
// after another in raster order, each with the owner it holds when its turn
// comes, a cell written only where the cut is strictly deeper than its
// threshold; and the same with its rows in waves on several threads.
#include "model/render/BitApply.h"
#include "model/render/BitApplyParts.h"
#include "model/render/RowRing.h"
#include "model/render/RowWaves.h"
#include "foundation/threads/ParallelFor.h"
#include "foundation/runtime/VectorState.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace bitapply;

namespace {

// The apply stamp on 16-bit lanes: per offset the rise 1 - v and a mask of
// the offsets the bit reaches (v != 0), with what it takes to pass over
// rows and blocks whose best cut cannot pass the cells under them. Only for
// bits whose values are all at least 1 where they reach: a cut then never
// leaves 16 bits.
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

// Per cell, the smaller of it and the cell span on: one doubling step of
// a running minimum.
template <typename T>
inline void minWithShifted(T* __restrict to, const T* __restrict from, int n, int span)
{
    for (int i = 0; i < n; ++i)
        to[i] = std::min(from[i], from[i + span]);
}

} // namespace

namespace bitapply {

QEL_VECTOR_CLONES void minWithShifted16(int16_t* to, const int16_t* from, int n, int span)
{
    minWithShifted(to, from, n, span);
}

QEL_VECTOR_CLONES void minWithShifted32(int* to, const int* from, int n, int span)
{
    minWithShifted(to, from, n, span);
}

} // namespace bitapply

namespace {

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

// What the stamp reads beside a starting row: its erosion by the column
// part of the split rise and the smallest threshold of each block.
void stampTablesOfRow(const ApplyStamp& st, const int16_t* start, int n, int16_t bare, int16_t* mins,
                      int16_t* blockMins, std::vector<int>& padded, std::vector<int>& acc,
                      std::vector<int16_t>& scratch)
{
    padded.resize(size_t(n) + size_t(2 * st.r));
    acc.resize(size_t(n));
    erodeRow(start, n, st.r, st.across.data(), bare, mins, padded.data(), acc.data());
    windowMinBy(n, 0, stampBlock - 1, [&](int i) { return threshold(start[i], bare); }, blockMins, scratch);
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

// The stamp of the sources one after another: beside each starting row
// its erosion by the column part of the split rise, which no cut of a
// stamp row can pass unless the row part lifts it there, and the smallest
// threshold of each block, on a ring of the 2r + 2 rows around the current
// one, each filled before anything can have written it.
class SequentialStamp
{
public:
    SequentialStamp(const FaceMaps& maps, int x0, int y0, int x1, int y1, const Footprint& fp,
                    const std::vector<int>& table, int d)
        : m_maps(maps), m_x0(x0), m_y0(y0), m_x1(x1), m_y1(y1), m_rw(x1 - x0), m_fp(fp), m_table(table), m_d(d),
          m_bare(int16_t(std::clamp(d, 0, 32767))), m_stamp(fp), m_ring(2 * fp.r + 2, size_t(x1 - x0)),
          m_start(m_ring.cells()), m_padded(size_t(m_rw) + size_t(2 * fp.r)), m_acc(size_t(m_rw)),
          m_limits(size_t(m_rw)), m_filled(y0)
    {
        const size_t rows = size_t(2 * fp.r + 1);
        m_dRows.resize(rows);
        m_oRows.resize(rows);
        m_mRows.resize(rows);
        m_bRows.resize(rows);
        if (m_stamp.narrow) {
            m_mins.resize(m_ring.cells());
            m_blockMins.resize(m_ring.cells());
        }
    }

    void stampRow(int j)
    {
        const int r = m_fp.r;
        fillTo(j + r);
        const int dyLo = std::max(-r, m_y0 - j), dyHi = std::min(r, m_y1 - 1 - j);
        for (int dy = dyLo; dy <= dyHi; ++dy) {
            m_dRows[size_t(dy + r)] = m_maps.depth[j + dy];
            m_oRows[size_t(dy + r)] = m_maps.owner[j + dy];
            if (!m_mins.empty()) {
                m_mRows[size_t(dy + r)] = &m_mins[m_ring.slot(j + dy)] - m_x0;
                m_bRows[size_t(dy + r)] = &m_blockMins[m_ring.slot(j + dy)] - m_x0;
            }
        }
        stampSourcesOfRow(m_stamp, m_fp, m_dRows.data(), m_oRows.data(), m_mRows.data(), m_bRows.data(), dyLo, dyHi,
                          &m_start[m_ring.slot(j)] - m_x0, m_maps.owner[j], m_x0, m_x1, m_x0, m_x1, m_limits, m_table,
                          m_bare, m_d);
    }

private:
    // The starting rows up to `last` copied, with their tables.
    void fillTo(int last)
    {
        for (; m_filled <= last && m_filled < m_y1; ++m_filled) {
            int16_t* to = &m_start[m_ring.slot(m_filled)];
            std::memcpy(to, m_maps.depth[m_filled] + m_x0, size_t(m_rw) * 2);
            if (!m_mins.empty())
                stampTablesOfRow(m_stamp, to, m_rw, m_bare, &m_mins[m_ring.slot(m_filled)],
                                 &m_blockMins[m_ring.slot(m_filled)], m_padded, m_acc, m_scratch);
        }
    }

    const FaceMaps& m_maps;
    const int m_x0, m_y0, m_x1, m_y1, m_rw;
    const Footprint& m_fp;
    const std::vector<int>& m_table;
    const int m_d;
    const int16_t m_bare;
    const ApplyStamp m_stamp;
    const RowRing m_ring;
    std::vector<int16_t> m_start, m_mins, m_blockMins, m_scratch;
    std::vector<int> m_padded, m_acc, m_limits;
    // Per stamp row dy + r of the current source row: the face rows and the
    // threshold minima under it.
    std::vector<int16_t*> m_dRows;
    std::vector<uint16_t*> m_oRows;
    std::vector<const int16_t*> m_mRows, m_bRows;
    int m_filled; // the next starting row to copy
};

} // namespace

namespace bitapply {

void stampSequentially(const FaceMaps& maps, int x0, int y0, int x1, int y1, const Footprint& fp,
                       const std::vector<int>& table, int d, BitApplyProgress* progress)
{
    SequentialStamp stamp(maps, x0, y0, x1, y1, fp, table, d);
    eachRow(progress, y0, y1, y1, [&](int j) { stamp.stampRow(j); });
}

} // namespace bitapply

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
                stampTablesOfRow(stamp, &start[at], rw, bare, &mins[at], &blockMins[at], wk.padded, wk.acc,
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
