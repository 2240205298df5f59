// Height maps as triangle strips, seen through the recorder: which columns
// and rows are sampled, where strips start and end around holes and with
// which winding, the normals, the cylinder, culling and abandoning.
#include "views/gl/GLDrawing.h"
#include "views/gl/GlRecorder.h"
#include "views/gl/Shader.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace {

using Prims = std::vector<GlRecorder::Primitive>;

std::set<float> coords(const Prims& prims, int axis)
{
    std::set<float> out;
    for (const auto& p : prims)
        for (const auto& v : p.vertices)
            out.insert(axis == 0 ? v.x : axis == 1 ? v.y : v.z);
    return out;
}

int triangles(const Prims& prims)
{
    int n = 0;
    for (const auto& p : prims)
        n += std::max(0, int(p.vertices.size()) - 2);
    return n;
}

struct Drawn
{
    GlRecorder rec;
    GLDrawing view{&rec};
    bool draw(const std::vector<short>& map, int w, int h, int step, float zScale = 1.0f, bool cull = false)
    {
        return view.drawSurface(map.data(), w, h, 2, zScale, 0, step, step, nullptr, false, false, cull);
    }
};

} // namespace

TEST(Surface, SamplesEveryStepAndTheLastBandOnlyWhenTheStepFits)
{
    struct Case
    {
        int size;
        std::set<float> sampled;
        int bands;
    };
    for (const Case& c : {Case{10, {0, 3, 6, 9}, 3}, Case{9, {0, 3, 6}, 2}, Case{4, {0, 3}, 1}}) {
        Drawn d;
        const std::vector<short> flat(size_t(c.size) * c.size, 7);
        EXPECT_TRUE(d.draw(flat, c.size, c.size, 3));
        const Prims prims = d.rec.primitives();
        EXPECT_EQ(coords(prims, 0), c.sampled) << c.size;
        EXPECT_EQ(coords(prims, 1), c.sampled) << c.size;
        ASSERT_EQ(int(prims.size()), c.bands) << c.size;
        for (const auto& p : prims) {
            EXPECT_EQ(p.mode, GLenum(GL_TRIANGLE_STRIP));
            EXPECT_EQ(p.frontFace, GLenum(GL_CCW));
            EXPECT_EQ(p.vertices.size(), 2 * c.sampled.size());
        }
    }
}

TEST(Surface, StripsAroundHolesKeepTheirWinding)
{
    // Two rows (step 1): the first row F, the second G; 0 is a hole.
    struct Case
    {
        const char* what;
        std::vector<short> F, G;
        // Per strip: its winding and its vertices as (column, row).
        std::vector<std::pair<GLenum, std::vector<std::pair<int, int>>>> strips;
    };
    const std::vector<Case> cases = {
        {"a lone column draws no triangle", {0, 5, 0}, {0, 5, 0}, {{GL_CCW, {{1, 0}, {1, 1}}}}},
        {"two columns draw two triangles", {0, 5, 5, 0}, {0, 5, 5, 0}, {{GL_CCW, {{1, 0}, {1, 1}, {2, 0}, {2, 1}}}}},
        {"a first-row vertex starts a clockwise strip",
         {5, 5, 5},
         {0, 5, 5},
         {{GL_CW, {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}}}},
        {"a second-row vertex starts one too", {0, 5}, {5, 5}, {{GL_CW, {{0, 1}, {1, 0}, {1, 1}}}}},
        {"a strip ends on the one valid vertex",
         {5, 5, 5},
         {5, 5, 0},
         {{GL_CCW, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}}}}},
        {"a hole splits the row into two strips",
         {5, 5, 0, 5, 5},
         {5, 5, 0, 5, 5},
         {{GL_CCW, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}}, {GL_CCW, {{3, 0}, {3, 1}, {4, 0}, {4, 1}}}}},
        {"only holes draw nothing", {0, 0}, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        Drawn d;
        const int w = int(c.F.size());
        std::vector<short> map = c.F;
        map.insert(map.end(), c.G.begin(), c.G.end());
        EXPECT_TRUE(d.draw(map, w, 2, 1)) << c.what;
        const Prims prims = d.rec.primitives();
        ASSERT_EQ(prims.size(), c.strips.size()) << c.what;
        for (size_t i = 0; i < prims.size(); ++i) {
            EXPECT_EQ(prims[i].frontFace, c.strips[i].first) << c.what;
            std::vector<std::pair<int, int>> got;
            for (const auto& v : prims[i].vertices)
                got.emplace_back(int(v.x), int(v.y));
            EXPECT_EQ(got, c.strips[i].second) << c.what;
        }
    }
    // Two columns in two rows are exactly two triangles.
    Drawn d;
    d.draw({0, 5, 5, 0, 0, 5, 5, 0}, 4, 2, 1);
    EXPECT_EQ(triangles(d.rec.primitives()), 2);
}

