// Icon sets with highlighted On pictures and brush pictures.
#include "shell/mainwindow/IconFactory.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(IconFactory, MergePixelAndHighlight)
{
    EXPECT_EQ(IconFactory::mergePixel(qRgba(10, 20, 30, 0), 255, 1, 2, 3), qRgba(10, 20, 30, 255));
    EXPECT_EQ(IconFactory::mergePixel(qRgb(10, 20, 30), 0, 1, 2, 3), qRgba(1, 2, 3, 255));
    // (100 * 200 + 155 * 0) / 255 = 78.
    EXPECT_EQ(qRed(IconFactory::mergePixel(qRgb(200, 0, 0), 100, 0, 0, 0)), 78);

    // An opaque picture keeps its colour inside and gets a two-pixel frame.
    QImage opaque(16, 16, QImage::Format_RGB32);
    opaque.fill(qRgb(255, 0, 0));
    const QImage lit = IconFactory::highlightImage(opaque);
    EXPECT_EQ(lit.pixel(8, 8), qRgba(255, 0, 0, 255));
    EXPECT_EQ(lit.pixel(0, 8), qRgba(0, 136, 208, 255));
    EXPECT_EQ(lit.pixel(8, 15), qRgba(0, 136, 208, 255));
    EXPECT_EQ(lit.pixel(1, 8), IconFactory::mergePixel(qRgb(255, 0, 0), 50, 0, 136, 208));
    // A picture on a clear background: light blue, no frame.
    QImage clear(16, 16, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QImage bg = IconFactory::highlightImage(clear);
    EXPECT_EQ(bg.pixel(0, 0), qRgba(207, 237, 252, 255));
    EXPECT_EQ(bg.pixel(8, 8), qRgba(207, 237, 252, 255));
    EXPECT_TRUE(IconFactory::highlightPixmap(QPixmap()).isNull());
}

TEST(IconFactory, IconSetsFromOurImages)
{
    QPixmap p;
    ASSERT_TRUE(IconFactory::getIcon(QStringLiteral("newdoc_22.png"), p));
    EXPECT_EQ(p.size(), QSize(22, 22));
    EXPECT_FALSE(IconFactory::getIcon(QStringLiteral("nosuch_22.png"), p));
    const QIcon small = IconFactory::createIconSet(QStringLiteral("newdoc_22.png"), QString(), QString(), QString());
    EXPECT_FALSE(small.isNull());
    const QImage off = small.pixmap(22, 22, QIcon::Normal, QIcon::Off).toImage();
    const QImage on = small.pixmap(22, 22, QIcon::Normal, QIcon::On).toImage();
    EXPECT_NE(off, on);
    EXPECT_EQ(on.pixel(0, 0), qRgba(207, 237, 252, 255));
    EXPECT_TRUE(IconFactory::createIconSet(QStringLiteral("nosuch_22.png"), QString(), QString(), QString()).isNull());
}

TEST(IconFactory, BrushPictures)
{
    const QPolygon outline({QPoint(0, 0), QPoint(30, 0), QPoint(80, 40), QPoint(100, 100)});
    const QImage drawn = CarveToolIF::buildPixmap(outline, 32, false, false).toImage();
    const QImage grey = CarveToolIF::buildPixmap(outline, 32, true, false).toImage();
    // The two halves meet at the centre of the base: x = 50 of -20..120.
    const int cx = (50 + 20) * 32 / 140;
    const int by = (100 + 20) * 32 / 140;
    bool blue = false, gray = false;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const QRgb a = drawn.pixel(cx + dx, by + dy), b = grey.pixel(cx + dx, by + dy);
            blue = blue || (qAlpha(a) && qBlue(a) > qRed(a));
            gray = gray || (qAlpha(b) && qAbs(qRed(b) - qBlue(b)) < 10 && qRed(b) > 0);
        }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(gray);
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
    const QImage on = CarveToolIF::buildPixmap(outline, 22, false, true).toImage();
    EXPECT_EQ(on.pixel(0, 0), qRgba(207, 237, 252, 255));
}
