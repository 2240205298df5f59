// The STL mesh view on a recorder: its settings, which facets it colours as
// unreachable, what one frame sends to OpenGL, its labels, its screen
// rectangle, the shared rotation and thumbnails too small to show a mesh.
#include "MeshFixtures.h"
#include "stl/ui/STLWin.h"
#include "views/area/ViewArea.h"
#include "views/area/ViewCursors.h"
#include "views/gl/GlRecorder.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using stl::StlShape;
using P = Point3d<double>;

namespace {

struct Fixture
{
    ViewArea area{nullptr, "area"};
    STLWin* view;
    Fixture()
    {
        view = new STLWin(&area, "mesh", {}, std::make_unique<GlRecorder>());
        view->resize(200, 100);
        area.curScale = 10.0f;
        area.defScale = 10.0f;
    }
    ~Fixture() { GLWin::doingRender = false; }
    GlRecorder& rec() { return static_cast<GlRecorder&>(view->gl()); }
};

// One facet per normal, in a row.
StlShape withNormals(const std::vector<P>& normals)
{
    StlShape s;
    double x = 0;
    for (const P& n : normals) {
        s.append(stltest::facet(P(x, 0, 0), P(x + 1, 0, 0), P(x, 1, 0), n));
        x += 2;
    }
    return s;
}

} // namespace

TEST(STLWin, ANewViewShowsNothingWithEverySwitchOff)
{
    Fixture f;
    STLWin& v = *f.view;
    EXPECT_TRUE(v.shape().facets.isEmpty());
    for (bool on : {v.planeVisible(), v.boundingBoxVisible(), v.positionVisible(), v.minDiameterVisible(),
                    v.refAxisVisible(), v.refPlaneVisible(), v.refCylinderVisible(), v.undercutVisible(),
                    v.minDiameterOk()})
        EXPECT_FALSE(on);
    EXPECT_EQ(v.planeZ(), 0.0);
    EXPECT_EQ(v.tiltAngle(), 0.0);
    EXPECT_EQ(v.spinAngle(), 0.0);
    EXPECT_EQ(v.refCylinderRadius(), 0.0);
    EXPECT_EQ(v.minDiameter(), 0.0);
    EXPECT_EQ(v.units(), "inches");
    EXPECT_EQ(v.conversionFactor(), 1.0);
    EXPECT_DOUBLE_EQ(v.bitAngle(), 7 * M_PI / 180);
    EXPECT_EQ(v.mode(), ViewObject::NoInput);
    EXPECT_EQ(v.labelFont().pointSize(), 16);
    EXPECT_EQ(v.labelFont().weight(), QFont::DemiBold);
    // The meta-object holds one slot and one signal of its own.
    const QMetaObject* mo = v.metaObject();
    EXPECT_EQ(mo->methodCount() - mo->methodOffset(), 2);
    EXPECT_GE(mo->indexOfSlot("setRotation(Quat)"), 0);
    EXPECT_GE(mo->indexOfSignal("orientationChanged(Quat)"), 0);
}

TEST(STLWin, SettersStoreWithoutRepaintingAndSetRotationRepaintsSilently)
{
    Fixture f;
    STLWin& v = *f.view;
    v.updateGL();
    const int frames = v.presentedFrames();
    v.setShape(stltest::box(P(0, 0, 0), P(1, 1, 1)));
    v.setPlaneVisible(true);
    v.setPlaneZ(0.25);
    v.setSpinAngle(30);
    v.setMinDiameter(1.5, true);
    v.setUnits(QStringLiteral("mm"));
    v.setConversionFactor(25.4);
    EXPECT_EQ(v.presentedFrames(), frames);
    EXPECT_TRUE(v.planeVisible());
    EXPECT_EQ(v.planeZ(), 0.25);
    EXPECT_EQ(v.minDiameter(), 1.5);
    EXPECT_TRUE(v.minDiameterOk());
    v.setMinDiameter(0.5, false); // always both
    EXPECT_EQ(v.minDiameter(), 0.5);
    EXPECT_FALSE(v.minDiameterOk());

    QSignalSpy spy(&v, &STLWin::orientationChanged);
    const Quat q = Quat::rotation(30, 0, 1, 0);
    v.setRotation(q);
    EXPECT_EQ(v.presentedFrames(), frames + 1);
    v.setRotation(q); // the same rotation repaints too
    EXPECT_EQ(v.presentedFrames(), frames + 2);
    EXPECT_EQ(spy.count(), 0);
    const Quat r = v.trackball().rotation();
    EXPECT_NEAR(r.w, q.w, 1e-12);
    EXPECT_NEAR(r.y, q.y, 1e-12);
}

