/*
 * Draws a triangle mesh centred in the view, with the facets that fail the active test in a second
 * colour, and lays the enabled guides and text labels over it. Setters store values that drawScene
 * reads on the next frame: it measures the mesh, draws the facets from m_buffers, then the guides,
 * then the labels. Drawing a big mesh lets window events run between blocks, so a frame can be
 * abandoned midway and the view can be hidden while it is still drawing. Buffer release is
 * therefore put off until the facets are done. Thumbnails reuse the view's light and test settings
 * but not its mesh.
 */
#include "stl/ui/STLWin.h"

#include "stl/ui/GlMarkers.h"

#include "foundation/math/Plane.h"
#include "foundation/math/TransformMatrix.h"
#include "foundation/settings/QelSettings.h"
#include "views/area/ViewArea.h"
#include "views/area/ViewCursors.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <cmath>

using stl::StlFile;
using stl::StlShape;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Kept within a screen's reach: a mesh of huge coordinates projects far
// beyond any int.
int roundHalfAway(double v)
{
    // The test is written as a negation so that NaN fails it too and gives 1000000. Casting a
    // double outside int's range is undefined, so the limit has to come before the cast.
    if (!(std::abs(v) < 1e6))
        return v < 0 ? -1000000 : 1000000;
    return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

void setMaterial(GlApi& g, GLenum face, GLenum what, float r, float gr, float b, float a)
{
    const float v[4] = {r, gr, b, a};
    g.material(face, what, v);
}

} // namespace

// The quantities every part of a frame is sized from.
struct STLWin::Frame
{
    // Corners, centre and half extents are in mesh units. s is the zoom and is never zero once
    // frame() has filled it, so the guides can divide by it freely.
    Point3d<double> min, max, c;
    double hx = 0, hy = 0, hz = 0;
    double s = 1;
};

// The base is built first, so its GlApi exists when m_buffers takes the address. The parameter gl
// has been moved from by then and hides the method of that name, hence this->.
STLWin::STLWin(ViewArea* area, const char* name, Qt::WindowFlags flags, std::unique_ptr<GlApi> gl)
    : GLWin(area, name, flags, std::move(gl)), m_buffers(&this->gl())
{
    endDraw();
    QelSettings settings;
    // These two belong to GLWin and are also assigned by OrientationWin's constructor, so
    // whichever view is built last sets them. The fallbacks 2 and 0 equal the values used there.
    GLWin::_ambientLight = settings.readNumEntry(QStringLiteral("/state/view/ambient"), 2);
    GLWin::_lightPos = settings.readNumEntry(QStringLiteral("/state/view/pos"), 0);
    setSurfaceProperties(QelSettings::defaultFinish());
    enableOrtho(true);
    enableRender(false);
    // The style strategy that once asked for text OpenGL can draw.
    m_labelFont.setStyleStrategy(QFont::StyleStrategy(0x0200));
    m_labelFont.setPointSize(16);
    m_labelFont.setWeight(QFont::DemiBold);
}

STLWin::~STLWin()
{
    // OpenGL deletes buffers in the current context, so the context is made current first. A view
    // that never got a context skips this.
    if (context()) {
        makeCurrent();
        m_buffers.release();
        doneCurrent();
    }
}

void STLWin::setShape(const StlShape& shape)
{
    m_shape = shape;
    // The buffers get the facets of the view's own copy, not of the argument, so they and the
    // corners in m_shape describe the same mesh.
    m_buffers.setFacets(m_shape.facets);
}

void STLWin::hideEvent(QHideEvent* e)
{
    GLWin::hideEvent(e);
    releaseBuffers();
}

// Out of sight the buffers go (shown again, the view uploads anew); while a
// frame is being drawn they go when it ends.
void STLWin::releaseBuffers()
{
    // drawFacets lets events run between blocks, so a hide can arrive while its loop is still
    // using the buffers. The flag hands the release to drawScene, which carries it out if the view
    // is still hidden by then.
    if (drawingNow()) {
        m_releasePending = true;
        return;
    }
    m_releasePending = false;
    makeContextCurrent();
    m_buffers.release();
}

