#pragma once
// Helpers of the carving tests: a carving's outline points in order, and a
// check of a Bezier control offset.
#include "model/carving/Carving.h"
#include <gtest/gtest.h>
#include <vector>

namespace testoutline {

inline std::vector<Vertex*> points(const Carving* c)
{
    std::vector<Vertex*> out;
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::VDimension)
            out.push_back(v);
    return out;
}

inline void expectOffset(const ConsPoint* c, double x, double y, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(c->x.value(), x, 1e-3);
    EXPECT_NEAR(c->y.value(), y, 1e-3);
}

} // namespace testoutline
