// The view base on a recorder: the coarse-then-fine paint cycle and what it
// presents, deferred paints while another view draws, the sample step by
// zoom, picking, labels, the camera and the lighting it sets up.
#include "RecordingView.h"

#include <QMouseEvent>
#include <QSurfaceFormat>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct Fixture
{
    ViewArea area{nullptr, "area"};
    RecordingView view{&area};
    Fixture()
    {
        area.curScale = 1.0f;
        area.defScale = 1.0f;
    }
    ~Fixture() { GLWin::doingRender = false; }
};

} // namespace

TEST(GLWinCycle, ACoarseDrawIsRefinedOnceTheEventLoopIsIdle)
{
    struct Case
    {
        int fast;
        bool render;
        std::vector<int> steps;
    };
    for (const Case& c : {Case{3, true, {3, 1}}, Case{1, true, {1}}, Case{3, false, {3}}, Case{5, true, {5, 1}}}) {
        Fixture f;
        f.view.setFastStepSize(c.fast);
        f.view.enableRender(c.render);
        f.view.updateGL();
        EXPECT_EQ(f.view.presentedFrames(), 1) << c.fast;
        settle(f.view);
        ASSERT_EQ(f.view.draws.size(), c.steps.size()) << c.fast;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(f.view.draws[i].stepX, c.steps[i]) << c.fast;
            EXPECT_EQ(f.view.draws[i].refine, i > 0) << c.fast;
        }
        EXPECT_EQ(f.view.presentedFrames(), int(c.steps.size())) << c.fast;
        EXPECT_EQ(f.view.recorder().count(GlRecorder::Present), int(c.steps.size()));
        EXPECT_FALSE(f.view.refinePending());
        EXPECT_FALSE(GLWin::doingRender);
    }
}

TEST(GLWinCycle, TheSampleStepGrowsWhenZoomedOut)
{
    struct Case
    {
        float zoom;
        int step;
    };
    for (const Case& c : {Case{0.5f, 4}, Case{2.0f, 3}, Case{1.0f, 3}, Case{0.25f, 8}, Case{0.0f, 3}}) {
        Fixture f;
        f.area.curScale = c.zoom;
        f.view.enableRender(false);
        f.view.updateGL();
        ASSERT_EQ(f.view.draws.size(), 1u);
        EXPECT_EQ(f.view.draws[0].stepX, c.step) << c.zoom;
        EXPECT_EQ(f.view.draws[0].stepY, c.step) << c.zoom;
    }
}

TEST(GLWinCycle, AnAbandonedDrawIsNeverPresentedAndIsDrawnAgain)
{
    Fixture f;
    int calls = 0;
    f.view.scene = [&](RecordingView&, int, int, bool, bool*) { return ++calls > 1; };
    f.view.updateGL();
    EXPECT_EQ(f.view.presentedFrames(), 0);
    EXPECT_TRUE(f.view.refinePending());
    settle(f.view);
    // Drawn again at the fast step (the abandoned draw did not count), then refined.
    ASSERT_EQ(f.view.draws.size(), 3u);
    EXPECT_EQ(f.view.draws[1].stepX, 3);
    EXPECT_EQ(f.view.draws[2].stepX, 1);
    EXPECT_EQ(f.view.presentedFrames(), 2);
}

TEST(GLWinCycle, APaintWhileAnotherViewDrawsIsDeferredToItsTimer)
{
    ViewArea area(nullptr, "area");
    area.curScale = 1.0f;
    RecordingView first(&area, "first"), second(&area, "second");
    first.enableRender(false);
    second.enableRender(false);
    first.scene = [&](RecordingView&, int, int, bool, bool*) {
        // As if the second view were asked to paint from events processed
        // during this draw.
        second.updateGL();
        EXPECT_TRUE(second.draws.empty());
        EXPECT_TRUE(second.refinePending());
        // Events processed between the rows of a surface: the waiting
        // timer fires once and then waits stopped, instead of firing on
        // every pass.
        QCoreApplication::processEvents();
        EXPECT_FALSE(second.refinePending());
        EXPECT_TRUE(second.draws.empty());
        return true;
    };
    first.updateGL();
    EXPECT_TRUE(second.refinePending()); // started again once no view draws
    EXPECT_EQ(first.presentedFrames(), 1);
    EXPECT_TRUE(second.draws.empty());
    settle(second);
    EXPECT_EQ(second.draws.size(), 1u);
    EXPECT_EQ(second.presentedFrames(), 1);
}

