#pragma once
// The base of every OpenGL view: an OpenGL widget hosted in a ViewArea,
// with the camera (orthographic or perspective, the container's zoom and
// pan, a trackball, animated turns to preset faces), fixed-function
// lighting, and the paint cycle that draws the scene coarsely first and
// refines it when the event loop is idle.
//
// Each frame is drawn into a framebuffer of the view's own and shown only
// when the scene was drawn to the end: a draw that is abandoned between
// rows (a new picture was asked for) never reaches the window. The widget's
// own paint only copies the last finished frame. Only one view draws at a
// time; a paint request that arrives while any view draws is deferred to
// the requesting view's refine timer.
#include "foundation/math/ArcBall.h"
#include "views/area/ViewObject.h"
#include "views/gl/GLDrawing.h"
#include "views/gl/RasterGlWidget.h"

#include <QImage>
#include <QPixmap>
#include <memory>

class ViewArea;

class GLWin : public RasterGlWidget, public ViewObject, public GLDrawing
{
public:
    enum HWAccel { HWDefault = 0, HWOn = 1, HWOff = 2 };

    // A view on the container. Without a facade the view draws with OpenGL
    // itself; tests hand it a recorder.
    GLWin(ViewArea* area, const char* name, Qt::WindowFlags flags = {}, std::unique_ptr<GlApi> gl = {});
    ~GLWin() override;

    // Before the application object exists: the default surface format of
    // every view (compatibility profile, depth buffer), and window pictures
    // sent to the X server over its connection; 2 asks Mesa for its
    // software renderer, 1 and others leave the driver's choice.
    static void initHardwareAcceleration(int mode);
    // Whether OpenGL contexts can be made here; the first answer also
    // detects the version (logged, kept in s_glVersion).
    static bool hasOpenGL();
    float getGLVersion();

    void setFastStepSize(int n);
    void setGoodStepSize(int n);
    int fastStep() const { return m_fastStep; }
    int goodStep() const { return m_goodStep; }
    int currentStep() const { return m_currentStep; }
    void enableRender(bool on);
    void enableOrtho(bool on) { m_ortho = on; }
    bool isOrtho() const { return m_ortho; }
    void setTridentVisible(bool on) { m_tridentVisible = on; }
    bool tridentVisible() const { return m_tridentVisible; }
    void setPreviewMode(bool on);
    bool previewMode() const { return m_previewMode; }
    static void cancelRender();
    float glScale() const { return m_zoomScale == 0 ? 1.0f : m_zoomScale; }
    const QString& name() const { return m_name; }
    ViewArea* area() const { return m_area; }

    // ---- the paint cycle ----
    // Draws now at the current step and shows the frame when it finished.
    void updateGL();
    // The scene drawn off screen at w x h (0 x 0: the view's size) at the
    // good step on white. With fitToSize the zoom and pan are scaled so that
    // the picture shows what the window shows; otherwise the picture uses
    // the window's zoom and pan, sized like the window would be.
    QImage renderImage(int w, int h, bool fitToSize = false);
    QPixmap renderPixmap(int w, int h, bool useContext = false);
    // The scene: draw it with these sample steps, say (labels) whether
    // labels were added, and return false when the draw was abandoned.
    virtual bool drawScene(int stepX, int stepY, bool refine, bool* labels) = 0;
    bool draw(int stepX, int stepY, bool refine);
    void setupProjection();
    void setupLighting();
    // The light every view sets up: the ambient level (of the scene and of
    // the light alike), the direction towards the light in the eye's frame,
    // and the specular level of a finish.
    struct Lighting
    {
        float ambient;
        float direction[3];
        float specular;
    };
    static Lighting lighting(int ambientLevel, int position, Finish finish);
    Lighting lighting() const { return lighting(_ambientLight, _lightPos, m_finish); }
    void setupView(bool clear, bool rotate);
    // The projection for a viewport of that size (the eye distance, near
    // and far planes with it), and the view's modelview at a zoom and pan,
    // without touching OpenGL.
    GlMat projectionFor(int width, int height, float* eye, double* nearZ, double* farZ);
    GlMat viewMatrix(float scale, int panX, int panY, bool rotate);
    // Draws later (from the refine timer, once the event loop is idle and
    // when the view is shown).
    void scheduleDraw();
    // Frames shown so far (each present of a finished draw).
    int presentedFrames() const { return m_presented; }
    bool refinePending() const { return m_refineTimer != 0; }
    bool drawingNow() const { return m_drawingNow; }

    // ---- camera ----
    void resetView() override;
    void setFace(int face);
    void setFaceQuat(const Quat& target);
    ArcBall& trackball() { return m_trackball; }
    float eyeDistance() const { return m_eyeDistance; }

    // ---- the container's interface ----
    void updateView() override;
    void updateView(int x, int y, int w, int h) override;
    InputMode keyPress(QKeyEvent*) override { return NoInput; }
    bool keyRelease(QKeyEvent*, InputMode) override { return false; }
    InputMode mousePress(QMouseEvent* e) override;
    bool mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last) override;
    bool mouseRelease(QMouseEvent* e, InputMode mode) override;
    // Timers of the view other than the refine timer; false stops it.
    virtual bool handleTimer(QTimerEvent*) { return false; }

    // Shared by all views.
    static bool doingRender;   // some view is inside its paint cycle
    static bool drawIndicator; // something asked for a new picture
    static int _perspectiveLevel;
    static int _ambientLight;
    static int _lightPos;
    static float s_glVersion;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void timerEvent(QTimerEvent* e) override;
    bool betweenRows(bool cancellable, bool processEvents) override;
    void makeContextCurrent() override;
    // Whether the view is on screen (a refine is dropped, a surface draw
    // abandoned when not).
    virtual bool isShown() const { return isVisible(); }
    // The pixel size of the widget.
    QSize pixelSize() const;
    // Sets up the projection for the widget's current size.
    void syncViewport();
    bool renderingToImage() const { return m_toImage; }
    bool previewInterrupted() const { return m_previewInterrupted; }

private:
    void paintCycle();
    void startRefine();
    void stopRefine();
    static void resumeDeferred();

    std::unique_ptr<GlApi> m_ownGl;
    bool m_native = false;
    QString m_name;
    ViewArea* m_area;
    bool m_previewMode = false;
    bool m_previewInterrupted = false;
    bool m_ortho = true;
    bool m_renderEnabled = true;
    bool m_tridentVisible = false;
    int m_currentStep = 3;
    int m_fastStep = 3;
    int m_goodStep = 1;
    int m_refineTimer = 0;
    int m_pendingStep = 3;
    bool m_toImage = false;
    bool m_drawingNow = false;
    int m_panX = 0;
    int m_panY = 0;
    ArcBall m_trackball;
    int m_presented = 0;
    bool m_stale = false; // a draw was dropped while the view was hidden
    QSize m_frameSize; // of the frame being drawn
};
