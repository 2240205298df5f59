// Bringing the cutter's shape into a face's maps: the bit stamped around
// every carved cell, or the deepest cut searched that gouges no more than
// the owners allow. This picks the way (the gather, the row stamp, the
// sequential stamp, the search, or the plain way they are all checked
// against); each way lives in a file of its own.
#include "model/render/BitApply.h"
#include "model/render/BitApplyParts.h"
#include "model/render/BitStamp.h"
#include "model/render/RenderWay.h"
#include <QtDebug>
#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

using namespace bitapply;

namespace {

std::atomic<int> stampWay{int(BitStampWay::Fastest)};
// Below this footprint radius the sequential stamp, which passes over
// uncarved stretches a block at a time and has little to set up per call,
// is as fast or faster (bench_render: the small ballnoses and the full
// render with the sequential stamp).
constexpr int gatherRadius = 12;

// Owner levels by render index (owners past the table count as owner 0):
// 255 never changed and never gouged.
int entryOf(const std::vector<int>& table, unsigned owner) { return owner < table.size() ? table[owner] : table[0]; }

// The plain stamp of the source at (k, j), E deep: each cell of its
// footprint within the region takes the cut where it is deeper than the
// cell's threshold, and the source's owner with it.
void stampPlainly(const FaceMaps& maps, int x0, int y0, int x1, int y1, const Footprint& fp, int k, int j, int E,
                  int d)
{
    const int r = fp.r;
    const uint16_t owner = maps.owner[j][k];
    for (int dy = std::max(-r, y0 - j); dy <= std::min(r, y1 - 1 - j); ++dy)
        for (int dx = std::max(-r, x0 - k); dx <= std::min(r, x1 - 1 - k); ++dx) {
            const int v = fp.at(dx, dy);
            if (!v)
                continue;
            const int cut = E + 1 - v, c = maps.depth[j + dy][k + dx];
            // Never a cut-through cell; a bare one below the skim.
            if (c < cut && c != -1 && (c != 0 || cut > d)) {
                maps.depth[j + dy][k + dx] = int16_t(cut);
                maps.owner[j + dy][k + dx] = owner;
            }
        }
}

// The plain search of the cell at (k, j), E deep: the deepest depth at which
// the bit gouges no more than the owners about it allow, measured over its
// footprint within the region on the starting depths (start: the region's
// rows; a bare cell counts as d). False where the bit has no offset there.
bool searchPlainly(const FaceMaps& maps, int x0, int y0, int x1, int y1, const Footprint& fp,
                   const std::vector<int16_t>& start, const std::vector<int>& table, int k, int j, int E, int d,
                   int& deepest)
{
    const int r = fp.r, rw = x1 - x0;
    bool any = false;
    auto measure = [&](int t, int64_t& good, int64_t& bad, int& m) {
        for (int dy = std::max(-r, y0 - j); dy <= std::min(r, y1 - 1 - j); ++dy)
            for (int dx = std::max(-r, x0 - k); dx <= std::min(r, x1 - 1 - k); ++dx) {
                const int v = fp.at(dx, dy);
                if (!v)
                    continue;
                const int s = start[size_t(j + dy - y0) * size_t(rw) + size_t(k + dx - x0)];
                // How far the bit's edge stays above t: p + 1 left, -p gouged.
                const int p = (s == 0 ? d : s) + v - t - 1;
                good += p >= 0 ? p + 1 : 0;
                bad += p < 0 ? -p : 0;
                m = std::max(m, p < 0 ? entryOf(table, maps.owner[j + dy][k + dx]) : 0);
                any = true;
            }
    };
    int64_t good = 0, bad = 0;
    int m = 0;
    measure(E, good, bad, m);
    if (!any)
        return false;
    deepest = deepestAllowed(E, measure);
    return true;
}

} // namespace

namespace bitapply {

void reportEmptyBit(const Bit* bit) { qDebug("ApplyBit: Bit '%s' is empty (good+bad == 0)!", qPrintable(bit->name)); }

bool loadRegion(const FaceMaps& maps, Bit* bit, float resolution, bool reachAround, Footprint& fp, int& x0,
                int& y0, int& x1, int& y1, BitApplyProgress* progress)
{
    if (maps.depth && maps.owner && fp.load(bit, resolution)) {
        const int r = reachAround ? fp.r : 0;
        x0 = std::max(0, x0 - r);
        y0 = std::max(0, y0 - r);
        x1 = std::min(maps.width, x1 + r);
        y1 = std::min(maps.height, y1 + r);
        if (x0 < x1 && y0 < y1)
            return true;
    }
    if (progress)
        progress->atRow(y1);
    return false;
}

} // namespace bitapply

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
    if (mode != BitApplyMode::Stamp) {
        searchRowsSequential(maps, x0, y0, x1, y1, bit, resolution, mode, table, d, progress,
                             std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        return;
    }
    Footprint fp;
    if (!loadRegion(maps, bit, resolution, false, fp, x0, y0, x1, y1, progress))
        return;
    // The reference way stamps every source by itself, never by rows.
    if (renderWay() != RenderWay::Reference && x1 - x0 >= rowStampLanes && rowStampTakes(fp))
        stampByRows(maps, x0, y0, x1, y1, fp, table, int16_t(std::clamp(d, 0, 32767)), progress);
    else
        stampSequentially(maps, x0, y0, x1, y1, fp, table, d, progress);
}

void applyBitPlainly(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                     BitApplyMode mode, const std::vector<int>& table, int d, BitApplyProgress* progress)
{
    Footprint fp;
    if (!loadRegion(maps, bit, resolution, mode != BitApplyMode::Stamp, fp, x0, y0, x1, y1, progress))
        return;
    // Every source and every search reads the depths the region started with.
    std::vector<int16_t> start;
    for (int j = y0; j < y1; ++j)
        start.insert(start.end(), maps.depth[j] + x0, maps.depth[j] + x1);
    eachRow(progress, y0, y1, y1, [&](int j) {
        for (int k = x0; k < x1; ++k) {
            const int E = start[size_t(j - y0) * size_t(x1 - x0) + size_t(k - x0)];
            int deepest = 0;
            if (E <= 0 || entryOf(table, maps.owner[j][k]) == 255)
                continue;
            if (mode == BitApplyMode::Stamp)
                stampPlainly(maps, x0, y0, x1, y1, fp, k, j, E, d);
            else if (searchPlainly(maps, x0, y0, x1, y1, fp, start, table, k, j, E, d, deepest))
                maps.depth[j][k] = int16_t(deepest);
            else
                reportEmptyBit(bit);
        }
    });
}

bool stampsByRows(Bit* bit, float resolution)
{
    Footprint fp;
    return renderWay() != RenderWay::Reference && fp.load(bit, resolution) && fp.r >= 1 && rowStampTakes(fp);
}
