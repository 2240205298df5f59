/*
 * Checks the slice tree records against bytes spelled out by hand, then with round trips and
 * damaged input. node and sample build trees in memory, write and read pass them through saveTree
 * and loadTree over a byte array, and sampleBytes holds what sample must turn into. As sampleBytes
 * serves as expected output, as input and as the base of the damaged records, a change to the
 * format or to sample has to be made there too.
 */
#include "foundation/io/Fio.h"
#include "stl/mesh/StlShape.h"
#include "stl/slices/StlSliceData.h"

#include <QBuffer>
#include <gtest/gtest.h>

using stl::StlFile;
using stl::StlShape;
using stl::StlSliceData;
using stl::StlSliceNode;
namespace rec = stl::slicerecord;

namespace {

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(QByteArray(h).replace(' ', ""));
}

// The PNG of a white 32 x 32 picture, length first, as the stream holds
// an image.
QByteArray whitePng()
{
    // Encoded at run time, since the PNG's bytes depend on Qt's encoder and cannot be spelled out
    // here.
    QImage white(32, 32, QImage::Format_RGB32);
    white.fill(0xFFFFFFFFu);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    white.save(&b, "PNG");
    QByteArray out(4, '\0');
    // The length goes high byte first: 300 bytes would give 00 00 01 2C.
    const quint32 n = quint32(png.size());
    out[0] = char(n >> 24);
    out[1] = char(n >> 16);
    out[2] = char(n >> 8);
    out[3] = char(n);
    return out + png;
}

// An empty mesh: "STLs" 1, the identity "Tran" 1 (nine reals as text),
// a null name (FFFF) and no facets.
QByteArray emptyMesh()
{
    // Each real is a two-byte length and then its digits: 0001 31 is "1" and 0001 30 is "0".
    return hex("53544C73 00000001 5472616E 00000001"
               " 000131 000130 000130 000130 000131 000130 000130 000130 000131"
               " FFFF 00000000");
}

std::unique_ptr<StlSliceNode> node(const char* name, StlSliceData::Type type, bool dragDrop)
{
    auto n = std::make_unique<StlSliceNode>();
    const StlShape empty;
    n->data = std::make_unique<StlSliceData>(&empty, type);
    n->data->name = QString::fromLatin1(name);
    n->drag = n->drop = dragDrop;
    return n;
}

QByteArray write(const StlSliceNode* root)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    Fio f(&b, Fio::Write);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
    // function that returns one.
    EXPECT_TRUE(rec::saveTree(&f, root, nullptr));
    return bytes;
}

bool read(QByteArray bytes, std::unique_ptr<StlSliceNode>* root)
{
    // bytes is a copy because QBuffer needs an array it may change, while the callers pass
    // constants and temporaries.
    QBuffer b(&bytes);
    Fio f(&b, Fio::Read);
    return rec::loadTree(&f, root, nullptr);
}

// A root that was split (its own item not draggable) holding one
// double-sided slice.
std::unique_ptr<StlSliceNode> sample()
{
    auto root = node("A", StlSliceData::Split, false);
    auto child = node("B", StlSliceData::Slice, true);
    child->data->doubleSided = true;
    child->data->spin = 1.5;
    child->data->tilt = -2;
    root->children.push_back(std::move(child));
    return root;
}

QByteArray sampleBytes()
{
    // RefusesDamagedRecords relies on these offsets: the tree's tag at 0 and version at 4, the
    // root item's tag at 12 and version at 16. The last four bytes are the child count of "B",
    // since a child is written in full after its parent's count.
    return hex("53544C76 00000001 00000001")                                // "STLv" 1, a root
           + hex("4974656D 00000002 0000 00000001 0001 41") + whitePng()     // "Item" 2, no drag/drop, saved, "A"
           + emptyMesh() + hex("00000003 000130 000130 00000001")            // Split, spin "0", tilt "0", 1 child
           + hex("4974656D 00000002 0003 00000003 0001 42") + whitePng()     // drag+drop, saved+double, "B"
           + emptyMesh() + hex("00000002 0003 312E35 0002 2D32 00000000");   // Slice, "1.5", "-2", no children
}

} // namespace

