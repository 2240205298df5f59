// The overlay primitives and the tracked state, seen through the recorder:
// batching, state changes that cost nothing when unchanged, the shapes'
// points, and the OpenGL side of the drawing interface.
#include "foundation/runtime/Util.h"
#include "views/gl/GLDrawSink.h"
#include "views/gl/GLDrawing.h"
#include "views/gl/GlRecorder.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {
struct Recorded
{
    GlRecorder rec;
    GLDrawing view{&rec};
    Recorded() { view.initState(false); rec.clear(); }
};
} // namespace

TEST(Primitives, LinesOfOneStyleShareOneBatch)
{
    Recorded r;
    for (int i = 0; i < 10; ++i)
        r.view.drawLine(1.0f, i, 0, 0, i, 10, 0, GLDrawing::Solid);
    EXPECT_EQ(r.rec.count(GlRecorder::Begin), 1);
    EXPECT_EQ(r.rec.count(GlRecorder::Begin, GL_LINES), 1);
    EXPECT_EQ(r.rec.count(GlRecorder::Vertex), 20);
    EXPECT_EQ(r.view.batch(), GLDrawing::LinesBatch);
    // Another width closes it and opens another; so does another type.
    r.view.drawLine(2.0f, 0, 0, 0, 1, 1, 0, GLDrawing::Solid);
    r.view.drawLine(2.0f, 0, 0, 0, 1, 1, 0, GLDrawing::Dotted);
    r.view.drawLine(2.0f, 0, 0, 0, 1, 1, 0, GLDrawing::Dotted);
    EXPECT_EQ(r.rec.count(GlRecorder::Begin), 3);
    EXPECT_EQ(r.rec.count(GlRecorder::End), 2);
    // Closing a dotted batch puts solid lines back.
    r.view.endDraw();
    EXPECT_EQ(r.view.lineType(), GLDrawing::Solid);
    EXPECT_EQ(r.view.batch(), GLDrawing::NoBatch);
    EXPECT_FALSE(r.view.lightingOn());
}

TEST(Primitives, UnchangedStateTouchesNothing)
{
    Recorded r;
    r.view.drawLine(1.0f, 0, 0, 0, 1, 1, 0, GLDrawing::Solid);
    r.rec.clear();
    r.view.setColor(GLDrawing::White); // the colour it has
    r.view.setLineType(GLDrawing::Solid);
    r.view.setLineWidth(1.0f);
    r.view.setLighting(false);
    r.view.setTexturing(false);
    EXPECT_TRUE(r.rec.calls().empty());
    EXPECT_EQ(r.view.batch(), GLDrawing::LinesBatch); // still open

    // A new colour closes the batch and sets colour and materials.
    r.view.setColor(GLDrawing::Red);
    EXPECT_EQ(r.rec.count(GlRecorder::End), 1);
    ASSERT_EQ(r.rec.count(GlRecorder::Color), 1);
    const auto colour = std::find_if(r.rec.calls().begin(), r.rec.calls().end(),
                                     [](const GlRecorder::Call& c) { return c.op == GlRecorder::Color; });
    EXPECT_FLOAT_EQ(colour->f[0], 0.8f);
    EXPECT_FLOAT_EQ(colour->f[1], 0.2f);
    EXPECT_EQ(r.rec.count(GlRecorder::Material), 2);
    // 12 is no palette entry: black materials, the drawing colour stays.
    r.rec.clear();
    r.view.setColor(12);
    EXPECT_EQ(r.rec.count(GlRecorder::Color), 0);
    ASSERT_EQ(r.rec.count(GlRecorder::Material), 2);
    for (const auto& c : r.rec.calls())
        EXPECT_EQ(c.f, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(GLDrawing::qcolor(4), QColor(Qt::black));
    EXPECT_EQ(GLDrawing::qcolor(11), QColor(Qt::cyan));
    EXPECT_EQ(GLDrawing::qcolor(40), QColor(Qt::black));
}

TEST(Primitives, LineTypesSetStippleAndSmoothing)
{
    struct Case
    {
        int type;
        int factor;
        unsigned pattern;
    };
    for (const Case& c : {Case{GLDrawing::Dotted, 2, 0xAAAA}, Case{GLDrawing::WideDotted, 4, 0xAAAA},
                          Case{GLDrawing::DashDot, 1, 0xF5F5}, Case{9, 2, 0xAAAA}}) {
        Recorded r;
        r.view.setLineType(c.type);
        ASSERT_EQ(r.rec.count(GlRecorder::LineStipple), 1) << c.type;
        for (const auto& call : r.rec.calls())
            if (call.op == GlRecorder::LineStipple) {
                EXPECT_EQ(int(call.a), c.factor) << c.type;
                EXPECT_EQ(call.b, c.pattern) << c.type;
            }
        EXPECT_EQ(r.rec.count(GlRecorder::Disable, GL_LINE_SMOOTH), 1) << c.type;
        EXPECT_EQ(r.rec.count(GlRecorder::Enable, GL_LINE_STIPPLE), 1) << c.type;
    }
}

TEST(Primitives, ShapesPutTheirPointsWhereTheyBelong)
{
    Recorded r;
    r.view.drawEllipse(1.0f, 5, 6, 2, 10, 10, GLDrawing::Solid);
    auto prims = r.rec.primitives();
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].mode, GLenum(GL_LINE_STRIP));
    ASSERT_EQ(prims[0].vertices.size(), 14u); // 0, 0.5, ... 6.0 and the closing point
    EXPECT_NEAR(prims[0].vertices[1].x, 5 + 10 * std::cos(0.5), 1e-4);
    EXPECT_EQ(prims[0].vertices.back(), Point3d<float>(15, 6, 2));
    r.rec.clear();
    r.view.drawEllipse(1.0f, 0, 0, 0, 0, -3, GLDrawing::Solid); // nothing
    EXPECT_TRUE(r.rec.primitives().empty());

    // A quarter arc counter-clockwise from (10, 0) about the origin to the
    // direction of (0, 5): segments of 1/pi unit, the end point not added.
    r.rec.clear();
    r.view.drawArc(10.0, 0.0, 0.0, 0.0, 0, 5, 0, 1.0f, GLDrawing::Solid);
    prims = r.rec.primitives();
    ASSERT_EQ(prims.size(), 1u);
    const size_t n = prims[0].vertices.size();
    EXPECT_EQ(n, size_t(std::ceil((M_PI / 2) / (1 / (M_PI * 10)))));
    EXPECT_NEAR(prims[0].vertices.back().y, 10.0, 1e-3);
    EXPECT_LT(prims[0].vertices.back().x, 10 / (M_PI * 10)); // within a step of the end
}

