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
#include "model/render/GatherLanes.h"
#include "model/render/RowRing.h"
#include "foundation/threads/ParallelFor.h"
#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using namespace gather;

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

// How many map rows ahead of the one made into band values their cells
// are asked for, and asking for the cells from p on (bytes long).
constexpr int rowsAhead = 2;
void fetchAhead(const void* p, int bytes)
{
    for (int b = 0; b < bytes; b += 64)
        __builtin_prefetch(static_cast<const char*>(p) + b);
}

// The vector functions the gather takes: at the widest level of registers,
// or at eight lanes where that was asked.
const AtLevel& levelAsked()
{
    static const AtLevel widest = atLevel(true), narrow = atLevel(false);
    return narrowLanesAsked.load(std::memory_order_relaxed) ? narrow : widest;
}

// A carved cell by its region row and column.
using Source = std::pair<int, int>;

// One stamp by the gather. Its region is taken band by band of rows (and
// strip by strip of columns within a band): the band's values prepared
// from the maps, its cells gathered, the sources of fixed carvings that
// the gathered cuts make active joined, the owners followed along the
// sources, and the rows written back.
class GatherStamp
{
public:
    GatherStamp(const FaceMaps& maps, int x0, int y0, int x1, int y1, const std::vector<int>& table, int bare,
                BitApplyProgress* progress)
        : m_maps(maps), m_x0(x0), m_y0(y0), m_x1(x1), m_y1(y1), m_rw(x1 - x0), m_rh(y1 - y0), m_table(table),
          m_bare(bare), m_progress(progress)
    {
    }
    ~GatherStamp()
    {
        if (m_work)
            keepWorkspace(std::move(m_work));
    }
    GatherStamp(const GatherStamp&) = delete;
    GatherStamp& operator=(const GatherStamp&) = delete;

    // Takes the footprint (2r + 1 cells square) and lays out the bands and
    // strips; false where the gather does not apply (see stampBitByGather).
    bool load(const short* footprint, int r);
    void run();

private:
    // What one strip's gather of a band works in besides the strip's band
    // values: per thread a row of depths for the column pass and the
    // block's thresholds.
    struct Scratch
    {
        std::vector<int16_t> depths;
        int32_t floor[lanes];
    };

    void setUp();
    // Runs job(worker, item) for items 0..count - 1 side by side.
    void forEach(int count, const std::function<void(int, int)>& job) const
    {
        QelParallel::forEach(count, job, m_threads);
    }
    int bandHeight(int b0) const { return std::min(m_band, m_rh - b0); }
    bool isFixed(unsigned owner) const { return m_fixed[owner < m_fixed.size() ? owner : 0]; }
    uint8_t& quietAt(int ringRow, int rx) { return m_quiet[size_t(ringRow) * size_t(m_strips) + size_t(rx / m_stripWidth)]; }
    // Where the source at offset `at` of the window of cell rx (in ring row
    // ringRow) sits on the ring, without dividing.
    size_t sourceSlot(int rx, int ringRow, uint16_t at) const;
    std::vector<Source>& fixedOf(int b0, int strip)
    {
        return m_fixedSources[size_t(b0 / m_band % bandsHeld) * size_t(m_strips) + size_t(strip)];
    }

    // ---- the gather
    void prepareStrip(Scratch& sc, int b0, int bh, int strip);
    void prepareRows(int b0, int bh, int strip, int carried);
    void noteFixedSources(int b0, int bh, int strip);
    void boundColumns(Scratch& sc, int bh, int strip, int carried);
    void gatherRows(Scratch& sc, int b0, int strip, int yoBegin, int yoEnd);
    int gatherItems(int b0) const;
    void gatherItem(int worker, int b0, int item);
    int prepareItems(int b0) const { return !m_wholeStrips && b0 < m_rh ? m_strips : 0; }
    void prepareItem(int worker, int b0, int strip) { prepareStrip(m_scratch[size_t(worker)], b0, bandHeight(b0), strip); }

    // ---- the sources of fixed carvings made active
    void cutBy(int rx, int ry, int lo, int hi);
    bool isCut(int rx, int ry);
    void findFresh(int b0);
    void startFixed(int b0);
    int cutChunks(int lo, int end) const { return lo < end ? (end - lo + cutRows - 1) / cutRows : 0; }
    void cutChunk(const std::vector<Source>& sources, int lo, int end, int chunk);
    void finishFixed(int b0, int bh);

    // ---- the owners
    bool followStrip(int b0, int bh, int s0, int s1);
    bool followCut(int rx, int ry, int ringRow, int b0, int s0, int s1, int64_t& walked, int64_t walkLimit);

    // ---- writing back
    void writeRow(int ry);
    int writeItems(int w0, int w1) const { return (w1 - w0 + m_writeRows - 1) / m_writeRows; }
    void writeItem(int w0, int w1, int item);

