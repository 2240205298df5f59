// The bit stamp as a gather. Stamping the sources (carved cells) one after
// another in raster order, a cell written only when strictly deeper, leaves
// in each cell the deepest cut any active source reaches it with, owned by
// the first source in raster order that reaches it, with the owner that
// source held when its turn came. So the depths are a dilation, gathered
// here per cell over the footprint, and the owners follow from one pass
// over the sources in raster order.
//
// The gather packs each source's depth and its place into one 32-bit lane
// value: the depth in the upper half, less a running number of the
// source's place in its band of rows, so that the larger of two values is
// the deeper cut or, at equal depth, the earlier source. One maximum then
// carries both what a cell is cut to and by whom, and as the footprint is
// symmetric, the two rows dy above and below are merged once per row and
// the columns dx left and right once per offset.
#include "model/render/BitStamp.h"
#include "foundation/runtime/VectorState.h"
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

// Lanes whose source is no active source start here: no cut from it ever
// passes a threshold (thresholds are at least 0 where a cut may write).
constexpr int noSource = -16384;
// The largest footprint value taken: a cut is then above noSource.
constexpr int largestValue = 16000;
// Output cells gathered together in registers.
constexpr int lanes = 32;
// Band values may reach this many places below the top of the band.
constexpr int placeRange = 1 << 17;

struct GatherKernel
{
    int r = 0;
    // Per row offset dy = 0..r: the column offsets dx >= 0 the bit reaches
    // and their rise (1 - value) in the upper half of a lane.
    std::vector<std::vector<std::pair<int, int32_t>>> rows;
    std::vector<int16_t> rise; // (2r + 1)^2, 1 - value where reached
    std::vector<uint8_t> reach;
};

bool loadKernel(const short* data, int r, GatherKernel& k)
{
    const int n = 2 * r + 1;
    auto at = [&](int dx, int dy) { return int(data[size_t(dy + r) * n + size_t(dx + r)]); };
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int v = at(dx, dy);
            if (v != at(-dx, dy) || v != at(dx, -dy))
                return false;
            if (v != 0 && (v < 1 || v > largestValue))
                return false;
        }
    k.r = r;
    k.rows.assign(size_t(r) + 1, {});
    k.rise.assign(size_t(n) * n, 0);
    k.reach.assign(size_t(n) * n, 0);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (const int v = at(dx, dy)) {
                k.rise[size_t(dy + r) * n + size_t(dx + r)] = int16_t(1 - v);
                k.reach[size_t(dy + r) * n + size_t(dx + r)] = 1;
                if (dy >= 0 && dx >= 0)
                    k.rows[size_t(dy)].push_back({dx, int32_t(uint32_t(1 - v) << 16)});
            }
    return true;
}

// The depth a cut must pass to be written: a cut-through cell never, a
// bare one the compile skim, any other its own depth.
inline int threshold(int c, int bare) { return c == -1 ? 32767 : c == 0 ? bare : c; }

// Two rows of band values merged by maximum (the footprint rows dy above
// and below the output row).
QEL_VECTOR_CLONES void mergeRows(const int32_t* __restrict a, const int32_t* __restrict b, int32_t* __restrict out,
                                 int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = std::max(a[i], b[i]);
}

// The gather of `lanes` output cells: per merged row dy and offset dx the
// larger of the columns dx left and right, raised by the offset's rise.
// merged: the merged rows, stride values apart, at the first output's
// column.
QEL_VECTOR_CLONES void gatherLanes(const GatherKernel& k, const int32_t* merged, int stride, int32_t* __restrict out)
{
    int32_t acc[lanes];
    for (int l = 0; l < lanes; ++l)
        acc[l] = INT32_MIN;
    for (int dy = 0; dy <= k.r; ++dy) {
        const int32_t* m = merged + size_t(dy) * size_t(stride);
        for (const auto& [dx, rise] : k.rows[size_t(dy)]) {
            const int32_t* left = m - dx;
            const int32_t* right = m + dx;
            for (int l = 0; l < lanes; ++l)
                acc[l] = std::max(acc[l], std::max(left[l], right[l]) + rise);
        }
    }
    for (int l = 0; l < lanes; ++l)
        out[l] = acc[l];
}

} // namespace

