/*
 * Shows the carvings and groups of one board face as a tree and carries the user's changes back to
 * them. setBoardWin(), setDocument() and faceSelected() all end in setFace(), which follows the
 * board's signals and rebuilds the rows; after that, single notices add, remove or refresh rows.
 * Selecting, renaming, choosing a merge type and dropping change the nodes, not just the rows.
 * m_updating is set while rows are written from nodes or the selection is copied to them, so that
 * the signals this raises are not taken for new user input.
 */
#include "dialogs/lists/CarvList.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "views/board/BoardWin.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>

namespace {

// These numbers are stored in the nodes through setMergeType() and compared with mergeType(), so
// they are not free to be renumbered.
enum MergeType { Normal = 1, Additive = 4, Subtractive = 5 };

// The merge pictures drawn for this program: a plus, a minus, an equals.
QPixmap drawMerge(int type)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QColor colour = type == Additive ? QColor(30, 140, 40) : type == Subtractive ? QColor(190, 40, 30)
                                                                                          : QColor(90, 90, 90);
    p.fillRect(3, 7, 10, 2, colour);
    if (type == Additive)
        p.fillRect(7, 3, 2, 10, colour);
    else if (type != Subtractive)
        p.fillRect(3, 11, 10, 2, colour), p.fillRect(3, 3, 10, 2, colour);
    return pm;
}

// The cast is unchecked. It holds because makeRow() creates the rows and dropEvent() does not let
// Qt insert plain items of its own.
CarvListItem* row(QTreeWidgetItem* item)
{
    return static_cast<CarvListItem*>(item);
}

} // namespace

CarvListItem::CarvListItem(QTreeWidget* list, CarvingNode* node, QTreeWidgetItem* after)
    : QTreeWidgetItem(list, after), m_node(node)
{
    init();
}

CarvListItem::CarvListItem(QTreeWidgetItem* parent, CarvingNode* node, QTreeWidgetItem* after)
    : QTreeWidgetItem(parent, after), m_node(node)
{
    init();
}

void CarvListItem::init()
{
    // A group takes drops onto itself; a carving does not, though rows can still be dropped above
    // or below it.
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEditable
             | (m_node->isGroup() ? Qt::ItemIsDropEnabled : Qt::NoItemFlags));
    setTextAlignment(1, Qt::AlignCenter);
    if (m_node->isGroup())
        setExpanded(static_cast<CarvingGroup*>(m_node)->expanded);
}

