// The list's rows: typed values per column, their texts, in-place editing
// by type, typed comparison, sums over subtrees, walking the tree, and the
// column pictures borrowed from the pixmap pool while painted.
#include "library/ui/list/DragList.h"
#include "library/ui/list/LiveRows.h"

#include <QDateTime>
#include <QHeaderView>
#include <QPainter>
#include <QValidator>
#include <cmath>

// Keeps each row's typed values beside the tree item and derives what is shown from them: setValue
// stores a variant and sync writes its text into the widget, while compare and sum read the
// variants. A row enters the live registry when constructed and leaves it first thing when
// destroyed. Its pictures are kept as images, and data borrows a pooled pixmap when the view asks
// for a decoration. The image and pixmap maps share m_mutex, and that lock is released before a
// call into the pool.
const ListId ListId::null = {-999999999, -999999999};

// ---------------------------------------------------------------------------
// Typed arithmetic

QVariant variantMath(const QVariant& a, const QVariant& b, VariantMathOp op)
{
    if (op != Add && op != Subtract)
        return {};
    const bool add = op == Add;
    // The type of `a` alone picks the arithmetic and `b` is converted to it, so 1.5 plus the
    // integer 2 gives 3.5. An invalid `b` converts to 0. An `a` that is text or invalid ends in
    // the default case and gives an invalid result.
    switch (a.metaType().id()) {
    case QMetaType::Int: {
        // Wrapping like the 32-bit machine arithmetic it stands for.
        const quint32 x = quint32(a.toInt()), y = quint32(b.toInt());
        // Signed overflow is undefined in C++, so the sum is formed unsigned and cast back:
        // 2147483647 + 1 becomes -2147483648.
        return int(qint32(add ? x + y : x - y));
    }
    case QMetaType::UInt:
        // Unsigned results wrap as well: 3 - 5 gives 4294967294.
        return add ? a.toUInt() + b.toUInt() : a.toUInt() - b.toUInt();
    case QMetaType::LongLong: {
        const quint64 x = quint64(a.toLongLong()), y = quint64(b.toLongLong());
        return qlonglong(add ? x + y : x - y);
    }
    case QMetaType::ULongLong:
        return add ? a.toULongLong() + b.toULongLong() : a.toULongLong() - b.toULongLong();
    case QMetaType::Double:
        return add ? a.toDouble() + b.toDouble() : a.toDouble() - b.toDouble();
    default:
        return {};
    }
}

QVariant& operator+=(QVariant& a, const QVariant& b)
{
    // The result replaces `a` even when it is invalid, so adding to a text leaves an invalid
    // variant.
    a = variantMath(a, b, Add);
    return a;
}

// ---------------------------------------------------------------------------
// Rows

// A new row goes directly after `after`, or last without one.
ListItem::ListItem(const ListId& id, const ListId& parentId, QTreeWidget* list, QTreeWidgetItem* after)
{
    // The ids, flags and registration are set before the widget learns of the row. After the
    // insertion the tree owns it.
    init(id, parentId);
    const int index = after ? list->indexOfTopLevelItem(after) : -1;
    list->insertTopLevelItem(index >= 0 ? index + 1 : list->topLevelItemCount(), this);
}

ListItem::ListItem(const ListId& id, const ListId& parentId, QTreeWidgetItem* parent, QTreeWidgetItem* after)
{
    init(id, parentId);
    // An `after` that is not a direct child of `parent` yields -1 and is treated like none: the
    // row goes last.
    const int index = after ? parent->indexOfChild(after) : -1;
    parent->insertChild(index >= 0 ? index + 1 : parent->childCount(), this);
}

void ListItem::init(const ListId& rowId, const ListId& parent)
{
    id = rowId;
    parentId = parent;
    setFlags(flags() | Qt::ItemIsDragEnabled);
    liverows::add(this);
}

ListItem::~ListItem()
{
    // From here on a drag payload that still holds this address no longer decodes to the row.
    liverows::remove(this);
    // Told first, so that the pool's cleanup never calls back a dead row.
    PixmapManager::forgetBorrower(this);
    // The borrowed pixmaps are moved to a local list so that they can be handed back without the
    // lock, which clearCachedPixmap takes too.
    QList<const QPixmap*> lent;
    {
        QMutexLocker lock(&m_mutex);
        lent = m_pixmaps.values();
        m_pixmaps.clear();
    }
    for (const QPixmap* p : lent)
        PixmapManager::freePixmap(p);
}

