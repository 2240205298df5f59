/*
 * Sizes and builds a tracing image in three stateless steps: a bounded scale, the pixel size at
 * that scale, and the crop resampled to that size.
 */
#include "patterneditor/imports/TracingTexture.h"

#include <cmath>

namespace TracingTexture {

double boundedScale(double width, double height, double scale)
{
    if (!(width > 0) || !(height > 0))
        return scale;
    // The order gives the maxima the last word: 30 x 1 at scale 1 is raised to 6 for its height,
    // then cut to 20 / 30 for its width.
    if (height * scale < MinSide)
        scale = MinSide / height;
    if (width * scale < MinSide)
        scale = MinSide / width;
    if (width * scale > MaxWidth)
        scale = MaxWidth / width;
    if (height * scale > MaxHeight)
        scale = MaxHeight / height;
    return scale;
}

namespace {

int nextPowerOfTwo(int v)
{
    // Gives 256 for 129 and 1 for 0; stopping at 2^30 keeps the shift from overflowing.
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

} // namespace

QSize textureSize(QSize area, double scale, bool anySize)
{
    int w = int(std::lround(area.width() * scale));
    int h = int(std::lround(area.height() * scale));
    if (!anySize) {
        w = nextPowerOfTwo(w);
        h = nextPowerOfTwo(h);
    }
    return QSize(w, h);
}

QImage build(const QImage& source, const QRect& area, QSize size)
{
    const QRect crop = area.intersected(source.rect());
    if (crop.isEmpty() || size.isEmpty())
        return QImage();
    const QImage cut = source.copy(crop).convertToFormat(QImage::Format_RGB32);
    return cut.size() == size ? cut : cut.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace TracingTexture
