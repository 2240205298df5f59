// Files that dxflib cannot read, numbers no board can hold, and files cut
// off in the middle: each ends at once with a result code and a text that
// says what happened, and the good entities come through untouched.
#include "dxf/reader/DXFByteCheck.h"
#include "dxf/reader/tests/ImportedDrawing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

using namespace dxf;
using dxftest::expectPoint;
using dxftest::fixture;
using dxftest::Imported;

TEST(DXFBadFile, RefusedBeforeDxflibReadsThem)
{
    struct Case
    {
        const char* file;
        QString text; // after "The DXF file '<path>' "
    } cases[] = {
        // A 999 comment of 1100 characters on line 2 (dxflib would loop).
        {"long-line.dxf", "cannot be imported: line 2 is 1100 characters long, and no line may be longer than 1023 "
                          "characters.\n"},
        // The binary form's header, then bytes without line feeds.
        {"binary.dxf", "is a binary DXF file, which cannot be imported. Save the drawing as a text (ASCII) DXF file "
                       "and import that.\n"},
    };
    for (const Case& c : cases) {
        Imported im(c.file);
        EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_FAILED) << c.file;
        EXPECT_EQ(im.text, "The DXF file '" + fixture(c.file) + "' " + c.text) << im.text.toStdString();
        EXPECT_TRUE(im.list.isEmpty());
    }
    // A layer name of 1023 characters is the longest line dxflib reads.
    Imported longest("line-1023.dxf");
    EXPECT_EQ(longest.code, E_DXF_IMPORT_ERROR_NONE) << longest.text.toStdString();
    EXPECT_EQ(longest.names(), QStringList{"Line1"});
}

