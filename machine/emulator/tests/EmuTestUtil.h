#pragma once
// Shared helpers of the emulator tests: a fresh machine per test and a
// recorder of the ticks the planner emits.
#include "machine/emulator/Frame.h"
#include "machine/emulator/Motion.h"
#include <gtest/gtest.h>
#include <vector>

namespace emutest {

struct Tick
{
    int x, y, z;
};

inline std::vector<Tick>& ticks()
{
    static std::vector<Tick> t;
    return t;
}

inline void recordTick(int x, int y, int z)
{
    ticks().push_back({x, y, z});
}

// Runs fn as an emulator entry point would: returns 0 or the raised code.
template <class F> int guarded(F&& fn)
{
    try {
        fn();
    } catch (const emu::FirmwareError& e) {
        return e.code;
    }
    return 0;
}

class Machine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        emu::setProjectRunner(nullptr);
        ASSERT_EQ(emu::emulator_init(), 0);
        ticks().clear();
        emu::emulator_callback(emu::EM_CB_OUTPOINT, reinterpret_cast<emu::em_fn>(&recordTick));
    }
    void TearDown() override
    {
        for (int slot = 0; slot < emu::EM_CB_COUNT; ++slot)
            emu::emulator_callback(static_cast<emu::em_callback>(slot), nullptr);
        emu::setProjectRunner(nullptr);
        duz_setQuality(0);
    }
};

} // namespace emutest
