// links: machineroads
// The details the card manager reads from a project file on the card: the
// quality command near the start, the footer and the metadata block it
// points to, whose entry lengths come from the file. The first input byte
// chooses a direct read or a read through a card file (seeks included).
#include "fuzz/FuzzCommon.h"

#include "machine/card/CardLink.h"
#include "machine/card/EmulatedProgrammer.h"
#include "machine/card/FlashFs.h"
#include "machineroads/upload/CardDetails.h"

#include <cstring>
#include <memory>

namespace {

void check(const ProgramDetails& d)
{
    fuzz::require(d.quality >= -1 && d.quality <= 3 && d.version.size() <= 16, "details in range");
}

EmulatedCard* card()
{
    static std::unique_ptr<EmulatedCard> c = [] {
        auto made = std::make_unique<EmulatedCard>(1 << 20, 4 << 10);
        EmulatedCard* raw = made.get();
        FLS_setTransportFactory([raw] { return raw->transport(); });
        flash_format(nullptr);
        flash_mount();
        return made;
    }();
    return c.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    fuzz::Input in(data, size);
    const bool throughCard = in.byte() & 1;
    const QByteArray bytes = fuzz::bytes(in.data(), std::min<size_t>(in.size(), 200000));
    ProgramDetails d;
    if (!throughCard) {
        readProgramDetails(bytes, &d);
        check(d);
        return 0;
    }
    card();
    file_info info;
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.name, "fuzz", 4);
    info.type = FLASH_TYPE_PROJECT;
    file_handle fh;
    if (flash_create(&info, &fh) != 0)
        return 0;
    if (flash_write(&fh, bytes.constData(), int(bytes.size())) != 0 || flash_close(&fh) != 0)
        return 0;
    const int address = fh.hdr;
    int steps = 0;
    readCardProgramDetails(address, &d, [&](int, int) { ++steps; });
    check(d);
    fuzz::require(steps <= 1001, "at most 1000 progress steps");
    ProgramDetails direct;
    readProgramDetails(bytes, &direct);
    fuzz::require(direct.quality == d.quality && std::memcmp(direct.times, d.times, sizeof d.times) == 0
                      && direct.boardKind == d.boardKind && direct.version == d.version,
                  "the card read and the direct read agree");
    flash_delete(address);
    return 0;
}