CarvList::CarvList(QWidget* parent, const char* name) : QTreeWidget(parent)
{
    setObjectName(QLatin1String(name ? name : "CarvList"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(false);
    setColumnCount(2);
    setHeaderLabels({tr("Carvings"), tr("Merge")});
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(true);
    header()->setDefaultAlignment(Qt::AlignLeft);
    headerItem()->setTextAlignment(1, Qt::AlignCenter);
    resize(200, height());
    setColumnWidth(0, 100);
    setColumnWidth(1, 100);
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    setSortingEnabled(false);
    setRootIsDecorated(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setContextMenuPolicy(Qt::CustomContextMenu);
    m_contextMenu = new QMenu(this);
    setMergePictures(drawMerge(Additive), drawMerge(Subtractive), drawMerge(Normal));

    // Returns the chosen merge type, or -1 when the menu is dismissed. The current type's entry is
    // placed under the pointer. As a function object it can be replaced, and editValue() does
    // nothing if it is empty.
    chooseMerge = [this](int current, const QPoint& at) {
        QMenu menu(this);
        QAction* under = nullptr;
        for (auto [id, text] : {std::pair{int(Normal), tr("Normal")}, std::pair{int(Additive), tr("Additive")},
                                std::pair{int(Subtractive), tr("Subtractive")}}) {
            QAction* a = menu.addAction(mergePicture(id), text);
            a->setData(id);
            if (id == current)
                under = a;
        }
        QAction* chosen = menu.exec(at, under);
        return chosen ? chosen->data().toInt() : -1;
    };

    connect(this, &QTreeWidget::itemSelectionChanged, this, &CarvList::itemsSelected);
    connect(this, &QWidget::customContextMenuRequested, this, &CarvList::contextMenu);
    connect(this, &QTreeWidget::itemChanged, this, &CarvList::itemRenamed);
    connect(this, &QTreeWidget::itemExpanded, this, &CarvList::expandOrCollapse);
    connect(this, &QTreeWidget::itemCollapsed, this, &CarvList::expandOrCollapse);
}

CarvList::~CarvList()
{
    // Stays set while the base class takes the rows down, so a selection signal raised then does
    // not deselect the nodes.
    m_updating = true;
}

bool CarvList::validateDrop(const QTreeWidgetItem* parent)
{
    return !parent || static_cast<const CarvListItem*>(parent)->node()->isGroup();
}

void CarvList::setMergePictures(const QPixmap& additive, const QPixmap& subtractive, const QPixmap& normal)
{
    const auto fit = [](const QPixmap& pm) {
        return pm.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    m_additive = fit(additive);
    m_subtractive = fit(subtractive);
    m_normal = fit(normal);
}

QPixmap CarvList::mergePicture(int value) const
{
    return value == Additive ? m_additive : value == Subtractive ? m_subtractive : m_normal;
}

// Visits rows from top to bottom, a group before its members, collapsed ones included. itemDrop()
// depends on that order.
void CarvList::forEachRow(const std::function<void(CarvListItem*)>& f) const
{
    for (QTreeWidgetItemIterator it(const_cast<CarvList*>(this)); *it; ++it)
        f(row(*it));
}

CarvListItem* CarvList::findItem(const CarvingNode* node) const
{
    return findItem(nullptr, node);
}

// Searches from the start row to the end of the whole tree, not just below it. A null node gives
// null, which nodeInserted() uses for a node with no previous sibling.
CarvListItem* CarvList::findItem(QTreeWidgetItem* start, const CarvingNode* node) const
{
    if (!node)
        return nullptr;
    QTreeWidgetItemIterator it = start ? QTreeWidgetItemIterator(start) : QTreeWidgetItemIterator(
                                                                              const_cast<CarvList*>(this));
    for (; *it; ++it)
        if (row(*it)->node() == node)
            return row(*it);
    return nullptr;
}

// ---- following the board ----

void CarvList::setBoardWin(BoardWin* window)
{
    if (window == m_window)
        return;
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    Board* board = nullptr;
    int face = -1;
    if (window) {
        connect(window, &QObject::destroyed, this, &CarvList::winDestroyed);
        connect(window, &BoardWin::faceSelected, this, &CarvList::faceSelected);
        // With no face selected in the window, the top face of its board is shown; face -1 stands
        // for none and leaves the list empty.
        if (!window->selFace(&board, &face) || !board) {
            board = window->board();
            face = board ? TopFace : -1;
        }
        // Set before setFace(), which checks the document against the board and drops it if they
        // do not match.
        m_document = window->document();
    } else {
        m_document = nullptr;
    }
    setFace(board, face);
}

void CarvList::setDocument(DocumentController* document, int face)
{
    m_document = document;
    setFace(document ? document->board() : nullptr, face);
}

void CarvList::setFace(Board* board, int face)
{
    const bool changed = board != m_board || face != m_face;
    if (board != m_board) {
        if (m_board)
            disconnect(m_board, nullptr, this, nullptr);
        m_board = board;
        if (board) {
            connect(board, &QObject::destroyed, this, &CarvList::boardDestroyed);
            connect(board, &Board::selectionChanged, this, qOverload<>(&CarvList::refresh));
            connect(board, &Board::infoChanged, this, qOverload<CarvingNode*>(&CarvList::refresh));
            connect(board, &Board::nodeInserted, this, &CarvList::nodeInserted);
            connect(board, &Board::nodeRemoved, this, &CarvList::nodeRemoved);
        }
        // An edit must be recorded by the document that owns the shown board. After a switch to
        // another board the old document is let go, and edits take the paths without a document.
        if (m_document && m_document->board() != board)
            m_document = nullptr;
    }
    m_face = face;
    // The same board and face again keep the existing rows, and with them the scroll position and
    // the context row.
    if (changed)
        repopulate();
}

void CarvList::faceSelected(Board* board, int face)
{
    if (board && face >= 0 && face < faceCount)
        setFace(board, face);
}

void CarvList::winDestroyed()
{
    m_window = nullptr;
}

void CarvList::boardDestroyed()
{
    // When destroyed arrives, the Board part of the object is already gone. The pointers are
    // cleared first, so repopulate() empties the list without asking the board for nodes.
    m_board = nullptr;
    m_document = nullptr;
    m_face = -1;
    repopulate();
}

// ---- rows ----

void CarvList::repopulate()
{
    // clear() deletes the rows, so the remembered one would dangle.
    m_contextRow = nullptr;
    const bool updating = m_updating;
    // Clearing the tree also clears its selection; without the flag, itemsSelected() could pass
    // that on to the nodes. The earlier value is restored afterwards, not simply false, so that an
    // outer update stays in force.
    m_updating = true;
    clear();
    m_updating = updating;
    if (m_board && m_face >= 0 && m_face < faceCount)
        popList(m_board->nodes(Face(m_face)), nullptr);
}

void CarvList::popList(const QList<CarvingNode*>& nodes, QTreeWidgetItem* parent)
{
    // Goes backwards because each row is inserted as the first of its parent: for nodes A, B, C
    // the list grows as C, then B C, then A B C.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        CarvListItem* r = makeRow(*it, parent, nullptr);
        if ((*it)->isGroup())
            popList(static_cast<CarvingGroup*>(*it)->children(), r);
    }
}

CarvListItem* CarvList::makeRow(CarvingNode* node, QTreeWidgetItem* parent, QTreeWidgetItem* after)
{
    const bool updating = m_updating;
    m_updating = true;
    // A null `after` makes the row the first of its parent.
    CarvListItem* r = parent ? new CarvListItem(parent, node, after) : new CarvListItem(this, node, after);
    if (node->isGroup())
        r->setExpanded(static_cast<CarvingGroup*>(node)->expanded);
    // Restored before refresh(), which returns at once while the flag is set and would leave the
    // new row without text or icons.
    m_updating = updating;
    refresh(r);
    return r;
}

QPixmap CarvList::rowIcon(const CarvingNode* node) const
{
    const QImage icon = node->icon();
    if (icon.isNull())
        return {};
    // Groups keep their plain icon even when hidden. For a hidden carving a 16 x 12 icon becomes
    // 20 x 16, two pixels of yellow on each side, and yellow also shows through its transparent
    // parts.
    if (!node->isCarving() || !node->isHidden())
        return QPixmap::fromImage(icon);
    // A hidden carving: its icon in a yellow frame.
    QImage framed(icon.width() + 4, icon.height() + 4, QImage::Format_ARGB32);
    framed.fill(QColor(255, 255, 0));
    QPainter p(&framed);
    p.drawImage(2, 2, icon);
    p.end();
    return QPixmap::fromImage(framed);
}

void CarvList::refresh(CarvListItem* r)
{
    if (m_updating || !r)
        return;
    // Setting the text and the selection raises the same signals as a user's edit; the flag keeps
    // itemRenamed() and itemsSelected() from answering them.
    m_updating = true;
    CarvingNode* node = r->node();
    r->setText(0, node->displayName());
    r->setIcon(0, rowIcon(node));
    const bool layered = node->isGroup() || static_cast<Carving*>(node)->canLayer();
    // -1 marks a row without a merge type: its second column stays blank and editValue() refuses
    // clicks on it.
    r->setMergeValue(layered ? node->mergeType() : -1);
    r->setIcon(1, layered ? mergePicture(node->mergeType()) : QPixmap());
    r->setSelected(node->isSelected());
    m_updating = false;
}

void CarvList::refresh()
{
    if (m_updating)
        return;
    forEachRow([this](CarvListItem* r) { refresh(r); });
}

void CarvList::refresh(CarvingNode* node)
{
    refresh(findItem(node));
}

void CarvList::nodeInserted(CarvingNode* node)
{
    // Nodes of another face, and nodes that already have a row, are passed over, so a repeated
    // notice adds no second row.
    if (!node || node->board() != m_board || node->face() != m_face || findItem(node))
        return;
    CarvingNode* previous = node->prevSibling();
    CarvListItem* r;
    if (CarvingGroup* group = node->parent()) {
        // Without a row for the group there is nowhere to put the member; it gets its row from
        // popList() when the group's own row is made.
        CarvListItem* parentRow = findItem(group);
        if (!parentRow)
            return;
        CarvListItem* after = findItem(parentRow, previous);
        r = makeRow(node, parentRow, after);
    } else {
        r = makeRow(node, nullptr, findItem(previous));
    }
    if (node->isGroup())
        popList(static_cast<CarvingGroup*>(node)->children(), r);
}

// The node is used here just as a pointer to compare with, and deleting its row deletes the rows
// of its members too.
void CarvList::nodeRemoved(CarvingNode* node)
{
    CarvListItem* r = findItem(node);
    if (!r)
        return;
    // The context row goes with its node (or with a group it sits in).
    for (QTreeWidgetItem* c = m_contextRow; c; c = c->parent())
        if (c == r) {
            m_contextRow = nullptr;
            break;
        }
    const bool updating = m_updating;
    m_updating = true;
    delete r;
    m_updating = updating;
}

// Kept in the node, so that the next rebuild opens the same groups again.
void CarvList::expandOrCollapse(QTreeWidgetItem* item)
{
    CarvingNode* node = row(item)->node();
    if (node->isGroup())
        static_cast<CarvingGroup*>(node)->expanded = item->isExpanded();
}

// ---- selection ----

void CarvList::itemsSelected()
{
    if (m_updating)
        return;
    // Keeps a refresh by the board from running in mid-copy. With rows A and B newly selected, a
    // refresh after A was passed on would read B's node as unselected and undo the choice in its
    // row.
    m_updating = true;
    bool changed = false;
    forEachRow([&](CarvListItem* r) {
        CarvingNode* node = r->node();
        if (node->isSelected() != r->isSelected())
            changed = true;
        node->setSelected(r->isSelected(), true);
    });
    m_updating = false;
    if (changed)
        updateWindow(true);
}

void CarvList::selectGroup()
{
    if (!m_contextRow || !m_contextRow->node()->isGroup())
        return;
    // Takes the direct members; a subgroup is selected as a node, and its own members are not
    // visited.
    const QList<CarvingNode*> members = static_cast<CarvingGroup*>(m_contextRow->node())->children();
    bool changed = false;
    for (CarvingNode* n : members) {
        changed = changed || !n->isSelected();
        n->setSelected(true, true);
    }
    if (changed) {
        refresh();
        updateWindow(true);
    }
}

void CarvList::updateWindow(bool force)
{
    if (m_window)
        m_window->update(force);
}

// ---- context menu and renaming ----

void CarvList::contextMenu(const QPoint& at)
{
    m_contextMenu->clear();
    const QPoint global = viewport()->mapToGlobal(at);
    if (QTreeWidgetItem* item = itemAt(at)) {
        // popup() returns before an action is chosen, so the row is remembered for renameItem()
        // and selectGroup(). nodeRemoved() and repopulate() clear it if the row goes away
        // meanwhile.
        m_contextRow = row(item);
        m_contextMenu->addAction(tr("Rename"), this, &CarvList::renameItem);
        if (m_contextRow->node()->isGroup())
            m_contextMenu->addAction(tr("Select All In Group"), this, &CarvList::selectGroup);
        if (m_window && addEnabledActions) {
            m_contextMenu->addSeparator();
            addEnabledActions(m_contextMenu);
        }
    } else if (addEnabledActions) {
        addEnabledActions(m_contextMenu);
    }
    if (!m_contextMenu->isEmpty())
        m_contextMenu->popup(global);
}

void CarvList::renameItem()
{
    if (m_contextRow)
        editItem(m_contextRow, 0);
}

void CarvList::itemRenamed(QTreeWidgetItem* item, int column)
{
    if (m_updating || !item || column != 0)
        return;
    CarvListItem* r = row(item);
    const QString text = r->text(0);
    // An empty entry leaves the node's name alone, and the refresh below puts the display name
    // back in the row.
    if (!text.isEmpty())
        r->node()->setName(text);
    refresh(r);
}

// ---- merge type ----

void CarvList::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first, so the click has selected the row before the merge menu opens and
    // waits.
    QTreeWidget::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    if (item && event->button() == Qt::LeftButton && columnAt(pos.x()) == 1)
        editValue(row(item), 1, viewport()->mapToGlobal(pos));
}

void CarvList::editValue(CarvListItem* r, int column, const QPoint& at)
{
    if (!r || column != 1)
        return;
    const int v = r->mergeValue();
    if (v < 0 || !chooseMerge)
        return;
    // A dismissed menu and the type already set both end here, without an entry in the undo
    // history.
    const int chosen = chooseMerge(v, at);
    if (chosen < 0 || chosen == v)
        return;
    r->setMergeValue(chosen);
    valueChanged(r, 1, chosen);
}

void CarvList::valueChanged(CarvListItem* r, int column, int value)
{
    if (column != 1 || !r)
        return;
    CarvingNode* node = r->node();
    // Holds the node rather than the row, and reports whether the type really differed; the window
    // is updated when edit() returns true.
    const auto change = [node, value] {
        const bool changed = node->mergeType() != value;
        node->setMergeType(value);
        return changed;
    };
    if (m_document) {
        if (m_document->edit(tr("Set Merge Type"), change))
            updateWindow(true);
    } else if (m_board) {
        m_board->undoStack()->checkPoint(tr("Set Merge Type"));
        change();
        emit m_board->renderRequested();
    }
}

// ---- drag and drop ----

bool CarvList::dropTarget(QDropEvent* event, QTreeWidgetItem** parent, QTreeWidgetItem** after)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* at = itemAt(pos);
    QTreeWidgetItem* p = nullptr;
    QTreeWidgetItem* a = nullptr;
    switch (at ? dropIndicatorPosition() : QAbstractItemView::OnViewport) {
    case QAbstractItemView::OnItem:
        p = at;
        a = at->childCount() ? at->child(at->childCount() - 1) : nullptr;
        break;
    case QAbstractItemView::AboveItem: {
        p = at->parent();
        // Top-level rows have no parent item; the invisible root stands in so their index can be
        // looked up, while p stays null.
        QTreeWidgetItem* holder = p ? p : invisibleRootItem();
        const int i = holder->indexOfChild(at);
        a = i > 0 ? holder->child(i - 1) : nullptr;
        break;
    }
    case QAbstractItemView::BelowItem:
        p = at->parent();
        a = at;
        break;
    case QAbstractItemView::OnViewport:
        p = nullptr;
        a = topLevelItemCount() ? topLevelItem(topLevelItemCount() - 1) : nullptr;
        break;
    }
    if (!validateDrop(p))
        return false;
    *parent = p;
    *after = a;
    return true;
}

void CarvList::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // The base class works out the drop indicator position that dropTarget() reads, so it must run
    // first; it may also accept the event, which is then taken back for a forbidden place.
    QTreeWidget::dragMoveEvent(event);
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* after = nullptr;
    if (!dropTarget(event, &parent, &after))
        event->ignore();
}

