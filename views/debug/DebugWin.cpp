/*
 * Draws a list of coloured line and point items over three axes, and reports where those items
 * land on screen. Items enter through DebugModel::add, which gives them a colour from the wheel;
 * drawScene then sends them straight to the GL interface, while objectRect projects their bounding
 * box with the same y flip. Drawing, measuring and mouse moves are refused on a thread other than
 * the one that constructed the view.
 */
#include "views/debug/DebugWin.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

// ---- the model ----

GLenum DebugModelItem::glMode() const
{
    return mode == Segments ? GL_LINES : mode == Strip ? GL_LINE_STRIP : GL_POINTS;
}

// The model owns the item it returns. The pointer survives later additions, since the vector holds
// pointers to items, but clear() ends its life.
DebugModelItem* DebugModel::add(int mode, const QList<DebugVertex>& vertices)
{
    auto item = std::make_unique<DebugModelItem>();
    item->mode = mode;
    item->vertices = vertices;
    ColorWheel::initColors();
    // The index is the item count before this one is appended, so the first item takes entry 0 and
    // the eighth wraps round to it (7 % 7 = 0). The wheel must be initialised first, or this would
    // be a modulo by zero.
    const float* c = ColorWheel::s_colors[items.size() % size_t(ColorWheel::s_numColors)];
    std::copy(c, c + 4, item->colour);
    items.push_back(std::move(item));
    return items.back().get();
}

QelMath::Rect2d DebugModel::getBoundingBox() const
{
    QelMath::Rect2d box;
    bool first = true;
    for (const auto& item : items)
        for (const DebugVertex& v : item->vertices) {
            // The first vertex seeds the box. Growing from the default rectangle would wrongly
            // pull the origin into the bounds of a model lying away from it.
            if (first) {
                box.setCoords(v.x, v.y, v.x, v.y);
                first = false;
                continue;
            }
            box.left = std::min(box.left, double(v.x));
            box.right = std::max(box.right, double(v.x));
            box.top = std::min(box.top, double(v.y));
            box.bottom = std::max(box.bottom, double(v.y));
        }
    return box;
}

namespace {
const float wheel[7][4] = {
    {0, 0, 1, 1}, {0, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 0, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 0.5f, 0.5f, 1},
};
} // namespace

int ColorWheel::s_numColors = 0;
const float (*ColorWheel::s_colors)[4] = nullptr;

void ColorWheel::initColors()
{
    if (s_colors)
        return;
    s_colors = wheel;
    s_numColors = 7;
}

// ---- the view ----

DebugWin::DebugWin(ViewArea* area, const char* name, Qt::WindowFlags flags, std::unique_ptr<GlApi> gl)
    : GLWin(area, name, flags, std::move(gl)), m_model(std::make_unique<DebugModel>()),
      m_thread(QThread::currentThread())
{
    enableOrtho(true);
    enableRender(false);
    enableTexture(false);
    _ambientLight = 2;
    _lightPos = 0;
    setSurfaceProperties(SemiGloss);
    ColorWheel::initColors();
}

DebugWin::~DebugWin() = default;

bool DebugWin::drawScene(int, int, bool, bool* labels)
{
    if (!onOwnThread())
        return false;
    *labels = false;
    endDraw();
    setLighting(true);
    GlApi& g = gl();
    g.enable(GL_BLEND);
    g.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    setLineWidth(5);
    // The axes, half transparent: x red, y green, z blue.
    g.begin(GL_LINES);
    // Each axis runs from 1 to 100 along its own direction, leaving a gap around the origin.
    for (int axis = 0; axis < 3; ++axis) {
        float colour[4] = {0, 0, 0, 0.5f};
        colour[axis] = 1;
        g.material(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, colour);
        float a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        a[axis] = 1;
        b[axis] = 100;
        g.vertex(a[0], a[1], a[2]);
        g.vertex(b[0], b[1], b[2]);
    }
    g.end();
    // The material went directly to the API, so the view's record of its current colour no longer
    // holds.
    m_currentColor = -1;
    g.disable(GL_BLEND);
    setLighting(false);

    pushMatrix();
    // Model y points the other way from the axes' y. objectRect applies the same flip, and the two
    // must stay in step.
    scale(1, -1, 1);
    g.pointSize(std::sqrt(zoomScale()));
    for (const auto& item : m_model->items) {
        setLineWidth(item->lineWidth);
        // The item's own stipple, outside the tracked line types.
        g.lineStipple(item->stippleFactor, item->stipple);
        g.enable(GL_LINE_STIPPLE);
        m_lineType = -1;
        g.color(item->colour[0], item->colour[1], item->colour[2], item->colour[3]);
        g.begin(item->glMode());
        for (const DebugVertex& v : item->vertices)
            g.vertex(v.x, v.y, v.z);
        g.end();
    }
    g.disable(GL_LINE_STIPPLE);
    g.pointSize(1);
    popMatrix();
    return true;
}

// Repaints at once, so the left button in mousePress needs no update of its own.
void DebugWin::resetView()
{
    GLWin::resetView();
    updateGL();
}

// Projects the four corners of the model's box at z = 0, so the depth of the vertices does not
// count. An empty model gives a rectangle whose right and bottom lie before its left and top,
// which QRect reports as invalid.
QRect DebugWin::objectRect(float scale, int panX, int panY)
{
    const QRect invalid(QPoint(0, 0), QPoint(-1, -1));
    if (!onOwnThread() || m_model->items.empty())
        return invalid;
    const QelMath::Rect2d box = m_model->getBoundingBox();
    syncViewport();
    const GlMat proj = projectionFor(m_viewport[2], m_viewport[3], &m_eyeDistance, &m_near, &m_far);
    const GlMat model = glm4::multiply(viewMatrix(scale, panX, panY, true), glm4::scaling(1, -1, 1));
    const double xs[2] = {box.left, box.right}, ys[2] = {box.top, box.bottom};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (double x : xs)
        for (double y : ys) {
            double wx, wy, wz;
            glm4::project(x, y, 0, model.data(), proj.data(), m_viewport, &wx, &wy, &wz);
            minX = first ? wx : std::min(minX, wx);
            maxX = first ? wx : std::max(maxX, wx);
            minY = first ? wy : std::min(minY, wy);
            maxY = first ? wy : std::max(maxY, wy);
            first = false;
        }
    const int vh = m_viewport[3];
    // GL window y grows upwards and QRect y downwards, so the largest y becomes the top. In a
    // viewport 100 high, y from 40 to 50 gives rows 49 (100 - 50 - 1) to 59.
    return QRect(QPoint(int(std::lround(minX)), vh - int(std::lround(maxY)) - 1),
                 QPoint(int(std::lround(maxX)), vh - int(std::lround(minY)) - 1));
}

ViewObject::InputMode DebugWin::mousePress(QMouseEvent* e)
{
    switch (e->button()) {
    case Qt::LeftButton:
        resetView();
        return NoInput;
    case Qt::RightButton:
        return PanDrag;
    case Qt::MiddleButton:
        return RotatePress;
    default:
        return NoInput;
    }
}

bool DebugWin::mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last)
{
    if (!onOwnThread())
        return false;
    return GLWin::mouseMove(e, mode, last);
}
