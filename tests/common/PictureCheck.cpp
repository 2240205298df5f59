/*
 * Walks two pictures of equal size cell by cell and reduces them to a count of cells beyond the
 * tolerance and the place of the largest difference. The other two functions turn that result into
 * a verdict and a log line. The result does not keep the tolerance, so describe needs the same
 * number passed again.
 */
#include "tests/common/PictureCheck.h"
#include <algorithm>
#include <cstdlib>

PictureDifference comparePictures(const QImage& expected, const QImage& actual, int tolerance)
{
    PictureDifference d;
    // The default result has sameSize false, which fails withinTolerance whatever the share.
    if (expected.isNull() || actual.isNull() || expected.size() != actual.size())
        return d;
    d.sameSize = true;
    // Both must be 16-bit grey; a mixed pair is compared at 8 bits per channel.
    const bool grey16 =
        expected.format() == QImage::Format_Grayscale16 && actual.format() == QImage::Format_Grayscale16;
    const QImage a = grey16 ? expected : expected.convertToFormat(QImage::Format_ARGB32);
    const QImage b = grey16 ? actual : actual.convertToFormat(QImage::Format_ARGB32);
    auto note = [&](int diff, int x, int y) {
        if (diff > tolerance)
            ++d.differing;
        // Strictly greater, so the first of equal differences in row order keeps its place;
        // differences within the tolerance are recorded too.
        if (diff > d.largest) {
            d.largest = diff;
            d.x = x;
            d.y = y;
        }
    };
    for (int y = 0; y < a.height(); ++y) {
        if (grey16) {
            const auto* p = reinterpret_cast<const quint16*>(a.constScanLine(y));
            const auto* q = reinterpret_cast<const quint16*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x)
                note(std::abs(int(p[x]) - int(q[x])), x, y);
        } else {
            const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                // A pixel counts once, by its worst channel.
                const int diff = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                           std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
                note(diff, x, y);
            }
        }
    }
    // Widened before multiplying, so the product is not computed in int.
    d.cells = qint64(a.width()) * a.height();
    return d;
}

bool withinTolerance(const PictureDifference& d, double share)
{
    return d.sameSize && double(d.differing) <= share * double(d.cells);
}

QString describe(const PictureDifference& d, int tolerance)
{
    if (!d.sameSize)
        return QStringLiteral("the pictures differ in size");
    if (d.largest == 0)
        return QStringLiteral("the same %1 cells").arg(d.cells);
    return QStringLiteral("%1 of %2 cells differ by more than %3; the largest difference is %4 at %5,%6")
        .arg(d.differing)
        .arg(d.cells)
        .arg(tolerance)
        .arg(d.largest)
        .arg(d.x)
        .arg(d.y);
}
