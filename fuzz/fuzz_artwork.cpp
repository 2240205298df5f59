// links: patterneditor relief
// Pattern-editor artwork files (".mpw"): header and canvas record read from
// memory into an empty canvas. A file that loads saves again; that reads
// back and saves to the same bytes. A file that fails leaves the canvas
// without layers.
#include "fuzz/FuzzCommon.h"

#include "patterneditor/file/tests/ArtworkBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    CanvasEdit canvas;
    QString error;
    if (!artworktest::load(canvas, fuzz::bytes(data, size), &error)) {
        fuzz::require(canvas.layers().empty(), "a failed load adds no layer", error);
        return 0;
    }
    const QByteArray first = artworktest::saved(canvas);
    fuzz::require(!first.isEmpty(), "a loaded artwork saves", QString());
    CanvasEdit again;
    fuzz::require(artworktest::load(again, first, &error), "a saved artwork loads", error);
    fuzz::require(artworktest::saved(again) == first, "a saved artwork saves to the same bytes", QString());
    return 0;
}
