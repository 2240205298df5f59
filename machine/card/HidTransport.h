#pragma once
// The raw report transfer to the card programmer. The program talks to a
// real programmer through hidapi; tests and the command-line tools talk to an
// emulated one in the same process.
#include <cstdint>
#include <functional>
#include <memory>

class HidTransport
{
public:
    virtual ~HidTransport() = default;

    // Opens the device with this vendor and product id: 0, or a negative
    // error.
    virtual int open(std::uint16_t vendor, std::uint16_t product) = 0;
    // Sends bytes 1 to 64 of a 65-byte report (byte 0 is the report id, 0):
    // a positive count, or a negative error.
    virtual int write(const std::uint8_t report[65]) = 0;
    // Waits up to timeoutMs for the next input report and puts it at byte 1
    // onward: positive when a report came, 0 on a timeout (the buffer is left
    // untouched), negative on an error.
    virtual int read(std::uint8_t report[65], int timeoutMs) = 0;
    virtual void close() = 0;
};

using HidTransportFactory = std::function<std::unique_ptr<HidTransport>()>;

// The transport a new link opens; without one, hidapi. Passing an empty
// function restores hidapi.
void FLS_setTransportFactory(HidTransportFactory factory);

// The hidapi transport of a real programmer.
std::unique_ptr<HidTransport> makeHidapiTransport();
