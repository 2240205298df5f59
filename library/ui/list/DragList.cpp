#include "library/ui/list/DragList.h"
#include "foundation/ui/PopupCalendar.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHeaderView>
#include <QDataStream>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QSet>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>
#include <QValidator>
#include <cmath>
#include <map>

const ListId ListId::null = {-999999999, -999999999};

// ---------------------------------------------------------------------------
// Rows alive in this process, for checking drag payloads

namespace {

QMutex& liveMutex()
{
    static QMutex m;
    return m;
}

QSet<const ListItem*>& liveRows()
{
    static QSet<const ListItem*> rows;
    return rows;
}

QString& processMimeType()
{
    static QString type;
    return type;
}

} // namespace

QString DragItem::mimeType()
{
    QMutexLocker lock(&liveMutex());
    return processMimeType();
}

QMimeData* DragItem::make(const ListItemVector& rows)
{
    {
        QMutexLocker lock(&liveMutex());
        if (processMimeType().isEmpty())
            processMimeType() = QStringLiteral("application/vnd.qeltech.listitem.%1").arg(QCoreApplication::applicationPid());
    }
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // Addresses in 64 bits: cut to 32 they would not name the rows.
    for (const ListItem* r : rows)
        out << quint64(quintptr(r));
    auto* data = new QMimeData();
    data->setData(mimeType(), payload);
    return data;
}

bool DragItem::canDecode(const QMimeData* data)
{
    const QString type = mimeType();
    return data && !type.isEmpty() && data->hasFormat(type);
}

