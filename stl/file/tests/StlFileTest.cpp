#include "stl/file/StlFile.h"

#include "tests/common/Fixture.h"
#include "tests/common/TestUtil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using stl::StlFile;

namespace {

using P = Point3d<double>;

struct Read
{
    bool opened = false;
    QString name;
    bool ascii = false;
    QList<StlFile::Facet> facets;
    QString error;
};

Read readBytes(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    StlFile file(&buffer, StlFile::Read);
    Read r;
    r.opened = file.isOpen();
    r.name = file.name();
    r.ascii = file.isAscii();
    StlFile::Facet f;
    f.tag = 42;
    while (r.opened && file.readFacet(&f))
        r.facets.append(f);
    r.error = file.errorText();
    return r;
}

// A binary STL: header, count, then 50-byte facets built from the floats.
QByteArray binary(const QByteArray& header, quint32 count, const QList<QList<float>>& facets,
                  quint16 attribute = 0)
{
    QByteArray b = header.leftJustified(80, '\0', true);
    b.append(reinterpret_cast<const char*>(&count), 4); // the test machine is little-endian
    for (const QList<float>& f : facets) {
        for (float v : f)
            b.append(reinterpret_cast<const char*>(&v), 4);
        b.append(reinterpret_cast<const char*>(&attribute), 2);
    }
    return b;
}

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
    EXPECT_FALSE(file.readFacet(&f));
    EXPECT_TRUE(file.errorText().isEmpty());
    // Starting over gives the first facet again.
    ASSERT_TRUE(file.rewind());
    ASSERT_TRUE(file.readFacet(&f));
    EXPECT_EQ(f.normal, P(0, 0, 1));
    EXPECT_TRUE(file.close());
    EXPECT_FALSE(file.close());
    EXPECT_EQ(file.errorText(), "File not open");
}

TEST(StlFile, BinarySizeMustMatchTheCountExactly)
{
    const QByteArray good = fixture::read("stl", "two-facets.stl");
    QByteArray huge = good;
    huge[80] = huge[81] = huge[82] = huge[83] = char(0xFF); // 50 x count wraps in 32 bits
    // 50 x 0x051EB852 = 2^32 + 4: in 32 bits the file would need 88 bytes.
    const QByteArray wraps = binary("w", 0x051EB852u, {}) + QByteArray(4, '\0');
    struct Case
    {
        const char* what;
        QByteArray bytes;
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
        EXPECT_EQ(r.facets.size(), c.facets) << c.what;
        EXPECT_TRUE(r.error.isEmpty()) << c.what; // refusing a form sets no text
    }
}

TEST(StlFile, BinaryAttributeCountEndsTheReadingQuietly)
{
    QByteArray b = binary("attr", 3, {flat, flat, flat});
    b[84 + 50 + 48] = 1; // the second facet's attribute count
    const Read r = readBytes(b);
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.facets.size(), 1);
    EXPECT_TRUE(r.error.isEmpty());
}

TEST(StlFile, BinaryHeadersThatLookLikeText)
{
    // "solid" alone is not the text form; a zero-padded header makes an
    // over-long first line, so the binary reading is kept.
    const Read alone = readBytes(binary("solid", 1, {flat}));
    EXPECT_TRUE(alone.opened);
    EXPECT_FALSE(alone.ascii);
    EXPECT_EQ(alone.facets.size(), 1);
    const Read spaced = readBytes(binary("solid  part   one", 1, {flat}));
    EXPECT_TRUE(spaced.opened);
    EXPECT_FALSE(spaced.ascii);
    EXPECT_EQ(spaced.name, "solid part one");
}

TEST(StlFile, TextFormBlankLinesIndentationAndNumbers)
{
    const QByteArray text = "solid  cube\r\n\n  facet normal 0 0 -1\n\n\touter loop\n  vertex 1 2 3\n"
                            "vertex +4.5 -5e-1 6E1\n\n   vertex 7 8 9  \n endloop\nendfacet\n"
                            "facet normal 1 0 0\nouter loop\nvertex 0 0 0\nvertex 0 1 0\nvertex 0 0 1\n"
                            "endloop\nendfacet\nendsolid  cube\n";
    const Read r = readBytes(text);
    ASSERT_TRUE(r.opened);
    EXPECT_TRUE(r.ascii);
    EXPECT_EQ(r.name, " cube"); // the extra space stays
    ASSERT_EQ(r.facets.size(), 2);
    EXPECT_EQ(r.facets[0].normal, P(0, 0, -1));
    EXPECT_EQ(r.facets[0].corner1, P(1, 2, 3));
    EXPECT_EQ(r.facets[0].corner2, P(4.5, -0.5, 60));
    EXPECT_EQ(r.facets[0].corner3, P(7, 8, 9));
    EXPECT_EQ(r.facets[1].corner3, P(0, 0, 1));
    EXPECT_TRUE(r.error.isEmpty());
}

TEST(StlFile, TextFormErrors)
{
    const QByteArray head = "solid x\nfacet normal 0 0 1\n";
    const QByteArray longLine = "vertex 0 0 " + QByteArray(70, '0') + "\n";
    struct Case
    {
        const char* what;
        QByteArray bytes;
        int facets;
        QString error;
    } cases[] = {
        {"missing third number of a vertex", head + "outer loop\nvertex 0 0 0\nvertex 1 0\n", 0,
         "Syntax error at line 5"},
        {"a word instead of endloop", head + "outer loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nend\n", 0,
         "Syntax error at line 7"},
        {"an over-long line ends quietly", head + "outer loop\n" + longLine, 0, QString()},
        {"normal with two numbers ends quietly", "solid x\nfacet normal 0 0\n", 0, QString()},
        {"data simply ends", head + "outer loop\nvertex 0 0 0\n", 0, QString()},
    };
    for (const Case& c : cases) {
        const Read r = readBytes(c.bytes);
        EXPECT_TRUE(r.opened) << c.what;
        EXPECT_EQ(r.facets.size(), c.facets) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }
    // Blank lines count for the line number.
    StlFile file(fixture::path("stl", "syntax-error.stl"), StlFile::Read);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.name(), " cube");
    StlFile::Facet f;
    EXPECT_TRUE(file.readFacet(&f));
    EXPECT_EQ(f.corner2, P(1, 0, 0));
    EXPECT_EQ(f.corner3, P(0, 1.5, 0));
    EXPECT_FALSE(file.readFacet(&f));
    EXPECT_EQ(file.errorText(), "Syntax error at line 12");
}

TEST(StlFile, OpeningTwiceAndMissingFiles)
{
    StlFile missing(QStringLiteral("/nonexistent/folder/x.stl"), StlFile::Read);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.errorText().isEmpty());

    StlFile file(fixture::path("stl", "two-facets.stl"), StlFile::Read);
    ASSERT_TRUE(file.isOpen());
    EXPECT_FALSE(file.open(fixture::path("stl", "two-facets-ascii.stl"), StlFile::Read));
    EXPECT_EQ(file.errorText(), "Already open");
    EXPECT_FALSE(file.isAscii()); // the first source stays open
    StlFile::Facet f;
    EXPECT_TRUE(file.readFacet(&f));
}
