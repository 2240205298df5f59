/*
 * Keeps library surfaces in an SQLite file, turning each one into two text blobs on the way in and
 * rebuilding it from its header blob on the way out. open() must succeed before the row methods do
 * anything; until then they return empty, null, 0 or false. surface() caches what it builds in
 * m_items, which owns those objects until close() or a replacement of the entry, while
 * updateSurface() writes the row first and then brings the cached copy into line. Detail blobs are
 * fetched separately through loadDetail(), so reading a surface costs only its header.
 */
#include "shell/core/library/CollectionFile.h"
#include "foundation/io/Fio.h"
#include "relief/surface/Surface.h"

#include <QAtomicInt>
#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>

namespace {

// A letter's position is its six-bit value, and stored blobs depend on this order. letterValue()
// spells out the inverse, so the two must change together.
const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789()";

int letterValue(char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '(')
        return 62;
    if (c == ')')
        return 63;
    // 255 lies outside the six-bit range and above the count letters 0 to 2, so decode() refuses
    // such a character in first place.
    return 255;
}

QVariant dateValue(const QDateTime& d)
{
    // An invalid date is bound as a null string and so stored as NULL, which readDate() turns back
    // into an invalid date.
    return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(QMetaType(QMetaType::QString));
}

QDateTime readDate(const QVariant& v)
{
    return v.isNull() || v.toString().isEmpty() ? QDateTime() : QDateTime::fromString(v.toString(), Qt::ISODate);
}

} // namespace

QString CollectionFile::encode(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    if (n == 0)
        return QString();
    QByteArray out;
    // One count letter plus four letters per started group of three: 1 byte gives 5 letters, 4
    // bytes give 9.
    out.reserve(1 + (n + 2) / 3 * 4);
    // The remainder tells decode() how much of the last group is real: a for a full group, b for
    // one byte, c for two. The single byte 77 becomes "btqaa".
    out.append(kAlphabet[n % 3]);
    for (qsizetype i = 0; i < n; i += 3) {
        // Going through uchar keeps bytes above 127 from being sign-extended into the shifts.
        // Bytes past the end count as zero.
        const unsigned b0 = uchar(bytes[i]);
        const unsigned b1 = i + 1 < n ? uchar(bytes[i + 1]) : 0;
        const unsigned b2 = i + 2 < n ? uchar(bytes[i + 2]) : 0;
        out.append(kAlphabet[b0 >> 2]);
        out.append(kAlphabet[((b0 << 4) | (b1 >> 4)) & 63]);
        out.append(kAlphabet[((b1 << 2) | (b2 >> 6)) & 63]);
        out.append(kAlphabet[b2 & 63]);
    }
    return QString::fromLatin1(out);
}

QByteArray CollectionFile::decode(const QString& text)
{
    const QByteArray in = text.toLatin1();
    const qsizetype len = in.size();
    // The shortest valid text is the count letter and one group, 5 letters, and the rest must be
    // whole groups of four.
    if (len < 5 || (len - 1) % 4 != 0)
        return {};
    const int k = letterValue(in[0]);
    if (k > 2)
        return {};
    // Takes the padding off the last group: "btqaa" has one group and k = 1, so 3 - (3 - 1) = 1
    // byte.
    const qsizetype n = (len - 1) / 4 * 3 - (k == 0 ? 0 : 3 - k);
    QByteArray out;
    out.reserve(n);
    for (qsizetype i = 1; i < len && out.size() < n; i += 4) {
        // Letters outside the alphabet are not refused: their value enters
        // the arithmetic like any other, as readers of such files expect.
        const unsigned w = letterValue(in[i]), x = letterValue(in[i + 1]), y = letterValue(in[i + 2]),
                       z = letterValue(in[i + 3]);
        // Puts four six-bit values back into three bytes; for "tq", 19 and 16 give 76 | 1 = 77.
        // The cast to char drops the bits above the low eight.
        const char group[3] = {char((w << 2) | (x >> 4)), char((x << 4) | (y >> 2)), char((y << 6) | z)};
        for (int j = 0; j < 3 && out.size() < n; ++j)
            out.append(group[j]);
    }
    return out;
}