bool DragItem::decode(const QMimeData* data, ListItemVector* rows)
{
    if (!canDecode(data) || !rows)
        return false;
    rows->clear();
    QByteArray payload = data->data(mimeType());
    QDataStream in(&payload, QIODevice::ReadOnly);
    QMutexLocker lock(&liveMutex());
    while (!in.atEnd()) {
        quint64 word = 0;
        in >> word;
        if (in.status() != QDataStream::Ok)
            break;
        auto* row = reinterpret_cast<ListItem*>(quintptr(word));
        // Only rows that still live: a row deleted mid-drag is no address.
        if (liveRows().contains(row))
            rows->append(row);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Typed arithmetic

QVariant variantMath(const QVariant& a, const QVariant& b, VariantMathOp op)
{
    if (op != Add && op != Subtract)
        return {};
    const bool add = op == Add;
    switch (a.metaType().id()) {
    case QMetaType::Int: {
        // Wrapping like the 32-bit machine arithmetic it stands for.
        const quint32 x = quint32(a.toInt()), y = quint32(b.toInt());
        return int(qint32(add ? x + y : x - y));
    }
    case QMetaType::UInt:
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
    a = variantMath(a, b, Add);
    return a;
}

// ---------------------------------------------------------------------------
// Rows

// A new row goes directly after `after`, or last without one.
ListItem::ListItem(const ListId& id, const ListId& parentId, QTreeWidget* list, QTreeWidgetItem* after)
{
    init(id, parentId);
    const int index = after ? list->indexOfTopLevelItem(after) : -1;
    list->insertTopLevelItem(index >= 0 ? index + 1 : list->topLevelItemCount(), this);
}

ListItem::ListItem(const ListId& id, const ListId& parentId, QTreeWidgetItem* parent, QTreeWidgetItem* after)
{
    init(id, parentId);
    const int index = after ? parent->indexOfChild(after) : -1;
    parent->insertChild(index >= 0 ? index + 1 : parent->childCount(), this);
}

void ListItem::init(const ListId& rowId, const ListId& parent)
{
    id = rowId;
    parentId = parent;
    setFlags(flags() | Qt::ItemIsDragEnabled);
    QMutexLocker lock(&liveMutex());
    liveRows().insert(this);
}

ListItem::~ListItem()
{
    {
        QMutexLocker lock(&liveMutex());
        liveRows().remove(this);
    }
    // Told first, so that the pool's cleanup never calls back a dead row.
    PixmapManager::forgetBorrower(this);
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
    return qobject_cast<DragList*>(treeWidget());
}

const QVariant& ListItem::value(int column) const
{
    static const QVariant empty;
    return column >= 0 && column < int(m_values.size()) ? m_values[size_t(column)] : empty;
}

void ListItem::setValue(int column, const QVariant& v)
{
    if (column < 0)
        return;
    if (column >= int(m_values.size()))
        m_values.resize(size_t(column) + 1);
    m_values[size_t(column)] = v;
    marked = false;
    sync(column);
}

void ListItem::setValues(std::initializer_list<QVariant> values)
{
    int c = 0;
    for (const QVariant& v : values)
        setValue(c++, v);
}

QString ListItem::getText(int column) const
{
    const QVariant& v = value(column);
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
    const int n = treeWidget() ? treeWidget()->columnCount() : int(m_values.size());
    for (int c = 0; c < n; ++c)
        sync(c);
}

QVariant ListItem::editValue(int column, const QPoint& position)
{
    DragList* list = dragList();
    const QVariant old = value(column);
    if (!list)
        return old;
    const int type = old.metaType().id();
    if (type == QMetaType::QDate) {
        const QRect cell = list->cellRect(this, column);
        const QPoint at = list->viewport()->mapToGlobal(cell.topLeft());
        return DragList::pickDate(list, old.toDate(), at);
    }
    QValidator* validator = list->columnValidator(column);
    if (!validator)
        validator = list->defaultValidator(QMetaType::Type(type));
    list->editor()->setValidator(validator);
    if (!list->editor()->exec(this, column, QString()))
        return old;
    const QString text = list->editor()->text().trimmed();
    switch (type) {
    case QMetaType::QString:
        return text;
    case QMetaType::Int:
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
        return old;
    }
}

int ListItem::compare(const ListItem* other, int column, bool ascending) const
{
    const QVariant& a = value(column);
    const QVariant& b = other->value(column);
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
        const QString x = text(column).toLower(), y = other->text(column).toLower();
        return x.compare(y);
    }
    }
}

bool ListItem::operator<(const QTreeWidgetItem& other) const
{
    const auto* o = dynamic_cast<const ListItem*>(&other);
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (!o)
        return QTreeWidgetItem::operator<(other);
    return compare(o, column, true) < 0;
}

QVariant ListItem::sum(int column, bool store)
{
    QVariant total = value(column);
    for (int i = 0; i < childCount(); ++i)
        if (auto* c = dynamic_cast<ListItem*>(child(i)))
            total += c->sum(column, store);
    if (store)
        setValue(column, total);
    return total;
}

ListItem* ListItem::nextItem() const
{
    if (childCount() > 0)
        return dynamic_cast<ListItem*>(child(0));
    const QTreeWidgetItem* at = this;
    while (at) {
        QTreeWidgetItem* p = at->parent();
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
    if (index <= 0)
        return nullptr;
    return dynamic_cast<ListItem*>(p ? p->child(index - 1) : treeWidget()->topLevelItem(index - 1));
}

bool ListItem::isChildOf(const QTreeWidgetItem* row) const
{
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
    const int index = after ? indexOfChild(after) : -1;
    if (index >= 0)
        insertChild(index + 1, row);
    else
        addChild(row);
}

void ListItem::moveToJustAfter(QTreeWidgetItem* row)
{
    if (!row || row == this)
        return;
    QTreeWidget* list = treeWidget();
    if (QTreeWidgetItem* p = parent())
        p->takeChild(p->indexOfChild(this));
    else if (list)
        list->takeTopLevelItem(list->indexOfTopLevelItem(this));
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
        old = m_pixmaps.take(column);
        m_images[column] = image;
    }
    // The pool is called outside the row's lock.
    if (old)
        PixmapManager::freePixmap(old);
}

const QPixmap* ListItem::pixmap(int column)
{
    QImage image;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_images.contains(column))
            return nullptr;
        if (const QPixmap* p = m_pixmaps.value(column)) {
            lock.unlock();
            PixmapManager::updateTimeStamp(p);
            return p;
        }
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
        const QPixmap* p = const_cast<ListItem*>(this)->pixmap(column);
        return p ? QVariant(*p) : QVariant();
    }
    return QTreeWidgetItem::data(column, role);
}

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
    return new ListItem(rowId, parent, list);
}

// ---------------------------------------------------------------------------
// The cell editor

EditPopup::EditPopup(DragList* list) : QLineEdit(list->viewport()), m_list(list)
{
    setObjectName(QStringLiteral("editPopup"));
    hide();
}

