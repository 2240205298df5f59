#pragma once
// An emulated card installed as the link's transport, and whole files put,
// found and read back through the file system: for the card's tests and
// for the fuzz target of its file system.
#include "machine/card/CardLink.h"
#include "machine/card/EmulatedProgrammer.h"
#include "machine/card/FlashFs.h"

#include <algorithm>
#include <cstring>
#include <functional>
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

// What a file holds: random bytes, or bytes of a structure machine scans and
// programs with empty regions have. The check word cannot tell such blocks
// apart: a whole block of zeros, of one byte value, of 0xFF or of one
// 32-byte record repeated adds the same to it as any other such block.
enum class Fill { Random, Zeros, Constant, Erased, Records, ZeroMiddle };

inline std::vector<char> filled(Fill fill, int n, int seed)
{
    std::vector<char> v = pattern(n, seed);
    const auto set = [&](int from, int to, const std::function<char(int)>& byte) {
        for (int i = std::max(from, 0); i < std::min(to, n); ++i)
            v[size_t(i)] = byte(i);
    };
    switch (fill) {
    case Fill::Random:
        break;
    case Fill::Zeros:
        set(0, n, [](int) { return char(0); });
        break;
    case Fill::Constant:
        set(0, n, [seed](int) { return char(0x40 + seed % 64); });
        break;
    case Fill::Erased:
        set(0, n, [](int) { return char(0xFF); });
        break;
    case Fill::Records: {
        const std::vector<char> record = pattern(32, seed + 1000);
        set(0, n, [&record](int i) { return record[size_t(i % 32)]; });
        break;
    }
    case Fill::ZeroMiddle:
        // A KiB of zeros from the second KiB on, random bytes around it.
        set(1024, 2048, [](int) { return char(0); });
        break;
    }
    return v;
}

inline const char* fillName(Fill fill)
{
    static const char* const names[] = {"random", "zeros", "constant", "0xFF", "records", "zero middle"};
    return names[int(fill)];
}

// The card's check word, spelled out as the programmer computes it: over
// 16-bit big-endian words (an odd length padded with 0xFF), A turned left
// by one bit then the word added by exclusive or, B the exclusive or of the
// words; A in the high half.
inline std::uint32_t checkWordByHand(const std::vector<char>& data)
{
    std::uint32_t a = 0, b = 0;
    for (size_t i = 0; i < data.size(); i += 2) {
        const std::uint32_t hi = std::uint8_t(data[i]);
        const std::uint32_t lo = i + 1 < data.size() ? std::uint8_t(data[i + 1]) : 0xFFu;
        const std::uint32_t w = hi << 8 | lo;
        a = ((a << 1 | a >> 15) & 0xFFFFu) ^ w;
        b ^= w;
    }
    return a << 16 | b;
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
