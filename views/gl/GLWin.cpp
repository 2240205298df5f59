#include "views/gl/GLWin.h"

#include "foundation/runtime/Util.h"
#include "views/area/ViewArea.h"
#include "views/area/ViewCursors.h"
#include "views/gl/GlNative.h"
#include "views/gl/Shader.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QPointer>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTimerEvent>
#include <cmath>
#include <cstdlib>

bool GLWin::doingRender = false;
bool GLWin::drawIndicator = false;
int GLWin::_perspectiveLevel = -1;
int GLWin::_ambientLight = -1;
int GLWin::_lightPos = -1;
float GLWin::s_glVersion = 0;

namespace {

// Views whose refine timer fired while another view drew: their timers
// wait, stopped, until no view draws (a 0 ms timer left running would fire
// on every pass of the event processing between a surface's rows).
std::vector<QPointer<GLWin>>& deferred()
{
    static std::vector<QPointer<GLWin>> views;
    return views;
}

// The leading number of an OpenGL version string.
float leadingNumber(const char* s)
{
    return s ? float(std::atof(s)) : 0.0f;
}

} // namespace

GLWin::GLWin(ViewArea* area, const char* name, Qt::WindowFlags flags, std::unique_ptr<GlApi> gl)
    : RasterGlWidget(area, flags), ViewObject(area), m_ownGl(std::move(gl)),
      m_name(QString::fromUtf8(name ? name : "")), m_area(area)
{
    if (!m_ownGl) {
        m_ownGl = std::make_unique<GlNative>(this);
        m_native = true;
        // The fixed-function pipeline needs a compatibility context.
        QSurfaceFormat f = format();
        f.setRenderableType(QSurfaceFormat::OpenGL);
        f.setProfile(QSurfaceFormat::CompatibilityProfile);
        if (f.depthBufferSize() < 16)
            f.setDepthBufferSize(24);
        setFormat(f);
    }
    setGl(m_ownGl.get());
    setObjectName(m_name);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(viewCursor(ViewCursor::Arrow));
    if (s_glVersion == 0 && m_native)
        hasOpenGL();
}

GLWin::~GLWin()
{
    stopRefine();
    drawIndicator = true;
    if (m_drawingNow) {
        doingRender = false;
        m_drawingNow = false;
    }
    if (m_native && context()) {
        makeCurrent();
        m_shader.reset();
        static_cast<GlNative*>(m_ownGl.get())->releaseFrames();
        doneCurrent();
    } else {
        m_shader.reset();
    }
}

void GLWin::initHardwareAcceleration(int mode)
{
    QSurfaceFormat f = QSurfaceFormat::defaultFormat();
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);
    f.setDepthBufferSize(24);
    if (mode == HWOff)
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    QSurfaceFormat::setDefaultFormat(f);
    // The windows' pictures go to the X server through its connection, not
    // through shared memory: with shared memory each repaint after a flush
    // waits until the server has read the last picture, which held a window
    // 150-450 ms when the server was short of processor time. A choice the
    // user made stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

