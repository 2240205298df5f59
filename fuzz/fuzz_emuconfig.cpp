// links: emulator
// The machine's stored configuration (112 bytes from non-volatile memory)
// and the user adjustment record (22 bytes), as the emulator reads them at
// start-up. Bit 0 of the first byte writes the right check word into the
// configuration and bit 1 into the adjustments, so that records the checks
// accept are explored as well as records they refuse.
#include "fuzz/FuzzCommon.h"

#include "machine/emulator/Config.h"
#include "machine/emulator/Frame.h"

#include <cstring>

using namespace emu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const bool started = (emulator_init(), true);
    (void)started;
    if (size < 1)
        return 0;
    const unsigned flags = data[0];
    ++data;
    --size;
    // The configuration: exactly one record when enough bytes are given,
    // else whatever there is (which must be refused).
    std::vector<uint8_t> record(data, data + std::min<size_t>(size, stored_config::Size));
    if (record.size() == size_t(stored_config::Size) && (flags & 1)) {
        const u16 version = u16(record[0] | record[1] << 8);
        const int length = storedConfigCheckLength(version);
        if (length > 0 && length + 2 <= stored_config::Size) {
            const u16 sum = CalcChecksum8(record.data(), kConfigSeed, length);
            record[size_t(length)] = u8(sum);
            record[size_t(length) + 1] = u8(sum >> 8);
        }
    }
    config = machine_config {};
    const stored_config defaults = DefaultConfig();
    Stored2Config(&defaults);
    (void)applyStoredConfigBytes(record.data(), record.size());
    CalcConfig(flags & 4);

    // The adjustments, after the configuration.
    Settings::reset();
    if (size > size_t(stored_config::Size)) {
        Settings::SettingsData stored;
        const size_t n = std::min<size_t>(size - stored_config::Size, Settings::Size);
        std::memcpy(stored.raw, data + stored_config::Size, n);
        if (flags & 2)
            Settings::setChecksum(stored);
        Settings::stored = stored;
        (void)Settings::load();
        Settings::applyAdjustments(config);
    }
    return 0;
}
