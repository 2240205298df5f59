/*
 * Shows slices as tree items, each owning one StlSliceData record, and lets the user drag one
 * slice onto another. A drag carries the item's address; on a drop the address is looked up in the
 * tree and the pair goes to the listener, which accepts or refuses it. The items of the save list
 * point at slice items and write their choices straight into those records. Saving and loading go
 * through slicerecord, with StlSliceNode as the loaded form.
 */
#include "stl/ui/slices/StlSliceItem.h"

#include "foundation/io/Fio.h"
#include "stl/ui/StlUiResources.h"
#include "stl/mesh/StlShape.h"

#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTreeWidgetItemIterator>

namespace stl {

namespace {

constexpr Qt::ItemFlags DragDrop = Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;

void placeChild(QTreeWidgetItem* parent, QTreeWidgetItem* item, QTreeWidgetItem* after)
{
    // No after means first place. An after that is child 2 gives index 3, and one that is not a
    // child of parent gives 0, which the next line turns into the end.
    const int at = after ? parent->indexOfChild(after) + 1 : 0;
    parent->insertChild(at > 0 || !after ? at : parent->childCount(), item);
}

StlSliceItem* asSlice(QTreeWidgetItem* item)
{
    return item && item->type() == StlSliceItem::ItemType ? static_cast<StlSliceItem*>(item) : nullptr;
}

// The embedded pictures of the import's lists (none: a null picture).
QPixmap listImage(const char* name)
{
    stlUiInitResources();
    return QPixmap(QStringLiteral(":/stl/images/") + QLatin1String(name));
}

} // namespace

// Takes ownership of data; the destructor deletes it.
StlSliceItem::StlSliceItem(StlSliceData* data) : QTreeWidgetItem(ItemType), m_data(data)
{
}

StlSliceItem::StlSliceItem(QTreeWidget* list, const StlShape* mesh, StlSliceData::Type type, QTreeWidgetItem* after)
    : StlSliceItem(new StlSliceData(mesh, type))
{
    // Top-level items start with drag and drop off; child items built from a mesh start with both
    // on.
    setFlags(flags() & ~DragDrop);
    setText(0, mesh ? mesh->name : QString());
    const int at = after ? list->indexOfTopLevelItem(after) + 1 : 0;
    list->insertTopLevelItem(at > 0 || !after ? at : list->topLevelItemCount(), this);
}

StlSliceItem::StlSliceItem(QTreeWidgetItem* parent, const StlShape* mesh, StlSliceData::Type type,
                           QTreeWidgetItem* after)
    : StlSliceItem(new StlSliceData(mesh, type))
{
    setFlags(flags() | DragDrop);
    setText(0, mesh ? mesh->name : QString());
    // Without a parent the item stays loose, and the caller has to place or delete it.
    if (parent)
        placeChild(parent, this, after);
}

StlSliceItem::StlSliceItem(QTreeWidgetItem* parent, StlSliceData* data, QTreeWidgetItem* after)
    : StlSliceItem(data)
{
    setFlags(data->type == StlSliceData::Split ? flags() & ~DragDrop : flags() | DragDrop);
    showRecord();
    if (parent)
        placeChild(parent, this, after);
}

StlSliceItem::~StlSliceItem()
{
    delete m_data;
}

// The caller owns the returned record and gives up the new one. Label and icon still show the old
// record until showRecord runs.
StlSliceData* StlSliceItem::swapData(StlSliceData* data)
{
    StlSliceData* old = m_data;
    m_data = data;
    return old;
}

void StlSliceItem::setName(const QString& name)
{
    setText(0, name);
    // Label and record change together, or a later showRecord would bring the old name back.
    m_data->name = name;
}

void StlSliceItem::showRecord()
{
    setText(0, m_data->name);
    setIcon(0, m_data->thumbnail.isNull() ? QIcon() : QIcon(QPixmap::fromImage(m_data->thumbnail)));
}

void StlSliceItem::updatePixmap(const StlThumbnailMaker& maker)
{
    // Without a shape or a maker the earlier thumbnail stays.
    if (!m_data->shape || !maker)
        return;
    setThumbnail(maker(*m_data->shape, 32, 32, StlSliceData::background(m_data->type)));
}

void StlSliceItem::setThumbnail(const QImage& image)
{
    m_data->thumbnail = image;
    setIcon(0, QIcon(QPixmap::fromImage(image)));
}

StlSliceItem* StlSliceItem::getLastChild() const
{
    return childCount() ? asSlice(child(childCount() - 1)) : nullptr;
}

// Gives null for a top-level item, as parent() is null there, even when other top-level items come
// before it.
StlSliceItem* StlSliceItem::getPrevSibling() const
{
    QTreeWidgetItem* p = parent();
    if (!p)
        return nullptr;
    const int i = p->indexOfChild(const_cast<StlSliceItem*>(this));
    return i > 0 ? asSlice(p->child(i - 1)) : nullptr;
}

void StlSliceItem::setDragAllowed(bool on)
{
    setFlags(on ? flags() | Qt::ItemIsDragEnabled : flags() & ~Qt::ItemIsDragEnabled);
}

void StlSliceItem::setDropAllowed(bool on)
{
    setFlags(on ? flags() | Qt::ItemIsDropEnabled : flags() & ~Qt::ItemIsDropEnabled);
}

const StlSliceSource* StlSliceItem::sliceChild(int i) const
{
    return asSlice(child(i));
}

bool StlSliceItem::save(Fio* f, ProgressReporter* progress) const
{
    return slicerecord::saveItem(f, *this, progress);
}

StlSliceItem* StlSliceItem::fromNode(StlSliceNode& node, QTreeWidgetItem* parent, QTreeWidgetItem* after)
{
    // release hands the record to the new item, so the node has none afterwards and can be turned
    // into an item just once.
    auto* item = new StlSliceItem(parent, node.data.release(), after);
    // The stored flags are applied after construction because the constructor sets its own by
    // record type.
    item->setDragAllowed(node.drag);
    item->setDropAllowed(node.drop);
    StlSliceItem* prev = nullptr;
    // Passing the previous child keeps the order; with null, each child would be inserted first
    // and the order reversed.
    for (auto& child : node.children)
        prev = fromNode(*child, item, prev);
    return item;
}

// ---- the save list's items ----

StlCheckListItem::StlCheckListItem(QTreeWidget* list, StlSliceItem* item) : QTreeWidgetItem(ItemType), m_item(nullptr)
{
    setText(0, item->text(0));
    setFlags(flags() | Qt::ItemIsUserCheckable);
    setCheckState(0, item->data()->selectedForSave ? Qt::Checked : Qt::Unchecked);
    // Set after the check state: setCheckState goes through setData, which would otherwise write
    // to the record while this item is still being filled. The slice item is reached by plain
    // pointer and must outlive this one.
    m_item = item;
    if (!item->icon(0).isNull())
        setIcon(0, item->icon(0));
    setDoubleSided(item->data()->doubleSided);
    if (list)
        list->addTopLevelItem(this);
}

void StlCheckListItem::setData(int column, int role, const QVariant& value)
{
    // The base stores the value first, so checkState below reads the new one. A partly checked box
    // counts as selected.
    QTreeWidgetItem::setData(column, role, value);
    if (column == 0 && role == Qt::CheckStateRole && m_item)
        m_item->data()->selectedForSave = checkState(0) != Qt::Unchecked;
}

void StlCheckListItem::setDoubleSided(bool on)
{
    m_item->data()->doubleSided = on;
    const QPixmap picture = listImage(on ? "Checked.png" : "Unchecked.png");
    // If the picture cannot be loaded, column 1 keeps its icon; the record is updated either way.
    if (!picture.isNull())
        setIcon(1, picture);
}

void StlCheckListItem::toggleDoubleSided()
{
    setDoubleSided(!isDoubleSided());
}

bool StlCheckListItem::isDoubleSided() const
{
    return m_item->data()->doubleSided;
}

const StlShape* StlCheckListItem::getShape() const
{
    return m_item->data()->shape;
}

// ---- the tree widget ----

const char* const StlDragListView::stlMime = "application/vnd.qeltech.stl";

StlDragListView::StlDragListView(QWidget* parent, const char* name) : QTreeWidget(parent)
{
    if (name)
        setObjectName(QLatin1String(name));
    setAutoScroll(true);
    setColumnCount(1);
    setHeaderLabels({tr("Slices")});
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
}

StlDragListView::~StlDragListView() = default;

StlSliceItem* StlDragListView::selectedSlice() const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? nullptr : asSlice(items.first());
}

