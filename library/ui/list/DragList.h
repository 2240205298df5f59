#pragma once
// The tree list with typed, editable columns that the library's lists are
// built on. Rows (ListItem) carry a QVariant per column, an identifier and
// the identifier of the row they belong under; the list edits cells in
// place with type-checked input, sorts by type, sums columns over
// subtrees, and brings its tree in line with the owner's records through
// a mark / update / delete-the-rest / reparent protocol. It changes no data
// of the owner: it tells the owner through its signals.
//
// Rows keep their column pictures as images and borrow screen pixmaps from
// the process-wide pool only while they are painted, so long lists of
// thumbnails hold a bounded number of pixmaps.
#include "foundation/runtime/PixmapPool.h"

#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QTreeWidget>
#include <QVariant>
#include <functional>
#include <initializer_list>

class DragList;
class ListItem;
class QDoubleValidator;
class QMimeData;
class QEventLoop;
class QIntValidator;
class QValidator;

// A row's identifier: two integers whose meaning the owner chooses,
// ordered by the first, then the second.
struct ListId
{
    int a = 0;
    int b = 0;
    static const ListId null;
    bool operator==(const ListId& o) const { return a == o.a && b == o.b; }
    bool operator!=(const ListId& o) const { return !(*this == o); }
    bool operator<(const ListId& o) const { return a != o.a ? a < o.a : b < o.b; }
};

using ListItemVector = QList<ListItem*>;

// What an owner says about drop positions: may these rows become children
// of parent (null: the top level) directly after `after` (null: first)?
class DragValidator : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool validate(const ListItemVector* rows, ListItem* parent, ListItem* after) = 0;
};

// The drag object of list rows. The payload names the rows of this
// process, so a drag is decoded only by the process that made it (the MIME
// type carries the process number) and only while the rows still live.
class DragItem
{
public:
    // The process's row MIME type, made at its first drag; empty before.
    static QString mimeType();
    static QMimeData* make(const ListItemVector& rows);
    static bool canDecode(const QMimeData* data);
    // False before the process's first drag or for another process's
    // drag; rows that died since the drag began are left out.
    static bool decode(const QMimeData* data, ListItemVector* rows);
};

enum VariantMathOp { Add = 0, Subtract = 1 };
// Arithmetic on two values; the left value's type decides (Int, UInt,
// LongLong, ULongLong, Double). Any other type gives an invalid value.
QVariant variantMath(const QVariant& a, const QVariant& b, VariantMathOp op);
QVariant& operator+=(QVariant& a, const QVariant& b);

class ListItem : public QTreeWidgetItem, public PixmapBorrower
{
public:
    ListItem(const ListId& id, const ListId& parentId, QTreeWidget* list, QTreeWidgetItem* after = nullptr);
    ListItem(const ListId& id, const ListId& parentId, QTreeWidgetItem* parent, QTreeWidgetItem* after = nullptr);
    ~ListItem() override;

    ListId id;
    ListId parentId;
    bool marked = false;
    bool deletable = false;
    bool modified = false;

    const QVariant& value(int column) const;
    void setValue(int column, const QVariant& value);
    void setValues(std::initializer_list<QVariant> values);
    int valueCount() const { return int(m_values.size()); }

    // The text a value shows: doubles fixed with 2 decimals, dates and
    // times in ISO 8601, anything else its own text.
    virtual QString getText(int column) const;
    void sync(int column);
    void sync();
    // Lets the user edit the cell in place; the new value (the old one when
    // cancelled or for a type that is not edited).
    virtual QVariant editValue(int column, const QPoint& position);

    // Typed comparison: <0, 0, >0.
    int compare(const ListItem* other, int column, bool ascending) const;
    bool operator<(const QTreeWidgetItem& other) const override;
    // The column's total over this row's subtree (the row's own value
    // included); stored into every row of the subtree with store.
    QVariant sum(int column, bool store);

    void allowDelete(bool flag) { deletable = flag; }
    ListItem* nextItem() const;
    ListItem* nextSelected() const;
    ListItem* prevSibling() const;
    bool isChildOf(const QTreeWidgetItem* row) const;
    int indentLevel() const;
    int indentPixels() const;
    void insertItem(QTreeWidgetItem* row, QTreeWidgetItem* after = nullptr);
    void moveToJustAfter(QTreeWidgetItem* row);

    // Column pictures: kept as images, painted through pixmaps borrowed
    // from the pool.
    void setPixmap(int column, const QPixmap& pixmap);
    void setImage(int column, const QImage& image);
    const QPixmap* pixmap(int column);
    void clearCachedPixmap(const QPixmap* pixmap) const override;
    QVariant data(int column, int role) const override;

    // The row for a record: the existing row with that id (given the new
    // parent id and unmarked), or a new one under the row of parentId, or
    // a new top-level row.
    static ListItem* update(DragList* list, const ListId& id, const ListId& parentId);

