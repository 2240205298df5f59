// The overlay primitives of the views: lines that share one batch, circles,
// arcs, angle marks, quads, spheres, handles, the axis trident, and the
// polylines, dots, filled areas and quadrics the drawing interface needs.
// All go through the tracked state and leave it consistent.
#include "views/gl/GLDrawing.h"

#include <GL/glu.h>
#include <algorithm>
#include <cmath>
#include <deque>

namespace {
constexpr double twoPi = 2 * M_PI;
}

// Callers end the open batch first, because OpenGL rejects a change of line width between begin
// and end.
void GLDrawing::style(float width, int type)
{
    setLineType(type);
    setLineWidth(width);
}

// Returns with the GL_LINES batch still open. The shapes here that begin a batch of their own
// therefore call endDraw first, since begin cannot be nested.
void GLDrawing::openLines(float width, int type)
{
    endDraw();
    setLighting(false);
    style(width, type);
    m_gl->begin(GL_LINES);
    m_batch = LinesBatch;
}

void GLDrawing::drawLine(float width, int x0, int y0, int z0, int x1, int y1, int z1, int type)
{
    // Lines join the open batch only while both type and width match exactly, as neither can
    // change inside it.
    if (!(m_batch == LinesBatch && type == m_lineType && width == m_lineWidth))
        openLines(width, type);
    m_gl->vertex(float(x0), float(y0), float(z0));
    m_gl->vertex(float(x1), float(y1), float(z1));
}

void GLDrawing::drawEllipse(float width, int cx, int cy, int z, int rx, int ry, int type)
{
    // Only when both radii are non-positive is there nothing to draw. With one of them zero the
    // ellipse collapses to a line, and the root below is still positive.
    if (rx <= 0 && ry <= 0)
        return;
    endDraw();
    setLighting(false);
    style(width, type);
    // Segments of about 5 units on a circle.
    const double rx2 = double(rx) * rx, ry2 = double(ry) * ry, d = double(rx) - ry;
    // The root approximates the perimeter divided by pi. For rx = ry = 100 it is 200, so h is 0.05
    // radians, which is 5 units along the circle.
    const double h = 10.0 / std::sqrt(2 * (rx2 + ry2) - d * d / 2);
    m_gl->begin(GL_LINE_STRIP);
    for (double a = 0; a < twoPi; a += h)
        m_gl->vertex(float(cx + rx * std::cos(a)), float(cy + ry * std::sin(a)), float(z));
    // The loop stops short of a full turn, so the vertex at angle 0 is repeated to close the
    // outline exactly.
    m_gl->vertex(float(cx + rx), float(cy), float(z));
    m_gl->end();
}

// The start point gives both the radius and the first angle; the end point gives only a direction
// and need not lie on the circle.
void GLDrawing::drawArc(Dim startX, Dim startY, Dim centreX, Dim centreY, int endX, int endY, int z, float width,
                        int type)
{
    endDraw();
    setLighting(false);
    style(width, type);
    const double cx = centreX.value(), cy = centreY.value();
    const double r = std::hypot(startX.value() - cx, startY.value() - cy);
    // Also turns away a radius that is not a number, and keeps the step below from dividing by
    // zero.
    if (!(r > 0))
        return;
    const double a0 = std::atan2(startY.value() - cy, startX.value() - cx);
    double a1 = std::atan2(endY - cy, endX - cx);
    // atan2 jumps from pi to -pi, so the end is moved a turn on to keep the sweep
    // counterclockwise. From 170 to -170 degrees becomes 170 to 190, an arc of 20.
    if (a1 < a0)
        a1 += twoPi;
    // Each step covers 1/pi of a unit along the arc, whatever the radius.
    const double step = 1.0 / (M_PI * r);
    m_gl->begin(GL_LINE_STRIP);
    for (double a = a0; a < a1; a += step)
        m_gl->vertex(float(cx + r * std::cos(a)), float(cy + r * std::sin(a)), float(z));
    m_gl->end();
}

