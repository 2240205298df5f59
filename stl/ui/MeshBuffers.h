#pragma once
// The facets a mesh view shows, kept in OpenGL buffers: the corners go up
// once per mesh, and the order they are drawn in (the facets that pass the
// view's test first, those that fail it after) is built again only when the
// test changes. The facets are kept in blocks of a bounded size, each with a
// vertex and an index buffer of its own, and the work is done a block at a
// time, so that the view can let the window's events run between them: no
// step sizes, fills or orders more than one block (a software renderer
// takes the better part of a second to size a buffer for a million facets
// in one go). The facets are only read (shared with the mesh, never
// copied).
#include "stl/mesh/UndercutTest.h"
#include "views/gl/GlApi.h"

#include <QList>
#include <vector>

namespace stl {

class MeshBuffers
{
public:
    // Facets per block, and so per piece of work and per draw.
    static constexpr qsizetype Piece = 16384;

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
    qsizetype count() const { return m_facets.size(); }
    // The blocks the facets are kept in.
    qsizetype blocks() const { return qsizetype(m_blocks.size()); }
    // Draws the facets of a block that pass the test, or those that fail
    // it; how many it drew.
    qsizetype draw(qsizetype block, bool passing) const;
    // How many facets pass the test in all.
    qsizetype passing() const;
    // Lets the buffers go (with their context current); the next frame
    // uploads again.
    void release();
    // What the buffers take in OpenGL's memory (bytes).
    qsizetype bytes() const;

private:
    struct Names
    {
        GLuint vertices = 0, indices = 0;
    };
    struct Block
    {
        GLuint vertices = 0, indices = 0;
        qsizetype first = 0, size = 0; // the facets it holds
        qsizetype passing = 0;         // of them, those drawn first
    };
    void freeSpare();
    void uploadBlock();
    void orderBlock();

    GlApi* m_gl;
    QList<StlFile::Facet> m_next;   // shown from the next frame on
    QList<StlFile::Facet> m_facets; // shown now
    UndercutTest m_test;
    quint64 m_context = 0;
    std::vector<Names> m_names;  // buffers made in this context, block by block
    std::vector<Block> m_blocks; // those sized and filled so far
    qsizetype m_uploaded = 0;    // facets whose corners are in a buffer
    qsizetype m_ordered = 0;     // blocks whose drawing order is in place
    std::vector<GlApi::MeshVertex> m_staging;
    std::vector<quint32> m_front, m_back;
};

} // namespace stl
