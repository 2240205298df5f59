/*
 * Keeps applied and undone edits in one list split by a cursor: events before it are applied,
 * those from it on form the redo part. undo() and redo() walk the cursor and let each event's
 * target do the work, turning back if one fails. Every removal goes through dropEvent(), which
 * keeps the checkpoint count right but leaves the cursor to its caller. The flags are a separate
 * cache; stateChanged reports changes to it, except those made by the canUndo() and canRedo()
 * queries.
 */
#include "foundation/undo/Undo.h"

#include <QtGlobal>

// At least 1: with a limit of 0 the trimming in add() would empty the list, including the step
// just opened.
Undo::Undo(int limit) : m_limit(limit < 1 ? 1 : limit) {}

Undo::~Undo()
{
    // Finalizes whatever is left, so the targets must outlive the stack.
    clear();
}

bool Undo::isCheckPoint(const UndoEvent* event) const
{
    // Both parts are compared because codes belong to the targets: an edit may use code 1 without
    // being a checkpoint.
    return event && event->target == &m_self && event->code == CheckPointCode;
}

int Undo::indexOf(const UndoEvent* event) const
{
    for (size_t i = 0; i < m_events.size(); ++i)
        if (m_events[i] == event)
            return int(i);
    return -1;
}

void Undo::dropEvent(size_t index, bool undone)
{
    UndoEvent* ev = m_events[index];
    m_events.erase(m_events.begin() + std::ptrdiff_t(index));
    if (isCheckPoint(ev))
        --m_checkPoints;
    // The event has already left the list when its target hears of it, and is deleted right after.
    ev->target->finalize(ev, undone);
    delete ev;
}

void Undo::dropRedoPart()
{
    while (int(m_events.size()) > m_cursor)
        dropEvent(m_events.size() - 1, true);
}

void Undo::updateFlags(bool canUndo, bool canRedo, bool modified)
{
    bool changed = canUndo != m_canUndo || canRedo != m_canRedo || modified != m_modified;
    m_canUndo = canUndo;
    m_canRedo = canRedo;
    m_modified = modified;
    if (changed)
        emit stateChanged(this);
}

void Undo::setState(bool canUndo, bool canRedo, bool modified)
{
    updateFlags(canUndo, canRedo, modified);
}

UndoEvent* Undo::checkPoint(const QString& name)
{
    if (m_cursor > 0) {
        UndoEvent* last = m_events[size_t(m_cursor - 1)];
        // Null only: an empty but non-null name goes on to open or rename a step.
        if (name.isNull())
            return last;
        if (isCheckPoint(last)) {
            // An empty step: reuse it under the new name.
            static_cast<CheckPoint*>(last)->v1 = name;
            return last;
        }
    }
    auto* cp = new CheckPoint(&m_self, CheckPointCode, name);
    // Goes in ahead of the redo part, which lives on until the next add(). The limit and the flags
    // wait for add() too.
    m_events.insert(m_events.begin() + m_cursor, cp);
    ++m_checkPoints;
    ++m_cursor;
    return cp;
}

void Undo::add(UndoEvent* event, bool setModified)
{
    dropRedoPart();
    // With limit 2, adding 3 to [A] 1 [B] 2 [C] drops [A] and 1.
    if (m_checkPoints > m_limit) {
        // Drop whole steps from the front until the list opens with a
        // checkpoint and holds no more than the limit of them.
        while (!m_events.empty()) {
            if (isCheckPoint(m_events.front()) && m_checkPoints <= m_limit)
                break;
            dropEvent(0, false);
        }
    }
    m_cursor = int(m_events.size());
    m_events.push_back(event);
    ++m_cursor;
    updateFlags(m_checkPoints > 0, false, setModified ? true : m_modified);
}

void Undo::insert(UndoEvent* event, bool setModified)
{
    int pos = m_cursor;
    // The edit joins the step before: 7 inserted into [A] 1 [B] | gives [A] 1 7 [B] |.
    if (m_cursor > 0 && isCheckPoint(m_events[size_t(m_cursor - 1)]))
        --pos;
    m_events.insert(m_events.begin() + pos, event);
    ++m_cursor;
    if (setModified && !m_modified) {
        m_modified = true;
        emit stateChanged(this);
    }
}

bool Undo::dropEmptyStep(UndoEvent* checkPoint)
{
    if (m_cursor == 0 || m_cursor != int(m_events.size()) || m_events.back() != checkPoint ||
        !isCheckPoint(checkPoint))
        return false;
    dropEvent(m_events.size() - 1, false);
    --m_cursor;
    updateFlags(m_cursor > 0 && m_checkPoints > 0, false, m_modified);
    return true;
}

