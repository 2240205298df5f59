/*
 * Exercises a triangle mesh from being built in memory, through moving, turning and combining, to
 * its three stored forms: a tagged record, a binary STL file and a text STL file. Most tests build
 * a small mesh by hand or read a stored fixture, pass it through one operation, then compare
 * facets, box, matrix or exact bytes with values worked out beforehand. Small progress reporters
 * play a user who cancels, since loading and binary saving poll them on the way. The facet limit
 * is state shared by the whole process, so the last test must set it back when it is done.
 */
#include "stl/mesh/StlShape.h"

#include "foundation/io/Fio.h"
#include "foundation/runtime/AppHooks.h"
#include "stl/mesh/MeshMemory.h"
#include "tests/common/Fixture.h"
#include "tests/common/TestUtil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <vector>

using stl::StlFile;
using stl::StlShape;

namespace {

using P = Point3d<double>;

// The normal is stored as given and not worked out from the corners, so a test can hand in a zero
// or wrong one and see whether the code under test replaces it.
StlFile::Facet facet(P n, P a, P b, P c, int tag = 0)
{
    StlFile::Facet f;
    f.normal = n;
    f.corner1 = a;
    f.corner2 = b;
    f.corner3 = c;
    f.tag = tag;
    return f;
}

// The two facets of the hand-written fixtures, normals as stored there.
StlShape fixtureMesh()
{
    StlShape s;
    s.append(facet(P(0, 0, 1), P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)));
    // The zero normal serves both directions: saving must write it unchanged to match the fixture
    // bytes, while loading must replace it with the computed one.
    s.append(facet(P(0, 0, 0), P(1, 0, 0), P(1, 1, 0.5), P(0, 1, -1.25)));
    return s;
}

// A file that cannot be opened gives an empty array, so a comparison with expected bytes fails
// instead of the helper stopping the test.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A progress that cancels once its count reaches a limit.
class CancelAt : public ProgressReporter
{
public:
    CancelAt(int total, int limit) : m_total(total), m_limit(limit) {}
    void setCount(int c) override { m_count = c; }
    int getCount() const override { return m_count; }
    int getTotal() const override { return m_total; }
    // The comparison is >=, so a count that jumps past the limit without landing on it still
    // cancels.
    bool wasCancelled() const override { return m_count >= m_limit; }

private:
    int m_total, m_limit, m_count = 0;
};

} // namespace

TEST(StlShape, LoadingRecomputesNormalsAndBox)
{
    StlFile file(fixture::path("stl", "two-facets.stl"), StlFile::Read);
    ASSERT_TRUE(file.isOpen());
    const StlShape s(&file, nullptr);
    ASSERT_EQ(s.facets.size(), 2);
    EXPECT_TRUE(s.name.isEmpty()); // the solid's name is not taken
    // The stored zero normal is replaced by the right-hand unit normal:
    // (0,1,0.5) x (-1,1,-1.25) = (-1.75, -0.5, 1), length 2.0766...
    const P n = s.facets[1].normal;
    // The two edges both start at corner1. The squares of -1.75, -0.5 and 1 add up to 4.3125,
    // whose root is the length.
    const double len = std::sqrt(1.75 * 1.75 + 0.25 + 1);
    EXPECT_NEAR(n.x, -1.75 / len, 1e-12);
    EXPECT_NEAR(n.y, -0.5 / len, 1e-12);
    EXPECT_NEAR(n.z, 1 / len, 1e-12);
    // Both z limits come from the second facet: -1.25 from its third corner and 0.5 from its
    // second.
    EXPECT_EQ(s.minCorner, P(0, 0, -1.25));
    EXPECT_EQ(s.maxCorner, P(1, 1, 0.5));
    EXPECT_EQ(s.matrix, TransformMatrix());

    // With no file the box must collapse to the origin, not keep the inverted limits that a search
    // for extremes usually starts from.
    const StlShape none(nullptr, nullptr);
    EXPECT_TRUE(none.facets.isEmpty());
    EXPECT_EQ(none.minCorner, P(0, 0, 0));
}

TEST(StlShape, LoadingCancelledEmptiesTheMesh)
{
    QByteArray bytes = fixture::read("stl", "two-facets.stl");
    QBuffer buffer(&bytes);
    StlFile file(&buffer, StlFile::Read);
    // With a limit of 1, the first count above zero cancels. The facets read by then must be
    // dropped, so that a caller cannot take part of a mesh for the whole.
    CancelAt progress(10, 1);
    const StlShape s(&file, &progress);
    EXPECT_TRUE(s.facets.isEmpty());
}

