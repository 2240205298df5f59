// Dragging list rows: the payload that names this process's rows, the drop
// line that shows where dragged rows would go, and the moves and copies a
// drop makes.
#include "library/ui/list/DragList.h"
#include "library/ui/list/LiveRows.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSet>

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

// Membership is what decode() goes by: a row missing here is left out of a drag, and an address
// left in after its row is deleted would be handed out dangling.
void liverows::add(const ListItem* row)
{
    QMutexLocker lock(&liveMutex());
    liveRows().insert(row);
}

void liverows::remove(const ListItem* row)
{
    QMutexLocker lock(&liveMutex());
    liveRows().remove(row);
}

QString DragItem::mimeType()
{
    QMutexLocker lock(&liveMutex());
    return processMimeType();
}

QMimeData* DragItem::make(const ListItemVector& rows)
{
    {
        // The lock ends with this block because mimeType() below takes the same non-recursive
        // mutex and would wait forever. The process id in the type makes another process's drag
        // fail canDecode().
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
    // A refused payload leaves the vector untouched. True can still come with no rows, when all of
    // them have died, so dragEnterEvent() also checks for an empty vector.
    if (!canDecode(data) || !rows)
        return false;
    rows->clear();
    QByteArray payload = data->data(mimeType());
    QDataStream in(&payload, QIODevice::ReadOnly);
    // Locked only now, since canDecode() and mimeType() take this mutex themselves; held for the
    // whole loop so that the set cannot change between lookups.
    QMutexLocker lock(&liveMutex());
    while (!in.atEnd()) {
        quint64 word = 0;
        in >> word;
        // A row takes 8 bytes, so a payload of 20 bytes gives two addresses and stops at the 4
        // left over.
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
    // Among its siblings a sorted list fixes the order itself, so only a change of parent is
    // accepted there. For a top-level row moved within the top level, both sides are null.
    return newParent == row->parent() && isSortingEnabled();
}

bool DragList::moveItem(ListItem* row, ListItem* newParent, ListItem* after)
{
    if (refusesMove(row, newParent, after))
        return false;
    // The row is taken out before any index is read, because its removal shifts later siblings.
    // Moving A after B in A, B, C: B is then at 0 and A goes in at 1, giving B, A, C.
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
    // Without a validator any position is allowed. The rows come from m_dragRows, which
    // dragEnterEvent() must have filled.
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
        // The upper half of a row means the gap above it, handled as the gap below the previous
        // visible row. With no row above, the one candidate is first in the row's parent.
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
            // One gap can mean several levels: child of the row above, sibling after it, or
            // sibling after one of its ancestors. The loop goes outward, and an allowed position
            // replaces the one found before.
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
                    // Stepping out is possible only from the last child; with a sibling still to
                    // come, the gap lies inside this parent.
                    if (index + 1 < n)
                        break;
                }
                if (!after && parent && parent->childCount() > 0 && parent->isExpanded())
                    break;
                if (!parent)
                    break;
                const int childIndent = indentation() * (parent->indentLevel() + 1);
                // The pointer's x picks the level. With an indentation of 20 and a parent at
                // indentLevel() 1, children start at 40: x = 45 keeps an allowed position under
                // that parent, x = 30 goes one level out.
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
    // Nothing is removed after exec(), whatever action it returns: moving or copying is left to
    // the owner's answer to the drop signal.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void DragList::dragEnterEvent(QDragEnterEvent* e)
{
    m_dragRows.clear();
    const bool own = e->source() == this;
    if (DragItem::decode(e->mimeData(), &m_dragRows) && !m_dragRows.isEmpty() && (own || acceptForeignDrops)) {
        showDropLine(e->position().toPoint());
        // The enter is accepted even where this spot allows no drop, because the toolkit sends no
        // moves after a refused enter; dragMoveEvent() decides for each position.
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
    // Copies are taken first, because hideDropLine() and clear() reset these members. The signal
    // then passes a pointer to the local vector, which lives only until this method returns.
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