    // ---- band by band
    void firstRoundAndNextBand(int b0);
    void followBand(int b0);

    // Per band (this one and the next) and strip the carved cells of fixed
    // carvings, in raster order as region row and column.
    static constexpr int bandsHeld = 2;
    // Rows of a strip gathered together: small enough that a strip of deep
    // cuts spreads over the threads.
    static constexpr int gatherRowsPerItem = 16;
    static constexpr int activeRounds = 3;
    // Rows of cells are cut in chunks of this many, side by side.
    static constexpr int cutRows = 8;
    // Fewer fresh sources than this are cut on the calling thread alone:
    // waking the crew costs more than their cuts.
    static constexpr int crewSources = 48;

    const FaceMaps m_maps;
    const int m_x0, m_y0, m_x1, m_y1, m_rw, m_rh;
    const std::vector<int>& m_table;
    const int m_bare;
    BitApplyProgress* const m_progress;

    int m_r = 0, m_n = 0;
    // A strip's columns, the band values per row, the rows of a band.
    int m_stripWidth = 0, m_vs = 0, m_band = 0;
    // place / vs as a multiplication: exact for places below 2^18.
    uint64_t m_inverse = 0;
    int m_strips = 0, m_threads = 1;
    GatherKernel m_k;

    // Per cell the deepest cut reaching it (noSource or below: none) and
    // where in the cell's window the first source cutting that deep sits,
    // over all sources (best) and over those before the cell in raster
    // order (early), and per source the owner it held when its turn came
    // (held): on a ring of rows, from the oldest row not yet written back to
    // the last row gathered.
    RowRing m_ring;
    std::unique_ptr<Workspace> m_work;
    int16_t* m_best = nullptr;
    int16_t* m_early = nullptr;
    uint16_t* m_bestAt = nullptr;
    uint16_t* m_earlyAt = nullptr;
    uint16_t* m_held = nullptr;
    // Owners the stamp never changes or applies from.
    std::vector<int32_t> m_fixed;
    // Per row of the ring and strip of columns whether the strip's row is
    // quiet: no source reaches it, and no fixed carving's source cut it (a
    // cut clears it), so nothing is written back there and no owner is
    // followed there (its carved cells, if any, are fixed ones nothing made
    // active, whose owners are never read). Set by the gather.
    std::vector<uint8_t> m_quiet;

    // Blocks whose bound passes no threshold are not gathered: worth it
    // once the footprint outweighs the two passes of the bound.
    bool m_bounded = false;
    AtLevel m_level{};
    // The footprint's columns for the column pass: where in a row of
    // values each one's source sits from an output's, and its column part.
    std::vector<int> m_reachedColumns;
    std::vector<int16_t> m_columnParts;
    std::vector<Scratch> m_scratch;

    std::vector<std::vector<Source>> m_fixedSources;
    std::vector<std::vector<uint8_t>> m_fixedActive;
    // The sources made active in the last round, and all of the band's.
    std::vector<Source> m_fresh, m_joined;
    std::vector<int> m_fixedNext;

    // Whether the strips are many against the threads (see gatherItems).
    bool m_wholeStrips = false;
    // Rows written back per item; the width of the strips owners are
    // followed in, and how many there are.
    int m_writeRows = 0, m_followWidth = 0, m_followStrips = 0;
    std::vector<uint8_t> m_stripFollowed;
    // The rows written back so far.
    int m_written = 0;
};

bool GatherStamp::load(const short* footprint, int r)
{
    // Thresholds (the skim among them) are compared on 16 bits.
    if (!footprint || r < 0 || m_table.empty() || m_bare < INT16_MIN || m_bare > INT16_MAX)
        return false;
    // A strip's columns and the footprint's rows must keep two sources of
    // one output's window within 65536 places of each other.
    m_stripWidth = std::min(256, ((65535 - 2 * r) / std::max(1, 2 * r) - 2 * r - lanes) / lanes * lanes);
    if (m_stripWidth < lanes)
        return false;
    m_vs = m_stripWidth + 2 * r + lanes;
    if (!loadKernel(footprint, r, m_vs, m_k))
        return false;
    m_r = r;
    m_n = 2 * r + 1;
    m_band = std::max(1, std::min(128, placeRange / m_vs - 2 * r));
    m_inverse = ((uint64_t(1) << 40) + uint64_t(m_vs) - 1) / uint64_t(m_vs);
    m_strips = (m_rw + m_stripWidth - 1) / m_stripWidth;
    m_threads = std::min(m_strips, stampThreads());
    // A band is gathered before the owners of the last are followed, and
    // rows are written back a band later: the ring holds three bands and
    // the rows the footprint reaches around them.
    // The cuts of a fixed carving's source reach at most r rows past its
    // band, which must have been gathered by then (a band is at least r rows
    // high).
    return m_band >= r;
}

