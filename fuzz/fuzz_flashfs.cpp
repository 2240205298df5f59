// links: machine
// The memory card's file system read from a damaged card: a card of one of
// three geometries is formatted and given a few files by the file system's
// own writer (once), then each input changes bytes of the file-system area
// (records of a 3-byte offset, a length byte and that many bytes) before the
// card is mounted, listed, scanned and every file read back. Bit 7 of the
// first byte also deletes the first file and writes a new one, which must
// read back as it was written.
#include "fuzz/FuzzCommon.h"

#include "machine/card/CardLink.h"
#include "machine/card/EmulatedProgrammer.h"
#include "machine/card/FlashFs.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Geometry
{
    int total, sector;
};
const Geometry geometries[] = {{512 << 10, 2 << 10}, {1 << 20, 4 << 10}, {1 << 20, 64 << 10}};

EmulatedCard* current = nullptr;

std::vector<char> content(int length)
{
    std::vector<char> data(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        data[size_t(i)] = char(i * 7 + length);
    return data;
}

int putFile(const char* name, int length, char type, int* header = nullptr)
{
    file_info info;
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.name, name, std::strlen(name));
    info.time = 1700000000u;
    info.type = type;
    file_handle fh;
    int rc = flash_create(&info, &fh);
    const std::vector<char> data = content(length);
    for (int done = 0; rc == 0 && done < length; done += 128)
        rc = flash_write(&fh, data.data() + done, std::min(128, length - done));
    if (header)
        *header = fh.hdr;
    return rc == 0 ? flash_close(&fh) : rc;
}

// A formatted card holding three files, made once per geometry.
const std::vector<std::uint8_t>& baseImage(int g)
{
    static std::vector<std::uint8_t> images[3];
    if (images[g].empty()) {
        EmulatedCard card(geometries[g].total, geometries[g].sector);
        current = &card;
        flash_reset();
        if (flash_format(nullptr) == 0 && flash_mount() == 0) {
            putFile("board one.cod", 300, FLASH_TYPE_PROJECT);
            putFile("scan", 5000, FLASH_TYPE_SCAN);
            putFile("trace log", 17, FLASH_TYPE_TRACE);
            flash_unmount();
        }
        flash_reset();
        images[g] = card.bytes();
        current = nullptr;
    }
    return images[g];
}

void readAll(int address)
{
    file_handle fh;
    if (flash_open(address, &fh) != 0)
        return;
    char chunk[1024];
    for (int i = 0; i < 64; ++i) {
        int length = int(sizeof chunk);
        if (flash_read(&fh, chunk, &length) != 0 || length <= 0)
            break;
    }
    (void)flash_tell(&fh);
    (void)flash_seek(&fh, 100);
    flash_close(&fh);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const bool installed = (FLS_setTransportFactory([] { return current->transport(); }), true);
    (void)installed;
    if (size < 1)
        return 0;
    const unsigned flags = data[0];
    const int g = int(flags % 3);
    const std::vector<std::uint8_t>& base = baseImage(g);
    EmulatedCard card(geometries[g].total, geometries[g].sector);
    card.bytes() = base;
    const int area = card.totalSize() - FLS_mirrorBase;
    fuzz::Input in(data + 1, size - 1);
    while (in.size() >= 4) {
        const int offset = int((in.byte() << 16 | in.byte() << 8 | in.byte()) % unsigned(area));
        const int length = int(std::min<size_t>(in.byte() + 1u, in.size()));
        const int n = std::min(length, area - offset);
        for (int i = 0; i < n; ++i)
            card.bytes()[size_t(FLS_mirrorBase + offset + i)] = std::uint8_t(in.byte());
    }

    current = &card;
    flash_reset();
    if (flash_mount() == 0) {
        (void)flash_freespace();
        (void)flash_scan();
        int address = 0, first = 0;
        for (int i = 0; i < 1000 && flash_dir(&address, 0) == 0; ++i) {
            file_info info;
            if (flash_stat(address, &info) != 0)
                continue;
            if (!first)
                first = address;
            unsigned sum = 0;
            (void)flash_cksum(address, &sum);
            readAll(address);
        }
        if ((flags & 0x80) && first) {
            (void)flash_delete(first);
            // Whatever the damage, a file the card took comes back as it was
            // written, before and after mounting again.
            int header = 0;
            if (putFile("new", 700, FLASH_TYPE_PROJECT, &header) == 0) {
                for (int round = 0; round < 2; ++round) {
                    file_handle fh;
                    std::vector<char> back(700);
                    int length = 700;
                    if (flash_open(header, &fh) != 0 || flash_read(&fh, back.data(), &length) != 0
                        || length != 700 || back != content(700))
                        __builtin_trap();
                    flash_close(&fh);
                    if (round == 0 && (flash_unmount(), flash_mount()) != 0)
                        break;
                }
            }
        }
        flash_unmount();
    }
    flash_reset();
    current = nullptr;
    return 0;
}