TEST(StlSliceRecord, TreeBytesAsSpelledOut)
{
    const auto root = sample();
    // Compared as hex text, so that a mismatch prints readable bytes.
    EXPECT_EQ(write(root.get()).toHex(' '), sampleBytes().toHex(' '));
    EXPECT_EQ(write(nullptr), hex("53544C76 00000001 00000000"));
}

TEST(StlSliceRecord, ReadsBackWhatItWrote)
{
    std::unique_ptr<StlSliceNode> root;
    ASSERT_TRUE(read(sampleBytes(), &root));
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->drag);
    EXPECT_FALSE(root->drop);
    EXPECT_EQ(root->data->type, StlSliceData::Split);
    EXPECT_EQ(root->data->name, "A");
    // A piece stored without thumbnail comes back with the white one.
    EXPECT_EQ(root->data->thumbnail.size(), QSize(32, 32));
    EXPECT_EQ(root->data->thumbnail.pixel(5, 7), 0xFFFFFFFFu);
    ASSERT_EQ(root->children.size(), 1u);
    const StlSliceNode& b = *root->children[0];
    EXPECT_TRUE(b.drag && b.drop);
    EXPECT_EQ(b.data->type, StlSliceData::Slice);
    EXPECT_TRUE(b.data->selectedForSave);
    EXPECT_TRUE(b.data->doubleSided);
    EXPECT_DOUBLE_EQ(b.data->spin, 1.5);
    EXPECT_DOUBLE_EQ(b.data->tilt, -2);
    ASSERT_TRUE(b.data->shape);
    EXPECT_TRUE(b.data->shape->facets.isEmpty());
    // Writing the loaded tree again must give the same bytes, which also covers what is not
    // compared above, such as the mesh's matrix and the root's angles.
    EXPECT_EQ(write(root.get()), sampleBytes());

    // Starts out holding a node, to show that loadTree clears it for an empty tree.
    std::unique_ptr<StlSliceNode> none = node("x", StlSliceData::Section, true);
    ASSERT_TRUE(read(hex("53544C76 00000001 00000000"), &none));
    EXPECT_FALSE(none);
}

TEST(StlSliceRecord, MeshNameFacetsAndChildOrderSurvive)
{
    auto root = node("Model", StlSliceData::Split, false);
    for (const char* name : {"Working", "Slice1", "Slice2"}) {
        // All three have the type Slice whatever their names say; the names only serve to check
        // the order.
        root->children.push_back(node(name, StlSliceData::Slice, true));
    }
    StlShape mesh;
    StlFile::Facet f;
    f.corner2 = Point3d<double>(1, 0, 0);
    f.corner3 = Point3d<double>(0, 1, 0.5);
    mesh.append(f);
    mesh.name = "Slice2";
    root->children[2]->data->setShape(&mesh);
    // A grandchild takes the nesting one level deeper than sample does.
    root->children[2]->children.push_back(node("Deep", StlSliceData::Section, true));
    root->children[0]->data->selectedForSave = false;

    std::unique_ptr<StlSliceNode> back;
    ASSERT_TRUE(read(write(root.get()), &back));
    ASSERT_EQ(back->children.size(), 3u);
    QStringList names;
    for (const auto& c : back->children)
        names << c->data->name;
    EXPECT_EQ(names, QStringList({"Working", "Slice1", "Slice2"}));
    EXPECT_FALSE(back->children[0]->data->selectedForSave);
    const StlShape* m = back->children[2]->data->shape;
    ASSERT_EQ(m->facets.size(), 1);
    EXPECT_EQ(m->name, "Slice2");
    EXPECT_TRUE(stl::eq(m->facets[0].corner3, Point3d<double>(0, 1, 0.5)));
    ASSERT_EQ(back->children[2]->children.size(), 1u);
    EXPECT_EQ(back->children[2]->children[0]->data->name, "Deep");
}