bool stampBitByGather(const FaceMaps& maps, int x0, int y0, int x1, int y1, const short* footprint, int r,
                      const std::vector<int>& table, int bare, BitApplyProgress* progress)
{
    GatherKernel k;
    if (!footprint || r < 0 || !loadKernel(footprint, r, k))
        return false;
    // A strip's columns and the footprint's rows must keep two sources of
    // one output's window within 65536 places of each other.
    const int stripWidth = std::min(256, ((65535 - 2 * r) / std::max(1, 2 * r) - 2 * r - lanes) / lanes * lanes);
    if (stripWidth < lanes)
        return false;
    const int rw = x1 - x0, rh = y1 - y0;
    const int pw = stripWidth + 2 * r; // band values per row
    const int band = std::max(1, std::min(64, placeRange / pw - 2 * r));
    const int n = 2 * r + 1;

    auto entry = [&](unsigned owner) { return owner < table.size() ? table[owner] : table[0]; };
    auto depthAt = [&](int rx, int ry) { return int(maps.depth[y0 + ry][x0 + rx]); };
    auto ownerAt = [&](int rx, int ry) { return maps.owner[y0 + ry][x0 + rx]; };
    // A source that is always applied: carved and owned by a carving that
    // may be changed. Carved cells of other carvings are applied only once
    // an earlier source has cut them and given them its owner.
    auto sure = [&](int rx, int ry) { return depthAt(rx, ry) > 0 && entry(ownerAt(rx, ry)) != 255; };

    const size_t cells = size_t(rw) * size_t(rh);
    std::vector<int16_t> best(cells);  // per cell the deepest cut reaching it (noSource: none)
    std::vector<int32_t> first(cells); // ... and the first source cutting that deep (-1: none)

    // The gather, band by band and strip by strip.
    std::vector<int32_t> values(size_t(band + 2 * r) * size_t(pw + lanes));
    std::vector<int32_t> merged(size_t(r + 1) * size_t(pw + lanes));
    const int vs = pw + lanes; // stride of values and merged rows
    int32_t out[lanes];
    for (int b0 = 0; b0 < rh; b0 += band) {
        if (progress) {
            if (!progress->keepGoing()) {
                progress->atRow(y1);
                return true;
            }
            progress->atRow(y0 + b0);
        }
        const int bh = std::min(band, rh - b0);
        for (int s0 = 0; s0 < rw; s0 += stripWidth) {
            const int sw = std::min(stripWidth, rw - s0);
            // Band values: row i is region row b0 - r + i, column c region
            // column s0 - r + c, place i * vs + c.
            for (int i = 0; i < bh + 2 * r; ++i) {
                const int ry = b0 - r + i;
                int32_t* v = &values[size_t(i) * vs];
                for (int c = 0; c < vs; ++c) {
                    const int rx = s0 - r + c;
                    const bool inside = ry >= 0 && ry < rh && rx >= 0 && rx < rw && c < sw + 2 * r;
                    const int depth = inside && sure(rx, ry) ? depthAt(rx, ry) : noSource;
                    v[c] = int32_t(uint32_t(depth) << 16) - (i * vs + c);
                }
            }
            for (int yo = 0; yo < bh; ++yo) {
                const int io = yo + r;
                for (int dy = 0; dy <= r; ++dy)
                    mergeRows(&values[size_t(io - dy) * vs], &values[size_t(io + dy) * vs],
                              &merged[size_t(dy) * vs], vs);
                const int ry = b0 + yo;
                for (int o = 0; o < sw; o += lanes) {
                    gatherLanes(k, &merged[size_t(o + r)], vs, out);
                    for (int l = 0; l < lanes && o + l < sw; ++l) {
                        // The latest place an output's window holds.
                        const int64_t last = int64_t(io + r) * vs + (o + l + 2 * r);
                        const int64_t v = int64_t(out[l]) + last;
                        const int cut = int(v >> 16);
                        const size_t at = size_t(ry) * rw + size_t(s0 + o + l);
                        if (cut <= noSource) {
                            best[at] = int16_t(noSource);
                            first[at] = -1;
                            continue;
                        }
                        const int64_t place = last - (v & 0xFFFF);
                        const int si = int(place / vs), sc = int(place % vs);
                        best[at] = int16_t(cut);
                        first[at] = int32_t((b0 - r + si) * rw + (s0 - r + sc));
                    }
                }
            }
        }
    }

    // The owners, in raster order: a source held its own owner when its
    // turn came unless an earlier source had cut it, then the owner that
    // source held. An earlier cut is known at once when the first source
    // cutting the cell deepest is earlier; otherwise the earlier sources
    // are looked over.
    std::vector<uint16_t> held(cells);
    std::vector<uint8_t> applied(cells, 0);
    auto earlierCut = [&](int rx, int ry, int& by) {
        int most = INT_MIN;
        for (int sy = std::max(0, ry - r); sy <= ry; ++sy) {
            const int sxEnd = sy == ry ? rx - 1 : std::min(rw - 1, rx + r);
            for (int sx = std::max(0, rx - r); sx <= sxEnd; ++sx) {
                const size_t s = size_t(sy) * rw + size_t(sx);
                if (!applied[s])
                    continue;
                const size_t o = size_t(ry - sy + r) * n + size_t(rx - sx + r);
                if (!k.reach[o])
                    continue;
                const int cut = depthAt(sx, sy) + k.rise[o];
                if (cut > most) {
                    most = cut;
                    by = int(s);
                }
            }
        }
        return most;
    };
    for (int ry = 0; ry < rh; ++ry) {
        for (int rx = 0; rx < rw; ++rx) {
            const int E = depthAt(rx, ry);
            if (E <= 0)
                continue;
            const size_t at = size_t(ry) * rw + size_t(rx);
            const uint16_t own = ownerAt(rx, ry);
            int by = -1;
            bool cut = false;
            if (best[at] > E) {
                if (first[at] < int32_t(at)) {
                    cut = true;
                    by = first[at];
                } else {
                    cut = earlierCut(rx, ry, by) > E;
                }
            }
            held[at] = cut ? held[size_t(by)] : own;
            const bool isSure = entry(own) != 255;
            applied[at] = isSure || cut;
            if (isSure || !cut)
                continue;
            // A source of a fixed carving that an earlier cut made active:
            // its own cuts join the gathered ones.
            for (int dy = -r; dy <= r; ++dy) {
                const int ty = ry + dy;
                if (ty < 0 || ty >= rh)
                    continue;
                for (int dx = -r; dx <= r; ++dx) {
                    const int tx = rx + dx;
                    const size_t o = size_t(dy + r) * n + size_t(dx + r);
                    if (tx < 0 || tx >= rw || !k.reach[o])
                        continue;
                    const size_t t = size_t(ty) * rw + size_t(tx);
                    const int c = E + k.rise[o];
                    if (c > best[t] || (c == best[t] && int32_t(at) < first[t])) {
                        best[t] = int16_t(c);
                        first[t] = int32_t(at);
                    }
                }
            }
        }
    }

    // Writing back what was cut.
    for (int ry = 0; ry < rh; ++ry) {
        int16_t* d = maps.depth[y0 + ry] + x0;
        uint16_t* o = maps.owner[y0 + ry] + x0;
        const size_t row = size_t(ry) * rw;
        for (int rx = 0; rx < rw; ++rx) {
            const size_t at = row + size_t(rx);
            if (first[at] >= 0 && best[at] > threshold(d[rx], bare)) {
                d[rx] = best[at];
                o[rx] = held[size_t(first[at])];
            }
        }
    }
    if (progress)
        progress->atRow(y1);
    return true;
}