TEST(Surface, NormalsFollowTheSlopeScaledByTheZoom)
{
    struct Case
    {
        const char* what;
        int (*height)(int x, int y);
        Point3d<float> normal; // unit, before the zoom
    };
    const float r = float(std::sqrt(0.5));
    const std::vector<Case> cases = {
        {"flat", [](int, int) { return 10; }, {0, 0, 1}},
        {"rising with x", [](int x, int) { return 10 + x; }, {-r, 0, r}},
        {"rising with the row", [](int, int y) { return 10 + y; }, {0, -r, r}},
    };
    for (const Case& c : cases) {
        Drawn d;
        d.view.setZoomScale(2.0f);
        std::vector<short> map(36);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                map[size_t(y * 6 + x)] = short(c.height(x, y));
        d.draw(map, 6, 6, 1);
        int checked = 0;
        for (const auto& p : d.rec.primitives())
            for (size_t i = 0; i < p.vertices.size(); ++i) {
                const auto& v = p.vertices[i];
                if (v.x < 1 || v.x > 4 || v.y < 1 || v.y > 4)
                    continue; // inside only: the edges see fewer neighbours
                EXPECT_NEAR(p.normals[i].x, 2 * c.normal.x, 1e-5) << c.what;
                EXPECT_NEAR(p.normals[i].y, 2 * c.normal.y, 1e-5) << c.what;
                EXPECT_NEAR(p.normals[i].z, 2 * c.normal.z, 1e-5) << c.what;
                ++checked;
            }
        EXPECT_GT(checked, 10) << c.what;
    }

    // calcNormals itself: a hole, and a sample whose neighbours are all
    // holes, face down.
    GlRecorder rec;
    GLDrawing view(&rec);
    const short before[3] = {0, 0, 0}, row[3] = {0, 4, 0}, after[3] = {0, 0, 0};
    Point3d<float> out[3];
    view.calcNormals(out, before, row, after, 3, 0, 3, 1.0f, 1, 0);
    for (const auto& n : out)
        EXPECT_EQ(n, Point3d<float>(0, 0, -1));
}

TEST(Surface, EachStripIsOneArrayDraw)
{
    Drawn d;
    const std::vector<short> flat(16, 3);
    d.draw(flat, 4, 4, 1);
    // Three bands of one strip each, 8 vertices, each with its normal.
    EXPECT_EQ(d.rec.count(GlRecorder::DrawArrays), 3);
    EXPECT_EQ(d.rec.count(GlRecorder::DrawArrays, GL_TRIANGLE_STRIP), 3);
    EXPECT_EQ(d.rec.count(GlRecorder::Normal), 24);
    EXPECT_EQ(d.rec.count(GlRecorder::Vertex), 24);
}

