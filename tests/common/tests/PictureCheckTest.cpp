/*
 * Checks the comparison on small pictures built in memory: 16-bit grey ones with single cells
 * altered, then sizes that do not match and two 32-bit colour formats. Expected counts, places and
 * shares follow from the few cells changed.
 */
#include "tests/common/PictureCheck.h"
#include <QImage>
#include <gtest/gtest.h>

namespace {

// A new QImage holds uninitialised data, so each cell is written.
QImage grey(int w, int h, quint16 v)
{
    QImage img(w, h, QImage::Format_Grayscale16);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint16*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = v;
    }
    return img;
}

// scanLine detaches shared pixel data, so writing to a copy leaves the stored picture as it was.
void put(QImage& img, int x, int y, quint16 v) { reinterpret_cast<quint16*>(img.scanLine(y))[x] = v; }

} // namespace

TEST(PictureCheck, GreyValuesWithinAndBeyondTheTolerance)
{
    const QImage stored = grey(10, 10, 1000);
    QImage same = stored;
    PictureDifference d = comparePictures(stored, same, 16);
    EXPECT_TRUE(d.sameSize);
    EXPECT_EQ(d.cells, 100);
    EXPECT_EQ(d.differing, 0);
    EXPECT_EQ(d.largest, 0);
    EXPECT_TRUE(withinTolerance(d, 0));

    QImage close = stored;
    // 1016 - 1000 = 16 equals the tolerance and is not counted.
    put(close, 3, 4, 1016); // one depth step: within
    put(close, 5, 6, 965);  // 35 off: beyond
    d = comparePictures(stored, close, 16);
    EXPECT_EQ(d.differing, 1);
    EXPECT_EQ(d.largest, 35);
    EXPECT_EQ(d.x, 5);
    EXPECT_EQ(d.y, 6);
    EXPECT_FALSE(withinTolerance(d, 0.0));
    EXPECT_TRUE(withinTolerance(d, 0.01));  // 1 of 100 allowed
    // 0.009 * 100 allows 0.9 cells, less than the one that differs.
    EXPECT_FALSE(withinTolerance(d, 0.009));
    EXPECT_EQ(describe(d, 16), "1 of 100 cells differ by more than 16; the largest difference is 35 at 5,6");
    // Cut-through cells (65535) against untouched ones (0) are far off.
    QImage through = stored;
    put(through, 0, 0, 65535);
    // 65535 - 1000 = 64535, which needs the values read as unsigned.
    EXPECT_EQ(comparePictures(stored, through, 16).largest, 64535);
}

TEST(PictureCheck, SizeAndColourPictures)
{
    EXPECT_FALSE(comparePictures(grey(4, 4, 0), grey(4, 5, 0), 0).sameSize);
    // Even a share of 1.0 does not pass a null picture.
    EXPECT_FALSE(withinTolerance(comparePictures(grey(4, 4, 0), QImage(), 0), 1.0));
    QImage a(3, 2, QImage::Format_RGB32), b(3, 2, QImage::Format_ARGB32);
    a.fill(qRgb(10, 20, 30));
    b.fill(qRgb(10, 20, 30));
    EXPECT_EQ(comparePictures(a, b, 0).largest, 0) << "formats are compared by value";
    // Only green changes, 27 - 20 = 7, beyond the tolerance of 5.
    b.setPixel(2, 1, qRgb(10, 27, 30));
    const PictureDifference d = comparePictures(a, b, 5);
    EXPECT_EQ(d.largest, 7);
    EXPECT_EQ(d.differing, 1);
    EXPECT_EQ(d.x, 2);
    EXPECT_EQ(d.y, 1);
}