bool EditPopup::exec(ListItem* row, int column, const QString& initial)
{
    if (editedRow || !row)
        return false;
    QRect r = m_list->cellRect(row, column);
    if (!row->data(column, Qt::DecorationRole).isNull())
        r.setLeft(r.left() + m_list->iconSize().width());
    setGeometry(r);
    setText(initial.isEmpty() ? row->text(column) : initial);
    accepted = false;
    editedRow = row;
    show();
    setFocus();
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
    return accepted;
}

void EditPopup::accept()
{
    accepted = true;
    finish();
}

void EditPopup::reject()
{
    accepted = false;
    finish();
}

void EditPopup::finish()
{
    if (isVisible())
        hide();
    else if (editedRow) {
        editedRow = nullptr;
        if (m_loop)
            m_loop->quit();
    }
}

void EditPopup::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Return ends the edit whatever the validator thinks of text set from
    // outside (surrounding blanks are trimmed by the conversion).
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void EditPopup::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (editedRow && isVisible())
        accept();
}

void EditPopup::hideEvent(QHideEvent* e)
{
    QLineEdit::hideEvent(e);
    if (!editedRow)
        return;
    if (hasFocus())
        m_list->setFocus();
    editedRow = nullptr;
    if (m_loop)
        m_loop->quit();
}

// ---------------------------------------------------------------------------
// The list

std::function<int(QWidget*)> DragList::askToSave = [](QWidget* parent) {
    const auto answer = QMessageBox::question(parent, QObject::tr("Save Changes"),
                                              QObject::tr("Do you want to save your changes?"),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::Save);
    return answer == QMessageBox::Save ? 0 : answer == QMessageBox::Discard ? 1 : 2;
};

std::function<QDate(QWidget*, const QDate&, const QPoint&)> DragList::pickDate = &PopupCalendar::getDate;

DragList::DragList(QWidget* parent, const char* name, Qt::WindowFlags fl) : QTreeWidget(parent)
{
    setWindowFlags(windowFlags() | fl);
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("DragList"));
    m_editor = new EditPopup(this);
    m_intValidator = new QIntValidator(this);
    m_uintValidator = new QIntValidator(this);
    m_uintValidator->setBottom(0);
    m_doubleValidator = new QDoubleValidator(this);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    m_dropLine = new QWidget(viewport());
    m_dropLine->setObjectName(QStringLiteral("dropLine"));
    m_dropLine->setAutoFillBackground(true);
    QPalette red = m_dropLine->palette();
    red.setColor(QPalette::Window, Qt::red);
    m_dropLine->setPalette(red);
    m_dropLine->hide();
    connect(this, &QTreeWidget::itemClicked, this, &DragList::editItemClicked);
    connect(header(), &QHeaderView::sectionClicked, this, &DragList::changeSort);
}

DragList::~DragList() = default;

void DragList::setup(QAbstractItemView::SelectionMode mode, bool allColumnsShowFocus, bool showSortIndicator,
                     bool stretchColumns, const QStringList& titles)
{
    header()->setSortIndicatorShown(showSortIndicator);
    QStringList translated;
    for (const QString& t : titles)
        translated << QCoreApplication::translate("DragList", t.toUtf8().constData());
    setColumnCount(int(translated.size()));
    setHeaderLabels(translated);
    setSelectionMode(mode);
    setAllColumnsShowFocus(allColumnsShowFocus);
    header()->setStretchLastSection(true);
    if (stretchColumns)
        header()->setSectionResizeMode(QHeaderView::Stretch);
}

void DragList::setSorting(int column, bool ascending)
{
    m_sortMode = column;
    m_lastSortColumn = -1;
    if (column >= 0) {
        setSortingEnabled(true);
        sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    } else {
        setSortingEnabled(false);
        header()->setSortIndicator(-1, Qt::AscendingOrder);
    }
}

int DragList::sortColumn() const
{
    const int c = isSortingEnabled() ? QTreeWidget::sortColumn() : -1;
    return c >= 0 && c < columnCount() ? c : m_sortMode;
}

bool DragList::sortEnabled() const
{
    const int c = isSortingEnabled() ? QTreeWidget::sortColumn() : -1;
    return c >= 0 && c <= columnCount();
}

