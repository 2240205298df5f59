#pragma once
// An artwork file in memory, as its tests and its fuzz target write and
// read it: the file header and the canvas record.
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "patterneditor/canvas/CanvasEdit.h"
#include "patterneditor/file/ArtworkFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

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

// An artwork file laid out as the editor lays it out, without settings and
// with a right checksum: a layer at each of the places, its size given by
// sizes[i], its pattern record written by writePattern(f, i). What a file
// is made of whatever its layers say, their places above all.
inline QByteArray layersAt(const std::vector<QPoint>& places, const std::vector<QSize>& sizes,
                           const std::function<void(Fio&, size_t)>& writePattern)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Fio f(&buffer, Fio::Write);
    Fio::Header(Fio::FileArtwork, 1).save(&f);
    f.startMd5();
    f.writeMagic(artwork::CanvasMagic, artwork::CanvasVersion);
    f.writeInt(0);
    for (int i = 0; i < 3; ++i)
        f.writeString(QStringLiteral("1"));
    f.writeShort(1);
    f.writeInt(int(places.size()));
    for (size_t i = 0; i < places.size(); ++i) {
        f.writeMagic(artwork::LayerMagic, artwork::LayerVersion);
        f.writeShort(0);
        for (int v : {0, places[i].x(), places[i].y(), sizes[i].width(), sizes[i].height()})
            f.writeInt(v);
        writePattern(f, i);
    }
    Checksum::writeText(&f);
    return buffer.data();
}

// The same with the one pattern in every layer.
inline QByteArray layersAt(const std::vector<QPoint>& places, const Pattern& pattern)
{
    const QSize size(pattern.data->w, pattern.data->h);
    return layersAt(places, std::vector<QSize>(places.size(), size),
                    [&pattern](Fio& f, size_t) { Pattern(pattern, true).save(&f, nullptr); });
}

} // namespace artworktest
