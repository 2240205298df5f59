// The pattern preview on a recorder: the depth it shows a pattern at, where
// samples land, the pick plane, the content rectangle the container fits,
// the navigation modes and their cursors.
#include "relief/vector/SplineData.h"
#include "views/area/ViewArea.h"
#include "views/area/ViewCursors.h"
#include "views/gl/GlRecorder.h"
#include "views/pattern/PatternWin.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// A recorder-driven preview that says it is on screen.
class Preview : public PatternWin
{
public:
    // The recorder goes in here for good, which is what makes the cast in recorder() valid.
    explicit Preview(ViewArea* area) : PatternWin(area, "preview", std::make_unique<GlRecorder>())
    {
        // The expected pixels below all follow from this size: its centre is (100, 60), and a
        // window row y counted from the bottom is widget row 119 - y.
        resize(200, 120);
    }
    GlRecorder& recorder() { return static_cast<GlRecorder&>(gl()); }
    bool isShown() const override { return true; }
};

// Builds a w x h pattern whose samples rise by 1 per column from 1 and are the same in every row,
// so at a width of 100 a row runs from 1 to 100 and no sample is zero.
Pattern ramp(int w, int h, int depth, float rise)
{
    std::vector<uint16_t> map(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map[size_t(y * w + x)] = uint16_t(1 + x);
    Pattern p(QStringLiteral("ramp"), w, h, map.data());
    // The depth is the sample value that stands for the full display depth: at 16383 shown 32
    // deep, a sample of 1 comes out at 32 / 16383.
    p.data->depth = depth;
    p.setRise(rise);
    return p;
}

// Multiplies a column-major matrix, as OpenGL lays it out, by a point with w = 1. The bottom row
// is ignored, so the matrix has to be affine.
Point3d<double> apply(const std::array<double, 16>& m, const Point3d<float>& p)
{
    return Point3d<double>(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                           m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// The area is declared before the view because the view's constructor takes its address; members
// are built in this order and destroyed in reverse.
struct Fixture
{
    ViewArea area{nullptr, "area"};
    Preview view{&area};
    Fixture()
    {
        // At scale 1 one sample covers one pixel, which the pixel positions in the tests count on.
        area.curScale = 1.0f;
        area.defScale = 1.0f;
        view.enableRender(false);
    }
};

// Cursors told apart by shape in these tests.
QCursor shapes(ViewCursor role)
{
    // Each role a test checks gets a shape of its own, so comparing shapes is enough to tell which
    // role the view asked for. The other roles share the arrow.
    switch (role) {
    case ViewCursor::Rotate:
        return QCursor(Qt::CrossCursor);
    case ViewCursor::Pan:
        return QCursor(Qt::OpenHandCursor);
    case ViewCursor::MagZoom:
        return QCursor(Qt::SizeVerCursor);
    case ViewCursor::MagPlus:
        return QCursor(Qt::UpArrowCursor);
    case ViewCursor::MagMinus:
        return QCursor(Qt::PointingHandCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

} // namespace

TEST(PatternWin, ShowsAPatternCentredAtItsDisplayDepth)
{
    Fixture f;
    f.view.setPattern(ramp(100, 60, 16383, 0.25f));
    EXPECT_EQ(f.view.displayDepth(), 32); // 0.25 x 128
    EXPECT_EQ(f.view.itemWidth(), 100);
    EXPECT_EQ(f.view.itemHeight(), 60);
    f.view.updateGL();
    const auto prims = f.view.recorder().primitives();
    // An assertion that stops the test, because prims[0] is read below.
    ASSERT_FALSE(prims.empty());
    // Undo the view's own matrix: what is left is the pattern's.
    const GlMat view = f.view.viewMatrix(1.0f, 0, 0, true);
    GlMat inverse;
    ASSERT_TRUE(glm4::invert(view, inverse));
    // The recorded modelview is view x pattern, so multiplying by the inverse view from the left
    // leaves the pattern's own placement.
    const GlMat pattern = glm4::multiply(inverse, prims[0].modelview);
    // Sample (0, 0) with value 1 lands at (-50, 30, -16 + 32 / 16383).
    const Point3d<float>& first = prims[0].vertices[0];
    // The vertices are recorded in sample units, column and row, with only the height already
    // scaled. Centring is left to the matrix: half of 100, 60 and 32 gives the offsets -50, 30 and
    // -16, and y is turned so that rows run downwards.
    EXPECT_EQ(first, Point3d<float>(0, 0, 32.0f / 16383));
    const Point3d<double> at = apply(pattern, first);
    EXPECT_NEAR(at.x, -50, 1e-9);
    EXPECT_NEAR(at.y, 30, 1e-9);
    EXPECT_NEAR(at.z, -16 + 32.0 / 16383, 1e-9);
    // The next sampled row (3) lies below row 0.
    EXPECT_NEAR(apply(pattern, prims[0].vertices[1]).y, 27, 1e-9);
    // At the fast step: 20 sampled rows, 19 bands of one strip each.
    EXPECT_EQ(f.view.recorder().count(GlRecorder::Begin, GL_TRIANGLE_STRIP), 19);
}

TEST(PatternWin, DisplayDepthsOfOddPatterns)
{
    struct Case
    {
        float rise;
        int resolution;
        int depth;
    };
    // 0.1 x 125 = 12.5 is expected as 13, so the depth is rounded. 0.003 x 128 = 0.384 would round
    // to 0, and like a rise of 0 it is expected to give 25 instead.
    for (const Case& c : {Case{0.25f, 128, 32}, Case{0.003f, 128, 25}, Case{0.1f, 125, 13}, Case{0.0f, 128, 25}}) {
        Fixture f;
        Pattern p = ramp(4, 4, 100, c.rise);
        p.data->resolution = c.resolution;
        f.view.setPattern(p);
        EXPECT_EQ(f.view.displayDepth(), c.depth) << c.rise;
    }
    Fixture f;
    // A default-made pattern takes the same depth of 25 but has no size, so its content rectangle
    // has to be invalid; a null pattern must leave it invalid too.
    f.view.setPattern(Pattern());
    EXPECT_EQ(f.view.displayDepth(), 25);
    EXPECT_EQ(f.view.itemWidth(), 0);
    EXPECT_FALSE(f.view.objectRect(1.0f, 0, 0).isValid());
    f.view.updatePattern(nullptr);
    EXPECT_FALSE(f.view.objectRect(1.0f, 0, 0).isValid());
}

TEST(PatternWin, EmptyAndVectorPatternsDrawNoSurface)
{
    Fixture f;
    // The trident is on while no pattern is set, so the strip count also shows that the trident
    // itself uses no triangle strips.
    f.view.setTridentVisible(true);
    f.view.updateGL();
    EXPECT_EQ(f.view.recorder().count(GlRecorder::Begin, GL_TRIANGLE_STRIP), 0);
    // A text pattern shown as outlines: the trident only.
    SplineData outline;
    outline.append(new VLinearSpline(QelMath::Point3d(0, 0, 0), QelMath::Point3d(40, 20, 0)));
    const Pattern text(QStringLiteral("t"), QStringLiteral("A"), &outline, {}, QFont(), 0, 0, Pattern::Vector, true);
    ASSERT_TRUE(text.isVector());
    f.view.setPattern(text);
    // Drops the first drawing's calls, so the counts below belong to the vector pattern alone.
    f.view.recorder().clear();
    f.view.basePlane = true;
    f.view.updateGL();
    EXPECT_EQ(f.view.recorder().count(GlRecorder::Begin, GL_TRIANGLE_STRIP), 0);
    EXPECT_GT(f.view.recorder().count(GlRecorder::Begin, GL_QUAD_STRIP), 0); // the trident
}

TEST(PatternWin, TheBasePlaneIsTranslucentAndLeavesDepthWritesOn)
{
    Fixture f;
    f.view.setPattern(ramp(10, 6, 100, 0.25f));
    f.view.basePlane = true;
    f.view.updateGL();
    auto& rec = f.view.recorder();
    // Depth writes go off once and come back on once. A mask left off would also keep glClear from
    // clearing the depth buffer for the next frame.
    EXPECT_EQ(rec.count(GlRecorder::DepthMask, 0), 1);
    EXPECT_EQ(rec.count(GlRecorder::DepthMask, 1), 1);
    EXPECT_EQ(rec.count(GlRecorder::Enable, GL_BLEND), 1);
    EXPECT_EQ(rec.count(GlRecorder::Disable, GL_BLEND), 1);
    const auto quads = rec.primitives();
    // The plane is found by its primitive mode, the first GL_QUADS recorded; the relief is drawn
    // in triangle strips.
    const auto plane = std::find_if(quads.begin(), quads.end(), [](const auto& p) { return p.mode == GL_QUADS; });
    ASSERT_NE(plane, quads.end());
    // The corner opposite the origin lies at the pattern's width and height with height 0, in the
    // same sample units as the relief.
    EXPECT_EQ(plane->vertices[2], Point3d<float>(10, 6, 0));
    EXPECT_EQ(rec.count(GlRecorder::LightModel, GL_LIGHT_MODEL_TWO_SIDE), 1);
}

TEST(PatternWin, AClickOnASampleGivesItsColumnAndRow)
{
    Fixture f;
    f.view.setPattern(ramp(100, 60, 16383, 0.25f));
    f.view.updateGL();
    // Sample (10, 5) is at (-40, 25) from the view's centre (100, 60): the
    // window point (60, 85), widget pixel (60, 120 - 1 - 85).
    EXPECT_EQ(f.view.objectCoord(60, 34), (ObjectPoint{0, 10, 5, true}));
    // Beside the relief the plane still answers, outside [0, w) x [0, h).
    const ObjectPoint beside = f.view.objectCoord(5, 5);
    // Pixel (5, 5) is window point (5, 114), which is (-95, 54) from the centre. That makes column
    // -95 + 50 = -45 and row 30 - 54 = -24.
    EXPECT_TRUE(beside.valid);
    EXPECT_LT(beside.x, 0);
    EXPECT_LT(beside.y, 0);
    // Zoomed and panned, the same sample moves with the view.
    f.area.curScale = 2.0f;
    // A positive panX moves the picture right and a negative panY moves it up. At scale 2 the
    // sample's offset (-40, 25) doubles to (-80, 50), so it is expected at widget pixel (27, 6).
    f.area.panX = 7;
    f.area.panY = -3;
    f.view.updateGL();
    EXPECT_EQ(f.view.objectCoord(100 + 7 - 80, 119 - (60 + 3 + 50)), (ObjectPoint{0, 10, 5, true}));
}

TEST(PatternWin, TheContentRectangleCoversTheRelief)
{
    Fixture f;
    f.view.setPattern(ramp(100, 60, 16383, 0.25f));
    // Corners (+-51, +-31) about the centre (100, 60) of a 200 x 120 view.
    EXPECT_EQ(f.view.objectRect(1.0f, 0, 0), QRect(QPoint(49, 28), QPoint(151, 90)));
    // The half sizes double to 102 and 62 and the centre moves to x = 110, giving columns 8 to 212
    // and rows -3 to 121. The rectangle may reach past the widget: it is not clipped.
    EXPECT_EQ(f.view.objectRect(2.0f, 10, 0), QRect(QPoint(8, -3), QPoint(212, 121)));
}

TEST(PatternWin, NavigationModesPickTheInteractionAndTheCursor)
{
    // The provider is set for the views in general, not for one view, so it is taken out again at
    // the end of the test.
    setViewCursorProvider(shapes);
    struct Case
    {
        int navigation;
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        ViewObject::InputMode mode;
        Qt::CursorShape cursor;
    };
    // With the left button the navigation mode decides: 0 rotates, 1 pans, 2 magnifies, and Shift
    // turns magnifying into a zoom drag. With the right button the key decides instead, so Shift
    // pans in mode 0 and Control rotates in mode 1.
    const std::vector<Case> cases = {
        {0, Qt::LeftButton, Qt::NoModifier, ViewObject::RotatePress, Qt::CrossCursor},
        {1, Qt::LeftButton, Qt::NoModifier, ViewObject::PanDrag, Qt::OpenHandCursor},
        {2, Qt::LeftButton, Qt::ShiftModifier, ViewObject::ZoomDrag, Qt::SizeVerCursor},
        {0, Qt::RightButton, Qt::ShiftModifier, ViewObject::PanDrag, Qt::OpenHandCursor},
        {1, Qt::RightButton, Qt::ControlModifier, ViewObject::RotatePress, Qt::CrossCursor},
        {0, Qt::MiddleButton, Qt::NoModifier, ViewObject::RotatePress, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Starting from the arrow lets the middle button row show that its rotation leaves the
        // cursor alone.
        f.view.setCursor(Qt::ArrowCursor);
        f.view.navigationMode = c.navigation;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), c.button, c.button, c.mods);
        EXPECT_EQ(f.view.mousePress(&press), c.mode) << c.navigation << " " << c.button;
        EXPECT_EQ(f.view.cursor().shape(), c.cursor) << c.navigation << " " << c.button;
    }
    // Magnify: a click zooms in by 2 about it, with Control out by 0.5.
    Fixture f;
    // The limits are set wide enough that neither 2 nor 1 runs into them.
    f.area.minScale = 0.1f;
    f.area.maxScale = 10.0f;
    f.view.navigationMode = 2;
    QMouseEvent in(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
    // The click does its zoom at once and starts no drag, hence no input mode.
    EXPECT_EQ(f.view.mousePress(&in), ViewObject::NoInput);
    EXPECT_FLOAT_EQ(f.area.curScale, 2.0f);
    QMouseEvent out(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                    Qt::ControlModifier);
    f.view.mousePress(&out);
    // The second click starts from the first one's result: 2 x 0.5 = 1.
    EXPECT_FLOAT_EQ(f.area.curScale, 1.0f);
    // Over the canvas and on a release the cursor follows the mode and keys.
    f.view.overCanvas(nullptr);
    EXPECT_EQ(f.view.cursor().shape(), Qt::UpArrowCursor);
    f.view.keyButtonUpdate(ViewKeys::ControlButton);
    EXPECT_EQ(f.view.cursor().shape(), Qt::PointingHandCursor);
    setViewCursorProvider(nullptr);
}