void DragList::sortOnce(int column, bool ascending)
{
    const bool was = isSortingEnabled();
    const int wasColumn = QTreeWidget::sortColumn();
    sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (was)
        sortByColumn(wasColumn, Qt::AscendingOrder);
}

void DragList::changeSort(int section)
{
    if (m_sortMode == -3) {
        // The first click makes the clicked column the lasting one.
        m_sortMode = section;
        setSortingEnabled(true);
        sortByColumn(section, Qt::AscendingOrder);
        return;
    }
    if (m_sortMode != -2)
        return;
    const int column = header()->logicalIndex(header()->visualIndex(section));
    const bool ascending = !(column == m_lastSortColumn && m_lastSortAscending);
    m_lastSortColumn = column;
    m_lastSortAscending = ascending;
    sortOnce(column, ascending);
}

void DragList::setColumnEditable(int column, bool flag)
{
    if (column < 0)
        return;
    if (column >= int(m_editable.size()))
        m_editable.resize(size_t(column) + 1, false);
    m_editable[size_t(column)] = flag;
}

bool DragList::isColumnEditable(int column) const
{
    return column >= 0 && column < int(m_editable.size()) && m_editable[size_t(column)];
}

void DragList::setColumnValidator(int column, QValidator* validator)
{
    if (column < 0)
        return;
    if (column >= int(m_validators.size()))
        m_validators.resize(size_t(column) + 1, nullptr);
    m_validators[size_t(column)] = validator;
}

QValidator* DragList::columnValidator(int column) const
{
    return column >= 0 && column < int(m_validators.size()) ? m_validators[size_t(column)] : nullptr;
}

QValidator* DragList::defaultValidator(QMetaType::Type type) const
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return m_intValidator;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return m_uintValidator;
    case QMetaType::Double:
        return m_doubleValidator;
    default:
        return nullptr;
    }
}

ListItem* DragList::firstRow() const
{
    return topLevelItemCount() ? dynamic_cast<ListItem*>(topLevelItem(0)) : nullptr;
}

ListItem* DragList::firstSelected() const
{
    for (ListItem* r = firstRow(); r; r = r->nextItem())
        if (r->isSelected())
            return r;
    return nullptr;
}

int DragList::count() const
{
    int n = 0;
    for (QTreeWidgetItemIterator it(const_cast<DragList*>(this)); *it; ++it)
        ++n;
    return n;
}

ListItem* DragList::findItem(const ListId& id) const
{
    for (ListItem* r = firstRow(); r; r = r->nextItem())
        if (r->id == id)
            return r;
    return nullptr;
}

void DragList::setMarked(bool flag)
{
    for (ListItem* r = firstRow(); r; r = r->nextItem())
        r->marked = flag;
}

void DragList::deleteMarked()
{
    ListItem* r = firstRow();
    while (r) {
        if (!r->marked) {
            r = r->nextItem();
            continue;
        }
        // Skip the subtree, then delete it with its row.
        ListItem* next = r;
        while (next && (next == r || next->isChildOf(r)))
            next = next->nextItem();
        delete r;
        r = next;
    }
}

void DragList::reparent()
{
    std::map<ListId, ListItem*> rows;
    for (ListItem* r = firstRow(); r; r = r->nextItem())
        rows.emplace(r->id, r);
    for (auto& [id, row] : rows) {
        auto* current = dynamic_cast<ListItem*>(row->parent());
        if (current && current->id == row->parentId)
            continue;
        const auto target = row->parentId == ListId::null ? rows.end() : rows.find(row->parentId);
        if (target != rows.end()) {
            ListItem* p = target->second;
            // A row never goes under itself or its own subtree.
            if (p == row || p->isChildOf(row))
                continue;
            if (QTreeWidgetItem* old = row->parent())
                old->takeChild(old->indexOfChild(row));
            else
                takeTopLevelItem(indexOfTopLevelItem(row));
            p->insertItem(row);
        } else if (QTreeWidgetItem* old = row->parent()) {
            old->takeChild(old->indexOfChild(row));
            insertItem(row);
        }
    }
}

void DragList::insertItem(QTreeWidgetItem* row, QTreeWidgetItem* after)
{
    if (!row)
        return;
    const int index = after ? indexOfTopLevelItem(after) : -1;
    if (index >= 0)
        insertTopLevelItem(index + 1, row);
    else
        addTopLevelItem(row);
}

