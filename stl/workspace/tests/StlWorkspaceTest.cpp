/*
 * Pins the workspace record down to the byte and checks the small rules for units, category paths
 * and save folders. In the record tests, sample() builds a workspace in memory and sampleBytes()
 * spells out the same one as stored, so a save is compared with the bytes and read() turns the
 * bytes back into fields. The file test adds a mesh and a tree and goes through a temporary
 * folder.
 */
#include "foundation/io/Fio.h"
#include "stl/workspace/StlWorkspace.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace stl;

namespace {

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(QByteArray(h).replace(' ', ""));
}

const char* const EmptyMesh = "53544C73 00000001 5472616E 00000001"
                              " 000131 000130 000130 000130 000131 000130 000130 000130 000131 FFFF 00000000";

// The unequal scales show swapped axes, and the values that differ from the struct's defaults show
// a field that load() left untouched.
StlWorkspace sample()
{
    StlWorkspace w;
    w.modelName = "m";
    w.xScale = 1;
    w.yScale = 2;
    w.zScale = 0.5;
    w.aspectRatio = 1;
    w.conversionFactor = 25.4;
    w.outUnits = "millimeters";
    w.inUnits = "inches";
    w.nextSectionNumber = 3;
    w.nextSliceNumber = 4;
    w.defaultThickness = 0.75;
    return w;
}

// Has to stay in step with sample(), field by field. The version test also edits it at fixed
// offsets, which move when a field before the aspect ratio is added or resized.
QByteArray sampleBytes()
{
    return hex("53544C77 00000002 00000000 0001 6D 0001 31 0001 32 0003 302E35 0001 0004 32352E34"
               " 000B 6D696C6C696D6574657273 0006 696E63686573 00000003 00000004 0004 302E3735")
           + hex(EmptyMesh) + hex("53544C76 00000001 00000000");
}

bool read(QByteArray bytes, StlWorkspace* w)
{
    QBuffer b(&bytes);
    Fio f(&b, Fio::Read);
    return w->load(&f, nullptr);
}

} // namespace

TEST(StlWorkspace, RecordBytesAsSpelledOut)
{
    QByteArray bytes;
    {
        QBuffer b(&bytes);
        Fio f(&b, Fio::Write);
        ASSERT_TRUE(sample().save(&f, nullptr));
    }
    EXPECT_EQ(bytes.toHex(' '), sampleBytes().toHex(' '));

    StlWorkspace w;
    ASSERT_TRUE(read(sampleBytes(), &w));
    EXPECT_EQ(w.modelName, "m");
    EXPECT_EQ(w.yScale, 2);
    EXPECT_EQ(w.zScale, 0.5);
    EXPECT_EQ(w.aspectRatio, 1);
    EXPECT_EQ(w.conversionFactor, 25.4);
    EXPECT_EQ(w.outUnits, "millimeters");
    EXPECT_EQ(w.inUnits, "inches");
    EXPECT_EQ(w.nextSectionNumber, 3);
    EXPECT_EQ(w.nextSliceNumber, 4);
    EXPECT_EQ(w.defaultThickness, 0.75);
    EXPECT_EQ(w.tree, nullptr);
}

TEST(StlWorkspace, VersionOneHasNoAspectRatio)
{
    QByteArray v1 = sampleBytes();
    v1[7] = 1;
    // The fields before the aspect ratio add up to 25 bytes, so bytes 25 and 26 go. The conversion
    // factor checked below shows that the fields after the gap are still read in step.
    v1.remove(4 + 4 + 4 + 3 + 3 + 3 + 5, 2); // the aspect ratio's two bytes
    StlWorkspace w;
    // Set to 2 first, so that the 0 below must come from load() and not from a fresh workspace.
    w.aspectRatio = 2;
    ASSERT_TRUE(read(v1, &w));
    EXPECT_EQ(w.aspectRatio, 0);
    EXPECT_EQ(w.conversionFactor, 25.4);

    QByteArray v3 = sampleBytes();
    v3[7] = 3;
    EXPECT_FALSE(read(v3, &w));
    QByteArray magic = sampleBytes();
    magic[3] = 'v';
    EXPECT_FALSE(read(magic, &w));
    const QByteArray good = sampleBytes();
    // Each proper prefix, from no bytes to all but the last, must fail. A new workspace per length
    // keeps the fields of a failed load out of the next.
    for (int n = 0; n < good.size(); ++n) {
        StlWorkspace cut;
        ASSERT_FALSE(read(good.left(n), &cut)) << n;
    }
}