TEST(Surface, TheCylinderClosesAndFacesOutward)
{
    GlRecorder rec;
    GLDrawing view(&rec);
    const int w = 10, h = 4;
    const std::vector<short> flat(size_t(w) * h, 16);
    const float zScale = -1.0f / 16; // depths in 1/16 cell: one cell inward
    EXPECT_TRUE(view.drawRadialSurface(flat.data(), w, h, 2, zScale, -1, 3, 3, nullptr, false, false, true));
    const Prims prims = rec.primitives();
    ASSERT_FALSE(prims.empty());
    const double rho = w / (2 * M_PI) - 1;
    std::vector<int> columns;
    for (size_t i = 0; i < prims[0].vertices.size(); i += 2) {
        const auto& v = prims[0].vertices[i];
        const double t = std::atan2(w / 2.0 - v.x, -double(v.z));
        columns.push_back(int(std::lround((t < -1e-6 ? t + 2 * M_PI : t) * w / (2 * M_PI))) % w);
        EXPECT_NEAR(std::hypot(w / 2.0 - v.x, double(v.z)), rho, 1e-5);
        // Outward: along the position's direction from the axis.
        const auto& n = prims[0].normals[i];
        EXPECT_NEAR(n.x, (v.x - w / 2.0) / rho, 1e-5) << columns.back();
        EXPECT_NEAR(n.z, v.z / rho, 1e-5) << columns.back();
    }
    EXPECT_EQ(columns, (std::vector<int>{0, 3, 6, 9, 0}));
    // Texture coordinates go by sampled column: the closing one reaches 1.2.
    view.enableTexture(true);
    GLDrawing::Texture t{5, QImage()};
    rec.clear();
    view.drawRadialSurface(flat.data(), w, h, 2, zScale, -1, 3, 3, &t, false, false, false);
    EXPECT_NEAR(rec.primitives()[0].texCoords.back()[0], 1.2f, 1e-6);
}

TEST(Surface, CullingDrawsOnlyWhatTheViewportShows)
{
    Drawn d;
    d.view.setViewport(100, 100);
    d.view.setProjection(glm4::ortho(-50, 50, -50, 50, -5000, 5000));
    const std::vector<short> flat(size_t(1000) * 1000, 1);
    // The grid's point (450, 450) at the viewport's centre.
    d.view.loadMatrix(glm4::translation(-450, -450, 0));
    d.view.recordDrawingMatrix();
    d.draw(flat, 1000, 1000, 3, 1.0f, true);
    std::set<float> xs = coords(d.rec.primitives(), 0), ys = coords(d.rec.primitives(), 1);
    // (The range is truncated: rounding may put its start a cell lower.)
    EXPECT_GE(*xs.begin(), 399.0f);
    EXPECT_LE(*xs.begin(), 400.0f);
    EXPECT_LE(*xs.rbegin(), 500.0f);
    EXPECT_GE(*xs.rbegin(), 497.0f);
    // The first drawn strip is the first visible row.
    EXPECT_GE(*ys.begin(), 399.0f);
    EXPECT_LE(*ys.begin(), 400.0f);
    EXPECT_EQ(int(xs.size()), 34);
    // All of a small grid in view: the whole of it.
    Drawn all;
    all.view.setViewport(100, 100);
    all.view.setProjection(glm4::ortho(-50, 50, -50, 50, -5000, 5000));
    all.view.loadMatrix(glm4::translation(-5, -5, 0));
    all.view.recordDrawingMatrix();
    all.draw(std::vector<short>(100, 1), 10, 10, 3, 1.0f, true);
    EXPECT_EQ(coords(all.rec.primitives(), 0), (std::set<float>{0, 3, 6, 9}));
    // Looking along the plane: nothing is found, the whole grid is drawn.
    int fc, ec, fr, er;
    all.view.loadMatrix(glm4::rotation(90, 1, 0, 0));
    all.view.recordDrawingMatrix();
    all.view.visibleRange(10, 10, fc, ec, fr, er);
    EXPECT_EQ(fc, 0);
    EXPECT_EQ(ec, 10);
}

