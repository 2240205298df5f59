#include "library/db/Database.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <QtDebug>

namespace library {

namespace {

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
    return 255;
}

// SQLite's primary result codes, as the driver reports them.
DbFault faultOf(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (!ok)
        return DbFault::Other;
    switch (code) {
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
        return DbFault::Busy;
    case 8: // SQLITE_READONLY
        return DbFault::ReadOnly;
    case 11: // SQLITE_CORRUPT
        return DbFault::Damaged;
    case 26: // SQLITE_NOTADB
        return DbFault::NotDatabase;
    default:
        return DbFault::Other;
    }
}

} // namespace

Database::Database()
{
    // Connections are named per object, never by path alone: two objects on
    // one file (the window and the preview worker) each hold their own, and
    // closing one never invalidates the other.
    static QAtomicInt serial;
    m_connection = QStringLiteral("library-db#%1").arg(serial.fetchAndAddRelaxed(1));
}

Database::~Database()
{
    closeDB();
}

bool Database::openDB(const QUrl& url, bool create)
{
    closeDB();
    m_lastError.clear();
    m_lastFault = DbFault::None;
    if (!url.isLocalFile()) {
        m_lastError = QObject::tr("%1: not a file address").arg(url.toString());
        return false;
    }
    const QString path = url.toLocalFile();
    const QFileInfo fi(path);
    const bool exists = fi.exists();
    if (exists && !fi.isFile()) {
        m_lastError = QObject::tr("%1: not a file").arg(path);
        return false;
    }
    const bool fresh = !exists || fi.size() == 0;
    if (fresh && !create) {
        m_lastError = exists ? QObject::tr("%1: the file is empty").arg(path)
                             : QObject::tr("%1: the file does not exist").arg(path);
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        m_lastError = QObject::tr("%1: no SQLite driver").arg(path);
        return false;
    }
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeout);
        if (m_readOnly && !fresh)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options);
        opened = db.open();
        if (!opened) {
            noteError(db.lastError());
            m_lastError = path + QStringLiteral(": ") + m_lastError;
        }
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(m_connection);
        return false;
    }
    m_open = true;
    if (!waitsForDisk())
        exec(QStringLiteral("PRAGMA synchronous=OFF"));
    if (fresh)
        createFresh();
    return true;
}

// One commit (a few waits for the disk) instead of one per statement, and a
// start cut short leaves no half-made schema. A file opened for reading, or
// one whose transaction cannot begin, is made statement by statement.
void Database::createFresh()
{
    bool begun = false;
    if (!m_readOnly)
        writeTransaction([this, &begun] {
            begun = true;
            createDatabase();
            return m_open;
        });
    if (!begun && m_open)
        createDatabase();
}

bool Database::closeDB()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
    return true;
}

bool Database::isOpen() const
{
    return m_open;
}

QStringList Database::tables()
{
    // Read through a statement of our own, so that a busy or damaged file
    // says so instead of looking like a file without tables.
    QSqlQuery q = prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
    QStringList list;
    if (run(q)) {
        while (q.next())
            list << q.value(0).toString();
        if (!stepped(q))
            return {};
    }
    return list;
}

void Database::noteError(const QSqlError& error)
{
    // SQLite's own words say what is wrong; the driver's add only which
    // call failed.
    m_lastError = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    m_lastFault = faultOf(error);
}

bool Database::exec(const QString& statement)
{
    QSqlQuery q = prepare(statement);
    return run(q);
}

bool Database::writeTransaction(const std::function<bool()>& work)
{
    if (!m_open || m_readOnly)
        return false;
    // The busy timeout waits inside each try; a writer that keeps the file
    // longer than that is waited for a few times more.
    constexpr int kTries = 4;
    bool begun = false;
    for (int i = 0; i < kTries && !begun; ++i) {
        begun = exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!begun && m_lastFault != DbFault::Busy)
            return false;
        if (!begun)
            QThread::msleep(20);
    }
    if (!begun)
        return false;
    if (work())
        for (int i = 0; i < kTries; ++i) {
            if (exec(QStringLiteral("COMMIT")))
                return true;
            if (m_lastFault != DbFault::Busy)
                break;
        }
    // The reason is the failure's, not the rollback's.
    const QString why = m_lastError;
    const DbFault fault = m_lastFault;
    exec(QStringLiteral("ROLLBACK"));
    m_lastError = why;
    m_lastFault = fault;
    return false;
}

bool Database::knownTable(const QString& table) const
{
    return columns().contains(table);
}

bool Database::knownColumn(const QString& table, const QString& column) const
{
    const auto it = columns().constFind(table);
    return it != columns().constEnd() && it->contains(column);
}