// With the tool straight down (d = (0, 0, 1)) and the bit angle of 7
// degrees, a facet fails when d . n < sin 7 deg = 0.12187.
TEST(STLWin, UndercutColouringOfTheFlatTest)
{
    Fixture f;
    STLWin& v = *f.view;
    const double nan = std::nan("");
    const std::vector<P> normals = {P(0, 0, 1),     P(1, 0, 0),          P(0, 0, -1),
                                    P(0, 0.995, 0.1), P(0, 0.99, 0.13), P(0, 0, 0),
                                    P(nan, 0, 0)};
    const std::vector<bool> flat = {false, true, true, true, false, true, false};
    v.setShape(withNormals(normals));
    v.setUndercutVisible(true);
    EXPECT_EQ(v.highlightedFacets(), flat);
    // The minimum diameter shown as well: only the flat test applies.
    v.setMinDiameterVisible(true);
    EXPECT_EQ(v.highlightedFacets(), flat);
    // Tilted by 90 degrees about x the tool direction turns to +y: the
    // facet facing +y is reachable, the one facing up is a wall now.
    v.setShape(withNormals({P(0, 1, 0), P(0, 0, 1)}));
    v.setTiltAngle(90);
    EXPECT_EQ(v.highlightedFacets(), (std::vector<bool>{false, true}));
}

// Rotary work: a facet fails when its normal does not point away from the
// rotation axis (n . (g - q) < 1e-6, q the nearest axis point to its
// centroid); the axis runs along y through the box centre at the plane
// height.
TEST(STLWin, UndercutColouringOfTheRotaryTestAndTheSimplifierMark)
{
    Fixture f;
    STLWin& v = *f.view;
    StlShape s;
    // Centroids at x = +1 (normal +x: away), x = -1 (normal +x: toward),
    // and a zero normal (always fails).
    s.append(stltest::facet(P(1, -1, -1), P(1, 1, 0), P(1, 0, 1), P(1, 0, 0)));
    s.append(stltest::facet(P(-1, -1, -1), P(-1, 1, 0), P(-1, 0, 1), P(1, 0, 0)));
    s.append(stltest::facet(P(1, -1, -1), P(1, 1, 0), P(1, 0, 1), P(0, 0, 0)));
    s.append(stltest::facet(P(-1, -1, -1), P(-1, 1, 0), P(-1, 0, 1), P(-1, 0, 0), -1));
    v.setShape(s);
    v.setMinDiameterVisible(true);
    EXPECT_EQ(v.highlightedFacets(), (std::vector<bool>{false, true, true, false}));
    // Neither test: the facets the simplifier marked with tag -1.
    v.setMinDiameterVisible(false);
    EXPECT_EQ(v.highlightedFacets(), (std::vector<bool>{false, false, false, true}));
}

