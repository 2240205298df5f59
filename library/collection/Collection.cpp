/*
 * Keeps patterns, surfaces, categories and tags as rows of one database file and hands out items
 * as cached objects that it owns. open() checks the tables first; item() then builds an object
 * from its row's header, and loadDetail() reads the larger part on request. m_stamps remembers the
 * name and creation date of each row read or written, and rowOf() puts them into the conditions of
 * updateItem(), setItemField(), deleteItem() and loadDetail(), so that a row another program
 * stored under the same ID is not mistaken for the old one. lastError() prefers the collection's
 * own message to the database's.
 */
#include "library/collection/Collection.h"
#include "foundation/io/Fio.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Surface.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <deque>
#include <functional>

using library::Database;

namespace {

// open() takes a file for a collection only if it holds all three of these tables.
const QString kItem = QStringLiteral("Item");
const QString kCategory = QStringLiteral("Category");
const QString kTag = QStringLiteral("Tag");

// Gives an invalid date for empty text as well as for text that is not an ISO date; callers have
// to test isValid().
QDateTime readDate(const QVariant& v)
{
    const QString text = v.toString();
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODate);
}

// A new empty item of a row's type; null for a type the library does not
// read back.
CollectionItem* makeItem(const QString& type)
{
    if (type == QLatin1String("Pattern"))
        return new Pattern();
    for (Surface::Type t : {Surface::Contour, Surface::Texture, Surface::Material})
        if (type == QLatin1String(Surface::typeName(t)))
            return new Surface(t);
    return nullptr;
}

} // namespace

Collection* Collection::open(const QUrl& url, bool create, QString* error, bool readOnly)
{
    return open(url, create, error, readOnly, nullptr);
}

QString Collection::faultText(const QString& path, library::DbFault fault, const QString& reason)
{
    using library::DbFault;
    switch (fault) {
    case DbFault::Busy:
        return QObject::tr("%1: the collection is busy: another program is using it").arg(path);
    case DbFault::Damaged:
        return QObject::tr("%1: the collection is damaged (%2); the file was left as it is").arg(path, reason);
    case DbFault::NotDatabase:
        return QObject::tr("%1: not a collection file (%2)").arg(path, reason);
    case DbFault::ReadOnly:
        return QObject::tr("%1: the file is read-only: the collection can be used but not changed").arg(path);
    default:
        // Some reasons begin with the path already, and it must not appear twice in the message.
        return reason.startsWith(path) ? reason : path + QStringLiteral(": ") + reason;
    }
}

Collection* Collection::open(const QUrl& url, bool create, QString* error, bool readOnly, library::DbFault* fault,
                             int busyTimeout)
{
    using library::DbFault;
    auto* c = new Collection();
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    // Never try to write a file the user may not write: read it only.
    if (!readOnly && url.isLocalFile() && info.isFile() && info.size() > 0 && !info.isWritable()) {
        readOnly = true;
        c->m_writeProtected = true;
    }
    // Both settings come before openDB(), so that they apply to the opening itself.
    c->m_db.setReadOnly(readOnly);
    c->m_db.setBusyTimeout(busyTimeout);
    QString why;
    DbFault kind = DbFault::None;
    if (!c->m_db.openDB(url, create)) {
        why = c->m_db.lastError();
        // A failed opening for which the database names no fault is passed on as Other, because
        // None would tell the caller that all went well.
        kind = c->m_db.lastFault() == DbFault::None ? DbFault::Other : c->m_db.lastFault();
    } else {
        // A file of another kind is refused before any row is read.
        const QStringList tables = c->m_db.tables();
        // Asked before the table names are judged: a list that could not be read would look like a
        // file without library tables, and a busy file would be reported as not being a
        // collection.
        if (c->m_db.lastFault() != DbFault::None) {
            kind = c->m_db.lastFault();
            why = faultText(path, kind, c->m_db.lastError());
        } else if (!tables.contains(kCategory) || !tables.contains(kItem) || !tables.contains(kTag)) {
            kind = DbFault::NotDatabase;
            why = faultText(path, kind, QObject::tr("it holds no library tables"));
        }
    }
    if (fault)
        *fault = kind;
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        // The destructor closes the database, so a refused file is not kept open.
        delete c;
        return nullptr;
    }
    c->m_url = url;
    return c;
}