void GatherStamp::setUp()
{
    const int r = m_r;
    m_ring = RowRing(3 * m_band + 3 * r + 1, size_t(m_rw) + lanes); // the last block of a row may run over
    m_work = takeWorkspace();
    Workspace& work = *m_work;
    for (auto* v : {&work.best, &work.early})
        v->resize(std::max(v->size(), m_ring.cells()));
    for (auto* v : {&work.bestAt, &work.earlyAt, &work.held})
        v->resize(std::max(v->size(), m_ring.cells()));
    m_best = work.best.data();
    m_early = work.early.data();
    m_bestAt = work.bestAt.data();
    m_earlyAt = work.earlyAt.data();
    m_held = work.held.data();
    m_fixed.resize(m_table.size());
    for (size_t i = 0; i < m_table.size(); ++i)
        m_fixed[i] = m_table[i] == 255;
    m_quiet.assign(size_t(m_ring.rows()) * size_t(m_strips), 0);

    m_bounded = r >= boundedRadius;
    m_level = levelAsked();
    for (int dx = -r; dx <= r; ++dx)
        if (m_k.across[size_t(dx + r)] != GatherKernel::none) {
            m_reachedColumns.push_back(r - dx);
            m_columnParts.push_back(int16_t(m_k.across[size_t(dx + r)]));
        }
    // The strips of a band write apart (each its own columns of the ring,
    // the last one's overrun into the ring's padding), and so do the rows of
    // a strip, and all read only the maps' rows, which nothing writes
    // meanwhile: they may be gathered side by side.
    std::vector<Workspace::Strip>& stripValues = work.strips;
    if (stripValues.size() < size_t(m_strips))
        stripValues.resize(size_t(m_strips));
    for (int strip = 0; strip < m_strips; ++strip) {
        Workspace::Strip& sv = stripValues[size_t(strip)];
        // The column pass reads and writes up to a block past a row's end.
        const size_t values = size_t(m_band + 2 * r) * size_t(m_vs) + lanes;
        sv.values.resize(std::max(sv.values.size(), values));
        sv.kinds.resize(std::max(sv.kinds.size(), size_t(m_band + 2 * r)));
        if (m_bounded)
            sv.columns.resize(std::max(sv.columns.size(), values));
    }
    m_scratch.resize(size_t(m_threads));
    for (Scratch& sc : m_scratch)
        sc.depths.resize(size_t(m_vs) + lanes);
    m_fixedSources.resize(size_t(bandsHeld) * size_t(m_strips));
    m_fixedActive.resize(size_t(m_strips));
    m_fixedNext.resize(size_t(m_strips));

    m_wholeStrips = m_strips >= 4 * m_threads;
    m_writeRows = m_threads > 1 ? 8 : m_rh;
    // Owners are followed in two strips per thread, at least 128 columns
    // wide: a source whose first cut came from another strip walks that
    // cut's chain, which in strips a few footprints wide cost more than
    // the narrow strips gained in spreading over two threads; the values
    // prepared beside them fill in behind.
    m_followWidth = m_threads > 1
                        ? std::max(128, (m_rw + 2 * m_threads * lanes - 1) / (2 * m_threads * lanes) * lanes)
                        : m_rw;
    m_followStrips = (m_rw + m_followWidth - 1) / m_followWidth;
    m_stripFollowed.assign(size_t(m_followStrips), 0);
}

size_t GatherStamp::sourceSlot(int rx, int ringRow, uint16_t at) const
{
    const int ringRows = m_ring.rows();
    const int q = int((uint64_t(at) * m_inverse) >> 40);
    const int c = int(at) - q * m_vs;
    int row = ringRow + m_r - q;
    row += row < 0 ? ringRows : 0;
    row -= row >= ringRows ? ringRows : 0;
    return m_ring.slotOfRingRow(row) + size_t(rx + m_r - c);
}

// ------------------------------------------------------------------ the gather

// Band values: row i is region row b0 - r + i, column c region column
// s0 - r + c, place i * vs + c; a source's value is its depth in the upper
// half less its place. Behind each band the owners are followed up to r
// rows short of its end (a fixed carving's source may still cut that far
// ahead), and rows are written back r rows behind that.
void GatherStamp::prepareStrip(Scratch& sc, int b0, int bh, int strip)
{
    // The band's first 2r rows are the last of the band before (of full
    // height), which this strip prepared last: their values are taken
    // `band` rows up (each place that much less), their column bounds
    // as they are.
    const int r = m_r, vs = m_vs;
    const int carried = b0 > 0 && m_band > 2 * r ? 2 * r : 0;
    Workspace::Strip& sv = m_work->strips[size_t(strip)];
    if (carried) {
        shiftedValues(&sv.values[size_t(m_band) * vs], size_t(carried) * vs, m_band * vs, sv.values.data());
        std::copy_n(sv.kinds.begin() + m_band, carried, sv.kinds.begin());
        if (m_bounded)
            std::memmove(sv.columns.data(), &sv.columns[size_t(m_band) * vs],
                         (size_t(carried) * vs + lanes) * sizeof(int16_t));
    }
    prepareRows(b0, bh, strip, carried);
    noteFixedSources(b0, bh, strip);
    if (m_bounded)
        boundColumns(sc, bh, strip, carried);
}