void GLDrawing::drawAngle(float& labelX, float& labelY, float width, float cx, float cy, float z, float radius,
                          Point3d<float>& first, Point3d<float>& second, int type, bool smaller)
{
    // The results go back into the caller's vectors, which are changed by the call.
    normalize(first, &first);
    normalize(second, &second);
    auto angleOf = [](const Point3d<float>& v) {
        // acos covers only the upper half turn, so a negative y mirrors the angle: (0, -1) gives
        // 270 degrees, not 90. The clamp keeps a rounding excess over 1 from producing a NaN.
        double a = std::acos(std::clamp(double(v.x), -1.0, 1.0));
        return v.y < 0 ? twoPi - a : a;
    };
    double a1 = angleOf(first), a2 = angleOf(second);
    if (a1 > a2)
        a2 += twoPi;
    // Takes the other way round when the sweep exceeds half a turn. Angles 10 and 300 degrees
    // become 300 and 370, a sweep of 70 with its middle at 335.
    if (smaller && a2 - a1 > M_PI) {
        const double from = a2;
        a2 = a1 + twoPi;
        a1 = from;
    }
    const double m = (a1 + a2) / 2;
    // The label position is set before the radius check, so the caller gets one even when no arc
    // is drawn.
    labelX = float(cx + radius * std::cos(m));
    labelY = float(cy + radius * std::sin(m));
    endDraw();
    setLighting(false);
    style(width, type);
    if (!(radius > 0))
        return;
    const double step = 1.0 / (M_PI * radius);
    m_gl->begin(GL_LINE_STRIP);
    for (double a = a1; a < a2; a += step)
        m_gl->vertex(float(cx + radius * std::cos(a)), float(cy + radius * std::sin(a)), z);
    m_gl->end();
}

void GLDrawing::drawQuad(float x, float y, float z, float w, float h, Texture* texture, float s0, float t0,
                         float ds, float dt)
{
    // Successive quads with the same texture share one batch, which stays open on return; this is
    // what lets a whole string go out in a single begin.
    if (!(m_batch == TexturedQuadsBatch && m_boundTexture == texture)) {
        endDraw();
        setLighting(true);
        setTexture(texture);
        setTexturing(true);
        m_gl->begin(GL_QUADS);
        m_batch = TexturedQuadsBatch;
    }
    // Fixed-function OpenGL divides normals by a uniform modelview scale, so a length of
    // m_zoomScale comes out as 1 where that matrix scales by the same factor.
    m_gl->normal(0, 0, m_zoomScale);
    m_gl->texCoord(s0, t0);
    m_gl->vertex(x, y, z);
    m_gl->texCoord(s0 + ds, t0);
    m_gl->vertex(x + w, y, z);
    m_gl->texCoord(s0 + ds, t0 + dt);
    m_gl->vertex(x + w, y + h, z);
    m_gl->texCoord(s0, t0 + dt);
    m_gl->vertex(x, y + h, z);
}

void GLDrawing::drawQuadFlat(float x, float y, float z, float w, float h, const float* colour)
{
    endDraw();
    // With no colour given, the quad takes whatever colour and lighting are in force. Otherwise
    // colour points to four floats, and under lighting the diffuse alpha sets the opacity.
    if (colour) {
        m_gl->enable(GL_BLEND);
        m_gl->blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        m_gl->material(GL_FRONT, GL_AMBIENT, colour);
        m_gl->material(GL_FRONT, GL_DIFFUSE, colour);
        // The materials are no palette entry's any more.
        m_currentColor = -1;
        setLighting(true);
    }
    m_gl->begin(GL_QUADS);
    m_gl->vertex(x, y, z);
    m_gl->vertex(x + w, y, z);
    m_gl->vertex(x + w, y + h, z);
    m_gl->vertex(x, y + h, z);
    m_gl->end();
    if (colour) {
        setLighting(false);
        m_gl->disable(GL_BLEND);
    }
}