// A reporter given no total follows the bytes read, binary or text (whose
// facet count is known only at its end): its count rises to a total it
// was given, and a cancel on the way empties the mesh.
TEST(StlShape, LoadingWithoutATotalShowsTheBytesRead)
{
    class Recorder : public ProgressReporter
    {
    public:
        void setTotal(int t) override { total = t; }
        int getTotal() const override { return total; }
        void setCount(int c) override { counts.push_back(c); }
        int getCount() const override { return counts.empty() ? 0 : counts.back(); }
        // A cancelAt of 0 turns cancelling off, so the same class serves the full read and the
        // cancelled one.
        bool wasCancelled() const override { return cancelAt > 0 && getCount() >= cancelAt; }
        // Starting at 0 is what tells the loader that no total was given and that it must set its
        // own.
        int total = 0;
        int cancelAt = 0;
        std::vector<int> counts;
    };
    QTemporaryDir dir;
    StlShape mesh;
    // At 50 bytes a facet after the 84 bytes of header and count, the binary file takes 1,000,084
    // bytes, enough for several progress reports.
    for (int i = 0; i < 20000; ++i)
        mesh.append(facet(P(0, 0, 1), P(i, 0, 0), P(i + 1, 0, 0), P(i, 1, 0)));
    const QString bin = dir.filePath("m.stl"), text = dir.filePath("m-text.stl");
    ASSERT_TRUE(mesh.saveBinary(bin, nullptr));
    ASSERT_TRUE(mesh.saveAscii(text));
    for (const QString& path : {bin, text}) {
        Recorder r;
        QString error;
        const StlShape s = StlShape::readFile(path, &r, &error);
        EXPECT_EQ(s.facets.size(), 20000) << qPrintable(error);
        // In KiB of the file: 977 for the binary one.
        EXPECT_EQ(r.total, QFileInfo(path).size() / 1024 + 1) << qPrintable(path);
        // This must be an ASSERT: front() and back() below are undefined on an empty vector.
        ASSERT_GE(r.counts.size(), 4u) << qPrintable(path);
        EXPECT_TRUE(std::is_sorted(r.counts.begin(), r.counts.end()));
        EXPECT_GT(r.counts.front(), 0);
        EXPECT_EQ(r.counts.back(), r.total);

        Recorder cancelling;
        cancelling.cancelAt = 1;
        EXPECT_TRUE(StlShape::readFile(path, &cancelling, &error).facets.isEmpty());
        EXPECT_TRUE(error.isEmpty()); // a cancel is no error
    }
}

TEST(StlShape, CopiesShareUntilChangedAndTransformsCompose)
{
    StlShape a = fixtureMesh();
    // The copy is taken before the move. If the change reached facets the two still share, the
    // copy's corner would move as well.
    const StlShape copy = a;
    a.translate(1, 2, 3);
    EXPECT_EQ(copy.facets[0].corner1, P(0, 0, 0));
    EXPECT_EQ(a.facets[0].corner1, P(1, 2, 3));
    // The z limits -1.25 and 0.5 both rise by 3, to 1.75 and 3.5, so the box has to move with the
    // corners.
    EXPECT_EQ(a.minCorner, P(1, 2, 1.75));
    EXPECT_EQ(a.maxCorner, P(2, 3, 3.5));
    EXPECT_EQ(a.matrix, TransformMatrix()); // translations are not recorded

    a.centerObject();
    // The box measures 1 x 1 x 1.75, so once centred it reaches half of each size to either side
    // of the origin.
    EXPECT_EQ(a.minCorner, P(-0.5, -0.5, -0.875));
    EXPECT_EQ(a.maxCorner, P(0.5, 0.5, 0.875));

    // A quarter turn about z, then a mirror of y: the matrix applies the
    // first one first.
    StlShape b = fixtureMesh();
    const TransformMatrix turn = TransformMatrix::factory(TransformMatrix::MatrixType::RotZPos90);
    const TransformMatrix mirror = TransformMatrix::factory(TransformMatrix::MatrixType::MirrorY);
    b.transform(turn);
    b.transform(mirror);
    // In a product the right-hand matrix acts on a point first, so the later step, the mirror,
    // stands on the left.
    TransformMatrix expected = mirror;
    expected *= turn;
    EXPECT_EQ(b.matrix, expected);
    const P q = expected.transform(P(1, 1, 0.5));
    EXPECT_EQ(b.facets[1].corner2, q);
    EXPECT_EQ(b.facets[1].tag, 0);
    // The box is that of the mapped corners.
    StlShape c = b;
    // Working the box out afresh from the facets and finding no change shows that transform() had
    // already kept it up to date.
    c.updateExtents();
    EXPECT_EQ(c.minCorner, b.minCorner);
    EXPECT_EQ(c.maxCorner, b.maxCorner);
    // A collinear facet gets a zero normal and stays.
    StlShape d;
    // The normal handed in is (1, 1, 1), so the zero found afterwards was computed. Dividing by
    // the zero length of the cross product would have given NaN instead.
    d.append(facet(P(1, 1, 1), P(0, 0, 0), P(1, 1, 1), P(2, 2, 2)));
    d.transform(TransformMatrix());
    EXPECT_EQ(d.facets[0].normal, P(0, 0, 0));
}

