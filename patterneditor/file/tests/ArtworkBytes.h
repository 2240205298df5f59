#pragma once
// An artwork file in memory, as its tests and its fuzz target write and
// read it: the file header and the canvas record.
#include "foundation/io/Fio.h"
#include "patterneditor/canvas/CanvasEdit.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

namespace artworktest {

// The file of the canvas; empty when it cannot be written.
inline QByteArray saved(const CanvasEdit& canvas)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Fio f(&buffer, Fio::Write);
    if (!Fio::Header(Fio::FileArtwork, 1).save(&f) || !canvas.save(&f))
        return QByteArray();
    return buffer.data();
}

// Reads a file into the canvas; *error holds the stream's message.
inline bool load(CanvasEdit& canvas, QByteArray bytes, QString* error)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Fio f(&buffer, Fio::Read);
    Fio::Header header;
    const bool ok = header.load(&f) && header.type() == Fio::FileArtwork && canvas.load(&f);
    if (error)
        *error = f.errorText();
    return ok;
}

} // namespace artworktest
