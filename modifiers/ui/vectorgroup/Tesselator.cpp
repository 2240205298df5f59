/*
 * Splits one closed contour into triangles by running the GLU tessellator to its end and
 * collecting the output through static callbacks. triangulate() passes itself as the polygon data,
 * so the callbacks reach the members of this object: one gathers finished corners in threes,
 * another adds the points GLU has to create.
 */
#include "modifiers/ui/vectorgroup/Tesselator.h"

#include <GL/glu.h>

#ifndef GLAPIENTRY
#define GLAPIENTRY
#endif

namespace {
using Callback = void(GLAPIENTRY*)();
}

QVector<QelMath::Point3d> Tesselator::triangulate(const QVector<QelMath::Point2d>& polygon, double z)
{
    m_corners = 0;
    m_vertices.clear();
    m_triangles.clear();
    if (polygon.isEmpty())
        return m_triangles;
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        return m_triangles;
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&Tesselator::vertexCallback));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&Tesselator::edgeFlagCallback));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&Tesselator::combineCallback));
    gluTessBeginPolygon(tess, this);
    gluTessBeginContour(tess);
    for (const QelMath::Point2d& p : polygon) {
        // A deque leaves its elements in place while it grows at the end, so the pointers given to
        // GLU stay valid; a vector could move them.
        m_vertices.push_back({p.x, p.y, z});
        gluTessVertex(tess, m_vertices.back().data(), m_vertices.back().data());
    }
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    return m_triangles;
}

void Tesselator::vertexCallback(void* vertex, void* self)
{
    auto* t = static_cast<Tesselator*>(self);
    const double* v = static_cast<const double*>(vertex);
    t->m_current[size_t(t->m_corners)] = QelMath::Point3d(v[0], v[1], v[2]);
    // Points are written out only with the third corner: six calls give two triangles.
    if (++t->m_corners == 3) {
        t->m_corners = 0;
        for (const QelMath::Point3d& p : t->m_current)
            t->m_triangles.append(p);
    }
}

void Tesselator::edgeFlagCallback(unsigned char, void*) {}

void Tesselator::combineCallback(double coords[3], void*[4], float[4], void** out, void* self)
{
    auto* t = static_cast<Tesselator*>(self);
    t->m_vertices.push_back({coords[0], coords[1], coords[2]});
    *out = t->m_vertices.back().data();
}
