// The STL mesh view and the orientation cube drawn by Mesa under a virtual
// X server: a box seen from above and turned, coloured where the bit cannot
// reach it; the guides; a thumbnail; the cube and a face picked on it.
#include "../../../views/gl/tests/PixelView.h"
#include "MeshFixtures.h"
#include "stl/ui/OrientationWin.h"
#include "stl/ui/STLWin.h"
#include "tests/common/Screenshot.h"

#include <QSignalSpy>

using P = Point3d<double>;

namespace {

// Pixels clearly blue (the highlight) and clearly brown (the mesh).
struct Census
{
    int blue = 0;
    int brown = 0;
};

Census census(const QImage& image)
{
    Census c;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const Rgb p = rgbAt(image, x, y);
            if (p.b > p.r + 0.1)
                ++c.blue;
            else if (p.r > p.b + 0.1)
                ++c.brown;
        }
    return c;
}

} // namespace

TEST(STLWinPixels, ABoxSeenFromAboveAndTurnedShowsItsUndercutWalls)
{
    SKIP_WITHOUT_OPENGL();
    PixelWindow w(QSize(300, 200));
    auto* view = new STLWin(w.area, "mesh");
    view->setShape(stltest::box(P(0, 0, 0), P(2, 2, 2)));
    view->setUndercutVisible(true);
    w.show(*view);
    GLWin::_ambientLight = 2;
    GLWin::_lightPos = 0;

    // From above only the top shows: the tool reaches it, brown at the centre.
    view->updateGL();
    QImage frame = view->grabFramebuffer();
    screenshot::save(frame, QStringLiteral("stl-mesh-view-top"));
    const Rgb centre = rgbAt(frame, 150, 100);
    EXPECT_GT(centre.r, centre.b + 0.1);
    Census top = census(frame);
    EXPECT_GT(top.brown, 1000);
    EXPECT_EQ(top.blue, 0);

    // Turned, the walls show too: blue.
    view->setRotation(Quat::rotation(35, 1, 0, 0) * Quat::rotation(25, 0, 1, 0));
    frame = view->grabFramebuffer();
    screenshot::save(frame, QStringLiteral("stl-mesh-view-undercut"));
    Census turned = census(frame);
    EXPECT_GT(turned.blue, 500);
    EXPECT_GT(turned.brown, 500);

    // Without the undercut colouring nothing is blue.
    view->setUndercutVisible(false);
    view->updateGL();
    EXPECT_EQ(census(view->grabFramebuffer()).blue, 0);

    // The guides and labels, for the eye.
    view->setBoundingBoxVisible(true);
    view->setRefPlaneVisible(true);
    view->setRefAxisVisible(true);
    view->setPlaneVisible(true);
    view->setPlaneZ(1.2);
    view->setPositionVisible(true);
    view->setFrontDistance(0.8);
    view->setBackDistance(1.2);
    view->updateGL();
    screenshot::save(view->grabFramebuffer(), QStringLiteral("stl-mesh-view-guides"));
    view->setRefCylinderVisible(true);
    view->setRefCylinderRadius(1.5);
    view->setMinDiameterVisible(true);
    view->setMinDiameter(3.0, true);
    view->setPositionVisible(false);
    view->updateGL();
    screenshot::save(view->grabFramebuffer(), QStringLiteral("stl-mesh-view-rotary"));

    // A thumbnail of another mesh (the minimum diameter label, which stays
    // on for thumbnails, off): the frame in the border colour, the mesh
    // cropped and scaled inside; the view keeps its own mesh.
    view->setMinDiameterVisible(false);
    const QImage thumb = view->makeImage(stltest::box(P(0, 0, 0), P(4, 1, 1)), 32, 32, Qt::green);
    screenshot::save(thumb.scaled(128, 128), QStringLiteral("stl-mesh-view-thumbnail"));
    EXPECT_EQ(thumb.width(), 32); // the wide side fills the width
    EXPECT_LT(thumb.height(), 32);
    EXPECT_EQ(thumb.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(thumb.pixelColor(1, thumb.height() - 1), QColor(Qt::green));
    const Census inside = census(thumb.copy(2, 2, 28, thumb.height() - 4));
    EXPECT_GT(inside.brown, 20);
    EXPECT_EQ(view->shape().maxCorner, P(2, 2, 2));
    EXPECT_TRUE(view->boundingBoxVisible());

    // The thumbnail is drawn without OpenGL, lit as OpenGL lights the view:
    // the top of a box seen from above has the colour of the view's frame.
    view->setBoundingBoxVisible(false);
    view->setRefPlaneVisible(false);
    view->setRefAxisVisible(false);
    view->setPlaneVisible(false);
    view->setRefCylinderVisible(false);
    view->setRotation(Quat(1, 0, 0, 0));
    const Rgb gl = rgbAt(view->grabFramebuffer(), 150, 100);
    const QImage own = view->makeImage(view->shape(), 32, 32, Qt::green);
    const Rgb cpu = rgbAt(own, 16, 16);
    EXPECT_NEAR(cpu.r, gl.r, 0.03);
    EXPECT_NEAR(cpu.g, gl.g, 0.03);
    EXPECT_NEAR(cpu.b, gl.b, 0.03);
}

TEST(STLWinPixels, TheOrientationCubeTurnsAPickedFaceToTheViewer)
{
    SKIP_WITHOUT_OPENGL();
    QWidget window;
    window.resize(200, 200);
    auto* cube = new OrientationWidget(&window, "cube");
    cube->setGeometry(0, 0, 200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    OrientationWin& win = *cube->win;
    PixelWindow::settle(win);
    win.setRotation(Quat::rotation(30, 1, 0, 0) * Quat::rotation(-30, 0, 1, 0));
    const QImage frame = win.grabFramebuffer();
    screenshot::save(frame, QStringLiteral("stl-orientation-cube"));
    const Rgb centre = rgbAt(frame, 100, 100);
    EXPECT_GT(centre.b, centre.r); // the translucent blue cube
    const Rgb corner = rgbAt(frame, 2, 2);
    EXPECT_LT(corner.r + corner.g + corner.b, 0.05);

    // A double click on the middle of the cube squares up the face there.
    const int face = win.getSelectedFace(100, 100);
    ASSERT_GE(face, 0);
    const Quat before = win.trackball().rotation();
    QSignalSpy spy(&win, &OrientationWin::orientationChanged);
    QTest::mouseDClick(&win, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    ASSERT_GE(spy.count(), 1);
    const Quat q = spy.last().at(0).value<Quat>();
    EXPECT_EQ(q, OrientationWin::squareModel(face, before));
    EXPECT_EQ(win.trackball().rotation(), q);
    PixelWindow::settle(win);
    screenshot::save(win.grabFramebuffer(), QStringLiteral("stl-orientation-cube-squared"));
    // The same face is now the one straight in front.
    EXPECT_EQ(win.getSelectedFace(100, 100), face);
}
