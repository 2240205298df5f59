/*
 * Draws with a QPainter and keeps the named shapes for picking. Each drawing call maps its object
 * coordinates to device pixels, paints with the current colour and sizes, and passes the same
 * pixel path to remember, which stores it under the innermost name. namesAt later tests a pixel
 * against these paths, so it covers what has been drawn so far. Painter state is saved and
 * restored around each drawing, and the painter's own transform is reset because the points are
 * already in pixels.
 */
#include "foundation/draw/PainterDrawSink.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>

PainterDrawSink::PainterDrawSink(QPainter& painter, const QTransform& toPixels)
    : m_painter(painter), m_toPixels(toPixels)
{
}

// Gives the identity when the rectangle or the picture has no area.
QTransform PainterDrawSink::fit(const QRectF& objectRect, const QSize& pixels)
{
    const QRectF r = objectRect.normalized();
    if (r.width() <= 0 || r.height() <= 0 || pixels.isEmpty())
        return QTransform();
    // The smaller ratio lets both sides fit: a 10 x 5 rectangle in 100 x 100 pixels gets min(10,
    // 20) = 10.
    const double s = std::min(pixels.width() / r.width(), pixels.height() / r.height());
    // The rectangle's centre to the picture's centre, y flipped.
    const QPointF c = r.center();
    // QTransform applies the last call to a point first: centre to the origin, then scale and
    // flip, then to the middle of the picture. For the rectangle (0,0)-(10,5) in 100 x 100 pixels,
    // (0,0) becomes (-5,-2.5), (-50,25) and at last (0,75).
    QTransform t;
    t.translate(pixels.width() / 2.0, pixels.height() / 2.0);
    t.scale(s, -s);
    t.translate(-c.x(), -c.y());
    return t;
}

void PainterDrawSink::setColor(const QColor& colour)
{
    m_colour = colour;
}

void PainterDrawSink::setLineWidth(float pixels)
{
    m_lineWidth = pixels;
}

void PainterDrawSink::setPointSize(float pixels)
{
    m_pointSize = pixels;
}

void PainterDrawSink::beginStrip()
{
    // Drops the points of a strip that was never ended.
    m_strip.clear();
    m_inStrip = true;
}

void PainterDrawSink::vertex(double x, double y, double z)
{
    if (m_inStrip)
        m_strip.append(map(x, y));
}

void PainterDrawSink::endStrip()
{
    m_inStrip = false;
    // A strip of fewer than two points is neither drawn nor remembered.
    if (m_strip.size() < 2)
        return;
    QPainterPath path(m_strip.front());
    for (qsizetype i = 1; i < m_strip.size(); ++i)
        path.lineTo(m_strip[i]);
    QPen pen(m_colour, m_lineWidth);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    m_painter.save();
    m_painter.resetTransform();
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPath(path);
    m_painter.restore();
    remember(path, false, m_lineWidth);
    m_strip.clear();
}

void PainterDrawSink::point(double x, double y, double z)
{
    const QPointF c = map(x, y);
    // At least half a pixel, so that a tiny point size still leaves a visible, pickable dot.
    const double r = std::max(0.5, m_pointSize / 2.0);
    QPainterPath path;
    path.addEllipse(c, r, r);
    m_painter.save();
    m_painter.resetTransform();
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_colour);
    m_painter.drawPath(path);
    m_painter.restore();
    remember(path, true, 0);
}

void PainterDrawSink::polygon(const std::vector<DrawOutline>& outlines)
{
    QPainterPath path;
    // All outlines share one path, since the odd-even rule makes holes only within a single path.
    path.setFillRule(Qt::OddEvenFill);
    for (const DrawOutline& o : outlines) {
        if (o.size() < 3)
            continue;
        path.moveTo(map(o.front().x, o.front().y));
        for (size_t i = 1; i < o.size(); ++i)
            path.lineTo(map(o[i].x, o[i].y));
        path.closeSubpath();
    }
    if (path.isEmpty())
        return;
    m_painter.save();
    m_painter.resetTransform();
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_colour);
    m_painter.drawPath(path);
    m_painter.restore();
    remember(path, true, 0);
}

void PainterDrawSink::text(double x, double y, double z, const QString& text, const QFont& font)
{
    if (text.isEmpty())
        return;
    const QPointF at = map(x, y);
    m_painter.save();
    m_painter.resetTransform();
    m_painter.setFont(font);
    m_painter.setPen(m_colour);
    m_painter.drawText(at, text);
    m_painter.restore();
    // The metrics give the box relative to the baseline start, hence the shift. Picking uses this
    // whole box, gaps between letters included.
    const QRectF box = QFontMetricsF(font).boundingRect(text).translated(at);
    QPainterPath path;
    path.addRect(box);
    remember(path, true, 0);
}

void PainterDrawSink::image(double x, double y, double z, double w, double h, const QImage& image)
{
    if (image.isNull())
        return;
    // The top row goes to y + h: map both corners and let the rectangle
    // come out with its top at the smaller pixel y (when y grows upward).
    const QPointF a = map(x, y + h), b = map(x + w, y);
    // Width or height comes out negative when the mapping puts the second corner left of or above
    // the first; a mapping that leaves y unflipped gives a negative height.
    const QRectF target = QRectF(a, b);
    QImage shown = image;
    // A mapping that mirrors an axis mirrors the picture with it.
    const bool mirrorX = target.width() < 0, mirrorY = target.height() < 0;
    if (mirrorX || mirrorY)
        shown = image.mirrored(mirrorX, mirrorY);
    m_painter.save();
    m_painter.resetTransform();
    m_painter.drawImage(target.normalized(), shown);
    m_painter.restore();
    QPainterPath path;
    path.addRect(target.normalized());
    remember(path, true, 0);
}

void PainterDrawSink::pushName(std::uint32_t name)
{
    m_names.push_back(name);
}

void PainterDrawSink::popName()
{
    if (!m_names.empty())
        m_names.pop_back();
}

void PainterDrawSink::remember(const QPainterPath& path, bool filled, double width)
{
    // What is drawn while no name is pushed can't be picked.
    if (!m_names.empty())
        m_named.push_back({m_names.back(), path, filled, width});
}

QList<std::uint32_t> PainterDrawSink::namesAt(const QPointF& pixel, double tolerance) const
{
    QList<std::uint32_t> out;
    for (auto it = m_named.rbegin(); it != m_named.rend(); ++it) {
        bool hit = it->filled && it->path.contains(pixel);
        if (!hit) {
            QPainterPathStroker stroker;
            stroker.setWidth(std::max(1e-3, it->width + 2 * tolerance));
            stroker.setCapStyle(Qt::RoundCap);
            stroker.setJoinStyle(Qt::RoundJoin);
            hit = stroker.createStroke(it->path).contains(pixel);
        }
        if (hit)
            out.append(it->name);
    }
    return out;
}