QString Collection::lastError() const
{
    // The collection's own message wins over the database's, so a method that sets m_error has to
    // clear it at its start or an old text would hide a newer fault.
    if (!m_error.isEmpty())
        return m_error;
    if (m_db.lastFault() == library::DbFault::None)
        return QString();
    return faultText(path(), m_db.lastFault(), m_db.lastError());
}

Collection::~Collection()
{
    // The cache owns its items, so pointers handed out by item() end with the collection.
    for (CollectionItem* i : std::as_const(m_itemCache))
        delete i;
    m_itemCache.clear();
    m_db.closeDB();
}

void Collection::close()
{
    // The last close() deletes the object, so a caller must not use its pointer after this call.
    if (--m_refCount <= 0)
        delete this;
}

Collection* Collection::of(const CollectionItem* item)
{
    // Null for no item, for an item in no collection and for one whose collection is of another
    // class.
    return item ? dynamic_cast<Collection*>(item->collection()) : nullptr;
}

QList<int> Collection::categoryList()
{
    return m_db.getIDList(kCategory);
}

QList<int> Collection::categoryList(int parent)
{
    return m_db.getCatIDbyParentID(parent);
}

QList<int> Collection::itemList()
{
    return m_db.getIDList(kItem);
}

QList<int> Collection::itemList(int category)
{
    return m_db.getItemIDbyCatID(category);
}

QList<int> Collection::itemListOfType(const QString& type)
{
    return m_db.findRecords(kItem, QStringLiteral("Type"), type);
}

QList<int> Collection::tagList()
{
    return m_db.getIDList(kTag);
}

int Collection::addCategory(int parent, const QString& name)
{
    // The next free ID is read and used inside one write: another writer
    // cannot take it in between.
    int id = 0;
    const bool stored = m_db.writeTransaction([&] {
        // IDs start at 1. That keeps 0 free for the root, which top-level categories have as their
        // parent, and for reporting failure. With 7 as the highest ID the new category gets 8.
        id = std::max(1, m_db.lastID(kCategory) + 1);
        return m_db.insert(kCategory, {{QStringLiteral("ID"), id}, {QStringLiteral("Parent"), parent},
                                       {QStringLiteral("Name"), name}});
    });
    return stored ? id : 0;
}

bool Collection::deleteCategory(int id)
{
    QMap<QString, QVariant> match{{QStringLiteral("ID"), id}};
    // A cached name becomes part of the condition, so a category that another program has renamed
    // or replaced meanwhile is not deleted. It must be read before the cache entry goes. Without
    // an entry the ID alone decides.
    if (auto it = m_catCache.constFind(id); it != m_catCache.constEnd())
        match.insert(QStringLiteral("Name"), it->name);
    m_catCache.remove(id);
    return m_db.deleteMatching(kCategory, match) > 0;
}

bool Collection::setCatParent(int id, int parent)
{
    // Dropped before the write, so the next catParent() or catName() reads the row again whether
    // or not the change succeeds.
    m_catCache.remove(id);
    return m_db.setFieldByID(id, kCategory, QStringLiteral("Parent"), QString::number(parent));
}

bool Collection::setCatName(int id, const QString& name)
{
    m_catCache.remove(id);
    return m_db.setFieldByID(id, kCategory, QStringLiteral("Name"), name);
}

// Changes one field only while the row still bears the name the caller saw listed. No matching row
// is reported as a category that is gone; a negative count means the statement failed, and m_error
// stays empty so that lastError() gives the database's reason.
bool Collection::setCatField(int id, const QString& listed, const QString& field, const QVariant& value)
{
    m_error.clear();
    m_catCache.remove(id);
    if (refusedReadOnly())
        return false;
    const int rows = m_db.updateMatching(kCategory, {{field, value}},
                                         {{QStringLiteral("ID"), id}, {QStringLiteral("Name"), listed}});
    if (rows > 0)
        return true;
    if (rows == 0)
        m_error = QObject::tr("%1: the category \"%2\" is no longer in the collection").arg(path(), listed);
    return false;
}

bool Collection::setCatName(int id, const QString& name, const QString& listed)
{
    return setCatField(id, listed, QStringLiteral("Name"), name);
}

bool Collection::setCatParent(int id, int parent, const QString& listed)
{
    return setCatField(id, listed, QStringLiteral("Parent"), parent);
}

