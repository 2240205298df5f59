#pragma once
// One open collection file of the pattern library: its categories, items
// and tags, the live library items (patterns and surfaces) its Item rows
// stand for, and filling a collection from a folder tree of pattern and
// surface files. Collections are opened for a task and closed after it;
// every change goes to the file at once.
//
// Listing reads only an item's header blob (name, thumbnail); the detail
// blob, which holds the bulk of the data, is read by loadDetail when the
// item is really used. Rows read once are served from the caches until an
// operation of this class changes them.
#include "library/db/CollectionDB.h"
#include "relief/pattern/ItemStore.h"

#include <QMap>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class CollectionItem;

class Collection : public ItemStore
{
public:
    struct Cat
    {
        int id = 0;
        int parent = 0;
        QString name;
    };
    struct NameValue
    {
        QString name;
        QString value;
    };

    // Opens the file at url; null on failure, with the reason (naming the
    // file) in *error. With create a missing or empty file is made with the
    // root category; an existing file is never changed by opening it. A
    // file that is no collection (another database, or no database at all)
    // is refused. readOnly opens for reading only: its items are
    // read-only and every write fails.
    static Collection* open(const QUrl& url, bool create, QString* error = nullptr, bool readOnly = false);
    static Collection* open(const QString& path, bool create, QString* error = nullptr, bool readOnly = false)
    {
        return open(QUrl::fromLocalFile(path), create, error, readOnly);
    }
    // The same, telling why it failed (busy, damaged, no database) and
    // waiting at most busyTimeout ms for another program's lock. A file
    // the user may not write is opened for reading only (see
    // writeProtected).
    static Collection* open(const QUrl& url, bool create, QString* error, bool readOnly, library::DbFault* fault,
                            int busyTimeout = 5000);
    // The message for a collection file that failed with that fault.
    static QString faultText(const QString& path, library::DbFault fault, const QString& reason);
    // Drops one reference; the last one deletes the collection with the
    // items it handed out.
    void close();

    const QUrl& url() const { return m_url; }
    QString path() const { return m_url.toLocalFile(); }
    const QString& name() const { return m_name; }
    const QString& desc() const { return m_desc; }
    void setURL(const QUrl& url) { m_url = url; }
    void setName(const QString& name) { m_name = name; }
    void setDesc(const QString& desc) { m_desc = desc; }
    bool readOnly() const { return m_db.readOnly(); }
    // Opened for reading only because the file may not be written.
    bool writeProtected() const { return m_writeProtected; }
    // Why the last operation failed, naming the file; empty when it did not.
    QString lastError() const;
    library::CollectionDB* db() { return &m_db; }

    // IDs in ascending order.
    QList<int> categoryList();
    // The categories under parent; for 0 this includes the root itself.
    QList<int> categoryList(int parent);
    QList<int> itemList();
    QList<int> itemList(int category);
    // The items whose Type is that text ("Material", "Pattern", ...).
    QList<int> itemListOfType(const QString& type);
    QList<int> tagList();

    int addCategory(int parent, const QString& name);
    // Deletes the row only: its items and sub-categories stay. As with
    // items, a category row this collection read is deleted only while it
    // still holds the name it read.
    bool deleteCategory(int id);
    bool setCatParent(int id, int parent);
    bool setCatName(int id, const QString& name);
    // The same only while the row still holds the name a list showed
    // (`listed`): another program may have deleted the category and reused
    // its ID. False otherwise, lastError() saying that it is gone.
    bool setCatParent(int id, int parent, const QString& listed);
    bool setCatName(int id, const QString& name, const QString& listed);
    // The cached row; null when there is none. Valid until the row is
    // changed through this collection or the collection is deleted.
    const Cat* findCat(int id);
    int catParent(int id);
    QString catName(int id);

    // What tells a row apart from a later one under the same ID: its name
    // and its creation date as stored (text or null).
    struct RowStamp
    {
        QString name;
        QVariant created;
        bool operator==(const RowStamp& o) const
        {
            return name == o.name && created.isNull() == o.created.isNull()
                && created.toString() == o.created.toString();
        }
    };