bool Undo::undo(UndoEvent* target, bool dropRedo)
{
    if (m_cursor == 0)
        return false;

    int stop = -1;
    if (target) {
        for (int i = m_cursor - 1; i >= 0; --i)
            if (m_events[size_t(i)] == target) {
                stop = i;
                break;
            }
    } else {
        // The last applied event is passed over even when it is a
        // checkpoint, so an empty step goes together with the one before.
        for (int i = m_cursor - 2; i >= 0; --i)
            if (isCheckPoint(m_events[size_t(i)])) {
                stop = i;
                break;
            }
    }
    if (stop < 0)
        return false;

    const int start = m_cursor;
    bool ok = true;
    // Ends with the cursor just after the stop event: in [A] 1 2 [B] 3 | the stop is index 3 and
    // the cursor goes from 5 to 4. A refused event still counts as applied.
    while (m_cursor - 1 > stop) {
        UndoEvent* ev = m_events[size_t(m_cursor - 1)];
        if (!ev->target->undo(ev, false)) {
            qWarning("Undo %d failed", ev->code);
            ok = false;
            break;
        }
        --m_cursor;
    }

    if (ok) {
        if (dropRedo)
            dropRedoPart();
        // A rollback to a mark that is an edit leaves the flags as they were.
        if (isCheckPoint(m_events[size_t(stop)]))
            updateFlags(false, !dropRedo, true);
        return true;
    }

    // Put back what this call undid so the cursor still separates applied
    // from unapplied events.
    while (m_cursor < start) {
        UndoEvent* ev = m_events[size_t(m_cursor)];
        if (!ev->target->undo(ev, true)) {
            qWarning("Redo %d failed", ev->code);
            break;
        }
        ++m_cursor;
    }
    return false;
}

bool Undo::redo(UndoEvent* target)
{
    const int size = int(m_events.size());
    int stop = -1;
    if (target) {
        for (int i = m_cursor; i < size; ++i)
            if (m_events[size_t(i)] == target) {
                stop = i;
                break;
            }
        if (stop < 0)
            return false;
    } else {
        for (int i = m_cursor; i < size; ++i)
            if (isCheckPoint(m_events[size_t(i)])) {
                stop = i;
                break;
            }
        // No checkpoint ahead: the rest of the list is the last step.
        if (stop < 0) {
            if (m_cursor >= size)
                return false;
            stop = size - 1;
        }
    }

    const int start = m_cursor;
    bool ok = true;
    // The checkpoint is passed as well: from [A] | 1 2 [B] 3 the cursor stops after B, and the
    // next call applies 3.
    while (m_cursor <= stop) {
        UndoEvent* ev = m_events[size_t(m_cursor)];
        if (!ev->target->undo(ev, true)) {
            qWarning("Redo %d failed", ev->code);
            ok = false;
            break;
        }
        ++m_cursor;
    }

    if (ok) {
        updateFlags(true, false, true);
        return true;
    }

    while (m_cursor > start) {
        UndoEvent* ev = m_events[size_t(m_cursor - 1)];
        if (!ev->target->undo(ev, false))
            break;
        --m_cursor;
    }
    return false;
}

void Undo::finalizeAfter(UndoEvent* event)
{
    int keep = indexOf(event);
    size_t first = keep < 0 ? m_events.size() : size_t(keep) + 1;
    while (m_events.size() > first)
        dropEvent(first, false);
    m_cursor = int(m_events.size());
    updateFlags(m_checkPoints > 0, false, m_modified);
}

void Undo::clearUndone()
{
    dropRedoPart();
    if (m_canRedo) {
        m_canRedo = false;
        emit stateChanged(this);
    }
}

void Undo::clear()
{
    // Must come first, while the cursor still tells undone events from applied ones; the loop
    // below does not move it.
    dropRedoPart();
    while (!m_events.empty())
        dropEvent(0, false);
    m_cursor = 0;
    m_checkPoints = 0;
    updateFlags(false, false, m_modified);
}

UndoEvent* Undo::find(UndoTarget* target, int code, bool stopAtCheckPoint) const
{
    for (int i = m_cursor - 1; i >= 0; --i) {
        UndoEvent* ev = m_events[size_t(i)];
        if (ev->target == target && ev->code == code)
            return ev;
        if (stopAtCheckPoint && isCheckPoint(ev))
            return nullptr;
    }
    return nullptr;
}

bool Undo::canUndo(UndoEvent* event)
{
    bool result = false;
    if (event) {
        int i = indexOf(event);
        // Something applied must follow the event, since undo() keeps its target applied.
        result = i >= 0 && i < m_cursor - 1;
    } else {
        for (int i = m_cursor - 2; i >= 0 && !result; --i)
            result = isCheckPoint(m_events[size_t(i)]);
    }
    m_canUndo = result;
    return result;
}

bool Undo::canRedo(UndoEvent* event)
{
    bool result;
    // An unknown event has index -1, below any cursor, so the answer is false.
    if (event)
        result = indexOf(event) >= m_cursor;
    else
        result = m_cursor < int(m_events.size());
    m_canRedo = result;
    return result;
}

QString Undo::lastCheckPoint() const
{
    // Names the checkpoint undo() would stop at: A for [A] 1 [B] |, where B is empty.
    for (int i = m_cursor - 2; i >= 0; --i)
        if (isCheckPoint(m_events[size_t(i)]))
            return static_cast<const CheckPoint*>(m_events[size_t(i)])->v1;
    return QString();
}