CollectionFile::CollectionFile(const QString& path) : m_path(path)
{
    // Qt keeps connections in one process-wide list by name, so each object needs its own name
    // even when two open the same path. Uniqueness is the sole need, hence the relaxed increment.
    static QAtomicInt serial;
    m_connection = QStringLiteral("collection-file-%1").arg(serial.fetchAndAddRelaxed(1));
}

CollectionFile::~CollectionFile()
{
    close();
}

bool CollectionFile::open(bool create, QString* error)
{
    // Reopening starts afresh: surfaces handed out earlier are destroyed here, and their pointers
    // must not be used afterwards.
    close();
    auto fail = [&](const QString& why) {
        if (error)
            *error = m_path + QStringLiteral(": ") + why;
        close();
        return false;
    };
    const QFileInfo fi(m_path);
    const bool exists = fi.exists();
    if (exists && !fi.isFile())
        return fail(QObject::tr("not a file"));
    if (!exists && !create)
        return fail(QObject::tr("the file does not exist"));
    // SQLite would accept a file of zero bytes as a new, empty database, so it is turned away by
    // name here.
    if (exists && fi.size() == 0)
        return fail(QObject::tr("the file is empty"));
    // The flag is only ever raised here, so a setReadOnly(true) made before opening also leads to
    // a read-only connection.
    if (exists && !fi.isWritable())
        m_readOnly = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(fi.absoluteFilePath());
        if (m_readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            return fail(db.lastError().text());
        m_open = true;
    }
    // The connection's handles must be gone before a failure closes it.
    QString reason;
    {
        // The false asks for the existing connection without opening it again.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (!exists) {
            QSqlQuery q(db);
            // The chain stops at the first statement that fails, so q.lastError() below belongs to
            // that statement.
            const bool made
                = q.exec(QStringLiteral("CREATE TABLE Category (ID INTEGER PRIMARY KEY, Parent INTEGER, Name VARCHAR(50))"))
                && q.exec(QStringLiteral("CREATE TABLE Item (ID INTEGER PRIMARY KEY, CategoryID INTEGER, Type VARCHAR(50), "
                                         "Header TEXT, Detail TEXT, Name VARCHAR(50), Desc VARCHAR(500), "
                                         "DateCreated VARCHAR(50), DateChanged VARCHAR(50))"))
                && q.exec(QStringLiteral("CREATE TABLE Tag (ID INTEGER PRIMARY KEY, Name VARCHAR(32), Value VARCHAR(500))"))
                && q.prepare(QStringLiteral("INSERT INTO Category (ID, Name, Parent) VALUES (?, ?, ?)"));
            if (made) {
                // The root category has id 0 and is its own parent.
                q.addBindValue(QStringLiteral("0"));
                q.addBindValue(QStringLiteral("My Favorites"));
                q.addBindValue(QStringLiteral("0"));
            }
            if (!made || !q.exec())
                reason = q.lastError().text();
        }
        // A file that is no collection (an unrelated database, or bytes that
        // are no database at all) is refused here, before any row is read.
        if (reason.isEmpty()) {
            const QStringList tables = db.tables();
            if (!tables.contains(QStringLiteral("Category")) || !tables.contains(QStringLiteral("Item"))
                || !tables.contains(QStringLiteral("Tag"))) {
                // A driver error, such as the one for bytes that are no database, is more telling
                // than the general text, which serves when the tables are simply absent.
                reason = db.lastError().isValid() ? db.lastError().text() : QString();
                if (reason.trimmed().isEmpty())
                    reason = QObject::tr("not a collection file");
            }
        }
    }
    if (!reason.isEmpty())
        return fail(reason);
    return true;
}

