// links: shellcore
// Pictures brought in as tracing images: whatever the bytes, a picture that
// reads fits a board at a resolution a board can have, and one that does not
// read leaves nothing behind.
#include "fuzz/FuzzCommon.h"

#include "model/board/Board.h"
#include "shell/core/imports/TracingImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    TracingImage t;
    if (t.readBytes(fuzz::bytes(data, size)).isNull()) {
        fuzz::require(!t.image.isNull(), "a picture was read");
        fuzz::require(t.unitsPerInch >= 1 && t.unitsPerInch <= Board::maxUpm, "a board's resolution");
        fuzz::require(Board::checkSize(t.unitsPerInch, t.image.width(), t.image.height(), TracingImage::thickness)
                          .isNull(),
                      "a board's size");
    } else {
        fuzz::require(t.image.isNull() && t.unitsPerInch == 0, "nothing kept");
    }
    return 0;
}