QSqlQuery Database::prepare(const QString& statement)
{
    if (!m_open) {
        m_lastError = QObject::tr("no open database");
        return QSqlQuery();
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.prepare(statement))
        noteError(q.lastError());
    return q;
}

bool Database::run(QSqlQuery& query)
{
    if (!m_open)
        return false;
    // A statement that did not prepare keeps the reason it gave then.
    if (query.lastError().isValid())
        return false;
    if (query.exec()) {
        m_lastFault = DbFault::None;
        return true;
    }
    // Reported as data: the caller decides whether the user sees it. This
    // may run on the preview worker thread, which shows nothing.
    noteError(query.lastError());
    qWarning("library database: %s", qPrintable(m_lastError));
    return false;
}

bool Database::stepped(const QSqlQuery& query)
{
    if (!query.lastError().isValid())
        return true;
    noteError(query.lastError());
    qWarning("library database: %s", qPrintable(m_lastError));
    return false;
}

QVariant Database::sqlValue(const QVariant& value)
{
    if (!value.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime d = value.toDateTime();
        return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(QMetaType(QMetaType::QString));
    }
    const QString text = value.toString();
    if (text.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    return text;
}

QVariant Database::getField(const QString& key, const QVariant& value, const QString& table, const QString& column)
{
    if (!knownColumn(table, key) || !knownColumn(table, column))
        return {};
    QSqlQuery q = prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(column, table, key));
    q.addBindValue(sqlValue(value));
    QVariant last;
    if (run(q)) {
        while (q.next())
            last = q.value(0);
        if (!stepped(q))
            return {};
    }
    return last;
}

int Database::count(const QString& table)
{
    if (!knownTable(table))
        return 0;
    QSqlQuery q = prepare(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    return run(q) && q.next() ? q.value(0).toInt() : 0;
}

bool Database::deleteRecord(const QString& table, const QString& key, const QVariant& value)
{
    if (!knownColumn(table, key) || m_readOnly)
        return false;
    QSqlQuery q = prepare(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(table, key));
    q.addBindValue(sqlValue(value));
    return run(q);
}

bool Database::keyExists(const QString& key, const QVariant& value, const QString& table)
{
    if (!knownColumn(table, key))
        return false;
    QSqlQuery q = prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %1=?").arg(key, table));
    q.addBindValue(sqlValue(value));
    return run(q) && q.next();
}

bool Database::insert(const QString& table, const QMap<QString, QVariant>& values)
{
    if (!knownTable(table) || values.isEmpty() || m_readOnly)
        return false;
    QStringList names, marks;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!knownColumn(table, it.key()))
            return false;
        names << it.key();
        marks << QStringLiteral("?");
    }
    QSqlQuery q = prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(QStringLiteral(", ")),
                                                             marks.join(QStringLiteral(", "))));
    for (const QVariant& v : values)
        q.addBindValue(sqlValue(v));
    return run(q);
}

bool Database::createTable(const QString& table, const QStringList& definitions)
{
    if (!m_open || !knownTable(table))
        return false;
    if (QSqlDatabase::database(m_connection, false).tables().contains(table)) {
        // Meeting an existing table means this is not a new file: stop
        // before a second schema or seed row is written into it.
        closeDB();
        return false;
    }
    QSqlQuery q = prepare(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, definitions.join(QStringLiteral(", "))));
    return run(q);
}

QString Database::binaryEncode(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    if (n == 0)
        return QStringLiteral("");
    QByteArray out;
    out.reserve(1 + (n + 2) / 3 * 4);
    out.append(kAlphabet[n % 3]);
    for (qsizetype i = 0; i < n; i += 3) {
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

QByteArray Database::binaryDecode(const QString& text)
{
    const qsizetype len = text.size();
    if (len < 5 || (len - 1) % 4 != 0)
        return {};
    const QByteArray in = text.toLatin1();
    const int k = letterValue(in[0]);
    if (k > 2)
        return {};
    const qsizetype n = (len - 1) / 4 * 3 - (k == 0 ? 0 : 3 - k);
    QByteArray out;
    out.reserve(n);
    for (qsizetype i = 1; i < len; i += 4) {
        unsigned v[4];
        for (int j = 0; j < 4; ++j) {
            v[j] = unsigned(letterValue(in[i + j]));
            // A letter outside the alphabet is damage, not data.
            if (v[j] > 63 || text[i + j].unicode() > 127)
                return {};
        }
        const char group[3] = {char((v[0] << 2) | (v[1] >> 4)), char((v[1] << 4) | (v[2] >> 2)),
                               char((v[2] << 6) | v[3])};
        for (int j = 0; j < 3 && out.size() < n; ++j)
            out.append(group[j]);
    }
    return out;
}

} // namespace library
