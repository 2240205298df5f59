#pragma once
// Chain ends bucketed by the unit cell they lie in, so that the searches
// for ends nearer than one unit visit the few ends around a point instead of
// every end of a long list. Results come in the order the owners were
// numbered, so that a search over them decides as a walk over the whole
// list would.
#include "foundation/math/QelMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

class EndGrid
{
public:
    // An end of owner number `owner`. Ends that are not numbers are left
    // out: no distance to them is ever near.
    void add(const QelMath::Point3d& p, int owner)
    {
        if (std::isnan(p.x) || std::isnan(p.y))
            return;
        m_cells[key(cell(p.x), cell(p.y))].push_back(owner);
    }

    // The owners with an end in the cells around p, each once, in number
    // order; every end nearer to p than one unit is among them.
    void near(const QelMath::Point3d& p, std::vector<int>& out) const
    {
        out.clear();
        if (std::isnan(p.x) || std::isnan(p.y))
            return;
        const int64_t cx = cell(p.x), cy = cell(p.y);
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx) {
                const auto it = m_cells.find(key(cx + dx, cy + dy));
                if (it != m_cells.end())
                    out.insert(out.end(), it->second.begin(), it->second.end());
            }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    static constexpr double limit = 1e15;
    // Far out, cells clamp to the edge: what lies there shares one cell.
    static int64_t cell(double v) { return int64_t(std::floor(std::clamp(v, -limit, limit))); }
    static uint64_t key(int64_t x, int64_t y) { return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y); }

    std::unordered_map<uint64_t, std::vector<int>> m_cells;
};
