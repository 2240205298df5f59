// links: machine
// Firmware image files: our own image format ("QELE" and the image) else
// Motorola S-records, then the image header (versions, length, check word)
// and its label. Bit 0 of the first byte sends the rest through the web
// text decoder first, as an image that came over a text channel.
#include "fuzz/FuzzCommon.h"

#include "machine/card/Firmware.h"
#include "machine/card/WebCode.h"

#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    if (size < 1)
        return 0;
    QByteArray file = fuzz::bytes(data + 1, size - 1);
    if (data[0] & 1) {
        file = WebCode::decode(file);
        if (file.isEmpty())
            return 0;
    }
    FILE* f = fmemopen(file.data(), size_t(file.size()), "rb");
    if (!f)
        return 0;
    static std::vector<unsigned char> buffer(DUZ_IMAGE_AREA);
    const int n = firmware_readImage(f, buffer.data());
    std::fclose(f);
    if (n > 0 && n <= DUZ_IMAGE_AREA) {
        duz_info info;
        if (duz_buf_info(buffer.data(), n, &info) == 0) {
            (void)duz_versionLabel(&info);
            (void)duz_buf_cksum(buffer.data(), n);
        }
    }
    return 0;
}
