/*
 * Finds, reads, writes and compares byte fixtures below the folder compiled in as QEL_TEST_DATA.
 * Reading and writing both go through path(), and roundTrips() leaves the comparison and its
 * message to sameBytes().
 */
#include "tests/common/Fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fixture {

QString path(const QString& format, const QString& name)
{
    return QStringLiteral(QEL_TEST_DATA) + QLatin1Char('/') + format + QLatin1Char('/') + name;
}

QByteArray read(const QString& format, const QString& name)
{
    QFile f(path(format, name));
    if (!f.open(QIODevice::ReadOnly)) {
        // Records the failure without ending the test, so the caller goes on with an empty array.
        ADD_FAILURE() << "cannot read fixture " << qPrintable(f.fileName());
        return {};
    }
    return f.readAll();
}

bool writeIfAsked(const QString& format, const QString& name, const QByteArray& bytes)
{
    if (qEnvironmentVariableIsEmpty("QEL_WRITE_FIXTURES"))
        return false;
    const QString p = path(format, name);
    // Opening for writing makes no folders, and it empties a fixture that is already there.
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

::testing::AssertionResult sameBytes(const QByteArray& expected, const QByteArray& actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    qsizetype i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i])
        ++i;
    // Starts four bytes before the difference but not below 0: for i = 20 the twelve bytes run
    // from 16 to 27.
    const qsizetype from = std::max<qsizetype>(0, i - 4);
    return ::testing::AssertionFailure()
           << "sizes " << expected.size() << " and " << actual.size() << ", first difference at offset " << i
           << ": expected " << expected.mid(from, 12).toHex(' ').constData() << ", got "
           << actual.mid(from, 12).toHex(' ').constData() << " (from offset " << from << ")";
}

::testing::AssertionResult roundTrips(const QByteArray& bytes,
                                      const std::function<QByteArray(const QByteArray&)>& loadSave)
{
    const QByteArray again = loadSave(bytes);
    // An empty result means failure only for non-empty input; empty in and empty out passes.
    if (again.isEmpty() && !bytes.isEmpty())
        return ::testing::AssertionFailure() << "the load or the save failed";
    return sameBytes(bytes, again);
}

} // namespace fixture
