/*
 * Builds SQL text for three fixed tables, binds the values and turns the results into lists,
 * single fields or row counts. Table and column names cannot be bound as parameters, so they are
 * joined into the text after a check against the schema lists at the top; those same lists feed
 * both table creation and the checks. Lookups by ID mostly pass through to the base class, while
 * the multi-column methods take maps and rely on their fixed key order to line up placeholders and
 * values. Statements go through the base class's prepare, then run, then stepping, and a failure
 * is reported by the return value with the reason kept there.
 */
#include "library/db/CollectionDB.h"

namespace library {

namespace {

QStringList names(const QStringList& definitions)
{
    // The column name is whatever stands before the first space, so "CategoryID INTEGER" gives
    // "CategoryID". A definition must therefore start with its bare name, without quotes or
    // leading blanks.
    QStringList out;
    for (const QString& d : definitions)
        out << d.section(QLatin1Char(' '), 0, 0);
    return out;
}

} // namespace

const QStringList& CollectionDB::categoryColumns()
{
    static const QStringList c = {QStringLiteral("ID INTEGER PRIMARY KEY"), QStringLiteral("Parent INTEGER"),
                                  QStringLiteral("Name VARCHAR(50)")};
    return c;
}

const QStringList& CollectionDB::itemColumns()
{
    static const QStringList c = {
        QStringLiteral("ID INTEGER PRIMARY KEY"), QStringLiteral("CategoryID INTEGER"),
        QStringLiteral("Type VARCHAR(50)"),       QStringLiteral("Header TEXT"),
        QStringLiteral("Detail TEXT"),            QStringLiteral("Name VARCHAR(50)"),
        QStringLiteral("Desc VARCHAR(500)"),      QStringLiteral("DateCreated VARCHAR(50)"),
        QStringLiteral("DateChanged VARCHAR(50)")};
    return c;
}

const QStringList& CollectionDB::tagColumns()
{
    static const QStringList c = {QStringLiteral("ID INTEGER PRIMARY KEY"), QStringLiteral("Name VARCHAR(32)"),
                                  QStringLiteral("Value VARCHAR(500)")};
    return c;
}

const QMap<QString, QStringList>& CollectionDB::columns() const
{
    // Derived from the definitions, so a column added there is accepted by the name checks without
    // a second edit. The map is built once, on first use, and shared by all objects.
    static const QMap<QString, QStringList> c = {{QStringLiteral("Category"), names(categoryColumns())},
                                                 {QStringLiteral("Item"), names(itemColumns())},
                                                 {QStringLiteral("Tag"), names(tagColumns())}};
    return c;
}

void CollectionDB::createDatabase()
{
    // createTable closes the connection when the table already exists, so going on would only run
    // statements that fail.
    if (!createTable(QStringLiteral("Category"), categoryColumns()))
        return;
    createTable(QStringLiteral("Item"), itemColumns());
    createTable(QStringLiteral("Tag"), tagColumns());
    // The root is its own parent (ID 0, Parent 0). A search for the children of 0 therefore
    // returns 0 as well, and code that walks the tree downwards must skip it or it never ends.
    insert(QStringLiteral("Category"),
           {{QStringLiteral("ID"), 0}, {QStringLiteral("Parent"), 0}, {QStringLiteral("Name"), rootName()}});
}

QList<int> CollectionDB::ints(QSqlQuery& q)
{
    QList<int> out;
    if (run(q)) {
        while (q.next())
            out << q.value(0).toInt();
        // An error halfway gives an empty list instead of the rows read so far, so a partial
        // result is not taken for a full one.
        if (!stepped(q))
            return {};
    }
    return out;
}

int CollectionDB::lastID(const QString& table)
{
    if (!knownTable(table))
        return -1;
    QSqlQuery q = prepare(QStringLiteral("SELECT MAX(ID) FROM %1").arg(table));
    // MAX over an empty table still yields one row, holding null, which toInt would turn into 0, a
    // real ID here. With -1 instead, last ID plus one gives 0 for an empty table. A failed query
    // also gives -1.
    if (!run(q) || !q.next() || q.value(0).isNull())
        return -1;
    return q.value(0).toInt();
}

QVariant CollectionDB::getFieldByID(int id, const QString& table, const QString& field)
{
    return getField(QStringLiteral("ID"), id, table, field);
}

QSqlQuery CollectionDB::getRecordByID(int id, const QString& table, const QStringList& fields)
{
    for (const QString& f : fields)
        if (!knownColumn(table, f))
            return QSqlQuery();
    // With an empty field list the loop above checks nothing, so the table name needs its own
    // test.
    if (!knownTable(table))
        return QSqlQuery();
    QSqlQuery q = prepare(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?")
                              .arg(fields.isEmpty() ? QStringLiteral("*") : fields.join(QLatin1Char(',')), table));
    q.addBindValue(id);
    // The result of run is not passed on: after a failure the caller gets a query whose next() is
    // false, just as for an ID that does not exist.
    run(q);
    return q;
}

bool CollectionDB::deleteRecordByID(int id, const QString& table)
{
    return deleteRecord(table, QStringLiteral("ID"), id);
}

bool CollectionDB::setFieldByID(int id, const QString& table, const QString& field, const QString& value)
{
    // ID is refused because other rows point at it through Parent and CategoryID, and changing it
    // would cut those links.
    if (!knownColumn(table, field) || field == QLatin1String("ID") || readOnly())
        return false;
    QSqlQuery q = prepare(QStringLiteral("UPDATE %1 SET %2=? WHERE ID=?").arg(table, field));
    q.addBindValue(sqlValue(value));
    q.addBindValue(id);
    return run(q);
}

bool CollectionDB::updateByID(const QString& table, const QMap<QString, QVariant>& values, int id)
{
    if (!knownTable(table) || values.isEmpty() || readOnly())
        return false;
    QStringList sets;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        // Names are checked before anything is prepared, so one bad column leaves the whole row
        // unchanged.
        if (!knownColumn(table, it.key()) || it.key() == QLatin1String("ID"))
            return false;
        sets << it.key() + QStringLiteral("=?");
    }
    QSqlQuery q = prepare(QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(table, sets.join(QStringLiteral(", "))));
    // A QMap iterates in ascending key order both times, so values meet their own placeholders:
    // Name and Header give "Header=?, Name=?", bound as Header, Name and then the ID.
    for (const QVariant& v : values)
        q.addBindValue(sqlValue(v));
    q.addBindValue(id);
    return run(q);
}