void GatherStamp::prepareRows(int b0, int bh, int strip, int carried)
{
    const int r = m_r, vs = m_vs, rw = m_rw, rh = m_rh;
    const int s0 = strip * m_stripWidth, sw = std::min(m_stripWidth, rw - s0);
    Workspace::Strip& sv = m_work->strips[size_t(strip)];
    for (int i = carried; i < bh + 2 * r; ++i) {
        const int ry = b0 - r + i;
        int32_t* v = &sv.values[size_t(i) * vs];
        const int32_t place = i * vs;
        const int cLo = std::max(0, r - s0), cHi = std::min(sw + 2 * r, rw - s0 + r);
        sv.kinds[size_t(i)] = 0;
        if (ry < 0 || ry >= rh || cLo >= cHi) {
            noSources(vs, place, v);
            continue;
        }
        noSources(cLo, place, v);
        const int16_t* d = m_maps.depth[m_y0 + ry] + m_x0;
        const uint16_t* o = m_maps.owner[m_y0 + ry] + m_x0;
        // A strip's share of a map row is short: the processor does not
        // fetch the next rows' ahead on its own.
        if (ry + rowsAhead < rh) {
            fetchAhead(m_maps.depth[m_y0 + ry + rowsAhead] + m_x0 + s0 - r + cLo, (cHi - cLo) * sizeof(int16_t));
            fetchAhead(m_maps.owner[m_y0 + ry + rowsAhead] + m_x0 + s0 - r + cLo, (cHi - cLo) * sizeof(uint16_t));
        }
        sv.kinds[size_t(i)] = uint8_t(sourceValues(d + s0 - r + cLo, o + s0 - r + cLo, m_fixed.data(),
                                                   uint32_t(m_fixed.size()), cHi - cLo, place + cLo, v + cLo));
        noSources(vs - cHi, place + cHi, v + cHi);
    }
}

// How many of the band's rows of values before each hold a source, and the
// carved cells of fixed carvings in the band's own rows.
void GatherStamp::noteFixedSources(int b0, int bh, int strip)
{
    const int r = m_r;
    const int s0 = strip * m_stripWidth, sw = std::min(m_stripWidth, m_rw - s0);
    Workspace::Strip& sv = m_work->strips[size_t(strip)];
    std::vector<Source>& fixedHere = fixedOf(b0, strip);
    fixedHere.clear();
    std::vector<int>& sourceRows = sv.sourceRows;
    sourceRows.assign(size_t(bh + 2 * r + 1), 0);
    for (int i = 0; i < bh + 2 * r; ++i) {
        const int ry = b0 - r + i;
        sourceRows[size_t(i) + 1] = sourceRows[size_t(i)] + (sv.kinds[size_t(i)] >> 1);
        if ((sv.kinds[size_t(i)] & 1) && ry >= b0 && ry < b0 + bh) {
            const int16_t* d = m_maps.depth[m_y0 + ry] + m_x0;
            const uint16_t* o = m_maps.owner[m_y0 + ry] + m_x0;
            for (int rx = s0; rx < s0 + sw; ++rx)
                if (d[rx] > 0 && isFixed(o[rx]))
                    fixedHere.emplace_back(ry, rx);
        }
    }
}

// The column pass of the rows of values made: a row of no source passes
// nothing, its column bounds are the lowest.
void GatherStamp::boundColumns(Scratch& sc, int bh, int strip, int carried)
{
    const int r = m_r, vs = m_vs;
    const int s0 = strip * m_stripWidth, sw = std::min(m_stripWidth, m_rw - s0);
    Workspace::Strip& sv = m_work->strips[size_t(strip)];
    const int blocks = (sw + lanes + lanes - 1) / lanes;
    for (int i = carried; i < bh + 2 * r; ++i) {
        int16_t* out = &sv.columns[size_t(i) * vs];
        if (sv.sourceRows[size_t(i) + 1] == sv.sourceRows[size_t(i)])
            std::fill_n(out, blocks * lanes, lowestBound);
        else
            m_level.boundAcross(&sv.values[size_t(i) * vs], m_reachedColumns.data(), m_columnParts.data(),
                                int(m_reachedColumns.size()), r, sw + lanes, i * vs, out, sc.depths.data());
    }
}

