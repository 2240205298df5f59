/*
 * Runs the STL reader over small byte strings and fixture files and compares the form, name,
 * facets and error text it reports. Most tests hand bytes to readBytes(), which opens a reader on
 * a memory buffer, drains it and returns the outcome as a Read; others drive an StlFile on a
 * fixture's path to check rewinding, closing and calls made after an error. Binary sources can be
 * put together by binary(), text ones by joining a head and a facet body whose line counts give
 * the expected error lines. Tables of cases label each expectation with the case's name, so a
 * failure tells which one broke.
 */
#include "stl/file/StlFile.h"

#include "tests/common/Fixture.h"
#include "tests/common/TestUtil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <utility>

using stl::StlFile;

namespace {

using P = Point3d<double>;

// What one complete pass over a source gave. The facets are those handed out before the reading
// stopped, so they can stand beside an error: a source whose second facet is bad gives one facet
// and a text.
struct Read
{
    bool opened = false;
    QString name;
    bool ascii = false;
    QList<StlFile::Facet> facets;
    QString error;
};

// Opens the bytes through a QBuffer and reads until readFacet() returns false. The bytes are taken
// by value because QBuffer works on the array it is pointed at, and this copy lives as long as the
// buffer does.
Read readBytes(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    // Declared after the buffer, so it is destroyed first: the reader's destructor closes the
    // device and needs it still alive.
    StlFile file(&buffer, StlFile::Read);
    Read r;
    r.opened = file.isOpen();
    r.name = file.name();
    r.ascii = file.isAscii();
    StlFile::Facet f;
    f.tag = 42;
    // A source that did not open is never asked for facets. Each append copies f, so using the
    // same variable again does not change the facets already kept.
    while (r.opened && file.readFacet(&f))
        r.facets.append(f);
    // Taken only after the loop, since readFacet() returns false both at the end of the data and
    // on an error; the text alone tells the two apart.
    r.error = file.errorText();
    return r;
}

// A binary STL: header, count, then 50-byte facets built from the floats.
QByteArray binary(const QByteArray& header, quint32 count, const QList<QList<float>>& facets,
                  quint16 attribute = 0)
{
    // Pads a short header with NULs and cuts a long one, so the count lands at byte 80 whatever
    // the header.
    QByteArray b = header.leftJustified(80, '\0', true);
    b.append(reinterpret_cast<const char*>(&count), 4); // the test machine is little-endian
    // The count is written as given and not compared with this list, which lets a test announce
    // more facets than it supplies. Twelve floats make 48 bytes and the attribute word brings a
    // facet to 50; a list of another length would break the size rule.
    for (const QList<float>& f : facets) {
        for (float v : f)
            b.append(reinterpret_cast<const char*>(&v), 4);
        b.append(reinterpret_cast<const char*>(&attribute), 2);
    }
    return b;
}

// One facet in file order: normal (0, 0, 1), then corners (0, 0, 0), (1, 0, 0) and (0, 1, 0).
// Tests change single numbers by index: 0 is the normal's x, 11 the third corner's z.
const QList<float> flat = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};

} // namespace

TEST(StlFile, ReadsTheHandWrittenBinaryFixture)
{
    const QByteArray bytes = fixture::read("stl", "two-facets.stl");
    ASSERT_EQ(bytes.size(), 84 + 2 * 50);
    // Spelled out: the count, and the first facet's normal z of 1.0f.
    EXPECT_EQ(testutil::toHex(bytes.mid(80, 4)), "02 00 00 00");
    EXPECT_EQ(testutil::toHex(bytes.mid(92, 4)), "00 00 80 3F");

    StlFile file(fixture::path("stl", "two-facets.stl"), StlFile::Read);
    ASSERT_TRUE(file.isOpen());
    EXPECT_FALSE(file.isAscii());
    EXPECT_EQ(file.name(), "tiny part"); // white space simplified
    StlFile::Facet f;
    f.tag = 9;
    ASSERT_TRUE(file.readFacet(&f));
    EXPECT_EQ(f.normal, P(0, 0, 1));
    EXPECT_EQ(f.corner2, P(1, 0, 0));
    EXPECT_EQ(f.tag, 9); // the reader never writes the tag
    ASSERT_TRUE(file.readFacet(&f));
    EXPECT_EQ(f.normal, P(0, 0, 0));
    EXPECT_EQ(f.corner2, P(1, 1, 0.5));
    EXPECT_EQ(f.corner3, P(0, 1, -1.25));
    // With both facets used up the next read gets no bytes, which ends the data without setting an
    // error text.
    EXPECT_FALSE(file.readFacet(&f));
    EXPECT_TRUE(file.errorText().isEmpty());
    // Starting over gives the first facet again.
    ASSERT_TRUE(file.rewind());
    ASSERT_TRUE(file.readFacet(&f));
    EXPECT_EQ(f.normal, P(0, 0, 1));
    // The first close() succeeds and leaves the error text empty, as rewind() left it. The second
    // finds no device, and that is what sets the text checked below.
    EXPECT_TRUE(file.close());
    EXPECT_FALSE(file.close());
    EXPECT_EQ(file.errorText(), "File not open");
}