STLWin::Frame STLWin::frame() const
{
    Frame f;
    f.min = m_shape.minCorner;
    f.max = m_shape.maxCorner;
    // For x from 2 to 10 the centre is 6 and hx is 4.
    f.c = (f.min + f.max) * 0.5;
    f.hx = (f.max.x - f.min.x) / 2;
    f.hy = (f.max.y - f.min.y) / 2;
    f.hz = (f.max.z - f.min.z) / 2;
    f.s = zoomScale() != 0 ? zoomScale() : 1.0;
    return f;
}

// The undercut test wins when both switches are on, and with neither the default test applies.
// Tilt and spin go in as degrees but the bit angle as radians. The shape is a parameter, so a
// thumbnail's rotary test uses that mesh's corners and not the view's.
stl::UndercutTest STLWin::activeTest(const StlShape& shape) const
{
    if (m_undercutVisible)
        return stl::UndercutTest::flat(m_tiltAngle, m_spinAngle, m_bitAngle);
    if (m_minDiameterVisible)
        return stl::UndercutTest::rotary(m_tiltAngle, m_spinAngle, m_planeZ, shape.minCorner, shape.maxCorner);
    return stl::UndercutTest();
}

std::vector<bool> STLWin::highlightedFacets() const
{
    // The same test as in drawFacets, run directly on the facets, so the answer does not depend on
    // whether anything has been uploaded. Entry i belongs to facet i.
    const stl::UndercutTest test = activeTest(m_shape);
    const QList<StlFile::Facet>& facets = m_shape.facets;
    std::vector<bool> out(size_t(facets.size()), false);
    for (qsizetype i = 0; i < facets.size(); ++i)
        out[size_t(i)] = test.fails(facets[i]);
    return out;
}

// ---- drawing ----

void STLWin::sphere(double radius)
{
    stlmarkers::sphere(*this, radius);
}

void STLWin::rod(double radius, double length)
{
    // Starts at the current origin and runs along +z, so callers turn z to the wanted direction
    // first.
    drawCylinder(radius, radius, length, 16, 16);
}

void STLWin::arrowHead(double radius, double length)
{
    // A cone from the full radius at z = 0 to a point at z = length; the disk closes its open
    // base.
    drawCylinder(radius, 0, length, 16, 16);
    drawDisk(0, radius, 16, 16);
}

