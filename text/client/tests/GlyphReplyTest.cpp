#include "runeloom/protocol/GlyphProtocol.h"
#include "tests/common/Fixture.h"
#include "text/client/GlyphReply.h"
#include "text/client/tests/OutlineText.h"

#include <gtest/gtest.h>

namespace {

// Runs reply lines through the reader and the assembler as the client
// does: empty lines skipped, "QEL_EOF" ends. The error, if any.
QString assemble(const QByteArray& reply, SplineData* out, int maxSegments = 1 << 20)
{
    OutlineAssembler a(out, maxSegments);
    GlyphLineReader reader;
    QByteArrayView rest(reply);
    while (!rest.isEmpty()) {
        QByteArray line;
        if (reader.feed(rest, &line) != GlyphLineReader::Line || line.isEmpty())
            continue;
        if (line.contains(Glyph::QEL_EOF))
            return a.finish() ? QString() : a.error();
        GlyphRecord r;
        QString why;
        if (!parseGlyphRecord(line, &r, &why))
            return why;
        if (!a.add(r))
            return a.error();
    }
    return a.finish() ? QString() : a.error();
}

QStringList assembled(const QByteArray& reply)
{
    SplineData s;
    const QString error = assemble(reply, &s);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return outlinetext::describe(s);
}

} // namespace

TEST(GlyphRecords, Parsing)
{
    const struct
    {
        const char* line;
        bool ok;
        int code;
        double x, y;
        const char* error;
    } cases[] = {
        {"48 9.23438 -17.0625 ", true, 48, 9.23438, -17.0625, ""},
        {"54 1.23457e+06 0 ", true, 54, 1234570, 0, ""},
        {"  49\t1   2  ", true, 49, 1, 2, ""},
        {"52 0 0 ", true, 52, 0, 0, ""},
        {"55 G%45OLOGY", true, 55, 0, 0, ""},
        {"55", true, 55, 0, 0, ""},
        {"+50 +1 -0", true, 50, 1, 0, ""},
        {"47 1 2 ", false, 0, 0, 0, "Undefined Glyph Type! (47)"},
        {"56 1 2 ", false, 0, 0, 0, "Undefined Glyph Type! (56)"},
        {"-1 1 2 ", false, 0, 0, 0, "Undefined Glyph Type! (-1)"},
        {"49 1 ", false, 0, 0, 0, "Unreadable glyph record: 49 1 "},
        {"49 x 2", false, 0, 0, 0, "Unreadable glyph record: 49 x 2"},
        {"49 1 nan", false, 0, 0, 0, "Unreadable glyph record: 49 1 nan"},
        {"49 1e999 0", false, 0, 0, 0, "Unreadable glyph record: 49 1e999 0"},
        {"49 -2e7 0", false, 0, 0, 0, "Unreadable glyph record: 49 -2e7 0"},
        {"49 -1e7 0", true, 49, -1e7, 0, ""},
        {"49 1,5 0", false, 0, 0, 0, "Unreadable glyph record: 49 1,5 0"},
        {"4x9 1 2", false, 0, 0, 0, "Unreadable glyph record: 4x9 1 2"},
        {"99999999999 1 2", false, 0, 0, 0, "Unreadable glyph record: 99999999999 1 2"},
    };
    for (const auto& c : cases) {
        GlyphRecord r;
        QString error;
        EXPECT_EQ(parseGlyphRecord(QByteArrayView(c.line), &r, &error), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(r.code, c.code) << c.line;
            EXPECT_DOUBLE_EQ(r.x, c.x) << c.line;
            EXPECT_DOUBLE_EQ(r.y, c.y) << c.line;
        } else {
            EXPECT_EQ(error, QLatin1String(c.error)) << c.line;
        }
    }
}