TEST(DXFBadFile, ByteCheckFindsTheLine)
{
    struct Case
    {
        QByteArray bytes;
        DXFByteCheck::Fault fault;
        long long line;
        long long length;
        QByteArray text;
    } cases[] = {
        {"0\nSECTION\n0\nEOF\n", DXFByteCheck::None, 0, 0, {}},
        {"999\n" + QByteArray(1023, 'x') + "\n0\nEOF\n", DXFByteCheck::None, 0, 0, {}},
        // A carriage return is part of the line dxflib reads.
        {"999\n" + QByteArray(1023, 'x') + "\r\n0\nEOF\n", DXFByteCheck::LongLine, 2, 1024, {}},
        // Past the end mark nothing is read, however long.
        {"0\nEOF\n999\n" + QByteArray(5000, 'x'), DXFByteCheck::None, 0, 0, {}},
        {"0\nSPLINE\n72\n99999\n0\nEOF\n", DXFByteCheck::CountTooLarge, 4, 0, "99999"},
        // dxflib reads a count by its leading digits: "866666666F" would
        // make room for 866,666,666 knots.
        {"0\nSPLINE\n72\n866666666F\n0\nEOF\n", DXFByteCheck::CountTooLarge, 4, 0, "866666666F"},
        // A count beyond every integer: the sum stops at the file's groups.
        {"0\nSPLINE\n73\n" + QByteArray(40, '7') + "\n73\n5\n", DXFByteCheck::CountTooLarge, 4, 0,
         QByteArray(40, '7')},
        // Each count alone fits the file's 5 groups; together they do not.
        {"0\nSPLINE\n72\n3\n73\n3\n0\nEOF\n0\n0\n", DXFByteCheck::CountTooLarge, 6, 0, "3"},
        // dxflib takes only "LWPOLYLINE" for one, and sizes nothing from a
        // negative count.
        {"0\nlwpolyline\n90\n-1\n", DXFByteCheck::None, 0, 0, {}},
        {"0\nLWPOLYLINE\n90\n-1\n", DXFByteCheck::None, 0, 0, {}},
        {"", DXFByteCheck::Empty, 0, 0, {}},
        {" \r\n\t\n", DXFByteCheck::Empty, 0, 0, {}},
        {QByteArray("0\0\n\0E\0O\0F\0", 10), DXFByteCheck::Utf16, 1, 0, {}},
        {"\xff\xfe" + QByteArray("0\0\n\0", 4), DXFByteCheck::Utf16, 1, 0, {}},
        {"\xfe\xff" + QByteArray("\0" "0\0\n", 4), DXFByteCheck::Utf16, 1, 0, {}},
        // Group codes are whole numbers; a blank line is none, except at
        // the very end.
        {"0\nSECTION\nabc\nLINE\n", DXFByteCheck::BadGroupCode, 3, 0, "abc"},
        {"0\nLINE\n\n5\n0\nEOF\n", DXFByteCheck::BadGroupCode, 3, 0, ""},
        {"0\nLINE\n10.5\n5\n", DXFByteCheck::BadGroupCode, 3, 0, "10.5"},
        // dxflib would take 4294967296 for 0 and start a spline there.
        {"0\nLINE\n4294967296\nSPLINE\n72\n99999\n", DXFByteCheck::BadGroupCode, 3, 0, "4294967296"},
        {"0\nSECTION\n  2 \nENTITIES\n0\nENDSEC\n\n \n", DXFByteCheck::None, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const DXFByteCheck check = DXFByteCheck::check(c.bytes);
        const std::string what = c.bytes.left(40).toStdString();
        EXPECT_EQ(check.fault, c.fault) << what;
        EXPECT_EQ(check.line, c.line) << what;
        EXPECT_EQ(check.length, c.length) << what;
        EXPECT_EQ(check.text, c.text) << what;
    }
}

TEST(DXFBadFile, ByteCheckHandsDxflibWhatTheFileHolds)
{
    // The bytes dxflib is given: counts that say what follows them, line
    // feeds, no byte-order mark, nothing after the end mark.
    struct Case
    {
        QByteArray bytes;
        QByteArray readable;
        bool eof;
        long long afterEof;
    } cases[] = {
        // Nothing to mend: the file itself.
        {"0\nSECTION\n0\nEOF\n", "0\nSECTION\n0\nEOF\n", true, 0},
        {"0\r\nSECTION\r\n0\r\nEOF", "0\r\nSECTION\r\n0\r\nEOF", true, 0},
        {"0\nSECTION\n0\nENDSEC\n", "0\nSECTION\n0\nENDSEC\n", false, 0},
        {"\xef\xbb\xbf" "0\nEOF\n", "0\nEOF\n", true, 0},
        // A carriage return alone ends a line too.
        {"0\rSECTION\r0\rEOF\r", "0\nSECTION\n0\nEOF\n", true, 0},
        {"0\rSECTION\r\n0\nEOF", "0\nSECTION\r\n0\nEOF\n", true, 0},
        // Blanks after the end mark are dropped without a word; anything
        // else is named by its line.
        {"0\nEOF\n\n\n", "0\nEOF\n", true, 0},
        {"0\nEOF\n\n0\nLINE\n", "0\nEOF\n", true, 4},
        // A light polyline announcing 5 vertices with 2, and one announcing
        // 1 with 2: each count becomes 2.
        {"0\nLWPOLYLINE\n90\n5\n10\n1\n20\n2\n10\n3\n20\n4\n0\nEOF\n",
         "0\nLWPOLYLINE\n90\n2\n10\n1\n20\n2\n10\n3\n20\n4\n0\nEOF\n", true, 0},
        {"0\nLWPOLYLINE\n90\n1\n10\n1\n10\n3\n0\nEOF\n", "0\nLWPOLYLINE\n90\n2\n10\n1\n10\n3\n0\nEOF\n", true, 0},
        // A count's text that dxflib reads as another number is written
        // as the number of items too.
        {"0\nLWPOLYLINE\n90\n1F\n10\n1\n0\nEOF\n", "0\nLWPOLYLINE\n90\n1\n10\n1\n0\nEOF\n", true, 0},
        // Without counts dxflib would keep the last spline's: each is given
        // in front; a second count of a kind becomes a comment.
        {"0\nSPLINE\n40\n0\n0\nEOF\n", "0\nSPLINE\n72\n1\n73\n0\n74\n0\n40\n0\n0\nEOF\n", true, 0},
        {"0\nSPLINE\n72\n1\n40\n0\n72\n1\n40\n1\n73\n0\n74\n0\n0\nEOF\n",
         "0\nSPLINE\n72\n2\n999\n1\n40\n0\n999\n1\n40\n1\n73\n0\n74\n0\n0\nEOF\n", true, 0},
        // A hatch without a loop group is given one that starts no loop
        // (dxflib would hand the last hatch's boundary over again); one
        // with its own stays as it is.
        {"0\nHATCH\n8\n0\n0\nHATCH\n91\n1\n92\n2\n0\nEOF\n",
         "0\nHATCH\n92\n0\n8\n0\n0\nHATCH\n91\n1\n92\n2\n0\nEOF\n", true, 0},
        {"0\nHATCH\n91\n1\n93\n4\n0\nEOF\n", "0\nHATCH\n91\n1\n93\n4\n0\nEOF\n", true, 0},
    };
    for (const Case& c : cases) {
        const DXFByteCheck check = DXFByteCheck::check(c.bytes);
        const std::string what = c.bytes.left(40).toStdString();
        EXPECT_EQ(check.fault, DXFByteCheck::None) << what;
        EXPECT_EQ(check.readable, c.readable) << what;
        EXPECT_EQ(check.endsWithEof, c.eof) << what;
        EXPECT_EQ(check.afterEofLine, c.afterEof) << what;
    }
    // A file that needs nothing mended is not copied.
    const QByteArray plain = "0\nSECTION\n0\nEOF\n";
    EXPECT_EQ(DXFByteCheck::check(plain).readable.constData(), plain.constData());
}

TEST(DXFBadFile, ByteCheckNotesWhatEachEntityHolds)
{
    // Entities are known by their place among those of their kind; only
    // those with something to say are noted. Numbers with a comma, blanks
    // or a NUL after them read as dxflib reads them; "nan" does not. A
    // vertex's value counts against its polyline, and an old-style
    // polyline ended by anything but SEQEND is noted.
    const QByteArray bytes = "0\nLINE\n10\n1,5\n20\n  2 \n"          // lines 1-6: Line 0, fine
                             "0\nLINE\n10\nnan\n"                        // 7-10: Line 1, "nan" on line 10
                             "0\nLWPOLYLINE\n90\n3\n10\n0\n10\n1\n"  // 11-18: Polyline 0, 3 announced, 2 found
                             "0\nPOLYLINE\n70\n0\n"                      // 19-22: Polyline 1
                             "0\nVERTEX\n10\n0\n"                        // 23-26
                             "0\nVERTEX\n10\nabc\n"                      // 27-30: "abc" on line 30
                             "0\nLINE\n10\n" + QByteArray("3\0x", 3) + "\n" // 31-34: Line 2, fine
                             "0\nEOF\n";
    const DXFByteCheck check = DXFByteCheck::check(bytes);
    ASSERT_EQ(check.fault, DXFByteCheck::None);
    ASSERT_EQ(check.facts[DXFByteCheck::Line].size(), 1u);
    const DXFObjectFacts& line = check.facts[DXFByteCheck::Line][0];
    EXPECT_EQ(line.ordinal, 1);
    EXPECT_EQ(line.line, 8);
    EXPECT_EQ(line.badLine, 10);
    EXPECT_EQ(line.badText, "nan");
    ASSERT_EQ(check.facts[DXFByteCheck::Polyline].size(), 2u);
    const DXFObjectFacts& light = check.facts[DXFByteCheck::Polyline][0];
    EXPECT_EQ(light.ordinal, 0);
    EXPECT_EQ(light.announced[0], 3);
    EXPECT_EQ(light.found[0], 2);
    EXPECT_TRUE(light.countsDisagree(0));
    EXPECT_FALSE(light.noSequenceEnd);
    const DXFObjectFacts& old = check.facts[DXFByteCheck::Polyline][1];
    EXPECT_EQ(old.ordinal, 1);
    EXPECT_EQ(old.badLine, 30);
    EXPECT_EQ(old.badText, "abc");
    EXPECT_TRUE(old.noSequenceEnd);
    EXPECT_EQ(check.lightPolylines, std::vector<bool>({true, false}));
    EXPECT_TRUE(check.orphanVertexLines.empty());
    EXPECT_TRUE(check.endsWithEof);

    // Vertices after a line and after their polyline's end mark belong to
    // no polyline: noted by the lines of their type names.
    const DXFByteCheck orphans = DXFByteCheck::check("0\nLINE\n0\nVERTEX\n10\n0\n"  // lines 1-6: orphan on 4
                                                     "0\nPOLYLINE\n0\nVERTEX\n"     // 7-10: its own
                                                     "0\nSEQEND\n0\nVERTEX\n0\nEOF\n"); // 11-16: orphan on 14
    ASSERT_EQ(orphans.fault, DXFByteCheck::None);
    EXPECT_EQ(orphans.orphanVertexLines, std::vector<long long>({4, 14}));
}

TEST(DXFBadFile, NumbersNoBoardCanHoldAreLeftOutByName)
{
    // A bulge of 1e300, a circle of radius 1e308, a line from -1e308 to
    // 1e308, a spline with knots of 1e999 and an arc centred at x = 1e999
    // (read as the largest double) come first; two good lines from (1, 2) to
    // (4, 6) and on to (4, 2) follow. Knots are parameters of any finite
    // size: the spline is refused for their order alone.
    Imported im("poison.dxf");
    EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND);
    const QString range = "Error: A coordinate, length, angle, knot or weight is not a finite number, or lies beyond "
                          "1000000 drawing units from the origin.\n";
    EXPECT_EQ(im.text, "Invalid entities were found in this file, and were not imported.\n"
                       "The following errors were found.\n"
                           + range + "Error: The start and end angles must not be equal.\n" + range + range
                           + "Error: Invalid knot value. Knot values must be in ascending order.\n" + range
                           + "Not imported: Polyline1, Ellipse1, Line1, Spline1, CircularArc1.\n")
        << im.text.toStdString();
    ASSERT_EQ(im.names(), QStringList({"Line2", "Line3"}));
    // The good lines span x 1..4 and y 2..6: after the flip and the move by
    // (-1, 6) they keep their size.
    expectPoint(im.at<DXFLine>(0)->_startPoint, 0, 4);
    expectPoint(im.at<DXFLine>(0)->_endPoint, 3, 0);
    expectPoint(im.at<DXFLine>(1)->_endPoint, 3, 4);
}

