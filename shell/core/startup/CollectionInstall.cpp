#include "shell/core/startup/CollectionInstall.h"
#include "foundation/runtime/Util.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <cstdlib>

bool isCollectionFile(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile() || fi.size() == 0)
        return false;
    static QAtomicInt serial;
    const QString connection = QStringLiteral("collection-check-%1").arg(serial.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(fi.absoluteFilePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            const QStringList tables = db.tables();
            ok = tables.contains(QStringLiteral("Category")) && tables.contains(QStringLiteral("Item"))
                 && tables.contains(QStringLiteral("Tag"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

CollectionInstall installCollection(const QString& path, const QString& libraryDir)
{
    CollectionInstall result;
    if (!isCollectionFile(path))
        return result;
    result.isCollection = true;
    const QString base = QFileInfo(path).completeBaseName();
    QString name = base;
    auto targetOf = [&](const QString& n) {
        return QDir::toNativeSeparators(libraryDir + QLatin1Char('/') + n + QStringLiteral(".mpn"));
    };
    while (QFileInfo::exists(targetOf(name)))
        name = base + QString::number(std::rand());
    result.target = targetOf(name);
    result.error = fileCopy(path, result.target);
    return result;
}