// Eight bytes holding the item's address, which has a meaning only inside the running process.
QByteArray StlDragListView::payload(const StlSliceItem* item)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << qint64(quintptr(item));
    return bytes;
}

StlSliceItem* StlDragListView::itemFromPayload(const QByteArray& bytes) const
{
    // The address is compared with this tree's items and not followed, so an item of another list
    // gives null.
    if (bytes.size() != 8)
        return nullptr;
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::BigEndian);
    qint64 address = 0;
    in >> address;
    // The address is only trusted once it names an item of this list.
    for (QTreeWidgetItemIterator it(const_cast<StlDragListView*>(this)); *it; ++it)
        if (qint64(quintptr(*it)) == address)
            return asSlice(*it);
    return nullptr;
}

QStringList StlDragListView::mimeTypes() const
{
    return {QLatin1String(stlMime)};
}

QMimeData* StlDragListView::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    StlSliceItem* item = items.isEmpty() ? nullptr : asSlice(items.first());
    if (!item)
        return nullptr;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(stlMime), payload(item));
    return mime;
}

// Replaces the base version, which removes the dragged rows after a move; here nothing is removed
// after exec, and the drop is left to the listener.
void StlDragListView::startDrag(Qt::DropActions)
{
    StlSliceItem* item = selectedSlice();
    if (!item || !(item->flags() & Qt::ItemIsDragEnabled))
        return;
    m_savedSelection = item;
    m_dropTarget = item;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData({item}));
    drag->exec(Qt::MoveAction);
}