void GLDrawing::drawTiltQuad(float cx, float cy, float cz, float w, float h, float tiltX, float tiltY)
{
    endDraw();
    // The translucent quad is still depth tested but writes no depth, so it cannot hide what is
    // drawn behind it later.
    m_gl->depthMask(false);
    m_gl->enable(GL_BLEND);
    m_gl->blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float green[4] = {0.0f, 0.6f, 0.0f, 0.2f};
    m_gl->material(GL_FRONT, GL_AMBIENT, green);
    m_gl->material(GL_FRONT, GL_DIFFUSE, green);
    m_currentColor = -1;
    setLighting(true);
    // w and h are measured in the xy plane and the tilt only shifts z. With w = 100 and tiltX = 45
    // the slope is -1, so the right corners drop by 50 and the left ones rise by 50. Slopes grow
    // without bound towards 90 degrees.
    const double tx = std::tan(-tiltX * M_PI / 180.0), ty = std::tan(tiltY * M_PI / 180.0);
    const int corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    m_gl->begin(GL_QUADS);
    for (const auto& c : corners) {
        const double u = c[0] * w / 2.0, v = c[1] * h / 2.0;
        m_gl->vertex(float(cx + u), float(cy + v), float(cz + tx * u + ty * v));
    }
    m_gl->end();
    setLighting(false);
    m_gl->disable(GL_BLEND);
    // Must be restored, because a disabled depth mask also blocks clearing the depth buffer.
    m_gl->depthMask(true);
}

void GLDrawing::drawSphere(float radius, float x, float y, float z)
{
    endDraw();
    setLighting(true);
    // Bands from the far pole toward the near one.
    double wx, wy, top = 0, bottom = 0;
    project(x, y, z + radius, &wx, &wy, &top);
    project(x, y, z - radius, &wx, &wy, &bottom);
    // A larger window depth is farther away, so this picks the pole at which the bands start.
    const bool fromTop = top > bottom;
    pushMatrix();
    translate(x, y, z);
    const double band = M_PI / 8;
    for (int k = 0; k < 8; ++k) {
        const double p0 = fromTop ? k * band : M_PI - k * band;
        const double p1 = fromTop ? p0 + band : p0 - band;
        m_gl->begin(GL_QUAD_STRIP);
        for (int i = 0; i <= 8; ++i) {
            const double t = i * M_PI / 4;
            for (double p : {p0, p1}) {
                // A unit direction that serves twice: scaled by m_zoomScale it is the normal, by
                // radius the vertex.
                const double nx = std::sin(t) * std::sin(p), ny = std::cos(t) * std::sin(p), nz = std::cos(p);
                m_gl->normal(float(m_zoomScale * nx), float(m_zoomScale * ny), float(m_zoomScale * nz));
                m_gl->vertex(float(radius * nx), float(radius * ny), float(radius * nz));
            }
        }
        m_gl->end();
    }
    popMatrix();
}

int GLDrawing::drawHandle(float size, float x, float y, float z, int angle, int pickId, void* data,
                          const double* matrix)
{
    endDraw();
    setLighting(true);
    pushMatrix();
    translate(x, y, z);
    rotate(angle, 0, 0, 1);
    m_gl->begin(GL_TRIANGLES);
    m_gl->normal(0, 0, m_zoomScale);
    m_gl->vertex(-size, size, 0);
    m_gl->vertex(size, size, 0);
    m_gl->vertex(0, -size, 0);
    m_gl->end();
    popMatrix();
    // A pickId of 0 marks a handle that is drawn but cannot be picked. Picking uses a sphere about
    // the centre, so the angle plays no part in it.
    if (pickId == 0)
        return 0;
    return pickSphere(size, x, y, z, pickId, data, matrix);
}

void GLDrawing::drawTrident()
{
    setColor(White);
    drawSphere(10, 0, 0, 0);
    // drawCylinder leaves lighting as it finds it, so the arrows come out in flat colour while the
    // sphere is lit.
    setLighting(false);
    auto arrow = [this] {
        drawCylinder(5, 5, 100, 64, 64);
        pushMatrix();
        translate(0, 0, 100);
        drawCylinder(10, 0, 20, 64, 64);
        popMatrix();
    };
    pushMatrix();
    arrow();
    // Arrows are built along +z and the rotations accumulate: the white one stays on z, this turn
    // takes the blue one to +y, and the next takes the red one to +x.
    rotate(-90, 1, 0, 0);
    setColor(Blue);
    arrow();
    rotate(90, 0, 1, 0);
    setColor(Red);
    arrow();
    popMatrix();
}