// The mesh goes to OpenGL once, into a vertex and an index buffer: the
// facets the bit reaches are drawn first in the mesh's colours, those it
// cannot reach after them in the highlight's, with their unit normals
// (normalised after the zoom by OpenGL).
TEST(STLWin, AFrameDrawsTheMeshFromBuffersInTwoColourClasses)
{
    Fixture f;
    STLWin& v = *f.view;
    v.setShape(withNormals({P(0, 0, 1), P(0, 0, 1), P(1, 0, 0), P(1, 0, 0), P(0, 0, 1)}));
    // The front diffuse material in force at each mesh draw.
    auto drawsByDiffuse = [&] {
        std::vector<std::pair<std::array<float, 4>, unsigned>> out;
        std::array<float, 4> diffuse{};
        for (const GlRecorder::Call& c : f.rec().calls()) {
            if (c.op == GlRecorder::Material && c.a == GL_FRONT && c.b == GL_DIFFUSE)
                diffuse = c.f;
            if (c.op == GlRecorder::DrawMesh)
                out.emplace_back(diffuse, c.b);
        }
        return out;
    };
    f.rec().clear();
    v.updateGL();
    EXPECT_EQ(f.rec().count(GlRecorder::GenBuffer), 2); // corners and order
    EXPECT_EQ(f.rec().count(GlRecorder::Begin, GL_POLYGON), 0);
    const std::array<float, 4> brown{0.6f, 0.4f, 0.2f, 1}, blue{0.2f, 0.4f, 0.6f, 1};
    EXPECT_EQ(drawsByDiffuse(), (std::vector<std::pair<std::array<float, 4>, unsigned>>{{brown, 15u}}));
    int triangles = 0;
    for (const GlRecorder::Primitive& p : f.rec().primitives())
        if (p.mode == GL_TRIANGLES) {
            triangles += int(p.vertices.size()) / 3;
            for (const Point3d<float>& n : p.normals)
                EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-4f);
        }
    EXPECT_EQ(triangles, 5);

    // The undercut shown: the two walls after the rest, in blue. The
    // corners stay uploaded; only the order goes up again.
    f.rec().clear();
    v.setUndercutVisible(true);
    v.updateGL();
    EXPECT_EQ(drawsByDiffuse(), (std::vector<std::pair<std::array<float, 4>, unsigned>>{{brown, 9u}, {blue, 6u}}));
    EXPECT_EQ(f.rec().count(GlRecorder::BufferSubData, GL_ARRAY_BUFFER), 0);
    EXPECT_EQ(f.rec().count(GlRecorder::BufferSubData, GL_ELEMENT_ARRAY_BUFFER), 2);
    const std::vector<GlRecorder::Primitive> prims = f.rec().primitives();
    ASSERT_EQ(prims.size(), 2u);
    // The walls face +x.
    for (const Point3d<float>& n : prims[1].normals)
        EXPECT_NEAR(n.x, 1.0f, 1e-4f);

    // Another frame of the same mesh and settings sends nothing up.
    f.rec().clear();
    v.updateGL();
    EXPECT_EQ(f.rec().count(GlRecorder::BufferData), 0);
    EXPECT_EQ(f.rec().count(GlRecorder::BufferSubData), 0);
    EXPECT_EQ(f.rec().count(GlRecorder::DrawMesh), 2);
    // A copy of the same mesh keeps the buffers; another mesh replaces them.
    v.setShape(StlShape(v.shape()));
    f.rec().clear();
    v.updateGL();
    EXPECT_EQ(f.rec().count(GlRecorder::BufferData), 0);
    v.setShape(stltest::box(P(0, 0, 0), P(1, 1, 1)));
    f.rec().clear();
    v.updateGL();
    EXPECT_EQ(f.rec().count(GlRecorder::BufferData), 2);
    EXPECT_EQ(v.bufferBytes(), 12 * 3 * qsizetype(sizeof(GlApi::MeshVertex) + sizeof(quint32)));
}