bool GLWin::hasOpenGL()
{
    static int known = -1;
    if (known >= 0)
        return known == 1;
    QOpenGLContext context;
    QOffscreenSurface surface;
    known = 0;
    if (!context.create() || context.isOpenGLES())
        return false;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    known = 1;
    s_glVersion = leadingNumber(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::fprintf(dfp, "Detected OpenGL version: %f\n", double(s_glVersion));
    context.doneCurrent();
    return true;
}

float GLWin::getGLVersion()
{
    if (m_native && context()) {
        makeCurrent();
        return leadingNumber(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    }
    return s_glVersion;
}

void GLWin::setFastStepSize(int n)
{
    if (n > 0)
        m_fastStep = m_currentStep = n;
}

void GLWin::setGoodStepSize(int n)
{
    if (n > 0)
        m_goodStep = n;
}

void GLWin::enableRender(bool on)
{
    m_renderEnabled = on;
    if (!on)
        stopRefine();
}

void GLWin::setPreviewMode(bool on)
{
    m_previewMode = on;
    if (!on)
        return;
    m_previewInterrupted = true;
    // The last finished frame is already the one shown.
    stopRefine();
    m_drawingNow = false;
    doingRender = false;
    endDraw();
    resumeDeferred();
}

void GLWin::resumeDeferred()
{
    std::vector<QPointer<GLWin>> waiting;
    waiting.swap(deferred());
    for (const QPointer<GLWin>& view : waiting)
        if (view)
            view->startRefine();
}

void GLWin::cancelRender()
{
    drawIndicator = true;
}

void GLWin::startRefine()
{
    if (m_refineTimer == 0)
        m_refineTimer = startTimer(0);
}

void GLWin::stopRefine()
{
    if (m_refineTimer != 0) {
        killTimer(m_refineTimer);
        m_refineTimer = 0;
    }
}

QSize GLWin::pixelSize() const
{
    const qreal r = devicePixelRatioF();
    return QSize(int(width() * r), int(height() * r));
}

void GLWin::syncViewport()
{
    const QSize s = pixelSize();
    setViewport(s.width(), s.height());
}

void GLWin::makeContextCurrent()
{
    if (m_native && context())
        gl().makeCurrent();
}

// ---- toolkit callbacks ----

void GLWin::initializeGL()
{
    ++m_contextSerial;
    drawIndicator = true;
    // The context is the widget's for its whole life (moved to another
    // window it keeps it): its frames and shader go in the destructor.
    initState(m_toImage);
}

void GLWin::resizeGL(int w, int h)
{
    drawIndicator = true;
    if (!m_drawingNow)
        setViewport(w, h);
    // The frame shown is of the old size: draw anew.
    m_pendingStep = m_currentStep;
    startRefine();
}

void GLWin::paintGL()
{
    gl().showFront();
    const bool wrongSize = m_native && static_cast<GlNative*>(m_ownGl.get())->frontSize() != pixelSize();
    if ((wrongSize || m_stale) && !m_drawingNow) {
        m_stale = false;
        m_pendingStep = m_currentStep;
        startRefine();
    }
}

void GLWin::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_refineTimer) {
        if (!handleTimer(e))
            killTimer(e->timerId());
        return;
    }
    stopRefine();
    if (doingRender) {
        deferred().push_back(this);
        return;
    }
    if (isShown()) {
        m_currentStep = m_pendingStep;
        updateGL();
    } else {
        // Drawn when the window next shows the view.
        m_stale = true;
    }
}

// ---- the paint cycle ----

void GLWin::updateGL()
{
    paintCycle();
}

void GLWin::scheduleDraw()
{
    m_pendingStep = m_currentStep;
    startRefine();
}

void GLWin::updateView()
{
    updateGL();
}

void GLWin::updateView(int, int, int, int)
{
    updateGL();
}