void GLDrawing::drawCurve(int cx, int cy, int radius, double from, double to, float width, int type)
{
    endDraw();
    setLighting(false);
    style(width, type);
    if (radius <= 0)
        return;
    const double step = 1.0 / (M_PI * radius);
    m_gl->begin(GL_LINE_STRIP);
    for (double a = from; a < to; a += step)
        m_gl->vertex(float(int(cx + radius * std::cos(a))), float(int(cy + radius * std::sin(a))), 1.0f);
    m_gl->end();
}

void GLDrawing::drawPolyline(const Point3d<float>* points, int count, float width, int type)
{
    endDraw();
    // The open batch has been ended by now, but line style and lighting are left untouched.
    if (count < 2)
        return;
    setLighting(false);
    style(width, type);
    m_gl->begin(GL_LINE_STRIP);
    for (int i = 0; i < count; ++i)
        m_gl->vertex(points[i].x, points[i].y, points[i].z);
    m_gl->end();
}

void GLDrawing::drawPoints(const Point3d<float>* points, int count, float size)
{
    endDraw();
    if (count < 1)
        return;
    setLighting(false);
    m_gl->pointSize(size);
    m_gl->enable(GL_POINT_SMOOTH);
    m_gl->begin(GL_POINTS);
    for (int i = 0; i < count; ++i)
        m_gl->vertex(points[i].x, points[i].y, points[i].z);
    m_gl->end();
    // Smoothing and size go back to OpenGL's defaults, so later points are not affected.
    m_gl->disable(GL_POINT_SMOOTH);
    m_gl->pointSize(1.0f);
}

void GLDrawing::drawImage(float x, float y, float z, float w, float h, Texture* texture)
{
    endDraw();
    setLighting(false);
    // Under OpenGL's default texture mode the texels are multiplied by the current colour, and
    // white leaves them unchanged.
    setRgba(Qt::white);
    setTexture(texture);
    setTexturing(true);
    // The texture's first row is the image's last (OpenGL's order).
    m_gl->begin(GL_QUADS);
    m_gl->texCoord(0, 0);
    m_gl->vertex(x, y, z);
    m_gl->texCoord(1, 0);
    m_gl->vertex(x + w, y, z);
    m_gl->texCoord(1, 1);
    m_gl->vertex(x + w, y + h, z);
    m_gl->texCoord(0, 1);
    m_gl->vertex(x, y + h, z);
    m_gl->end();
    setTexturing(false);
}

namespace {

// What GLU's tessellator hands back, drawn through the facade.
struct Tessellation
{
    GlApi* gl;
    // GLU keeps pointers to these points, and a deque does not move its elements when it grows at
    // the end.
    std::deque<std::array<double, 3>> made; // points where outlines cross
};

void GLAPIENTRY tessBegin(GLenum type, void* user)
{
    static_cast<Tessellation*>(user)->gl->begin(type);
}

void GLAPIENTRY tessVertex(void* vertex, void* user)
{
    // The pointer is either one given to gluTessVertex or one made by tessCombine; both lead to
    // three doubles.
    const double* p = static_cast<const double*>(vertex);
    static_cast<Tessellation*>(user)->gl->vertex(float(p[0]), float(p[1]), float(p[2]));
}

void GLAPIENTRY tessEnd(void* user)
{
    static_cast<Tessellation*>(user)->gl->end();
}

void GLAPIENTRY tessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user)
{
    auto* t = static_cast<Tessellation*>(user);
    // Only the position matters here, so the source vertices and their weights are ignored. The
    // coordinates are copied because GLU uses the new vertex after this call returns.
    t->made.push_back({coords[0], coords[1], coords[2]});
    *out = t->made.back().data();
}

void GLAPIENTRY tessError(GLenum, void*) {}

} // namespace

