// The debug view: its model, the axes and items it draws (on the recorder),
// its content rectangle and buttons, and a picture of it for the eye.
#include "../../gl/tests/PixelView.h"
#include "tests/common/Screenshot.h"
#include "views/debug/DebugWin.h"
#include "views/gl/GlRecorder.h"

#include <QMouseEvent>
#include <cmath>

namespace {
// Lets the view draw without a window: it reports itself as shown and sends its GL calls to a
// recorder. The cast in recorder() holds because the constructor passes in a GlRecorder. The size
// of 200 x 100 fixes the pixel numbers expected of objectRect.
class RecordedDebug : public DebugWin
{
public:
    explicit RecordedDebug(ViewArea* area) : DebugWin(area, "debug", {}, std::make_unique<GlRecorder>())
    {
        resize(200, 100);
    }
    GlRecorder& recorder() { return static_cast<GlRecorder&>(gl()); }
    bool isShown() const override { return true; }
};

// Each step turns by 0.3 radians, moves 4 units outwards and rises by 1, so 40 points end at
// radius 156 and height 39.
QList<DebugVertex> spiral(int n)
{
    QList<DebugVertex> out;
    for (int i = 0; i < n; ++i) {
        const double a = i * 0.3, r = 4.0 * i;
        out.append(DebugVertex{float(r * std::cos(a)), float(r * std::sin(a)), float(i)});
    }
    return out;
}
} // namespace

TEST(DebugWin, ModelsHoldTheirItemsAndTheirBounds)
{
    ColorWheel::initColors();
    EXPECT_EQ(ColorWheel::s_numColors, 7);
    EXPECT_EQ(ColorWheel::s_colors[6][1], 0.5f); // pink
    DebugModel model;
    EXPECT_EQ(model.getBoundingBox(), QelMath::Rect2d());
    // The two items supply different extremes: x and the lowest y come from the first, the highest
    // y of 7 from the second. The z of 9 must leave no trace in the box.
    model.add(DebugModelItem::Segments, {{-3, 2, 0}, {5, -1, 9}});
    model.add(DebugModelItem::Points, {{1, 7, 0}});
    const QelMath::Rect2d box = model.getBoundingBox();
    EXPECT_EQ(box.left, -3);
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.top, -1);
    EXPECT_EQ(box.bottom, 7);
    EXPECT_EQ(model.items[0]->glMode(), GLenum(GL_LINES));
    EXPECT_EQ(model.items[1]->glMode(), GLenum(GL_POINTS));
    EXPECT_EQ(model.items[1]->colour[1], 1.0f); // the wheel's second colour
    // The GL mode is worked out from the field on every call, so changing the field after add()
    // takes effect.
    model.items[1]->mode = 2;
    EXPECT_EQ(model.items[1]->glMode(), GLenum(GL_LINE_STRIP));
    model.clear();
    EXPECT_TRUE(model.items.empty());
}

