/*
 * Moves reports through one hidapi handle, which open() fills and close() empties; while there is
 * none, write() and read() return -1.
 */
#include "machine/card/HidTransport.h"

#include <hidapi.h>

#include <cstring>

namespace {

class HidapiTransport : public HidTransport
{
public:
    ~HidapiTransport() override { close(); }

    int open(std::uint16_t vendor, std::uint16_t product) override
    {
        // Opening again releases the earlier handle first, which would otherwise leak when m_dev
        // is overwritten.
        close();
        if (hid_init() != 0)
            return -1;
        m_dev = hid_open(vendor, product, nullptr);
        return m_dev ? 0 : -1;
    }

    int write(const std::uint8_t report[65]) override
    {
        if (!m_dev)
            return -1;
        std::uint8_t buf[65];
        std::memcpy(buf, report, 65);
        buf[0] = 0;
        return hid_write(m_dev, buf, sizeof buf);
    }

    int read(std::uint8_t report[65], int timeoutMs) override
    {
        if (!m_dev)
            return -1;
        // For unnumbered reports hidapi delivers the data without an id byte, so buf[0] lands in
        // report[1]; nothing is copied on a timeout or error.
        std::uint8_t buf[64];
        const int n = hid_read_timeout(m_dev, buf, sizeof buf, timeoutMs);
        if (n > 0)
            std::memcpy(report + 1, buf, size_t(n));
        return n;
    }

    void close() override
    {
        if (m_dev) {
            hid_close(m_dev);
            m_dev = nullptr;
        }
    }

private:
    hid_device* m_dev = nullptr;
};

} // namespace

std::unique_ptr<HidTransport> makeHidapiTransport()
{
    return std::make_unique<HidapiTransport>();
}
