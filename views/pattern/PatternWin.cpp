/*
 * Draws a relief pattern as a lit surface and turns mouse and key input into rotate, pan and zoom
 * modes. Setting a pattern keeps a copy, works out its display depth and schedules a redraw; the
 * scene then draws from that copy and depth. Drawing also registers the pick plane in sample
 * coordinates, which is what lets a screen position be turned back into a column and row. Presses
 * that choose no drag mode here go on to GLWin.
 */
#include "views/pattern/PatternWin.h"

#include "views/area/ViewArea.h"
#include "views/area/ViewCursors.h"

#include <QMouseEvent>
#include <cmath>

namespace {

// Halves go away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3, where floor(v + 0.5)
// alone would give -2.
int roundHalfAway(double v)
{
    return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

struct PatMaterial
{
    float frontAmbient[4];
    float frontDiffuse[4];
    float backAmbient[4];
    float backDiffuse[4];
    float draw[4];
};

// The order matters: setPatColor picks an entry by index, and the last one, all black, serves
// every value that is neither Wood nor BasePlane.
const PatMaterial patMaterials[3] = {
    // Wood
    {{0.15f, 0.1f, 0.05f, 1}, {0.6f, 0.4f, 0.2f, 1}, {0.2f, 0.1f, 0.1f, 1}, {0.8f, 0.4f, 0.4f, 1},
     {0.6f, 0.4f, 0.2f, 1}},
    // The base plane
    {{1.0f, 0.1f, 0.1f, 0.5f}, {0.5f, 0.2f, 0.2f, 0.5f}, {0.2f, 0.2f, 0.0f, 0.5f}, {0.5f, 0.2f, 0.2f, 0.5f},
     {1.0f, 0.1f, 0.1f, 1}},
    // Anything else
    {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}},
};

// True only when there are samples and both sides are positive, which drawScene requires before it
// hands the raw height pointer to drawSurface.
bool hasMap(const Pattern& p)
{
    return p.data && p.data->hasSamples() && p.data->w > 0 && p.data->h > 0;
}

} // namespace

PatternWin::PatternWin(ViewArea* area, const char* name, std::unique_ptr<GlApi> gl)
    : GLWin(area, name, {}, std::move(gl))
{
    enableOrtho(true);
}

PatternWin::~PatternWin() = default;

void PatternWin::setPattern(const Pattern& pattern)
{
    m_pattern = Pattern(pattern);
    if (m_pattern.data) {
        // Rise times resolution, rounded: a rise of 0.25 at a resolution of 100 gives 25. A result
        // below 1 falls back to 25, as having no data does, so the relief never becomes flat or
        // inverted.
        m_depth = roundHalfAway(double(m_pattern.data->rise) * m_pattern.data->resolution);
        if (m_depth < 1)
            m_depth = 25;
    } else {
        m_depth = 25;
    }
    // Drawn once the event loop is idle (when the view is hidden then, once
    // it shows again).
    scheduleDraw();
}

void PatternWin::updatePattern(Pattern* pattern)
{
    setPattern(pattern ? *pattern : Pattern());
}

void PatternWin::setTexture(const char* imageName)
{
    // m_texture owns the loaded texture and drops the previous one here. A null result also
    // switches texturing off.
    m_texture.reset(loadTexture(imageName));
    enableTexture(m_texture != nullptr);
}

void PatternWin::setPatColor(int colour)
{
    const PatMaterial& m = patMaterials[colour == Wood ? 0 : colour == BasePlane ? 1 : 2];
    GlApi& g = gl();
    g.material(GL_FRONT, GL_AMBIENT, m.frontAmbient);
    g.material(GL_FRONT, GL_DIFFUSE, m.frontDiffuse);
    g.material(GL_BACK, GL_AMBIENT, m.backAmbient);
    g.material(GL_BACK, GL_DIFFUSE, m.backDiffuse);
    g.color(m.draw[0], m.draw[1], m.draw[2], m.draw[3]);
    // No palette entry's materials any more.
    m_currentColor = -1;
}

