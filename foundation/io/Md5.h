#pragma once
// The section digest. It follows the published MD5 except that the bit count
// is stored at block bytes 55 to 62 (not 56 to 63). Every checksum in our
// files is made this way, so this is the digest that verifies them.
#include <QString>
#include <cstdint>

class Md5
{
public:
    Md5() { reset(); }
    void reset();
    void addByte(unsigned char b);
    void addData(const void* data, size_t n);
    // Completes the digest: 32 lower-case hex digits (A, B, C, D, each least
    // significant byte first). The digest then starts afresh.
    QString finish();

    static const int r[64];
    static const unsigned char pad[64];

private:
    void processChunk(const unsigned char* block);
    void appendSize();

    uint32_t m_a, m_b, m_c, m_d;
    uint64_t m_bits;
    unsigned char m_block[64];
    int m_used;
};
