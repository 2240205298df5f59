#pragma once
// What the pattern library's tests share: rows of a statement read through
// a connection of the test's own, and the fixtures' paths.
#include "tests/common/Wait.h"

#include <QAtomicInt>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>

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

inline QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs statements in the sqlite3 shell, another program on the file; its
// output and errors.
inline QString shell(const QString& path, const QString& statements)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {path});
    p.write(statements.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(testutil::patience);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// The sqlite3 shell holding a lock on a file until release(): an exclusive
// one by default (nobody reads or writes); "BEGIN IMMEDIATE;" holds the
// lock of a writer at work (others read, but none writes).
struct LockHolder
{
    QProcess p;
    explicit LockHolder(const QString& path, const QByteArray& begin = "BEGIN EXCLUSIVE;")
    {
        p.start(QStringLiteral("sqlite3"), {path});
        p.write(begin + "\nSELECT 'locked';\n");
    }
    bool locked() { return p.waitForReadyRead(testutil::patience) && p.readAllStandardOutput().trimmed() == "locked"; }
    bool release()
    {
        p.write("COMMIT;\n");
        p.closeWriteChannel();
        return p.waitForFinished(testutil::patience);
    }
    ~LockHolder()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(testutil::patience);
        }
    }
};

// Zeroes the page of the file that holds `inside` (bytes found in it),
// keeping the page's first four bytes (an overflow page's link to the
// next); false when the bytes are not in the file.
inline bool zeroPageHolding(const QString& path, const QByteArray& inside)
{
    QByteArray bytes = bytesOf(path);
    const qsizetype at = bytes.indexOf(inside);
    if (at < 0 || bytes.size() < 100)
        return false;
    const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
    const qsizetype page = at / pageSize * pageSize;
    for (qsizetype i = page + 4; i < page + pageSize && i < bytes.size(); ++i)
        bytes[i] = 0;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Writes `bytes` to a file named `name` in `folder`; its path.
inline QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// A collection's bytes with its first page after the file header
// overwritten: the schema no longer reads (a damaged file).
inline QByteArray scrambled(QByteArray bytes)
{
    for (int i = 100; i < std::min<int>(4096, int(bytes.size())); ++i)
        bytes[i] = char(i * 37);
    return bytes;
}

inline QString fixture(const QString& name)
{
    return QStringLiteral(QEL_TEST_DATA "/library/") + name;
}

} // namespace libtest
