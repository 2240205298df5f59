#pragma once
// The facets a mesh view shows, kept in OpenGL buffers: the corners go up
// once per mesh, and the order they are drawn in (the facets that pass the
// view's test first, those that fail it after) is built again only when the
// test changes. The work is done in pieces of a bounded size, so that the
// view can let the window's events run between them; the facets are only
// read (shared with the mesh, never copied).
#include "stl/mesh/UndercutTest.h"
#include "views/gl/GlApi.h"

#include <QList>
#include <vector>

namespace stl {

class MeshBuffers
{
public:
    // Facets per piece of work.
    static constexpr qsizetype Piece = 65536;

    explicit MeshBuffers(GlApi* gl) : m_gl(gl) {}

    // The facets to show from the next frame on; the same shared facets as
    // before keep what is uploaded.
    void setFacets(const QList<StlFile::Facet>& facets);
    // At the start of a frame: the facets and the test it shows, and the
    // context it draws in (another one has none of the buffers).
    void beginFrame(const UndercutTest& test, quint64 context);
    // One piece of the work still to do; true when everything is in place.
    bool work();
    bool ready() const;
    // The facets that pass the test, and those that fail it, in the order
    // they are drawn: [0, passing) then [passing, count).
    qsizetype count() const { return m_facets.size(); }
    qsizetype passing() const { return m_passing; }
    // Draws the facets [first, first + n) of that order.
    void draw(qsizetype first, qsizetype n) const;
    // Lets the buffers go (with their context current); the next frame
    // uploads again.
    void release();
    // What the buffers take in OpenGL's memory (bytes).
    qsizetype bytes() const;

private:
    void allocate();
    void uploadPiece();
    void orderPiece();

    GlApi* m_gl;
    QList<StlFile::Facet> m_next;   // shown from the next frame on
    QList<StlFile::Facet> m_facets; // shown now
    UndercutTest m_test;
    quint64 m_context = 0;
    GLuint m_vertices = 0;
    GLuint m_indices = 0;
    bool m_allocated = false;
    qsizetype m_uploaded = 0; // facets whose corners are in the buffer
    qsizetype m_ordered = 0;  // facets placed in the drawing order
    qsizetype m_passing = 0;  // of them, placed at the front
    qsizetype m_failing = 0;  // placed at the back
    std::vector<GlApi::MeshVertex> m_staging;
    std::vector<quint32> m_front, m_back;
};

} // namespace stl