// The mesh from its buffers: the facets the bit reaches in the mesh's
// colours, then those it does not in the highlight's. A big mesh is
// uploaded and drawn a block at a time, and the window's events run
// whenever the blocks since they last ran took PauseMs, and once before its
// first block goes up: what led to the frame (a page shown, a view sized)
// then ends its turn, and the window shows it, before the upload's first
// turn begins. The triangles are
// rasterised (finish) every block's worth and at the end: a software
// renderer would otherwise keep them all, sorted into its tiles, and
// rasterise them at once at the next call that waits for the picture (the
// clear of the next frame).
bool STLWin::drawFacets(const Frame&)
{
    constexpr qint64 PauseMs = 40;
    QElapsedTimer sincePause;
    sincePause.start();
    // Returns whether to go on. Until PauseMs has passed it does nothing, unless now is set; a
    // false from betweenRows means the frame must be given up. The clock restarts after the
    // events, so their own time is not charged to the next blocks.
    auto pause = [&](bool now = false) {
        if (!now && sincePause.elapsed() < PauseMs)
            return true;
        const bool goOn = betweenRows(false, true);
        sincePause.restart();
        return goOn;
    };
    // Setters only store values, so the test is built anew for each frame and passed in with the
    // context's serial.
    m_buffers.beginFrame(activeTest(m_shape), m_contextSerial);
    if (!m_buffers.ready() && m_buffers.count() > stl::MeshBuffers::Piece && !pause(true))
        return false;
    // Each call does one turn of the upload and returns true when nothing is left. Giving up here
    // leaves before any facet of this frame is drawn.
    while (!m_buffers.work())
        if (!pause())
            return false;
    GlApi& g = gl();
    setMaterial(g, GL_FRONT, GL_AMBIENT, 0.15f, 0.1f, 0.05f, 1);
    setMaterial(g, GL_FRONT, GL_DIFFUSE, 0.6f, 0.4f, 0.2f, 1);
    setMaterial(g, GL_BACK, GL_AMBIENT, 0.15f, 0.1f, 0.05f, 1);
    setMaterial(g, GL_BACK, GL_DIFFUSE, 0.8f, 0.4f, 0.4f, 1);
    setRgba(QColor::fromRgbF(0.6f, 0.4f, 0.2f));
    const qsizetype n = m_buffers.count(), pass = m_buffers.passing(), blocks = m_buffers.blocks();
    qsizetype drawn = 0, sinceFinish = 0;
    // The facets that pass the test come first in brown, then the failing ones in blue. Only the
    // front material changes between them, so facets seen from behind keep the reddish back colour
    // in both rounds.
    for (const bool passing : {true, false}) {
        if (!passing && pass < n) {
            setMaterial(g, GL_FRONT, GL_AMBIENT, 0.05f, 0.1f, 0.15f, 1);
            setMaterial(g, GL_FRONT, GL_DIFFUSE, 0.2f, 0.4f, 0.6f, 1);
        }
        for (qsizetype b = 0; b < blocks; ++b) {
            const qsizetype k = m_buffers.draw(b, passing);
            drawn += k;
            sinceFinish += k;
            // With a single block, or once the last facet is drawn, there is nothing left to
            // interrupt, so neither finish nor pause is needed here; the finish after the loops
            // covers the remainder.
            if (blocks == 1 || drawn == n)
                continue;
            // Counts facets, not blocks: if each block gave half of Piece, every second block
            // would end in a finish. The count carries over from the first round to the second.
            if (sinceFinish >= stl::MeshBuffers::Piece) {
                g.finish();
                sinceFinish = 0;
            }
            if (!pause())
                return false;
        }
    }
    if (blocks > 1)
        g.finish();
    return true;
}

void STLWin::drawRefPlane(const Frame& f)
{
    GlApi& g = gl();
    const float one = 1, zero = 0;
    const float hx = float(f.hx), hz = float(f.hz);
    // The disk reaches past the corners of the mesh's x-z footprint by a tenth: hx = 3 and hz = 4
    // give 1.1 * 5 = 5.5.
    const double r = 1.1 * std::sqrt(double(hx * hx + hz * hz));
    const double s = f.s;
    g.depthMask(false);
    g.enable(GL_BLEND);
    g.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Back faces get their own material only with two-sided lighting, so the plane is green from
    // one side and red from the other. It is switched off again at the end.
    g.lightModel(GL_LIGHT_MODEL_TWO_SIDE, &one);
    setMaterial(g, GL_FRONT, GL_AMBIENT_AND_DIFFUSE, 0, 0.4f, 0, 0.2f);
    setMaterial(g, GL_BACK, GL_AMBIENT_AND_DIFFUSE, 0.4f, 0, 0, 0.2f);
    pushMatrix();
    translate(f.c.x, f.c.y, f.c.z);
    // Local z now points along the mesh's +y, so the shift by -hy puts the disk at the bottom of
    // the bounding box.
    rotate(-90, 1, 0, 0);
    translate(0, 0, -f.hy);
    drawDisk(0, r, 64, 16);
    // The direction marker turns with the spin.
    pushMatrix();
    rotate(-m_spinAngle, 0, 0, 1);
    // This undoes the -90 above, so at zero spin the marker runs along the mesh's +z from the
    // centre to the disk's rim.
    rotate(90, 1, 0, 0);
    setLighting(false);
    setRgba(QColor::fromRgbF(1, 1, 0));
    sphere(4 / s);
    rod(2 / s, r);
    translate(0, 0, r);
    sphere(4 / s);
    setLighting(true);
    popMatrix();
    // The plate gets its thickness downwards, away from the mesh: a rim 6 / s high and a second
    // disk to close it.
    translate(0, 0, -6 / s);
    drawCylinder(r, r, 6 / s, 64, 16);
    drawDisk(0, r, 64, 16);
    popMatrix();
    g.disable(GL_BLEND);
    g.depthMask(true);
    g.lightModel(GL_LIGHT_MODEL_TWO_SIDE, &zero);
}