QList<int> CollectionDB::findRecords(const QString& table, const QString& field, const QVariant& value)
{
    return findRecords(table, QMap<QString, QVariant>{{field, value}});
}

QList<int> CollectionDB::findRecords(const QString& table, const QMap<QString, QVariant>& values)
{
    if (!knownTable(table))
        return {};
    QString statement = QStringLiteral("SELECT ID FROM %1").arg(table);
    bool first = true;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!knownColumn(table, it.key()))
            return {};
        // Plain "=" is never true for null in SQL, so a null value here finds no rows, unlike in
        // the methods that use where().
        statement += (first ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + it.key() + QStringLiteral("=?");
        first = false;
    }
    QSqlQuery q = prepare(statement);
    for (const QVariant& v : values)
        q.addBindValue(sqlValue(v));
    return ints(q);
}

QList<int> CollectionDB::getIntList(const QString& table, const QString& field, const QString& order)
{
    // The sort column is joined into the statement as text, so it has to pass the same check as
    // the field.
    if (!knownColumn(table, field) || (!order.isEmpty() && !knownColumn(table, order)))
        return {};
    QString statement = QStringLiteral("SELECT %1 FROM %2").arg(field, table);
    if (!order.isEmpty())
        statement += QStringLiteral(" ORDER BY ") + order;
    QSqlQuery q = prepare(statement);
    return ints(q);
}

QList<int> CollectionDB::getIDList(const QString& table, const QString& order)
{
    return getIntList(table, QStringLiteral("ID"), order);
}

QList<int> CollectionDB::getCatIDbyParentID(int parent)
{
    return findRecords(QStringLiteral("Category"), QStringLiteral("Parent"), parent);
}

QList<int> CollectionDB::getItemIDbyCatID(int category)
{
    return findRecords(QStringLiteral("Item"), QStringLiteral("CategoryID"), category);
}

bool CollectionDB::where(const QString& table, const QMap<QString, QVariant>& match, QString* clause) const
{
    // An empty match is refused because a DELETE or UPDATE without a WHERE clause would hit the
    // whole table.
    if (!knownTable(table) || match.isEmpty())
        return false;
    QStringList terms;
    for (auto it = match.constBegin(); it != match.constEnd(); ++it) {
        if (!knownColumn(table, it.key()))
            return false;
        // IS compares like "=" but also holds between two nulls, so a row can be identified by a
        // field that is unset.
        terms << it.key() + QStringLiteral(" IS ?");
    }
    *clause = QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    return true;
}

int CollectionDB::changed(QSqlQuery& q)
{
    // SQLite counts the rows an UPDATE matched, even those that already held the new value.
    return run(q) ? q.numRowsAffected() : -1;
}

int CollectionDB::deleteMatching(const QString& table, const QMap<QString, QVariant>& match)
{
    QString clause;
    if (readOnly() || !where(table, match, &clause))
        return -1;
    QSqlQuery q = prepare(QStringLiteral("DELETE FROM %1").arg(table) + clause);
    for (const QVariant& v : match)
        q.addBindValue(sqlValue(v));
    return changed(q);
}

int CollectionDB::updateMatching(const QString& table, const QMap<QString, QVariant>& values,
                                 const QMap<QString, QVariant>& match)
{
    QString clause;
    if (readOnly() || values.isEmpty() || !where(table, match, &clause))
        return -1;
    QStringList sets;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!knownColumn(table, it.key()) || it.key() == QLatin1String("ID"))
            return -1;
        sets << it.key() + QStringLiteral("=?");
    }
    QSqlQuery q = prepare(QStringLiteral("UPDATE %1 SET %2").arg(table, sets.join(QStringLiteral(", "))) + clause);
    // Bound in the order of the text, SET before WHERE. A column may be in both maps: with Name in
    // each, the statement is "SET Name=? WHERE Name IS ?", and the row changes only if it still
    // holds the old name.
    for (const QVariant& v : values)
        q.addBindValue(sqlValue(v));
    for (const QVariant& v : match)
        q.addBindValue(sqlValue(v));
    return changed(q);
}

QVariant CollectionDB::fieldMatching(const QString& table, const QString& field, const QMap<QString, QVariant>& match)
{
    QString clause;
    // where() checks only the columns of the match, so the field to read is checked separately.
    if (!knownColumn(table, field) || !where(table, match, &clause))
        return {};
    QSqlQuery q = prepare(QStringLiteral("SELECT %1 FROM %2").arg(field, table) + clause);
    for (const QVariant& v : match)
        q.addBindValue(sqlValue(v));
    // Only the first matching row is read, whereas getField keeps the last; the match should be
    // narrow enough to fit one row.
    if (!run(q) || !q.next())
        return {};
    return q.value(0);
}

} // namespace library