void CollectionFile::close()
{
    // The cached surfaces go first, which ends the life of every pointer surface() returned from
    // this cache.
    m_items.clear();
    // Nothing is registered before the first open or after an earlier close, so repeated calls do
    // no harm.
    if (QSqlDatabase::contains(m_connection)) {
        {
            // The handle lives in its own block because removeDatabase() needs all copies of the
            // connection to be gone.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
}

QList<int> CollectionFile::itemIds(const QString& type) const
{
    QList<int> ids;
    if (!m_open)
        return ids;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // A null type means all rows; an empty but non-null one would match rows whose Type is the
    // empty text. A failed query looks the same as no rows.
    if (type.isNull()) {
        q.prepare(QStringLiteral("SELECT ID FROM Item ORDER BY ID"));
    } else {
        q.prepare(QStringLiteral("SELECT ID FROM Item WHERE Type = ? ORDER BY ID"));
        q.addBindValue(type);
    }
    if (q.exec())
        while (q.next())
            ids.append(q.value(0).toInt());
    return ids;
}

Surface* CollectionFile::surface(int id)
{
    if (!m_open)
        return nullptr;
    // Repeated calls for an id return the same object, so changes made through one pointer are
    // seen through the others.
    if (auto it = m_items.find(id); it != m_items.end())
        return it->second.get();
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT Type, Header, Name, Desc, DateCreated, DateChanged, CategoryID "
                             "FROM Item WHERE ID = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return nullptr;
    // The row's Type must equal one of the three type names exactly; it decides the kind the
    // Surface is built with before its header is read.
    const QString type = q.value(0).toString();
    Surface::Type kind;
    if (type == QLatin1String(Surface::typeName(Surface::Material)))
        kind = Surface::Material;
    else if (type == QLatin1String(Surface::typeName(Surface::Contour)))
        kind = Surface::Contour;
    else if (type == QLatin1String(Surface::typeName(Surface::Texture)))
        kind = Surface::Texture;
    else
        return nullptr;
    QByteArray header = decode(q.value(1).toString());
    if (header.isEmpty())
        return nullptr;
    // The buffer reads straight from the local array, which therefore has to outlive both it and
    // the Fio.
    QBuffer buffer(&header);
    Fio f(&buffer, Fio::Read);
    auto item = std::make_unique<Surface>(kind);
    // The name inside the record is the row's: reading it must not write.
    item->setCollection(nullptr);
    if (!item->loadHeader(&f))
        return nullptr;
    // The row's columns are applied after the header, so they win over values the record itself
    // carried.
    item->setItemName(q.value(2).toString(), false);
    item->itemDesc = q.value(3).toString();
    QDateTime created = readDate(q.value(4));
    // A missing or unreadable creation date becomes 1 January 2000, and a missing change date
    // falls back to the creation date.
    if (!created.isValid())
        created = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    const QDateTime changed = readDate(q.value(5));
    item->setItemDateCreated(created);
    item->setItemDateChanged(changed.isValid() ? changed : created);
    item->itemCat = q.value(6).toInt();
    item->setId(id);
    // Attached last, once name, dates, category and id are in place, for the same reason it was
    // detached before loading.
    item->setCollection(this);
    if (m_readOnly)
        item->readOnly = true;
    Surface* s = item.get();
    // Cached only after everything succeeded; on the earlier returns the unique_ptr deletes the
    // half-built surface.
    m_items[id] = std::move(item);
    return s;
}

bool CollectionFile::blobs(const Surface& surface, QString* header, QString* detail) const
{
    QByteArray h, d;
    {
        QBuffer hb(&h), db(&d);
        Fio hf(&hb, Fio::Write), df(&db, Fio::Write);
        // Both streams must be closed without error before h and d are encoded. The output strings
        // are untouched on failure.
        if (!surface.save(&hf, &df) || !hf.close() || !df.close())
            return false;
    }
    *header = encode(h);
    // No detail is the empty text, not NULL.
    *detail = d.isEmpty() ? QStringLiteral("") : encode(d);
    return true;
}

int CollectionFile::addSurface(Surface* surface, int category)
{
    if (!m_open || m_readOnly || !surface)
        return 0;
    QString header, detail;
    if (!blobs(*surface, &header, &detail))
        return 0;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    // The next free id: one above the largest in use, 1 for an empty table.
    int id = 1;
    // MAX over an empty table yields one row holding NULL, hence the null test. With a largest id
    // of 7 the new row gets 8.
    if (q.exec(QStringLiteral("SELECT MAX(ID) FROM Item")) && q.next() && !q.value(0).isNull())
        id = std::max(1, q.value(0).toInt() + 1);
    const QDateTime now = QDateTime::currentDateTime();
    q.prepare(QStringLiteral("INSERT INTO Item (ID, CategoryID, Type, Header, Detail, Name, Desc, DateCreated, "
                             "DateChanged) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(id);
    q.addBindValue(category);
    q.addBindValue(QString::fromLatin1(surface->itemType()));
    q.addBindValue(header);
    q.addBindValue(detail);
    q.addBindValue(surface->name());
    q.addBindValue(surface->description());
    // A surface that already has a creation date keeps it in the row, while the change date is the
    // moment of storing.
    q.addBindValue(dateValue(surface->dateCreated().isValid() ? surface->dateCreated() : now));
    q.addBindValue(dateValue(now));
    if (!q.exec())
        return 0;
    // The caller's surface is altered only once the row exists, so a failed insert leaves it as it
    // was.
    surface->setId(id);
    surface->itemCat = category;
    surface->setCollection(this);
    // The caller's object does not enter the cache and stays the caller's to delete. Dropping an
    // old entry under this id makes the next surface(id) read the new row.
    m_items.erase(id);
    return id;
}

bool CollectionFile::updateSurface(const Surface& surface)
{
    // Ids given out by addSurface() start at 1, so 0 or less marks a surface without a row.
    if (!m_open || m_readOnly || surface.id() <= 0)
        return false;
    QString header, detail;
    if (!blobs(surface, &header, &detail))
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("UPDATE Item SET Header = ?, Detail = ?, Name = ?, Desc = ?, DateChanged = ? "
                             "WHERE ID = ?"));
    q.addBindValue(header);
    q.addBindValue(detail);
    q.addBindValue(surface.name());
    q.addBindValue(surface.description());
    q.addBindValue(dateValue(QDateTime::currentDateTime()));
    q.addBindValue(surface.id());
    // An UPDATE that matches no row still succeeds in SQL; the affected count is what reveals a
    // missing one. Category and creation date are not rewritten.
    if (!q.exec() || q.numRowsAffected() != 1)
        return false;
    // Pointers handed out stay valid: the kept item takes the new value.
    if (auto it = m_items.find(surface.id()); it != m_items.end() && it->second.get() != &surface) {
        Surface& kept = *it->second;
        kept = surface;
        // Name, id and collection are set again after the assignment, so the kept item does not
        // depend on what copying carries over.
        kept.setItemName(surface.name(), false);
        kept.setId(surface.id());
        kept.setCollection(this);
    }
    return true;
}

bool CollectionFile::loadDetail(CollectionItem* item)
{
    if (!m_open || !item)
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT Detail FROM Item WHERE ID = ?"));
    q.addBindValue(item->id());
    if (!q.exec() || !q.next())
        return false;
    QByteArray detail = decode(q.value(0).toString());
    // An item stored without detail has the empty text here, so it gives false just as malformed
    // text does.
    if (detail.isEmpty())
        return false;
    QBuffer buffer(&detail);
    Fio f(&buffer, Fio::Read);
    return item->loadDetail(&f);
}

bool CollectionFile::setFieldByID(int id, const QString& table, const QString& field, const QString& value)
{
    // Names come from this fixed list; the value is always bound.
    static const QStringList fields = {QStringLiteral("CategoryID"), QStringLiteral("Name"), QStringLiteral("Desc")};
    if (!m_open || m_readOnly || table != QLatin1String("Item") || !fields.contains(field))
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // A column name cannot be a bound parameter, so it is placed in the text, and only after
    // passing the list above. Any new field must be added there.
    q.prepare(QStringLiteral("UPDATE Item SET %1 = ? WHERE ID = ?").arg(field));
    q.addBindValue(value);
    q.addBindValue(id);
    // True means the statement ran, even if no row has this id. A surface already cached is not
    // changed by it.
    return q.exec();
}
