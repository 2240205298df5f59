#pragma once
// An emulated card installed as the link's transport, and whole files put,
// found and read back through the file system: for the card's tests and
// for the fuzz target of its file system.
#include "machine/card/CardLink.h"
#include "machine/card/EmulatedProgrammer.h"
#include "machine/card/FlashFs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct CardGeometry
{
    const char* name;
    int total, sector;
};

inline const CardGeometry kGeometries[] = {
    {"1M_64K", 1 << 20, 64 << 10},
    {"1M_4K", 1 << 20, 4 << 10},
    {"512K_2K", 512 << 10, 2 << 10},
};

class EmulatedCardScope
{
public:
    EmulatedCardScope(int total, int sector) : card(std::make_unique<EmulatedCard>(total, sector))
    {
        flash_reset();
        card->strict = true;
        FLS_setTransportFactory([this] { return card->transport(); });
    }
    ~EmulatedCardScope()
    {
        flash_reset();
        FLS_setTransportFactory({});
    }
    std::unique_ptr<EmulatedCard> card;
};

inline file_info makeInfo(const char* name, char type = FLASH_TYPE_PROJECT, std::uint32_t time = 1700000000u)
{
    file_info info;
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.name, name, std::min(sizeof info.name, std::strlen(name)));
    info.time = time;
    info.type = type;
    return info;
}

inline std::vector<char> pattern(int n, int seed = 1)
{
    std::vector<char> v(size_t(std::max(n, 0)));
    unsigned x = unsigned(seed) * 2654435761u + 1;
    for (char& c : v) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    return v;
}

// Writes a whole file; the result of the first failing call.
inline int putFile(const char* name, const std::vector<char>& data, int* headerOut = nullptr)
{
    file_info info = makeInfo(name);
    file_handle fh;
    int rc = flash_create(&info, &fh);
    if (rc != 0)
        return rc;
    // In uneven pieces, as a caller might.
    size_t done = 0;
    int piece = 1;
    while (done < data.size()) {
        const int n = int(std::min<size_t>(size_t(piece), data.size() - done));
        rc = flash_write(&fh, data.data() + done, n);
        if (rc != 0)
            return rc;
        done += size_t(n);
        piece = piece * 3 + 7;
        if (piece > 700)
            piece = 128;
    }
    if (headerOut)
        *headerOut = fh.hdr;
    return flash_close(&fh);
}

// Finds a file by name; 0 when absent.
inline int findFile(const char* name)
{
    int address = 0;
    while (flash_dir(&address, 0) == 0) {
        file_info info;
        if (flash_stat(address, &info) == 0 && std::strncmp(info.name, name, 32) == 0)
            return address;
    }
    return 0;
}

inline int getFile(int address, std::vector<char>& out)
{
    file_handle fh;
    int rc = flash_open(address, &fh);
    if (rc != 0)
        return rc;
    out.assign(fh.size, 0);
    int len = int(out.size());
    rc = flash_read(&fh, out.data(), &len);
    flash_close(&fh);
    if (rc == 0 && len != int(out.size()))
        rc = FLASH_EOF;
    return rc;
}

inline std::vector<std::string> listFiles()
{
    std::vector<std::string> names;
    int address = 0;
    while (flash_dir(&address, 0) == 0) {
        file_info info;
        if (flash_stat(address, &info) == 0)
            names.emplace_back(info.name, strnlen(info.name, 32));
    }
    return names;
}
