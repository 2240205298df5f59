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

GlApi::MeshVertex corner(const Point3d<double>& p, const Point3d<double>& n)
{
    return GlApi::MeshVertex{float(p.x), float(p.y), float(p.z), normalByte(n.x), normalByte(n.y),
                             normalByte(n.z), 0};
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
        m_vertices = m_indices = 0;
        m_allocated = false;
        m_uploaded = m_ordered = 0;
        m_context = context;
    }
    const bool same = m_next.constData() == m_facets.constData() && m_next.size() == m_facets.size();
    if (!same) {
        m_facets = m_next;
        m_allocated = false;
        m_uploaded = m_ordered = 0;
    }
    if (test != m_test) {
        m_test = test;
        m_ordered = 0;
    }
    if (m_ordered == 0)
        m_passing = m_failing = 0;
}

bool MeshBuffers::ready() const
{
    return m_allocated && m_uploaded == m_facets.size() && m_ordered == m_facets.size();
}

bool MeshBuffers::work()
{
    if (!m_allocated)
        allocate();
    // A piece of corners or of order at a time; a small mesh all at once.
    if (m_uploaded < m_facets.size())
        uploadPiece();
    else if (m_ordered < m_facets.size())
        orderPiece();
    if (m_facets.size() <= Piece && m_ordered < m_facets.size())
        orderPiece();
    return ready();
}

void MeshBuffers::allocate()
{
    if (!m_vertices)
        m_vertices = m_gl->genBuffer();
    if (!m_indices)
        m_indices = m_gl->genBuffer();
    const qsizetype n = m_facets.size();
    m_gl->bufferData(GL_ARRAY_BUFFER, m_vertices, 3 * n * qsizetype(sizeof(GlApi::MeshVertex)));
    m_gl->bufferData(GL_ELEMENT_ARRAY_BUFFER, m_indices, 3 * n * qsizetype(sizeof(quint32)));
    m_allocated = true;
    m_uploaded = m_ordered = m_passing = m_failing = 0;
}

void MeshBuffers::uploadPiece()
{
    const qsizetype end = std::min(m_facets.size(), m_uploaded + Piece);
    m_staging.clear();
    for (qsizetype i = m_uploaded; i < end; ++i) {
        const StlFile::Facet& f = m_facets.at(i);
        m_staging.push_back(corner(f.corner1, f.normal));
        m_staging.push_back(corner(f.corner2, f.normal));
        m_staging.push_back(corner(f.corner3, f.normal));
    }
    const qsizetype size = qsizetype(sizeof(GlApi::MeshVertex));
    m_gl->bufferSubData(GL_ARRAY_BUFFER, m_vertices, 3 * m_uploaded * size, qsizetype(m_staging.size()) * size,
                        m_staging.data());
    m_uploaded = end;
    if (m_uploaded == m_facets.size())
        std::vector<GlApi::MeshVertex>().swap(m_staging);
}

// Facets that pass go to the front of the order, in their own order; those
// that fail fill it from the back.
void MeshBuffers::orderPiece()
{
    const qsizetype end = std::min(m_facets.size(), m_ordered + Piece);
    m_front.clear();
    m_back.clear();
    for (qsizetype i = m_ordered; i < end; ++i) {
        std::vector<quint32>& into = m_test.fails(m_facets.at(i)) ? m_back : m_front;
        for (quint32 k = 0; k < 3; ++k)
            into.push_back(quint32(3 * i) + k);
    }
    const qsizetype word = qsizetype(sizeof(quint32));
    if (!m_front.empty())
        m_gl->bufferSubData(GL_ELEMENT_ARRAY_BUFFER, m_indices, 3 * m_passing * word,
                            qsizetype(m_front.size()) * word, m_front.data());
    m_passing += qsizetype(m_front.size()) / 3;
    m_failing += qsizetype(m_back.size()) / 3;
    if (!m_back.empty())
        m_gl->bufferSubData(GL_ELEMENT_ARRAY_BUFFER, m_indices, 3 * (m_facets.size() - m_failing) * word,
                            qsizetype(m_back.size()) * word, m_back.data());
    m_ordered = end;
    if (m_ordered == m_facets.size()) {
        std::vector<quint32>().swap(m_front);
        std::vector<quint32>().swap(m_back);
    }
}

void MeshBuffers::draw(qsizetype first, qsizetype n) const
{
    if (ready() && n > 0)
        m_gl->drawMesh(m_vertices, m_indices, 3 * first, 3 * n);
}

void MeshBuffers::release()
{
    if (m_vertices)
        m_gl->deleteBuffer(m_vertices);
    if (m_indices)
        m_gl->deleteBuffer(m_indices);
    m_vertices = m_indices = 0;
    m_allocated = false;
    m_uploaded = m_ordered = m_passing = m_failing = 0;
    // The view's mesh stays with the view; the buffers' hold on it goes.
    m_facets = QList<StlFile::Facet>();
}

qsizetype MeshBuffers::bytes() const
{
    return m_allocated ? 3 * m_facets.size() * qsizetype(sizeof(GlApi::MeshVertex) + sizeof(quint32)) : 0;
}

} // namespace stl
