#pragma once
// Base of everything the pattern library stores: relief patterns and
// surfaces. It carries the fields of the library row an item came from and the
// interface through which the library writes an item into, and reads it back
// from, the two blobs of its row (a header read when browsing, and a detail
// read only when the full data is needed).
#include "foundation/messages/Notice.h"

#include <QDateTime>
#include <QImage>
#include <QString>

class ItemStore;
class Fio;

class CollectionItem
{
public:
    CollectionItem();
    CollectionItem(const CollectionItem& other) = default;
    CollectionItem& operator=(const CollectionItem& other) = default;
    virtual ~CollectionItem() = default;

    // The kind text ("Pattern", "Contour", "Texture", "Material", ...).
    virtual const char* itemType() const = 0;
    virtual QImage itemThumb() const { return QImage(); }
    // Writes the header part to header and the detail part to detail.
    virtual bool save(Fio* header, Fio* detail) const = 0;
    virtual bool loadHeader(Fio* f) = 0;
    virtual bool loadDetail(Fio* f) = 0;
    virtual bool unloadDetail() = 0;

    bool itemIsA(const char* type) const;
    bool itemIsPattern() const { return itemIsA("Pattern"); }
    bool itemIsContour() const { return itemIsA("Contour"); }
    bool itemIsTexture() const { return itemIsA("Texture"); }
    bool itemIsMaterial() const { return itemIsA("Material"); }
    bool itemIsSurface() const { return itemIsContour() || itemIsTexture() || itemIsMaterial(); }

    // A new item owned by the caller: a pattern sharing this pattern's data,
    // or a copy of a surface; null for any other kind.
    virtual CollectionItem* itemClone() const { return nullptr; }
    // Items are equal when they are of one kind and that kind's own rule
    // (sameItem) says so.
    bool operator==(const CollectionItem& other) const;

    // Reads the detail from the item's collection: the questions its readers
    // meet take `answers` (else their defaults), and what they raised,
    // questions included, is added to *notices when given.
    bool itemLoadDetail(const Answers& answers = Answers(), Notices* notices = nullptr);
    bool itemUnloadDetail() { return unloadDetail(); }

    // The collection the item's row lives in; null for a free item.
    ItemStore* collection() const { return itemCollection; }
    void setCollection(ItemStore* c) { itemCollection = c; }
    int id() const { return itemId; }
    void setId(int id) { itemId = id; }
    int itemCategory() const { return itemCat; }
    const QString& name() const { return itemName; }
    const QString& description() const { return itemDesc; }
    const QDateTime& dateCreated() const { return itemDateCreated; }
    const QDateTime& dateChanged() const { return itemDateChanged; }

    void setItemCat(int cat);
    void setItemName(const QString& name, bool store = true);
    void setItemDesc(const QString& desc);
    void setItemDateCreated(const QDateTime& d) { itemDateCreated = d; }
    void setItemDateChanged(const QDateTime& d) { itemDateChanged = d; }

    ItemStore* itemCollection = nullptr;
    int itemId = 0;
    int itemCat = 0;
    QString itemName;
    QString itemDesc;
    QDateTime itemDateCreated;
    QDateTime itemDateChanged;
    bool readOnly = true;

protected:
    // Whether this item equals other, an item of the same kind; no item of a
    // kind without a rule of its own equals another.
    virtual bool sameItem(const CollectionItem& other) const
    {
        (void)other;
        return false;
    }

private:
    bool storeField(const char* field, const QString& value);
};