// The pointer leads into m_catCache and is good only until the cache changes, so callers copy what
// they need at once. An ID that is not found is not cached and is asked for again next time.
const Collection::Cat* Collection::findCat(int id)
{
    if (auto it = m_catCache.constFind(id); it != m_catCache.constEnd())
        return &it.value();
    QSqlQuery q = m_db.getRecordByID(id, kCategory, {QStringLiteral("ID"), QStringLiteral("Parent"), QStringLiteral("Name")});
    if (!q.isActive() || !q.next())
        return nullptr;
    Cat c;
    c.id = q.value(0).toInt();
    c.parent = q.value(1).toInt();
    c.name = q.value(2).toString();
    return &m_catCache.insert(id, c).value();
}

int Collection::catParent(int id)
{
    const Cat* c = findCat(id);
    // An unknown category gives 0 just as a top-level one does; the result alone cannot tell them
    // apart.
    return c ? c->parent : 0;
}

QString Collection::catName(int id)
{
    const Cat* c = findCat(id);
    return c ? c->name : QString();
}

// Gives one object per ID, owned by the collection. A cached item is returned without a look at
// the file, so it may be older than its row; the overload with a RowStamp checks that. Null means
// no readable row or a type that makeItem() does not know.
CollectionItem* Collection::item(int id)
{
    if (auto it = m_itemCache.constFind(id); it != m_itemCache.constEnd())
        return it.value();
    QSqlQuery q = m_db.getRecordByID(id, kItem,
                                     {QStringLiteral("ID"), QStringLiteral("CategoryID"), QStringLiteral("Type"),
                                      QStringLiteral("Header"), QStringLiteral("Name"), QStringLiteral("Desc"),
                                      QStringLiteral("DateCreated"), QStringLiteral("DateChanged")});
    if (!q.isActive() || !q.next())
        return nullptr;
    std::unique_ptr<CollectionItem> item(makeItem(q.value(2).toString()));
    if (!item)
        return nullptr;
    QByteArray header = Database::binaryDecode(q.value(3).toString());
    // The row names the item; reading the header must write nothing back.
    item->setCollection(nullptr);
    item->setItemName(q.value(4).toString(), false);
    item->itemDesc = q.value(5).toString();
    item->itemCat = q.value(1).toInt();
    item->setId(id);
    // A row without a readable creation date gets 1 January 2000, and one without a change date
    // takes over the creation date, so both dates are valid from here on.
    QDateTime created = readDate(q.value(6));
    if (!created.isValid())
        created = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    const QDateTime changed = readDate(q.value(7));
    item->setItemDateCreated(created);
    item->setItemDateChanged(changed.isValid() ? changed : created);
    {
        QBuffer buffer(&header);
        Fio f(&buffer, Fio::Read);
        // An item whose header does not read keeps what its reader set.
        (void)item->loadHeader(&f);
    }
    // The record may carry a name of its own: the row's stays.
    item->setItemName(q.value(4).toString(), false);
    item->setCollection(this);
    // The stamp keeps the date as the row holds it, not the substitute set above. It is compared
    // with the row later, and a substituted date would never match.
    m_stamps.insert(id, {q.value(4).toString(), q.value(6)});
    if (readOnly())
        item->readOnly = true;
    CollectionItem* raw = item.release();
    m_itemCache.insert(id, raw);
    return raw;
}

CollectionItem* Collection::item(int id, const RowStamp& listed)
{
    m_error.clear();
    // Asked of the file itself: the item this collection holds for the ID
    // may be older than the row another program stored under it since.
    QMap<QString, QVariant> row;
    row.insert(QStringLiteral("ID"), id);
    row.insert(QStringLiteral("Name"), listed.name);
    row.insert(QStringLiteral("DateCreated"), listed.created);
    const bool stored = m_db.fieldMatching(kItem, QStringLiteral("ID"), row).isValid();
    CollectionItem* found = stored ? item(id) : nullptr;
    // The row can match while the cached object still comes from an earlier row with this ID. Its
    // stamp then differs from the listed one, and the object is refused rather than passed off as
    // the listed item.
    if (found && m_stamps.value(id) == listed)
        return found;
    // A row that did not read keeps the database's own reason.
    if (!found && m_db.lastFault() != library::DbFault::None)
        return nullptr;
    notThere(id, listed.name);
    return nullptr;
}

CollectionItem* Collection::item(const QString& name, int category)
{
    const QList<int> ids = m_db.findRecords(kItem, {{QStringLiteral("CategoryID"), category}, {QStringLiteral("Name"), name}});
    // Names need not be unique within a category; with several matches the first ID found is
    // taken.
    return ids.isEmpty() ? nullptr : item(ids.first());
}