void STLWin::drawRefCylinder(const Frame& f)
{
    GlApi& g = gl();
    const float zero = 0;
    const double s = f.s, R = m_refCylinderRadius;
    g.depthMask(false);
    g.enable(GL_BLEND);
    g.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    setMaterial(g, GL_FRONT, GL_AMBIENT_AND_DIFFUSE, 0, 0.5f, 0, 0.35f);
    pushMatrix();
    translate(f.c.x, f.c.y, f.c.z);
    // The last call acts first on the vertices. The cylinder is stood along y, shifted by
    // -m_planeZ, then tilted and finally spun, all about the mesh's centre; swapping any of these
    // moves its axis.
    rotate(-m_spinAngle, 0, 1, 0);
    rotate(m_tiltAngle, 1, 0, 0);
    translate(0, 0, -m_planeZ);
    rotate(-90, 1, 0, 0);
    // The mesh is 2 * hy high and the cylinder twice that, centred on it: with hy = 5 it runs from
    // -10 to 10.
    translate(0, 0, -2 * f.hy);
    drawCylinder(R, R, 4 * f.hy, 64, 1);
    setLighting(false);
    setRgba(QColor::fromRgbF(1, 1, 0));
    pushMatrix();
    rotate(90, 1, 0, 0);
    sphere(4 / s);
    // One and a half radii long, so half a radius stands clear of the cylinder's wall.
    rod(2 / s, 1.5 * R);
    translate(0, 0, 1.5 * R);
    sphere(4 / s);
    popMatrix();
    pushMatrix();
    const double L = 2.2 * 2 * f.hy;
    translate(0, 0, -0.25 * L);
    sphere(4 / s);
    rod(2 / s, L);
    translate(0, 0, L);
    arrowHead(4 / s, 6 / s);
    popMatrix();
    setLighting(true);
    popMatrix();
    g.disable(GL_BLEND);
    g.depthMask(true);
    g.lightModel(GL_LIGHT_MODEL_TWO_SIDE, &zero);
}

void STLWin::drawRefAxis(const Frame& f)
{
    // The shaft is 1.2 times the mesh's height and centred: with hy = 5 it runs from -6 to 6 and
    // shows by 1 at each end. It follows neither tilt nor spin.
    const double s = f.s, L = 1.2 * 2 * f.hy;
    setLighting(false);
    setRgba(QColor::fromRgbF(1, 1, 0));
    pushMatrix();
    translate(f.c.x, f.c.y, f.c.z);
    rotate(-90, 1, 0, 0);
    translate(0, 0, -L / 2);
    sphere(4 / s);
    rod(2 / s, L);
    translate(0, 0, L);
    arrowHead(4 / s, 6 / s);
    popMatrix();
    setLighting(true);
}

