#pragma once
// Helpers of the carving tests: outlines and a path to build carvings from,
// a carving's outline points in order, distances to a polyline, and a check
// of a control offset.
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "relief/paths/Path.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include <vector>

namespace testoutline {

// A closed triangle (10,10) (60,10) (60,40), as a tool path at scale 1.
inline Path trianglePath()
{
    Path path;
    path.init(1);
    path.put(10, 10, 0);
    path.put(60, 10, 0);
    path.put(60, 40, 0);
    path.put(10, 10, 0);
    path.end();
    return path;
}

// A vector outline of straight segments through the points, placed first
// on the face; closed on request.
inline Carving* polyline(
    Board* b, Face face, std::initializer_list<std::pair<double, double>> pts, bool closed = false)
{
    auto* c = new Carving(b, face, Carving::VectorOutline);
    for (auto [x, y] : pts)
        c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    if (closed) {
        EXPECT_TRUE(c->setAutoClose(true));
    }
    return c;
}

inline std::vector<Vertex*> points(const Carving* c)
{
    std::vector<Vertex*> out;
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::VDimension)
            out.push_back(v);
    return out;
}

struct Pt
{
    double x, y;
};

// The distance from q to the segment ab.
inline double segmentDistance(Pt q, Pt a, Pt b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(q.x - a.x - t * dx, q.y - a.y - t * dy);
}

// The distance from q to the polyline through the points.
inline double distanceTo(const std::vector<Pt>& line, Pt q)
{
    double best = line.size() == 1 ? std::hypot(q.x - line[0].x, q.y - line[0].y) : 1e300;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        best = std::min(best, segmentDistance(q, line[i], line[i + 1]));
    return best;
}

inline void expectOffset(const ConsPoint* c, double x, double y, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(c->x.value(), x, 1e-3);
    EXPECT_NEAR(c->y.value(), y, 1e-3);
}

} // namespace testoutline