void GLWin::paintCycle()
{
    drawIndicator = true;
    // A picture may be asked for while a view draws: it leaves that draw's
    // flags as they were.
    const bool wasRendering = doingRender, wasDrawing = m_drawingNow;
    int step;
    if (m_toImage) {
        step = m_goodStep;
    } else if (doingRender) {
        startRefine();
        m_pendingStep = m_currentStep;
        return;
    } else {
        step = m_currentStep;
        m_currentStep = m_fastStep;
    }
    doingRender = true;
    m_drawingNow = true;
    if (!m_toImage)
        m_stale = false;

    if (m_area) {
        m_zoomScale = m_area->scale();
        m_panX = m_area->panX;
        m_panY = m_area->panY;
    }
    if (!m_toImage)
        syncViewport();
    m_frameSize = QSize(m_viewport[2], m_viewport[3]);
    bool result = false;
    const bool framed = gl().beginFrame(m_viewport[2], m_viewport[3], m_toImage);
    if (framed) {
        // A frame buffer made for a new size was bound as a texture while
        // it was made: the wood the last frame bound is not bound any more.
        forgetBoundTexture();
        gl().viewport(0, 0, m_viewport[2], m_viewport[3]);
        setupProjection();
        loadIdentity();
        setupLighting();
        setupView(true, true);
        setColor(White);

        int s = step;
        if (m_zoomScale != 0) {
            s = int(step / m_zoomScale / 1.5 + 0.5);
            if (s < step)
                s = step;
        }
        const bool refine = step < m_fastStep && !m_toImage;
        m_picking = !refine;
        if (m_picking)
            pickClear();
        result = draw(s, s, refine);
        m_picking = false;
        // A frame of another size than the window's now (it was resized
        // while this one was drawn) is not shown either.
        if (result && !m_toImage && m_frameSize == pixelSize()) {
            gl().present();
            ++m_presented;
        } else if (result && !m_toImage) {
            result = false;
        }
        if (!m_toImage)
            gl().endFrame();
    }
    if (m_toImage) {
        doingRender = wasRendering;
        m_drawingNow = wasDrawing;
        if (!doingRender)
            resumeDeferred();
        return;
    }
    doingRender = false;
    m_drawingNow = false;
    resumeDeferred();
    if (!framed)
        return; // no context (or no size) yet: showing the view draws it
    if (m_renderEnabled && (!result || step > m_goodStep)) {
        startRefine();
        if (result)
            m_pendingStep = m_goodStep;
    } else {
        stopRefine();
    }
}

bool GLWin::draw(int stepX, int stepY, bool refine)
{
    clearLabels();
    bool labels = false;
    const bool result = drawScene(stepX, stepY, refine, &labels);
    endDraw();
    if (result && labels)
        drawLabels();
    return result;
}

QImage GLWin::renderImage(int w, int h, bool fitToSize)
{
    const QSize own = pixelSize();
    if (w <= 0 || h <= 0) {
        w = own.width();
        h = own.height();
    }
    if (w <= 0 || h <= 0)
        return QImage();
    const bool timer = m_refineTimer != 0;
    stopRefine();
    // The picture at its size: the zoom and pan of the window, or those
    // scaled to show the window's content in the picture.
    float keepScale = 0;
    int keepPanX = 0, keepPanY = 0;
    const bool scaled = fitToSize && m_area && own.width() > 0 && own.height() > 0;
    if (scaled) {
        keepScale = m_area->curScale;
        keepPanX = m_area->panX;
        keepPanY = m_area->panY;
        const double r = std::min(double(w) / own.width(), double(h) / own.height());
        m_area->curScale = float(keepScale * r);
        m_area->panX = int(std::lround(keepPanX * r));
        m_area->panY = int(std::lround(keepPanY * r));
    }
    m_toImage = true;
    const int keep[4] = {m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]};
    QImage image;
    if (gl().beginFrame(w, h, true)) {
        initState(true);
        setViewport(w, h);
        paintCycle();
        image = gl().frameImage();
        gl().endFrame();
        initState(false);
    }
    m_toImage = false;
    setViewport(keep[2], keep[3]);
    if (scaled) {
        m_area->curScale = keepScale;
        m_area->panX = keepPanX;
        m_area->panY = keepPanY;
    }
    if (timer)
        startRefine();
    return image;
}

QPixmap GLWin::renderPixmap(int w, int h, bool)
{
    return QPixmap::fromImage(renderImage(w, h));
}

bool GLWin::betweenRows(bool cancellable, bool processEvents)
{
    if (!(cancellable || processEvents) || m_toImage)
        return true;
    endDraw();
    // The frame drawn so far is finished before any event runs: the
    // window's painting reads views' pictures back with OpenGL, and a
    // software driver still rasterising the frame's parts lost whole tiles
    // of them (bands of a drawing missing, at other places each time).
    gl().finish();
    drawIndicator = false;
    // At most 100 ms of pending events; whether any was handled tells
    // whether the context may have been changed.
    bool handled = false;
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 100 && d->processEvents(QEventLoop::AllEvents))
            handled = true;
    }
    if (handled)
        gl().makeCurrent();
    if ((cancellable && drawIndicator) || !isShown() || (!m_previewMode && m_previewInterrupted)) {
        m_previewInterrupted = false;
        return false;
    }
    return true;
}

