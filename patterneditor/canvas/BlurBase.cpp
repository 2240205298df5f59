#include "patterneditor/canvas/BlurBase.h"

#include "relief/pattern/Filter.h"

#include <algorithm>
#include <cstring>

BlurBase::BlurBase(int width, int height, int strength, Source source)
    : m_width(width), m_height(height), m_strength(strength), m_source(std::move(source))
{
    m_size = int(strength / 10.0 + 3);
    m_kernel = Filter::gaussian(strength / 50.0 + 0.78, m_size);
    m_sum = 0;
    for (int k : m_kernel)
        m_sum += k;
    m_sum = std::max(m_sum, 1);
    // Not zeroed: a tile's samples are written before they are read.
    m_blurred.reset(new uint16_t[std::max<size_t>(size_t(width) * height, 1)]);
    const int across = (width + Tile - 1) / Tile, down = (height + Tile - 1) / Tile;
    m_done.assign(size_t(across) * down, 0);
}

void BlurBase::prepare(const QRect& r)
{
    const QRect in = r & QRect(0, 0, m_width, m_height);
    if (in.isEmpty())
        return;
    const int across = (m_width + Tile - 1) / Tile;
    for (int ty = in.top() / Tile; ty <= in.bottom() / Tile; ++ty)
        for (int tx = in.left() / Tile; tx <= in.right() / Tile; ++tx)
            if (!m_done[size_t(ty) * across + tx]) {
                blurTile(tx, ty);
                m_done[size_t(ty) * across + tx] = 1;
            }
}

// One tile: its samples with a margin of the kernel's radius (0 outside the
// map), then, row by row, every kernel weight times the row it weighs,
// added along the row, divided by the weights' sum and rounded.
void BlurBase::blurTile(int tx, int ty)
{
    const int kr = m_size / 2;
    const QRect tile = QRect(tx * Tile, ty * Tile, Tile, Tile) & QRect(0, 0, m_width, m_height);
    const QRect margin = tile.adjusted(-kr, -kr, kr, kr);
    const QRect known = margin & QRect(0, 0, m_width, m_height);
    const int bw = margin.width(), bh = margin.height();
    m_in.assign(size_t(bw) * bh, 0);
    std::vector<uint16_t> part(size_t(known.width()) * known.height());
    m_source(known, part.data());
    for (int y = 0; y < known.height(); ++y)
        std::memcpy(m_in.data() + size_t(y + known.top() - margin.top()) * bw + (known.left() - margin.left()),
                    part.data() + size_t(y) * known.width(), size_t(known.width()) * 2);
    const int tw = tile.width();
    m_acc.resize(size_t(tw));
    const int32_t half = m_sum / 2;
    const double sum = m_sum;
    for (int y = 0; y < tile.height(); ++y) {
        std::fill(m_acc.begin(), m_acc.end(), 0);
        int32_t* acc = m_acc.data();
        for (int j = 0; j < m_size; ++j) {
            const uint16_t* src = m_in.data() + size_t(y + j) * bw;
            for (int i = 0; i < m_size; ++i) {
                // Weights and samples both fit 16 bits: a widening multiply
                // on vector lanes.
                const int16_t k = int16_t(m_kernel[size_t(j) * m_size + i]);
                const int16_t* s = reinterpret_cast<const int16_t*>(src + i);
                for (int x = 0; x < tw; ++x)
                    acc[x] += int32_t(k) * int32_t(s[x]);
            }
        }
        uint16_t* out = m_blurred.get() + size_t(tile.top() + y) * m_width + tile.left();
        for (int x = 0; x < tw; ++x)
            out[x] = uint16_t(std::min(int((acc[x] + half) / sum), 16384));
    }
}

void blurBlendRow(uint16_t* out, const uint16_t* blurred, const uint16_t* weights, int n)
{
    // Heights and weights are at most 16384 and their differences fit 16
    // bits with their sign, so the blend stays within 16-bit lanes: the
    // product's high and low halves give product >> 14 (rounded down, as
    // the blend of doubles truncated, the result lying between the sample
    // and its blur).
    for (int i = 0; i < n; ++i) {
        const int16_t o = int16_t(out[i]);
        const int16_t d = int16_t(int16_t(blurred[i]) - o);
        const int16_t w = int16_t(weights[i]);
        const int32_t product = int32_t(d) * int32_t(w);
        const int16_t high = int16_t(product >> 16);
        const uint16_t low = uint16_t(product);
        out[i] = uint16_t(o + int16_t(uint16_t(high << 2) | uint16_t(low >> 14)));
    }
}
