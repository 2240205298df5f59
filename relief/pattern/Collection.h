#pragma once
// What library items need of the pattern library that stores them. The
// library implements these; items only hold pointers to them, so reliefs
// build and run without it.
#include <QString>

class CollectionItem;

class CollectionDB
{
public:
    virtual ~CollectionDB() = default;
    // Writes value into one field of the row with that id. The value is data,
    // never statement text: implementations bind it as a parameter, and take
    // table and field only from their own fixed list of names.
    virtual bool setFieldByID(int id, const QString& table, const QString& field,
                              const QString& value) = 0;
};

class Collection
{
public:
    virtual ~Collection() = default;
    // Reads the item's detail blob and hands it to the item's loadDetail;
    // false when the blob is empty or null.
    virtual bool loadDetail(CollectionItem* item) = 0;
    // The database the collection's rows live in.
    virtual CollectionDB* db() const = 0;
};