DragList* ListItem::dragList() const
{
    // Null while the row is in no widget, or in a tree that is not a DragList.
    return qobject_cast<DragList*>(treeWidget());
}

const QVariant& ListItem::value(int column) const
{
    // Static because a reference is returned. A reference to a stored value lasts only until
    // setValue grows the vector.
    static const QVariant empty;
    return column >= 0 && column < int(m_values.size()) ? m_values[size_t(column)] : empty;
}

void ListItem::setValue(int column, const QVariant& v)
{
    if (column < 0)
        return;
    // Skipped columns are filled with invalid variants: setting column 3 of a fresh row leaves 0
    // to 2 invalid, and their text is empty.
    if (column >= int(m_values.size()))
        m_values.resize(size_t(column) + 1);
    m_values[size_t(column)] = v;
    // Setting a value counts as a refresh, so deleteMarked will not pick this row for its mark.
    marked = false;
    sync(column);
}

void ListItem::setValues(std::initializer_list<QVariant> values)
{
    // Filling starts at column 0; columns beyond the given values keep what they had.
    int c = 0;
    for (const QVariant& v : values)
        setValue(c++, v);
}

QString ListItem::getText(int column) const
{
    const QVariant& v = value(column);
    // Doubles get two decimals and a dot in every locale, so -2/3 becomes "-0.67". Types without a
    // case use the variant's own conversion, which gives an empty text for an invalid value.
    switch (v.metaType().id()) {
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'f', 2);
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODate);
    default:
        return v.toString();
    }
}

void ListItem::sync(int column)
{
    setText(column, getText(column));
}

void ListItem::sync()
{
    // In a widget its columns count, so those without a value are blanked as well. Outside one,
    // just the stored values can be written.
    const int n = treeWidget() ? treeWidget()->columnCount() : int(m_values.size());
    for (int c = 0; c < n; ++c)
        sync(c);
}

// Returns the value the cell should get and stores nothing itself. Without a DragList, or when the
// editor is left without accepting, that is the old value.
QVariant ListItem::editValue(int column, const QPoint& position)
{
    DragList* list = dragList();
    // A copy, because events are handled while the editor is open and could change the stored
    // values.
    const QVariant old = value(column);
    if (!list)
        return old;
    const int type = old.metaType().id();
    if (type == QMetaType::QDate) {
        const QRect cell = list->cellRect(this, column);
        // The cell's rectangle is relative to the viewport, while the calendar is placed in screen
        // coordinates.
        const QPoint at = list->viewport()->mapToGlobal(cell.topLeft());
        return DragList::pickDate(list, old.toDate(), at);
    }
    // A validator set for the column wins over the default one for the value's type.
    QValidator* validator = list->columnValidator(column);
    if (!validator)
        validator = list->defaultValidator(QMetaType::Type(type));
    list->editor()->setValidator(validator);
    if (!list->editor()->exec(this, column, QString()))
        return old;
    // Outer blanks are dropped for every type: "  42 " becomes 42 in an integer cell, and a text
    // loses them too.
    const QString text = list->editor()->text().trimmed();
    switch (type) {
    case QMetaType::QString:
        return text;
    case QMetaType::Int:
        // The conversion gives 0 for text it cannot read, so keeping such input out is the
        // validator's part.
        return text.toInt();
    case QMetaType::UInt:
        return text.toUInt();
    case QMetaType::LongLong:
        return text.toLongLong();
    case QMetaType::ULongLong:
        return text.toULongLong();
    case QMetaType::Double:
        return text.toDouble();
    default:
        // Booleans, times, date-times and empty cells get here: what was typed is dropped.
        return old;
    }
}

