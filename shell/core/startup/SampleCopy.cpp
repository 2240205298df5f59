/*
 * Copies files one at a time from one folder to another, reading each whole into memory and
 * writing it through SafeFile, and records the outcome per file so that one failure does not stop
 * the rest.
 */
#include "shell/core/startup/SampleCopy.h"
#include "foundation/io/SafeFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

SampleCopy copySamples(const QString& source, const QString& target)
{
    SampleCopy result;
    QDir to(target);
    if (!to.exists() && !QDir().mkpath(target)) {
        result.errors << QStringLiteral("%1: %2").arg(target, QObject::tr("the folder cannot be made"));
        return result;
    }
    static const QStringList kinds
        = {QStringLiteral("mpc"), QStringLiteral("mpj"), QStringLiteral("mpw"), QStringLiteral("bmp")};
    const QFileInfoList entries = QDir(source).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // completeSuffix() is what follows the first dot, and the comparison regards case:
        // "a.b.mpc" gives "b.mpc" and is passed over, as is "Big.MPC".
        if (!kinds.contains(entry.completeSuffix()))
            continue;
        const QString destination = to.filePath(entry.fileName());
        if (QFileInfo::exists(destination))
            continue;
        QFile in(entry.filePath());
        if (!in.open(QIODevice::ReadOnly)) {
            result.errors << QStringLiteral("%1: %2").arg(entry.filePath(), in.errorString());
            continue;
        }
        const QByteArray bytes = in.readAll();
        // readAll() returns what it got even when reading fails, so the error is checked before a
        // cut-off sample can be written as a finished one.
        if (in.error() != QFileDevice::NoError) {
            result.errors << QStringLiteral("%1: %2").arg(entry.filePath(), in.errorString());
            continue;
        }
        SafeFile out(destination, {entry.filePath()});
        if (!(out.open() && out.write(bytes) && out.commit())) {
            result.errors << QStringLiteral("%1: %2").arg(destination, out.errorString());
            continue;
        }
        result.copied << entry.fileName();
    }
    return result;
}
