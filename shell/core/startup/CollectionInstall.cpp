/*
 * Decides whether a file is a collection by opening it as one, and copies an accepted file into
 * the library folder under a name still free there. Installing runs the check first and leaves the
 * library alone on a no.
 */
#include "shell/core/startup/CollectionInstall.h"
#include "foundation/runtime/Util.h"
#include "library/collection/Collection.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QStringList>
#include <cstdlib>

CollectionCheck checkCollectionFile(const QString& path, int busyWaitMsecs)
{
    using library::DbFault;
    CollectionCheck check;
    const QFileInfo fi(path);
    if (!fi.isFile())
        return check;
    QString error;
    DbFault fault = DbFault::None;
    CollectionRef c(Collection::open(QUrl::fromLocalFile(fi.absoluteFilePath()), false, &error, true, &fault,
                                     busyWaitMsecs));
    check.isCollection = bool(c);
    const bool named = fi.suffix().compare(QLatin1String("mpn"), Qt::CaseInsensitive) == 0;
    // Other files that fail to open are simply no collection, so their error is dropped unless the
    // suffix claims otherwise.
    if (!c && (fault == DbFault::Busy || fault == DbFault::Damaged || named))
        check.problem = error;
    return check;
}

bool isCollectionFile(const QString& path)
{
    return checkCollectionFile(path).isCollection;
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
    // Each try appends a new number to the original base: with "set.mpn" taken, a draw of 42 tries
    // "set42.mpn".
    while (QFileInfo::exists(targetOf(name)))
        name = base + QString::number(std::rand());
    result.target = targetOf(name);
    result.error = fileCopy(path, result.target);
    return result;
}
