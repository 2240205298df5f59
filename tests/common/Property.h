#pragma once
// Property tests over many seeds. Every test run takes a bounded set of
// seeds (1 to `bounded`); with QEL_PROPERTY_SECONDS set in the environment
// seeds go on until that many seconds have passed (the long run), and
// QEL_PROPERTY_SEED replays one seed. The first failing seed ends the run
// and is named, so that it can be replayed.
#include "tests/common/RoundTrip.h"

#include <gtest/gtest.h>

#include <QtGlobal>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace property {

struct Tally
{
    std::uint32_t seeds = 0;
    double seconds = 0;
};

inline Tally forSeeds(const char* name, std::uint32_t bounded, const std::function<void(std::uint32_t seed)>& body)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    bool ok = false;
    const int only = qEnvironmentVariableIntValue("QEL_PROPERTY_SEED", &ok);
    const double budget = qEnvironmentVariable("QEL_PROPERTY_SECONDS").toDouble();
    Tally t;
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    for (std::uint32_t seed = ok ? std::uint32_t(only) : 1;; ++seed) {
        if (ok ? seed != std::uint32_t(only) : budget > 0 ? elapsed() >= budget : seed > bounded)
            break;
        body(seed);
        ++t.seeds;
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << name << ": seed " << seed << " fails (QEL_PROPERTY_SEED=" << seed << " replays it)";
            break;
        }
    }
    t.seconds = elapsed();
    std::printf("[ property %s ] %u seeds in %.1f s\n", name, t.seeds, t.seconds);
    return t;
}

// The round-trip property of an input that must load.
inline ::testing::AssertionResult roundTrips(const QByteArray& input, const roundtrip::LoadSave& loadSave)
{
    const roundtrip::Outcome o = roundtrip::check(input, loadSave);
    if (!o.loaded)
        return ::testing::AssertionFailure() << "the input does not load: " << o.detail.toStdString();
    if (!o.holds)
        return ::testing::AssertionFailure() << o.detail.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace property
