#pragma once
// A picture turned into a relief pattern: the picture's grey levels become
// heights (dark is high), sized in inches at a resolution in samples per
// inch, then raised or lowered, inverted and given floored edges. The image
// import dialog keeps the user's choices and asks here for every result.
#include "relief/pattern/Pattern.h"

#include <QImage>
#include <QRect>
#include <QString>

class QIODevice;

namespace ImageRelief {

// A relief holds at most this many samples.
inline constexpr double MaxSamples = 6000000.0;
// Deepest relief in inches.
inline constexpr double MaxDepth = 2.125;
inline constexpr double DefaultResolution = 128.0;
inline constexpr double DefaultDepth = 0.25;
// Pictures larger than this many pixels are refused before they are decoded
// (a few bytes of header must not make us allocate gigabytes).
inline constexpr qint64 MaxPicturePixels = qint64(1) << 26;

enum class Check { Ok, TooLarge, TooSmall, TooShallow, TooDeep };

// Whether a relief of w x h inches, d inches deep, at r samples per inch
// can be made.
Check check(double w, double h, double d, double r);
// What the dialog shows for a failed check (rich text, red); empty for Ok.
QString message(Check check);

// A number typed into a size field; text that is not a finite number reads
// as 0.
double readNumber(const QString& text);
// A size shown in a field: at most 4 significant digits.
QString formatNumber(double value);

// Reads a picture from a file or from bytes (a null image and why on
// failure: not a picture, or too large).
QImage readPicture(const QString& path, QString* why);
QImage readPicture(const QByteArray& bytes, QString* why);

// The crop of a picture (clipped to it), scaled smoothly down to at most
// MaxSamples pixels when it is larger.
QImage cropPicture(const QImage& source, const QRect& crop);

// The relief of a picture at one sample per pixel, normalised to the full
// height range, named name; no samples for an empty picture.
Pattern relief(const QImage& picture, const QString& name);
// The relief of a picture scaled freely to columns x rows samples, rise
// inches deep.
Pattern sizedRelief(const QImage& picture, int columns, int rows, double rise, const QString& name);

// The relief as the user set it: inverted, then every non-zero sample
// lowered by raise (a negative raise lifts it; samples stay within 0 to the
// full height), then with floored edges.
Pattern finished(const Pattern& built, bool invert, int raise, bool floorEdges);

// Whether a pattern has at least one non-zero sample.
bool hasRelief(const Pattern& pattern);

// The raise/lower slider: range -depth..depth with the relief's depth
// value (at most the full height), its line and page steps.
struct Steps
{
    int depth = 0;
    int line = 1;
    int page = 1;
};
Steps sliderSteps(const Pattern& built);

} // namespace ImageRelief
