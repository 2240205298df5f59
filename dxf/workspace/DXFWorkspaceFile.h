#pragma once
// The ".dws" workspace file of the drawing import window: a plain object
// stream without header or checksum holding the window's preview units,
// scale and new-board margins, then the workspace record.
#include <QString>

class Fio;

namespace dxf {

class DXFModel;

struct DXFWorkspaceFile
{
    int previewUnits = 0;
    double scale = 1.0;
    double marginX = 0.0;
    double marginY = 0.0;

    // The four fields and the model's record; false at the first failure.
    bool write(Fio* f, const DXFModel* model) const;
    // Reads the fields into this object (those before a failure stay read)
    // and returns the new model, or null.
    DXFModel* read(Fio* f);

    // The file is replaced whole or not at all (written beside it, then
    // renamed over it); a folder or device is refused. *error gets the
    // reason, without the file name.
    bool save(const QString& path, const DXFModel* model, QString* error) const;
    DXFModel* load(const QString& path, QString* error);
};

} // namespace dxf