void STLWin::drawBoundingBox()
{
    GlApi& g = gl();
    setLighting(false);
    g.enable(GL_LINE_SMOOTH);
    setLineWidth(3);
    setRgba(QColor::fromRgbF(1, 1, 1));
    const Point3d<double> a = m_shape.minCorner, b = m_shape.maxCorner;
    const double xs[2] = {a.x, b.x}, ys[2] = {a.y, b.y}, zs[2] = {a.z, b.z};
    // Each of the four turns of the loops adds one edge per axis, which makes the twelve edges.
    // The corners are used as they are, because drawScene has already moved the mesh's centre to
    // the origin.
    g.begin(GL_LINES);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // Along x, along y and along z.
            g.vertex(float(xs[0]), float(ys[i]), float(zs[j]));
            g.vertex(float(xs[1]), float(ys[i]), float(zs[j]));
            g.vertex(float(xs[i]), float(ys[0]), float(zs[j]));
            g.vertex(float(xs[i]), float(ys[1]), float(zs[j]));
            g.vertex(float(xs[i]), float(ys[j]), float(zs[0]));
            g.vertex(float(xs[i]), float(ys[j]), float(zs[1]));
        }
    g.end();
    g.disable(GL_LINE_SMOOTH);
    setLighting(true);
}

void STLWin::drawSlicingPlane(const Frame& f)
{
    GlApi& g = gl();
    const float one = 1, zero = 0;
    const double s = f.s;
    const double spin = m_spinAngle * kPi / 180, tilt = m_tiltAngle * kPi / 180;
    // X and Y are half the size of the turned box as seen along the plane's normal, plus a tenth.
    // With hx = 3 and hz = 4, X is 3.3 at no spin and 4.4 at 90 degrees.
    const double X = 1.1 * (f.hx * std::fabs(std::cos(spin)) + f.hz * std::fabs(std::sin(spin)));
    const double Y = 1.1 * (f.hy * std::fabs(std::cos(tilt)) +
                            (f.hx * std::fabs(std::sin(spin)) + f.hz * std::fabs(std::cos(spin))) * std::fabs(std::sin(tilt)));
    // The height is taken relative to the centre because at() adds the centre back after turning.
    // Untilted, a plane at 7 over a centre at 5 gives z0 = 2 and is drawn at 7 again. The slab's
    // underside lies 3 / s lower.
    const double z0 = m_planeZ - f.c.z, z1 = z0 - 3 / s;
    const TransformMatrix T = stl::toolTransform(m_tiltAngle, m_spinAngle);
    auto at = [&](double x, double y, double z) {
        const Point3d<double> p = T.transform(Point3d<double>(x, y, z)) + f.c;
        return p;
    };
    const Point3d<double> t1 = at(-X, Y, z0), t2 = at(-X, -Y, z0), t3 = at(X, Y, z0), t4 = at(X, -Y, z0);
    const Point3d<double> b1 = at(-X, Y, z1), b2 = at(-X, -Y, z1), b3 = at(X, Y, z1), b4 = at(X, -Y, z1);
    auto quad = [&](const Point3d<double>& p, const Point3d<double>& q, const Point3d<double>& r,
                    const Point3d<double>& u, float nx, float ny, float nz) {
        g.begin(GL_QUADS);
        g.normal(nx, ny, nz);
        for (const Point3d<double>* v : {&p, &q, &r, &u})
            g.vertex(float(v->x), float(v->y), float(v->z));
        g.end();
    };
    g.depthMask(false);
    g.enable(GL_BLEND);
    g.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g.lightModel(GL_LIGHT_MODEL_TWO_SIDE, &one);
    setMaterial(g, GL_FRONT, GL_AMBIENT_AND_DIFFUSE, 0, 0.6f, 0, 0.2f);
    setMaterial(g, GL_BACK, GL_AMBIENT_AND_DIFFUSE, 0.6f, 0, 0, 0.2f);
    const float fs = float(s);
    // The corner numbers do not run round the rim, so 4 comes before 3; in plain order the quad
    // would cross itself. Both large faces wind the same way and so show the same colour, green
    // from above and red from below.
    quad(t1, t2, t4, t3, 0, 0, fs);
    quad(b1, b2, b4, b3, 0, 0, fs);
    setMaterial(g, GL_FRONT, GL_AMBIENT_AND_DIFFUSE, 0, 0, 0.6f, 0.3f);
    quad(t1, t3, b3, b1, 0, fs, 0);
    quad(t4, t2, b2, b4, 0, -fs, 0);
    quad(t2, t1, b1, b2, -fs, 0, 0);
    quad(t3, t4, b4, b3, fs, 0, 0);
    g.disable(GL_BLEND);
    g.depthMask(true);
    g.lightModel(GL_LIGHT_MODEL_TWO_SIDE, &zero);
}

