// Pictures turned into reliefs: heights worked out by hand from the grey
// levels, the size checks and their messages, the crop cap, and the
// raise, invert and floored-edge finish.
#include "patterneditor/imports/ImageRelief.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace ImageRelief;

namespace {

using Map = std::vector<int>;

Map samples(const Pattern& p)
{
    if (!p.data || !p.data->hasSamples())
        return {};
    return Map(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount());
}

QImage greys(int w, int h, std::initializer_list<int> levels)
{
    QImage img(w, h, QImage::Format_RGB32);
    auto it = levels.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, ++it)
            img.setPixel(x, y, qRgb(*it, *it, *it));
    return img;
}

// Grey g gives 256 - g (255 for black), then the levels 1..255 are spread
// over 1..16384: trunc((v - 1) x 16383 / 254), the lowest kept at 1.
//   g:   0   255  128 |  64  192  255
//   v: 255     1  128 | 192   64    1
//   h: 16383   1 8191 | 12319 4063  1
QImage picture3x2()
{
    return greys(3, 2, {0, 255, 128, 64, 192, 255});
}

const Map heights3x2{16383, 1, 8191, 12319, 4063, 1};

} // namespace

TEST(ImageRelief, GreyLevelsBecomeHeights)
{
    const Pattern p = relief(picture3x2(), QStringLiteral("leaf"));
    ASSERT_TRUE(p.data);
    EXPECT_EQ(p.name, QStringLiteral("leaf"));
    EXPECT_EQ(p.data->w, 3);
    EXPECT_EQ(p.data->h, 2);
    EXPECT_EQ(samples(p), heights3x2);
    EXPECT_EQ(p.data->depth, 16384);
    EXPECT_EQ(p.data->resolution, 128);
    // Colours weigh green most: pure red, green and blue are 1529ths of a
    // grey level apart.
    const Pattern c = relief(greys(1, 1, {0}), QString());
    EXPECT_EQ(samples(c), Map{16384}); // one level only: full height
}

TEST(ImageRelief, FinishRaisesInvertsAndFloors)
{
    const Pattern built = relief(picture3x2(), QStringLiteral("leaf"));
    struct Case
    {
        bool invert;
        int raise;
        Map expected;
    };
    const Case cases[] = {
        {false, 0, heights3x2},
        // depth + 1 - v, zeros would stay.
        {true, 0, {2, 16384, 8194, 4066, 12322, 16384}},
        // Lowered by 100: samples of 100 or less become 0.
        {false, 100, {16283, 0, 8091, 12219, 3963, 0}},
        // Raised by 100: capped at full height.
        {false, -100, {16384, 101, 8291, 12419, 4163, 101}},
        // Inverted first, then lowered.
        {true, 3, {0, 16381, 8191, 4063, 12319, 16381}},
    };
    for (const Case& c : cases) {
        const Pattern p = finished(built, c.invert, c.raise, false);
        EXPECT_EQ(samples(p), c.expected) << c.invert << " " << c.raise;
    }
    // The built relief itself is left alone.
    EXPECT_EQ(samples(built), heights3x2);
    // Inverting twice gives the relief back.
    EXPECT_EQ(samples(finished(finished(built, true, 0, false), true, 0, false)), heights3x2);

    // Floored edges: every non-zero sample on the border goes to 1, the
    // middle of a 3 x 3 keeps its height.
    const Pattern square = relief(greys(3, 3, {255, 255, 255, 255, 0, 255, 255, 255, 128}), QString());
    const Map floored = samples(finished(square, false, 0, true));
    EXPECT_EQ(floored, (Map{1, 1, 1, 1, 16383, 1, 1, 1, 1}));
    // Lowered until a zero appears next to a sample: that sample is an edge.
    EXPECT_EQ(samples(finished(built, false, 100, true)), (Map{1, 0, 1, 1, 1, 0}));
}