TEST(StlFile, BinarySizeMustMatchTheCountExactly)
{
    const QByteArray good = fixture::read("stl", "two-facets.stl");
    // The count becomes 4294967295, which calls for 214748364834 bytes where the source has 184.
    QByteArray huge = good;
    huge[80] = huge[81] = huge[82] = huge[83] = char(0xFF); // 50 x count wraps in 32 bits
    // 50 x 0x051EB852 = 2^32 + 4: in 32 bits the file would need 88 bytes.
    const QByteArray wraps = binary("w", 0x051EB852u, {}) + QByteArray(4, '\0');
    struct Case
    {
        const char* what;
        QByteArray bytes;
        // Whether the source is accepted. Those refused for their size go on to the text check and
        // fail there too, because their headers do not begin with "solid".
        bool opens;
        int facets;
    } cases[] = {
        {"as written", good, true, 2},
        {"one byte longer", good + '\0', false, 0},
        {"one byte shorter", good.chopped(1), false, 0},
        {"count far beyond the data", huge, false, 0},
        {"count whose size wraps in 32 bits", wraps, false, 0},
        {"header only", good.left(80), false, 0},
        {"empty", QByteArray(), false, 0},
        {"no facets", binary("none", 0, {}), true, 0},
    };
    for (const Case& c : cases) {
        const Read r = readBytes(c.bytes);
        EXPECT_EQ(r.opened, c.opens) << c.what;
        // A header with a count of 0 is a complete file of 84 bytes, so "no facets" opens and
        // gives an empty list, while the refused sources give an empty list without being read.
        EXPECT_EQ(r.facets.size(), c.facets) << c.what;
        EXPECT_TRUE(r.error.isEmpty()) << c.what; // refusing a form sets no text
    }
}

// Some writers keep a colour in the attribute word: the facets are read
// all the same, none is left behind.
TEST(StlFile, BinaryAttributeBytesDoNotStopTheReading)
{
    const QByteArray bytes = fixture::read("stl", "colour-attributes.stl");
    ASSERT_EQ(bytes.size(), 84 + 3 * 50);
    EXPECT_EQ(testutil::toHex(bytes.mid(84 + 48, 2)), "1F 80"); // the first facet's colour word
    // The last two bytes of the file, which are the third facet's attribute word.
    EXPECT_EQ(testutil::toHex(bytes.mid(84 + 150 - 2, 2)), "00 FC");
    const Read r = readBytes(bytes);
    ASSERT_TRUE(r.opened);
    ASSERT_EQ(r.facets.size(), 3);
    // The third facet comes out right only if each read takes the whole 50 bytes, attribute word
    // included; stepping by 48 would shift every later facet.
    EXPECT_EQ(r.facets[2].corner1, P(0, 0, 2));
    EXPECT_TRUE(r.error.isEmpty());
}

TEST(StlFile, BinaryCornersThatAreNotNumbersAreRefusedByFacet)
{
    const Read r = readBytes(fixture::read("stl", "nan-corner.stl"));
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.facets.size(), 1);
    // The reader counts a facet before checking its corners, so the number starts at one and names
    // the refused facet: one was handed out, the second is at fault.
    EXPECT_EQ(r.error, "Facet 2 has a corner that is not a finite number");

    const float inf = std::numeric_limits<float>::infinity();
    QList<float> infinite = flat;
    infinite[11] = -inf; // the third corner's z
    QList<float> badNormal = flat;
    badNormal[0] = std::numeric_limits<float>::quiet_NaN(); // normals are worked out again
    // The facet with the bad normal stands before the one with the bad corner, so a count of two
    // shows that it was accepted: only corners have to be finite.
    const Read r2 = readBytes(binary("inf", 3, {flat, badNormal, infinite}));
    EXPECT_EQ(r2.facets.size(), 2);
    EXPECT_EQ(r2.error, "Facet 3 has a corner that is not a finite number");
}