// A mesh of more than one block goes up a block at a time, each block in
// buffers of its own sized for it alone (a software renderer takes the
// better part of a second to size one buffer for a million facets), and is
// drawn a block at a time: the facets drawn since the last wait for the
// picture (Finish) never pass two blocks, so that the renderer never holds
// them all to rasterise at once at the next frame, and the last are
// rasterised before the frame is shown. The window's waiting events run
// before the first block goes up, so that what asked for the frame (a page
// shown) is not held up by the upload's first turn.
TEST(STLWin, ABigMeshGoesUpAndIsDrawnABlockAtATime)
{
    struct Log : GlRecorder
    {
        std::vector<std::pair<char, qsizetype>> events; // 'a' bytes sized, 'd' indices drawn, 'f' finish, 'e' an event ran
        void bufferData(GLenum target, GLuint buffer, qsizetype bytes) override
        {
            events.emplace_back('a', bytes);
            GlRecorder::bufferData(target, buffer, bytes);
        }
        void drawMesh(GLuint, GLuint, qsizetype, qsizetype count) override { events.emplace_back('d', count); }
        void finish() override { events.emplace_back('f', 0); }
    };
    // Between blocks a view out of sight stops its frame; this one counts
    // as shown.
    struct Shown : STLWin
    {
        using STLWin::STLWin;
        bool isShown() const override { return true; }
    };
    ViewArea area{nullptr, "area"};
    auto* v = new Shown(&area, "mesh", {}, std::make_unique<Log>());
    v->resize(200, 100);
    Log& log = static_cast<Log&>(v->gl());
    constexpr qsizetype piece = stl::MeshBuffers::Piece, n = 2 * piece + 100;
    std::vector<P> normals;
    for (qsizetype i = 0; i < n; ++i)
        normals.push_back(i % 3 ? P(0, 0, 1) : P(1, 0, 0)); // a third are walls the bit cannot reach
    v->setShape(withNormals(normals));
    v->setUndercutVisible(true);
    log.events.clear();
    QTimer::singleShot(0, v, [&log] { log.events.emplace_back('e', 0); });
    v->updateGL();
    GLWin::doingRender = false;
    const auto first = [&](char kind) {
        return std::find_if(log.events.begin(), log.events.end(), [kind](const auto& e) { return e.first == kind; });
    };
    ASSERT_NE(first('e'), log.events.end());
    EXPECT_LT(first('e'), first('a'));

    int sized = 0, draws = 0, finishes = 0;
    qsizetype drawn = 0, sinceFinish = 0, mostBetweenFinishes = 0;
    for (const auto& [kind, amount] : log.events) {
        if (kind == 'a') {
            ++sized;
            EXPECT_LE(amount, 3 * piece * qsizetype(sizeof(GlApi::MeshVertex)));
        } else if (kind == 'd') {
            ++draws;
            drawn += amount;
            sinceFinish += amount;
            mostBetweenFinishes = std::max(mostBetweenFinishes, sinceFinish);
        } else if (kind == 'f') {
            ++finishes;
            sinceFinish = 0;
        }
    }
    EXPECT_EQ(sized, 6); // three blocks, corners and order
    EXPECT_EQ(draws, 6); // each block's reachable facets, then each block's others
    EXPECT_EQ(drawn, 3 * n);
    EXPECT_GE(finishes, 2);
    EXPECT_LT(mostBetweenFinishes, 3 * 2 * piece);
    EXPECT_EQ(log.events.back().first, 'f');
    EXPECT_EQ(v->bufferBytes(), 3 * n * qsizetype(sizeof(GlApi::MeshVertex) + sizeof(quint32)));
}

