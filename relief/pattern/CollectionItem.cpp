#include "relief/pattern/CollectionItem.h"

#include "relief/pattern/ItemStore.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Surface.h"

#include <cstring>

CollectionItem::CollectionItem()
    : itemDateCreated(QDateTime::currentDateTime())
{
}

bool CollectionItem::itemIsA(const char* type) const
{
    const char* mine = itemType();
    return mine && type && std::strcmp(mine, type) == 0;
}

CollectionItem* CollectionItem::itemClone() const
{
    if (itemIsPattern())
        return new Pattern(static_cast<const Pattern&>(*this));
    if (const auto* surface = dynamic_cast<const Surface*>(this))
        return surface->clone(nullptr);
    return nullptr;
}

bool CollectionItem::operator==(const CollectionItem& other) const
{
    const char* a = itemType();
    const char* b = other.itemType();
    if (!a || !b || std::strcmp(a, b) != 0)
        return false;
    if (itemIsPattern())
        return static_cast<const Pattern&>(*this).data == static_cast<const Pattern&>(other).data;
    // Surfaces compare by their own (virtual) rule, so that a browser can
    // find the library row of a surface it was handed.
    const auto* mine = dynamic_cast<const Surface*>(this);
    const auto* theirs = dynamic_cast<const Surface*>(&other);
    return mine && theirs && *mine == *theirs;
}

bool CollectionItem::itemLoadDetail()
{
    return itemCollection && itemCollection->loadDetail(this);
}

bool CollectionItem::storeField(const char* field, const QString& value)
{
    return itemCollection && itemCollection->setItemField(itemId, QString::fromLatin1(field), value);
}

void CollectionItem::setItemCat(int cat)
{
    if (cat == itemCat)
        return;
    itemCat = cat;
    storeField("CategoryID", QString::number(cat));
}

void CollectionItem::setItemName(const QString& name, bool store)
{
    if (name == itemName)
        return;
    itemName = name;
    if (store)
        storeField("Name", name);
}

void CollectionItem::setItemDesc(const QString& desc)
{
    if (desc == itemDesc)
        return;
    itemDesc = desc;
    storeField("Desc", desc);
}