// Rows yoBegin..yoEnd - 1 of a band's strip, once prepared.
void GatherStamp::gatherRows(Scratch& sc, int b0, int strip, int yoBegin, int yoEnd)
{
    const int r = m_r, vs = m_vs;
    const int s0 = strip * m_stripWidth;
    const Workspace::Strip& sv = m_work->strips[size_t(strip)];
    const std::vector<int32_t>& values = sv.values;
    const std::vector<int16_t>& columns = sv.columns;
    int32_t* floor = sc.floor;
    const int sw = std::min(m_stripWidth, m_rw - s0);
    const std::vector<int>& sourceRows = sv.sourceRows;
    for (int yo = yoBegin; yo < yoEnd; ++yo) {
        const int io = yo + r;
        const size_t row = m_ring.slot(b0 + yo) + size_t(s0);
        const bool reached = sourceRows[size_t(io + r + 1)] != sourceRows[size_t(io - r)];
        quietAt(m_ring.ringRow(b0 + yo), s0) = !reached;
        // No source in reach of the row: nothing cuts it (its cuts are
        // set to none once a fixed carving's source cuts there).
        if (!reached)
            continue;
        const int16_t* depth = m_maps.depth[m_y0 + b0 + yo] + m_x0 + s0;
        for (int o = 0; o < sw; o += lanes) {
            const size_t at = row + size_t(o);
            // The column pass of the block's footprint row dy + r (source
            // row io - dy) at bounds - (dy + r) * vs.
            const int16_t* bounds = m_bounded ? &columns[size_t(io + r) * vs + size_t(o)] : nullptr;
            if (m_bounded) {
                if (!m_level.mayCut(bounds, vs, m_k.down.data(), r, std::min(lanes, sw - o), depth + o, m_bare,
                                    floor)) {
                    std::fill_n(&m_best[at], lanes, int16_t(noSource));
                    std::fill_n(&m_early[at], lanes, int16_t(noSource));
                    continue;
                }
            }
            // The latest place the window of the block's first cell holds.
            const int32_t last = (io + r) * vs + (o + 2 * r);
            m_level.gather(&m_k, &values[size_t(io) * vs + size_t(o + r)], last, bounds, vs, floor, &m_best[at],
                           &m_bestAt[at], &m_early[at], &m_earlyAt[at]);
        }
    }
}

// Band b0's gather in items: one per strip, prepared and gathered while
// its values are fresh in the thread's cache, where the strips are many
// against the threads (the rows written back fill in behind the last);
// else one per rows of a strip prepared before.
int GatherStamp::gatherItems(int b0) const
{
    return m_wholeStrips ? m_strips : m_strips * ((bandHeight(b0) + gatherRowsPerItem - 1) / gatherRowsPerItem);
}

void GatherStamp::gatherItem(int worker, int b0, int item)
{
    Scratch& sc = m_scratch[size_t(worker)];
    const int bh = bandHeight(b0);
    if (m_wholeStrips) {
        prepareStrip(sc, b0, bh, item);
        gatherRows(sc, b0, item, 0, bh);
        return;
    }
    const int chunks = (bh + gatherRowsPerItem - 1) / gatherRowsPerItem;
    const int yo = item % chunks * gatherRowsPerItem;
    gatherRows(sc, b0, item / chunks, yo, std::min(bh, yo + gatherRowsPerItem));
}

// ------------------------------------------------------------------ fixed carvings

// The sources of fixed carvings in one band that an earlier cut makes
// active: their own cuts join the gathered ones, and for the cells after
// them the earlier ones. Which are active depends only on the cuts before
// them, so this comes before any owner is followed; the cells it changes
// lie at most r rows after the band.
// Joining a cut is taking the larger of (depth, offset in the cell's
// window), in any order: so the sources the gathered cuts make active join
// theirs side by side (by rows of the cells they reach), then those that
// these make active, and so on; after a few such rounds the rest are taken
// one by one in raster order. Which sources are active depends only on the
// band's own rows, so their cuts past the band are joined later, once the
// next band has been gathered.

