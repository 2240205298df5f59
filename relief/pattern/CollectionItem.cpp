/*
 * Keeps an item's fields in memory in step with its library row and compares items by kind. A
 * setter changes the member first, then hands the new text to the collection through storeField. A
 * free item, whose collection is null, changes in memory only.
 */
#include "relief/pattern/CollectionItem.h"

#include "relief/pattern/ItemStore.h"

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

bool CollectionItem::operator==(const CollectionItem& other) const
{
    const char* a = itemType();
    const char* b = other.itemType();
    // A null kind equals nothing, not even itself, so sameItem is only called with two items of
    // one kind.
    if (!a || !b || std::strcmp(a, b) != 0)
        return false;
    return sameItem(other);
}

bool CollectionItem::itemLoadDetail(const Answers& answers, Notices* notices)
{
    return itemCollection && itemCollection->loadDetail(this, answers, notices);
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
    // An unchanged name returns before the store step, whatever store says.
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
