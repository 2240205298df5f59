#pragma once
// Firmware images for tests: a valid image of any length with chosen version
// words, and its ".duz" file bytes.
#include "machine/card/Firmware.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

inline void put32(unsigned char* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

// A valid image of n bytes with these version words.
inline std::vector<unsigned char> makeImage(int n, std::uint16_t w1, std::uint16_t w2)
{
    std::vector<unsigned char> img(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        img[size_t(i)] = std::uint8_t(i * 13 + 5);
    unsigned char* h = img.data() + 1024;
    put32(h, 0xBEEFBEEF);
    h[8] = std::uint8_t(w1 >> 8);
    h[9] = std::uint8_t(w1);
    h[10] = std::uint8_t(w2 >> 8);
    h[11] = std::uint8_t(w2);
    put32(h + 12, std::uint32_t(n));
    put32(h + 16, duz_buf_cksum(img.data(), n));
    return img;
}

inline QByteArray duzFile(const std::vector<unsigned char>& img)
{
    return QByteArray("QELE") + QByteArray(reinterpret_cast<const char*>(img.data()), int(img.size()));
}
