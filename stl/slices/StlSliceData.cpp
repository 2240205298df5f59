/*
 * Keeps the pieces of a sliced mesh and turns a tree of them into a stream and back. saveTree
 * writes a head and then the items depth first: tag, version and flags, the piece itself, a child
 * count, the children. loadTree reads the same fields in the same order into nodes that own their
 * pieces, so a change to a write needs the same change to its read. A failure at any depth ends
 * the whole operation with false or null.
 */
#include "stl/slices/StlSliceData.h"

#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "stl/mesh/StlShape.h"

#include <atomic>

namespace stl {

namespace {

// A piece with no thumbnail yet is stored with a white one.
QImage whiteThumbnail()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    return image;
}

// The smallest item record: tag, version, flags, data flags, empty name,
// a 32-bit image length, the mesh head and the trailing fields.
constexpr qint64 MinItemBytes = 4 + 4 + 2 + 4 + 2 + 4 + 4 + 4 + 4 + 4 + 2 + 2 + 4;

quint64 nextSerial()
{
    // Atomic, so that pieces made on several threads still get different numbers; the first is 1.
    static std::atomic<quint64> serial {0};
    return ++serial;
}

} // namespace

StlSliceData::StlSliceData(const StlShape* mesh, Type t)
    : shape(mesh ? new StlShape(*mesh) : nullptr), type(t), serial(nextSerial())
{
}

// The copy takes a serial of its own, so a thumbnail made for the original is not matched to it.
StlSliceData::StlSliceData(const StlSliceData& o)
    : shape(o.shape ? new StlShape(*o.shape) : nullptr), spin(o.spin), tilt(o.tilt), type(o.type),
      selectedForSave(o.selectedForSave), doubleSided(o.doubleSided), name(o.name), thumbnail(o.thumbnail),
      serial(nextSerial())
{
}

StlSliceData::~StlSliceData()
{
    delete shape;
}

void StlSliceData::setShape(const StlShape* mesh)
{
    // Copied before the delete, so mesh may be this piece's own shape.
    StlShape* copy = mesh ? new StlShape(*mesh) : new StlShape();
    delete shape;
    shape = copy;
}

QColor StlSliceData::background(int t)
{
    switch (t) {
    case Working:
        return Qt::blue;
    case Slice:
        return Qt::green;
    case Split:
        return Qt::black;
    default:
        return Qt::white;
    }
}

bool StlSliceData::saveItem(Fio* f, ProgressReporter* progress) const
{
    const int flags = (selectedForSave ? 1 : 0) | (doubleSided ? 2 : 0);
    // The reference keeps alive the temporary QImage this expression makes, so image stays valid
    // until the return.
    const QImage& image = thumbnail.width() && thumbnail.height() ? thumbnail : whiteThumbnail();
    const StlShape empty;
    // A piece without a mesh is stored with an empty one, so its shape is no longer null once
    // loaded. The chain stops at the first write that fails.
    return f->writeInt(flags) && f->writeString(name) && f->writeImage(image)
           && (shape ? shape : &empty)->save(f, progress) && f->writeInt(int(type)) && f->writeFloat(spin)
           && f->writeFloat(tilt);
}

StlSliceData* StlSliceData::loadItem(Fio* f, ProgressReporter* progress)
{
    int flags = 0, t = 0;
    QString name;
    QImage image;
    if (!f->readInt(flags) || !f->readString(name) || !f->readImage(image))
        return nullptr;
    std::unique_ptr<StlShape> mesh(StlShape::load(f, progress));
    if (!mesh)
        return nullptr;
    double spin = 0, tilt = 0;
    if (!f->readInt(t) || !f->readFloat(spin) || !f->readFloat(tilt))
        return nullptr;
    // The constructor copies the mesh, and the loaded one is freed on return. Slice only holds the
    // place until the stored type is set.
    auto* data = new StlSliceData(mesh.get(), Slice);
    data->name = name;
    data->thumbnail = image;
    data->type = Type(t);
    data->spin = spin;
    data->tilt = tilt;
    data->selectedForSave = flags & 1;
    data->doubleSided = flags & 2;
    return data;
}

namespace slicerecord {

bool saveItem(Fio* f, const StlSliceSource& item, ProgressReporter* progress)
{
    const StlSliceData* data = item.sliceData();
    if (!data)
        return false;
    const short itemFlags = short((item.dragAllowed() ? 1 : 0) | (item.dropAllowed() ? 2 : 0));
    if (!f->writeInt(Magic::StlSliceItem) || !f->writeInt(MagicVersion::StlSliceItem) || !f->writeShort(itemFlags)
        || !data->saveItem(f, progress))
        return false;
    const int n = item.sliceChildCount();
    if (!f->writeInt(n))
        return false;
    for (int i = 0; i < n; ++i) {
        const StlSliceSource* child = item.sliceChild(i);
        if (!child || !saveItem(f, *child, progress))
            return false;
    }
    return true;
}

std::unique_ptr<StlSliceNode> loadItem(Fio* f, ProgressReporter* progress, int depth)
{
    // Items before version 2 carry no flags, so 3 (drag and drop) stands for them. The root has
    // depth 0: depth 256 still loads, 257 is refused.
    int tag = 0, version = 0, itemFlags = 3;
    if (depth > MaxDepth || !f->readInt(tag) || tag != Magic::StlSliceItem || !f->readInt(version) || version < 0
        || version > MagicVersion::StlSliceItem)
        return nullptr;
    if (version >= 2 && !f->readShort(itemFlags))
        return nullptr;
    auto node = std::make_unique<StlSliceNode>();
    node->data.reset(StlSliceData::loadItem(f, progress));
    if (!node->data)
        return nullptr;
    node->drag = itemFlags & 1;
    node->drop = itemFlags & 2;
    int n = 0;
    // Checked before the loop, so that a damaged count such as 7FFFFFFF fails here.
    if (!f->readInt(n) || n < 0 || !f->checkCount(n, MinItemBytes))
        return nullptr;
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<StlSliceNode> child = loadItem(f, progress, depth + 1);
        if (!child)
            return nullptr;
        node->children.push_back(std::move(child));
    }
    return node;
}

bool saveTree(Fio* f, const StlSliceSource* root, ProgressReporter* progress)
{
    if (!f->writeInt(Magic::StlDragListView) || !f->writeInt(MagicVersion::StlDragListView)
        || !f->writeInt(root ? 1 : 0))
        return false;
    return !root || saveItem(f, *root, progress);
}

bool loadTree(Fio* f, std::unique_ptr<StlSliceNode>* root, ProgressReporter* progress)
{
    // Cleared first, so a failed load does not leave the caller's old tree in place.
    root->reset();
    int magic = 0, version = 0, hasRoot = 0;
    if (!f->readInt(magic) || magic != Magic::StlDragListView || !f->readInt(version) || version < 0
        || version > MagicVersion::StlDragListView || !f->readInt(hasRoot))
        return false;
    // An empty tree is a success: the result is true with a null root, while a failure is false
    // with a null root.
    if (hasRoot == 0)
        return true;
    *root = loadItem(f, progress, 0);
    return *root != nullptr;
}

} // namespace slicerecord

} // namespace stl