TEST(StlFile, BinaryHeadersThatLookLikeText)
{
    // "solid" alone is not the text form; a zero-padded header makes an
    // over-long first line, so the binary reading is kept.
    const Read alone = readBytes(binary("solid", 1, {flat}));
    // The source has 84 + 50 = 134 bytes, exactly what a count of 1 announces. The size check runs
    // first and settles the form, so the text check is not reached.
    EXPECT_TRUE(alone.opened);
    EXPECT_FALSE(alone.ascii);
    EXPECT_EQ(alone.facets.size(), 1);
    const Read spaced = readBytes(binary("solid  part   one", 1, {flat}));
    EXPECT_TRUE(spaced.opened);
    EXPECT_FALSE(spaced.ascii);
    // Runs of blanks in a binary header shrink to one, unlike those in the name of a text solid.
    EXPECT_EQ(spaced.name, "solid part one");
}

TEST(StlFile, TextFormBlankLinesIndentationAndNumbers)
{
    // Blank lines, indentation and trailing blanks are dropped by readLine() before the keywords
    // are compared, so none of them may disturb the order of lines a facet needs.
    const QByteArray text = "solid  cube\r\n\n  facet normal 0 0 -1\n\n\touter loop\n  vertex 1 2 3\n"
                            "vertex +4.5 -5e-1 6E1\n\n   vertex 7 8 9  \n endloop\nendfacet\n"
                            "facet normal 1 0 0\nouter loop\nvertex 0 0 0\nvertex 0 1 0\nvertex 0 0 1\n"
                            "endloop\nendfacet\nendsolid  cube\n";
    const Read r = readBytes(text);
    ASSERT_TRUE(r.opened);
    EXPECT_TRUE(r.ascii);
    // The name is what follows the first six characters, "solid" and one separator, so of two
    // spaces the second is kept.
    EXPECT_EQ(r.name, " cube"); // the extra space stays
    ASSERT_EQ(r.facets.size(), 2);
    EXPECT_EQ(r.facets[0].normal, P(0, 0, -1));
    EXPECT_EQ(r.facets[0].corner1, P(1, 2, 3));
    // The plus sign is skipped by parse3() itself, because std::from_chars does not accept one;
    // without that step "+4.5" would be a syntax error. "-5e-1" and "6E1" check exponents in
    // either case.
    EXPECT_EQ(r.facets[0].corner2, P(4.5, -0.5, 60));
    EXPECT_EQ(r.facets[0].corner3, P(7, 8, 9));
    EXPECT_EQ(r.facets[1].corner3, P(0, 0, 1));
    EXPECT_TRUE(r.error.isEmpty());
}