TEST(StlShape, RadiusAndCombine)
{
    StlShape s;
    s.append(facet(P(), P(3, 100, 4), P(0, -200, 0), P(1, 0, 1)));
    // The radius is measured from the y axis: the first corner gives sqrt(3 x 3 + 4 x 4) = 5, and
    // the y values 100 and -200 do not count.
    EXPECT_DOUBLE_EQ(s.getMaxRadius(), 5.0);
    EXPECT_EQ(StlShape().getMaxRadius(), 0.0);

    StlShape a, b;
    // The matrix differs from the default one that b keeps, so the result shows which mesh it was
    // taken from.
    a.matrix = TransformMatrix::factory(TransformMatrix::MatrixType::MirrorZ);
    a.name = "a";
    a.append(facet(P(), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), 0));
    a.append(facet(P(), P(2, 0, 0), P(0, 2, 0), P(0, 0, 2), 7));
    b.append(facet(P(), P(3, 0, 0), P(0, 3, 0), P(0, 0, 3), 7));
    b.append(facet(P(), P(4, 0, 0), P(0, 4, 0), P(0, 0, 4), 1));
    // Facets tagged 7 are left out of both meshes. One of each remains, a's before b's.
    const StlShape c = StlShape::combine(a, b, 7);
    ASSERT_EQ(c.facets.size(), 2);
    EXPECT_EQ(c.facets[0].corner1, P(1, 0, 0));
    EXPECT_EQ(c.facets[1].corner1, P(4, 0, 0));
    EXPECT_EQ(c.matrix, a.matrix);
    EXPECT_TRUE(c.name.isEmpty());
    EXPECT_EQ(c.maxCorner, P(4, 4, 4));
}

TEST(StlShape, RecordBytesSpelledOut)
{
    StlShape s;
    s.name = "m";
    s.append(facet(P(0, 0, 1), P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        Fio f(&buffer, Fio::Write);
        ASSERT_TRUE(s.save(&f, nullptr));
        f.close();
    }
    // Numbers are stored as text behind a two-byte length, so each of these takes three bytes.
    const char* one = "0001 31 ";
    const char* zero = "0001 30 ";
    // The first four bytes are the magic and the next four the version; the refused cases below
    // swap one or the other.
    QByteArray hex = "53544C73 00000001 5472616E 00000001 ";
    // Of the nine entries, 0, 4 and 8 form the diagonal, the ones divisible by 4.
    for (int i = 0; i < 9; ++i) // the identity, column by column
        hex += (i % 4 == 0) ? one : zero;
    // The name is followed by the four-byte facet count. One facet then adds 12 numbers of 3
    // bytes, which is why the case with a false count cuts 12 * 3 + 4 bytes off the end.
    hex += "0001 6D 00000001 ";
    const QByteArray head = hex;
    for (int v : {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0})
        hex += v ? one : zero;
    EXPECT_EQ(testutil::toHex(bytes), testutil::toHex(testutil::hex(hex.constData())));
    // The same record with "nan" for the second corner's x.
    QByteArray nanHex = head;
    // Values 0 to 2 are the normal, 3 to 5 the first corner and 6 to 8 the second, so index 6 is
    // the second corner's x. The ones at 2 and 10 are the normal's z and the third corner's y.
    for (int i = 0; i < 12; ++i)
        nanHex += i == 6 ? "0003 6E616E " : (i == 2 || i == 10) ? one : zero;

    // Back again: same facets, name, matrix and box; tags 0.
    {
        QBuffer buffer(&bytes);
        Fio f(&buffer, Fio::Read);
        std::unique_ptr<StlShape> back(StlShape::load(&f, nullptr));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->name, "m");
        ASSERT_EQ(back->facets.size(), 1);
        EXPECT_EQ(back->facets[0].corner2, P(1, 0, 0));
        // The record holds no box, so load() must have worked this out from the corners.
        EXPECT_EQ(back->maxCorner, P(1, 1, 0));
    }
    // A newer version, another magic and a cut record are refused.
    struct Case
    {
        const char* what;
        QByteArray bytes;
    } bad[] = {
        {"version 2", testutil::hex("53544C73 00000002") + bytes.mid(8)},
        {"other magic", testutil::hex("53544C77 00000001") + bytes.mid(8)},
        {"cut short", bytes.chopped(1)},
        {"count beyond the data", bytes.left(bytes.size() - 12 * 3 - 4) + testutil::hex("7FFFFFFF")},
        {"a corner that is not a number", testutil::hex(nanHex.constData())},
    };
    for (Case& c : bad) {
        QBuffer buffer(&c.bytes);
        Fio f(&buffer, Fio::Read);
        std::unique_ptr<StlShape> back(StlShape::load(&f, nullptr));
        EXPECT_FALSE(back) << c.what;
    }
}