void GLDrawing::drawPolygon(const std::vector<std::vector<Point3d<double>>>& outlines)
{
    endDraw();
    setLighting(false);
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        return;
    Tessellation state{m_gl, {}};
    // GLU reads the coordinates when the polygon ends: keep them until then.
    std::vector<std::array<double, 3>> points;
    size_t total = 0;
    for (const auto& o : outlines)
        total += o.size();
    // Growing the vector would move the points and leave GLU with dangling pointers. The total
    // includes outlines that are skipped later, so it is never too small.
    points.reserve(total);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(tessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(tessVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(tessEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(tessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(tessError));
    // An area is filled where an odd number of outlines surround it: a square inside a square is a
    // hole whichever way either runs, and a third inside that is filled again.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessBeginPolygon(tess, &state);
    for (const auto& o : outlines) {
        if (o.size() < 3)
            continue;
        gluTessBeginContour(tess);
        for (const Point3d<double>& p : o) {
            points.push_back({p.x, p.y, p.z});
            gluTessVertex(tess, points.back().data(), points.back().data());
        }
        gluTessEndContour(tess);
    }
    // The callbacks may run up to this point, so state and points have to outlive it.
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
}

void GLDrawing::drawCylinder(double baseRadius, double topRadius, double height, int slices, int stacks,
                             bool textureCoords)
{
    endDraw();
    if (slices < 2 || stacks < 1)
        return;
    const double length = std::hypot(height, baseRadius - topRadius);
    // The normal leans along z by the slope of the side. Radii 10 and 0 over height 20 give a
    // slant of 22.36, hence xy = 0.894 and zn = 0.447, together of length 1.
    const double xy = length > 0 ? height / length : 1, zn = length > 0 ? (baseRadius - topRadius) / length : 0;
    const float k = m_zoomScale;
    for (int j = 0; j < stacks; ++j) {
        const double z0 = height * j / stacks, z1 = height * (j + 1) / stacks;
        const double r0 = baseRadius + (topRadius - baseRadius) * j / stacks;
        const double r1 = baseRadius + (topRadius - baseRadius) * (j + 1) / stacks;
        m_gl->begin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; ++i) {
            // The last column reuses angle 0 exactly, so the seam closes without a rounding gap.
            const double a = i == slices ? 0.0 : twoPi * i / slices;
            const double s = std::sin(a), c = std::cos(a);
            m_gl->normal(float(k * s * xy), float(k * c * xy), float(k * zn));
            if (textureCoords)
                m_gl->texCoord(1.0f - float(i) / slices, float(j) / stacks);
            m_gl->vertex(float(r0 * s), float(r0 * c), float(z0));
            if (textureCoords)
                m_gl->texCoord(1.0f - float(i) / slices, float(j + 1) / stacks);
            m_gl->vertex(float(r1 * s), float(r1 * c), float(z1));
        }
        m_gl->end();
    }
}

void GLDrawing::drawDisk(double innerRadius, double outerRadius, int slices, int loops, bool textureCoords)
{
    endDraw();
    if (slices < 2 || loops < 1 || !(outerRadius > 0))
        return;
    // Set once, the normal stays current for all the rings, which lie in the plane z = 0.
    m_gl->normal(0, 0, m_zoomScale);
    for (int l = 0; l < loops; ++l) {
        // Rings run from the rim inwards: radii 100 and 0 with 16 loops start with 100 to 93.75.
        // An inner radius of 0 narrows the last ring to triangles.
        const double rOut = outerRadius - (outerRadius - innerRadius) * l / loops;
        const double rIn = outerRadius - (outerRadius - innerRadius) * (l + 1) / loops;
        m_gl->begin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; ++i) {
            const double a = i == slices ? 0.0 : twoPi * i / slices;
            const double s = std::sin(a), c = std::cos(a);
            for (double r : {rOut, rIn}) {
                if (textureCoords) {
                    // Fits the disk into the texture's unit square: the centre maps to (0.5, 0.5),
                    // and the rim lies 0.5 from it.
                    const double t = r / outerRadius / 2;
                    m_gl->texCoord(float(t * s + 0.5), float(t * c + 0.5));
                }
                m_gl->vertex(float(r * s), float(r * c), 0.0f);
            }
        }
        m_gl->end();
    }
}
