// A tracing image's printed size, the texture's size with and without
// textures of any size, and the texture cut from the crop.
#include "patterneditor/imports/TracingTexture.h"

#include <gtest/gtest.h>

using namespace TracingTexture;

TEST(TracingTexture, SizeBounds)
{
    struct Case
    {
        int w, h; // crop in pixels at 128 per inch
        double scale, expected;
    };
    const Case cases[] = {
        {1280, 1024, 1.0, 1.0},   // 10 x 8 inches: within the bounds
        {256, 256, 1.0, 3.0},     // 2 x 2: raised to 6 x 6
        {3200, 1600, 1.0, 0.8},   // 25 x 12.5: 20 x 10
        {1024, 2048, 1.0, 0.875}, // 8 x 16: 7 x 14
        {1280, 1024, 1.2, 1.2},   // typed: 12 x 9.6
        {3840, 256, 1.0, 20.0 / 30}, // 30 x 2: the width's maximum wins over the height's minimum
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(boundedScale(c.w / Resolution, c.h / Resolution, c.scale), c.expected) << c.w << "x" << c.h;
    // No picture yet: no division by a zero size.
    EXPECT_DOUBLE_EQ(boundedScale(0, 0, 1.0), 1.0);
}

TEST(TracingTexture, TextureSizes)
{
    EXPECT_EQ(textureSize(QSize(1280, 1024), 1.0, true), QSize(1280, 1024));
    EXPECT_EQ(textureSize(QSize(1280, 1024), 1.0, false), QSize(2048, 1024));
    EXPECT_EQ(textureSize(QSize(256, 256), 3.0, true), QSize(768, 768));
    EXPECT_EQ(textureSize(QSize(3, 5), 0.5, true), QSize(2, 3)); // 1.5 and 2.5 round away from zero
}

TEST(TracingTexture, TextureFromTheCrop)
{
    QImage src(3, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            src.setPixel(x, y, qRgb(10 * x, 100 + 10 * y, 0));
    // The lower-right 2 x 2, at its own size, top row first.
    const QImage t = build(src, QRect(1, 1, 2, 2), QSize(2, 2));
    ASSERT_EQ(t.size(), QSize(2, 2));
    EXPECT_EQ(t.depth(), 32);
    EXPECT_EQ(t.pixel(0, 0), qRgb(10, 110, 0));
    EXPECT_EQ(t.pixel(1, 0), qRgb(20, 110, 0));
    EXPECT_EQ(t.pixel(0, 1), qRgb(10, 120, 0));
    EXPECT_EQ(t.pixel(1, 1), qRgb(20, 120, 0));
    EXPECT_EQ(build(src, src.rect(), QSize(6, 12)).size(), QSize(6, 12));
    EXPECT_TRUE(build(src, QRect(5, 5, 2, 2), QSize(2, 2)).isNull());
    EXPECT_TRUE(build(QImage(), QRect(0, 0, 2, 2), QSize(2, 2)).isNull());
}
