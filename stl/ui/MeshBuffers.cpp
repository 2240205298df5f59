#include "stl/ui/MeshBuffers.h"

#include <algorithm>
#include <cmath>

namespace stl {

namespace {

qint8 normalByte(double v)
{
    if (!std::isfinite(v))
        return 0;
    return qint8(std::lround(std::clamp(v, -1.0, 1.0) * 127));
}

struct NormalBytes
{
    qint8 x, y, z;
};

NormalBytes normalBytes(const Point3d<double>& n)
{
    return {normalByte(n.x), normalByte(n.y), normalByte(n.z)};
}

GlApi::MeshVertex corner(const Point3d<double>& p, NormalBytes n)
{
    return GlApi::MeshVertex{float(p.x), float(p.y), float(p.z), n.x, n.y, n.z, 0};
}

} // namespace

void MeshBuffers::setFacets(const QList<StlFile::Facet>& facets)
{
    m_next = facets;
}

void MeshBuffers::beginFrame(const UndercutTest& test, quint64 context)
{
    if (context != m_context) {
        // The names of another context (or of none) mean nothing here.
        m_names.clear();
        m_blocks.clear();
        m_uploaded = m_ordered = 0;
        m_context = context;
    }
    const bool same = m_next.constData() == m_facets.constData() && m_next.size() == m_facets.size();
    if (!same) {
        // The buffers stay and are sized again for the new mesh, as one
        // buffer was before the mesh went into blocks: the software
        // renderer was seen to crash drawing buffers made just after it
        // deleted others in the same context.
        m_blocks.clear();
        m_uploaded = m_ordered = 0;
        m_facets = m_next;
        if (m_facets.isEmpty())
            freeSpare();
    }
    if (test != m_test) {
        m_test = test;
        m_ordered = 0;
    }
}

bool MeshBuffers::ready() const
{
    return m_uploaded == m_facets.size() && m_ordered == blocks();
}

bool MeshBuffers::work()
{
    // A block of corners or of order at a time; a small mesh all at once.
    if (m_uploaded < m_facets.size())
        uploadBlock();
    else if (m_ordered < blocks())
        orderBlock();
    if (m_facets.size() <= Piece && m_uploaded == m_facets.size() && m_ordered < blocks())
        orderBlock();
    return ready();
}

// The next block's buffers, sized for it alone, and its corners.
void MeshBuffers::uploadBlock()
{
    Block b;
    b.first = m_uploaded;
    b.size = std::min(m_facets.size() - b.first, Piece);
    if (m_blocks.size() == m_names.size())
        m_names.push_back({m_gl->genBuffer(), m_gl->genBuffer()});
    b.vertices = m_names[m_blocks.size()].vertices;
    b.indices = m_names[m_blocks.size()].indices;
    const qsizetype size = qsizetype(sizeof(GlApi::MeshVertex));
    m_gl->bufferData(GL_ARRAY_BUFFER, b.vertices, 3 * b.size * size);
    m_gl->bufferData(GL_ELEMENT_ARRAY_BUFFER, b.indices, 3 * b.size * qsizetype(sizeof(quint32)));
    m_staging.clear();
    for (qsizetype i = b.first; i < b.first + b.size; ++i) {
        // The three corners share the facet's normal.
        const StlFile::Facet& f = m_facets.at(i);
        const NormalBytes n = normalBytes(f.normal);
        m_staging.push_back(corner(f.corner1, n));
        m_staging.push_back(corner(f.corner2, n));
        m_staging.push_back(corner(f.corner3, n));
    }
    m_gl->bufferSubData(GL_ARRAY_BUFFER, b.vertices, 0, qsizetype(m_staging.size()) * size, m_staging.data());
    m_blocks.push_back(b);
    m_uploaded += b.size;
    if (m_uploaded == m_facets.size()) {
        std::vector<GlApi::MeshVertex>().swap(m_staging);
        freeSpare();
    }
}

// Buffers a bigger mesh needed and this one does not give their memory
// back; their names are kept for the next.
void MeshBuffers::freeSpare()
{
    for (size_t i = m_blocks.size(); i < m_names.size(); ++i) {
        m_gl->bufferData(GL_ARRAY_BUFFER, m_names[i].vertices, 0);
        m_gl->bufferData(GL_ELEMENT_ARRAY_BUFFER, m_names[i].indices, 0);
    }
}

// Facets of the block that pass go to the front of its order, in their own
// order; those that fail fill it from the back.
void MeshBuffers::orderBlock()
{
    Block& b = m_blocks[size_t(m_ordered)];
    m_front.clear();
    m_back.clear();
    for (qsizetype i = 0; i < b.size; ++i) {
        std::vector<quint32>& into = m_test.fails(m_facets.at(b.first + i)) ? m_back : m_front;
        for (quint32 k = 0; k < 3; ++k)
            into.push_back(quint32(3 * i) + k);
    }
    const qsizetype word = qsizetype(sizeof(quint32));
    if (!m_front.empty())
        m_gl->bufferSubData(GL_ELEMENT_ARRAY_BUFFER, b.indices, 0, qsizetype(m_front.size()) * word,
                            m_front.data());
    if (!m_back.empty())
        m_gl->bufferSubData(GL_ELEMENT_ARRAY_BUFFER, b.indices, qsizetype(m_front.size()) * word,
                            qsizetype(m_back.size()) * word, m_back.data());
    b.passing = qsizetype(m_front.size()) / 3;
    ++m_ordered;
    if (m_ordered == blocks()) {
        std::vector<quint32>().swap(m_front);
        std::vector<quint32>().swap(m_back);
    }
}

qsizetype MeshBuffers::draw(qsizetype block, bool passing) const
{
    if (!ready() || block < 0 || block >= blocks())
        return 0;
    const Block& b = m_blocks[size_t(block)];
    const qsizetype first = passing ? 0 : b.passing, n = passing ? b.passing : b.size - b.passing;
    if (n > 0)
        m_gl->drawMesh(b.vertices, b.indices, 3 * first, 3 * n);
    return n;
}

qsizetype MeshBuffers::passing() const
{
    qsizetype n = 0;
    for (const Block& b : m_blocks)
        n += b.passing;
    return n;
}

void MeshBuffers::release()
{
    for (const Names& n : m_names) {
        m_gl->deleteBuffer(n.vertices);
        m_gl->deleteBuffer(n.indices);
    }
    m_names.clear();
    m_blocks.clear();
    m_uploaded = m_ordered = 0;
    // The view's mesh stays with the view; the buffers' hold on it goes.
    m_facets = QList<StlFile::Facet>();
}

qsizetype MeshBuffers::bytes() const
{
    qsizetype facets = 0;
    for (const Block& b : m_blocks)
        facets += b.size;
    return 3 * facets * qsizetype(sizeof(GlApi::MeshVertex) + sizeof(quint32));
}

} // namespace stl