// Negative, zero or positive as this row sorts before, level with or after `other`. This row's
// value picks the type and the other's is converted to it.
int ListItem::compare(const ListItem* other, int column, bool ascending) const
{
    const QVariant& a = value(column);
    const QVariant& b = other->value(column);
    // Built from less-than instead of a subtraction, which could overflow for values far apart.
    auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (a.metaType().id()) {
    case QMetaType::Int:
        return sign(a.toInt(), b.toInt());
    case QMetaType::UInt:
        return sign(a.toUInt(), b.toUInt());
    // 64-bit values compare in 64 bits: cut to 32 they would sort wrongly.
    case QMetaType::LongLong:
        return sign(a.toLongLong(), b.toLongLong());
    case QMetaType::ULongLong:
        return sign(a.toULongLong(), b.toULongLong());
    case QMetaType::Double: {
        const double d = a.toDouble() - b.toDouble();
        // A NaN on either side counts as equal, and so do two equal infinities, whose difference
        // is NaN.
        return std::isnan(d) || d == 0 ? 0 : (d < 0 ? -1 : 1);
    }
    case QMetaType::QDate:
        return sign(a.toDate(), b.toDate());
    case QMetaType::QTime:
        return sign(a.toTime(), b.toTime());
    case QMetaType::QDateTime:
        return sign(a.toDateTime(), b.toDateTime());
    default: {
        Q_UNUSED(ascending);
        // Everything else compares by its shown text without regard to case, so "b" comes before
        // "C" but "10" before "9".
        const QString x = text(column).toLower(), y = other->text(column).toLower();
        return x.compare(y);
    }
    }
}

bool ListItem::operator<(const QTreeWidgetItem& other) const
{
    const auto* o = dynamic_cast<const ListItem*>(&other);
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    // Items of another class have no typed values, so the base class compares their texts.
    if (!o)
        return QTreeWidgetItem::operator<(other);
    return compare(o, column, true) < 0;
}

// Adds the row's own value and the totals of its children, depth first. With `store` each row of
// the subtree keeps its total as its value, so a second call counts it again: 1 with children 10
// and 100 gives 111, then 221.
QVariant ListItem::sum(int column, bool store)
{
    // The own value also fixes the type of the total. If it is invalid, adding children leaves it
    // invalid.
    QVariant total = value(column);
    for (int i = 0; i < childCount(); ++i)
        if (auto* c = dynamic_cast<ListItem*>(child(i)))
            total += c->sum(column, store);
    if (store)
        setValue(column, total);
    return total;
}

// Steps through the tree in display order, whether branches are open or not: first child, else
// next sibling, else the next sibling of the nearest ancestor that has one. Null after the last
// row.
ListItem* ListItem::nextItem() const
{
    if (childCount() > 0)
        return dynamic_cast<ListItem*>(child(0));
    const QTreeWidgetItem* at = this;
    while (at) {
        QTreeWidgetItem* p = at->parent();
        // A row in no tree gets index -1 and no siblings, so the walk ends with null.
        const int index = p ? p->indexOfChild(const_cast<QTreeWidgetItem*>(at))
                            : (at->treeWidget() ? at->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(at)) : -1);
        const int siblings = p ? p->childCount() : (at->treeWidget() ? at->treeWidget()->topLevelItemCount() : 0);
        if (index >= 0 && index + 1 < siblings)
            return dynamic_cast<ListItem*>(p ? p->child(index + 1) : at->treeWidget()->topLevelItem(index + 1));
        at = p;
    }
    return nullptr;
}

ListItem* ListItem::nextSelected() const
{
    // The search starts behind this row, so a caller looping over the selection has to test its
    // starting row itself.
    for (ListItem* r = nextItem(); r; r = r->nextItem())
        if (r->isSelected())
            return r;
    return nullptr;
}

ListItem* ListItem::prevSibling() const
{
    QTreeWidgetItem* p = parent();
    auto* self = const_cast<ListItem*>(this);
    const int index = p ? p->indexOfChild(self) : (treeWidget() ? treeWidget()->indexOfTopLevelItem(self) : -1);
    // Covers the first sibling, index 0, and a row in no tree, index -1.
    if (index <= 0)
        return nullptr;
    return dynamic_cast<ListItem*>(p ? p->child(index - 1) : treeWidget()->topLevelItem(index - 1));
}

bool ListItem::isChildOf(const QTreeWidgetItem* row) const
{
    // Matches an ancestor at any depth. A row is not a child of itself, and null gives false.
    for (QTreeWidgetItem* p = parent(); p; p = p->parent())
        if (p == row)
            return true;
    return false;
}

int ListItem::indentLevel() const
{
    int level = 0;
    for (QTreeWidgetItem* p = parent(); p; p = p->parent())
        ++level;
    // Root decoration shifts top-level rows by one step too, so a grandchild there is at level 3.
    if (treeWidget() && treeWidget()->rootIsDecorated())
        ++level;
    return level;
}