TEST(Primitives, AnglesTakeTheSmallerSideWhenAsked)
{
    struct Case
    {
        bool smaller;
        double from, to, label; // degrees
    };
    for (const Case& c : {Case{true, 270, 360, 315}, Case{false, 0, 270, 135}}) {
        Recorded r;
        Point3d<float> a(2, 0, 0), b(0, -3, 0);
        float lx = 0, ly = 0;
        r.view.drawAngle(lx, ly, 1.0f, 0, 0, 0, 10, a, b, GLDrawing::Solid, c.smaller);
        EXPECT_EQ(a, Point3d<float>(1, 0, 0)); // normalised in place
        EXPECT_EQ(b, Point3d<float>(0, -1, 0));
        const double m = c.label * M_PI / 180;
        EXPECT_NEAR(lx, 10 * std::cos(m), 1e-4);
        EXPECT_NEAR(ly, 10 * std::sin(m), 1e-4);
        const auto prims = r.rec.primitives();
        ASSERT_EQ(prims.size(), 1u);
        const auto& v = prims[0].vertices;
        const double first = std::atan2(v.front().y, v.front().x) * 180 / M_PI;
        EXPECT_NEAR(first < -1e-3 ? first + 360 : first, c.from, 1e-3);
        const double last = std::atan2(v.back().y, v.back().x) * 180 / M_PI;
        EXPECT_NEAR(last < 0 ? last + 360 : last, c.to, 2.0); // steps of 1/(pi r) radians
    }
}

TEST(Primitives, QuadsHandlesAndSpheresKeepTheTrackedState)
{
    Recorded r;
    r.view.setZoomScale(2.0f);
    GLDrawing::Texture glyphs{4, QImage()};
    r.view.drawQuad(0, 0, 0, 5, 5, &glyphs, 0, 0, 0.1f, 1);
    r.view.drawQuad(5, 0, 0, 5, 5, &glyphs, 0.1f, 0, 0.1f, 1);
    EXPECT_EQ(r.rec.count(GlRecorder::Begin, GL_QUADS), 1); // one batch for both
    EXPECT_TRUE(r.view.texturingOn());
    EXPECT_EQ(r.rec.primitives()[0].normals[0], Point3d<float>(0, 0, 2));
    r.view.endDraw();
    EXPECT_FALSE(r.view.texturingOn()); // no texturing leaks past a quad batch

    const float translucent[4] = {1, 0, 0, 0.5f};
    r.view.setColor(GLDrawing::White);
    r.view.drawQuadFlat(0, 0, 0, 1, 1, translucent);
    EXPECT_FALSE(r.view.lightingOn());
    // Its colour replaced the materials: White reaches OpenGL again.
    r.rec.clear();
    r.view.setColor(GLDrawing::White);
    EXPECT_EQ(r.rec.count(GlRecorder::Material), 2);
    r.view.drawSphere(3, 0, 0, 0);
    EXPECT_TRUE(r.view.lightingOn());

    // Handles register a pick sphere only with an id, and only in draws
    // that register picks.
    EXPECT_EQ(r.view.drawHandle(4, 1, 2, 3, 45, 0, nullptr, nullptr), 0);
    EXPECT_EQ(r.view.drawHandle(4, 1, 2, 3, 45, 7, nullptr, nullptr), -1);
    r.view.setPicking(true);
    EXPECT_EQ(r.view.drawHandle(4, 1, 2, 3, 45, 7, nullptr, nullptr), 0);
    ASSERT_EQ(r.view.picks().size(), 1u);
    EXPECT_EQ(r.view.picks()[0].mode, GLDrawing::Sphere);
    EXPECT_FLOAT_EQ(r.view.picks()[0].radius2, 16);

    r.view.drawTrident();
    EXPECT_FALSE(r.view.lightingOn());
    EXPECT_EQ(r.view.currentColor(), GLDrawing::Red);
    // The matrices are back where they were.
    EXPECT_EQ(r.view.modelview(), glm4::identity());
}