void PatternWin::setName(const QString& name)
{
    setObjectName(name);
}

int PatternWin::itemWidth() const
{
    return m_pattern.data ? m_pattern.data->width() : 0;
}

int PatternWin::itemHeight() const
{
    return m_pattern.data ? m_pattern.data->height() : 0;
}

bool PatternWin::drawScene(int stepX, int stepY, bool refine, bool* labels)
{
    *labels = tridentVisible();
    // The local copy keeps its share of the height map until the draw ends, whatever happens to
    // m_pattern meanwhile. Returning before pushMatrix when there is no data keeps the matrix
    // stack balanced.
    const Pattern p(m_pattern);
    if (!p.data)
        return true;
    const int w = itemWidth(), h = itemHeight(), d = m_depth;
    const float one = 1.0f;
    // With two-sided lighting, back faces take the GL_BACK materials that setPatColor sets.
    gl().lightModel(GL_LIGHT_MODEL_TWO_SIDE, &one);
    endDraw();
    // Sample (c, r, v) at (c - w/2, h/2 - r, v - d/2): centred, row 0 on top.
    const GlMat M = glm4::multiply(glm4::translation(-w / 2, h / 2, -d / 2), glm4::scaling(1, -1, 1));
    // Maps a sample equal to the data's depth onto d: with depth 2001 and d 25, sample 2001 lands
    // at 25, then at 13 after the shift by -12. The max avoids dividing by zero.
    const float zScale = float(d) / float(std::max(1, p.data->depth));
    pushMatrix();
    multMatrix(M);
    // Its plane coordinates are the column and row of a sample.
    pickPlane(M.data(), 0, nullptr);
    if (tridentVisible())
        drawTrident();
    if (basePlane) {
        setPatColor(BasePlane);
        // The translucent plane is drawn first without writing depth, so it cannot hide the relief
        // drawn after it.
        gl().depthMask(false);
        gl().enable(GL_BLEND);
        gl().blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawQuadFlat(0, 0, 0, float(w), float(h), nullptr);
        endDraw();
        gl().depthMask(true);
        gl().disable(GL_BLEND);
    }
    setPatColor(Wood);
    bool result = true;
    // A vector pattern, or one without a map, still counts as a complete draw. Only a refining
    // pass may be abandoned, giving false; the matrix is popped either way.
    if (!p.isVector() && hasMap(p))
        result = drawSurface(p.data->heights.get(), p.data->w, p.data->h, 2, zScale, 0, stepX, stepY,
                             m_texture.get(), refine, true, false);
    popMatrix();
    return result;
}

QRect PatternWin::objectRect(float scale, int panX, int panY)
{
    // These corners make an empty rectangle of zero width and height.
    if (!m_pattern.data)
        return QRect(QPoint(0, 0), QPoint(-1, -1));
    syncViewport();
    const GlMat proj = projectionFor(m_viewport[2], m_viewport[3], &m_eyeDistance, &m_near, &m_far);
    const GlMat model = viewMatrix(scale, panX, panY, true);
    // Half the size plus a margin of one unit: 100 x 60 samples give 51 and 31. Only the plane at
    // height 0 is projected; the relief's depth is not included.
    const int hw = itemWidth() / 2 + 1, hh = itemHeight() / 2 + 1;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    const int corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int i = 0; i < 4; ++i) {
        double x, y, z;
        glm4::project(corners[i][0], corners[i][1], 0, model.data(), proj.data(), m_viewport, &x, &y, &z);
        if (i == 0 || x < minX)
            minX = x;
        if (i == 0 || x > maxX)
            maxX = x;
        if (i == 0 || y < minY)
            minY = y;
        if (i == 0 || y > maxY)
            maxY = y;
    }
    // Projected y runs up and widget rows run down, so the largest y gives the top edge. In a
    // viewport 200 high, y 0 becomes row 199.
    const int vh = m_viewport[3];
    return QRect(QPoint(roundHalfAway(minX), vh - roundHalfAway(maxY) - 1),
                 QPoint(roundHalfAway(maxX), vh - roundHalfAway(minY) - 1));
}

