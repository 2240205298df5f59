#pragma once
// What every fuzz target shares: a headless application (images and fonts
// need one), message boxes answered at once with their default button, and
// quiet logging, so that millions of inputs run without output or windows.
#include <QByteArray>
#include <QBuffer>
#include <cstddef>
#include <cstdint>

namespace fuzz {

// Sets everything up once; every target calls it first.
void init();

// A deep copy of the input (readers may keep or change what they read).
inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Takes bytes from the front of an input: the fuzzer steers choices with them.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    unsigned byte()
    {
        if (!m_size)
            return 0;
        --m_size;
        return *m_data++;
    }
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// Ends the run as a crash the fuzzer keeps when a property does not hold.
void require(bool holds, const char* property, const QString& detail = QString());

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