CollectionItem* Collection::item(const QString& name)
{
    const QVariant id = m_db.getField(QStringLiteral("Name"), name, kItem, QStringLiteral("ID"));
    return id.isValid() && !id.isNull() ? item(id.toInt()) : nullptr;
}

// Writes an item into two memory streams and encodes both as text for the row. The outputs are set
// only after both streams have been written and closed without error, so a failure leaves the
// caller's strings alone.
bool Collection::blobs(const CollectionItem* item, bool adding, QString* header, QString* detail) const
{
    QByteArray h, d;
    {
        QBuffer hb(&h), db(&d);
        Fio hf(&hb, Fio::Write), df(&db, Fio::Write);
        bool ok;
        // A new pattern row holds the data record in the version every
        // reader of collections knows; a rewrite stores the current one.
        if (adding && item->itemIsPattern())
            ok = static_cast<const Pattern*>(item)->save(&hf, &df, 7);
        else
            ok = item->save(&hf, &df);
        if (!ok || !hf.close() || !df.close())
            return false;
    }
    *header = Database::binaryEncode(h);
    *detail = Database::binaryEncode(d);
    return true;
}

// Must run inside a write transaction, as storeItem() does it. Otherwise another writer could take
// the ID between the reading of the highest one and the insertion. Returns 0 when the row is not
// stored.
int Collection::insertItem(CollectionItem* item, int category, const QString& header, const QString& detail)
{
    const int id = std::max(1, m_db.lastID(kItem) + 1);
    const QMap<QString, QVariant> values = {
        {QStringLiteral("ID"), id},
        {QStringLiteral("CategoryID"), category},
        {QStringLiteral("Type"), QString::fromLatin1(item->itemType())},
        {QStringLiteral("Name"), item->name()},
        {QStringLiteral("Desc"), item->description()},
        {QStringLiteral("DateCreated"), item->dateCreated()},
        {QStringLiteral("DateChanged"), item->dateChanged()},
        {QStringLiteral("Header"), header},
        {QStringLiteral("Detail"), detail},
    };
    return m_db.insert(kItem, values) ? id : 0;
}

void Collection::adopt(CollectionItem* item, int id, int category)
{
    // The next ID is the highest one plus 1, so an ID can come back: if another program deletes
    // row 9, the highest, the next item stored gets 9 again. An object still cached under it
    // belongs to the old row and has to go.
    dropItem(id);
    item->setCollection(this);
    item->setId(id);
    item->itemCat = category;
    m_itemCache.insert(id, item);
    // sqlValue() gives the date in the form used for the database, so that the stamp can be
    // compared with what the row holds.
    m_stamps.insert(id, {item->name(), Database::sqlValue(item->dateCreated())});
}

// Builds the condition that names one particular row. For an item that was never read or stored
// here there is no stamp, and the ID alone has to do.
QMap<QString, QVariant> Collection::rowOf(int id) const
{
    QMap<QString, QVariant> match{{QStringLiteral("ID"), id}};
    if (auto it = m_stamps.constFind(id); it != m_stamps.constEnd()) {
        match.insert(QStringLiteral("Name"), it->name);
        match.insert(QStringLiteral("DateCreated"), it->created);
    }
    return match;
}

// Explains why a statement matched no row: either the ID now belongs to a different row, or it is
// gone. The result is always false, so a caller can return it directly as its own failure.
bool Collection::notThere(int id, const QString& name)
{
    // A failed statement keeps the database's own reason.
    if (m_db.lastFault() != library::DbFault::None)
        return false;
    m_error = m_db.keyExists(QStringLiteral("ID"), id, kItem)
                  ? QObject::tr("%1: the item \"%2\" was replaced by another program; nothing was changed")
                        .arg(path(), name)
                  : QObject::tr("%1: the item \"%2\" is no longer in the collection").arg(path(), name);
    return false;
}

int Collection::addItem(CollectionItem* item, int category)
{
    // With an ID above 0 the collection owns the item from then on. With 0 it does not, and the
    // caller still has to delete it.
    return storeItem(item, category, false);
}

int Collection::replaceItem(CollectionItem* item, int category)
{
    return storeItem(item, category, true);
}

bool Collection::refusedReadOnly()
{
    if (!readOnly())
        return false;
    // The message is set here, so callers only have to return their own failure value.
    m_error = faultText(path(), library::DbFault::ReadOnly, QString());
    return true;
}