// ---- camera and lighting ----

GlMat GLWin::projectionFor(int width, int height, float* eye, double* nearZ, double* farZ)
{
    const double w = width, h = height;
    if (m_ortho) {
        *eye = 0;
        *nearZ = -5000;
        *farZ = 5000;
        return glm4::ortho(-w / 2, w / 2, -h / 2, h / 2, -5000, 5000);
    }
    if (_perspectiveLevel == -1)
        _perspectiveLevel = 3;
    const double fovy = 10.0 * _perspectiveLevel;
    // The picture plane at the eye distance spans the viewport's height at
    // one unit per pixel.
    *eye = float((h / 2) / std::tan(fovy / 360.0 * M_PI));
    *nearZ = 5;
    *farZ = 10000;
    return glm4::perspective(fovy, h > 0 ? w / h : 1.0, 5, 10000);
}

void GLWin::setupProjection()
{
    setProjection(projectionFor(m_viewport[2], m_viewport[3], &m_eyeDistance, &m_near, &m_far));
}

GlMat GLWin::viewMatrix(float scale, int panX, int panY, bool rotate)
{
    GlMat m = glm4::translation(panX, -panY, -m_eyeDistance);
    if (scale != 0)
        m = glm4::multiply(m, glm4::scaling(scale, scale, scale));
    if (rotate) {
        GlMat r;
        const double* b = m_trackball.matrix();
        std::copy(b, b + 16, r.begin());
        m = glm4::multiply(m, r);
    }
    return m;
}

GLWin::Lighting GLWin::lighting(int ambientLevel, int position, Finish finish)
{
    static const float directions[8][3] = {
        {-0.426f, 0.349f, 0.835f}, {0.0f, 0.648f, 0.762f},  {0.426f, 0.349f, 0.835f},
        {0.648f, 0.0f, 0.762f},    {-0.648f, 0.0f, 0.762f}, {-0.426f, -0.349f, 0.835f},
        {0.0f, -0.648f, 0.762f},   {0.426f, -0.349f, 0.835f},
    };
    Lighting l;
    l.specular = finish == SemiGloss ? 0.3f : finish == HighGloss ? 0.6f : 0.2f;
    l.ambient = 0.5f;
    switch (ambientLevel) {
    case 0:
        l.ambient = 0.0f;
        break;
    case 1:
        l.ambient = 0.25f;
        break;
    case 3:
        l.ambient = 0.75f;
        break;
    case 4:
        l.ambient = 1.0f;
        break;
    default:
        break;
    }
    const int p = position >= 0 && position < 8 ? position : 0;
    std::copy(directions[p], directions[p] + 3, l.direction);
    return l;
}

void GLWin::setupLighting()
{
    static const float shininess = 100.0f;
    GlApi& g = gl();
    const float control = float(GL_SEPARATE_SPECULAR_COLOR);
    g.lightModel(GL_LIGHT_MODEL_COLOR_CONTROL, &control);
    const Lighting l = lighting();
    const float a = l.ambient, s = l.specular;
    const float ambient[4] = {a, a, a, 1}, specular[4] = {s, s, s, 1}, diffuse[4] = {1, 1, 1, 1};
    const float position[4] = {l.direction[0], l.direction[1], l.direction[2], 0};
    g.light(GL_LIGHT1, GL_AMBIENT, ambient);
    g.light(GL_LIGHT1, GL_SPECULAR, specular);
    g.light(GL_LIGHT1, GL_DIFFUSE, diffuse);
    g.light(GL_LIGHT1, GL_POSITION, position);
    g.material(GL_FRONT, GL_SPECULAR, specular);
    g.material(GL_FRONT, GL_SHININESS, &shininess);
    g.lightModel(GL_LIGHT_MODEL_AMBIENT, ambient);
    g.shadeModel(GL_SMOOTH);
    g.enable(GL_LIGHT1);
}