QVariant DragList::sum(int column, bool store)
{
    if (!topLevelItemCount())
        return 0;
    QVariant total;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        auto* r = dynamic_cast<ListItem*>(topLevelItem(i));
        if (!r)
            continue;
        const QVariant s = r->sum(column, store);
        if (i == 0)
            total = s;
        else
            total += s;
    }
    return total;
}

QRect DragList::cellRect(ListItem* row, int column) const
{
    QRect r = visualItemRect(row);
    const int left = column == 0 ? row->indentPixels() : header()->sectionViewportPosition(column);
    const int right = header()->sectionViewportPosition(column) + header()->sectionSize(column);
    r.setLeft(left);
    r.setRight(right - 1);
    return r;
}

void DragList::editItemClicked(QTreeWidgetItem* item, int column)
{
    auto* row = dynamic_cast<ListItem*>(item);
    if (!row || !isColumnEditable(column))
        return;
    const QVariant v = row->editValue(column, QCursor::pos());
    if (v != row->value(column) || v.metaType() != row->value(column).metaType()) {
        row->setValue(column, v);
        emit itemChanged(row, column);
    }
}

void DragList::keyPressEvent(QKeyEvent* e)
{
    if (e->key() != Qt::Key_Backspace && e->key() != Qt::Key_Delete)
        return;
    // The last selected deletable row first, so children go before their
    // parents.
    QList<ListItem*> doomed;
    for (ListItem* r = firstRow(); r; r = r->nextItem())
        if (r->isSelected() && r->deletable)
            doomed.prepend(r);
    while (!doomed.isEmpty()) {
        ListItem* r = doomed.takeFirst();
        for (auto it = doomed.begin(); it != doomed.end();)
            it = (*it)->isChildOf(r) ? doomed.erase(it) : it + 1;
        delete r;
    }
}

void DragList::mousePressEvent(QMouseEvent* e)
{
    auto* current = dynamic_cast<ListItem*>(currentItem());
    if (!current) {
        // A list without a current row takes its first press to get one.
        QTreeWidget::mousePressEvent(e);
        return;
    }
    if (current->modified) {
        const int answer = askToSave(this);
        if (answer == 2)
            return;
        current->modified = false;
        // The save may list the rows afresh: the row is not used after it.
        if (answer == 0)
            emit saveModifications();
    }
    QTreeWidget::mousePressEvent(e);
}

// ---------------------------------------------------------------------------
// Drag and drop

void DragList::allowDrop(bool flag)
{
    viewport()->setAcceptDrops(flag);
    setAcceptDrops(flag);
}

bool DragList::refusesMove(ListItem* row, ListItem* newParent, ListItem* after) const
{
    if (!row || row == after || row == newParent)
        return true;
    if (newParent && newParent->isChildOf(row))
        return true;
    return newParent == row->parent() && isSortingEnabled();
}

bool DragList::moveItem(ListItem* row, ListItem* newParent, ListItem* after)
{
    if (refusesMove(row, newParent, after))
        return false;
    if (QTreeWidgetItem* p = row->parent())
        p->takeChild(p->indexOfChild(row));
    else
        takeTopLevelItem(indexOfTopLevelItem(row));
    // After `after`, or first among the new parent's children.
    if (newParent) {
        const int index = after ? newParent->indexOfChild(after) : -1;
        newParent->insertChild(index + 1, row);
    } else {
        const int index = after ? indexOfTopLevelItem(after) : -1;
        insertTopLevelItem(index + 1, row);
    }
    return true;
}

bool DragList::copyItem(ListItem* row, ListItem* newParent, ListItem* after)
{
    return !refusesMove(row, newParent, after);
}

ListItem* DragList::rowAbove(ListItem* row) const
{
    return dynamic_cast<ListItem*>(itemAbove(row));
}

ListItem* DragList::rowBelow(ListItem* row) const
{
    return dynamic_cast<ListItem*>(itemBelow(row));
}

bool DragList::allowedAt(ListItem* parent, ListItem* after)
{
    return !dragValidator || dragValidator->validate(&m_dragRows, parent, after);
}

