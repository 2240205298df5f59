#pragma once
// The fixture of the vertex tests: a fake board with its carvings.
#include "geometry/vertex/tests/FakeOwner.h"
#include <gtest/gtest.h>

namespace vertextest {

// Every constraint in the global list is met (within the solver's
// tolerance).
inline ::testing::AssertionResult allMet()
{
    for (Constraint* c : Constraint::constraints()) {
        if (c->active && !c->met())
            return ::testing::AssertionFailure() << "unmet: " << c->desc() << " error " << double(c->error());
    }
    return ::testing::AssertionSuccess();
}

} // namespace vertextest

namespace vertextest {

// Owns a fake board and its carvings; tears them down in the order that
// keeps the undo history's targets alive while it lets go of them.
class VertexTest : public ::testing::Test
{
protected:
    void SetUp() override { Constraint::clearAll(); }
    void TearDown() override
    {
        board.undo.clear();
        carvings.clear();
        Constraint::clearAll();
    }
    FakeCarving* carving(int type = 2)
    {
        carvings.push_back(std::make_unique<FakeCarving>(&board, type));
        return carvings.back().get();
    }
    // An outline through the points, linked (closed when asked), without
    // midpoints and without undo.
    FakeCarving* outline(std::initializer_list<std::pair<double, double>> pts, bool closed)
    {
        FakeCarving* c = carving();
        c->closed = closed;
        for (auto [x, y] : pts)
            c->add(x, y);
        c->updateVertices(false);
        return c;
    }
    Undo& undo() { return board.undo; }

    FakeBoard board;
    std::vector<std::unique_ptr<FakeCarving>> carvings;
};

} // namespace vertextest