// A source's cuts over rows lo..hi of the cells it reaches.
void GatherStamp::cutBy(int rx, int ry, int lo, int hi)
{
    const int r = m_r, n = m_n, rw = m_rw, rh = m_rh, vs = m_vs;
    const int E = m_maps.depth[m_y0 + ry][m_x0 + rx];
    const int dxLo = std::max(-r, -rx), dxHi = std::min(r, rw - 1 - rx);
    for (int dy = std::max({-r, -ry, lo - ry}), dyEnd = std::min({r, rh - 1 - ry, hi - ry}); dy <= dyEnd; ++dy) {
        const size_t off = size_t(dy + r) * n;
        const size_t t = m_ring.slot(ry + dy) + size_t(rx);
        for (int c = rx + dxLo; c <= rx + dxHi; c = (c / m_stripWidth + 1) * m_stripWidth)
            if (uint8_t& q = quietAt(m_ring.ringRow(ry + dy), c)) {
                const int s0 = c / m_stripWidth * m_stripWidth;
                const int cells = (std::min(m_stripWidth, rw - s0) + lanes - 1) / lanes * lanes;
                std::fill_n(&m_best[m_ring.slot(ry + dy) + size_t(s0)], cells, int16_t(noSource));
                std::fill_n(&m_early[m_ring.slot(ry + dy) + size_t(s0)], cells, int16_t(noSource));
                q = 0;
            }
        // The window of cell tx, ty holds this source at (dy + r) * vs + (dx + r).
        const int at = (dy + r) * vs + r;
        cutRow(&m_k.rise[off + size_t(dxLo + r)], &m_k.reached[off + size_t(dxLo + r)], dxHi - dxLo + 1, E,
               at + dxLo, &m_best[t + size_t(dxLo)], &m_bestAt[t + size_t(dxLo)]);
        // Cells after it in raster order.
        const int afterLo = dy > 0 ? dxLo : std::max(dxLo, 1);
        if (dy >= 0 && afterLo <= dxHi)
            cutRow(&m_k.rise[off + size_t(afterLo + r)], &m_k.reached[off + size_t(afterLo + r)],
                   dxHi - afterLo + 1, E, at + afterLo, &m_early[t + size_t(afterLo)], &m_earlyAt[t + size_t(afterLo)]);
    }
}

bool GatherStamp::isCut(int rx, int ry)
{
    return !quietAt(m_ring.ringRow(ry), rx) && m_early[m_ring.slot(ry) + size_t(rx)] > m_maps.depth[m_y0 + ry][m_x0 + rx];
}

// The band's sources that the cuts so far make active and were not.
void GatherStamp::findFresh(int b0)
{
    m_fresh.clear();
    for (int strip = 0; strip < m_strips; ++strip) {
        const std::vector<Source>& list = fixedOf(b0, strip);
        std::vector<uint8_t>& active = m_fixedActive[size_t(strip)];
        for (size_t i = 0; i < list.size(); ++i)
            if (!active[i] && isCut(list[i].second, list[i].first)) {
                active[i] = 1;
                m_fresh.push_back(list[i]);
            }
    }
    m_joined.insert(m_joined.end(), m_fresh.begin(), m_fresh.end());
}

// The first round's sources: those the gathered cuts (and those of the
// band before) make active.
void GatherStamp::startFixed(int b0)
{
    for (int strip = 0; strip < m_strips; ++strip)
        m_fixedActive[size_t(strip)].assign(fixedOf(b0, strip).size(), 0);
    m_joined.clear();
    findFresh(b0);
}

// The cuts of `sources` over the rows of chunk `chunk` of lo..end - 1.
void GatherStamp::cutChunk(const std::vector<Source>& sources, int lo, int end, int chunk)
{
    const int from = lo + cutRows * chunk, to = std::min(end, from + cutRows) - 1;
    for (const auto& [ry, rx] : sources)
        if (ry + m_r >= from && ry - m_r <= to)
            cutBy(rx, ry, from, to);
}

// The rounds after the first (whose cuts over the band's rows and the r
// before joined the gather of the next band), over the same rows.
void GatherStamp::finishFixed(int b0, int bh)
{
    const int lo = std::max(0, b0 - m_r), end = b0 + bh;
    for (int round = 1; round < activeRounds; ++round) {
        findFresh(b0);
        if (m_fresh.empty())
            return;
        if (int(m_fresh.size()) >= crewSources)
            forEach(cutChunks(lo, end), [&](int, int chunk) { cutChunk(m_fresh, lo, end, chunk); });
        else
            for (const auto& [ry, rx] : m_fresh)
                cutBy(rx, ry, lo, end - 1);
    }
    std::fill(m_fixedNext.begin(), m_fixedNext.end(), 0);
    for (int ry = b0; ry < b0 + bh; ++ry)
        for (int strip = 0; strip < m_strips; ++strip) {
            const std::vector<Source>& list = fixedOf(b0, strip);
            std::vector<uint8_t>& active = m_fixedActive[size_t(strip)];
            for (int& i = m_fixedNext[size_t(strip)]; i < int(list.size()) && list[size_t(i)].first == ry; ++i)
                if (!active[size_t(i)] && isCut(list[size_t(i)].second, ry)) {
                    active[size_t(i)] = 1;
                    m_joined.push_back(list[size_t(i)]);
                    cutBy(list[size_t(i)].second, ry, lo, end - 1);
                }
        }
}