// An item of version 1 has no item flags: drag and drop are allowed.
// Data flags 0 mean neither saved nor double-sided.
TEST(StlSliceRecord, VersionOneItemAndZeroFlags)
{
    // After item version 1 the data flags follow at once. A reader that expected two bytes of item
    // flags here would take half of them and misread all that follows.
    const QByteArray bytes = hex("53544C76 00000001 00000001 4974656D 00000001 00000000 0001 43") + whitePng()
                             + emptyMesh() + hex("00000000 000130 000130 00000000");
    std::unique_ptr<StlSliceNode> root;
    ASSERT_TRUE(read(bytes, &root));
    EXPECT_TRUE(root->drag);
    EXPECT_TRUE(root->drop);
    EXPECT_FALSE(root->data->selectedForSave);
    EXPECT_FALSE(root->data->doubleSided);
    EXPECT_EQ(root->data->name, "C");
}

TEST(StlSliceRecord, RefusesDamagedRecords)
{
    const QByteArray good = sampleBytes();
    struct Case
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"tree magic", hex("53544C77") + good.mid(4)},
        {"tree version 2", hex("53544C76 00000002") + good.mid(8)},
        {"item tag", good.left(12) + hex("4974656E") + good.mid(16)},
        {"item version 3", good.left(16) + hex("00000003") + good.mid(20)},
        {"child count beyond the data", good.left(good.size() - 4) + hex("7FFFFFFF")},
        {"negative child count", good.left(good.size() - 4) + hex("FFFFFFFF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<StlSliceNode> root;
        EXPECT_FALSE(read(c.bytes, &root));
    }
    // Every cut short record fails cleanly.
    for (int n = 0; n < good.size(); ++n) {
        std::unique_ptr<StlSliceNode> root;
        ASSERT_FALSE(read(good.left(n), &root)) << n;
    }
}

TEST(StlSliceRecord, RefusesTreesDeeperThanTheLimit)
{
    // Each level one child: 300 levels nested.
    auto root = node("L", StlSliceData::Split, false);
    // at points to a node on the heap, so it stays valid when a children vector grows and moves
    // its pointers.
    StlSliceNode* at = root.get();
    for (int i = 0; i < 300; ++i) {
        at->children.push_back(node("L", StlSliceData::Split, true));
        at = at->children.back().get();
    }
    std::unique_ptr<StlSliceNode> back;
    // Writing succeeds at this depth. The reader gives up at depth 257, and the null passes up
    // through each level to loadTree.
    EXPECT_FALSE(read(write(root.get()), &back));
}

TEST(StlSliceRecord, ThumbnailBackgroundsByType)
{
    EXPECT_EQ(StlSliceData::background(StlSliceData::Section), QColor(Qt::white));
    EXPECT_EQ(StlSliceData::background(StlSliceData::Working), QColor(Qt::blue));
    EXPECT_EQ(StlSliceData::background(StlSliceData::Slice), QColor(Qt::green));
    EXPECT_EQ(StlSliceData::background(StlSliceData::Split), QColor(Qt::black));
    EXPECT_EQ(StlSliceData::background(9), QColor(Qt::white));
}

TEST(StlSliceData, CopiesOwnTheirMesh)
{
    StlShape mesh;
    mesh.name = "m";
    StlSliceData a(&mesh, StlSliceData::Working);
    a.name = "W";
    a.spin = 3;
    StlSliceData b(a);
    // Two pieces sharing one mesh would both delete it.
    ASSERT_NE(b.shape, a.shape);
    EXPECT_EQ(b.shape->name, "m");
    EXPECT_EQ(b.name, "W");
    EXPECT_EQ(b.type, StlSliceData::Working);
    EXPECT_EQ(b.spin, 3);
    StlSliceData none(nullptr, StlSliceData::Split);
    // Null stays null in the constructor, while setShape would put an empty mesh in its place.
    EXPECT_EQ(none.shape, nullptr);
}