int Collection::storeItem(CollectionItem* item, int category, bool replacing)
{
    m_error.clear();
    if (!item || refusedReadOnly())
        return 0;
    QString header, detail;
    // Encoded before the transaction starts: an item that cannot be written changes no row, and
    // the database is not locked during the work. The item counts as new even when it replaces
    // another, since it gets a new row.
    if (!blobs(item, true, &header, &detail))
        return 0;
    int id = 0;
    QList<int> replaced;
    const bool stored = m_db.writeTransaction([&] {
        // The rows to replace are looked up inside the transaction, so none can be added or
        // renamed between the search and the deletion. There may be several with this name, and
        // they all go.
        if (replacing)
            replaced = m_db.findRecords(kItem, {{QStringLiteral("CategoryID"), category},
                                                {QStringLiteral("Name"), item->name()}});
        for (int old : std::as_const(replaced))
            if (!m_db.deleteRecordByID(old, kItem))
                return false;
        return (id = insertItem(item, category, header, detail)) > 0;
    });
    if (!stored)
        return 0;
    // The cache changes only after the transaction has been stored. Had it failed, the old rows
    // would still be there and their objects still in use.
    for (int old : std::as_const(replaced)) {
        dropItem(old);
        m_stamps.remove(old);
    }
    adopt(item, id, category);
    return id;
}

bool Collection::updateItem(CollectionItem* item)
{
    m_error.clear();
    if (!item || item->id() <= 0 || refusedReadOnly())
        return false;
    QString header, detail;
    if (!blobs(item, false, &header, &detail))
        return false;
    const QMap<QString, QVariant> values = {
        {QStringLiteral("CategoryID"), item->itemCategory()},
        {QStringLiteral("Type"), QString::fromLatin1(item->itemType())},
        {QStringLiteral("Name"), item->name()},
        {QStringLiteral("Desc"), item->description()},
        {QStringLiteral("DateCreated"), item->dateCreated()},
        {QStringLiteral("DateChanged"), item->dateChanged()},
        {QStringLiteral("Header"), header},
        {QStringLiteral("Detail"), detail},
    };
    const int rows = m_db.updateMatching(kItem, values, rowOf(item->id()));
    if (rows <= 0)
        return rows == 0 && notThere(item->id(), item->name());
    // The row now bears this name and date. With the old stamp the next update would look for the
    // former name and find nothing.
    m_stamps.insert(item->id(), {item->name(), Database::sqlValue(item->dateCreated())});
    auto it = m_itemCache.find(item->id());
    // The caller may pass a different object from the one cached under this ID. Its contents are
    // then copied into the cached one, so that pointers handed out earlier stay valid and show the
    // new state.
    if (it != m_itemCache.end() && it.value() != item) {
        CollectionItem* kept = it.value();
        auto* keptSurface = dynamic_cast<Surface*>(kept);
        auto* newSurface = dynamic_cast<Surface*>(item);
        if (keptSurface && newSurface) {
            *keptSurface = *newSurface;
        } else if (kept->itemIsPattern() && item->itemIsPattern()) {
            *static_cast<Pattern*>(kept) = *static_cast<Pattern*>(item);
        } else {
            // Another kind now: the next request reads the row again.
            dropItem(item->id());
            return true;
        }
        // Set again after the assignment, so that these values are right whatever the assignment
        // copies.
        kept->setItemName(item->name(), false);
        kept->itemDesc = item->description();
        kept->itemCat = item->itemCategory();
        kept->setId(item->id());
        kept->setCollection(this);
    }
    return true;
}

void Collection::dropItem(int id)
{
    // The entry leaves the cache before the object is deleted. The stamp stays on purpose, since
    // rowOf() still needs it for the statement that follows; pointers to the item are invalid from
    // here on.
    if (CollectionItem* old = m_itemCache.take(id))
        delete old;
}

// Covers type, header, detail and name, but not the category, the description or the dates, so
// moving an item leaves its digest as it was. The fields "ab", "c" are hashed as 2:ab1:c and "a",
// "bc" as 1:a2:bc. An ID without a row gives an empty text.
QString Collection::itemDigest(int id)
{
    QSqlQuery q = m_db.getRecordByID(id, kItem, {QStringLiteral("Type"), QStringLiteral("Header"),
                                                 QStringLiteral("Detail"), QStringLiteral("Name")});
    if (!q.isActive() || !q.next())
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int i = 0; i < 4; ++i) {
        const QByteArray field = q.value(i).toString().toUtf8();
        // Lengths keep the fields apart: no two rows hash alike by a shift.
        hash.addData(QByteArray::number(field.size()) + ':');
        hash.addData(field);
    }
    return QStringLiteral("sha256:") + QString::fromLatin1(hash.result().toHex());
}