TEST(DebugWin, DrawsTheAxesInOneBatchAndItsItemsFlipped)
{
    ViewArea area(nullptr, "area");
    // A scale of 4 makes the expected point size 2 further down.
    area.curScale = area.defScale = 4.0f;
    RecordedDebug view(&area);
    // The light settings are static members of GLWin, so constructing the view changes them for
    // the class as a whole.
    EXPECT_EQ(GLWin::_ambientLight, 2);
    EXPECT_EQ(GLWin::_lightPos, 0);
    EXPECT_EQ(view.finish(), GLDrawing::SemiGloss);
    view.model().add(DebugModelItem::Strip, {{0, 0, 0}, {10, 10, 0}})->stipple = 0xF0F0;
    view.updateGL();
    EXPECT_EQ(view.presentedFrames(), 1);
    EXPECT_FALSE(view.refinePending()); // refinement is off
    const auto prims = view.recorder().primitives();
    // One primitive holds the three axes as six vertices, two per axis, and the other is the
    // strip. Vertex 1 is therefore the far end of x, and vertex 4 the near end of z.
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_EQ(prims[0].mode, GLenum(GL_LINES));
    ASSERT_EQ(prims[0].vertices.size(), 6u);
    EXPECT_EQ(prims[0].vertices[1], Point3d<float>(100, 0, 0));
    EXPECT_EQ(prims[0].vertices[4], Point3d<float>(0, 0, 1));
    EXPECT_EQ(prims[1].mode, GLenum(GL_LINE_STRIP));
    // The item's y is flipped by the modelview, not in its vertices.
    EXPECT_EQ(prims[1].vertices[1], Point3d<float>(10, 10, 0));
    // Element 5 of the column-major matrix is the y scale. The axes are drawn before the flip, so
    // the two primitives differ in its sign.
    EXPECT_EQ(prims[1].modelview[5], -prims[0].modelview[5]);
    EXPECT_EQ(view.recorder().count(GlRecorder::LineStipple), 1);
    // Size 1 is skipped because drawScene sets it again once the items are done.
    for (const auto& c : view.recorder().calls())
        if (c.op == GlRecorder::PointSize && c.f[0] != 1.0f) {
            EXPECT_FLOAT_EQ(c.f[0], 2.0f); // the root of the zoom
        }

    // Content: the model's box with y flipped; an empty model has none.
    EXPECT_TRUE(view.objectRect(1.0f, 0, 0).isValid());
    // The origin falls on the middle of the 200 x 100 view. The item reaches 10 pixels right, from
    // 100 to 110, and 10 down, from row 49 to 59, because its y is flipped.
    EXPECT_EQ(view.objectRect(1.0f, 0, 0), QRect(QPoint(100, 49), QPoint(110, 59)));
    view.model().clear();
    EXPECT_FALSE(view.objectRect(1.0f, 0, 0).isValid());
    EXPECT_EQ(view.objectCoord(3, 4), (ObjectPoint{0, 0, 0, true}));

    // Buttons: left resets (and repaints), right pans, middle rotates.
    view.trackball().setRotation(Quat(0, 1, 0, 0));
    // The rotation set above must return to the identity, and the second presented frame comes
    // from the repaint inside resetView().
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    EXPECT_EQ(view.mousePress(&left), ViewObject::NoInput);
    EXPECT_EQ(view.trackball().rotation(), Quat(1, 0, 0, 0));
    EXPECT_EQ(view.presentedFrames(), 2);
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    EXPECT_EQ(view.mousePress(&right), ViewObject::PanDrag);
    QMouseEvent middle(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::MiddleButton,
                       Qt::MiddleButton, Qt::NoModifier);
    EXPECT_EQ(view.mousePress(&middle), ViewObject::RotatePress);
    EXPECT_EQ(view.mouseDblPress(&middle), ViewObject::NoInput);
}

// The same points are added twice, as a strip and as dots, and take the first two wheel colours.
TEST(DebugWinPixels, APictureOfASpiralAndItsAxes)
{
    SKIP_WITHOUT_OPENGL();
    PixelWindow w(QSize(320, 240));
    auto* view = new DebugWin(w.area, "debug");
    view->model().add(DebugModelItem::Strip, spiral(40))->lineWidth = 2;
    view->model().add(DebugModelItem::Points, spiral(40));
    w.show(*view);
    view->trackball().setRotation(Quat(0.95, 0.2, 0.2, 0.1).normalize());
    view->updateGL();
    PixelWindow::settle(*view);
    const QImage frame = view->grabFramebuffer();
    screenshot::save(frame, QStringLiteral("views-debug"));
    int coloured = 0;
    for (int y = 0; y < frame.height(); y += 2)
        for (int x = 0; x < frame.width(); x += 2)
            if (frame.pixelColor(x, y).lightnessF() > 0.2)
                ++coloured;
    // Every second pixel in both directions is sampled. The low bound asks for visible content
    // without depending on how a driver rasterises lines.
    EXPECT_GT(coloured, 50);
}
