/*
 * Runs a weighted average over a height map in place, and wraps it for a pattern by working on a
 * copy of the samples.
 */
#include "model/board/ScanSmoothing.h"

#include <algorithm>
#include <vector>

void smoothHeights(uint16_t* samples, int w, int h, int passes)
{
    if (!samples || w <= 0 || h <= 0)
        return;
    const auto at = [&](int x, int y, double centre) {
        return x < 0 || y < 0 || x >= w || y >= h ? centre : double(samples[size_t(y) * size_t(w) + size_t(x)]);
    };
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint16_t& cell = samples[size_t(y) * size_t(w) + size_t(x)];
                const double c = cell;
                const double sides = at(x, y - 1, c) + at(x, y + 1, c) + at(x - 1, y, c) + at(x + 1, y, c);
                const double corners = at(x - 1, y - 1, c) + at(x + 1, y - 1, c) + at(x - 1, y + 1, c)
                                       + at(x + 1, y + 1, c);
                // The weights 4, 4 x 2 and 4 x 1 add up to 16, so the result never exceeds the
                // largest sample read and fits 16 bits. A lone 100 among zeros becomes 400 / 16 =
                // 25.
                cell = uint16_t((4 * c + 2 * sides + corners) * 0.0625);
            }
}

Pattern smoothScan(const Pattern& scan, int passes)
{
    const Pattern::Data* d = scan.data;
    const bool hasMap = d && d->hasSamples();
    const int w = hasMap ? d->w : 0, h = hasMap ? d->h : 0;
    // Without samples w and h are 0, so the buffer stays empty, smoothHeights returns at once and
    // the new pattern gets null samples.
    std::vector<uint16_t> buffer(size_t(w) * size_t(h));
    if (hasMap)
        std::copy_n(d->heights.get(), buffer.size(), buffer.begin());
    smoothHeights(buffer.data(), w, h, passes);
    Pattern smoothed(QStringLiteral("scan"), w, h, buffer.empty() ? nullptr : buffer.data());
    smoothed.setRise(hasMap ? d->rise : 0.0f);
    return smoothed;
}
