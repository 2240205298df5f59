#pragma once
// Float sums made one addition at a time, told without making the
// additions: what the rotations use to find, exactly as the filter's
// rotation sums them, the positions a row of a turned map reads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace patterntransform {

// A float that starts at `start` and has `step` added to it again and again,
// one float addition at a time, told without making the additions. While the
// value stays inside one binade (and the step is not exactly half way between
// two of its units), each addition rounds to the same whole number k of the
// binade's unit, so there the value is float(m + j k) * unit, exactly, for
// the j-th addition. The chain is kept as runs of such additions; a run ends
// a step before it would reach the edge of its binade, and the next one
// starts from one real float addition. Values near zero, and ties, make runs
// of one value.
class SteppedFloat
{
public:
    struct Run
    {
        int first; // index of the run's first value
        int m, k;
        float unit;
        float at(int i) const { return float(m + (i - first) * k) * unit; }
    };

    explicit SteppedFloat(float step) : m_step(step)
    {
        // The whole number of units each addition adds, per binade (the
        // biased exponent); 0x7fffffff where that is not a fixed number.
        for (int e = 0; e < 256; ++e) {
            m_k[e] = noRun;
            if (e < 24 || e > 254)
                continue;
            const double x = std::ldexp(double(step), 150 - e); // step / unit, exactly
            const double k = std::nearbyint(x);
            if (std::fabs(x - k) != 0.5 && std::fabs(k) < double(1 << 22))
                m_k[e] = int(k);
        }
    }

    // The runs of the n values that start at start[j], made with
    // (*along[j])'s step, into *runs[j], for j < N. Each run waits for the
    // one before it, so making the runs of several chains side by side lets
    // the processor work on all of them at the same time.
    template <int N>
    static void chains(const SteppedFloat* const (&along)[N], const float (&start)[N],
                       std::vector<Run>* const (&runs)[N], int n)
    {
        Cursor at[N];
        for (int j = 0; j < N; ++j) {
            runs[j]->clear();
            at[j].value = start[j];
        }
        for (;;) {
            bool more = false;
            for (int j = 0; j < N; ++j)
                if (at[j].i < n) {
                    along[j]->next(at[j], n, *runs[j]);
                    more = true;
                }
            if (!more)
                break;
        }
    }

private:
    struct Cursor
    {
        float value; // the value at index i
        int i = 0;
    };

    // Adds the run that starts at the cursor and moves the cursor past it.
    void next(Cursor& at, int n, std::vector<Run>& runs) const
    {
        const int i = at.i;
        const float value = at.value;
        Run run{i, 1, 0, value};
        int count = 1;
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        const int e = int(bits >> 23) & 0xff;
        const int k = m_k[e];
        if (k != noRun) {
            const uint32_t unitBits = uint32_t(e - 23) << 23;
            float unit;
            std::memcpy(&unit, &unitBits, sizeof unit);
            const int mag = int((bits & 0x7fffff) | 0x800000);
            const bool negative = bits >> 31;
            const int m = negative ? -mag : mag;
            const int grow = negative ? -k : k; // change of the magnitude per addition
            // Additions whose exact sum stays at least half a unit
            // inside the binade, where rounding is to whole units.
            constexpr int lo = (1 << 23) + 1, hi = (1 << 24) - 2;
            // All of these fit in 32 bits, whose division is the quicker:
            // it lies on the path each run waits for.
            int steps = mag >= lo && mag <= hi ? n : 0;
            if (grow > 0)
                steps = mag <= hi ? (hi - mag) / grow : 0;
            else if (grow < 0)
                steps = mag >= lo ? (mag - lo) / -grow : 0;
            count = std::min(steps, n - i - 1) + 1;
            run = Run{i, m, k, unit};
        }
        runs.push_back(run);
        at.i = i + count;
        if (at.i < n)
            at.value = run.at(at.i - 1) + m_step;
    }

    static constexpr int noRun = 0x7fffffff;
    float m_step;
    int m_k[256];
};

} // namespace patterntransform