ObjectPoint PatternWin::objectCoord(int x, int y)
{
    // A hit's point is already in column and row units, because drawScene set the pick plane with
    // the sample matrix. A miss returns a default ObjectPoint.
    if (pick(x, y) > 0 && m_pattern.data) {
        const Point3d<float>& at = hits().front().point;
        return ObjectPoint{0, roundHalfAway(at.x), roundHalfAway(at.y), true};
    }
    return ObjectPoint{};
}

void PatternWin::setLeftCursor(int keyState)
{
    // Shift wins over the navigation mode; Control matters only when magnifying.
    ViewCursor c = ViewCursor::Rotate;
    if (keyState & ViewKeys::ShiftButton)
        c = ViewCursor::MagZoom;
    else if (navigationMode == 1)
        c = ViewCursor::Pan;
    else if (navigationMode == 2)
        c = keyState & ViewKeys::ControlButton ? ViewCursor::MagMinus : ViewCursor::MagPlus;
    setCursor(viewCursor(c));
}

ViewObject::InputMode PatternWin::mousePress(QMouseEvent* e)
{
    const int keys = ViewKeys::state(Qt::NoButton, e->modifiers());
    const bool shift = keys & ViewKeys::ShiftButton, control = keys & ViewKeys::ControlButton;
    const QPoint at = e->position().toPoint();
    // Stays NoInput after a click zoom too, so such a click also reaches GLWin.
    InputMode mode = NoInput;
    if (e->button() == Qt::LeftButton) {
        if (!shift && !control) {
            if (navigationMode == 0) {
                setCursor(viewCursor(ViewCursor::Rotate));
                mode = RotatePress;
            } else if (navigationMode == 1) {
                setCursor(viewCursor(ViewCursor::Pan));
                mode = PanDrag;
            } else if (navigationMode == 2 && area()) {
                area()->zoom(2.0f, at, true);
            }
        }
        if (shift) {
            setCursor(viewCursor(ViewCursor::MagZoom));
            mode = ZoomDrag;
        } else if (control && navigationMode == 2 && area()) {
            area()->zoom(0.5f, at, true);
        }
    } else if (e->button() == Qt::RightButton && navigationMode <= 2) {
        // The right button pans with Shift and rotates with Control in every navigation mode from
        // 0 to 2; Shift wins when both are held.
        if (shift) {
            setCursor(viewCursor(ViewCursor::Pan));
            mode = PanDrag;
        } else if (control) {
            setCursor(viewCursor(ViewCursor::Rotate));
            mode = RotatePress;
        }
    }
    if (mode != NoInput)
        return mode;
    return GLWin::mousePress(e);
}

bool PatternWin::mouseRelease(QMouseEvent* e, InputMode mode)
{
    setLeftCursor(ViewKeys::state(Qt::NoButton, e->modifiers()));
    return GLWin::mouseRelease(e, mode);
}

ViewObject::InputMode PatternWin::mouseDblPress(QMouseEvent*)
{
    if (area()) {
        area()->resetView();
        area()->updateView();
    }
    return NoInput;
}

void PatternWin::keyButtonUpdate(int keyState)
{
    // While a button is down, the cursor chosen at the press stays.
    if (area() && (area()->buttonState & ViewKeys::ButtonMask))
        return;
    setLeftCursor(keyState);
    update();
}

bool PatternWin::overCanvas(QEvent*)
{
    // Modifiers are not looked at here, and a mode outside 0 to 2 gets the arrow, where
    // setLeftCursor would give the rotate cursor.
    ViewCursor c = ViewCursor::Arrow;
    if (navigationMode == 0)
        c = ViewCursor::Rotate;
    else if (navigationMode == 1)
        c = ViewCursor::Pan;
    else if (navigationMode == 2)
        c = ViewCursor::MagPlus;
    setCursor(viewCursor(c));
    return true;
}