bool Collection::renameItem(int id, const QString& name)
{
    // The item read from the row is read again under its new name.
    dropItem(id);
    // The stamp outlived dropItem(), so the condition still names the old row. setItemField() then
    // moves the stamp on to the new name.
    return setItemField(id, QStringLiteral("Name"), name);
}

bool Collection::deleteItem(int id)
{
    m_error.clear();
    const QMap<QString, QVariant> match = rowOf(id);
    dropItem(id);
    const int rows = m_db.deleteMatching(kItem, match);
    if (rows <= 0)
        return rows == 0 && notThere(id, match.value(QStringLiteral("Name")).toString());
    m_stamps.remove(id);
    return true;
}

bool Collection::deleteItem(int id, const QString& name)
{
    m_error.clear();
    QMap<QString, QVariant> match = rowOf(id);
    // A different name here means that the stamp comes from another state of the row than the one
    // the caller saw. Its creation date may be wrong as well, so the condition falls back on the
    // ID and the listed name.
    if (match.value(QStringLiteral("Name")).toString() != name) {
        match.remove(QStringLiteral("DateCreated"));
        match.insert(QStringLiteral("Name"), name);
    }
    dropItem(id);
    const int rows = m_db.deleteMatching(kItem, match);
    if (rows <= 0)
        return rows == 0 && notThere(id, name);
    m_stamps.remove(id);
    return true;
}

bool Collection::deleteItembyCategory(int category)
{
    // The item IDs can only be looked up while their rows exist, so the cached objects go first
    // and the rows after them.
    for (int id : m_db.getItemIDbyCatID(category))
        dropItem(id);
    return m_db.deleteRecord(kItem, QStringLiteral("CategoryID"), category);
}

void Collection::deleteBranch(int id)
{
    // Depth first; the root is never deleted, and a Parent cycle in the
    // file must not recurse without end.
    QList<int> visited;
    const std::function<void(int)> drop = [&](int category) {
        // If 3 has the parent 5 and 5 the parent 3, drop(3) calls drop(5), which calls drop(3)
        // again; that call finds 3 in `visited` and returns.
        if (category == 0 || visited.contains(category))
            return;
        visited << category;
        const QList<int> children = categoryList(category);
        // A category another program replaced keeps its items.
        if (!deleteCategory(category))
            return;
        deleteItembyCategory(category);
        for (int child : children)
            drop(child);
    };
    drop(id);
}

void Collection::setTag(const QString& name, const QString& value)
{
    m_db.writeTransaction([&] {
        // Deleting and inserting in one transaction leaves a single row per name. The tag's ID may
        // change: with IDs 1 to 3, setting the first tag anew gives it 4.
        m_db.deleteRecord(kTag, QStringLiteral("Name"), name);
        const int id = std::max(1, m_db.lastID(kTag) + 1);
        return m_db.insert(kTag,
                           {{QStringLiteral("ID"), id}, {QStringLiteral("Name"), name}, {QStringLiteral("Value"), value}});
    });
}

Collection::NameValue Collection::getTag(int id)
{
    NameValue nv;
    QSqlQuery q = m_db.getRecordByID(id, kTag, {QStringLiteral("Name"), QStringLiteral("Value")});
    if (q.isActive() && q.next()) {
        nv.name = q.value(0).toString();
        nv.value = q.value(1).toString();
    }
    return nv;
}

