#pragma once
// The 176-byte header that starts every trace file the machine writes when
// it meets an error: what went wrong, in which project, with which firmware
// and on which machine.
#include <cstdint>

class TraceFileHeader
{
public:
    static constexpr int Size = 176;

    // Decodes the first 176 bytes of a trace file.
    explicit TraceFileHeader(const char* bytes);

    // Copy at most min(length, field size) characters into the buffer and end
    // them with a zero there; the buffer must hold one byte more. They return
    // the buffer.
    char* getDescription(char* buffer, int length) const;
    char* getProject(char* buffer, int length) const;
    char* getVersion(char* buffer, int length) const;
    char* getSerial(char* buffer, int length) const;

    std::uint16_t word0;
    char description[64];
    char project[32];
    char version[20];
    char text[12];
    char serial[24];
    std::uint16_t word154, word156;
    std::uint32_t values[4];
    std::uint16_t word174;
};
