#include "dxf/workspace/DXFWorkspaceFile.h"

#include "dxf/workspace/DXFModel.h"
#include "foundation/io/Fio.h"
#include "foundation/io/SafeFile.h"

#include <QBuffer>
#include <QFileInfo>

namespace dxf {

bool DXFWorkspaceFile::write(Fio* f, const DXFModel* model) const
{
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
    // Only a regular file is read (a folder or a pipe never ends a read).
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("it is not a file");
        return nullptr;
    }
    Fio f;
    if (!f.open(path, Fio::Read)) {
        if (error)
            *error = f.errorText();
        return nullptr;
    }
    DXFModel* model = read(&f);
    if (!model && error)
        *error = f.errorText();
    return model;
}

} // namespace dxf