void STLWin::addLabel(const QString& text, const QColor& colour, int x, int y)
{
    // The size is measured in the label's own font and stored with the text.
    const QRect box = QFontMetrics(m_labelFont).boundingRect(text);
    Label l;
    l.font = m_labelFont;
    l.color = colour;
    l.text = text;
    l.x = x;
    l.y = y;
    l.width = box.width();
    l.height = box.height();
    m_labels.push_back(l);
}

void STLWin::addLabels()
{
    const int W = m_viewport[2], H = m_viewport[3];
    const QFontMetrics fm(m_labelFont);
    const QByteArray unit = m_units.toLocal8Bit();
    if (m_positionVisible) {
        const QString front = QString::asprintf("Front % 6.3f %s", m_frontDistance * m_conversionFactor, unit.constData());
        const QString back = QString::asprintf("Back % 6.3f %s", m_backDistance * m_conversionFactor, unit.constData());
        // The text ends 20 pixels from the right edge, and one too wide for the view starts at 0:
        // with W = 640 and a width of 150, x is 470. Both lines share the x of the front text and
        // lie one line spacing apart.
        const int x = std::max(0, W - fm.boundingRect(front).width() - 20);
        addLabel(front, QColor::fromRgbF(0, 1, 0), x, H - 21);
        addLabel(back, QColor::fromRgbF(1, 0, 0), x, H - 1 - (fm.lineSpacing() + 20));
    }
    if (m_minDiameterVisible) {
        const QString text = QString::asprintf("Min. Dia % 6.3f %s", minDiameter() * m_conversionFactor, unit.constData());
        const int x = std::max(0, W - fm.boundingRect(text).width() - 20);
        addLabel(text, minDiameterOk() ? QColor::fromRgbF(0, 1, 0) : QColor::fromRgbF(1, 0, 0), x, H - 21);
    }
}

bool STLWin::drawScene(int, int, bool, bool* labels)
{
    *labels = false;
    endDraw();
    const Frame f = frame();
    setLighting(true);
    const float one = 1, zero = 0;
    pushMatrix();
    // The view turns about its origin, so the mesh's centre is moved there. The guides are drawn
    // under the same shift and therefore use mesh coordinates.
    translate(-f.c.x, -f.c.y, -f.c.z);
    gl().lightModel(GL_LIGHT_MODEL_TWO_SIDE, &one);
    const bool drawn = drawFacets(f);
    gl().lightModel(GL_LIGHT_MODEL_TWO_SIDE, &zero);
    // The facets are done with the buffers here, whether finished or abandoned, so a release put
    // off by releaseBuffers can happen now. A view shown again in the meantime keeps them.
    if (m_releasePending && !isVisible()) {
        m_releasePending = false;
        m_buffers.release();
    }
    // An abandoned frame still has to undo its matrix and lighting, and gets no guides or labels.
    if (!drawn) {
        popMatrix();
        setLighting(false);
        return false;
    }
    // The guides follow the opaque facets because the translucent ones blend with what is already
    // in the picture and write no depth.
    if (m_refPlaneVisible)
        drawRefPlane(f);
    if (m_refCylinderVisible)
        drawRefCylinder(f);
    if (m_refAxisVisible)
        drawRefAxis(f);
    if (m_boundingBoxVisible)
        drawBoundingBox();
    if (m_planeVisible)
        drawSlicingPlane(f);
    popMatrix();
    setLighting(false);
    addLabels();
    // The labels are texts over the finished frame, drawn by the base.
    *labels = !m_labels.empty();
    return true;
}