TEST(GLWinCycle, AHiddenViewDropsItsRefinement)
{
    Fixture f;
    f.view.updateGL();
    f.view.shown = false;
    settle(f.view);
    EXPECT_EQ(f.view.draws.size(), 1u);
    EXPECT_FALSE(f.view.refinePending());
    // Shown again, the window's paint asks for the dropped draw.
    f.view.shown = true;
    f.view.paintGL();
    EXPECT_EQ(f.view.recorder().count(GlRecorder::ShowFront), 1);
    settle(f.view);
    ASSERT_EQ(f.view.draws.size(), 3u); // a fast frame, then refined
    EXPECT_EQ(f.view.draws[2].stepX, 1);
    // A paint with nothing dropped only shows the frame.
    f.view.paintGL();
    settle(f.view);
    EXPECT_EQ(f.view.draws.size(), 3u);
}

TEST(GLWinCycle, PreviewModeStopsTheRefinement)
{
    Fixture f;
    f.view.updateGL();
    EXPECT_TRUE(f.view.refinePending());
    f.view.setPreviewMode(true);
    EXPECT_FALSE(f.view.refinePending());
    settle(f.view);
    EXPECT_EQ(f.view.draws.size(), 1u);
}

TEST(GLWinCycle, SurfacesDrawnInAFastDrawCanBeCancelledByAnyRepaint)
{
    Fixture f;
    f.view.enableRender(false);
    const std::vector<short> map(100, 3);
    bool drawn = true;
    f.view.scene = [&](RecordingView& v, int sx, int sy, bool, bool*) {
        // A repaint is requested while the surface processes events.
        QTimer::singleShot(0, [] { GLWin::cancelRender(); });
        drawn = v.drawSurface(map.data(), 10, 10, 2, 1.0f, 0, sx, sy, nullptr, true, true, false);
        return drawn;
    };
    f.view.updateGL();
    EXPECT_FALSE(drawn);
    EXPECT_EQ(f.view.presentedFrames(), 0);
    // Without cancelling the events are processed and the draw goes on.
    f.view.scene = [&](RecordingView& v, int sx, int sy, bool, bool*) {
        QTimer::singleShot(0, [] { GLWin::cancelRender(); });
        drawn = v.drawSurface(map.data(), 10, 10, 2, 1.0f, 0, sx, sy, nullptr, false, true, false);
        return drawn;
    };
    f.view.updateGL();
    EXPECT_TRUE(drawn);
    EXPECT_EQ(f.view.presentedFrames(), 1);
}

