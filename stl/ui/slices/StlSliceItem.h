#pragma once
// The tree of pieces of an STL import: one item per piece, each owning its
// slice data; the save list's check items that stand for the finished
// pieces; and the tree widget, which lets a piece be dropped onto another
// (the listener decides what a drop does).
#include "stl/slices/StlSliceData.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <functional>

namespace stl {

class StlShape;

// Draws a w x h picture of a mesh on a background (the mesh view does).
using StlThumbnailMaker = std::function<QImage(const StlShape&, int w, int h, const QColor& background)>;

class StlSliceItem : public QTreeWidgetItem, public StlSliceSource
{
public:
    enum { ItemType = QTreeWidgetItem::UserType + 41 };

    // A top-level item placed after `after` (first when null): drag and
    // drop disabled.
    StlSliceItem(QTreeWidget* list, const StlShape* mesh, StlSliceData::Type type, QTreeWidgetItem* after);
    // A child of parent placed after `after` (first when null): drag and
    // drop enabled.
    StlSliceItem(QTreeWidgetItem* parent, const StlShape* mesh, StlSliceData::Type type, QTreeWidgetItem* after);
    // A child that takes over a record: drag and drop enabled unless Split.
    StlSliceItem(QTreeWidgetItem* parent, StlSliceData* data, QTreeWidgetItem* after);
    ~StlSliceItem() override;

    StlSliceData* data() const { return m_data; }
    // Takes over a record, giving back the previous one (the caller owns it).
    StlSliceData* swapData(StlSliceData* data);

    // The column text and the record's name (the mesh keeps its own).
    void setName(const QString& name);
    // A 32 x 32 picture of the mesh on the background of the type.
    void updatePixmap(const StlThumbnailMaker& maker);
    // Takes a picture made elsewhere as the record's thumbnail and shows it.
    void setThumbnail(const QImage& image);
    // Column 0 shows the record's name and thumbnail.
    void showRecord();

    StlSliceItem* getLastChild() const;
    StlSliceItem* getPrevSibling() const;

    void setDragAllowed(bool on);
    void setDropAllowed(bool on);

    // The item record with its subtree.
    bool save(Fio* f, ProgressReporter* progress) const;
    // Builds items from a record read under parent after `after`.
    static StlSliceItem* fromNode(StlSliceNode& node, QTreeWidgetItem* parent, QTreeWidgetItem* after);

    // StlSliceSource
    const StlSliceData* sliceData() const override { return m_data; }
    bool dragAllowed() const override { return flags() & Qt::ItemIsDragEnabled; }
    bool dropAllowed() const override { return flags() & Qt::ItemIsDropEnabled; }
    int sliceChildCount() const override { return childCount(); }
    const StlSliceSource* sliceChild(int i) const override;

private:
    StlSliceItem(StlSliceData* data);
    StlSliceData* m_data;
};

// One finished piece offered for saving: its check box says whether it is
// saved, column 1 whether it is saved as a front and a back.
class StlCheckListItem : public QTreeWidgetItem
{
public:
    enum { ItemType = QTreeWidgetItem::UserType + 42 };

    StlCheckListItem(QTreeWidget* list, StlSliceItem* item);

    StlSliceItem* sliceItem() const { return m_item; }
    void setDoubleSided(bool on);
    void toggleDoubleSided();
    bool isDoubleSided() const;
    const StlShape* getShape() const;

    // Check box changes go into the record's save choice.
    void setData(int column, int role, const QVariant& value) override;

private:
    StlSliceItem* m_item;
};

class StlDragListView : public QTreeWidget
{
    Q_OBJECT
public:
    // Decides what a drop of one piece onto another does.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual bool acceptDrop(StlSliceItem* target, StlSliceItem* dropped) = 0;
    };

    static const char* const stlMime;

    explicit StlDragListView(QWidget* parent = nullptr, const char* name = nullptr);
    ~StlDragListView() override;

    Listener* listener = nullptr;

    // The tree record ("STLv") of the first top-level item.
    bool save(Fio* f, ProgressReporter* progress) const;
    // Replaces the list's items by the tree read; on failure the list is
    // left empty.
    static bool load(Fio* f, QTreeWidget* list, ProgressReporter* progress);

    // The drag payload: the item's address, 8 bytes big-endian.
    static QByteArray payload(const StlSliceItem* item);
    // The live slice item of this list a payload names, or null.
    StlSliceItem* itemFromPayload(const QByteArray& bytes) const;

    StlSliceItem* selectedSlice() const;
    QTreeWidgetItem* dropTargetItem() const { return m_dropTarget; }

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

public:
    // The drop handling itself, apart from the event (tests reach it).
    bool dropPayload(QTreeWidgetItem* at, const QMimeData* mime);
    void enterDrag(QTreeWidgetItem* at);
    void moveDrag(QTreeWidgetItem* at);
    void leaveDrag();

private:
    void select(QTreeWidgetItem* item, bool on);

    QTreeWidgetItem* m_dropTarget = nullptr;
    QTreeWidgetItem* m_savedSelection = nullptr;
};

} // namespace stl
