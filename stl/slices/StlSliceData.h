#pragma once
// One piece of a sliced mesh as the import keeps it: its own copy of the
// mesh, the angles of the plane it was cut with, its role in the tree of
// pieces, its save choices, name and thumbnail; and the records that store
// a tree of such pieces ("STLv" with nested "Item" records).
#include <QColor>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class Fio;
class ProgressReporter;

namespace stl {

class StlShape;

class StlSliceData
{
public:
    // The role of a piece in the tree.
    enum Type : int {
        Section = 0, // one half of a bisection, or the model as read
        Working = 1, // what is left of a piece that slices are taken from
        Slice = 2,   // a slice taken off the front
        Split = 3,   // a piece handed to its children; no mesh of its own
    };

    StlShape* shape = nullptr; // owned; a private copy
    double spin = 0;           // degrees
    double tilt = 0;           // degrees
    Type type = Section;
    bool selectedForSave = true;
    bool doubleSided = false;
    QString name;
    QImage thumbnail;
    // Tells this record from every other one made in the process (a
    // thumbnail made on a worker finds its record by it).
    const quint64 serial;

    // A copy of the mesh (none for null).
    StlSliceData(const StlShape* mesh, Type type);
    // A deep copy: a mesh of its own.
    StlSliceData(const StlSliceData& o);
    StlSliceData& operator=(const StlSliceData&) = delete;
    ~StlSliceData();

    // Replaces the mesh by a copy of mesh (an empty mesh for null).
    void setShape(const StlShape* mesh);

    // The thumbnail background of a type (white for unknown ones).
    static QColor background(int type);

    // The slice part of an item record: flags, name, thumbnail, mesh,
    // type and angles. loadItem gives null on any failure or a cancel.
    bool saveItem(Fio* f, ProgressReporter* progress) const;
    static StlSliceData* loadItem(Fio* f, ProgressReporter* progress);
};

// An item of the tree as its record sees it; the tree widget's items and
// the loaded nodes below both present themselves this way.
class StlSliceSource
{
public:
    virtual ~StlSliceSource() = default;
    virtual const StlSliceData* sliceData() const = 0;
    virtual bool dragAllowed() const = 0;
    virtual bool dropAllowed() const = 0;
    virtual int sliceChildCount() const = 0;
    // Null when the child is not a slice item (the save then fails).
    virtual const StlSliceSource* sliceChild(int i) const = 0;
};

// A tree as read from its record, before it becomes widget items.
struct StlSliceNode : StlSliceSource
{
    std::unique_ptr<StlSliceData> data;
    bool drag = true;
    bool drop = true;
    std::vector<std::unique_ptr<StlSliceNode>> children;

    const StlSliceData* sliceData() const override { return data.get(); }
    bool dragAllowed() const override { return drag; }
    bool dropAllowed() const override { return drop; }
    int sliceChildCount() const override { return int(children.size()); }
    const StlSliceSource* sliceChild(int i) const override { return children[size_t(i)].get(); }
};

namespace slicerecord {

// Deeper trees are refused when read (each level is one cut).
constexpr int MaxDepth = 256;

// One item with its subtree ("Item").
bool saveItem(Fio* f, const StlSliceSource& item, ProgressReporter* progress);
std::unique_ptr<StlSliceNode> loadItem(Fio* f, ProgressReporter* progress, int depth = 0);

// The whole tree ("STLv"); a null root is written as an empty tree.
bool saveTree(Fio* f, const StlSliceSource* root, ProgressReporter* progress);
// False on any failure; *root is null for an empty tree.
bool loadTree(Fio* f, std::unique_ptr<StlSliceNode>* root, ProgressReporter* progress);

} // namespace slicerecord

} // namespace stl
