// links: patterneditor relief
// Pattern-editor artwork files (".mpw"): header and canvas record read from
// memory into an empty canvas. A file that loads saves again; that reads
// back and saves to the same bytes. A file that fails leaves the canvas
// without layers.
#include "fuzz/FuzzCommon.h"

#include "foundation/io/Fio.h"
#include "patterneditor/canvas/CanvasEdit.h"

#include <QBuffer>

namespace {

bool loadInto(CanvasEdit& canvas, const QByteArray& bytes, QString* error)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    Fio f(&buffer, Fio::Read);
    Fio::Header header;
    const bool ok = header.load(&f) && header.type() == Fio::FileArtwork && canvas.load(&f);
    if (error)
        *error = f.errorText();
    return ok;
}

QByteArray saved(const CanvasEdit& canvas)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Fio f(&buffer, Fio::Write);
    if (!Fio::Header(Fio::FileArtwork, 1).save(&f) || !canvas.save(&f))
        return QByteArray();
    return buffer.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    CanvasEdit canvas;
    QString error;
    if (!loadInto(canvas, fuzz::bytes(data, size), &error)) {
        fuzz::require(canvas.layers().empty(), "a failed load adds no layer", error);
        return 0;
    }
    const QByteArray first = saved(canvas);
    fuzz::require(!first.isEmpty(), "a loaded artwork saves", QString());
    CanvasEdit again;
    fuzz::require(loadInto(again, first, &error), "a saved artwork loads", error);
    fuzz::require(saved(again) == first, "a saved artwork saves to the same bytes", QString());
    return 0;
}
