// The records of the workspace history: "UN" with its cursor and events,
// each event framed by its head, tag and the shared "UE" part. Events name
// the model and items by their records: the model and the items of the
// workspace tree by tag, items only the history holds in full at their
// first reference.
#include "dxf/workspace/DXFModel.h"
#include "dxf/workspace/DXFUndo.h"

#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"

#include <QSet>
#include <QtDebug>

#include <cmath>
#include <memory>

namespace dxf {

namespace {

// Returns false so that a reader can set the error and fail in one statement.
bool corrupt(Fio* f, const char* what)
{
    f->setError(QString::fromLatin1(badMagic) + QStringLiteral(" (") + QLatin1String(what) + QStringLiteral(")"));
    return false;
}

// The model field: always a reference to the workspace being read (the
// history sits inside its record).
DXFModel* readModel(Fio* f)
{
    if (!f->readVerifyMagic(Magic::DXFModel, 1))
        return nullptr;
    void* earlier = nullptr;
    if (!f->readTag(Magic::DXFModel, earlier))
        return nullptr;
    // A null here means the tag named nothing read so far. DXFModel::load sets the workspace's tag
    // before it reads the history, so a reference from inside that record finds it. Otherwise the
    // cast below passes the null on, with the error set.
    if (!earlier)
        corrupt(f, "history names no workspace");
    return static_cast<DXFModel*>(earlier);
}

// An item field of the given class. An item read in full here is held by
// the history alone: it joins the loose list of the history being read,
// which frees it when the read fails.
template <class T>
T* readItem(Fio* f)
{
    bool isNew = false;
    DXFModelItem* item = DXFModelItemLoader::load(f, &isNew);
    if (!item)
        return nullptr;
    // A new item gets an owner before its class is checked, so a wrong class below leaks nothing.
    // The loose list is the one DXFUndo::load puts in place through its LooseItems scope; without
    // a list the stream takes the item. An item read earlier already has its owner and is left
    // alone.
    if (isNew) {
        if (QList<DXFModelItem*>* loose = DXFModelItemLoader::looseItems())
            loose->append(item);
        else
            f->own(std::shared_ptr<DXFModelItem>(item));
    }
    T* typed = qobject_cast<T*>(item);
    if (!typed)
        corrupt(f, "history item kind");
    return typed;
}

// The order left, top, right, bottom must stay the same as in readRect.
bool writeRect(Fio* f, const DoubleRect& r)
{
    return f->writeFloat(r._left) && f->writeFloat(r._top) && f->writeFloat(r._right) && f->writeFloat(r._bottom);
}

bool readRect(Fio* f, DoubleRect& r)
{
    return f->readFloat(r._left) && f->readFloat(r._top) && f->readFloat(r._right) && f->readFloat(r._bottom);
}

bool readFlag(Fio* f, bool& flag)
{
    int v = 0;
    if (!f->readInt(v))
        return false;
    // Flags are written as 1 or 0, but any non-zero value reads as true. A failed read leaves the
    // flag as it was.
    flag = v != 0;
    return true;
}

} // namespace

// --- The shared frame ------------------------------------------------------------

bool DXFUndoEvent::save(Fio* f, unsigned short magic, unsigned short version, bool* written) const
{
    *written = false;
    if (!f->writeMagic(magic, version) || !f->writeTag(magic, this, *written))
        return false;
    if (*written)
        return true;
    // The shared part has a head of its own, apart from the version of the event's kind.
    // DXFUndoEvent::load reads the head and the two flags back in this order.
    return f->writeMagic(Magic::DXFUndoEvent, 1) && f->writeInt(undone ? 1 : 0) && f->writeInt(endsStep ? 1 : 0);
}

// Writes the kind's head, the tag, the shared part, then the kind's head a second time and the
// body. The loader takes the first head to choose the class, and load() takes the version for the
// body from the second, so both must stay.
bool DXFUndoEvent::save(Fio* f) const
{
    // Zero is what the base class returns, so a kind that does not override magic() is stopped
    // before anything is written.
    if (!magic()) {
        f->setError(QStringLiteral("internal error: an undo event without a record"));
        return false;
    }
    bool written = false;
    if (!save(f, magic(), version(), &written))
        return false;
    // An event already in the stream ends after its tag; a second body would be read as the start
    // of the next record.
    return written || (f->writeMagic(magic(), version()) && saveBody(f));
}

bool DXFUndoEvent::load(Fio* f)
{
    if (!f->readVerifyMagic(Magic::DXFUndoEvent, 1) || !readFlag(f, undone) || !readFlag(f, endsStep))
        return false;
    // The version found in the file, not the newest one, goes to loadBody, so that a kind can read
    // its older layouts. Zero counts as failure.
    const unsigned short v = f->readVerifyMagic(magic(), version());
    return v != 0 && loadBody(f, v);
}

DXFUndoEvent* DXFUndoEventLoader::load(Fio* f)
{
    // The kind is not known yet, so the head is read without an expected magic; it selects the
    // class below.
    unsigned short magic = 0, version = 0;
    if (!f->readMagic(magic, version))
        return nullptr;
    void* earlier = nullptr;
    if (!f->readTag(magic, earlier))
        return nullptr;
    if (earlier) {
        corrupt(f, "undo event listed twice");
        return nullptr;
    }
    // The default constructors leave the item pointers null, so an event dropped before its body
    // is read has no item to free.
    std::unique_ptr<DXFUndoEvent> event;
    switch (magic) {
    case Magic::DXFMoveEvent: event = std::make_unique<DXFMoveEvent>(); break;
    case Magic::DXFFlipEvent: event = std::make_unique<DXFFlipEvent>(); break;
    case Magic::DXFRotateEvent: event = std::make_unique<DXFRotateEvent>(); break;
    case Magic::DXFCreateBoardEvent: event = std::make_unique<DXFCreateBoardEvent>(); break;
    case Magic::DXFDeleteBoardEvent: event = std::make_unique<DXFDeleteBoardEvent>(); break;
    case Magic::DXFResizeBoardEvent: event = std::make_unique<DXFResizeBoardEvent>(); break;
    case Magic::DXFReparentItemEvent: event = std::make_unique<DXFReparentItemEvent>(); break;
    case Magic::DXFCreateShapeEvent: event = std::make_unique<DXFCreateShapeEvent>(); break;
    case Magic::DXFDeleteShapeEvent: event = std::make_unique<DXFDeleteShapeEvent>(); break;
    case Magic::DXFCreateGroupEvent: event = std::make_unique<DXFCreateGroupEvent>(); break;
    case Magic::DXFDeleteGroupEvent: event = std::make_unique<DXFDeleteGroupEvent>(); break;
    case Magic::DXFScaleEvent: event = std::make_unique<DXFScaleEvent>(); break;
    case Magic::DXFChangeUnitsEvent: event = std::make_unique<DXFChangeUnitsEvent>(); break;
    case Magic::DXFSelectionEvent: event = std::make_unique<DXFSelectionEvent>(); break;
    case Magic::DXFDummyEvent: event = std::make_unique<DXFDummyEvent>(); break;
    default:
        qWarning("DXFUndoEventLoader::load() Unhandled magic %x", unsigned(magic));
        corrupt(f, "undo event kind");
        return nullptr;
    }
    // The event is registered before its body is read, just as save writes its tag before the
    // body. If this fails, the unique_ptr frees the event.
    int id = 0;
    if (!f->setTag(magic, event.get(), id))
        return nullptr;
    if (!event->load(f)) {
        // The items it read belong to the history's loose list; the tag
        // keeps naming the event until the stream closes.
        if (auto* life = dynamic_cast<DXFLifeEvent*>(event.get()))
            life->forget();
        f->own(std::shared_ptr<DXFUndoEvent>(event.release()));
        return nullptr;
    }
    return event.release();
}

// --- Bodies ----------------------------------------------------------------------

unsigned short DXFMoveEvent::magic() const { return Magic::DXFMoveEvent; }

// The distances are those of the redo, and execUndo negates them: a move by (5, -2) is undone by
// (-5, 2).
bool DXFMoveEvent::saveBody(Fio* f) const { return _item->save(f) && f->writeFloat(_dx) && f->writeFloat(_dy); }

bool DXFMoveEvent::loadBody(Fio* f, unsigned short)
{
    // The chain stops at the first field that fails. The event may then be half filled, but the
    // loader never hands it to the history.
    return (_item = readItem<DXFModelItem>(f)) && f->readFloat(_dx) && f->readFloat(_dy);
}

unsigned short DXFFlipEvent::magic() const { return Magic::DXFFlipEvent; }
// Only this kind raises its version; the others keep the base's 1.
unsigned short DXFFlipEvent::version() const { return MagicVersion::DXFFlipEvent; }

bool DXFFlipEvent::saveBody(Fio* f) const
{
    return _item->save(f) && f->writeFloat(_position) && f->writeInt(int(_axis));
}

bool DXFFlipEvent::loadBody(Fio* f, unsigned short version)
{
    if (!(_item = readItem<DXFModelItem>(f)) || !f->readFloat(_position))
        return false;
    // The first version mirrored across vertical lines only.
    int axis = 0;
    // A version 1 record has no axis field, so axis keeps its 0. Reading one anyway would swallow
    // the start of whatever follows.
    if (version >= 2 && !f->readInt(axis))
        return false;
    // The number is checked before the cast, so _axis only takes one of the two named values.
    if (axis != DoublePoint::AxisX && axis != DoublePoint::AxisY)
        return corrupt(f, "mirror axis");
    _axis = DoublePoint::Axis(axis);
    return true;
}

unsigned short DXFRotateEvent::magic() const { return Magic::DXFRotateEvent; }

bool DXFRotateEvent::saveBody(Fio* f) const
{
    return _item->save(f) && f->writeFloat(_centre.x) && f->writeFloat(_centre.y) && f->writeFloat(_angle);
}

bool DXFRotateEvent::loadBody(Fio* f, unsigned short)
{
    return (_item = readItem<DXFModelItem>(f)) && f->readFloat(_centre.x) && f->readFloat(_centre.y)
        && f->readFloat(_angle);
}

// The model comes before the item, as loadBody expects. Whether the event creates or deletes is
// not stored: the kind's magic selects the class, and its constructor sets _creates.
bool DXFLifeEvent::saveBody(Fio* f) const { return _model && _model->save(f) && _item->save(f); }

bool DXFLifeEvent::loadBody(Fio* f, unsigned short)
{
    // loadItem is virtual, so each kind accepts only its own class of item while the order of the
    // fields stays shared.
    return (_model = readModel(f)) && (_item = loadItem(f));
}

unsigned short DXFCreateShapeEvent::magic() const { return Magic::DXFCreateShapeEvent; }
// The class given to readItem is the check: a group named in this record fails with "history item
// kind". The other loadItem overrides work the same way.
DXFModelItem* DXFCreateShapeEvent::loadItem(Fio* f) { return readItem<DXFShape>(f); }
unsigned short DXFDeleteShapeEvent::magic() const { return Magic::DXFDeleteShapeEvent; }
DXFModelItem* DXFDeleteShapeEvent::loadItem(Fio* f) { return readItem<DXFShape>(f); }
unsigned short DXFCreateGroupEvent::magic() const { return Magic::DXFCreateGroupEvent; }
DXFModelItem* DXFCreateGroupEvent::loadItem(Fio* f) { return readItem<DXFGroup>(f); }
unsigned short DXFDeleteGroupEvent::magic() const { return Magic::DXFDeleteGroupEvent; }
DXFModelItem* DXFDeleteGroupEvent::loadItem(Fio* f) { return readItem<DXFGroup>(f); }
unsigned short DXFCreateBoardEvent::magic() const { return Magic::DXFCreateBoardEvent; }
DXFModelItem* DXFCreateBoardEvent::loadItem(Fio* f) { return readItem<DXFBoard>(f); }
unsigned short DXFDeleteBoardEvent::magic() const { return Magic::DXFDeleteBoardEvent; }
DXFModelItem* DXFDeleteBoardEvent::loadItem(Fio* f) { return readItem<DXFBoard>(f); }

bool DXFDeleteBoardEvent::saveBody(Fio* f) const { return DXFLifeEvent::saveBody(f) && f->writeInt(int(_index)); }

bool DXFDeleteBoardEvent::loadBody(Fio* f, unsigned short version)
{
    int index = 0;
    // The shared life fields come first, as in saveBody. The index passes through a signed int in
    // both directions.
    if (!DXFLifeEvent::loadBody(f, version) || !f->readInt(index))
        return false;
    _index = unsigned(index);
    return true;
}

unsigned short DXFResizeBoardEvent::magic() const { return Magic::DXFResizeBoardEvent; }

// Both rectangles are stored whole, though apply() uses only their size: one from 10 to 110 across
// and 20 to 70 down resizes the board to 100 by 50.
bool DXFResizeBoardEvent::saveBody(Fio* f) const { return _board->save(f) && writeRect(f, _old) && writeRect(f, _new); }

bool DXFResizeBoardEvent::loadBody(Fio* f, unsigned short)
{
    return (_board = readItem<DXFBoard>(f)) && readRect(f, _old) && readRect(f, _new);
}

unsigned short DXFReparentItemEvent::magic() const { return Magic::DXFReparentItemEvent; }

bool DXFReparentItemEvent::saveBody(Fio* f) const
{
    return _model && _model->save(f) && _item->save(f) && _old->save(f) && _new->save(f);
}

bool DXFReparentItemEvent::loadBody(Fio* f, unsigned short)
{
    // The item is read as the general class and narrowed by the check below, because shapes and
    // groups are both allowed.
    if (!(_model = readModel(f)) || !(_item = readItem<DXFModelItem>(f)))
        return false;
    // Only shapes and groups change containers.
    if (!DXFModelInfo::isShapeOrGroup(_item))
        return corrupt(f, "moved item kind");
    // Old comes before new; swapping them would turn undo and redo around. Whether the item and
    // both containers are in the tree at this event is checked later, by DXFModel::historyAgrees.
    return (_old = readItem<DXFContainer>(f)) && (_new = readItem<DXFContainer>(f));
}

unsigned short DXFScaleEvent::magic() const { return Magic::DXFScaleEvent; }

bool DXFScaleEvent::saveBody(Fio* f) const { return _model && _model->save(f) && f->writeFloat(_factor); }

bool DXFScaleEvent::loadBody(Fio* f, unsigned short)
{
    // The test below needs both halves: NaN does not compare equal to 0 and is caught only by
    // isfinite.
    if (!(_model = readModel(f)) || !f->readFloat(_factor))
        return false;
    // Its undo divides by the factor.
    if (_factor == 0.0 || !std::isfinite(_factor))
        return corrupt(f, "scale factor");
    return true;
}

unsigned short DXFChangeUnitsEvent::magic() const { return Magic::DXFChangeUnitsEvent; }

bool DXFChangeUnitsEvent::saveBody(Fio* f) const
{
    return _model && _model->save(f) && f->writeInt(_old) && f->writeInt(_new);
}

bool DXFChangeUnitsEvent::loadBody(Fio* f, unsigned short)
{
    return (_model = readModel(f)) && f->readInt(_old) && f->readInt(_new);
}

unsigned short DXFSelectionEvent::magic() const { return Magic::DXFSelectionEvent; }

bool DXFSelectionEvent::saveBody(Fio* f) const
{
    return _item->save(f) && f->writeInt(_old ? 1 : 0) && f->writeInt(_new ? 1 : 0);
}

bool DXFSelectionEvent::loadBody(Fio* f, unsigned short)
{
    return (_item = readItem<DXFModelItem>(f)) && readFlag(f, _old) && readFlag(f, _new);
}

// The body is empty but the frame is still written, so the event keeps its place in the count and
// its endsStep flag.
unsigned short DXFDummyEvent::magic() const { return Magic::DXFDummyEvent; }

// --- The history -----------------------------------------------------------------

bool DXFUndo::save(Fio* f) const
{
    bool written = false;
    if (!f->writeMagic(Magic::DXFUndo, 1) || !f->writeTag(Magic::DXFUndo, this, written))
        return false;
    if (written)
        return true;
    if (!f->writeInt(_cursor) || !f->writeInt(int(_state)) || !f->writeInt(int(_events.size())))
        return false;
    // List order is replay order, and the cursor counts along it, so the events must be written
    // first to last.
    for (const DXFUndoEvent* event : _events)
        if (!event->save(f))
            return false;
    return true;
}

void DXFUndo::discard(DXFUndo* undo)
{
    // DXFModel::load passes null when it fails before it has a history.
    if (!undo)
        return;
    // A forgotten item makes owns() false, so the delete below frees the events but no items.
    // Those are left to whoever read them.
    for (DXFUndoEvent* event : std::as_const(undo->_events))
        if (auto* life = dynamic_cast<DXFLifeEvent*>(event))
            life->forget();
    delete undo;
}

DXFUndo* DXFUndo::load(Fio* f, QList<DXFModelItem*>* loose)
{
    if (!f->readVerifyMagic(Magic::DXFUndo, 1))
        return nullptr;
    void* earlier = nullptr;
    if (!f->readTag(Magic::DXFUndo, earlier))
        return nullptr;
    if (earlier) {
        // One history belongs to one workspace.
        corrupt(f, "history listed twice");
        return nullptr;
    }
    // The state is read to get past its field; the value kept is worked out from the cursor at the
    // end.
    int cursor = 0, state = 0, count = 0;
    // Every event record takes at least eight bytes.
    if (!f->readInt(cursor) || !f->readInt(state) || !f->readInt(count) || !f->checkCount(count, 8))
        return nullptr;
    auto* undo = new DXFUndo;
    int id = 0;
    // Without a tag the stream does not know the history, so it can simply be deleted. From here
    // on the tag names it, and failures go through fail(), which hands it to the stream instead.
    if (!f->setTag(Magic::DXFUndo, undo, id)) {
        delete undo;
        return nullptr;
    }
    QList<DXFModelItem*> own;
    // When the caller gives a list, own stays empty and fail() frees no loose items: the caller
    // does that, as DXFModel::load does in its own fail.
    QList<DXFModelItem*>* items = loose ? loose : &own;
    auto fail = [&]() -> DXFUndo* {
        // The events must forget their items before the stream takes the history. Otherwise an
        // item could be freed by its event and again through the list that holds it.
        for (DXFUndoEvent* event : std::as_const(undo->_events))
            if (auto* life = dynamic_cast<DXFLifeEvent*>(event))
                life->forget();
        f->own(std::shared_ptr<DXFUndo>(undo));
        for (DXFModelItem* item : std::as_const(own))
            f->own(std::shared_ptr<DXFModelItem>(item));
        return nullptr;
    };
    {
        DXFModelItemLoader::LooseItems scope(items);
        for (int i = 0; i < count; ++i) {
            DXFUndoEvent* event = DXFUndoEventLoader::load(f);
            if (!event)
                return fail();
            // Added straight to the list, because append() would move the cursor and emit
            // stateChanged for each event.
            undo->_events.append(event);
        }
    }
    // Events before the cursor are in force, the others undone: a history
    // that says otherwise would replay steps twice and free items twice.
    // The cursor stands between steps.
    if (cursor < 0 || cursor > count || (cursor > 0 && cursor < count && !undo->_events.at(cursor - 1)->endsStep)) {
        corrupt(f, "history cursor");
        return fail();
    }
    // With the cursor at 2 of 3 events, the flags must read false, false, true. owns() depends on
    // the flag, so the check below on held items relies on this one.
    for (int i = 0; i < count; ++i)
        if (undo->_events.at(i)->undone != (i >= cursor)) {
            corrupt(f, "undone flag");
            return fail();
        }
    if (!loose) {
        // Read on its own, the history must hold every item it read in full
        // through exactly one event.
        QSet<DXFModelItem*> held;
        // The holders are undone creations and deletions in force. An item that was not read in
        // full here, or that has a holder already, fails.
        for (DXFUndoEvent* event : std::as_const(undo->_events))
            if (auto* life = dynamic_cast<DXFLifeEvent*>(event); life && life->owns()) {
                if (!own.contains(life->item()) || held.contains(life->item())) {
                    corrupt(f, "history item held twice");
                    return fail();
                }
                held.insert(life->item());
            }
        // The held items are distinct and all in own, so equal sizes mean the two sets are the
        // same. An item read in full by a move event and held by no life event leaves held one
        // short.
        if (held.size() != own.size()) {
            corrupt(f, "history item held by nothing");
            return fail();
        }
    }
    // Set only after every check; until then the cursor is 0. Assigning the state directly, not
    // through updateState(), emits no signal during the read.
    undo->_cursor = cursor;
    undo->_state = stateFor(cursor, count);
    return undo;
}

} // namespace dxf