TEST(DXFBadFile, CutOffFileIsReported)
{
    // Two whole lines, then the file ends inside a third.
    Imported im("truncated.dxf");
    EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID);
    EXPECT_EQ(im.text, "Some of the entities in this file are unsupported, and were not imported.\n"
                       "The file ends before its end-of-file mark: it may have been cut off, and whatever followed "
                       "the cut is missing.\n");
    EXPECT_EQ(im.names(), QStringList({"Line1", "Line2"}));

    // Cut anywhere, the same file never passes as whole.
    QFile whole(fixture("lines.dxf"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("cut.dxf");
    for (qsizetype end = 1; end < bytes.size() - 4; end += 7) {
        QFile cut(path);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cut.write(bytes.left(end));
        cut.close();
        Imported part(path);
        EXPECT_NE(part.code, E_DXF_IMPORT_ERROR_NONE) << end;
    }
}

TEST(DXFBadFile, ReadingReportsProgressAndStopsWhenCancelled)
{
    // A drawing of 20000 lines is read in slices: the count grows towards
    // 1000 and a cancel ends the reading with nothing kept.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("many.dxf");
    QByteArray bytes = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 20000; ++i)
        bytes += "0\nLINE\n8\n0\n10\n" + QByteArray::number(i) + "\n20\n0\n11\n" + QByteArray::number(i) + "\n21\n1\n";
    bytes += "0\nENDSEC\n0\nEOF\n";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    struct Counting : ProgressReporter
    {
        QList<int> counts;
        int cancelAt = -1;
        void setCount(int c) override { counts << c; }
        bool wasCancelled() const override { return cancelAt >= 0 && counts.size() > cancelAt; }
    };
    Counting whole;
    {
        DXFParser parser;
        DXFEntityList list;
        QString text;
        EXPECT_EQ(parser.import(path, &list, &text, &whole), E_DXF_IMPORT_ERROR_NONE);
        EXPECT_EQ(list.size(), 20000);
        EXPECT_FALSE(parser.cancelled());
        list.deleteEntities();
    }
    ASSERT_GT(whole.counts.size(), 3);
    EXPECT_TRUE(std::is_sorted(whole.counts.begin(), whole.counts.end()));
    EXPECT_LT(whole.counts.last(), 1000);
    EXPECT_GT(whole.counts.last(), 900);

    Counting cancelled;
    cancelled.cancelAt = 2;
    DXFParser parser;
    DXFEntityList list;
    QString text;
    EXPECT_EQ(parser.import(path, &list, &text, &cancelled), E_DXF_IMPORT_ERROR_FAILED);
    EXPECT_TRUE(parser.cancelled());
    EXPECT_EQ(text, "The import of the DXF file '" + path + "' was cancelled.\n");
    EXPECT_LT(list.size(), 20000);
    list.deleteEntities();
}