TEST(StlFile, TextFormErrors)
{
    const QByteArray head = "solid x\nfacet normal 0 0 1\n";
    // Lines 3 to 8 after the head.
    const QByteArray facet = "outer loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
    struct Case
    {
        const char* what;
        QByteArray bytes;
        // The facets handed out before the reading stopped; an error does not take back earlier
        // ones.
        int facets;
        QString error;
    } cases[] = {
        {"missing third number of a vertex", head + "outer loop\nvertex 0 0 0\nvertex 1 0\n", 0,
         "Syntax error at line 5"},
        {"a word instead of endloop", head + "outer loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nend\n", 0,
         "Syntax error at line 7"},
        {"a line past a megabyte", head + "outer loop\nvertex 0 0 " + QByteArray(1 << 20, '0') + "\n", 0,
         "Line 4 is too long"},
        {"normal with two numbers", "solid x\nfacet normal 0 0\n", 0, "Syntax error at line 2"},
        {"data ends inside a facet", head + "outer loop\nvertex 0 0 0\n", 0,
         "The data ends inside a facet at line 4"},
        {"text after the solid", head + facet + "endsolid x\nrubbish\n", 1, "Syntax error at line 10"},
        {"a line that is no facet", head + facet + "vertex 0 0 0\n", 1, "Syntax error at line 9"},
        {"a number too small for a double", head + "outer loop\nvertex 0 0 1e-400\n", 0,
         "A number out of range at line 4"},
        {"a number too large for a double", head + "outer loop\nvertex 1e400 0 0\n", 0,
         "A number out of range at line 4"},
        {"a normal too large", "solid x\nfacet normal 0 -1e999 0\n", 0, "A number out of range at line 2"},
        {"a number beyond single precision", head + "outer loop\nvertex 0 -3.5e38 0\n", 0,
         "A number out of range at line 4"},
        {"a corner that is not a number", head + "outer loop\nvertex 0 nan 0\n", 0,
         "A corner that is not a finite number at line 4"},
        {"an infinite corner", head + "outer loop\nvertex 0 0 0\nvertex inf 0 0\n", 0,
         "A corner that is not a finite number at line 5"},
        {"a normal that is not a number is worked out again", "solid x\nfacet normal nan nan nan\n" + facet,
         1, QString()},
        {"two solids, one after the other", head + facet + "endsolid x\nsolid y\nfacet normal 0 0 1\n" + facet
         + "endsolid y\n", 2, QString()},
    };
    for (const Case& c : cases) {
        const Read r = readBytes(c.bytes);
        // Even a source with a bad second line opens, because finding the form looks only at the
        // words "facet normal". The numbers after them are parsed by the first readFacet(), which
        // reports the error.
        EXPECT_TRUE(r.opened) << c.what;
        EXPECT_EQ(r.facets.size(), c.facets) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }
    // Blank lines count for the line number.
    StlFile file(fixture::path("stl", "syntax-error.stl"), StlFile::Read);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.name(), " cube");
    StlFile::Facet f;
    // readLine() counts a line before seeing whether it is blank, so the number reported below is
    // the one a text editor would show.
    EXPECT_TRUE(file.readFacet(&f));
    EXPECT_EQ(f.corner2, P(1, 0, 0));
    EXPECT_EQ(f.corner3, P(0, 1.5, 0));
    EXPECT_FALSE(file.readFacet(&f));
    EXPECT_EQ(file.errorText(), "Syntax error at line 12");
}

// Lines of seventeen significant digits pass 78 characters; every facet is
// read, to the last digit.
TEST(StlFile, LongTextLinesAreReadWhole)
{
    const Read r = readBytes(fixture::read("stl", "long-lines.stl"));
    ASSERT_TRUE(r.opened);
    ASSERT_EQ(r.facets.size(), 3);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.facets[0].normal, P(0, 0, 1));
    // Text numbers are kept as doubles and limited to single precision only in range. Passing them
    // through a float would lose digits: the float nearest 0.1 is about 0.1000000015.
    EXPECT_EQ(r.facets[0].corner1, P(0.10000000000000001, -12.345678901234567, 3.1415926535897931));
    EXPECT_EQ(r.facets[2].corner1, P(-12.345678901234567, 3.1415926535897931, 0.10000000000000001));
}

TEST(StlFile, OpeningTwiceAndMissingFiles)
{
    StlFile missing(QStringLiteral("/nonexistent/folder/x.stl"), StlFile::Read);
    // A constructor has no result to return, so a failed open shows only in isOpen() and
    // errorText().
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.errorText().isEmpty());

    StlFile file(fixture::path("stl", "two-facets.stl"), StlFile::Read);
    ASSERT_TRUE(file.isOpen());
    // The refusal comes before any state is reset. A text source is used for the second call, so
    // that isAscii() staying false shows that the binary one was kept.
    EXPECT_FALSE(file.open(fixture::path("stl", "two-facets-ascii.stl"), StlFile::Read));
    EXPECT_EQ(file.errorText(), "Already open");
    EXPECT_FALSE(file.isAscii()); // the first source stays open
    StlFile::Facet f;
    // An error text does not block reading: the refused open() left the position alone, and the
    // first facet is still next.
    EXPECT_TRUE(file.readFacet(&f));
}

