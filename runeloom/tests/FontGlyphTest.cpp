#include "runeloom/FontGlyph.h"
#include "runeloom/tests/FakeOutlines.h"
#include "tests/common/Fixture.h"

#include <QFontDatabase>
#include <QRawFont>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QByteArray layout(const QList<QPoint>& spacing, int alignment, int arc, const QStringList& lines,
                  std::unique_ptr<GlyphOutlineSource> source = std::make_unique<FakeOutlines>())
{
    FontGlyph g(spacing, alignment, arc, std::move(source));
    QByteArray out;
    g.printGlyphs(out, lines);
    return out;
}

// The records of a reply as (code, x, y); a text record gives (55, 0, 0).
struct Rec
{
    int code;
    double x, y;
};
std::vector<Rec> records(const QByteArray& reply)
{
    std::vector<Rec> out;
    for (const QByteArray& line : reply.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> w = line.split(' ');
        Rec r{w[0].toInt(), 0, 0};
        if (r.code != 55) {
            r.x = w[1].toDouble();
            r.y = w[2].toDouble();
            EXPECT_EQ(w.size(), 4) << line.constData();
            EXPECT_EQ(w[3], QByteArray("EOL")) << line.constData();
        }
        out.push_back(r);
    }
    return out;
}

std::vector<int> codes(const QByteArray& reply)
{
    std::vector<int> out;
    for (const Rec& r : records(reply))
        out.push_back(r.code);
    return out;
}

} // namespace

TEST(FontGlyph, SpacingMovesThePenAndLineBreaksResetIt)
{
    // Entries: A, B, the line break, C. The spacing step after a character
    // takes the next entry; a line break's step sets x and adds y.
    const QByteArray out = layout({{0, 0}, {2, 0}, {0, 5}, {0, 0}}, 48, 0,
                                  {QStringLiteral("AB"), QStringLiteral("C")});
    EXPECT_TRUE(fixture::sameBytes(fixture::read(QStringLiteral("runeloom"), QStringLiteral("layout-spacing.txt")),
                                   out));
}

TEST(FontGlyph, AlignmentOffsetsFromTheWidestLine)
{
    // Lines 20 and 10 wide. Without entries the pen is never reset: the
    // second line starts where the first ended (x 20), one ascent lower.
    const struct
    {
        int alignment;
        double secondStart;
    } cases[] = {{48, 20}, {50, 25}, {49, 30}, {132, 30}, {7, 30}};
    for (const auto& c : cases) {
        std::vector<Rec> starts;
        for (const Rec& r : records(layout({}, c.alignment, 0, {QStringLiteral("AB"), QStringLiteral("C")})))
            if (r.code == 53)
                starts.push_back(r);
        ASSERT_EQ(starts.size(), 2u) << c.alignment;
        EXPECT_EQ(starts[0].x, 0) << c.alignment;
        EXPECT_EQ(starts[1].x, c.secondStart) << c.alignment;
        EXPECT_EQ(starts[1].y, 12) << c.alignment;
    }
}

TEST(FontGlyph, CharactersEndAfterTheirLastGlyph)
{
    FontGlyph g({}, 48, 0, std::make_unique<FakeOutlines>());
    EXPECT_EQ(g.glyphCounts(QStringLiteral("W_A")), (QList<int>{2, 0, 1}));
    // 'W' ends after its second glyph; '_' (no glyph) ends at the next one.
    EXPECT_EQ(codes(layout({}, 48, 0, {QStringLiteral("WA")})),
              (std::vector<int>{55, 53, 48, 49, 48, 49, 52, 48, 49, 52, 54}));
    EXPECT_EQ(codes(layout({}, 48, 0, {QStringLiteral("_A")})), (std::vector<int>{55, 53, 48, 49, 52, 54}));
    // No lines, no records; an empty line still has its three.
    EXPECT_TRUE(layout({}, 48, 0, {}).isEmpty());
    EXPECT_EQ(layout({}, 48, 0, {QString()}), QByteArray("55 EOL\n53 0 0 EOL\n54 0 0 EOL\n"));
}

TEST(FontGlyph, TextOnAnArc)
{
    // Values worked out by hand: W 20, L 0, M -4; the first point (0, 0) of
    // "AB" bent by 90 degrees and by -90 degrees.
    struct Case
    {
        int arc;
        double x, y;
    };
    for (const Case& c : {Case{90, 3.82526, 2.55766}, Case{-90, -1.83159, -4.90081}}) {
        const std::vector<Rec> r = records(layout({}, 48, c.arc, {QStringLiteral("AB")}));
        ASSERT_EQ(r[2].code, 48);
        EXPECT_NEAR(r[2].x, c.x, 1e-5) << c.arc;
        EXPECT_NEAR(r[2].y, c.y, 1e-5) << c.arc;
        // Bending keeps every point's distance from the centre.
        const double a = c.arc * M_PI / 180, cx = 10, cy = -4 + 20 / a;
        const std::vector<Rec> straight = records(layout({}, 48, 0, {QStringLiteral("AB")}));
        for (size_t i = 0; i < r.size(); ++i) {
            if (r[i].code < 48 || r[i].code > 51)
                continue;
            EXPECT_NEAR(std::hypot(r[i].x - cx, r[i].y - cy), std::fabs(straight[i].y - cy), 1e-3) << i;
        }
    }
    // The widest line defines the circle; the first of two equal ones does.
    class Shifted : public FakeOutlines
    {
    public:
        QRect boundingRect(const QString& line) const override
        {
            return line.startsWith(QLatin1Char('B')) ? QRect(3, -20, 10 * int(line.size()), 9)
                                                     : FakeOutlines::boundingRect(line);
        }
    };
    const std::vector<Rec> r =
        records(layout({}, 48, 90, {QStringLiteral("AB"), QStringLiteral("BB")}, std::make_unique<Shifted>()));
    EXPECT_NEAR(r[2].x, 3.82526, 1e-5);
    EXPECT_NEAR(r[2].y, 2.55766, 1e-5);
    // A widest line of no width gives no circle: the text stays straight.
    EXPECT_EQ(layout({}, 48, 90, {QString()}), QByteArray("55 EOL\n53 0 0 EOL\n54 0 0 EOL\n"));
}

