// The import wizard's mesh views drawn by Mesa under a virtual X server: a
// small box read from a file shows on each page, the orientation cube turns
// the mesh, and moving the slicing plane changes the slicing view.
#include "../../../../views/gl/tests/PixelView.h"
#include "../../tests/MeshFixtures.h"
#include "foundation/ui/FileChoice.h"
#include "stl/ui/OrientationWin.h"
#include "stl/ui/STLWin.h"
#include "stl/ui/slices/SliceController.h"
#include "stl/ui/wizard/StlImportWizard.h"
#include "stl/ui/wizard/tests/WizardTestUtil.h"
#include "tests/common/Screenshot.h"
#include "tests/common/Wait.h"

#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>

using namespace stl;
using P = Point3d<double>;

namespace {

// Pixels of the mesh (brown) in a frame of the view.
int meshPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const Rgb p = rgbAt(image, x, y);
            if (p.r > p.b + 0.1)
                ++n;
        }
    return n;
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

QImage frameOf(STLWin* view)
{
    view->updateGL();
    PixelWindow::settle(*view);
    return view->grabFramebuffer();
}

} // namespace

TEST(StlWizardPixels, EveryPageShowsTheMesh)
{
    SKIP_WITHOUT_OPENGL();
    wizardtest::Scripted scripted;
    const QString path = QDir(scripted.folder.path()).filePath("box.stl");
    ASSERT_TRUE(stltest::box(P(0, 0, 0), P(2, 1, 0.5)).saveBinary(path, nullptr));
    GLWin::_ambientLight = 2;
    GLWin::_lightPos = 0;

    StlImportWizard w(StlImportWizard::StlMode);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    scripted.read(w, path);
    ASSERT_EQ(w.currentPage(), w.Import);
    // The model's thumbnail, made on a worker.
    ASSERT_TRUE(testutil::waitFor([&] { return w.thumbnailsPending() == 0; }));
    const QImage rootThumb = w.stlDragListView->topLevelItem(0)->icon(0).pixmap(32, 32).toImage();
    screenshot::save(rootThumb, QStringLiteral("StlImportWizard-gl-model-thumbnail"));
    EXPECT_GT(meshPixels(rootThumb), 20);

    // Orientation: the box from above.
    QImage front = frameOf(w.importView);
    EXPECT_GT(meshPixels(front), 2000);
    screenshot::save(w.grab().toImage(), QStringLiteral("StlImportWizard-gl-orientation"));

    // Dragging the cube (right button) turns the mesh view with it.
    OrientationWin* cube = w.orientationWidgetImport->win;
    const QPoint at = cube->rect().center();
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(p), cube->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(cube, &e);
    };
    send(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    for (int dy : {10, 25, 40})
        send(QEvent::MouseMove, at + QPoint(0, dy), Qt::NoButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, at + QPoint(0, 40), Qt::RightButton, Qt::NoButton);
    const Quat q = cube->trackball().rotation();
    EXPECT_GT(std::abs(q.x) + std::abs(q.y) + std::abs(q.z), 0.1);
    EXPECT_NEAR(w.importView->trackball().rotation().w, q.w, 1e-9);
    EXPECT_NEAR(w.importView->trackball().rotation().x, q.x, 1e-9);
    PixelWindow::settle(*cube);
    const QImage turned = frameOf(w.importView);
    EXPECT_GT(differingPixels(front, turned), 500);
    EXPECT_GT(meshPixels(turned), 500);
    screenshot::save(w.grab().toImage(), QStringLiteral("StlImportWizard-gl-orientation-turned"));

    // Slicing: the piece, seen slanted, with its plane; moving the plane
    // changes the picture.
    w.next();
    ASSERT_EQ(w.currentPage(), w.Adjust);
    const QImage slicing = frameOf(w.adjustView);
    EXPECT_GT(meshPixels(slicing), 1000);
    screenshot::save(w.grab().toImage(), QStringLiteral("StlImportWizard-gl-slicing"));
    w.frontLineEdit->setText("0.1");
    w.sliceController->setFront();
    EXPECT_DOUBLE_EQ(w.adjustView->planeZ(), 0.4);
    const QImage moved = frameOf(w.adjustView);
    EXPECT_GT(differingPixels(slicing, moved), 200);
    screenshot::save(moved, QStringLiteral("StlImportWizard-gl-slicing-plane-moved"));

    // A slice off the front, and the last page shows the current piece.
    w.takeSlice();
    w.next();
    ASSERT_EQ(w.currentPage(), w.ConfirmImport);
    EXPECT_GT(meshPixels(frameOf(w.confirmView)), 1000);
    screenshot::save(w.grab().toImage(), QStringLiteral("StlImportWizard-gl-confirm"));

    // The thumbnails show the pieces as the mesh view would.
    ASSERT_TRUE(testutil::waitFor([&] { return w.thumbnailsPending() == 0; }));
    const QIcon icon = w.currentSlice->icon(0);
    ASSERT_FALSE(icon.isNull());
    const QImage thumb = icon.pixmap(32, 32).toImage();
    screenshot::save(thumb, QStringLiteral("StlImportWizard-gl-thumbnail"));
    EXPECT_GT(meshPixels(thumb), 20);
}
