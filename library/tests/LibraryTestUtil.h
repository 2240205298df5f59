#pragma once
// What the pattern library's tests share: rows of a statement read through
// a connection of the test's own, and the fixtures' paths.
#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace libtest {

inline QStringList rows(const QString& path, const QString& statement)
{
    static QAtomicInt serial;
    const QString name = QStringLiteral("peek-%1").arg(serial.fetchAndAddRelaxed(1));
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(statement))
                while (q.next()) {
                    QStringList cols;
                    for (int i = 0; i < q.record().count(); ++i)
                        cols << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
                    out << cols.join('|');
                }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

inline QString fixture(const QString& name)
{
    return QStringLiteral(QEL_TEST_DATA "/library/") + name;
}

} // namespace libtest
