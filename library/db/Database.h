#pragma once
// The thin layer between the pattern library and SQLite: one connection to
// one database file, the few kinds of statement the library needs, and the
// text coding that keeps binary records in TEXT columns.
//
// Values always travel as bound parameters. Table and column names come
// from the fixed schema the subclass declares (`columns`): a name outside
// it makes the statement fail before anything runs.
#include <QMap>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>

namespace library {

// Why the last statement or open failed, as far as the caller must tell
// the user apart: another program holds the file, the file is damaged, it
// is no database, or it cannot be written.
enum class DbFault { None, Busy, Damaged, NotDatabase, ReadOnly, Other };

class Database
{
public:
    Database();
    virtual ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the file at a "file" URL. Without create the file must exist
    // and hold bytes; with create a missing or empty file gets the schema
    // (createDatabase). An existing file is never given a second schema.
    bool openDB(const QUrl& url, bool create);
    // How long a statement waits for another connection's lock before it
    // fails as busy; set before openDB.
    void setBusyTimeout(int msecs) { m_busyTimeout = msecs; }
    // Closes the connection (if any) and forgets it; always true.
    bool closeDB();
    bool isOpen() const;
    // The tables of the open file; empty (and lastError set) when the file
    // cannot be read as a database.
    QStringList tables();
    // Opens the file for reading only: the next openDB honours it.
    void setReadOnly(bool on) { m_readOnly = on; }
    bool readOnly() const { return m_readOnly; }
    // The reason the last failed statement or open gave, for messages.
    const QString& lastError() const { return m_lastError; }
    DbFault lastFault() const { return m_lastFault; }

    // Runs work between BEGIN IMMEDIATE and COMMIT, so that what it reads
    // (the next free ID) and what it writes are one step no other writer
    // can come between. A busy file is waited for and tried again; when
    // work returns false or the commit fails, everything it wrote is
    // rolled back. The result tells whether the work was committed.
    bool writeTransaction(const std::function<bool()>& work);

    // The value of `column` in the last row whose `key` equals value;
    // invalid when none.
    QVariant getField(const QString& key, const QVariant& value, const QString& table, const QString& column);
    int count(const QString& table);
    bool deleteRecord(const QString& table, const QString& key, const QVariant& value);
    bool keyExists(const QString& key, const QVariant& value, const QString& table);
    // One row; the columns are named in the map's ascending key order.
    bool insert(const QString& table, const QMap<QString, QVariant>& values);
    // False, and the connection closed, when the table already exists.
    bool createTable(const QString& table, const QStringList& definitions);

    // The value as it is stored: null for an invalid value or a null text,
    // a date-time as its ISO 8601 text to the second, anything else as
    // its text.
    static QVariant sqlValue(const QVariant& value);

    // Blob coding over a-z A-Z 0-9 ( ): a leading letter a/b/c telling how
    // many bytes the last group holds (n mod 3), then four letters per three
    // bytes in Base64's bit layout, without filler. Text that is not such a
    // coding (wrong length or lead, a letter outside the alphabet) decodes
    // to an empty array.
    static QString binaryEncode(const QByteArray& bytes);
    static QByteArray binaryDecode(const QString& text);

protected:
    // Makes the schema and seed rows of a new file.
    virtual void createDatabase() = 0;
    // Whether each commit waits until the disk holds it (SQLite's default).
    // A file that is made anew whenever it cannot be read, a cache, need
    // not: its writes then cost no wait for the disk.
    virtual bool waitsForDisk() const { return true; }
    // The columns of each table the subclass knows, for checking names.
    virtual const QMap<QString, QStringList>& columns() const = 0;
    bool knownTable(const QString& table) const;
    bool knownColumn(const QString& table, const QString& column) const;

    // A query on the connection, prepared from fixed text; an inactive
    // query (and lastError set) when there is no connection.
    QSqlQuery prepare(const QString& statement);
    // Runs a prepared query with its bound values; keeps the error text.
    bool run(QSqlQuery& query);
    // After stepping through a query's rows: false (and the error kept)
    // when the rows ended on an error rather than at their end.
    bool stepped(const QSqlQuery& query);

private:
    // A new file's schema and seed rows as one transaction.
    void createFresh();
    bool exec(const QString& statement);
    void noteError(const class QSqlError& error);

    QString m_connection;
    int m_busyTimeout = 5000;
    DbFault m_lastFault = DbFault::None;
    bool m_open = false;
    bool m_readOnly = false;
    QString m_lastError;
};

} // namespace library