TEST(GlyphRecords, TwoLettersBecomeSegmentsSpacersAndMarkers)
{
    // Two open squares (the made-up glyphs of the test helper). Worked out
    // by hand: a segment is completed when the next one starts; the spacer
    // follows the first segment completed after a character's end; each
    // contour not ending at its start gets a closing line; line markers go
    // in at once.
    const QStringList expected{
        "M 0,0",       "L 0,0 8,0", "L 8,0 8,8",   "L 8,8 0,8", "S",         "L 0,8 0,0",
        "L 10,0 18,0", "L 18,0 18,8", "M 20,0",    "L 18,8 10,8", "S",       "L 10,8 10,0"};
    EXPECT_EQ(assembled(fixture::read(QStringLiteral("runeloom"), QStringLiteral("reply-ab.txt"))), expected);
}

TEST(GlyphRecords, ContoursCurvesAndMarkers)
{
    const struct
    {
        const char* reply;
        QStringList segments;
    } cases[] = {
        // Ends at its start: no closing line.
        {"48 0 0 EOL\n49 5 0 EOL\n49 0 0 EOL\nQEL_EOFEOL\n", {"L 0,0 5,0", "L 5,0 0,0"}},
        // A cubic: the first control point, then two more points.
        {"48 0 0 EOL\n50 1 1 EOL\n51 2 1 EOL\n51 3 0 EOL\n49 0 0 EOL\nQEL_EOFEOL\n",
         {"C 0,0 1,1 2,1 3,0", "L 3,0 0,0"}},
        // Three points make a quadratic; the contour is then closed.
        {"48 0 0 EOL\n50 1 1 EOL\n51 2 0 EOL\nQEL_EOFEOL\n", {"Q 0,0 1,1 2,0", "L 2,0 0,0"}},
        // A marker goes in before the segment still being collected.
        {"48 0 0 EOL\n49 5 0 EOL\n54 9 9 EOL\nQEL_EOFEOL\n", {"M 9,9", "L 0,0 5,0", "L 5,0 0,0"}},
        // A character end before any real segment brings no spacer.
        {"53 0 0 EOL\n52 0 0 EOL\n48 0 0 EOL\n49 1 0 EOL\n49 0 0 EOL\nQEL_EOFEOL\n",
         {"M 0,0", "L 0,0 1,0", "L 1,0 0,0"}},
        // Blanks only: markers, nothing drawn.
        {"55 %20EOL\n53 0 0 EOL\n52 0 0 EOL\n54 6 0 EOL\nQEL_EOFEOL\n", {"M 0,0", "M 6,0"}},
        {"QEL_EOFEOL\n", {}},
        // A contour of one point (a font's anchor) draws nothing: not
        // before a contour, between two, nor at the end.
        {"48 7 7 EOL\n48 0 0 EOL\n49 5 0 EOL\n49 0 0 EOL\nQEL_EOFEOL\n", {"L 0,0 5,0", "L 5,0 0,0"}},
        {"48 0 0 EOL\n49 5 0 EOL\n49 5 5 EOL\n48 9 9 EOL\n48 0 9 EOL\n49 1 9 EOL\n49 0 9 EOL\nQEL_EOFEOL\n",
         {"L 0,0 5,0", "L 5,0 5,5", "L 5,5 0,0", "L 0,9 1,9", "L 1,9 0,9"}},
        {"48 0 0 EOL\n49 5 0 EOL\n49 0 0 EOL\n52 0 0 EOL\n48 9 9 EOL\nQEL_EOFEOL\n",
         {"L 0,0 5,0", "L 5,0 0,0", "S"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(assembled(QByteArray(c.reply)), c.segments) << c.reply;
}

TEST(GlyphRecords, RecordsAHelperNeverSendsEndTheJob)
{
    const struct
    {
        const char* reply;
        const char* error;
    } cases[] = {
        {"48 0 0 EOL\n50 1 1 EOL\n51 2 2 EOL\n51 3 3 EOL\n51 4 4 EOL\n", " MainForm::genFontGlyphs - Too many Control Points!"},
        {"51 1 1 EOL\n51 1 1 EOL\n51 1 1 EOL\n51 1 1 EOL\n51 1 1 EOL\n", " MainForm::genFontGlyphs - Too many Control Points!"},
        {"51 1 1 EOL\n51 1 1 EOL\n51 1 1 EOL\n51 1 1 EOL\n48 0 0 EOL\n", " MainForm::genFontGlyphs - Too many Control Points!"},
        {"49 1 1 EOL\nQEL_EOFEOL\n", "Missing point(s)"},
        {"48 0 0 EOL\n48 1 1 EOL\n48 2 2 EOL\n48 3 3 EOL\n", ""}, // odd but bounded
        {"53 0 0 EOL\n47 1 2 EOL\n", "Undefined Glyph Type! (47)"},
    };
    for (const auto& c : cases) {
        SplineData s;
        EXPECT_EQ(assemble(QByteArray(c.reply), &s), QLatin1String(c.error)) << c.reply;
    }
    // The outline has a size limit.
    SplineData s;
    EXPECT_EQ(assemble("53 0 0 EOL\n53 0 0 EOL\n53 0 0 EOL\n53 0 0 EOL\n", &s, 3),
              QStringLiteral("Too many outline segments"));
    EXPECT_EQ(s.splines()->count(), 3);
}

TEST(FontQuery, ReplyAndResolution)
{
    const ResolvedFont r = parseFontQuery(
        QStringLiteral("family G%45OLOGY Sans \nfontStyle 2 \nAllStyles Book\t%45xtra \n"));
    EXPECT_EQ(r.family, QStringLiteral("GEOLOGY Sans"));
    EXPECT_EQ(r.style, QStringLiteral("Oblique"));
    EXPECT_EQ(parseFontQuery(QStringLiteral("fontStyle 1 \n")).style, QStringLiteral("Italic"));
    EXPECT_EQ(parseFontQuery(QStringLiteral("fontStyle 7 \n")).style, QString());
    EXPECT_EQ(parseFontQuery(QString()).family, QString());

    const struct
    {
        const char* family;
        const char* style;
        int weight;
        const char* resolvedFamily;
        const char* resolvedStyle;
        const char* sentFamily;
        const char* sentStyle;
        int sentWeight;
    } cases[] = {
        // Resolved as asked: sent as asked.
        {"DejaVu Sans", "", 50, "DejaVu Sans", "", "DejaVu Sans", "", 50},
        {" DejaVu Sans ", "", 50, "DejaVu Sans", "", " DejaVu Sans ", "", 50},
        // Style words come out of the family and become style and weight.
        {"Arial Bold Italic", "", 50, "DejaVu Sans", "", "Arial  ", "Italic", 75},
        {"Helvetica UltraLight", "", 50, "DejaVu Sans", "", "Helvetica ", "", 5},
        {"Optima SemiBold Oblique", "", 50, "DejaVu Sans", "", "Optima  ", "Oblique", 58},
        {"Futura Condensed", "", 75, "DejaVu Sans", "", "Futura ", "", 75},
        // Only the style differs: the family stays whole.
        {"DejaVu Sans", "Italic", 50, "DejaVu Sans", "Oblique", "DejaVu Sans", "Italic", 50},
        {"Foo Black", "Italic", 50, "Foo Black", "", "Foo Black", "Italic", 87},
    };
    for (const auto& c : cases) {
        const SentFont s = fontToSend(QLatin1String(c.family), QLatin1String(c.style), c.weight,
                                      {QLatin1String(c.resolvedFamily), QLatin1String(c.resolvedStyle)});
        EXPECT_EQ(s.family, QLatin1String(c.sentFamily)) << c.family;
        EXPECT_EQ(s.style, QLatin1String(c.sentStyle)) << c.family;
        EXPECT_EQ(s.weight, c.sentWeight) << c.family;
    }
}
