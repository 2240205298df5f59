// Glyph textures: widths and texture sizes from the font's own metrics,
// widths past 255 pixels kept whole, and strings drawn as one quad batch.
#include "views/gl/GLFont.h"
#include "views/gl/GlRecorder.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {
struct Fonts
{
    GlRecorder rec;
    GLDrawing view{&rec};
};
QFont pixelFont(const char* family, int px)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(px);
    return f;
}
} // namespace

TEST(GLFont, TheDefaultSetAndCharactersOutsideIt)
{
    Fonts f;
    const QFont font = pixelFont("DejaVu Sans", 12);
    GLFont glyphs(&f.view, font, Qt::white, Qt::black);
    EXPECT_EQ(glyphs.characters().size(), 65);
    EXPECT_EQ(glyphs.characters(), GLFont::defaultSet);
    EXPECT_EQ(glyphs.width(QChar(0xE9), 1), 0.0f); // an accented letter
    EXPECT_EQ(glyphs.width(QChar('-'), 1), 0.0f);
    EXPECT_EQ(glyphs.width(QString(), 1), 0.0f);
    const QFontMetrics m(font);
    EXPECT_FLOAT_EQ(glyphs.width(QChar('8'), 2), 2.0f * m.horizontalAdvance(QChar('8')));
    EXPECT_FLOAT_EQ(glyphs.width(QStringLiteral("8-8"), 1), 2.0f * m.horizontalAdvance(QChar('8')));
    EXPECT_EQ(glyphs.glyphHeight(), m.height());
    // One texture, made at once.
    EXPECT_EQ(f.rec.count(GlRecorder::TexImage), 1);
}

TEST(GLFont, TextureSizesArePowersOfTwoFromTheWidthSum)
{
    Fonts f;
    // A monospaced face whose digits are 7 pixels wide at 12 pixels.
    const QFont font = pixelFont("DejaVu Sans Mono", 12);
    const QFontMetrics m(font);
    if (m.horizontalAdvance(QChar('0')) != 7 || m.leftBearing(QChar('0')) < 0)
        GTEST_SKIP() << "the monospaced face here is not 7 pixels wide";
    GLFont digits(&f.view, font, Qt::white, Qt::black, QStringLiteral(" 0123456789.-"));
    int sum = 0;
    for (int i = 0; i < 13; ++i)
        sum += digits.glyphWidth(i);
    EXPECT_EQ(sum, 91); // 13 x 7
    EXPECT_EQ(digits.textureWidth(), 128);
    EXPECT_EQ(digits.textureHeight(), m.height() <= 16 ? 16 : 32);
    EXPECT_EQ(digits.glyphOffset(3), 21);
    // Up to 64 pixels the texture stays 64 wide.
    Fonts g;
    GLFont few(&g.view, font, Qt::white, Qt::black, QStringLiteral("01"));
    EXPECT_EQ(few.textureWidth(), 64);
}

TEST(GLFont, WideGlyphsKeepTheirWholeWidth)
{
    Fonts f;
    const QFont font = pixelFont("DejaVu Sans", 400);
    GLFont big(&f.view, font, Qt::white, Qt::black, QStringLiteral("W"));
    const QFontMetrics m(font);
    int expected = m.horizontalAdvance(QChar('W'));
    if (m.leftBearing(QChar('W')) < 0)
        expected -= m.leftBearing(QChar('W'));
    if (m.rightBearing(QChar('W')) < 0)
        expected -= m.rightBearing(QChar('W'));
    ASSERT_GT(expected, 255);
    EXPECT_EQ(big.glyphWidth(0), expected);
    EXPECT_FLOAT_EQ(big.width(QChar('W'), 1), float(expected));
}

TEST(GLFont, AStringIsOneBatchOfQuadsAdvancingByTheWidths)
{
    Fonts f;
    const QFont font = pixelFont("DejaVu Sans", 12);
    GLFont glyphs(&f.view, font, Qt::white, Qt::black);
    f.rec.clear();
    const float advance = glyphs.draw(10, 20, 0, QStringLiteral("1-2"), 2);
    EXPECT_FLOAT_EQ(advance, glyphs.width(QStringLiteral("12"), 2));
    f.view.endDraw();
    const auto prims = f.rec.primitives();
    ASSERT_EQ(prims.size(), 1u);
    ASSERT_EQ(prims[0].vertices.size(), 8u); // the hyphen draws nothing
    EXPECT_FLOAT_EQ(prims[0].vertices[4].x, 10 + glyphs.width(QChar('1'), 2));
    EXPECT_FLOAT_EQ(prims[0].vertices[2].y, 20 + 2.0f * glyphs.glyphHeight());
    // The glyph cells are at the texture's top (t = 1 along their top edge).
    EXPECT_FLOAT_EQ(prims[0].texCoords[2][1], 1.0f);
    EXPECT_FLOAT_EQ(prims[0].texCoords[0][1], 1.0f - float(glyphs.glyphHeight()) / glyphs.textureHeight());
}
