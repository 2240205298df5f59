// The order of a piece's cuts: types in turn, nearest next cut with a
// preference for the loaded bit, nested cut-outs innermost first.
#include "machine/program/Script.h"

#include <gtest/gtest.h>

namespace {

using Cut = Script::Cut;

struct Cuts
{
    std::vector<std::unique_ptr<Cut>> owned;
    Script::BitEntry bitA, bitB;

    Cut* add(int type, int x, int y, Script::BitEntry* bit = nullptr)
    {
        auto c = std::make_unique<Cut>();
        c->type = type;
        c->firstX = c->lastX = x;
        c->firstY = c->lastY = y;
        c->bit = bit;
        owned.push_back(std::move(c));
        return owned.back().get();
    }

    Cut* box(int x0, int y0, int x1, int y1)
    {
        Cut* c = add(Script::CuttingVector, x0, y0, &bitA);
        c->minX = x0;
        c->minY = y0;
        c->maxX = x1;
        c->maxY = y1;
        return c;
    }

    std::vector<Cut*> all() const
    {
        std::vector<Cut*> v;
        for (auto& c : owned)
            v.push_back(c.get());
        return v;
    }
};

TEST(OrderCuts, TypesInTurnAndNearestWithinAType)
{
    Cuts c;
    Cut* rout = c.add(Script::EdgeRoutCut, 0, 0, &c.bitA);
    Cut* drillFar = c.add(Script::Drill, 30, 0, &c.bitA);
    Cut* drillNear = c.add(Script::Drill, 1, 50, &c.bitA);
    Cut* key = c.add(Script::KeyholeCut, 5, 5, &c.bitA);
    Cut* raster = c.add(Script::Raster, 40, 40, &c.bitA);
    raster->lastX = 2; // lines and samples: its end is (42, 43)
    raster->lastY = 3;
    Cut* vec = c.add(Script::CarvingVector, 0, 0, &c.bitA);
    vec->lastX = 3;
    vec->lastY = 60;
    // x weighs a hundred times more than y: from (3, 60), (1, 50) is nearer
    // than (30, 0).
    EXPECT_EQ(Script::orderCuts(c.all(), false, 100),
        (std::vector<Cut*> {raster, vec, drillNear, drillFar, rout, key}));
}

TEST(OrderCuts, StayingOnTheBitWinsOverDistance)
{
    Cuts c;
    Cut* first = c.add(Script::Raster, 0, 0, &c.bitA);
    Cut* nearB = c.add(Script::Raster, 1, 0, &c.bitB);
    Cut* farA = c.add(Script::Raster, 50, 0, &c.bitA);
    Cut* farB = c.add(Script::Raster, 60, 0, &c.bitB);
    // After farA, nearB and farB share a bit, so the nearer of them follows.
    EXPECT_EQ(Script::orderCuts(c.all(), false, 100), (std::vector<Cut*> {first, farA, farB, nearB}));
}

TEST(OrderCuts, NestedCutOutsInnermostFirst)
{
    Cuts c;
    Cut* outer = c.box(0, 0, 100, 100);
    Cut* middle = c.box(10, 10, 90, 90);
    Cut* inner = c.box(80, 80, 85, 85);
    Cut* beside = c.box(200, 0, 210, 10);
    Cut* touching = c.box(100, 0, 150, 50); // shares an edge with outer
    const auto order = Script::orderCuts(c.all(), false, 0);
    // From (0, 0) the outer cut-out is nearest, but it waits for the two
    // inside it; the ready ones go nearest first (a cut-out ends where it
    // starts here).
    EXPECT_EQ(order, (std::vector<Cut*> {inner, touching, middle, outer, beside}));
}

TEST(OrderCuts, EqualBoxesAreNotNested)
{
    Cuts c;
    Cut* a = c.box(0, 0, 10, 10);
    Cut* b = c.box(0, 0, 10, 10);
    Cut* d = c.box(1, 1, 10, 9); // one side shared: not strictly inside
    EXPECT_EQ(Script::orderCuts(c.all(), false, 0), (std::vector<Cut*> {a, b, d}));
}

TEST(OrderCuts, RotaryStartsNearTheFarEnd)
{
    Cuts c;
    Cut* left = c.add(Script::Drill, 5, 0, &c.bitA);
    Cut* right = c.add(Script::Drill, 95, 3, &c.bitA);
    Cut* middle = c.add(Script::Drill, 50, 0, &c.bitA);
    EXPECT_EQ(Script::orderCuts(c.all(), true, 100), (std::vector<Cut*> {right, middle, left}));
}

} // namespace
