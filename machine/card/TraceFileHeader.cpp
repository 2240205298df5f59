/*
 * Decodes big-endian numbers and fixed-width texts from set byte offsets, and hands the texts out
 * as C strings.
 */
#include "machine/card/TraceFileHeader.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint16_t be16(const unsigned char* p) { return std::uint16_t(p[0] << 8 | p[1]); }

std::uint32_t be32(const unsigned char* p)
{
    // Each byte is widened before its shift: 0x80 shifted left by 24 would not fit a signed int.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Up to the field's end; zero-filled after the text's own end.
void copyText(char* dst, const char* src, int size)
{
    // A text that fills its field leaves no room for a zero, so the stored field may be
    // unterminated; getText adds the zero.
    const size_t n = strnlen(src, size_t(size));
    std::memset(dst, 0, size_t(size));
    std::memcpy(dst, src, n);
}

char* getText(const char* field, int size, char* buffer, int length)
{
    // A length of 100 on the 24-byte serial copies 24 bytes and puts the zero at buffer[24]; a
    // negative length gives an empty string.
    const int n = std::max(0, std::min(length, size));
    std::memcpy(buffer, field, size_t(n));
    buffer[n] = 0;
    return buffer;
}

} // namespace

TraceFileHeader::TraceFileHeader(const char* bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    word0 = be16(p);
    copyText(description, bytes + 2, 64);
    copyText(project, bytes + 66, 32);
    copyText(version, bytes + 98, 20);
    copyText(text, bytes + 118, 12);
    copyText(serial, bytes + 130, 24);
    word154 = be16(p + 154);
    word156 = be16(p + 156);
    // The four values start at 158, 162, 166 and 170, ending where word174 begins.
    for (int i = 0; i < 4; ++i)
        values[i] = be32(p + 158 + 4 * i);
    word174 = be16(p + 174);
}

char* TraceFileHeader::getDescription(char* buffer, int length) const
{
    return getText(description, 64, buffer, length);
}

char* TraceFileHeader::getProject(char* buffer, int length) const
{
    return getText(project, 32, buffer, length);
}

char* TraceFileHeader::getVersion(char* buffer, int length) const
{
    return getText(version, 20, buffer, length);
}

char* TraceFileHeader::getSerial(char* buffer, int length) const
{
    return getText(serial, 24, buffer, length);
}
