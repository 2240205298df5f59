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
        bool eof;
    } cases[] = {
        {"0\nSECTION\n0\nEOF\n", DXFByteCheck::None, 0, 0, true},
        {"0\r\nSECTION\r\n0\r\nEOF", DXFByteCheck::None, 0, 0, true},
        {"0\nSECTION\n0\nENDSEC\n", DXFByteCheck::None, 0, 0, false},
        {"999\n" + QByteArray(1023, 'x') + "\n0\nEOF\n", DXFByteCheck::None, 0, 0, true},
        // A carriage return is part of the line dxflib reads.
        {"999\n" + QByteArray(1023, 'x') + "\r\n0\nEOF\n", DXFByteCheck::LongLine, 2, 1024, false},
        {"0\nEOF\n999\n" + QByteArray(5000, 'x'), DXFByteCheck::LongLine, 4, 5000, false},
        {"0\nSPLINE\n72\n99999\n0\nEOF\n", DXFByteCheck::CountTooLarge, 4, 0, false},
        {"0\nlwpolyline\n90\n-1\n", DXFByteCheck::CountTooLarge, 4, 0, false},
    };
    for (const Case& c : cases) {
        const DXFByteCheck check = DXFByteCheck::check(c.bytes);
        EXPECT_EQ(check.fault, c.fault) << c.bytes.left(40).toStdString();
        EXPECT_EQ(check.line, c.line) << c.bytes.left(40).toStdString();
        EXPECT_EQ(check.length, c.length) << c.bytes.left(40).toStdString();
        if (c.fault == DXFByteCheck::None) {
            EXPECT_EQ(check.endsWithEof, c.eof) << c.bytes.left(40).toStdString();
        }
    }
}

TEST(DXFBadFile, NumbersNoBoardCanHoldAreLeftOutByName)
{
    // A bulge of 1e300, a circle of radius 1e308, a line from -1e308 to
    // 1e308, a spline with knots of 1e999 and an arc centred at x = 1e999
    // (read as the largest double) come first; two good lines from (1, 2) to
    // (4, 6) and on to (4, 2) follow.
    Imported im("poison.dxf");
    EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND);
    const QString range = "Error: A coordinate, length, angle, knot or weight is not a finite number, or lies beyond "
                          "1000000 drawing units from the origin.\n";
    EXPECT_EQ(im.text, "Invalid entities were found in this file, and were not imported.\n"
                       "The following errors were found.\n"
                           + range + "Error: The start and end angles must not be equal.\n" + range + range
                           + range + "Error: Invalid knot value. Knot values must be in ascending order.\n" + range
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