// A view shown with a mesh of three blocks, then one of a single block,
// then none: the buffers are made once and sized again for each mesh,
// never deleted while the view keeps them (only when it lets them go); the
// spare ones give their memory back, and what is drawn is the new mesh.
TEST(STLWin, AnotherMeshSizesTheSameBuffersAgain)
{
    struct Shown : STLWin
    {
        using STLWin::STLWin;
        bool isShown() const override { return true; }
    };
    ViewArea area{nullptr, "area"};
    auto* v = new Shown(&area, "mesh", {}, std::make_unique<GlRecorder>());
    v->resize(200, 100);
    GlRecorder& log = static_cast<GlRecorder&>(v->gl());
    constexpr qsizetype piece = stl::MeshBuffers::Piece;
    const qsizetype corner = qsizetype(sizeof(GlApi::MeshVertex) + sizeof(quint32));
    struct Step
    {
        qsizetype facets;
        int made; // buffers made for it
        qsizetype bytes;
    } steps[] = {
        {2 * piece + 100, 6, 3 * (2 * piece + 100) * corner},
        {50, 0, 3 * 50 * corner},
        {0, 0, 0},
        {piece + 1, 0, 3 * (piece + 1) * corner},
    };
    for (const Step& s : steps) {
        log.clear();
        v->setShape(withNormals(std::vector<P>(size_t(s.facets), P(0, 0, 1))));
        v->updateGL();
        GLWin::doingRender = false;
        EXPECT_EQ(log.count(GlRecorder::GenBuffer), s.made) << s.facets << " facets";
        EXPECT_EQ(log.count(GlRecorder::DeleteBuffer), 0) << s.facets << " facets";
        EXPECT_EQ(v->bufferBytes(), s.bytes) << s.facets << " facets";
        EXPECT_EQ(log.bufferBytes(), s.bytes) << s.facets << " facets: the spare buffers keep their memory";
        qsizetype drawn = 0;
        for (const GlRecorder::Call& c : log.calls())
            if (c.op == GlRecorder::DrawMesh)
                drawn += c.b;
        EXPECT_EQ(drawn, 3 * s.facets);
    }
}

TEST(STLWin, LabelsOfTheDistancesAndTheMinimumDiameter)
{
    Fixture f;
    STLWin& v = *f.view;
    v.setShape(stltest::box(P(0, 0, 0), P(1, 1, 1)));
    v.setPositionVisible(true);
    v.setFrontDistance(0.5);
    v.setBackDistance(-0.25);
    v.setConversionFactor(25.4);
    v.setUnits(QStringLiteral("mm"));
    f.rec().clear();
    v.updateGL();
    const QFontMetrics fm(v.labelFont());
    ASSERT_EQ(f.rec().texts().size(), 2u);
    const GlText front = f.rec().texts()[0], back = f.rec().texts()[1];
    EXPECT_EQ(front.text, "Front  12.700 mm");
    EXPECT_EQ(back.text, "Back -6.350 mm");
    EXPECT_EQ(front.colour, QColor::fromRgbF(0, 1, 0));
    EXPECT_EQ(back.colour, QColor::fromRgbF(1, 0, 0));
    const int x = std::max(0, 200 - fm.boundingRect(front.text).width() - 20);
    EXPECT_EQ(front.x, x);
    EXPECT_EQ(back.x, x);
    EXPECT_EQ(front.y, 100 - 21);
    EXPECT_EQ(back.y, 100 - 1 - (fm.lineSpacing() + 20));

    // The minimum diameter shares the top row with the front label.
    v.setPositionVisible(false);
    v.setMinDiameterVisible(true);
    v.setMinDiameter(1.0, false);
    v.setConversionFactor(1.0);
    v.setUnits(QStringLiteral("inches"));
    f.rec().clear();
    v.updateGL();
    ASSERT_EQ(f.rec().texts().size(), 1u);
    EXPECT_EQ(f.rec().texts()[0].text, "Min. Dia  1.000 inches");
    EXPECT_EQ(f.rec().texts()[0].colour, QColor::fromRgbF(1, 0, 0));
    EXPECT_EQ(f.rec().texts()[0].y, 100 - 21);
    v.setMinDiameter(1.0, true);
    f.rec().clear();
    v.updateGL();
    ASSERT_EQ(f.rec().texts().size(), 1u);
    EXPECT_EQ(f.rec().texts()[0].colour, QColor::fromRgbF(0, 1, 0));
}

