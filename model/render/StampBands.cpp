#include "model/render/StampBands.h"
#include "foundation/runtime/VectorState.h"
#include "relief/bits/Bit.h"
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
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

} // namespace

void stampInBands(const FaceMaps& maps, int x0, int y0, int x1, int y1, Bit* bit, float resolution,
                  const std::vector<int>& levels, int bare, BitApplyProgress* progress, int threads)
{
    int r = 0;
    const int cx0 = std::max(0, x0), cy0 = std::max(0, y0);
    const int cx1 = std::min(maps.width, x1), cy1 = std::min(maps.height, y1);
    // Larger bits take the gathered stamp, which runs on threads of its own.
    if (threads <= 1 || !bit || Bit::isEdgeType(bit->type) || !bit->getData(resolution, &r, 16) || r > 8
        || !maps.depth || cx0 >= cx1 || cy0 >= cy1) {
        applyBitToMaps(maps, x0, y0, x1, y1, bit, resolution, BitApplyMode::Stamp, levels, bare, progress);
        return;
    }
    const int w = cx1 - cx0;
    std::vector<uint8_t> carved(size_t(w), 0);
    for (int y = cy0; y < cy1; ++y)
        markCarved(carved.data(), maps.depth[y] + cx0, w);
    // Cut in the middle of every stretch of 2r + 2 or more uncarved columns:
    // no source lies within r + 1 columns of a cut on either side.
    std::vector<int> cuts{cx0};
    for (int i = 0; i < w;) {
        if (carved[size_t(i)]) {
            ++i;
            continue;
        }
        int j = i;
        while (j < w && !carved[size_t(j)])
            ++j;
        if (i > 0 && j < w && j - i >= 2 * r + 2)
            cuts.push_back(cx0 + (i + j) / 2);
        i = j;
    }
    cuts.push_back(cx1);
    const size_t bands = cuts.size() - 1;
    if (bands == 1) {
        applyBitToMaps(maps, x0, y0, x1, y1, bit, resolution, BitApplyMode::Stamp, levels, bare, progress);
        return;
    }
    BandProgress shared(progress);
    std::atomic<size_t> taken{0};
    auto work = [&] {
        for (size_t k; (k = taken.fetch_add(1)) < bands;)
            applyBitToMaps(maps, cuts[k], cy0, cuts[k + 1], cy1, bit, resolution, BitApplyMode::Stamp, levels, bare,
                           progress ? &shared : nullptr);
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < std::min<int>(threads, int(bands)); ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread& h : helpers)
        h.join();
    if (progress)
        progress->atRow(cy1);
}
