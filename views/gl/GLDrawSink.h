#pragma once
// Draws what models hand to a DrawSink in an OpenGL view, through the
// view's own primitives and tracked state: a strip first closes whatever
// batch the view has open and then goes to the view as one polyline, so
// that a model never switches OpenGL state behind the view's back. Named
// geometry is registered for the view's software picking (in the draws
// that register picks): segments as lines, dots as spheres, filled areas
// and images by their outlines. Texts become the view's labels, drawn over
// the scene when the scene says it added labels.
#include "foundation/draw/DrawSink.h"
#include "views/gl/GLDrawing.h"

#include <memory>
#include <optional>

class GLDrawSink : public DrawSink
{
public:
    explicit GLDrawSink(GLDrawing& view);
    ~GLDrawSink() override;

    // Pick tolerance in object units and the matrix from the sink's object
    // coordinates to the view's picking space (null: the same).
    void setPickRadius(float radius) { m_pickRadius = radius; }
    void setPickMatrix(const double* matrix) { m_pickMatrix = matrix; }

    void setColor(const QColor& colour) override;
    void setLineWidth(float pixels) override { m_lineWidth = pixels; }
    void setPointSize(float pixels) override { m_pointSize = pixels; }
    void beginStrip() override;
    void vertex(double x, double y, double z) override;
    void endStrip() override;
    void point(double x, double y, double z) override;
    void polygon(const std::vector<DrawOutline>& outlines) override;
    void text(double x, double y, double z, const QString& text, const QFont& font) override;
    void image(double x, double y, double z, double w, double h, const QImage& image) override;
    void pushName(std::uint32_t name) override { m_names.push_back(name); }
    void popName() override;

private:
    // The sink's colour for what follows (until a colour is set, the
    // view's drawing colour stays), with blending for a translucent one.
    bool applyColour();
    void endColour(bool blended);
    int name() const { return m_names.empty() ? 0 : int(m_names.back()); }
    void pickOutline(const Point3d<float>* p, int count, bool closed);

    GLDrawing& m_view;
    std::optional<QColor> m_colour;
    float m_lineWidth = 1.0f;
    float m_pointSize = 1.0f;
    float m_pickRadius = 3.0f;
    const double* m_pickMatrix = nullptr;
    std::vector<Point3d<float>> m_strip;
    bool m_inStrip = false;
    std::vector<std::uint32_t> m_names;
    // Textures of the images drawn, by the image's cache key.
    std::vector<std::pair<qint64, std::unique_ptr<GLDrawing::Texture>>> m_images;
};