    DragList* dragList() const;

private:
    void init(const ListId& id, const ListId& parentId);
    std::vector<QVariant> m_values;
    mutable QMutex m_mutex;
    QMap<int, QImage> m_images;
    mutable QMap<int, const QPixmap*> m_pixmaps;
};

// The in-place cell editor: runs a nested event loop until Return (accept),
// Escape (reject) or a loss of focus (accept).
class EditPopup : public QLineEdit
{
    Q_OBJECT
public:
    explicit EditPopup(DragList* list);
    bool exec(ListItem* row, int column, const QString& text);
    bool accepted = false;
    ListItem* editedRow = nullptr;
public slots:
    void accept();
    void reject();
protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void hideEvent(QHideEvent* e) override;
private:
    void finish();
    DragList* m_list;
    QEventLoop* m_loop = nullptr;
};

class DragList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit DragList(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags fl = {});
    ~DragList() override;

    // Selection mode, focus on all columns, sort indicator, whether columns
    // fill the width, then the column titles.
    void setup(QAbstractItemView::SelectionMode mode, bool allColumnsShowFocus, bool showSortIndicator,
               bool stretchColumns, const QStringList& titles);

    // 0 and up: kept sorted by that column; -1 unsorted; -2 unsorted, a
    // header click sorts once; -3 unsorted until a header click makes the
    // clicked column the lasting sort column.
    virtual void setSorting(int column, bool ascending = true);
    int sortColumn() const;
    bool sortEnabled() const;
    void sortOnce(int column, bool ascending);

    void setColumnEditable(int column, bool flag);
    bool isColumnEditable(int column) const;
    void setColumnValidator(int column, QValidator* validator);
    QValidator* columnValidator(int column) const;
    QValidator* defaultValidator(QMetaType::Type type) const;

    ListItem* firstSelected() const;
    ListItem* firstRow() const;
    int count() const;
    ListItem* findItem(const ListId& id) const;

    void setMarked(bool flag);
    void deleteMarked();
    void reparent();

    virtual void insertItem(QTreeWidgetItem* row, QTreeWidgetItem* after = nullptr);
    QVariant sum(int column, bool store);

    // Drag and drop of rows. The owner moves or copies rows on `drop`.
    DragValidator* dragValidator = nullptr;
    bool acceptForeignDrops = false;
    void allowDrop(bool flag);
    // Moves the row under newParent (null: the top level), directly after
    // `after` (null: first). Refuses a null row, a row onto itself or its
    // own subtree, and a move within its parent while the list is sorted.
    bool moveItem(ListItem* row, ListItem* newParent, ListItem* after);
    bool copyItem(ListItem* row, ListItem* newParent, ListItem* after);
    // Places the drop line for a viewport position; whether a drop there
    // is allowed.
    bool showDropLine(const QPoint& position);
    void hideDropLine();
    ListItem* dropParent() const { return m_dropParent; }
    ListItem* dropAfter() const { return m_dropAfter; }
    QWidget* dropLine() const { return m_dropLine; }

    EditPopup* editor() const { return m_editor; }
    // The cell's rectangle in the viewport.
    QRect cellRect(ListItem* row, int column) const;
    // Whether moveItem would refuse that move (onto itself, into its own
    // branch, within its parent of a sorted list).
    bool refusesMove(ListItem* row, ListItem* newParent, ListItem* after) const;
    // A row's text is being edited in place.
    bool editing() const { return state() == QAbstractItemView::EditingState; }

    // Asks whether to save a modified row before a press moves on:
    // 0 save, 1 don't save, 2 cancel. Replaceable for tests.
    static std::function<int(QWidget*)> askToSave;
    // Picks a date for a date cell at a global position.
    static std::function<QDate(QWidget*, const QDate&, const QPoint&)> pickDate;

signals:
    void saveModifications();
    void itemChanged(ListItem* row, int column);
    void drop(const ListItemVector* rows, ListItem* parent, ListItem* after);

public slots:
    void editItemClicked(QTreeWidgetItem* row, int column);
    void changeSort(int section);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    ListItem* rowAbove(ListItem* row) const;
    ListItem* rowBelow(ListItem* row) const;
    bool allowedAt(ListItem* parent, ListItem* after);
    QWidget* m_dropLine;
    ListItemVector m_dragRows;
    ListItem* m_dropParent = nullptr;
    ListItem* m_dropAfter = nullptr;
    bool m_dropAllowed = false;
    int m_sortMode = 0;
    int m_lastSortColumn = -1;
    bool m_lastSortAscending = true;
    std::vector<bool> m_editable;
    std::vector<QValidator*> m_validators;
    EditPopup* m_editor;
    QIntValidator* m_intValidator;
    QIntValidator* m_uintValidator;
    QDoubleValidator* m_doubleValidator;
};
