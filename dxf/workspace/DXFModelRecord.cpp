// The workspace record "DX": the model's fields, its boards, the deleted
// and the unassigned list, then the history.
#include "dxf/workspace/DXFModel.h"
#include "dxf/workspace/DXFUndo.h"

#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <utility>

namespace dxf {

namespace {

bool corrupt(Fio* f, const char* what)
{
    f->setError(QString::fromLatin1(badMagic) + QStringLiteral(" (") + QLatin1String(what) + QStringLiteral(")"));
    return false;
}

// One top-level item of the record: new, of the class asked, and without a
// parent (boards and lists are roots).
template <class T>
T* readRoot(Fio* f)
{
    bool isNew = false;
    DXFModelItem* item = DXFModelItemLoader::load(f, &isNew);
    if (!item)
        return nullptr;
    T* typed = qobject_cast<T*>(item);
    if (isNew && typed && !item->_parent)
        return typed;
    if (isNew)
        f->own(std::shared_ptr<DXFModelItem>(item));
    corrupt(f, "workspace item kind");
    return nullptr;
}

} // namespace

DXFModel::DXFModel() = default;

bool DXFModel::save(Fio* f) const
{
    bool written = false;
    if (!f->writeMagic(Magic::DXFModel, 1) || !f->writeTag(Magic::DXFModel, this, written))
        return false;
    if (written)
        return true;
    if (!_unassignedList || !_deletedList || !_undo) {
        f->setError(QStringLiteral("internal error: a blank workspace cannot be saved"));
        return false;
    }
    if (!f->writeString(_name) || !f->writeInt(_units) || !f->writeFloat(_extent._left)
        || !f->writeFloat(_extent._top) || !f->writeFloat(_extent._right) || !f->writeFloat(_extent._bottom)
        || !f->writeInt(_extentPending ? 1 : 0) || !f->writeInt(_nextBoardNumber) || !f->writeInt(_nextGroupNumber)
        || !f->writeInt(int(_boardList.size())))
        return false;
    for (const DXFBoard* board : _boardList)
        if (!board->save(f))
            return false;
    return _deletedList->save(f) && _unassignedList->save(f) && _undo->save(f);
}

DXFModel* DXFModel::load(Fio* f)
{
    if (!f->readVerifyMagic(Magic::DXFModel, 1))
        return nullptr;
    void* earlier = nullptr;
    if (!f->readTag(Magic::DXFModel, earlier))
        return nullptr;
    if (earlier)
        return static_cast<DXFModel*>(earlier);
    auto* model = new DXFModel;
    int id = 0;
    if (!f->setTag(Magic::DXFModel, model, id)) {
        delete model;
        return nullptr;
    }
    QList<DXFModelItem*> loose;
    // The tag names the model until the stream closes: a failed model stays
    // alive with the stream, its history first told to free nothing (the
    // loose list holds what only the history read).
    auto fail = [&]() -> DXFModel* {
        DXFUndo::discard(std::exchange(model->_undo, nullptr));
        f->own(std::shared_ptr<DXFModel>(model));
        for (DXFModelItem* item : std::as_const(loose))
            f->own(std::shared_ptr<DXFModelItem>(item));
        return nullptr;
    };
    int units = 0, pending = 0, count = 0;
    if (!f->readString(model->_name) || !f->readInt(units) || !f->readFloat(model->_extent._left)
        || !f->readFloat(model->_extent._top) || !f->readFloat(model->_extent._right)
        || !f->readFloat(model->_extent._bottom) || !f->readInt(pending) || !f->readInt(model->_nextBoardNumber)
        || !f->readInt(model->_nextGroupNumber) || !f->readInt(count) || !f->checkCount(count, 8))
        return fail();
    model->_units = units;
    model->_extentPending = pending != 0;
    for (int i = 0; i < count; ++i) {
        DXFBoard* board = readRoot<DXFBoard>(f);
        if (!board)
            return fail();
        model->_boardList.append(board);
    }
    if (!(model->_deletedList = readRoot<DXFList>(f)) || !(model->_unassignedList = readRoot<DXFList>(f)))
        return fail();
    if (!(model->_undo = DXFUndo::load(f, &loose)))
        return fail();
    if (!model->historyAgrees(loose)) {
        corrupt(f, "history disagrees with the workspace");
        return fail();
    }

    DXFFullModelIterator it(model);
    for (DXFModelItem* item = it.toFirst(); item; item = ++it) {
        connect(item, &DXFModelItem::updateSelection, model, &DXFModel::updateSelection);
        if (auto* board = qobject_cast<DXFBoard*>(item))
            connect(board, &DXFBoard::updateBoardSelection, model, &DXFModel::updateBoardSelection);
        else if (item->_selected)
            model->_selection.insert(item);
        if (auto* group = qobject_cast<DXFGroup*>(item))
            model->_groups.insert(group);
    }
    // Items inside a group that only the history holds stay connected, as
    // they were when the group left the tree.
    for (DXFModelItem* item : std::as_const(loose))
        if (auto* container = qobject_cast<DXFContainer*>(item)) {
            DXFContainerRecursiveIterator inner(container);
            for (DXFModelItem* member = inner.toFirst(); member; member = ++inner)
                if (member != container)
                    connect(member, &DXFModelItem::updateSelection, model, &DXFModel::updateSelection);
        }
    return model;
}

bool DXFModel::historyAgrees(const QList<DXFModelItem*>& loose) const
{
    const QList<DXFUndoEvent*>& events = _undo->events();
    const int cursor = _undo->cursor();
    QSet<const DXFModelItem*> tree;
    DXFFullModelIterator it(this);
    for (DXFModelItem* item = it.toFirst(); item; item = ++it)
        tree.insert(item);

    // Where each item is created and deleted, and where it is first named.
    struct Life
    {
        int create = -1;
        int remove = -1;
    };
    QHash<const DXFModelItem*, int> first;
    QHash<const DXFModelItem*, Life> lives;
    // Steps are undone, redone and discarded whole: the step of each event.
    QList<int> step;
    for (int i = 0, n = 0; i < events.size(); ++i) {
        step << n;
        n += events.at(i)->endsStep ? 1 : 0;
    }
    for (int i = 0; i < events.size(); ++i) {
        for (const DXFModelItem* item : events.at(i)->items())
            if (!first.contains(item))
                first.insert(item, i);
        if (auto* life = dynamic_cast<const DXFLifeEvent*>(events.at(i))) {
            Life& l = lives[life->item()];
            int& at = life->creates() ? l.create : l.remove;
            // An item is created at most once, and deleted at most once;
            // nothing names it in a step before the one that creates it
            // (a board's layout moves it just before its creation).
            if (at >= 0 || (life->creates() && step.at(first.value(life->item())) != step.at(i)))
                return false;
            at = i;
        }
    }
    // Whether an event at index i finds the item in the tree.
    auto present = [&](const DXFModelItem* item, int i) {
        const Life l = lives.value(item);
        return (l.create < 0 || l.create < i) && (l.remove < 0 || i < l.remove);
    };

    QSet<const DXFModelItem*> held;
    for (auto l = lives.cbegin(); l != lives.cend(); ++l) {
        const DXFModelItem* item = l.key();
        const Life life = l.value();
        if (life.create >= 0 && life.remove >= 0 && life.remove < life.create)
            return false;
        const bool in = (life.create < 0 || life.create < cursor) && (life.remove < 0 || life.remove >= cursor);
        const bool listed = item->_parent && item->_parent->children().contains(const_cast<DXFModelItem*>(item));
        const bool board = qobject_cast<const DXFBoard*>(item);
        const bool onBoardList = board && _boardList.contains(static_cast<DXFBoard*>(const_cast<DXFModelItem*>(item)));
        if (in) {
            if (board ? !onBoardList : !(listed && tree.contains(item)))
                return false;
            continue;
        }
        // Out of the tree: held by the event that took it out, in no list,
        // and (shapes and groups) naming the container it goes back into,
        // which must not be younger than the event that holds the item.
        if (tree.contains(item) || listed || onBoardList || (!board && !item->_parent))
            return false;
        const int holder = life.remove >= 0 && life.remove < cursor ? life.remove : life.create;
        if (item->_parent) {
            const Life parent = lives.value(item->_parent);
            if (parent.create >= holder)
                return false;
        }
        held.insert(item);
    }
    // A reparenting finds its item and both containers in the tree.
    for (int i = 0; i < events.size(); ++i)
        if (dynamic_cast<const DXFReparentItemEvent*>(events.at(i)))
            for (const DXFModelItem* item : events.at(i)->items())
                if (!present(item, i))
                    return false;
    for (const DXFModelItem* item : loose)
        if (!held.contains(item))
            return false;
    return true;
}

} // namespace dxf
