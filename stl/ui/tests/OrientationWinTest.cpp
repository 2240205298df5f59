// The orientation cube on a recorder: the face rotations, the square-on
// turn, picking faces, and which operations announce a rotation.
#include "stl/ui/OrientationWin.h"
#include "views/gl/GlRecorder.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace {

void expectQuat(const Quat& a, const Quat& b, const char* what)
{
    EXPECT_NEAR(a.w, b.w, 1e-12) << what;
    EXPECT_NEAR(a.x, b.x, 1e-12) << what;
    EXPECT_NEAR(a.y, b.y, 1e-12) << what;
    EXPECT_NEAR(a.z, b.z, 1e-12) << what;
}

struct Fixture
{
    ViewArea area{nullptr, "area"};
    OrientationWin* view;
    Fixture()
    {
        view = new OrientationWin(&area, "cube", {}, std::make_unique<GlRecorder>());
        view->resize(200, 200);
        area.curScale = 100.0f;
        area.defScale = 100.0f;
    }
    ~Fixture() { GLWin::doingRender = false; }
};

} // namespace

TEST(OrientationWin, FaceRotations)
{
    const double h = std::sqrt(0.5);
    struct Case
    {
        int face;
        Quat q;
    } cases[] = {
        {0, Quat(1, 0, 0, 0)},  {1, Quat(h, h, 0, 0)},  {2, Quat(h, 0, h, 0)}, {3, Quat(0, 0, 1, 0)},
        {4, Quat(h, -h, 0, 0)}, {5, Quat(h, 0, -h, 0)}, {6, Quat(1, 0, 0, 0)}, {-1, Quat(1, 0, 0, 0)},
    };
    for (const Case& c : cases)
        expectQuat(OrientationWin::calcFaceQuat(c.face), c.q, std::to_string(c.face).c_str());
}

// The face's plane: its centre CORNER out along the face normal under the
// identity, its own axes of unit length, its y reversed.
TEST(OrientationWin, FacePlaneMatrices)
{
    double m[16];
    OrientationWin::calcFaceMatrix(m, 0, Quat(1, 0, 0, 0));
    const double face0[16] = {1, 0, 0, 0, -0.0, -1, -0.0, -0.0, 0, 0, 1, 0, 0, 0, 0.5, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], face0[i], 1e-12) << i;
    for (int f = 0; f < 6; ++f) {
        OrientationWin::calcFaceMatrix(m, f, Quat(1, 0, 0, 0));
        const double centre = std::sqrt(m[12] * m[12] + m[13] * m[13] + m[14] * m[14]);
        EXPECT_NEAR(centre, 0.5, 1e-12) << f;
        EXPECT_NEAR(m[0] * m[0] + m[1] * m[1] + m[2] * m[2], 1, 1e-12) << f;
        EXPECT_NEAR(m[4] * m[4] + m[5] * m[5] + m[6] * m[6], 1, 1e-12) << f;
    }
}

TEST(OrientationWin, SquareOnTurnPicksTheNearestQuarterTurn)
{
    for (int face = 0; face < 6; ++face) {
        const Quat base = OrientationWin::calcFaceQuat(face);
        // Already square: stays.
        expectQuat(OrientationWin::squareModel(face, base), base, "square");
        // Near the face turned a quarter about z: that turn.
        const Quat turned = Quat::rotation(90, 0, 0, 1) * base;
        const Quat near = Quat::rotation(10, std::sqrt(0.5), std::sqrt(0.5), 0) * turned;
        expectQuat(OrientationWin::squareModel(face, near), turned, "quarter");
        // A quaternion and its negative give the same rotation (one the
        // negative of the other).
        const Quat a = OrientationWin::squareModel(face, near), b = OrientationWin::squareModel(face, -near);
        expectQuat(a, -b, "negative");
    }
}

TEST(OrientationWin, PickingFindsTheFrontFaceAndPassesOverItsEdges)
{
    Fixture f;
    OrientationWin& v = *f.view;
    v.updateGL(); // records the picking matrix
    // The cube is 100 pixels wide on screen, centred: face 0 (z = +CORNER)
    // faces the viewer.
    EXPECT_EQ(v.getSelectedFace(100, 100), 0);
    EXPECT_EQ(v.getSelectedFace(140, 60), 0);
    // Within 0.02 (2 pixels) of the edge no face is taken; beyond it,
    // nothing at all.
    EXPECT_EQ(v.getSelectedFace(149, 100), -1);
    EXPECT_EQ(v.getSelectedFace(190, 100), -1);
    // Turned so that face 3's rotation shows: a pick at the centre and a
    // double click square up again without a change.
    const Quat q = OrientationWin::squareModel(3, Quat(0, 0.1, 1, 0));
    v.setRotation(q);
    const int face = v.getSelectedFace(100, 100);
    ASSERT_GE(face, 0);
    QSignalSpy spy(&v, &OrientationWin::orientationChanged);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(100, 100), QPointF(100, 100), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(v.mouseDblPress(&dbl), ViewObject::NoInput);
    ASSERT_EQ(spy.count(), 1);
    expectQuat(spy.at(0).at(0).value<Quat>(), OrientationWin::squareModel(face, q), "double click");
    // A double click on no face changes nothing.
    QMouseEvent outside(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    v.mouseDblPress(&outside);
    EXPECT_EQ(spy.count(), 1);
}

TEST(OrientationWin, OnlyDragsAndDoubleClicksAnnounceARotation)
{
    Fixture f;
    OrientationWin& v = *f.view;
    QSignalSpy spy(&v, &OrientationWin::orientationChanged);
    v.setRotation(Quat::rotation(20, 0, 1, 0));
    v.resetView();
    EXPECT_EQ(v.trackball().rotation(), Quat(1, 0, 0, 0));
    EXPECT_EQ(spy.count(), 0);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), QPointF(100, 100), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    ViewObject::InputMode mode = v.mousePress(&press);
    EXPECT_EQ(mode, ViewObject::RotatePress);
    for (int x : {120, 140}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 100), QPointF(x, 100), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        EXPECT_TRUE(v.mouseMove(&move, mode, QPoint(100, 100)));
        EXPECT_EQ(mode, ViewObject::RotateDrag);
    }
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.last().at(0).value<Quat>(), v.trackball().rotation());
    EXPECT_NE(v.trackball().rotation(), Quat(1, 0, 0, 0));
    // Other modes do nothing.
    mode = ViewObject::PanDrag;
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    EXPECT_TRUE(v.mouseMove(&move, mode, QPoint(100, 100)));
    EXPECT_EQ(spy.count(), 2);
}

TEST(OrientationWin, TheWidgetHostsTheCubeWithoutBarsOrWheelZoom)
{
    OrientationWidget w(nullptr, "orientation");
    w.resize(120, 120);
    ASSERT_NE(w.win, nullptr);
    EXPECT_EQ(w.view(), w.win);
    EXPECT_EQ(w.child(), w.win);
    const float before = w.curScale;
    const int panX = w.panX, panY = w.panY;
    QWheelEvent wheel(QPointF(60, 60), QPointF(60, 60), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.win, &wheel);
    EXPECT_EQ(w.curScale, before);
    EXPECT_EQ(w.panX, panX);
    EXPECT_EQ(w.panY, panY);
    // The cube's rectangle at zoom 100 in a 120 x 120 view: 100 wide.
    w.win->resize(120, 120);
    EXPECT_EQ(w.win->objectRect(100, 0, 0), QRect(QPoint(10, 9), QPoint(110, 109)));
}
