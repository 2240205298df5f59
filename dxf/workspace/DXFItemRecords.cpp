// The records of workspace items: every item writes a head and an "MI"
// part, containers a "CN" part with their children, boards and lists an
// "RI" part, and each class its own closing part.
#include "dxf/workspace/DXFModelItem.h"

#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"

#include <QtDebug>

#include <memory>

namespace dxf {

namespace {

// The key under which every item is known to the stream's tag table. The
// bytes hold only tag numbers, so the key is ours to choose: one shared by
// all items keeps a reference from naming an entity (the list and the line
// share the letters "LI") or anything else that is not an item.
constexpr unsigned short itemKey = Magic::DXFModelItem;

bool corrupt(Fio* f, const char* what)
{
    f->setError(QString::fromLatin1(badMagic) + QStringLiteral(" (") + QLatin1String(what) + QStringLiteral(")"));
    return false;
}

bool writeBox(Fio* f, const DoubleRect& r)
{
    return f->writeFloat(r._left) && f->writeFloat(r._top) && f->writeFloat(r._right) && f->writeFloat(r._bottom);
}

// Whether the item is the container or one of its ancestors.
bool isSelfOrAncestor(const DXFModelItem* item, const DXFContainer* container)
{
    for (const DXFModelItem* p = container; p; p = p->_parent)
        if (p == item)
            return true;
    return false;
}

} // namespace

// --- writing -------------------------------------------------------------------

bool DXFModelItem::save(Fio* f, unsigned short magic, unsigned short version, bool* written) const
{
    *written = false;
    if (!f->writeMagic(magic, version) || !f->writeTag(itemKey, static_cast<const DXFModelItem*>(this), *written))
        return false;
    if (*written)
        return true;
    if (!f->writeMagic(Magic::DXFModelItem, 1) || !f->writeString(_name) || !f->writeInt(_selected ? 1 : 0)
        || !f->writeInt(_enabled ? 1 : 0) || !f->writeInt(_parent ? 1 : 0))
        return false;
    return !_parent || _parent->save(f);
}

bool DXFContainer::save(Fio* f, unsigned short magic, unsigned short version, bool* written) const
{
    if (!DXFModelItem::save(f, magic, version, written))
        return false;
    if (*written)
        return true;
    if (!f->writeMagic(Magic::DXFContainer, 1) || !writeBox(f, _boundingBox) || !f->writeInt(int(_childList.size())))
        return false;
    for (const DXFModelItem* child : _childList)
        if (!child->save(f))
            return false;
    return true;
}

bool DXFContainer::save(Fio* f) const
{
    bool written = false;
    return save(f, Magic::DXFContainer, 1, &written);
}

bool DXFRootItem::save(Fio* f, unsigned short magic, unsigned short version, bool* written) const
{
    if (!DXFContainer::save(f, magic, version, written))
        return false;
    return *written || f->writeMagic(Magic::DXFRootItem, 1);
}

bool DXFRootItem::save(Fio* f) const
{
    bool written = false;
    return save(f, Magic::DXFRootItem, 1, &written);
}

bool DXFList::save(Fio* f, unsigned short magic, unsigned short version, bool* written) const
{
    if (!DXFRootItem::save(f, magic, version, written))
        return false;
    return *written || f->writeMagic(Magic::DXFList, 1);
}

bool DXFList::save(Fio* f) const
{
    bool written = false;
    return save(f, Magic::DXFList, 1, &written);
}

bool DXFBoard::save(Fio* f, unsigned short magic, unsigned short version, bool* written) const
{
    if (!DXFRootItem::save(f, magic, version, written))
        return false;
    return *written || (f->writeMagic(Magic::DXFBoard, 1) && f->writeFloat(_marginX) && f->writeFloat(_marginY));
}

bool DXFBoard::save(Fio* f) const
{
    bool written = false;
    return save(f, Magic::DXFBoard, 1, &written);
}

bool DXFGroup::save(Fio* f, unsigned short magic, unsigned short version, bool* written) const
{
    if (!DXFContainer::save(f, magic, version, written))
        return false;
    return *written || f->writeMagic(Magic::DXFGroup, 1);
}

bool DXFGroup::save(Fio* f) const
{
    bool written = false;
    return save(f, Magic::DXFGroup, 1, &written);
}

bool DXFShape::save(Fio* f, unsigned short magic, unsigned short version, bool* written) const
{
    if (!DXFModelItem::save(f, magic, version, written))
        return false;
    if (*written)
        return true;
    if (!f->writeMagic(Magic::DXFShape, 1) || !f->writeInt(_closed ? 1 : 0) || !f->writeInt(int(_entityList.size())))
        return false;
    for (const DXFEntity* e : _entityList)
        if (!e->save(f))
            return false;
    return true;
}

bool DXFShape::save(Fio* f) const
{
    bool written = false;
    return save(f, Magic::DXFShape, 1, &written);
}

// --- reading -------------------------------------------------------------------

bool DXFModelItem::load(Fio* f)
{
    if (!f->readVerifyMagic(Magic::DXFModelItem, 1))
        return false;
    int selected = 0, enabled = 0, hasParent = 0;
    if (!f->readString(_name) || !f->readInt(selected) || !f->readInt(enabled) || !f->readInt(hasParent))
        return false;
    _selected = selected != 0;
    _enabled = enabled != 0;
    if (!hasParent)
        return true;
    bool isNew = false;
    DXFModelItem* parent = DXFModelItemLoader::load(f, &isNew);
    if (!parent)
        return false;
    // The parent is named, not owned: it must have been read before (as
    // every writer of the tree does; only a history may hold containers of
    // its own), be a container, and not hang below this item (a loop of
    // parents never ends a walk up the tree).
    QList<DXFModelItem*>* loose = DXFModelItemLoader::looseItems();
    if (isNew) {
        if (!loose) {
            f->own(std::shared_ptr<DXFModelItem>(parent));
            return corrupt(f, "item parent");
        }
        loose->append(parent);
    }
    auto* container = qobject_cast<DXFContainer*>(parent);
    if (!container || isSelfOrAncestor(this, container))
        return corrupt(f, "item parent");
    _parent = container;
    return true;
}

bool DXFContainer::load(Fio* f)
{
    if (!DXFModelItem::load(f) || !f->readVerifyMagic(Magic::DXFContainer, 1))
        return false;
    int count = 0;
    if (!f->readFloat(_boundingBox._left) || !f->readFloat(_boundingBox._top) || !f->readFloat(_boundingBox._right)
        || !f->readFloat(_boundingBox._bottom) || !f->readInt(count) || !f->checkCount(count, 8))
        return false;
    for (int i = 0; i < count; ++i) {
        bool isNew = false;
        DXFModelItem* child = DXFModelItemLoader::load(f, &isNew);
        if (!child)
            return false;
        // A child is read in full inside its container, exactly once, and
        // names that container as its parent: anything else would put one
        // item into two containers or a container into itself.
        if (!isNew || (child->_parent && child->_parent != this) || isSelfOrAncestor(child, this)) {
            if (isNew)
                f->own(std::shared_ptr<DXFModelItem>(child));
            return corrupt(f, "container child");
        }
        insertChildItem(child, nullptr);
    }
    return true;
}

bool DXFRootItem::load(Fio* f) { return DXFContainer::load(f) && f->readVerifyMagic(Magic::DXFRootItem, 1); }

bool DXFList::load(Fio* f) { return DXFRootItem::load(f) && f->readVerifyMagic(Magic::DXFList, 1); }

bool DXFBoard::load(Fio* f)
{
    return DXFRootItem::load(f) && f->readVerifyMagic(Magic::DXFBoard, 1) && f->readFloat(_marginX)
        && f->readFloat(_marginY);
}

bool DXFGroup::load(Fio* f) { return DXFContainer::load(f) && f->readVerifyMagic(Magic::DXFGroup, 1); }

bool DXFShape::load(Fio* f)
{
    int closed = 0, count = 0;
    if (!DXFModelItem::load(f) || !f->readVerifyMagic(Magic::DXFShape, 1) || !f->readInt(closed)
        || !f->readInt(count) || !f->checkCount(count, 8))
        return false;
    // Every shape holds at least one entity.
    if (count < 1)
        return corrupt(f, "empty shape");
    _closed = closed != 0;
    for (int i = 0; i < count; ++i) {
        bool isNew = false;
        DXFEntity* e = DXFEntityLoader::load(f, &isNew);
        if (!e)
            return false;
        // The shape owns its entities: one read before belongs to something
        // else. Shapes hold only kinds that move, turn and cut.
        const E_DXF_ENTITY_TYPE type = e->_dxfEntityType;
        if (!isNew || type == E_DXF_ENTITY_TYPE_SPLINE || type == E_DXF_ENTITY_TYPE_POLYLINE) {
            if (isNew)
                f->own(std::shared_ptr<DXFEntity>(e));
            return corrupt(f, "shape entity");
        }
        _entityList.append(e);
    }
    return true;
}

namespace {
thread_local QList<DXFModelItem*>* s_looseItems = nullptr;
}

DXFModelItemLoader::LooseItems::LooseItems(QList<DXFModelItem*>* list) : _previous(s_looseItems)
{
    s_looseItems = list;
}

DXFModelItemLoader::LooseItems::~LooseItems() { s_looseItems = _previous; }

QList<DXFModelItem*>* DXFModelItemLoader::looseItems() { return s_looseItems; }

DXFModelItem* DXFModelItemLoader::load(Fio* f, bool* isNew)
{
    if (isNew)
        *isNew = false;
    // Records nest as deep as groups do; reading, selecting and deleting
    // walk that depth by recursion, so a record nested deeper than any
    // drawing needs is refused before it exhausts the stack.
    static thread_local int depth = 0;
    struct Nesting
    {
        Nesting() { ++depth; }
        ~Nesting() { --depth; }
    } nesting;
    if (depth > maxItemNesting) {
        corrupt(f, "items nested too deep");
        return nullptr;
    }
    unsigned short magic = 0, version = 0;
    if (!f->readMagic(magic, version))
        return nullptr;
    void* earlier = nullptr;
    if (!f->readTag(itemKey, earlier))
        return nullptr;
    if (earlier) {
        // A reference must name an item of the class its record says.
        auto* item = static_cast<DXFModelItem*>(earlier);
        const bool matches = (magic == Magic::DXFBoard && qobject_cast<DXFBoard*>(item))
            || (magic == Magic::DXFGroup && qobject_cast<DXFGroup*>(item))
            || (magic == Magic::DXFList && qobject_cast<DXFList*>(item))
            || (magic == Magic::DXFShape && qobject_cast<DXFShape*>(item));
        if (!matches) {
            corrupt(f, "item reference");
            return nullptr;
        }
        return item;
    }
    std::unique_ptr<DXFModelItem> item;
    switch (magic) {
    case Magic::DXFBoard: item = std::make_unique<DXFBoard>(nullptr, QString(), DoubleRect(), 0.0, 0.0); break;
    case Magic::DXFGroup: item = std::make_unique<DXFGroup>(nullptr, QString()); break;
    case Magic::DXFList: item = std::make_unique<DXFList>(nullptr, QString()); break;
    case Magic::DXFShape: item = std::make_unique<DXFShape>(QList<DXFEntity*>(), nullptr, QString()); break;
    default:
        qWarning("DXFModelItemLoader::load() Unhandled magic %x", unsigned(magic));
        corrupt(f, "item kind");
        return nullptr;
    }
    int id = 0;
    if (!f->setTag(itemKey, item.get(), id))
        return nullptr;
    if (!item->load(f)) {
        // The tag names the item until the stream closes: keep it alive with
        // the stream rather than leave the tag dangling.
        f->own(std::shared_ptr<DXFModelItem>(item.release()));
        return nullptr;
    }
    if (isNew)
        *isNew = true;
    return item.release();
}

} // namespace dxf
