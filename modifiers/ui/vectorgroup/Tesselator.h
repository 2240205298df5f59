#pragma once
// Triangles of one closed polygon, from the GLU tessellator: every three
// consecutive points of the result form one triangle (an edge-flag callback
// keeps the tessellator from emitting fans or strips).
#include "foundation/math/QelMath.h"

#include <QVector>
#include <array>
#include <deque>

class Tesselator
{
public:
    Tesselator() = default;
    virtual ~Tesselator() = default;

    // Each vertex of the result at height z; empty for an empty polygon or
    // when the tessellator cannot be made.
    QVector<QelMath::Point3d> triangulate(const QVector<QelMath::Point2d>& polygon, double z);

private:
    static void vertexCallback(void* vertex, void* self);
    static void edgeFlagCallback(unsigned char flag, void* self);
    static void combineCallback(double coords[3], void* data[4], float weight[4], void** out, void* self);

    QVector<QelMath::Point3d> m_triangles;
    int m_corners = 0;
    std::array<QelMath::Point3d, 3> m_current{};
    // Every vertex handed to the tessellator, input and combined: GLU keeps
    // pointers to them until the polygon ends.
    std::deque<std::array<double, 3>> m_vertices;
};
