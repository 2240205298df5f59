// The QPainter side of the drawing interface: every kind of drawing lands on
// the pixels the object coordinates name (y upward), and pick names come
// back for the pixels they cover.
#include "foundation/draw/PainterDrawSink.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A 40 x 40 picture of the object square (0, 0)-(40, 40): object (x, y)
// lands on pixel (x, 40 - y).
struct Picture
{
    QImage image;
    QPainter painter;
    PainterDrawSink sink;
    Picture()
        : image(blank()), painter(&image),
          sink(painter, PainterDrawSink::fit(QRectF(0, 0, 40, 40), QSize(40, 40)))
    {
    }
    static QImage blank()
    {
        QImage i(40, 40, QImage::Format_ARGB32);
        i.fill(Qt::white);
        return i;
    }
    QRgb at(int x, int y) const { return image.pixel(x, y); }
    bool dark(int x, int y) const { return qGray(at(x, y)) < 128; }
};

} // namespace

TEST(PainterDrawSink, FitShowsTheRectangleUprightAndCentred)
{
    const QTransform t = PainterDrawSink::fit(QRectF(10, 0, 20, 10), QSize(100, 100));
    // Scale 5 (100 / 20); the 50-pixel-high content is centred vertically.
    EXPECT_EQ(t.map(QPointF(10, 0)), QPointF(0, 75));
    EXPECT_EQ(t.map(QPointF(30, 10)), QPointF(100, 25));
    EXPECT_TRUE(PainterDrawSink::fit(QRectF(0, 0, 0, 5), QSize(10, 10)).isIdentity());
}

TEST(PainterDrawSink, StripsPointsAndStyles)
{
    Picture p;
    p.sink.setColor(Qt::black);
    p.sink.setLineWidth(3);
    p.sink.strip({{5, 30, 0}, {35, 30, 0}}); // pixel row 10
    p.sink.setPointSize(6);
    p.sink.point(20, 20, 7);                  // pixel (20, 20), depth ignored
    p.painter.end();

    for (int x : {6, 20, 34}) {
        EXPECT_TRUE(p.dark(x, 10)) << x;
        EXPECT_TRUE(p.dark(x, 9)) << x; // three pixels wide
        EXPECT_FALSE(p.dark(x, 13)) << x;
    }
    EXPECT_FALSE(p.dark(2, 10)); // before the strip begins
    EXPECT_TRUE(p.dark(20, 20));
    EXPECT_TRUE(p.dark(18, 21));
    EXPECT_FALSE(p.dark(25, 20));
    // A strip of one vertex draws nothing.
    Picture q;
    q.sink.beginStrip();
    q.sink.vertex(20, 20, 0);
    q.sink.endStrip();
    q.painter.end();
    EXPECT_EQ(q.at(20, 20), qRgb(255, 255, 255));
}

TEST(PainterDrawSink, PolygonsFillOddEvenAndColoursBlend)
{
    Picture p;
    p.sink.setColor(QColor(0, 0, 255));
    // A square ring: the inner outline is a hole.
    p.sink.polygon({{{4, 4, 0}, {36, 4, 0}, {36, 36, 0}, {4, 36, 0}},
                    {{14, 14, 0}, {26, 14, 0}, {26, 26, 0}, {14, 26, 0}}});
    // Half-transparent red over the ring's left part and the white outside.
    p.sink.setColor(QColor(255, 0, 0, 128));
    p.sink.polygon({{{0, 0, 0}, {8, 0, 0}, {8, 40, 0}, {0, 40, 0}}});
    // Outlines of fewer than three points are skipped; nothing is left.
    p.sink.polygon({{{1, 1, 0}, {2, 2, 0}}});
    p.painter.end();

    EXPECT_EQ(p.at(10, 20), qRgb(0, 0, 255));        // in the ring
    EXPECT_EQ(p.at(20, 20), qRgb(255, 255, 255));    // in the hole
    EXPECT_EQ(p.at(38, 20), qRgb(255, 255, 255));    // outside
    const QRgb overWhite = p.at(2, 20), overBlue = p.at(6, 20);
    EXPECT_EQ(qRed(overWhite), 255);
    EXPECT_NEAR(qGreen(overWhite), 127, 2);
    EXPECT_NEAR(qRed(overBlue), 128, 2);
    EXPECT_NEAR(qBlue(overBlue), 127, 2);
}

TEST(PainterDrawSink, ImagesKeepTheirTopRowUpAndTextLandsAtItsBaseline)
{
    Picture p;
    QImage two(2, 2, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(255, 0, 0)); // top left
    two.setPixel(1, 0, qRgb(0, 255, 0)); // top right
    two.setPixel(0, 1, qRgb(0, 0, 255)); // bottom left
    two.setPixel(1, 1, qRgb(0, 0, 0));   // bottom right
    p.sink.image(0, 0, 0, 20, 20, two);  // object y 0..20: pixel rows 20..40
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    p.sink.setColor(Qt::black);
    p.sink.text(22, 30, 0, QStringLiteral("M"), font); // baseline at pixel row 10
    p.painter.end();

    EXPECT_EQ(p.at(5, 25), qRgb(255, 0, 0));
    EXPECT_EQ(p.at(15, 25), qRgb(0, 255, 0));
    EXPECT_EQ(p.at(5, 35), qRgb(0, 0, 255));
    EXPECT_EQ(p.at(15, 35), qRgb(0, 0, 0));
    int inked = 0, below = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 22; x < 40; ++x)
            if (p.dark(x, y))
                (y <= 10 ? inked : below)++;
    EXPECT_GT(inked, 10);
    EXPECT_EQ(below, 0); // an "M" stays above its baseline
}

TEST(PainterDrawSink, NamesComeBackForThePixelsTheyCover)
{
    Picture p;
    p.sink.setLineWidth(1);
    p.sink.pushName(7);
    p.sink.strip({{0, 20, 0}, {40, 20, 0}}); // pixel row 20
    p.sink.pushName(8);
    p.sink.polygon({{{10, 10, 0}, {30, 10, 0}, {30, 30, 0}, {10, 30, 0}}});
    p.sink.popName();
    p.sink.point(35, 35, 0); // named 7 again
    p.sink.popName();
    p.sink.point(5, 5, 0); // unnamed
    p.sink.popName();      // one pop too many is harmless
    p.painter.end();

    using Names = QList<std::uint32_t>;
    EXPECT_EQ(p.sink.namesAt(QPointF(20, 20), 2), (Names{8, 7})); // the last drawn first
    EXPECT_EQ(p.sink.namesAt(QPointF(3, 22), 2), (Names{7}));
    EXPECT_EQ(p.sink.namesAt(QPointF(3, 23.5), 2), (Names{}));   // beyond the tolerance
    EXPECT_EQ(p.sink.namesAt(QPointF(15, 15), 0), (Names{8}));
    EXPECT_EQ(p.sink.namesAt(QPointF(35, 5), 1), (Names{7}));
    EXPECT_EQ(p.sink.namesAt(QPointF(5, 35), 1), (Names{}));
}
