#pragma once
// Test and benchmark curves: pairs of cubic Beziers with poles in a box 20
// units wide, the first of every second pair straight (its inner poles on
// the chord, pulled apart) and of two pairs in three rational.
#include "curves/kernel/IwCurve.h"

#include <random>
#include <vector>

struct CubicPairPoles
{
    std::vector<IwVector3d> first, second;
    std::vector<double> weights; // of the first, when rational
    bool rational = false;
};

inline std::vector<CubicPairPoles> randomCubicPairs(unsigned seed, int count)
{
    std::vector<CubicPairPoles> pairs;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> at(-10, 10), weight(0.05, 20);
    for (int i = 0; i < count; ++i) {
        CubicPairPoles pp;
        pp.weights = {1, weight(rng), weight(rng), 1};
        pp.rational = i % 3 != 0;
        const IwVector3d s(at(rng), at(rng), 0), e(at(rng), at(rng), 0);
        for (int k = 0; k < 4; ++k) {
            pp.first.push_back(i % 2 ? s + (e - s) * (k / 3.0 + (k == 1 ? -0.1 : k == 2 ? 0.1 : 0.0))
                                     : IwVector3d(at(rng), at(rng), 0));
            pp.second.emplace_back(at(rng), at(rng), 0);
        }
        pairs.push_back(std::move(pp));
    }
    return pairs;
}