// ------------------------------------------------------------------ the owners

// The owners of one band's sources within one strip of columns, in raster
// order, side by side with the other strips: a source held its own owner
// when its turn came unless an earlier source had cut it, then the owner
// that source held. That source sits earlier in raster order and less than
// r rows up, and its owner is known where it sits in an earlier band
// (followed before) or in this strip (followed before it here); in another
// strip of this band it is found by walking its chain of first cuts, which
// reads only what the gather (and the fixed carvings' sources) wrote, up to
// one that is known or was not cut. The walks are cut short once they grow
// long against the cells of the strip (long chains running along the
// rows): the band is then followed as one strip, which never walks.
bool GatherStamp::followStrip(int b0, int bh, int s0, int s1)
{
    int64_t walked = 0;
    const int64_t walkLimit = 8 * int64_t(s1 - s0) * bh;
    for (int ry = b0; ry < b0 + bh; ++ry) {
        const int16_t* d = m_maps.depth[m_y0 + ry] + m_x0;
        const uint16_t* o = m_maps.owner[m_y0 + ry] + m_x0;
        const int ringRow = m_ring.ringRow(ry);
        const size_t row = m_ring.slotOfRingRow(ringRow);
        for (int b = s0; b < s1; b += lanes) {
            // Most blocks hold no source an earlier one cut.
            if (quietAt(ringRow, b))
                continue;
            if (b + lanes <= s1) {
                for (uint32_t cells = cutBefore(&m_early[row + size_t(b)], d + b, o + b, &m_held[row + size_t(b)]);
                     cells; cells &= cells - 1)
                    if (!followCut(b + std::countr_zero(cells), ry, ringRow, b0, s0, s1, walked, walkLimit))
                        return false;
                continue;
            }
            for (int rx = b; rx < s1; ++rx) {
                const int E = d[rx];
                if (E <= 0)
                    continue;
                m_held[row + size_t(rx)] = o[rx];
                if (m_early[row + size_t(rx)] > E && !followCut(rx, ry, ringRow, b0, s0, s1, walked, walkLimit))
                    return false;
            }
        }
    }
    return true;
}

// The owner held by source rx of row ry, which an earlier source cut.
bool GatherStamp::followCut(int rx, int ry, int ringRow, int b0, int s0, int s1, int64_t& walked,
                            int64_t walkLimit)
{
    const int r = m_r, vs = m_vs, ringRows = m_ring.rows();
    const size_t at = m_ring.slotOfRingRow(ringRow) + size_t(rx);
    int px = rx, py = ry, pr = ringRow;
    uint16_t from = m_earlyAt[at];
    for (;;) {
        const int q = int((uint64_t(from) * m_inverse) >> 40);
        const int c = int(from) - q * vs;
        py += r - q;
        px += r - c;
        pr += r - q;
        pr += pr < 0 ? ringRows : 0;
        const size_t p = m_ring.slotOfRingRow(pr) + size_t(px);
        if (py < b0 || (px >= s0 && px < s1)) {
            m_held[at] = m_held[p];
            return true;
        }
        if (m_early[p] <= m_maps.depth[m_y0 + py][m_x0 + px]) {
            m_held[at] = m_maps.owner[m_y0 + py][m_x0 + px];
            return true;
        }
        if (++walked > walkLimit)
            return false;
        from = m_earlyAt[p];
    }
}

// ------------------------------------------------------------------ writing back

// Writing back what was cut in one row.
void GatherStamp::writeRow(int ry)
{
    int16_t* d = m_maps.depth[m_y0 + ry] + m_x0;
    uint16_t* o = m_maps.owner[m_y0 + ry] + m_x0;
    const int ringRow = m_ring.ringRow(ry);
    const size_t row = m_ring.slotOfRingRow(ringRow);
    auto write = [&](int rx) {
        const size_t at = row + size_t(rx);
        d[rx] = m_best[at];
        o[rx] = m_held[sourceSlot(rx, ringRow, m_bestAt[at])];
    };
    for (int b = 0; b < m_rw; b += lanes) {
        if (quietAt(ringRow, b))
            continue;
        if (b + lanes <= m_rw) {
            for (uint32_t cells = writtenCells(&m_best[row + size_t(b)], d + b, m_bare); cells; cells &= cells - 1)
                write(b + std::countr_zero(cells));
            continue;
        }
        for (int rx = b; rx < m_rw; ++rx)
            if (m_best[row + size_t(rx)] > noSource && m_best[row + size_t(rx)] > threshold(d[rx], m_bare))
                write(rx);
    }
}

void GatherStamp::writeItem(int w0, int w1, int item)
{
    for (int ry = w0 + item * m_writeRows, end = std::min(w1, ry + m_writeRows); ry < end; ++ry)
        writeRow(ry);
}