void StlDragListView::select(QTreeWidgetItem* item, bool on)
{
    if (item)
        item->setSelected(on);
}

void StlDragListView::enterDrag(QTreeWidgetItem* at)
{
    m_savedSelection = selectedItems().value(0);
    select(m_savedSelection, false);
    m_dropTarget = at;
}

// Moves the highlight: the previous target loses it, and the new one gets it if it takes drops.
// The target is remembered either way, so that the next move or leave can clear it.
void StlDragListView::moveDrag(QTreeWidgetItem* at)
{
    if (m_dropTarget && m_dropTarget != at)
        select(m_dropTarget, false);
    if (at && at != m_dropTarget && (at->flags() & Qt::ItemIsDropEnabled))
        select(at, true);
    m_dropTarget = at;
}

void StlDragListView::leaveDrag()
{
    select(m_dropTarget, false);
    select(m_savedSelection, true);
    m_dropTarget = m_savedSelection = nullptr;
}

// A drop succeeds when there is a listener, the target is a slice that allows drops, the payload
// names a slice of this tree and acceptDrop agrees. If the payload names none, the earlier
// selection returns.
bool StlDragListView::dropPayload(QTreeWidgetItem* at, const QMimeData* mime)
{
    StlSliceItem* target = asSlice(at);
    StlSliceItem* dragged = nullptr;
    if (listener && target && mime && mime->hasFormat(QLatin1String(stlMime)))
        dragged = itemFromPayload(mime->data(QLatin1String(stlMime)));
    bool done = false;
    if (dragged) {
        // The listener selects what it shows; the old selection stays off.
        done = (target->flags() & Qt::ItemIsDropEnabled) && listener->acceptDrop(target, dragged);
    } else {
        select(m_savedSelection, true);
    }
    m_dropTarget = m_savedSelection = nullptr;
    return done;
}

void StlDragListView::dragEnterEvent(QDragEnterEvent* e)
{
    enterDrag(itemAt(e->position().toPoint()));
    // Any drag is let in here; the format is checked at the drop.
    e->accept();
}

void StlDragListView::dragMoveEvent(QDragMoveEvent* e)
{
    moveDrag(itemAt(e->position().toPoint()));
    e->accept();
}

void StlDragListView::dragLeaveEvent(QDragLeaveEvent* e)
{
    leaveDrag();
    e->accept();
}

void StlDragListView::dropEvent(QDropEvent* e)
{
    if (dropPayload(itemAt(e->position().toPoint()), e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

bool StlDragListView::save(Fio* f, ProgressReporter* progress) const
{
    // One root is saved, the first top-level item; others beside it are left out.
    return slicerecord::saveTree(f, asSlice(topLevelItem(0)), progress);
}

bool StlDragListView::load(Fio* f, QTreeWidget* list, ProgressReporter* progress)
{
    // Clearing comes first, so a failed load leaves the list empty. It also deletes the old items
    // with their records, so save-list items that point at them must not be used afterwards.
    list->clear();
    std::unique_ptr<StlSliceNode> root;
    if (!slicerecord::loadTree(f, &root, progress))
        return false;
    // A load without a root still succeeds and leaves the list empty.
    if (root)
        list->addTopLevelItem(StlSliceItem::fromNode(*root, nullptr, nullptr));
    return true;
}

} // namespace stl