QString Collection::getTag(const QString& name)
{
    const QVariant v = m_db.getField(QStringLiteral("Name"), name, kTag, QStringLiteral("Value"));
    // A tag that does not exist and one with an empty value both give an empty text.
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// Imports a folder tree breadth first, each subfolder as a category below that of its parent and
// the files of the top folder in category 0. True means that the folder could be walked, not that
// anything was imported; files that fail are passed over.
bool Collection::populate(const QString& folder)
{
    struct ColPopDirNode
    {
        int category;
        QString path;
    };
    std::deque<ColPopDirNode> queue{{0, folder}};
    QSet<QString> seen;
    bool result = false;
    while (!queue.empty()) {
        const ColPopDirNode node = queue.front();
        queue.pop_front();
        const QFileInfo dirInfo(node.path);
        if (!dirInfo.isDir())
            continue;
        // A link back up the tree would otherwise be read without end.
        const QString canonical = dirInfo.canonicalFilePath();
        if (seen.contains(canonical))
            continue;
        seen.insert(canonical);
        result = true;
        const QDir dir(node.path);
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                                        QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& fi : entries) {
            const QString lower = fi.fileName().toLower();
            if (fi.isDir()) {
                const int cat = addCategory(node.category, fi.fileName());
                // Without a category there is no place for its contents, so the whole subfolder is
                // left out.
                if (cat > 0)
                    queue.push_back({cat, fi.filePath()});
            } else if (lower.endsWith(QLatin1String(".ptn"))) {
                auto* p = new Pattern();
                if (p->load(fi.filePath(), true)) {
                    // The name ends at the first dot: "oak.leaf.ptn" becomes "oak".
                    p->name = fi.fileName().section(QLatin1Char('.'), 0, 0);
                    p->setItemName(p->name, false);
                    // The collection owns the pattern now, and skipping to the next file keeps it
                    // from the delete below, which is for patterns that did not load or were not
                    // stored.
                    if (addItem(p, node.category) > 0)
                        continue;
                }
                delete p;
            } else if (lower.endsWith(QLatin1String(".mps"))) {
                QelPtr<Surface> s = Surface::load(fi.filePath(), true);
                if (s) {
                    // The smart pointer keeps the loaded surface, so the collection gets a copy of
                    // its own to own. If that is not stored, it is deleted here.
                    Surface* copy = s->clone(nullptr);
                    if (addItem(copy, node.category) <= 0)
                        delete copy;
                }
            }
        }
    }
    return result;
}

bool Collection::loadDetail(CollectionItem* item, const Answers& answers, Notices* notices)
{
    m_error.clear();
    if (!item)
        return false;
    // The detail of the row the header came from, never of an item another
    // program stored since under the same ID.
    const QVariant v = m_db.fieldMatching(kItem, QStringLiteral("Detail"), rowOf(item->id()));
    if (!v.isValid()) {
        // No row, or a row that no longer reads: the file says which.
        if (m_db.lastFault() != library::DbFault::None)
            m_error = QObject::tr("%1: the item \"%2\" cannot be read: %3")
                                .arg(path(), item->name(), m_db.lastError());
        else
            notThere(item->id(), item->name());
        return false;
    }
    // An item without detail (a surface without profile data) is complete;
    // text that does not decode is damage.
    if (v.toString().isEmpty())
        return true;
    QByteArray detail = Database::binaryDecode(v.toString());
    // Stays false when text that is not empty decodes to nothing, so this counts as damage just
    // like data the item's reader refuses.
    bool read = false;
    if (!detail.isEmpty()) {
        QBuffer buffer(&detail);
        Fio f(&buffer, Fio::Read);
        f.setAnswers(answers);
        read = item->loadDetail(&f);
        // The notices are passed on even when the reading failed, as they may say what was found
        // before that point.
        if (notices)
            *notices += f.notices();
    }
    if (!read)
        m_error =
            QObject::tr("%1: the item \"%2\" cannot be read: its stored data is damaged").arg(path(), item->name());
    return read;
}

bool Collection::setItemField(int id, const QString& field, const QString& value)
{
    // Only these three columns can be changed through this method; another field name is refused
    // before any statement is made.
    static const QStringList fields = {QStringLiteral("CategoryID"), QStringLiteral("Name"), QStringLiteral("Desc")};
    m_error.clear();
    if (!fields.contains(field) || refusedReadOnly())
        return false;
    // The item itself may be asking (it stores its own changed fields): it
    // stays.
    const QMap<QString, QVariant> match = rowOf(id);
    const int rows = m_db.updateMatching(kItem, {{field, value}}, match);
    if (rows <= 0)
        return rows == 0 && notThere(id, match.value(QStringLiteral("Name"), value).toString());
    // The name is part of the stamp and has to follow the row. If "Oak" became "Elm" and the stamp
    // kept "Oak", the next statement would match nothing and report the item as replaced. An item
    // without a stamp gets none here, since its creation date is not known.
    if (field == QLatin1String("Name") && m_stamps.contains(id))
        m_stamps[id].name = value;
    return true;
}