// ---- the view's interface ----

bool STLWin::mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last)
{
    // The stored mode steps in only when the event brings none, so a drag already under way keeps
    // its own.
    if (m_mode != NoInput && mode == NoInput)
        mode = m_mode;
    const bool result = GLWin::mouseMove(e, mode, last);
    // Sent after the base has handled the move, so listeners get the resulting rotation; it goes
    // out on each move, whether or not the rotation changed.
    emit orientationChanged(trackball().rotation());
    return result;
}

void STLWin::updateView()
{
    // A hidden view with a context only schedules its drawing. Without a context the call goes on
    // to the base, hidden or not.
    if (!isVisible() && context()) {
        scheduleDraw();
        return;
    }
    GLWin::updateView();
}

void STLWin::setMode(ViewObject::InputMode mode)
{
    m_mode = mode;
    ViewCursor role;
    // A mode with no cursor of its own leaves the present one in place.
    if (cursorForMode(mode, &role))
        setCursor(viewCursor(role));
}

void STLWin::setRotation(const Quat& q)
{
    trackball().setRotation(q);
    updateGL();
}

QRect STLWin::objectRect(float scale, int panX, int panY)
{
    syncViewport();
    const GlMat proj = projectionFor(m_viewport[2], m_viewport[3], &m_eyeDistance, &m_near, &m_far);
    const GlMat model = viewMatrix(scale, panX, panY, true);
    const Point3d<double> c = (m_shape.minCorner + m_shape.maxCorner) * 0.5;
    // The corners are taken relative to the centre to match the shift in drawScene: x from 2 to 10
    // becomes -4 to 4. The origin comes first and seeds the limits.
    const Point3d<double> points[3] = {Point3d<double>(0, 0, 0), m_shape.minCorner - c, m_shape.maxCorner - c};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 3; ++i) {
        double x, y, z;
        glm4::project(points[i].x, points[i].y, points[i].z, model.data(), proj.data(), m_viewport, &x, &y, &z);
        minX = i == 0 ? x : std::min(minX, x);
        maxX = i == 0 ? x : std::max(maxX, x);
        minY = i == 0 ? y : std::min(minY, y);
        maxY = i == 0 ? y : std::max(maxY, y);
    }
    const int vh = m_viewport[3];
    return QRect(QPoint(roundHalfAway(minX), vh - roundHalfAway(maxY) - 1),
                 QPoint(roundHalfAway(maxX), vh - roundHalfAway(minY) - 1));
}

ObjectPoint STLWin::objectCoord(int, int)
{
    return ObjectPoint{0, 0, 0, true};
}

QPoint STLWin::screenCoord(int, int)
{
    return QPoint(0, 0);
}

// ---- thumbnails ----

stl::ThumbnailLight STLWin::thumbnailLight() const
{
    // Copies the lighting into a plain value, so a thumbnail can be made from it without access to
    // this view.
    const Lighting l = lighting();
    stl::ThumbnailLight t;
    t.ambient = l.ambient;
    t.direction = Point3d<double>(l.direction[0], l.direction[1], l.direction[2]);
    t.specular = l.specular;
    return t;
}

stl::UndercutTest STLWin::thumbnailTest(const StlShape& shape) const
{
    return activeTest(shape);
}

QImage STLWin::makeImage(const StlShape& shape, int w, int h, QColor border)
{
    // The light and the test come from the view's present settings, the mesh from the caller. The
    // trackball's rotation is not passed on, so turning the view does not change the thumbnail.
    return stl::meshThumbnail(shape, w, h, border, thumbnailLight(), thumbnailTest(shape));
}