void DragList::hideDropLine()
{
    m_dropLine->hide();
    m_dropParent = nullptr;
    m_dropAfter = nullptr;
    m_dropAllowed = false;
}

bool DragList::showDropLine(const QPoint& position)
{
    m_dropAllowed = false;
    auto* row = dynamic_cast<ListItem*>(itemAt(position));
    QRect rect;
    bool above = false;
    if (!row) {
        // Past the last row: the last visible one stands for it.
        ListItem* last = firstRow();
        while (last && rowBelow(last))
            last = rowBelow(last);
        if (!last) {
            m_dropParent = nullptr;
            m_dropAfter = nullptr;
            m_dropAllowed = true;
            rect = viewport()->rect();
            above = true;
        }
        row = last;
    }
    if (row) {
        rect = visualItemRect(row);
        if (position.y() < rect.top() + rect.height() / 2) {
            if (ListItem* up = rowAbove(row)) {
                row = up;
                rect = visualItemRect(row);
            } else {
                above = true;
                auto* parent = dynamic_cast<ListItem*>(row->parent());
                if (allowedAt(parent, nullptr)) {
                    m_dropParent = parent;
                    m_dropAfter = nullptr;
                    m_dropAllowed = true;
                }
            }
        }
        if (!above) {
            ListItem* parent = rootIsDecorated() ? row : nullptr;
            ListItem* after = rootIsDecorated() ? nullptr : row;
            for (;;) {
                if (allowedAt(parent, after)) {
                    m_dropParent = parent;
                    m_dropAfter = after;
                    m_dropAllowed = true;
                }
                if (after && rowBelow(after) && after->parent() == rowBelow(after)->parent())
                    break;
                if (after) {
                    QTreeWidgetItem* p = after->parent();
                    const int index = p ? p->indexOfChild(after) : indexOfTopLevelItem(after);
                    const int n = p ? p->childCount() : topLevelItemCount();
                    if (index + 1 < n)
                        break;
                }
                if (!after && parent && parent->childCount() > 0 && parent->isExpanded())
                    break;
                if (!parent)
                    break;
                const int childIndent = indentation() * (parent->indentLevel() + 1);
                if (m_dropAllowed && position.x() >= childIndent)
                    break;
                after = parent;
                parent = dynamic_cast<ListItem*>(parent->parent());
            }
        }
    }
    if (!m_dropAllowed) {
        hideDropLine();
        return false;
    }
    const int top = above ? rect.top() - 1 : rect.bottom() + 1;
    const int left = m_dropParent ? indentation() * (m_dropParent->indentLevel() + 1)
                                  : (rootIsDecorated() ? indentation() : 0);
    m_dropLine->setGeometry(left, top, std::max(1, rect.right() - left + 1), 2);
    m_dropLine->show();
    m_dropLine->raise();
    return true;
}

void DragList::startDrag(Qt::DropActions)
{
    ListItemVector rows;
    for (ListItem* r = firstRow(); r; r = r->nextItem())
        if (r->isSelected() && (r->flags() & Qt::ItemIsDragEnabled))
            rows << r;
    if (rows.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(DragItem::make(rows));
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void DragList::dragEnterEvent(QDragEnterEvent* e)
{
    m_dragRows.clear();
    const bool own = e->source() == this;
    if (DragItem::decode(e->mimeData(), &m_dragRows) && !m_dragRows.isEmpty() && (own || acceptForeignDrops)) {
        showDropLine(e->position().toPoint());
        e->acceptProposedAction();
        return;
    }
    m_dragRows.clear();
    e->ignore();
}

void DragList::dragMoveEvent(QDragMoveEvent* e)
{
    if (!m_dragRows.isEmpty() && showDropLine(e->position().toPoint()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void DragList::dragLeaveEvent(QDragLeaveEvent* e)
{
    hideDropLine();
    m_dragRows.clear();
    e->accept();
}

void DragList::dropEvent(QDropEvent* e)
{
    if (!m_dropAllowed) {
        e->ignore();
        return;
    }
    const ListItemVector rows = m_dragRows;
    ListItem* parent = m_dropParent;
    ListItem* after = m_dropAfter;
    hideDropLine();
    m_dragRows.clear();
    // The owner moves or copies; the toolkit must not move anything itself.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    emit drop(&rows, parent, after);
}