// What other writers put in files: a binary header that begins like STL
// text (the size decides, whatever the header says), and text with an
// unnamed solid, capitals, tabs and lines ending in carriage returns.
TEST(StlFile, FilesAsOtherWritersWriteThem)
{
    const QByteArray bin = fixture::read("stl", "solid-header-binary.stl");
    ASSERT_EQ(bin.size(), 84 + 50);
    // These two lines would pass the text check, so only the size, 84 + 50 x 1 = 134 bytes, makes
    // this source binary.
    EXPECT_EQ(bin.left(30), "solid part\nfacet normal 0 0 1\n");
    EXPECT_EQ(testutil::toHex(bin.mid(80, 4)), "01 00 00 00");
    EXPECT_EQ(testutil::toHex(bin.mid(84 + 8, 4)), "00 00 80 3F"); // normal z 1.0f
    const Read b = readBytes(bin);
    ASSERT_TRUE(b.opened);
    EXPECT_FALSE(b.ascii);
    // The header's line feeds count as white space and become single spaces in the name.
    EXPECT_EQ(b.name, "solid part facet normal 0 0 1 outer loop");
    ASSERT_EQ(b.facets.size(), 1);
    EXPECT_EQ(b.facets[0].corner2, P(10, 0, 0));
    EXPECT_TRUE(b.error.isEmpty());

    const QByteArray text = fixture::read("stl", "quirks-ascii.stl");
    EXPECT_EQ(text.left(25), "solid\rFACET NORMAL\t0 0 1\r");
    // With no line feed anywhere, a reader splitting only on those would see the whole file as one
    // line.
    EXPECT_FALSE(text.contains('\n'));
    const Read t = readBytes(text);
    ASSERT_TRUE(t.opened);
    EXPECT_TRUE(t.ascii);
    // The line is just "solid", five characters, so nothing is left after the first six and the
    // name is empty.
    EXPECT_EQ(t.name, "");
    ASSERT_EQ(t.facets.size(), 2);
    EXPECT_EQ(t.facets[0].normal, P(0, 0, 1));
    EXPECT_EQ(t.facets[0].corner2, P(2, 0, 0));
    EXPECT_EQ(t.facets[1].normal, P(0, 0, -1));
    EXPECT_EQ(t.facets[1].corner3, P(2, 0, 0));
    EXPECT_TRUE(t.error.isEmpty());

    struct Case
    {
        const char* what;
        QByteArray bytes;
        // Also tells whether the source opens at all, since no case in this table is binary. The
        // two refused ones run a keyword into other letters, where a blank or the end of the line
        // is required.
        bool ascii;
        int facets;
        QString error;
    } cases[] = {
        {"lines ending in CR LF, LF and CR mixed",
         "solid m\r\nfacet normal 0 0 1\nouter loop\rvertex 0 0 0\r\nvertex 1 0 0\nvertex 0 1 0\rendloop\n"
         "endfacet\r\nendsolid m\r\n",
         true, 1, QString()},
        {"an empty solid", "solid empty\nendsolid empty\n", true, 0, QString()},
        {"an empty unnamed solid in capitals", "SOLID\r\nENDSOLID\r\n", true, 0, QString()},
        {"a line number counted by carriage returns", "solid x\rfacet normal 0 0 1\router loop\rvertex 0 0\r",
         true, 0, "Syntax error at line 4"},
        {"a word that only begins like a keyword", "solid x\nfacetnormal 0 0 1\n", false, 0, QString()},
        {"solid run into another word", "solidworks\nfacet normal 0 0 1\n", false, 0, QString()},
    };
    for (const Case& c : cases) {
        const Read r = readBytes(c.bytes);
        EXPECT_EQ(r.opened, c.ascii) << c.what;
        EXPECT_EQ(r.ascii, c.ascii) << c.what;
        EXPECT_EQ(r.facets.size(), c.facets) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }
}