TEST(GLWinCycle, PicturesOffScreenUseTheGoodStepOnWhite)
{
    Fixture f;
    f.view.updateGL(); // a refinement is pending
    f.view.recorder().clear();
    f.view.renderImage(64, 32);
    EXPECT_EQ(f.view.draws.back().stepX, 1);
    EXPECT_FALSE(f.view.draws.back().refine);
    EXPECT_EQ(f.view.recorder().count(GlRecorder::Present), 0);
    const auto& calls = f.view.recorder().calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].op, GlRecorder::BeginFrame);
    EXPECT_EQ(calls[0].a, 64u);
    EXPECT_EQ(calls[0].f[0], 1.0f); // an image
    const auto clear = std::find_if(calls.begin(), calls.end(),
                                    [](const GlRecorder::Call& c) { return c.op == GlRecorder::ClearColor; });
    EXPECT_EQ(clear->f, (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_TRUE(f.view.refinePending()); // restarted
    EXPECT_EQ(f.view.viewport()[2], 200);
}

TEST(GLWinPick, HitsComeNearestFirstWithScreenRectanglesBeforeAll)
{
    Fixture f;
    f.view.enableRender(false);
    int far = -1, nearer = -1, line = -1, rect = -1, plane = -1;
    f.view.scene = [&](RecordingView& v, int, int, bool, bool*) {
        far = v.pickSphere(5, 0, 0, -100, 1, nullptr, nullptr);
        line = v.pickLine(2, -10, 0, 40, 10, 0, 40, 2, nullptr, nullptr);
        nearer = v.pickSphere(5, 0, 0, 100, 3, nullptr, nullptr);
        // A plane at z = 10 whose coordinates run from (-50, 50) down.
        const GlMat m = glm4::multiply(glm4::translation(-50, 50, 10), glm4::scaling(1, -1, 1));
        plane = v.pickPlane(m.data(), 4, nullptr);
        rect = v.pickVRect(100, 50, 90, 40, 5, nullptr); // corners in any order
        v.pickSphere(5, 80, 0, 0, 6, nullptr, nullptr);   // elsewhere
        return true;
    };
    f.view.updateGL();
    // The widget pixel (100, 49) is the window point (100, 50): the
    // object origin, on the rectangle's corner.
    ASSERT_EQ(f.view.pick(100, 49), 5);
    std::vector<int> order;
    for (const auto& h : f.view.hits())
        order.push_back(f.view.picks()[size_t(h.index)].id);
    EXPECT_EQ(order, (std::vector<int>{5, 3, 2, 4, 1}));
    EXPECT_EQ(f.view.hits()[0].point, Point3d<float>(10, 10, 0));
    const auto planeHit = std::find_if(f.view.hits().begin(), f.view.hits().end(),
                                       [&](const GLDrawing::Hit& h) { return h.index == plane; });
    EXPECT_NEAR(planeHit->point.x, 50, 1e-3);
    EXPECT_NEAR(planeHit->point.y, 50, 1e-3);
    // Nothing there: no hits.
    EXPECT_EQ(f.view.pick(5, 5), 1); // the plane reaches everywhere
    EXPECT_EQ(f.view.hits()[0].index, plane);
}

TEST(GLWinPick, PicksAreRegisteredByFastDrawsOnlyAndSurviveTheRefinement)
{
    Fixture f;
    std::vector<int> results;
    f.view.scene = [&](RecordingView& v, int, int, bool, bool*) {
        results.push_back(v.pickSphere(5, 0, 0, 0, 9, nullptr, nullptr));
        return true;
    };
    EXPECT_EQ(f.view.pick(100, 49), 0); // before any draw
    f.view.updateGL();
    settle(f.view);
    EXPECT_EQ(results, (std::vector<int>{0, -1}));
    EXPECT_EQ(f.view.pick(100, 49), 1);
}

TEST(GLWinPick, LabelsAreProjectedMeasuredAndPickable)
{
    Fixture f;
    f.view.enableRender(false);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    f.view.scene = [&](RecordingView& v, int, int, bool, bool* labels) {
        v.drawLabel(font, Qt::yellow, QStringLiteral("4.25"), 20, 10, 0, 8, nullptr);
        v.drawLabel(font, Qt::yellow, QStringLiteral("x"), -20, -10, 0, 0, nullptr);
        *labels = true;
        return true;
    };
    f.view.updateGL();
    const auto& texts = f.view.recorder().texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].x, 120); // the object origin is the window's centre
    EXPECT_EQ(texts[0].y, 60);
    EXPECT_EQ(texts[0].text, QStringLiteral("4.25"));
    const QRect box = QFontMetrics(font).boundingRect(QStringLiteral("4.25"));
    const auto& label = f.view.labels()[0];
    EXPECT_EQ(label.width, box.width());
    EXPECT_EQ(label.height, box.height());
    // Only the first is pickable; its rectangle's far edge still hits.
    const int y = f.view.viewport()[3] - 1 - (60 + label.height);
    ASSERT_EQ(f.view.pick(120 + label.width, y), 1);
    EXPECT_EQ(f.view.hits()[0].depth, 0.0);
    EXPECT_EQ(f.view.pick(121 + label.width, y), 0);
    // Without the labels flag they are not drawn.
    f.view.recorder().clear();
    f.view.scene = [&](RecordingView& v, int, int, bool, bool*) {
        v.drawLabel(font, Qt::yellow, QStringLiteral("x"), 0, 0, 0, 0, nullptr);
        return true;
    };
    f.view.updateGL();
    EXPECT_EQ(f.view.recorder().count(GlRecorder::DrawTexts), 0);
}