    // The item of the row, owned by this collection; null when there is no
    // row or its type is not one the library reads.
    CollectionItem* item(int id);
    // The same, only while the row is still the one a list showed (`listed`,
    // from stampOf when it was listed): IDs are reused, so a list older than
    // the file may show an item another program deleted since and whose ID
    // now holds another item. Null otherwise, lastError() saying that the
    // item is gone or was replaced.
    CollectionItem* item(int id, const RowStamp& listed);
    // The stamp of the row of `id` as this collection last read or wrote
    // it; none when it has not.
    std::optional<RowStamp> stampOf(int id) const
    {
        auto it = m_stamps.constFind(id);
        return it == m_stamps.constEnd() ? std::nullopt : std::optional<RowStamp>(*it);
    }
    // The first item of that name in that category.
    CollectionItem* item(const QString& name, int category);
    // The item of that name with the largest ID, in any category.
    CollectionItem* item(const QString& name);
    // Stores a new row (the next free ID) and takes the item over; the new
    // ID, or 0 on failure (the item then stays the caller's).
    int addItem(CollectionItem* item, int category);
    // Stores the item under its name in the category in place of every
    // item of that name there, in one step: either those rows are gone and
    // the new one is stored (its ID returned), or, on any failure, the file
    // is as it was and 0 is returned (the item then stays the caller's).
    // The rows are found inside the write, so another writer's changes in
    // between are neither lost nor doubled.
    int replaceItem(CollectionItem* item, int category);
    // Rewrites the row of the item's ID. When the collection holds another
    // object for that ID, that object takes the new value, so pointers
    // handed out stay valid.
    //
    // Changes and deletions by ID act on the row this collection last read
    // or wrote under that ID, never on another: IDs are reused (the next
    // one is the largest plus one), so another program sharing the file may
    // have deleted that row and stored a new item under the same ID. Such a
    // row is left alone, the call fails and lastError() says so. A row this
    // collection has not read yet is taken as it is.
    bool updateItem(CollectionItem* item);
    bool renameItem(int id, const QString& name);
    // A digest of everything the item's row stores (type, header, detail,
    // name): equal digests, equal items. Empty when the row does not read.
    QString itemDigest(int id);
    bool deleteItem(int id);
    // Deletes the row of that ID only while it still holds an item of that
    // name (a list showing `name` under `id` may be older than the file).
    bool deleteItem(int id, const QString& name);
    // Deletes the items of that category (not of its sub-categories).
    bool deleteItembyCategory(int category);
    // Deletes the category with its items and its sub-categories' (never
    // the root).
    void deleteBranch(int id);

    void setTag(const QString& name, const QString& value);
    NameValue getTag(int id);
    // The value of the newest row of that name; null when none.
    QString getTag(const QString& name);

    // Adds the folder tree's ".ptn" and ".mps" files as items, and its
    // sub-folders as categories, breadth first; false when the folder does
    // not exist. Folders reached twice (links) are read once.
    bool populate(const QString& folder);

    // ItemStore
    bool loadDetail(CollectionItem* item, const Answers& answers = Answers(), Notices* notices = nullptr) override;
    bool setItemField(int id, const QString& field, const QString& value) override;

    // The collection an item's row lives in, or null.
    static Collection* of(const CollectionItem* item);

private:
    Collection() = default;
    ~Collection() override;
    bool blobs(const CollectionItem* item, bool adding, QString* header, QString* detail) const;
    // addItem, or with replacing replaceItem.
    int storeItem(CollectionItem* item, int category, bool replacing);
    // Inserts the item's row under the next free ID, inside the caller's
    // write transaction; the ID, or 0.
    int insertItem(CollectionItem* item, int category, const QString& header, const QString& detail);
    void adopt(CollectionItem* item, int id, int category);
    void dropItem(int id);
    // What picks the row of `id`: the ID, and the name and creation date
    // the row held when this collection last read or wrote it.
    QMap<QString, QVariant> rowOf(int id) const;
    // A change or deletion by rowOf(id) that met no row: says why.
    bool notThere(int id, const QString& name);
    // A write into a collection opened for reading only: says so (true).
    bool refusedReadOnly();
    bool setCatField(int id, const QString& listed, const QString& field, const QVariant& value);

    QUrl m_url;
    QString m_name;
    QString m_desc;
    int m_refCount = 1;
    bool m_writeProtected = false;
    QString m_error; // set by this class; the database's own otherwise
    library::CollectionDB m_db;
    QMap<int, Cat> m_catCache;
    QMap<int, CollectionItem*> m_itemCache;
    QMap<int, RowStamp> m_stamps;
};

// Closes a collection when it goes out of scope.
struct CollectionCloser
{
    void operator()(Collection* c) const
    {
        if (c)
            c->close();
    }
};
using CollectionRef = std::unique_ptr<Collection, CollectionCloser>;