TEST(StlShape, RecordKeepsTenDigits)
{
    StlShape s;
    s.append(facet(P(0.1, 0.2, 0.3), P(1.0 / 3, 2.0 / 3, 1e-7), P(123456.789012, 0, 0), P(0, -9.87654321e5, 1)));
    // The matrix gets entries that are not short decimals, so rounding in the record would show.
    s.transform(TransformMatrix(0.3, 1.1, 0.1));
    QByteArray bytes;
    QBuffer wb(&bytes);
    Fio w(&wb, Fio::Write);
    ASSERT_TRUE(s.save(&w, nullptr));
    w.close();
    QBuffer rb(&bytes);
    Fio r(&rb, Fio::Read);
    std::unique_ptr<StlShape> back(StlShape::load(&r, nullptr));
    ASSERT_TRUE(back);
    // The tolerance is relative for entries above 1 and a plain 1e-9 below that, so an entry near
    // zero does not demand an impossible match.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(back->matrix.m[i], s.matrix.m[i], 1e-9 * std::max(1.0, std::abs(s.matrix.m[i])));
    const P a = s.facets[0].corner2, b = back->facets[0].corner2;
    // Rounding to ten significant digits is off by at most 5 parts in 10^10, which fits within
    // this relative 1e-9.
    EXPECT_NEAR(a.x, b.x, 1e-9 * std::abs(a.x));
}

TEST(StlShape, BinaryFileMatchesTheHandWrittenFixture)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("out.stl");
    ASSERT_TRUE(fixtureMesh().saveBinary(path, nullptr));
    const QByteArray written = fileBytes(path);
    const QByteArray expected = fixture::read("stl", "two-facets.stl");
    ASSERT_EQ(written.size(), expected.size());
    // The header holds the path, cut or padded to 80 bytes.
    EXPECT_EQ(written.left(80), path.toLatin1().leftJustified(80, '\0', true));
    // From byte 80 on come the facet count and the facets; the header before them differs because
    // it holds this run's temporary path.
    EXPECT_TRUE(fixture::sameBytes(expected.mid(80), written.mid(80)));

    const QString empty = QDir(dir.path()).filePath("empty.stl");
    ASSERT_TRUE(StlShape().saveBinary(empty, nullptr));
    const QByteArray e = fileBytes(empty);
    // An empty mesh still writes a complete file: 80 bytes of header and 4 of count.
    EXPECT_EQ(e.size(), 84);
    EXPECT_EQ(testutil::toHex(e.mid(80)), "00 00 00 00");

    // A long path fills the header with no terminating zero.
    const QString deep = QDir(dir.path()).filePath(QString(100, 'p') + ".stl");
    ASSERT_TRUE(fixtureMesh().saveBinary(deep, nullptr));
    EXPECT_EQ(fileBytes(deep).left(80), deep.toLatin1().left(80));

    // A cancel leaves no file behind.
    CancelAt cancel(1000, 1);
    const QString cancelled = QDir(dir.path()).filePath("cancelled.stl");
    // The first count reported cancels, and the save must then both return false and remove what
    // it had begun to write.
    EXPECT_FALSE(fixtureMesh().saveBinary(cancelled, &cancel));
    EXPECT_FALSE(QFile::exists(cancelled));
    // A folder is not a file to write.
    EXPECT_FALSE(fixtureMesh().saveBinary(dir.path(), nullptr));
}