TEST(GLWinCamera, ProjectionAndLightingFollowThePreferences)
{
    Fixture f;
    f.view.enableRender(false);
    GLWin::_perspectiveLevel = -1;
    GLWin::_lightPos = 9;
    GLWin::_ambientLight = -1;
    f.view.enableOrtho(false);
    f.view.updateGL();
    EXPECT_EQ(GLWin::_perspectiveLevel, 3);
    EXPECT_NEAR(f.view.eyeDistance(), 50 / std::tan(15 * M_PI / 180), 1e-3);
    bool position = false, ambient = false;
    for (const auto& c : f.view.recorder().calls()) {
        if (c.op == GlRecorder::Light && c.b == GL_POSITION) {
            EXPECT_EQ(c.f, (std::array<float, 4>{-0.426f, 0.349f, 0.835f, 0}));
            position = true;
        }
        if (c.op == GlRecorder::LightModel && c.a == GL_LIGHT_MODEL_AMBIENT) {
            EXPECT_EQ(c.f, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1}));
            ambient = true;
        }
    }
    EXPECT_TRUE(position);
    EXPECT_TRUE(ambient);
    // Finish: the specular level of the material.
    f.view.setSurfaceProperties(GLDrawing::HighGloss);
    f.view.setSurfaceProperties(7); // ignored
    f.view.recorder().clear();
    f.view.updateGL();
    for (const auto& c : f.view.recorder().calls())
        if (c.op == GlRecorder::Material && c.b == GL_SPECULAR) {
            EXPECT_FLOAT_EQ(c.f[0], 0.6f);
        }
    GLWin::_lightPos = GLWin::_ambientLight = GLWin::_perspectiveLevel = -1;
}

TEST(GLWinCamera, TurnsToAFaceInUpToEightFramesAndEndExactly)
{
    Fixture f;
    f.view.enableRender(false);
    f.area.curScale = 3.0f;
    f.area.defScale = 1.5f;
    f.area.panX = 40;
    f.area.panY = -9;
    f.area.maxPanX = 100;
    f.area.minPanY = -100;
    // A half turn: the largest component of the difference is 1, 8 steps.
    f.view.setFace(3);
    EXPECT_EQ(f.view.presentedFrames(), 9); // eight steps and the final frame
    EXPECT_EQ(f.view.trackball().rotation(), Quat(0, 1, 0, 0));
    EXPECT_EQ(f.area.curScale, 1.5f);
    EXPECT_EQ(f.area.panX, 0);
    EXPECT_EQ(f.area.panY, 0);
    // The same face again: no steps, one frame.
    f.view.setFace(3);
    EXPECT_EQ(f.view.presentedFrames(), 10);
}

TEST(GLWinCamera, DraggingWithTheMiddleButtonTurnsTheTrackball)
{
    Fixture f;
    f.view.enableRender(false);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 50), QPointF(100, 50), Qt::MiddleButton,
                      Qt::MiddleButton, Qt::NoModifier);
    ViewObject::InputMode mode = f.view.mousePress(&press);
    EXPECT_EQ(mode, ViewObject::RotatePress);
    QMouseEvent ctrlRight(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                          Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(f.view.mousePress(&ctrlRight), ViewObject::RotatePress);
    QMouseEvent move(QEvent::MouseMove, QPointF(140, 50), QPointF(140, 50), Qt::NoButton, Qt::MiddleButton,
                     Qt::NoModifier);
    EXPECT_TRUE(f.view.mouseMove(&move, mode, QPoint(100, 50)));
    EXPECT_EQ(mode, ViewObject::RotateDrag);
    EXPECT_NE(f.view.trackball().rotation(), Quat(1, 0, 0, 0));
    EXPECT_EQ(f.view.presentedFrames(), 1);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(140, 50), QPointF(140, 50), Qt::MiddleButton,
                        Qt::NoButton, Qt::NoModifier);
    EXPECT_TRUE(f.view.mouseRelease(&release, mode));
    EXPECT_FALSE(f.view.trackball().isDragging());
    f.view.resetView();
    EXPECT_EQ(f.view.trackball().rotation(), Quat(1, 0, 0, 0));
}

// The program's set-up before its application object: window pictures go to
// the X server over its connection unless the user chose otherwise.
TEST(GLWinSetup, WindowPicturesAvoidSharedMemoryUnlessTheUserChose)
{
    const QSurfaceFormat keep = QSurfaceFormat::defaultFormat();
    const QByteArray before = qgetenv("QT_XCB_NO_MITSHM");
    const bool wasSet = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    qunsetenv("QT_XCB_NO_MITSHM");
    GLWin::initHardwareAcceleration(GLWin::HWDefault);
    EXPECT_EQ(qgetenv("QT_XCB_NO_MITSHM"), QByteArray("1"));
    qputenv("QT_XCB_NO_MITSHM", "0");
    GLWin::initHardwareAcceleration(GLWin::HWDefault);
    EXPECT_EQ(qgetenv("QT_XCB_NO_MITSHM"), QByteArray("0"));
    if (wasSet)
        qputenv("QT_XCB_NO_MITSHM", before);
    else
        qunsetenv("QT_XCB_NO_MITSHM");
    QSurfaceFormat::setDefaultFormat(keep);
}