TEST(FontGlyph, RecordsAreTheRawFontsOutlines)
{
    // The same glyphs taken straight from the raw font: every element, at
    // the pen position the advances give.
    FontGlyph g({}, QStringLiteral("DejaVu Sans"), 24, 50, QString(), false, false, 48, 0);
    const QByteArray out = [&] {
        QByteArray o;
        g.printGlyphs(o, {QStringLiteral("AB")});
        return o;
    }();
    QFont f(QStringLiteral("DejaVu Sans"), 24);
    f.setStyleStrategy(QFont::ForceOutline);
    const QRawFont raw = QRawFont::fromFont(f, QFontDatabase::Any);
    ASSERT_TRUE(raw.isValid());
    std::vector<Rec> expected{{55, 0, 0}, {53, 0, 0}};
    double pen = 0;
    for (QChar c : QStringLiteral("AB")) {
        const QList<quint32> glyph = raw.glyphIndexesForString(QString(c));
        ASSERT_EQ(glyph.size(), 1);
        const QPainterPath p = raw.pathForGlyph(glyph[0]);
        ASSERT_GT(p.elementCount(), 4);
        for (int i = 0; i < p.elementCount(); ++i)
            expected.push_back({48 + int(p.elementAt(i).type), p.elementAt(i).x + pen, p.elementAt(i).y});
        expected.push_back({52, 0, 0});
        pen += raw.advancesForGlyphIndexes(glyph)[0].x();
    }
    expected.push_back({54, pen, 0});
    const std::vector<Rec> got = records(out);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].code, expected[i].code) << i;
        // Six significant digits.
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-4 * std::max(1.0, std::fabs(expected[i].x))) << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-4 * std::max(1.0, std::fabs(expected[i].y))) << i;
    }
    EXPECT_EQ(g.glyphCounts(QStringLiteral("AB")), (QList<int>{1, 1}));
}

TEST(FontGlyph, GlyphFontSettings)
{
    const struct
    {
        const char* style;
        int size;
        int weight;
        bool italic;
        int wantSize;
        QFont::Weight wantWeight;
    } cases[] = {
        {"Italic", 96, 87, true, 96, QFont::Black},
        {"Oblique", 20, 50, false, 20, QFont::Normal},
        {"", 0, 75, false, 1, QFont::Bold},
        {"italic", 12, 25, false, 12, QFont::Light},
    };
    for (const auto& c : cases) {
        FontGlyph g({}, QStringLiteral("DejaVu Sans"), c.size, c.weight, QLatin1String(c.style), true, true, 48, 0);
        EXPECT_EQ(g.italic(), c.italic) << c.style;
        EXPECT_EQ(g.pointSize(), c.wantSize) << c.style;
        EXPECT_EQ(g.weight(), c.wantWeight) << c.style;
        EXPECT_EQ(g.styleStrategy() & QFont::ForceOutline, QFont::ForceOutline);
        EXPECT_TRUE(g.underline());
        EXPECT_TRUE(g.strikeOut());
    }
}

TEST(FontGlyph, AContourOfOnePointIsLeftOut)
{
    // Fonts keep anchor points as contours of a single point; they draw
    // nothing and must not reach the client, where they would be closed
    // into a stray segment.
    class Anchored : public FakeOutlines
    {
    public:
        QPainterPath outline(quint32) const override
        {
            QPainterPath p;
            p.moveTo(3, 3);
            p.moveTo(0, 0);
            p.lineTo(5, -8);
            p.moveTo(9, 9);
            return p;
        }
    };
    EXPECT_EQ(codes(layout({}, 48, 0, {QStringLiteral("A")}, std::make_unique<Anchored>())),
              (std::vector<int>{55, 53, 48, 49, 52, 54}));
    // The real font's letters with such anchors.
    FontGlyph g({}, QStringLiteral("DejaVu Sans"), 24, 50, QString(), false, false, 48, 0);
    QByteArray out;
    g.printGlyphs(out, {QStringLiteral("u\u00ec\u00ed")});
    const std::vector<int> got = codes(out);
    int moves = 0;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] == 48) {
            ++moves;
            ASSERT_LT(i + 1, got.size());
            EXPECT_TRUE(got[i + 1] == 49 || got[i + 1] == 50) << "a move not followed by a line or curve at " << i;
        }
    EXPECT_GE(moves, 3);
}