// A 2 x 2 x 2 box at zoom 10 in a 200 x 100 view, seen straight on: its
// centre at (100, 50) of the viewport, the corners 10 pixels away.
TEST(STLWin, ScreenRectangleOfTheMesh)
{
    Fixture f;
    STLWin& v = *f.view;
    v.setShape(stltest::box(P(3, 3, 3), P(5, 5, 5)));
    EXPECT_EQ(v.objectRect(10, 0, 0), QRect(QPoint(90, 39), QPoint(110, 59)));
    EXPECT_EQ(v.objectRect(10, 5, 7), QRect(QPoint(95, 46), QPoint(115, 66)));
    EXPECT_EQ(v.objectCoord(3, 4), (ObjectPoint{0, 0, 0, true}));
    EXPECT_EQ(v.screenCoord(3, 4), QPoint(0, 0));
}

TEST(STLWin, AMoveWithoutAModeUsesTheViewsModeAndAnnouncesTheRotation)
{
    Fixture f;
    STLWin& v = *f.view;
    v.setShape(stltest::box(P(0, 0, 0), P(1, 1, 1)));
    v.setMode(ViewObject::RotatePress);
    EXPECT_EQ(v.cursor().shape(), viewCursor(ViewCursor::Rotate).shape());
    QSignalSpy spy(&v, &STLWin::orientationChanged);
    ViewObject::InputMode mode = ViewObject::NoInput;
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 50), QPointF(150, 50), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    v.mouseMove(&move, mode, QPoint(100, 50));
    EXPECT_EQ(mode, ViewObject::RotateDrag);
    ASSERT_EQ(spy.count(), 1);
    const Quat q = spy.at(0).at(0).value<Quat>();
    EXPECT_EQ(q, v.trackball().rotation());
    EXPECT_NE(q, Quat(1, 0, 0, 0));
    // A pan brought by the event stays a pan; the signal follows anyway.
    mode = ViewObject::PanDrag;
    v.mouseMove(&move, mode, QPoint(140, 50));
    EXPECT_EQ(mode, ViewObject::PanDrag);
    EXPECT_EQ(spy.count(), 2);
}

TEST(STLWin, ThumbnailsTooSmallForAMeshAreOnlyTheirBorder)
{
    Fixture f;
    STLWin& v = *f.view;
    const StlShape own = stltest::box(P(0, 0, 0), P(1, 1, 1));
    v.setShape(own);
    v.setPlaneVisible(true);
    v.setUndercutVisible(true);
    const Quat q = Quat::rotation(40, 1, 0, 0);
    v.trackball().setRotation(q);
    f.area.panX = 7;
    f.area.curScale = 3.0f;
    const QImage small = v.makeImage(stltest::box(P(0, 0, 0), P(9, 9, 9)), 4, 20, Qt::red);
    EXPECT_EQ(small.size(), QSize(4, 20));
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            ASSERT_EQ(small.pixelColor(x, y), QColor(Qt::red));
    // Everything as before.
    EXPECT_EQ(v.shape().facets.size(), own.facets.size());
    EXPECT_EQ(v.shape().maxCorner, own.maxCorner);
    EXPECT_TRUE(v.planeVisible());
    EXPECT_TRUE(v.undercutVisible());
    EXPECT_EQ(v.trackball().rotation(), q);
    EXPECT_EQ(f.area.panX, 7);
    EXPECT_EQ(f.area.curScale, 3.0f);
    // A mesh with nothing to show: a white image inside the frame.
    const QImage empty = v.makeImage(StlShape(), 10, 8, Qt::blue);
    ASSERT_EQ(empty.size(), QSize(10, 8));
    EXPECT_EQ(empty.pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_EQ(empty.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(empty.pixelColor(7, 5), QColor(Qt::white));
    EXPECT_EQ(empty.pixelColor(8, 5), QColor(Qt::blue));
}
