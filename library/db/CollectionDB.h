#pragma once
// A collection file (".mpn"): an SQLite database with the tables Category,
// Item and Tag, and the by-ID statements collections are built on. The
// schema is the file format: the column definitions below are written
// verbatim and readers rely on the table and column names alone.
#include "library/db/Database.h"

#include <QList>

namespace library {

class CollectionDB : public Database
{
public:
    // The CREATE TABLE column definitions, in order.
    static const QStringList& categoryColumns();
    static const QStringList& itemColumns();
    static const QStringList& tagColumns();
    // The seed row's name: category 0, the root.
    static QString rootName() { return QStringLiteral("My Favorites"); }

    // The largest ID in use in the table, -1 when it is empty.
    int lastID(const QString& table);
    QVariant getFieldByID(int id, const QString& table, const QString& field);
    // The executed query, before its first row; an empty field list reads
    // every column.
    QSqlQuery getRecordByID(int id, const QString& table, const QStringList& fields);
    bool deleteRecordByID(int id, const QString& table);
    // True when the update ran, also when no row has that ID.
    bool setFieldByID(int id, const QString& table, const QString& field, const QString& value);
    bool updateByID(const QString& table, const QMap<QString, QVariant>& values, int id);
    QList<int> findRecords(const QString& table, const QString& field, const QVariant& value);
    // Every entry must match; an empty map gives every ID of the table.
    QList<int> findRecords(const QString& table, const QMap<QString, QVariant>& values);
    // `order` is empty or one of the table's column names.
    QList<int> getIntList(const QString& table, const QString& field, const QString& order = QString());
    QList<int> getIDList(const QString& table, const QString& order = QString());
    QList<int> getCatIDbyParentID(int parent);
    QList<int> getItemIDbyCatID(int category);

    // By a row's identity rather than by its ID alone: `match` names
    // columns and the values the row must hold in them (a null value
    // matches a null field). The number of rows deleted or changed (0 when
    // none matched), -1 when the statement failed.
    int deleteMatching(const QString& table, const QMap<QString, QVariant>& match);
    int updateMatching(const QString& table, const QMap<QString, QVariant>& values,
                       const QMap<QString, QVariant>& match);
    // The field of the row that matches; invalid when none does.
    QVariant fieldMatching(const QString& table, const QString& field, const QMap<QString, QVariant>& match);

protected:
    void createDatabase() override;
    const QMap<QString, QStringList>& columns() const override;

private:
    QList<int> ints(QSqlQuery& q);
    // " WHERE a IS ? AND b IS ?" for the columns of `match`; false for an
    // unknown table or column, or an empty match.
    bool where(const QString& table, const QMap<QString, QVariant>& match, QString* clause) const;
    // Runs a changing statement; the rows it changed, -1 on failure.
    int changed(QSqlQuery& q);
};

} // namespace library