namespace {
// Stops after a number of rows, as a repaint request would.
class StoppingView : public GLDrawing
{
public:
    using GLDrawing::GLDrawing;
    int rowsLeft = 1;
    int asked = 0;

protected:
    bool betweenRows(bool cancellable, bool) override
    {
        ++asked;
        return !cancellable || --rowsLeft > 0;
    }
};
} // namespace

TEST(Surface, AnAbandonedDrawStopsAtTheEndOfARowAndTearsTheShaderDown)
{
    GlRecorder rec;
    StoppingView view(&rec);
    view.configureLithopaneShader(0.5);
    const std::vector<short> flat(100, 2);
    EXPECT_FALSE(view.drawSurface(flat.data(), 10, 10, 2, 1.0f, 0, 3, 3, nullptr, true, true, false));
    EXPECT_EQ(rec.primitives().size(), 1u); // one band, then stopped
    EXPECT_EQ(view.asked, 1);
    EXPECT_EQ(rec.calls().back().op, GlRecorder::UseProgram);
    EXPECT_EQ(rec.calls().back().a, 0u);
    // Not cancellable: goes on.
    rec.clear();
    view.rowsLeft = 1;
    EXPECT_TRUE(view.drawSurface(flat.data(), 10, 10, 2, 1.0f, 0, 3, 3, nullptr, false, true, false));
    EXPECT_EQ(rec.primitives().size(), 3u);
}

TEST(Surface, TexturedSurfacesBindOnceAndSwitchTexturingBackOff)
{
    Drawn d;
    GLDrawing::Texture t{9, QImage()};
    const std::vector<short> flat(16, 1);
    // Without the view's texture flag the texture is not used.
    d.view.drawSurface(flat.data(), 4, 4, 2, 1.0f, 0, 1, 1, &t, false, false, false);
    EXPECT_EQ(d.rec.count(GlRecorder::TexCoord), 0);
    d.rec.clear();
    d.view.enableTexture(true);
    d.view.drawSurface(flat.data(), 4, 4, 2, 1.0f, 0, 1, 1, &t, false, false, false);
    EXPECT_EQ(d.rec.count(GlRecorder::BindTexture), 1);
    EXPECT_EQ(d.rec.count(GlRecorder::TexCoord), d.rec.count(GlRecorder::Vertex));
    const auto first = d.rec.primitives().front();
    EXPECT_FLOAT_EQ(first.texCoords[1][1], 0.25f); // t advances a step per row
    EXPECT_FLOAT_EQ(first.texCoords[2][0], 0.25f); // s a step per column
    d.view.endDraw();
    EXPECT_FALSE(d.view.texturingOn());
    EXPECT_TRUE(d.view.lightingOn());
}

TEST(Surface, SmallHelpers)
{
    short out[4] = {-1, -1, -1, -1};
    const unsigned char bytes[8] = {1, 2, 3, 4, 250, 251, 252, 253};
    GLDrawing::copyRow(out, bytes, 4, 1, 1);
    EXPECT_EQ(out[0], 250);
    EXPECT_EQ(out[3], 253);
    short untouched[2] = {7, 7};
    GLDrawing::copyRow(untouched, bytes, 2, 2, 0); // other sizes copy nothing
    EXPECT_EQ(untouched[0], 7);

    GlRecorder rec;
    GLDrawing view(&rec);
    view.setViewport(100, 100);
    view.setProjection(glm4::ortho(0, 100, 0, 100, -1, 1));
    view.recordDrawingMatrix();
    float wx = -1, wy = -1;
    EXPECT_FLOAT_EQ(view.cull(10, 50, 5, &wx, &wy), 10); // visible at once
    EXPECT_FLOAT_EQ(wx, 10);
    // From outside toward inside: the first visible x within half a unit.
    EXPECT_NEAR(view.cull(-40, 50, 5, &wx, &wy), 0, 0.5);
}
