#include "library/collection/MaterialsSeed.h"
#include "foundation/io/SafeFile.h"
#include "library/collection/Collection.h"
#include "relief/surface/Material.h"
#include "relief/surface/Surface.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

namespace library {

Surface defaultMaterial()
{
    Surface s(Surface::Material);
    s.setMaterial(new ::Material(0.015625, 0.015625, 4, true, 0.25, 0, 20, 0, false));
    s.setItemName(QStringLiteral("Default"), false);
    return s;
}

bool writeMaterialsSeed(const QString& path, QString* error)
{
    // Made beside the target under another name, then put in place whole.
    const QString scratch = path + QStringLiteral(".making");
    QFile::remove(scratch);
    {
        CollectionRef seed(Collection::open(scratch, true, error));
        if (!seed)
            return false;
        seed->setName(QStringLiteral("Materials"));
        auto* first = new Surface(defaultMaterial());
        // The shipped material stays as it is: the user clones it to edit.
        first->readOnly = true;
        // A fixed date: the same build makes the same seed.
        const QDateTime made(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        first->setItemDateCreated(made);
        first->setItemDateChanged(made);
        first->thumb(true);
        if (seed->addItem(first, 0) <= 0) {
            if (error)
                *error = seed->lastError();
            delete first;
            QFile::remove(scratch);
            return false;
        }
    }
    QFile in(scratch);
    const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    in.close();
    QFile::remove(scratch);
    if (bytes.isEmpty()) {
        if (error)
            *error = QObject::tr("%1: the seed could not be read back").arg(scratch);
        return false;
    }
    QString why;
    if (writeFileSafely(path, bytes, &why))
        return true;
    if (error)
        *error = path + QStringLiteral(": ") + why;
    return false;
}

bool ensureMaterials(const QString& path, const QString& dataFolder, QString* error)
{
    if (QFileInfo::exists(path))
        return true;
    const QString seed = QDir(dataFolder).filePath(QString::fromLatin1(kMaterialsSeed));
    if (QFileInfo::exists(seed)) {
        // Copied byte for byte, through a temporary file.
        QFile in(seed);
        if (in.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = in.readAll();
            if (in.error() == QFileDevice::NoError)
                writeFileSafely(path, bytes, nullptr, {seed});
        }
    }
    // Without a seed (or when it could not be copied) an empty collection.
    CollectionRef materials(Collection::open(path, true, error));
    if (!materials)
        return false;
    materials->setName(QStringLiteral("Materials"));
    return true;
}

} // namespace library