// Bytes real files hold that the text form does not name: the byte order
// mark some editors put before "solid", normals old runtimes printed for
// facets without area ("-1.#IND00e+000", "1.#QNAN0", "1.#INF00"), and NUL
// bytes padding the file after its last solid. Such files read; a corner
// written so is refused as not a number, and anything but padding after
// the solid is still refused by its line.
TEST(StlFile, QuirksOfRealFilesRead)
{
    const QByteArray facet = "outer loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
    const QByteArray solid = "solid m\nfacet normal 0 0 1\n" + facet + "endsolid m\n";
    // Skipped only at the very start of a source. The same bytes after "endsolid" are neither a
    // solid nor padding, so that case expects an error.
    const QByteArray bom = "\xEF\xBB\xBF";
    struct Case
    {
        const char* what;
        QByteArray bytes;
        int facets;
        QString error;
        // The first facet's normal, compared only where a facet was read and no error is expected;
        // the other cases leave it at P().
        P normal;
    } cases[] = {
        {"a byte order mark", bom + solid, 1, QString(), P(0, 0, 1)},
        {"a byte order mark, lines ending in CR LF", bom + QByteArray(solid).replace("\n", "\r\n"), 1, QString(),
         P(0, 0, 1)},
        {"normals of old runtimes", "solid m\nfacet normal -1.#IND00e+000 -1.#IND00e+000 -1.#IND00e+000\n" + facet
         + "facet normal 1.#QNAN0 -1.#INF00 1.#INF\n" + facet + "endsolid m\n", 2, QString(), P(NAN, NAN, NAN)},
        {"a corner of an old runtime", "solid m\nfacet normal 0 0 1\nouter loop\nvertex 0 -1.#IND00e+000 0\n", 0,
         "A corner that is not a finite number at line 4", P()},
        {"a sign on its own is no number", "solid m\nfacet normal 0 0 -.#IND\n", 0, "Syntax error at line 2", P()},
        {"NUL padding after the solid", solid + QByteArray(3000, '\0'), 1, QString(), P(0, 0, 1)},
        {"NUL padding after the solid's line end and blanks", solid + "\r\n  " + QByteArray(70000, '\0') + "\n",
         1, QString(), P(0, 0, 1)},
        {"NUL padding on the line of endsolid", solid.chopped(1) + QByteArray(16, '\0'), 1, QString(), P(0, 0, 1)},
        {"all three at once", bom + QByteArray(solid).replace("normal 0 0 1", "normal -1.#IND00e+000 0 0")
         + QByteArray(512, '\0'), 1, QString(), P(NAN, 0, 0)},
        {"text after the padding", solid + QByteArray(8, '\0') + "\nsolid n\n", 1, "Syntax error at line 10", P()},
        {"a byte order mark after the solid", solid + bom + "solid n\n", 1, "Syntax error at line 10", P()},
    };
    for (const Case& c : cases) {
        const Read r = readBytes(c.bytes);
        EXPECT_TRUE(r.opened) << c.what;
        EXPECT_TRUE(r.ascii) << c.what;
        EXPECT_EQ(r.facets.size(), c.facets) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
        // Guards the index below, and passes over cases that read a facet before failing, whose
        // normal column is not filled in.
        if (r.facets.isEmpty() || !c.error.isEmpty())
            continue;
        EXPECT_EQ(r.name, "m") << c.what;
        EXPECT_EQ(r.facets[0].corner2, P(1, 0, 0)) << c.what;
        const P n = r.facets[0].normal;
        // NaN compares unequal even to itself, so a wanted NaN is tested with isnan() and the
        // other values with ==.
        for (auto [got, want] : {std::pair(n.x, c.normal.x), std::pair(n.y, c.normal.y), std::pair(n.z, c.normal.z)})
            EXPECT_TRUE(std::isnan(want) ? std::isnan(got) : got == want) << c.what;
    }
    // The INF forms keep their sign.
    const Read inf = readBytes("solid m\nfacet normal 1.#QNAN0 -1.#INF00 1.#INF\n" + facet + "endsolid m\n");
    // The table above compares only the first facet's normal, so the infinities get a source where
    // they stand in that place.
    ASSERT_EQ(inf.facets.size(), 1);
    EXPECT_EQ(inf.facets[0].normal.y, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(inf.facets[0].normal.z, std::numeric_limits<double>::infinity());
}

// A refused line names its number once, without a second substitution
// (which the toolkit warns about).
TEST(StlFile, AnOverlongLineIsNamedWithoutWarnings)
{
    // Static because the handler is a plain function pointer, which a lambda can become only
    // without captures. Clearing it keeps a repeated run from seeing old messages.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&,
                                                                const QString& text) {
        // setError() reports every text through qDebug(), so debug messages are expected here;
        // anything stronger is collected.
        if (type != QtDebugMsg)
            warnings << text;
    });
    // 2097152 digits, twice the limit. readLine() gives up before counting the line, so the reader
    // adds one to its count of 3, and it must fill in that number once: a second arg() finds no
    // place marker and warns.
    const Read r = readBytes("solid x\nfacet normal 0 0 1\nouter loop\nvertex " + QByteArray(2 << 20, '1') + "\n");
    // The handler serves the whole process, so it is put back before the checks and later tests do
    // not write into this list.
    qInstallMessageHandler(previous);
    EXPECT_EQ(r.error, "Line 4 is too long");
    EXPECT_TRUE(warnings.isEmpty()) << qPrintable(warnings.join('\n'));
}
