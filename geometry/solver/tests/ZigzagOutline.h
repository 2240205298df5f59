#pragma once
// A long constrained outline for solver measurements and fixtures.
#include "geometry/solver/Solver.h"
#include <cmath>
#include <memory>
#include <vector>

namespace solvertest {

// A zigzag outline: the first edge is held by a fixed length, every other
// edge by a fixed x and a fixed y distance, and each carries a midpoint
// vertex; every fifth vertex also carries a handle on a fixed arm at a
// fixed angle to the next edge, which only the search repairs.
class ZigzagOutline
{
public:
    explicit ZigzagOutline(int wanted)
    {
        const double step = 128;
        points.emplace_back(new ConsPoint(0, 0));
        points[0]->setSticky(true);
        for (int i = 0; count < wanted; ++i) {
            ConsPoint* from = vertices.empty() ? points[0].get() : vertices.back();
            if (vertices.empty())
                vertices.push_back(from);
            auto* to = new ConsPoint(double(from->x) + step, (i % 2) ? 0.0 : step * 0.5);
            points.emplace_back(to);
            vertices.push_back(to);
            to->setSticky(true); // outline corners: their movement counts
            if (i == 0) {
                // The dragged end hangs on a fixed length: only the search
                // moves the rest, which then follows by propagation.
                const double len = std::hypot(double(to->x) - double(from->x), double(to->y) - double(from->y));
                add(new DistanceCons(from, to, value(len), Constraint::Both, nullptr));
            } else {
                add(new DistanceCons(from, to, value(double(to->x) - double(from->x)), Constraint::X, nullptr));
                add(new DistanceCons(from, to, value(double(to->y) - double(from->y)), Constraint::Y, nullptr));
            }
            auto* mid = new ConsPoint((double(from->x) + double(to->x)) / 2, (double(from->y) + double(to->y)) / 2);
            points.emplace_back(mid);
            add(new MidpointCons(mid, from, to, nullptr));
            if (i % 5 == 4 && count < wanted) {
                auto* handle = new ConsPoint(double(from->x), double(from->y) - step * 0.25);
                points.emplace_back(handle);
                add(new DistanceCons(from, handle, value(step * 0.25), Constraint::Both, nullptr));
                add(new AngleCons(handle, from, to, value(double(AngleCons::angle(handle, from, to))), nullptr));
            }
        }
    }
    ~ZigzagOutline()
    {
        Constraint::clearAll();
        points.clear();
        values.clear();
    }
    ZigzagOutline(const ZigzagOutline&) = delete;
    ZigzagOutline& operator=(const ZigzagOutline&) = delete;

    ConsPoint* end() const { return vertices.front(); }
    int count = 0;
    std::vector<std::unique_ptr<ConsPoint>> points;
    std::vector<std::unique_ptr<ConsValue>> values;

private:
    ConsValue* value(double v)
    {
        values.emplace_back(new ConsValue(v, true));
        return values.back().get();
    }
    void add(Constraint* c)
    {
        // Built true, so it is switched on without a solve.
        c->active = true;
        ++count;
    }

    std::vector<ConsPoint*> vertices;
};

} // namespace solvertest
