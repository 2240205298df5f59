/*
 * Turns a node's height into a percentage, that percentage into a stretched depth, and a histogram
 * into a picture. The functions share no state. What ties the picture together is the level
 * number, which is at once a row, an index into the colour table and a step of the hue.
 */
#include "patterneditor/settings/DepthCurve.h"

#include <algorithm>
#include <cmath>

namespace depthcurve {

int percentAt(double y, int levels)
{
    return int((y - TopMargin) / double(levels - 1) * 100);
}

double maxDepth(double depth, int percent)
{
    return percent > 0 ? depth / (percent / 100.0) : depth;
}

int bottomLevel(const std::vector<int>& histogram)
{
    int largest = 0;
    for (size_t i = 1; i < histogram.size(); ++i)
        largest = std::max(largest, histogram[i]);
    return largest;
}

double nodeStep(double y, double dy, double minY, double maxY)
{
    // Only the test is truncated: from 295 a step of 0.5 gives 295.5, counts as 295 and is
    // returned whole.
    const double newY = std::trunc(y + dy);
    return newY > maxY || newY < minY ? 0.0 : dy;
}

namespace {
QRgb hue(int step)
{
    const double b = step * 0.020943951;
    const int green = int((std::sin(b + 1.570796325) * 0.5 + 0.5) * 255);
    const int blue = int((std::sin(b - 3.14159265) * 0.5 + 0.5) * 255);
    return qRgba(0, green, blue, 255);
}
} // namespace

QRgb levelColour(int level)
{
    if (level <= 0 || level > 255)
        return qRgba(0, 0, 0, 0);
    // The double remainder keeps the step within 0..255: level 99 gives -1, then 255.
    return hue(((level - 100) % 256 + 256) % 256);
}

QImage histogramImage(const std::vector<int>& histogram)
{
    const int n = int(histogram.size());
    QImage image(std::max(n, 1), std::max(n, 1), QImage::Format_Indexed8);
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = levelColour(i);
    image.setColorTable(table);
    image.fill(0);
    for (int r = 1; r < n; ++r) {
        uchar* row = image.scanLine(r);
        // Capped at the last column, as the loop below writes bar + 1 pixels.
        const int bar = std::min(histogram[size_t(r)], n - 1);
        for (int c = 0; c <= bar; ++c)
            row[c] = uchar(std::min(r, 255));
    }
    return image;
}

} // namespace depthcurve