TEST(Primitives, AnOpenGLErrorAtTheEndOfABatchIsLogged)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log.txt"));
    initUtilAt(log);
    Recorded r;
    r.rec.errors.push_back(GL_INVALID_OPERATION);
    r.view.drawLine(1, 0, 0, 0, 1, 1, 1, GLDrawing::Solid);
    r.view.endDraw();
    r.view.endDraw(); // nothing open: no check
    closeUtil();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("GL ERROR: 1282 line 1530\n"));
    EXPECT_EQ(r.rec.count(GlRecorder::GetError), 1);
}

TEST(Primitives, FilledPolygonsAreTessellatedWithHoles)
{
    Recorded r;
    r.view.drawPolygon({{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {{3, 3, 0}, {7, 3, 0}, {7, 7, 0}, {3, 7, 0}}});
    // The ring's area, from the triangles OpenGL would fill.
    double area = 0;
    for (const auto& p : r.rec.primitives()) {
        auto tri = [&](const Point3d<float>& a, const Point3d<float>& b, const Point3d<float>& c) {
            area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        };
        const auto& v = p.vertices;
        for (size_t i = 2; i < v.size(); ++i) {
            if (p.mode == GL_TRIANGLES && i % 3 == 2)
                tri(v[i - 2], v[i - 1], v[i]);
            else if (p.mode == GL_TRIANGLE_FAN)
                tri(v[0], v[i - 1], v[i]);
            else if (p.mode == GL_TRIANGLE_STRIP)
                tri(v[i - 2], v[i - 1], v[i]);
        }
    }
    EXPECT_NEAR(area, 100 - 16, 1e-3);
    EXPECT_FALSE(r.view.lightingOn());
}

TEST(Primitives, TheDrawingInterfaceGoesThroughTheViewsPrimitives)
{
    Recorded r;
    r.view.setPicking(true);
    GLDrawSink sink(r.view);
    // An open batch of the view ends before a model's strip.
    r.view.drawLine(1, 0, 0, 0, 1, 1, 0, GLDrawing::Solid);
    sink.setLineWidth(2);
    sink.pushName(42);
    sink.strip({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    auto prims = r.rec.primitives();
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_EQ(prims[0].mode, GLenum(GL_LINES));
    EXPECT_EQ(prims[1].mode, GLenum(GL_LINE_STRIP));
    EXPECT_EQ(prims[1].vertices.size(), 3u);
    EXPECT_EQ(r.view.lineWidth(), 2.0f);
    // Until the sink is given a colour the view's stays.
    EXPECT_EQ(r.rec.count(GlRecorder::Color), 0);
    // Its two segments are pick lines of the name.
    ASSERT_EQ(r.view.picks().size(), 2u);
    EXPECT_EQ(r.view.picks()[1].id, 42);
    EXPECT_EQ(r.view.picks()[1].mode, GLDrawing::Line);

    // A translucent colour blends; a dot is a pick sphere; text becomes a
    // label with the name as its pick id.
    r.rec.clear();
    sink.setColor(QColor(255, 0, 0, 128));
    sink.point(1, 2, 3);
    EXPECT_EQ(r.rec.count(GlRecorder::Enable, GL_BLEND), 1);
    EXPECT_EQ(r.rec.count(GlRecorder::Disable, GL_BLEND), 1);
    EXPECT_EQ(r.rec.count(GlRecorder::Begin, GL_POINTS), 1);
    EXPECT_EQ(r.view.picks().back().mode, GLDrawing::Sphere);
    sink.text(0, 0, 0, QStringLiteral("12.5"), QFont());
    ASSERT_EQ(r.view.labels().size(), 1u);
    EXPECT_EQ(r.view.labels()[0].pickId, 42);
    EXPECT_EQ(r.view.labels()[0].color, QColor(255, 0, 0, 128));
    sink.popName();
    // The same image twice makes one texture.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    sink.image(0, 0, 0, 8, 8, image);
    sink.image(8, 0, 0, 8, 8, image);
    EXPECT_EQ(r.rec.count(GlRecorder::GenTexture), 1);
    EXPECT_EQ(r.rec.count(GlRecorder::Begin, GL_QUADS), 2);
    EXPECT_FALSE(r.view.texturingOn());
}
