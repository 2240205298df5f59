/*
 * Passes a workspace through a byte array in memory on its way to and from disk: saving touches
 * the target only once the whole stream has been built without error, and loading parses only
 * after the file has been read.
 */
#include "dxf/workspace/DXFWorkspaceFile.h"

#include "dxf/workspace/DXFModel.h"
#include "foundation/io/Fio.h"
#include "foundation/io/InputFile.h"
#include "foundation/io/SafeFile.h"

#include <QBuffer>

namespace dxf {

bool DXFWorkspaceFile::write(Fio* f, const DXFModel* model) const
{
    // The order is the format: nothing in the stream names the fields, so read() must take them in
    // the same sequence and types.
    return f->writeInt(previewUnits) && f->writeFloat(scale) && f->writeFloat(marginX) && f->writeFloat(marginY)
        && model->save(f);
}

DXFModel* DXFWorkspaceFile::read(Fio* f)
{
    if (!f->readInt(previewUnits) || !f->readFloat(scale) || !f->readFloat(marginX) || !f->readFloat(marginY))
        return nullptr;
    return DXFModel::load(f);
}

bool DXFWorkspaceFile::save(const QString& path, const DXFModel* model, QString* error) const
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        Fio f(&buffer, Fio::Write);
        // A failure that shows only on closing also counts, and stops the save before the existing
        // file is replaced.
        if (!write(&f, model) || !f.close()) {
            if (error)
                *error = f.errorText();
            return false;
        }
    }
    QString why;
    if (!writeFileSafely(path, bytes, &why)) {
        if (error)
            *error = why;
        return false;
    }
    return true;
}

DXFModel* DXFWorkspaceFile::load(const QString& path, QString* error)
{
    // Only a regular file is read (a folder or a pipe never ends a read),
    // whole, so that the check and the read concern the same file.
    QByteArray bytes;
    QString why;
    if (!readRegularFile(path, &bytes, &why)) {
        if (error)
            *error = why;
        return nullptr;
    }
    QBuffer buffer(&bytes);
    Fio f(&buffer, Fio::Read);
    DXFModel* model = read(&f);
    if (!model && error)
        *error = f.errorText();
    return model;
}

} // namespace dxf
