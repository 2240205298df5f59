/*
 * Draws a translucent cube with three coloured axes inside it and turns mouse input into rotations
 * of the inherited trackball. A press starts a drag that turns the trackball with each move, while
 * a double click picks a face, finds the nearest squared-up rotation and sets it. Both paths emit
 * orientationChanged and setRotation does not, so a rotation can be fed in without an echo.
 * Drawing and picking both use the unturned cube's coordinates.
 */
#include "stl/ui/OrientationWin.h"

#include "stl/ui/GlMarkers.h"
#include "views/area/ViewCursors.h"

#include <QMouseEvent>
#include <cmath>

using namespace orientation;

namespace {

// Halves go away from zero on both sides: 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) = -3,
// where a plain cast would cut both towards zero.
int roundHalfAway(double v)
{
    return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// A unit quaternion and its negative are the same rotation but lie 4 apart by this measure, so
// squareModel has to try both signs.
double distance2(const Quat& a, const Quat& b)
{
    const Quat d = a - b;
    return d.magnitude2();
}

} // namespace

OrientationWin::OrientationWin(ViewArea* area, const char* name, Qt::WindowFlags flags, std::unique_ptr<GlApi> gl)
    : GLWin(area, name, flags, std::move(gl))
{
    endDraw();
    enableOrtho(true);
    enableRender(false);
    enableTexture(true);
    // Every view shares these lighting settings.
    GLWin::_ambientLight = 2;
    GLWin::_lightPos = 0;
    setSurfaceProperties(SemiGloss);
    setCursor(viewCursor(ViewCursor::Rotate));
    m_font.setStyleStrategy(QFont::StyleStrategy(0x0200));
    m_font.setPointSize(12);
    m_font.setWeight(QFont::DemiBold);
}

OrientationWin::~OrientationWin() = default;

Quat OrientationWin::calcFaceQuat(Face face)
{
    Quat q(1, 0, 0, 0);
    switch (face) {
    case 1:
        q = q * Quat::rotation(90, 1, 0, 0);
        break;
    case 2:
        q = q * Quat::rotation(90, 0, 1, 0);
        break;
    case 3:
        q = q * Quat::rotation(180, 0, 1, 0);
        break;
    case 4:
        q = q * Quat::rotation(-90, 1, 0, 0);
        break;
    case 5:
        q = q * Quat::rotation(-90, 0, 1, 0);
        break;
    default:
        break;
    }
    return q;
}

void OrientationWin::calcFaceMatrix(double* out, Face face, const Quat& rotation)
{
    // Read as its transpose, the combined rotation becomes its inverse and carries the viewer's
    // axes back into the cube's space. The move by CORNER along z then lands on the face's centre:
    // with an identity rotation, face 0 gives (0, 0, 0.5) and face 3 gives (0, 0, -0.5).
    const Quat q = calcFaceQuat(face) * rotation;
    double rows[16];
    q.toMatrix(rows);
    GlMat m;
    // The row-order numbers taken as a column-order matrix.
    std::copy(rows, rows + 16, m.begin());
    m = glm4::multiply(m, glm4::translation(0, 0, CORNER));
    for (int i = 0; i < 16; ++i)
        out[i] = m[size_t(i)];
    // The plane's own y runs the other way.
    for (int i = 4; i < 8; ++i)
        out[i] = -out[i];
}

OrientationWin::Face OrientationWin::getSelectedFace(int x, int y)
{
    pickClear();
    setPicking(true);
    for (Face f = 0; f < 6; ++f) {
        double m[16];
        calcFaceMatrix(m, f, Quat(1, 0, 0, 0));
        pickPlane(m, f, nullptr);
    }
    pick(x, y);
    // A hit counts within 0.48 (0.5 - 0.02) of the face's centre both ways, the lower bound
    // included and the upper not. The first hit that fits wins, so the order of hits() decides
    // between a near and a far face.
    const double t = CORNER - 0.02;
    Face face = -1;
    for (const Hit& h : hits()) {
        const double u = h.point.x, v = h.point.y;
        if (-t <= u && u < t && -t <= v && v < t) {
            // The index is a position in picks(), not a face number; the number is the id given to
            // pickPlane.
            face = picks()[size_t(h.index)].id;
            break;
        }
    }
    setPicking(false);
    return face;
}

// Eight candidates are compared although a square has four positions: four quarter turns bring the
// quaternion back with its sign reversed, and current may carry either sign. With four alone, a
// current of -best would lie 4 from best but only about 0.59 from the third turn, and the cube
// would end up sideways.
Quat OrientationWin::squareModel(Face face, const Quat& current)
{
    Quat best = calcFaceQuat(face);
    double bestDistance = distance2(best, current);
    const Quat r = Quat::rotation(90, 0, 0, 1);
    Quat candidate = best;
    for (int i = 0; i < 7; ++i) {
        candidate = r * candidate;
        const double d = distance2(candidate, current);
        if (d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

bool OrientationWin::drawScene(int, int, bool, bool* labels)
{
    *labels = false;
    endDraw();
    GlApi& g = gl();
    // Sizes divided by s, such as the 4 / s ball, keep their size on screen at any zoom. A zoom of
    // zero counts as 1 to avoid dividing by it.
    const double s = zoomScale() != 0 ? zoomScale() : 1.0;
    setLighting(true);
    // Without depth writes the far faces show through the near ones in whatever order they are
    // drawn, and the cube cannot hide the trident drawn after it.
    g.depthMask(false);
    g.enable(GL_BLEND);
    g.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    static const float corners[8][3] = {{-1, -1, 1}, {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
                                        {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
    // Row q belongs to row q of normals, with its corners counterclockwise seen from outside. The
    // order is not the Face numbering: row 1 here is the -z side, which calcFaceQuat knows as face
    // 3.
    static const int quads[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {3, 2, 6, 7}, {4, 5, 1, 0}, {1, 5, 6, 2}, {4, 0, 3, 7}};
    static const float normals[6][3] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
    const float specular[4] = {0.6f, 0.6f, 0.6f, 0.5f};
    const float fill[4] = {0.25f, 0.3f, 1.0f, 0.15f}, outline[4] = {0.25f, 0.3f, 1.0f, 0.25f};
    for (int q = 0; q < 6; ++q) {
        for (int pass = 0; pass < 2; ++pass) {
            g.material(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, pass == 0 ? fill : outline);
            g.material(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
            // The face filled, then its outline a little stronger.
            g.begin(pass == 0 ? GL_POLYGON : GL_LINE_LOOP);
            g.normal(float(normals[q][0] * s), float(normals[q][1] * s), float(normals[q][2] * s));
            for (int k = 0; k < 4; ++k) {
                const float* c = corners[quads[q][k]];
                g.vertex(c[0] * CORNER, c[1] * CORNER, c[2] * CORNER);
            }
            g.end();
        }
    }
    g.disable(GL_BLEND);
    g.depthMask(true);
    setLighting(false);

    // The trident at the cube's far corner.
    const double o = -CORNER * AXISRATIO;
    // The origin o is -0.325 (-0.5 * 0.65) and a shaft is 0.65 long, so each shaft runs from
    // -0.325 to 0.325 inside the cube.
    setRgba(QColor::fromRgbF(1, 1, 0));
    pushMatrix();
    translate(o, o, o);
    stlmarkers::sphere(*this, 4 / s);
    popMatrix();
    // Cylinders grow along z, so each row holds the turn that takes z to its axis. X has a
    // negative labelX because its turn about y sends local x to -z.
    struct Axis
    {
        QColor colour;
        double angle, ax, ay, az;
        const char* label;
        double labelX;
    } axes[3] = {{QColor::fromRgbF(1, 0, 0), 90, 0, 1, 0, "X", -TEXTDIST},
                 {QColor::fromRgbF(0, 1, 0), -90, 1, 0, 0, "Y", TEXTDIST},
                 {QColor::fromRgbF(0, 0, 1), 0, 0, 0, 1, "Z", TEXTDIST}};
    for (const Axis& a : axes) {
        setRgba(a.colour);
        pushMatrix();
        translate(o, o, o);
        if (a.angle != 0)
            rotate(a.angle, a.ax, a.ay, a.az);
        drawCylinder(1 / s, 1 / s, AXISRATIO, 16, 16);
        translate(0, 0, AXISRATIO);
        drawCylinder(3 / s, 0, 6 / s, 16, 16);
        drawDisk(0, 3 / s, 16, 16);
        // Labels project with the drawing matrix: make it this frame's.
        GlMat keep;
        // Recording takes the matrix current at that moment, so the old one is saved here and
        // afterwards loaded and recorded again inside its own push and pop.
        std::copy(drawingMatrix(), drawingMatrix() + 16, keep.begin());
        recordDrawingMatrix(false);
        drawLabel(m_font, a.colour, QString::fromLatin1(a.label), a.labelX, TEXTDIST, 6 / s, 0, nullptr);
        pushMatrix();
        loadMatrix(keep);
        recordDrawingMatrix(false);
        popMatrix();
        popMatrix();
    }
    *labels = !m_labels.empty();
    return true;
}

void OrientationWin::resetView()
{
    GLWin::resetView();
    updateView();
}

ViewObject::InputMode OrientationWin::mousePress(QMouseEvent*)
{
    return RotatePress;
}

bool OrientationWin::mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last)
{
    const QSize size = pixelSize();
    // The grab uses the point before this move, and the mode then falls through to the drag below,
    // so the first move already turns the cube.
    if (mode == RotatePress) {
        trackball().grab(last.x(), last.y(), size.width(), size.height());
        mode = RotateDrag;
    }
    if (mode == RotateDrag) {
        const QPoint at = e->position().toPoint();
        trackball().drag(at.x(), at.y(), size.width(), size.height());
        if (area())
            area()->updateArea(false);
        updateGL();
        emit orientationChanged(trackball().rotation());
    }
    return true;
}

ViewObject::InputMode OrientationWin::mouseDblPress(QMouseEvent* e)
{
    const Quat current = trackball().rotation();
    const QPoint at = e->position().toPoint();
    const Face face = getSelectedFace(at.x(), at.y());
    if (face == -1)
        return NoInput;
    const Quat q = squareModel(face, current);
    // Listeners hear the new rotation before this view takes it; setRotation emits nothing, so it
    // is announced once.
    emit orientationChanged(q);
    setRotation(q);
    return NoInput;
}

QRect OrientationWin::objectRect(float scale, int panX, int panY)
{
    syncViewport();
    const GlMat proj = projectionFor(m_viewport[2], m_viewport[3], &m_eyeDistance, &m_near, &m_far);
    const GlMat model = viewMatrix(scale, panX, panY, true);
    const double points[3][3] = {{0, 0, 0}, {-CORNER, -CORNER, -CORNER}, {CORNER, CORNER, CORNER}};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    // The origin seeds the limits, then two opposite corners widen them. OpenGL's y runs up and
    // QRect's runs down, so the largest y becomes the top: with h = 100 and y from 21 to 80, the
    // rows are 19 to 78.
    for (int i = 0; i < 3; ++i) {
        double x, y, z;
        glm4::project(points[i][0], points[i][1], points[i][2], model.data(), proj.data(), m_viewport, &x, &y, &z);
        minX = i == 0 ? x : std::min(minX, x);
        maxX = i == 0 ? x : std::max(maxX, x);
        minY = i == 0 ? y : std::min(minY, y);
        maxY = i == 0 ? y : std::max(maxY, y);
    }
    const int h = m_viewport[3];
    return QRect(QPoint(roundHalfAway(minX), h - 1 - roundHalfAway(maxY)),
                 QPoint(roundHalfAway(maxX), h - 1 - roundHalfAway(minY)));
}

ObjectPoint OrientationWin::objectCoord(int, int)
{
    return ObjectPoint{0, 0, 0, true};
}

QPoint OrientationWin::screenCoord(int, int)
{
    return QPoint(0, 0);
}

void OrientationWin::setRotation(const Quat& q)
{
    trackball().setRotation(q);
    updateGL();
}

// ---- OrientationWidget ----

OrientationWidget::OrientationWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : ViewArea(parent, name, flags)
{
    win = new OrientationWin(this, nullptr);
    setChild(win, win);
    allowVBar(false);
    allowHBar(false);
}

OrientationWidget::~OrientationWidget()
{
    // The area must let go of the child before it is deleted, or it would keep a dangling pointer.
    setChild(nullptr, nullptr);
    delete win;
}

void OrientationWidget::childWheelEvent(QWheelEvent*)
{
}