TEST(StlShape, TextFileMatchesTheHandWrittenFixture)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("out.stl");
    StlShape s = fixtureMesh();
    // The space checks that the whole rest of the solid line is read back as the name, not just
    // its first word.
    s.name = "tiny part";
    ASSERT_TRUE(s.saveAscii(path));
    EXPECT_TRUE(fixture::sameBytes(fixture::read("stl", "two-facets-ascii.stl"), fileBytes(path)));

    // It reads back to the same corners.
    StlFile file(path, StlFile::Read);
    ASSERT_TRUE(file.isAscii());
    EXPECT_EQ(file.name(), "tiny part");
    const StlShape back(&file, nullptr);
    ASSERT_EQ(back.facets.size(), 2);
    // Exact equality is fair here because these coordinates are short decimals that binary
    // floating point also holds exactly.
    EXPECT_EQ(back.facets[1].corner3, P(0, 1, -1.25));

    ASSERT_TRUE(StlShape().saveAscii(path));
    // An empty name is written as "unnamed" on the first line only. The path already held the
    // longer file from above, so this also shows that the old contents are replaced.
    EXPECT_EQ(fileBytes(path), "solid unnamed\nendsolid \n");
    EXPECT_FALSE(StlShape().saveAscii(dir.path()));
}

TEST(StlShape, ReadFileNamesTheFileInItsErrors)
{
    QTemporaryDir dir;
    // The path is returned so that the call can stand inside the table below. The file is closed
    // when the lambda ends, before any case reads it.
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString p = QDir(dir.path()).filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    };
    struct Case
    {
        QString path;
        const char* contains;
    } cases[] = {
        {QDir(dir.path()).filePath("missing.stl"), "Cannot open \"missing.stl\""},
        {write("short.stl", fixture::read("stl", "two-facets.stl").chopped(1)), "\"short.stl\" is not an STL file"},
        {write("broken.stl", fixture::read("stl", "syntax-error.stl")), "\"broken.stl\" is damaged: Syntax error at line 12"},
        {write("empty.stl", QByteArray(84, '\0')), "\"empty.stl\" holds no triangles"},
        {write("empty-text.stl", "solid nothing\nendsolid nothing\n"), "\"empty-text.stl\" holds no triangles"},
        {write("nan.stl", fixture::read("stl", "nan-corner.stl")),
         "\"nan.stl\" is damaged: Facet 2 has a corner that is not a finite number"},
    };
    for (const Case& c : cases) {
        QString error;
        const StlShape s = StlShape::readFile(c.path, nullptr, &error);
        EXPECT_TRUE(s.facets.isEmpty()) << c.contains;
        EXPECT_TRUE(error.contains(QLatin1String(c.contains))) << error.toStdString();
    }
    // The text starts out non-empty, so finding it empty afterwards proves that a successful read
    // clears it.
    QString error = "x";
    const StlShape good = StlShape::readFile(fixture::path("stl", "two-facets.stl"), nullptr, &error);
    EXPECT_EQ(good.facets.size(), 2);
    EXPECT_TRUE(error.isEmpty());
}

// A file announcing more facets than the free memory holds is refused by
// its count before anything is allocated; a text file, once it has read
// that many. The limit is fixed low here instead of measured.
TEST(StlShape, FacetCountsBeyondTheMemoryAreRefused)
{
    // This must come before the limit is fixed, or it would only read back the fixed number.
    EXPECT_GT(stl::maxFacets(), 1000); // any machine that runs the tests
    // Files of exactly two facets must still load, so the limit itself is allowed and only counts
    // above it are refused.
    stl::setMaxFacets(2);
    struct Case
    {
        const char* file;
        // A 0 marks a file that must be refused.
        qsizetype facets;
    } cases[] = {{"two-facets.stl", 2}, {"two-facets-ascii.stl", 2}, {"colour-attributes.stl", 0},
                 {"cube.stl", 0}};
    for (const Case& c : cases) {
        QString error;
        // The flag starts out opposite to the expected answer, so a read that leaves it untouched
        // fails the check.
        bool tooBig = c.facets != 0;
        const StlShape s = StlShape::readFile(fixture::path("stl", c.file), nullptr, &error, &tooBig);
        EXPECT_EQ(s.facets.size(), c.facets) << c.file;
        EXPECT_EQ(tooBig, c.facets == 0) << c.file;
        if (c.facets == 0) {
            EXPECT_EQ(error, QStringLiteral("\"%1\" holds more triangles than the memory free now can take.")
                                 .arg(QLatin1String(c.file)));
        }
    }
    // Passing 0 lifts the fixed limit. Without this, later tests in the same process would have
    // every mesh of more than two facets refused.
    stl::setMaxFacets(0);
    QString error;
    // The cube's 12 triangles, refused a moment ago, now load, which shows that the limit is
    // really gone.
    EXPECT_EQ(StlShape::readFile(fixture::path("stl", "cube.stl"), nullptr, &error).facets.size(), 12);
}
