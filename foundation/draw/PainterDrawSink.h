#pragma once
// Draws what models hand to a DrawSink with a QPainter: pictures made
// without a window or OpenGL (thumbnails, tests). Depth is ignored: objects
// are seen from above, z toward the viewer, later drawing over earlier.
// Named geometry is remembered, so that a pixel can be asked what lies
// under it.
#include "foundation/draw/DrawSink.h"

#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QTransform>

class QPainter;

class PainterDrawSink : public DrawSink
{
public:
    // Draws with an active painter; toPixels maps object (x, y) to the
    // painter's device pixels.
    PainterDrawSink(QPainter& painter, const QTransform& toPixels);

    // The mapping that shows the object rectangle as large as it fits,
    // centred, in a picture of the given size, y growing upward.
    static QTransform fit(const QRectF& objectRect, const QSize& pixels);

    void setColor(const QColor& colour) override;
    void setLineWidth(float pixels) override;
    void setPointSize(float pixels) override;
    void beginStrip() override;
    void vertex(double x, double y, double z) override;
    void endStrip() override;
    void point(double x, double y, double z) override;
    void polygon(const std::vector<DrawOutline>& outlines) override;
    void text(double x, double y, double z, const QString& text, const QFont& font) override;
    void image(double x, double y, double z, double w, double h, const QImage& image) override;
    void pushName(std::uint32_t name) override;
    void popName() override;

    // The innermost names of what was drawn within tolerance pixels of a
    // device pixel, the last drawn first (one entry per drawing).
    QList<std::uint32_t> namesAt(const QPointF& pixel, double tolerance) const;

private:
    struct Named
    {
        std::uint32_t name;
        QPainterPath path; // device pixels
        bool filled;       // the inside counts, not only the outline
        double width;      // of the outline, pixels
    };
    QPointF map(double x, double y) const { return m_toPixels.map(QPointF(x, y)); }
    void remember(const QPainterPath& path, bool filled, double width);

    QPainter& m_painter;
    QTransform m_toPixels;
    QColor m_colour = Qt::black;
    float m_lineWidth = 1.0f;
    float m_pointSize = 1.0f;
    QList<QPointF> m_strip;
    bool m_inStrip = false;
    std::vector<std::uint32_t> m_names;
    std::vector<Named> m_named;
};
