#pragma once
// Where model objects hand what they draw. Models never talk to a graphics
// library: a view implements this and asks the model to draw into it. The
// views draw with OpenGL; PainterDrawSink draws with a QPainter (pictures
// made without a window, tests).
//
// Coordinates are the object units of whoever asked for the drawing: x to
// the right, y upward, z toward the viewer. Line widths, point sizes and
// text are in pixels whatever the zoom, as overlays are.
#include "foundation/math/Point3d.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

using DrawOutline = std::vector<Point3d<double>>;

class DrawSink
{
public:
    virtual ~DrawSink() = default;

    // The style of everything drawn after it. An alpha below 255 blends.
    virtual void setColor(const QColor& colour) = 0;
    virtual void setLineWidth(float pixels) = 0;
    virtual void setPointSize(float pixels) = 0;

    // One connected line strip: begin, its vertices, end.
    virtual void beginStrip() = 0;
    virtual void vertex(double x, double y, double z) = 0;
    virtual void endStrip() = 0;

    // A round dot of the point size.
    virtual void point(double x, double y, double z) = 0;

    // A filled area bounded by closed outlines (the last point joins the
    // first), by the odd-even rule: an outline inside another is a hole.
    virtual void polygon(const std::vector<DrawOutline>& outlines) = 0;

    // Text whose baseline starts at the anchor.
    virtual void text(double x, double y, double z, const QString& text, const QFont& font) = 0;

    // An image stretched over the rectangle (x, y)-(x + w, y + h) at depth
    // z, its top row along y + h.
    virtual void image(double x, double y, double z, double w, double h, const QImage& image) = 0;

    // Names the geometry drawn until popName, for picking.
    virtual void pushName(std::uint32_t name) {}
    virtual void popName() {}

    // A whole strip at once.
    void strip(const DrawOutline& points)
    {
        beginStrip();
        for (const Point3d<double>& p : points)
            vertex(p.x, p.y, p.z);
        endStrip();
    }
};
