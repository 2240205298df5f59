#pragma once
// A picture taken as a tracing image: the crop's size in inches at a
// resolution, the scale that keeps the printed size within what a board
// takes, and the texture built from the crop at that scale.
#include <QImage>
#include <QRect>
#include <QSize>

namespace TracingTexture {

// Source pixels per inch of the crop, texture pixels per inch of the result.
inline constexpr double Resolution = 128.0;
// The printed size: at least MinSide inches each way where the maxima
// allow it, at most MaxWidth wide and MaxHeight high.
inline constexpr double MinSide = 6.0;
inline constexpr double MaxWidth = 20.0;
inline constexpr double MaxHeight = 14.0;
// The crop's width-to-height ratio is held between these.
inline constexpr double MinRatio = 3.0 / 7.0;
inline constexpr double MaxRatio = 7.0 / 3.0;

// The scale that brings width x height inches (at scale) within the
// bounds; the maxima win over the minima. A size of 0 leaves the scale.
double boundedScale(double width, double height, double scale);

// The texture's size for a crop of area pixels at scale, each side rounded;
// without support for textures of any size each side goes up to the next
// power of two.
QSize textureSize(QSize area, double scale, bool anySize);

// The texture: the crop's pixels, 32 bits, scaled freely to size; rows
// top first, as pictures are kept (the views turn them bottom-up when they
// hand them to OpenGL). Null for an empty crop or size.
QImage build(const QImage& source, const QRect& area, QSize size);

} // namespace TracingTexture