// ------------------------------------------------------------------ band by band

// Band by band, in steps whose items run side by side (each step's largest
// items first, the small ones filling in behind), so that the threads wait
// for each other three times a band:
// - the next band gathered, beside the rows written back whose cuts and
//   held owners are final (all but the last r of the band followed before;
//   on one thread they are written right after it);
// - this band's fixed carvings' sources made active;
// - its owners followed strip by strip, beside the values of the band
//   after the next prepared.
// The gather writes only its band's rows of the ring and reads only map
// rows nothing writes meanwhile, which the rows written back lie before;
// the owners of a band read the ring's rows of this band and the r before
// it (followed before) and write only their strip's held owners; a band's
// values are prepared once the gather of the band before has read its own.
void GatherStamp::run()
{
    setUp();
    forEach(prepareItems(0), [&](int worker, int strip) { prepareItem(worker, 0, strip); });
    forEach(gatherItems(0), [&](int worker, int item) { gatherItem(worker, 0, item); });
    forEach(prepareItems(m_band), [&](int worker, int strip) { prepareItem(worker, m_band, strip); });
    m_written = 0;
    for (int b0 = 0; b0 < m_rh; b0 += m_band) {
        if (m_progress) {
            if (!m_progress->keepGoing()) {
                m_progress->atRow(m_y1);
                return;
            }
            m_progress->atRow(m_y0 + b0);
        }
        const int bh = bandHeight(b0), next = b0 + bh;
        firstRoundAndNextBand(b0);
        if (!m_fresh.empty())
            finishFixed(b0, bh);
        followBand(b0);
        // Alone, the rows are written back while what they read is fresh.
        if (m_threads == 1) {
            const int end = next == m_rh ? m_rh : next - m_r;
            writeItem(m_written, end, 0);
            m_written = end;
        }
    }
    forEach(writeItems(m_written, m_rh), [&](int, int item) { writeItem(m_written, m_rh, item); });
    if (m_progress)
        m_progress->atRow(m_y1);
}

// The first round of this band's fixed carvings' sources cut the band's
// rows and the r before it, which the gather of the next band and the rows
// written back do not touch.
void GatherStamp::firstRoundAndNextBand(int b0)
{
    const int next = b0 + bandHeight(b0);
    const int gathers = next < m_rh ? gatherItems(next) : 0;
    const int w0 = m_written, w1 = std::max(m_written, b0 - m_r);
    startFixed(b0);
    const int fixedLo = std::max(0, b0 - m_r);
    const int cuts = m_fresh.empty() ? 0 : cutChunks(fixedLo, next);
    forEach(cuts + gathers + writeItems(w0, w1), [&](int worker, int item) {
        if (item < cuts)
            cutChunk(m_fresh, fixedLo, next, item);
        else if (item < cuts + gathers)
            gatherItem(worker, next, item - cuts);
        else
            writeItem(w0, w1, item - cuts - gathers);
    });
    m_written = w1;
}

// The active sources' cuts past the band join the next band's gathered
// ones beside the owners followed, which read only the band's rows and
// those before.
void GatherStamp::followBand(int b0)
{
    const int bh = bandHeight(b0), next = b0 + bh;
    const int pastEnd = std::min(m_rh, next + m_r);
    const int pastCuts = m_joined.empty() ? 0 : cutChunks(next, pastEnd);
    const int after = next + m_band, prepares = prepareItems(after);
    forEach(pastCuts + prepares + m_followStrips, [&](int worker, int item) {
        if (item < pastCuts) {
            cutChunk(m_joined, next, pastEnd, item);
            return;
        }
        item -= pastCuts;
        if (item >= m_followStrips) {
            prepareItem(worker, after, item - m_followStrips);
            return;
        }
        const int strip = item, s0 = strip * m_followWidth;
        m_stripFollowed[size_t(strip)] = followStrip(b0, bh, s0, std::min(m_rw, s0 + m_followWidth));
    });
    if (std::find(m_stripFollowed.begin(), m_stripFollowed.end(), 0) != m_stripFollowed.end())
        followStrip(b0, bh, 0, m_rw);
}

} // namespace

void useBitStampNarrowLanes(bool narrow) { narrowLanesAsked.store(narrow, std::memory_order_relaxed); }

void useBitStampThreads(int threads) { stampThreadsAsked.store(std::max(0, threads), std::memory_order_relaxed); }

bool stampBitByGather(const FaceMaps& maps, int x0, int y0, int x1, int y1, const short* footprint, int r,
                      const std::vector<int>& table, int bare, BitApplyProgress* progress)
{
    GatherStamp stamp(maps, x0, y0, x1, y1, table, bare, progress);
    if (!stamp.load(footprint, r))
        return false;
    stamp.run();
    return true;
}