TEST(StlWorkspace, FileRoundTripWithTreeAndFacetTotal)
{
    StlWorkspace w = sample();
    StlFile::Facet f;
    f.corner2 = Point3d<double>(1, 0, 0);
    f.corner3 = Point3d<double>(0, 1, 0);
    w.original.append(f);
    StlSliceNode root;
    root.data = std::make_unique<StlSliceData>(&w.original, StlSliceData::Split);
    auto child = std::make_unique<StlSliceNode>();
    child->data = std::make_unique<StlSliceData>(&w.original, StlSliceData::Slice);
    child->data->name = "Slice1";
    root.children.push_back(std::move(child));
    // The workspace only points at this tree, so root has to outlive each use of it. One facet in
    // the mesh, one in the root piece and one in the child make 3.
    w.tree = &root;
    EXPECT_EQ(w.facetTotal(), 3);

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("part.sws");
    QString error;
    ASSERT_TRUE(w.saveFile(path, nullptr, &error)) << qPrintable(error);
    StlWorkspace back;
    ASSERT_TRUE(back.loadFile(path, nullptr, &error)) << qPrintable(error);
    EXPECT_EQ(back.original.facets.size(), 1);
    ASSERT_TRUE(back.loadedTree);
    ASSERT_EQ(back.loadedTree->children.size(), 1u);
    EXPECT_EQ(back.loadedTree->children[0]->data->name, "Slice1");
    EXPECT_EQ(back.facetTotal(), 3);

    // A folder is no workspace; the error names the path.
    EXPECT_FALSE(back.loadFile(dir.path(), nullptr, &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(dir.path())));
    EXPECT_FALSE(w.saveFile(dir.path(), nullptr, &error));
}

TEST(StlWorkspace, UnitsGuessAndFactors)
{
    // As inches, 60 a side is 7680 pixels, about 59 M in all, and as centimetres about 9.1 M; both
    // pass six million, so millimetres remain.
    EXPECT_EQ(guessUnits(60, 60), "millimeters");
    EXPECT_EQ(guessUnits(10, 10), "inches");
    EXPECT_EQ(guessUnits(30, 30), "centimeters"); // 14.7 M as inches, 2.3 M as cm
    EXPECT_DOUBLE_EQ(getConversionFactor("inches", "millimeters"), 25.4);
    EXPECT_DOUBLE_EQ(getConversionFactor("centimeters", "millimeters"), 10);
    EXPECT_DOUBLE_EQ(getConversionFactor("yards", "inches"), 1);
}

TEST(StlWorkspace, CategoryPathsAndSaveLocations)
{
    struct Case
    {
        const char *in, *out;
    } cases[] = {{"My//Cars", "Favorites/My/Cars"},
                 {"Favorites/Cars", "Favorites/Cars"},
                 {"/Cars", "Favorites/Cars"},
                 {"My\\Cars", "Favorites/My/Cars"},
                 {"My/\\/Cars", "Favorites/My/Cars"}};
    for (const Case& c : cases)
        EXPECT_EQ(normalizeCategoryPath(c.in), c.out) << c.in;

    QTemporaryDir dir;
    const QString existing = dir.path();
    // The folder b is missing but its parent exists, so it can be made; for x/y/z the parent x/y
    // is missing too.
    const QString willBeMade = QDir(dir.path()).filePath("b") + "/";
    const QString noParent = QDir(dir.path()).filePath("x/y/z");
    EXPECT_EQ(validateSaveDir(SaveMode::Pattern, existing), SaveDirValid);
    EXPECT_EQ(validateSaveDir(SaveMode::Stl, willBeMade), SaveDirWillBeMade);
    EXPECT_EQ(validateSaveDir(SaveMode::Pattern, noParent), SaveDirInvalid);
    EXPECT_EQ(validateSaveDir(SaveMode::Favorites, ""), SaveDirValid);
    EXPECT_EQ(validateSaveDir(SaveMode::None, existing), SaveDirInvalid);
}
