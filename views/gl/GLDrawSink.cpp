/*
 * Turns strips, points, polygons, text and images into calls on a GLDrawing view, and offers the
 * same shapes for picking under the current name. A strip is collected between beginStrip() and
 * endStrip() and drawn in one go at the end. Colour is applied just before a shape and its
 * blending undone just after. Textures made for images are kept until the sink is destroyed, so
 * the view must outlive it.
 */
#include "views/gl/GLDrawSink.h"

GLDrawSink::GLDrawSink(GLDrawing& view) : m_view(view) {}

GLDrawSink::~GLDrawSink()
{
    for (auto& image : m_images)
        m_view.releaseTexture(image.second.get());
}

void GLDrawSink::setColor(const QColor& colour)
{
    m_colour = colour;
}

// Returns true when it switched blending on, and endColour() needs that result to switch it off
// again. An opaque colour leaves blending alone; with no colour set, the view keeps its current
// one.
bool GLDrawSink::applyColour()
{
    if (!m_colour)
        return false;
    m_view.setRgba(*m_colour);
    if (m_colour->alpha() == 255)
        return false;
    m_view.gl().enable(GL_BLEND);
    m_view.gl().blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

void GLDrawSink::endColour(bool blended)
{
    if (blended)
        m_view.gl().disable(GL_BLEND);
}

// A pop without a matching name is ignored.
void GLDrawSink::popName()
{
    if (!m_names.empty())
        m_names.pop_back();
}

void GLDrawSink::pickOutline(const Point3d<float>* p, int count, bool closed)
{
    if (m_names.empty() || !m_view.picking())
        return;
    // A closed outline of 4 points gives 4 segments, the last joining point 3 to point 0 through
    // the modulo; an open one gives 3. A count of zero gives none.
    for (int i = 0; i + 1 < count + (closed ? 1 : 0); ++i) {
        const Point3d<float>& a = p[i];
        const Point3d<float>& b = p[(i + 1) % count];
        m_view.pickLine(m_pickRadius, a.x, a.y, a.z, b.x, b.y, b.z, name(), nullptr, m_pickMatrix);
    }
}

void GLDrawSink::beginStrip()
{
    // Whatever batch the view has open ends before the strip.
    m_view.endDraw();
    m_strip.clear();
    m_inStrip = true;
}

// Vertices sent outside a strip are dropped.
void GLDrawSink::vertex(double x, double y, double z)
{
    if (m_inStrip)
        m_strip.emplace_back(float(x), float(y), float(z));
}

void GLDrawSink::endStrip()
{
    m_inStrip = false;
    // A single vertex makes no line, so it is neither drawn nor pickable.
    if (m_strip.size() >= 2) {
        const bool blended = applyColour();
        m_view.drawPolyline(m_strip.data(), int(m_strip.size()), m_lineWidth, GLDrawing::Solid);
        endColour(blended);
        pickOutline(m_strip.data(), int(m_strip.size()), false);
    }
    m_strip.clear();
}

void GLDrawSink::point(double x, double y, double z)
{
    m_view.endDraw();
    const bool blended = applyColour();
    const Point3d<float> p{float(x), float(y), float(z)};
    m_view.drawPoints(&p, 1, m_pointSize);
    endColour(blended);
    if (!m_names.empty())
        m_view.pickSphere(m_pickRadius, p.x, p.y, p.z, name(), nullptr, m_pickMatrix);
}

void GLDrawSink::polygon(const std::vector<DrawOutline>& outlines)
{
    m_view.endDraw();
    const bool blended = applyColour();
    m_view.drawPolygon(outlines);
    endColour(blended);
    for (const DrawOutline& o : outlines) {
        std::vector<Point3d<float>> p;
        p.reserve(o.size());
        for (const Point3d<double>& q : o)
            p.emplace_back(float(q.x), float(q.y), float(q.z));
        // Picking follows the edges of an outline, not its interior, and needs at least three
        // points.
        if (p.size() >= 3)
            pickOutline(p.data(), int(p.size()), true);
    }
}

void GLDrawSink::text(double x, double y, double z, const QString& text, const QFont& font)
{
    // Without a colour of its own, the text takes the view's current one.
    const QColor colour = m_colour ? *m_colour : GLDrawing::qcolor(m_view.currentColor());
    m_view.drawLabel(font, colour, text, x, y, z, name(), nullptr);
}

void GLDrawSink::image(double x, double y, double z, double w, double h, const QImage& image)
{
    if (image.isNull())
        return;
    GLDrawing::Texture* texture = nullptr;
    // QImage changes its cache key when its pixels are modified, so an edited image gets a new
    // texture while an unmodified copy reuses the old one.
    for (auto& cached : m_images)
        if (cached.first == image.cacheKey())
            texture = cached.second.get();
    if (!texture) {
        m_images.emplace_back(image.cacheKey(), std::unique_ptr<GLDrawing::Texture>(m_view.loadTexture(image)));
        texture = m_images.back().second.get();
    }
    m_view.drawImage(float(x), float(y), float(z), float(w), float(h), texture);
    const Point3d<float> corners[4] = {{float(x), float(y), float(z)},
                                       {float(x + w), float(y), float(z)},
                                       {float(x + w), float(y + h), float(z)},
                                       {float(x), float(y + h), float(z)}};
    pickOutline(corners, 4, true);
}
