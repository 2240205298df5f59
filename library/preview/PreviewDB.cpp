/*
 * Creates, validates and reads the SQLite preview cache. The list in tables() is the single
 * description of the schema: createDatabase() builds the tables from it and columns() derives the
 * column names from it. openCache() comes before the queries and decides by the stored version
 * whether the file is kept or replaced.
 */
#include "library/preview/PreviewDB.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace library {

// A changed definition needs a new schemaVersion as well, since openCache() compares only that
// number and would keep a file with the old columns.
const QList<QPair<QString, QStringList>>& PreviewDB::tables()
{
    static const QList<QPair<QString, QStringList>> t = {
        {"item", {"path VARCHAR(1024) PRIMARY KEY", "modified TIMESTAMP", "image TEXT"}},
        {"collection", {"path VARCHAR(1024) PRIMARY KEY", "modified TIMESTAMP", "thumbBundle TEXT"}},
        {"collectionItem", {"path VARCHAR(1024)", "modified TIMESTAMP", "id INT", "image TEXT", "thumbnail TEXT"}},
        {"collectionIdToSequence", {"path VARCHAR(1024)", "id INT", "seq INT"}},
        {"directory", {"path VARCHAR(1024) PRIMARY KEY"}},
        {"previewInfo", {"version INT", "created TIMESTAMP"}},
        {"workfile", {"path VARCHAR(1024)", "modified TIMESTAMP"}},
        {"blacklist", {"path VARCHAR(1024) PRIMARY KEY", "modified TIMESTAMP"}},
    };
    return t;
}

const QMap<QString, QStringList>& PreviewDB::columns() const
{
    static const QMap<QString, QStringList> c = [] {
        QMap<QString, QStringList> m;
        for (const auto& [table, definitions] : tables()) {
            // The name is the text before the first space: "path VARCHAR(1024) PRIMARY KEY" gives
            // "path". A definition must therefore begin with its column name.
            QStringList names;
            for (const QString& d : definitions)
                names << d.section(QLatin1Char(' '), 0, 0);
            m.insert(table, names);
        }
        return m;
    }();
    return c;
}

void PreviewDB::createDatabase()
{
    for (const auto& [table, definitions] : tables())
        if (!createTable(table, definitions))
            return;
}

bool PreviewDB::openCache(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    if (QFileInfo::exists(path) && openDB(url, false)) {
        const QVariant v = getField(QStringLiteral("version"), schemaVersion, QStringLiteral("previewInfo"),
                                    QStringLiteral("version"));
        // Compared as text, so an empty value counts as another version.
        if (v.toString() == QString::number(schemaVersion))
            return true;
    }
    // The database may still be open after a failed version check; it is closed before its file is
    // removed.
    closeDB();
    // Another version, or no database at all: thrown away, made anew.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return false;
    if (!openDB(url, true)) {
        qDebug("Failed to create database %s", qPrintable(path));
        return false;
    }
    // Without this row the file fails the version check, so a cache whose creation broke off here
    // is replaced at the next opening.
    if (!insert(QStringLiteral("previewInfo"), {{QStringLiteral("version"), schemaVersion},
                                                {QStringLiteral("created"), QDateTime::currentDateTime()}})) {
        qDebug("error inserting into previewInfo table");
        return false;
    }
    return true;
}

QVariant PreviewDB::queryItem(const QString& statement, const QVariantList& values)
{
    QSqlQuery q = prepare(statement);
    for (const QVariant& v : values)
        q.addBindValue(sqlValue(v));
    QVariant last;
    if (run(q))
        while (q.next())
            last = q.value(0);
    return last;
}

QVariantList PreviewDB::getValues(const QString& table, const QString& column)
{
    QVariantList out;
    // Names cannot be bound to "?" marks and are pasted into the SQL text, so they are checked
    // first. An unknown name gives an empty list, just as an empty table does.
    if (!knownColumn(table, column))
        return out;
    QSqlQuery q = prepare(QStringLiteral("SELECT %1 FROM %2").arg(column, table));
    if (run(q))
        while (q.next())
            out << q.value(0);
    return out;
}

QVariantList PreviewDB::getValues(const QString& keyColumn, const QVariant& key, const QString& table,
                                  const QString& column)
{
    QVariantList out;
    // Both column names go into the text and need the check; the key is a value and is bound.
    if (!knownColumn(table, column) || !knownColumn(table, keyColumn))
        return out;
    QSqlQuery q = prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(column, table, keyColumn));
    q.addBindValue(sqlValue(key));
    if (run(q))
        while (q.next())
            out << q.value(0);
    return out;
}

} // namespace library