void CarvList::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* after = nullptr;
    if (event->source() != this || !dropTarget(event, &parent, &after)) {
        event->ignore();
        return;
    }
    // The rows are not moved here: the board's notices move them.
    event->setDropAction(Qt::IgnoreAction);
    // With a move action the view would delete the dragged rows itself when the drag ends, on top
    // of what the board's notices do.
    event->accept();
    QList<QTreeWidgetItem*> rows;
    forEachRow([&](CarvListItem* r) {
        if (r->isSelected())
            rows.append(r);
    });
    itemDrop(rows, parent, after);
}

void CarvList::itemDrop(const QList<QTreeWidgetItem*>& rows, QTreeWidgetItem* parent, QTreeWidgetItem* after)
{
    if (!m_board || rows.isEmpty())
        return;
    CarvingGroup* target = parent && row(parent)->node()->isGroup()
        ? static_cast<CarvingGroup*>(row(parent)->node())
        : nullptr;
    // Read now, because the row may be gone once nodes start to move.
    CarvingNode* before = after ? row(after)->node() : nullptr;
    // The nodes first: the rows go away as the nodes move.
    QList<CarvingNode*> nodes;
    QSet<const QTreeWidgetItem*> taken;
    for (QTreeWidgetItem* r : rows) {
        if (!r)
            continue;
        bool inTaken = false;
        // Looks through all ancestors, which works because forEachRow() delivers a group ahead of
        // its members. With group G and its member M both selected, M finds G in the set and is
        // left out.
        for (QTreeWidgetItem* up = r->parent(); up && !inTaken; up = up->parent())
            inTaken = taken.contains(up);
        taken.insert(r);
        if (!inTaken) // a member of a dragged group moves with its group
            nodes.append(row(r)->node());
    }
    const auto move = [&] {
        bool moved = false;
        for (CarvingNode* n : nodes)
            if (n->moveTo(target, before)) {
                // The next node goes behind this one, which keeps the dragged order: X and Y
                // dropped after A give A, X, Y. A node that does not move leaves the anchor where
                // it was.
                before = n;
                moved = true;
            }
        return moved;
    };
    // Passing the whole loop to one edit() call puts all the moves under a single name.
    if (m_document)
        m_document->edit(tr("Move Carvings"), move);
    else
        move();
    updateWindow(true);
}