void GLWin::setupView(bool clear, bool rotate)
{
    if (clear)
        gl().clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    loadMatrix(viewMatrix(m_zoomScale, m_panX, m_panY, rotate));
    recordDrawingMatrix(true);
}

void GLWin::resetView()
{
    m_trackball.setRotation(Quat(1, 0, 0, 0));
}

void GLWin::setFace(int face)
{
    const double r = std::sqrt(0.5);
    Quat q(1, 0, 0, 0);
    switch (face) {
    case 1:
        q = Quat(0, 0, r, r);
        break;
    case 2:
        q = Quat(0.5, -0.5, 0.5, 0.5);
        break;
    case 3:
        q = Quat(0, 1, 0, 0);
        break;
    case 4:
        q = Quat(r, -r, 0, 0);
        break;
    case 5:
        q = Quat(-0.5, 0.5, 0.5, 0.5);
        break;
    case 6:
        q = Quat(-0.92, 0.26, 0.26, 0.14);
        break;
    default:
        break;
    }
    setFaceQuat(q);
}

void GLWin::setFaceQuat(const Quat& target)
{
    Quat cur = m_trackball.rotation();
    const float s0 = m_area ? m_area->curScale : 0.0f;
    const int px0 = m_area ? m_area->panX : 0, py0 = m_area ? m_area->panY : 0;
    const float sD = m_area ? m_area->defaultScale() : 0.0f;
    const Quat d = target.minDistance(cur);
    const int n = ArcBall::smoothSteps(d);
    if (n > 1 && m_area) {
        const Quat dq = d / double(n);
        const float dz = (sD - s0) / float(n);
        const float dpx = float(-px0) / float(n);
        const int dpy = (-py0) / n;
        float zoom = s0, px = float(px0);
        int py = py0;
        for (int i = 0; i < n; ++i) {
            cur += dq;
            cur.normalize();
            zoom += dz;
            px += dpx;
            py += dpy;
            m_area->curScale = zoom;
            m_area->panX = int(px);
            m_area->panY = py;
            m_trackball.setRotation(cur);
            updateGL();
        }
    }
    if (m_area) {
        m_area->curScale = sD;
        m_area->panX = 0;
        m_area->panY = 0;
    }
    m_trackball.setRotation(target);
    if (!m_area || !m_area->updateArea(false))
        updateGL();
}

// ---- input ----

ViewObject::InputMode GLWin::mousePress(QMouseEvent* e)
{
    const bool control = e->modifiers() & Qt::ControlModifier;
    if ((e->button() == Qt::RightButton && control) || e->button() == Qt::MiddleButton)
        return RotatePress;
    return ViewObject::mousePress(e);
}

bool GLWin::mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last)
{
    if (mode != RotatePress && mode != RotateDrag)
        return ViewObject::mouseMove(e, mode, last);
    const QSize size = pixelSize();
    if (size.isEmpty())
        return true;
    if (mode == RotatePress) {
        m_trackball.grab(last.x(), last.y(), size.width(), size.height());
        mode = RotateDrag;
    }
    const QPoint at = e->position().toPoint();
    m_trackball.drag(at.x(), at.y(), size.width(), size.height());
    if (m_area)
        m_area->updateArea(false);
    updateGL();
    return true;
}

bool GLWin::mouseRelease(QMouseEvent* e, InputMode mode)
{
    if (mode == RotateDrag) {
        m_trackball.release();
        return true;
    }
    if (mode == RotatePress)
        return true;
    return ViewObject::mouseRelease(e, mode);
}