int ListItem::indentPixels() const
{
    return indentLevel() * (treeWidget() ? treeWidget()->indentation() : 0);
}

void ListItem::insertItem(QTreeWidgetItem* row, QTreeWidgetItem* after)
{
    if (!row)
        return;
    // Without `after`, or when it is not a child of this row, the new row goes last.
    const int index = after ? indexOfChild(after) : -1;
    if (index >= 0)
        insertChild(index + 1, row);
    else
        addChild(row);
}

// Changes just the place in the tree; parentId keeps its value.
void ListItem::moveToJustAfter(QTreeWidgetItem* row)
{
    if (!row || row == this)
        return;
    QTreeWidget* list = treeWidget();
    if (QTreeWidgetItem* p = parent())
        p->takeChild(p->indexOfChild(this));
    else if (list)
        list->takeTopLevelItem(list->indexOfTopLevelItem(this));
    // The index is taken after the removal. With [this, x, row], `row` is then at 1 and the
    // insertion at 2; its earlier index 2 would have given 3, past the end.
    if (QTreeWidgetItem* p = row->parent())
        p->insertChild(p->indexOfChild(row) + 1, this);
    else if (QTreeWidget* l = row->treeWidget())
        l->insertTopLevelItem(l->indexOfTopLevelItem(row) + 1, this);
}

void ListItem::setPixmap(int column, const QPixmap& pixmap)
{
    setImage(column, pixmap.toImage());
}

void ListItem::setImage(int column, const QImage& image)
{
    const QPixmap* old = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        // The borrowed pixmap shows the previous picture. Left in the map, it would still be
        // returned by pixmap.
        old = m_pixmaps.take(column);
        m_images[column] = image;
    }
    // The pool is called outside the row's lock.
    if (old)
        PixmapManager::freePixmap(old);
}

// Returns a borrowed pixmap that the pool may take back later, so callers should not keep the
// pointer. Null means no picture, or none to be had from the pool.
const QPixmap* ListItem::pixmap(int column)
{
    QImage image;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_images.contains(column))
            return nullptr;
        if (const QPixmap* p = m_pixmaps.value(column)) {
            // Unlocked by hand, since the locker would otherwise hold on until the return.
            lock.unlock();
            PixmapManager::updateTimeStamp(p);
            return p;
        }
        // Copying the image is cheap, as its pixels are shared, and lets the conversion run
        // without the lock.
        image = m_images.value(column);
    }
    if (image.isNull())
        return nullptr;
    QPixmap* p = PixmapManager::getPixmapFromPool(this);
    if (!p)
        return nullptr;
    *p = QPixmap::fromImage(image);
    PixmapManager::updateTimeStamp(p);
    QMutexLocker lock(&m_mutex);
    m_pixmaps[column] = p;
    return p;
}

// Forgets the pixmap but keeps the image, so the next call to pixmap borrows again. A pixmap this
// row does not hold changes nothing.
void ListItem::clearCachedPixmap(const QPixmap* pixmap) const
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_pixmaps.begin(); it != m_pixmaps.end(); ++it)
        if (it.value() == pixmap) {
            m_pixmaps.erase(it);
            return;
        }
}

QVariant ListItem::data(int column, int role) const
{
    if (role == Qt::DecorationRole) {
        // Borrowing changes the row's cache, hence the cast. The view gets a copy of the pixmap,
        // and an icon set through the base class is not consulted.
        const QPixmap* p = const_cast<ListItem*>(this)->pixmap(column);
        return p ? QVariant(*p) : QVariant();
    }
    return QTreeWidgetItem::data(column, role);
}

// Finds the row by id or creates it. A known row takes the new parent id and loses its mark but
// stays where it is; reparent does the moving.
ListItem* ListItem::update(DragList* list, const ListId& rowId, const ListId& parent)
{
    if (ListItem* row = list->findItem(rowId)) {
        row->parentId = parent;
        row->marked = false;
        return row;
    }
    if (parent != ListId::null)
        if (ListItem* p = list->findItem(parent))
            return new ListItem(rowId, parent, p);
    // A parent not yet in the list also leads here. The row keeps that parent's id, so a later
    // reparent can place it.
    return new ListItem(rowId, parent, list);
}