TEST(ImageRelief, SizeChecks)
{
    struct Case
    {
        double w, h, d;
        Check expected;
    };
    const Case cases[] = {
        {4, 2, 0.25, Check::Ok},
        {30, 30, 0.25, Check::TooLarge}, // 3840 x 3840 samples
        {19, 19, 0.25, Check::Ok},       // 2432 x 2432 = 5,914,624
        {1.0 / 256, 2, 0.25, Check::TooSmall},
        {2, 0, 0.25, Check::TooSmall},
        {4, 2, 0, Check::TooShallow},
        {4, 2, -1, Check::TooShallow},
        {4, 2, 2.125, Check::Ok},
        {4, 2, 2.2, Check::TooDeep},
        {std::numeric_limits<double>::quiet_NaN(), 2, 0.25, Check::TooSmall},
        {4, 2, std::numeric_limits<double>::quiet_NaN(), Check::TooShallow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check(c.w, c.h, c.d, DefaultResolution), c.expected) << c.w << " " << c.h << " " << c.d;
    EXPECT_EQ(message(Check::TooLarge), QStringLiteral("<font color=\"red\">Pattern Too Large For Import</font>"));
    EXPECT_EQ(message(Check::TooSmall), QStringLiteral("<font color=\"red\">Pattern Too Small For Import</font>"));
    EXPECT_EQ(message(Check::TooShallow),
              QStringLiteral("<font color=\"red\">Pattern Too Shallow For Import</font>"));
    EXPECT_EQ(message(Check::TooDeep), QStringLiteral("<font color=\"red\">Pattern Too Deep For Import</font>"));
    EXPECT_TRUE(message(Check::Ok).isEmpty());
}

TEST(ImageRelief, NumbersInFields)
{
    EXPECT_EQ(formatNumber(4.0), QStringLiteral("4"));
    EXPECT_EQ(formatNumber(512.0 / 384), QStringLiteral("1.333"));
    EXPECT_EQ(formatNumber(0.25), QStringLiteral("0.25"));
    EXPECT_EQ(formatNumber(12345.0), QStringLiteral("1.235e+04"));
    EXPECT_DOUBLE_EQ(readNumber(QStringLiteral(" 2.5 ")), 2.5);
    // Not numbers, and numbers that are not finite, read as 0.
    for (const char* text : {"", "abc", "nan", "inf", "-inf", "1e999"})
        EXPECT_EQ(readNumber(QString::fromLatin1(text)), 0.0) << text;
}

TEST(ImageRelief, CropAndSizing)
{
    QImage wide(512, 256, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    EXPECT_EQ(cropPicture(wide, QRect(10, 20, 100, 50)).size(), QSize(100, 50));
    // Clipped to the picture; nothing left gives a null picture.
    EXPECT_EQ(cropPicture(wide, QRect(500, 250, 100, 100)).size(), QSize(12, 6));
    EXPECT_TRUE(cropPicture(wide, QRect(600, 0, 10, 10)).isNull());

    // 4000 x 2000 is 8,000,000 pixels: scaled by sqrt(6/8) to 3464 x 1732.
    QImage big(4000, 2000, QImage::Format_RGB32);
    big.fill(Qt::gray);
    EXPECT_EQ(cropPicture(big, big.rect()).size(), QSize(3464, 1732));

    // Sides that both round up would pass the limit (4096 x 2160 gave
    // 3373 x 1779, 6,000,567 samples, which the editor refused): the
    // largest size within it whose sides lie within a sample of the
    // scaled ones. Worked out apart: sides scaled by sqrt(6,000,000 /
    // pixels), each within a sample, their product within the limit.
    const struct
    {
        QSize picture, crop;
    } thin[] = {{{4096, 2160}, {3373, 1778}}, {{5000, 1300}, {4803, 1249}}, {{7000, 1000}, {6481, 925}}};
    for (const auto& c : thin) {
        QImage image(c.picture, QImage::Format_Grayscale8);
        image.fill(128);
        const QSize cut = cropPicture(image, image.rect()).size();
        EXPECT_EQ(cut, c.crop) << c.picture.width() << " x " << c.picture.height();
        const double s = std::sqrt(6000000.0 / (double(c.picture.width()) * c.picture.height()));
        EXPECT_LE(qint64(cut.width()) * cut.height(), 6000000);
        EXPECT_LE(std::abs(cut.width() - c.picture.width() * s), 1.0);
        EXPECT_LE(std::abs(cut.height() - c.picture.height() * s), 1.0);
    }

    // Sized freely: a 3 x 2 picture at 6 x 4 samples, 0.5 inch deep.
    const Pattern sized = sizedRelief(picture3x2(), 6, 4, 0.5, QStringLiteral("big"));
    ASSERT_TRUE(sized.data);
    EXPECT_EQ(QSize(sized.data->w, sized.data->h), QSize(6, 4));
    EXPECT_FLOAT_EQ(sized.data->rise, 0.5f);
    EXPECT_EQ(sized.name, QStringLiteral("big"));
    // At its own size it is the plain relief.
    EXPECT_EQ(samples(sizedRelief(picture3x2(), 3, 2, 0.25, QString())), heights3x2);
    EXPECT_FALSE(sizedRelief(picture3x2(), 0, 2, 0.25, QString()).data);
}

TEST(ImageRelief, SliderStepsAndEmptyReliefs)
{
    const Pattern built = relief(picture3x2(), QString());
    const Steps s = sliderSteps(built);
    EXPECT_EQ(s.depth, 16384);
    EXPECT_EQ(s.line, 64);  // 16384 / 256
    EXPECT_EQ(s.page, 656); // 16384 / 25 = 655.36, rounded up
    Pattern shallow(built, true);
    shallow.setDepth(300);
    EXPECT_EQ(sliderSteps(shallow).line, 2);
    EXPECT_EQ(sliderSteps(shallow).page, 12);

    EXPECT_TRUE(hasRelief(built));
    EXPECT_FALSE(hasRelief(finished(built, false, 16384, false)));
    EXPECT_FALSE(hasRelief(Pattern()));
}

TEST(ImageRelief, ReadingPictures)
{
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture3x2().save(&b, "PNG"));
    }
    QString why = QStringLiteral("stale");
    const QImage read = readPicture(png, &why);
    EXPECT_TRUE(why.isEmpty());
    EXPECT_EQ(samples(relief(read, QString())), heights3x2);

    const QImage bad = readPicture(QByteArray("not a picture"), &why);
    EXPECT_TRUE(bad.isNull());
    EXPECT_EQ(why, QStringLiteral("The file you selected is not a recognized graphic format."));

    // A PNG header claiming 100000 x 100000 pixels (its CRC right) is
    // refused before any pixel is decoded.
    const QByteArray huge = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000186a0000186a0080200000027309c9f"
                                                "000000004944415435af061e");
    EXPECT_TRUE(readPicture(huge, &why).isNull());
    EXPECT_EQ(why, QStringLiteral("The image is too large to import (100000 x 100000 pixels)."));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("leaf.png"));
    ASSERT_TRUE(picture3x2().save(path));
    EXPECT_EQ(readPicture(path, &why).size(), QSize(3, 2));
    EXPECT_TRUE(readPicture(dir.filePath(QStringLiteral("missing.png")), &why).isNull());
}

// Pictures another writer made (ImageMagick, scripts/make-test-pictures.sh),
// in every format and common variant the import reads: each reads at its
// size, and the dark disc in its middle stands above its light top corner.
TEST(ImageRelief, PicturesFromAnotherWriterInEveryFormat)
{
    const QDir dir(QStringLiteral(QEL_TEST_DATA "/pictures"));
    const QStringList names = dir.entryList(QDir::Files);
    ASSERT_GE(names.size(), 20);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QString why;
        const QImage read = readPicture(dir.filePath(name), &why);
        ASSERT_EQ(read.size(), QSize(16, 12)) << why.toStdString();
        const Map h = samples(relief(read, QString()));
        ASSERT_EQ(h.size(), 16u * 12u);
        EXPECT_GT(h[6 * 16 + 8], h[0]);
    }
}
