#pragma once
// What a library item needs of the collection that stores it: reading the
// item's detail blob on demand and writing one field of its row. The
// pattern library's Collection implements this; items hold only this
// interface, so reliefs build and run without the library.
#include "foundation/messages/Notice.h"

#include <QString>

class CollectionItem;

class ItemStore
{
public:
    virtual ~ItemStore() = default;
    // Reads the item's detail blob and hands it to the item's loadDetail;
    // the readers' questions take `answers`, and what they raised is added
    // to *notices when given.
    virtual bool loadDetail(CollectionItem* item, const Answers& answers, Notices* notices) = 0;
    // Writes value into one field ("CategoryID", "Name", "Desc") of the
    // item's row. The value is data, never statement text.
    virtual bool setItemField(int id, const QString& field, const QString& value) = 0;
};
