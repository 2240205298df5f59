// links: machineroads
// The details the card manager reads from a project file on the card: the
// quality command near the start, the footer and the metadata block it
// points to, whose entry lengths come from the file. The first input byte
// chooses a direct read or a read through a card file (seeks included);
// through the card, the same file is read as a scan too, whole and, where
// the byte's other bits ask, with one bit of its first block cleared.
#include "fuzz/FuzzCommon.h"

#include "machine/card/CardLink.h"
#include "machine/card/EmulatedProgrammer.h"
#include "machine/card/FlashFs.h"
#include "machineroads/upload/CardDetails.h"
#include "machineroads/upload/CardFileState.h"
#include "machineroads/upload/ScanData.h"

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

// The card file read as a scan, whole and then with one bit of its first
// block cleared (`pick` says which byte; 0: none): a whole file is never a
// card error, and nothing reads as a scan from a file the card does not
// read whole, which a list judges as a whole read does.
void readAsScan(int address, int size, int pick)
{
    ScanData head, whole;
    head.read(address, false);
    whole.read(address, true);
    fuzz::require(head.cardError == 0 && whole.cardError == 0, "a whole card file is no card read error");
    if (pick == 0 || size == 0)
        return;
    file_handle fh;
    if (flash_open(address, &fh) != 0)
        return;
    char first = 0;
    int n = 1;
    const bool read = flash_read(&fh, &first, &n) == 0 && n == 1;
    const int block = fh.cur;
    flash_close(&fh);
    std::uint8_t& byte = card()->bytes()[size_t(block + pick * 131 % std::min(size, flash_geometry().blksize))];
    if (!read || byte == 0)
        return;
    byte &= std::uint8_t(byte - 1);
    flash_unmount();
    flash_mount();
    const int judged = cardFileDamage(address), intact = readCardFileWhole(address);
    fuzz::require((judged == 0) == (intact == 0), "a list's judgement is a whole read's");
    ScanData cut, cutHead;
    const bool withData = cut.read(address, true), headOnly = cutHead.read(address, false);
    fuzz::require((!withData && !headOnly) || intact == 0, "no scan reads from a file the card holds damaged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    fuzz::Input in(data, size);
    const int choice = in.byte();
    const bool throughCard = choice & 1;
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
    readAsScan(address, int(bytes.size()), choice >> 1);
    flash_delete(address);
    return 0;
}
