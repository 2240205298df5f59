#include "bits/StandardBits.h"
#include "foundation/runtime/AppHooks.h"
#include "geometry/vertex/Vertex.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "relief/pattern/Pattern.h"
#include "stl/mesh/StlRotary.h"

#include <gtest/gtest.h>
#include <cmath>

using stl::StlFile;
using stl::StlShape;
namespace rotary = stl::rotary;

namespace {

using P = Point3d<double>;
constexpr double Pi = 3.141592653589793;

void add(StlShape& s, P a, P b, P c)
{
    StlFile::Facet f;
    f.corner1 = a;
    f.corner2 = b;
    f.corner3 = c;
    s.append(f);
}

// A flat panel one inch in front of the lathe axis (z = -1), facing away
// from it (normal -z): x from -w/2 to w/2, y from 0 to length.
StlShape panel(double w, double length)
{
    StlShape s;
    add(s, P(-w / 2, 0, -1), P(-w / 2, length, -1), P(w / 2, length, -1));
    add(s, P(-w / 2, 0, -1), P(w / 2, length, -1), P(w / 2, 0, -1));
    s.transform(TransformMatrix()); // box and unit normals
    return s;
}

// A box of the given radius reach (x from -r to r) and length along y,
// facing outwards, so only its size matters.
StlShape bar(double r, double length)
{
    StlShape s;
    add(s, P(-r, 0, 0), P(r, length, 0), P(r, 0, 0));
    s.transform(TransformMatrix());
    return s;
}

struct RotaryAnswers : stl::RotaryQuestions
{
    bool goOn = false;
    QStringList asked, refused;
    bool continueTooLarge(const QString& title, const QString& text) override
    {
        asked << title + '|' + text;
        return goOn;
    }
    void refuseTooLong(const QString& title, const QString& text) override { refused << title + '|' + text; }
};

} // namespace

TEST(StlRotary, GeometryOfTheRotaryBoard)
{
    EXPECT_DOUBLE_EQ(rotary::cylinderRadius(), 128 * 2.125001);
    EXPECT_EQ(rotary::columns(), 1710); // ceil(2 pi 272.000128) = ceil(1709.03)
    EXPECT_EQ(rotary::headMargin(), 76); // trunc(128 x 0.600002)
    EXPECT_EQ(rotary::tailMargin(), 51); // trunc(128 x 0.400002)
}

TEST(StlRotary, MessagesOfTheTwoChecks)
{
    EXPECT_EQ(rotary::tooLargeText(2.2),
              "The board diameter required to fit this shape (4.4 inches) is larger than is supported by the rotary "
              "jig (4.25 inches).\nIf you choose to ignore this warning the pattern will be clipped.\nDo you wish "
              "to continue?\n");
    EXPECT_EQ(rotary::tooLongText(13.000004),
              "The board length required to fit this shape (13 inches)\nis larger than is supported by the rotary "
              "jig (13 inches).\nCan't continue");
    EXPECT_EQ(rotary::tooLargeTitle(), "Radius Too Large");
    EXPECT_EQ(rotary::tooLongTitle(), "Too Long");
}

TEST(StlRotary, RadiusAndLengthLimits)
{
    struct Case
    {
        double radius, length;
        bool goOn;
        int asked, refused;
        bool board;
    } cases[] = {
        {2.125, 4, false, 0, 0, true},   // exactly the jig's radius passes
        {2.2, 4, false, 1, 0, false},    // asks; Cancel ends
        {2.2, 4, true, 1, 0, true},      // asks; Ignore goes on (clipped)
        {1, 12, true, 0, 1, false},      // 12 + 1.000004 inches is too long
        {1, 11.99, true, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.radius << " x " << c.length);
        StlShape s = bar(c.radius, c.length);
        RotaryAnswers a;
        a.goOn = c.goOn;
        auto board = s.makeRotaryProject(1.0, 0, 0, 0, nullptr, &a);
        EXPECT_EQ(a.asked.size(), c.asked);
        EXPECT_EQ(a.refused.size(), c.refused);
        EXPECT_EQ(board != nullptr, c.board);
    }
    // In millimetres: 2.125 inches are 53.975 model units.
    StlShape mm = bar(53.975, 100);
    RotaryAnswers a;
    EXPECT_NE(mm.makeRotaryProject(25.4, 0, 0, 0, nullptr, &a), nullptr);
    EXPECT_TRUE(a.asked.isEmpty());
}

TEST(StlRotary, OrientUndoesTheViewAnglesThenMovesInZ)
{
    StlShape s;
    add(s, P(0, 1, 0), P(1, 0, 0), P(0, 0, 1));
    s.transform(TransformMatrix());
    rotary::orient(s, 0.25, 90, 0);
    // The inverse of a +90 degree turn about x takes y to -z and z to y.
    EXPECT_TRUE(stl::eq(s.facets[0].corner1, P(0, 0, -0.75)));
    EXPECT_TRUE(stl::eq(s.facets[0].corner2, P(1, 0, 0.25)));
    EXPECT_TRUE(stl::eq(s.facets[0].corner3, P(0, 1, 0.25)));
}

// Each column's ray leaves the axis at angle theta towards
// (-sin theta, 0, -cos theta); on the plane z = -1 it meets the panel at
// distance 1 / cos theta when |tan theta| <= 1/2.
TEST(StlRotary, PanelUnrollsAcrossTheSeam)
{
    const StlShape s = panel(1.0, 1.0);
    const stl::RotaryRaster r = rotary::raster(s, 1.0, nullptr, nullptr);
    ASSERT_EQ(r.width, 1710);
    ASSERT_EQ(r.height, 128);
    const double R = 128 * 2.125001, fz = 16383 / R;
    double maxR = 0;
    int hits = 0;
    for (int k = 0; k < r.width; ++k) {
        double theta = (k + 0.5) / 1710 * 2 * Pi;
        if (theta > Pi)
            theta -= 2 * Pi;
        const bool hit = std::fabs(std::tan(theta)) <= 0.5 && std::fabs(theta) < Pi / 2;
        const double rad = 128 / std::cos(theta);
        if (hit) {
            ++hits;
            maxR = std::max(maxR, rad);
        }
        for (int j : {0, 64, 127}) {
            SCOPED_TRACE(testing::Message() << "column " << k << " row " << j);
            // Uncovered cells take the deepest hit: R - 128 / cos(pi / 1710)
            // = 272.000128 - 128.000216 = 143.99991, kept as 143.
            const int expected = hit ? int(fz * rad + 1) : 143;
            EXPECT_EQ(r.grid[size_t(j) * 1710 + size_t(k)], expected);
        }
    }
    // Columns on both sides of the seam: atan(1/2) = 0.4636 rad each way.
    EXPECT_EQ(hits, 2 * 126);
    EXPECT_NEAR(r.maxDepth, R - 128 / std::cos((0.5) / 1710 * 2 * Pi), 1e-9);
    EXPECT_NEAR(r.minDepth, R - maxR, 1e-9);
}

TEST(StlRotary, BoardHoldsOnePinnedRelief)
{
    const StlShape s = panel(1.0, 1.0);
    const stl::RotaryRaster r = rotary::raster(s, 1.0, nullptr, nullptr);
    auto board = rotary::makeBoard(r, "Vase");
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->rotary);
    EXPECT_EQ(board->name, "Vase");
    EXPECT_EQ(board->patternBit, bn8_long);
    EXPECT_EQ(board->faceWidth(TopFace), 1710);
    EXPECT_EQ(board->faceHeight(TopFace), 128 + 127);
    EXPECT_EQ(board->unitsPerInch, 128);
    ASSERT_EQ(board->nodes(TopFace).size(), 1);
    auto* c = static_cast<Carving*>(board->nodes(TopFace)[0]);
    Dim x, y, w, h;
    Vertex::dimensions(c->vertices(), &x, &y, &w, &h);
    EXPECT_NEAR(x.value(), 0, 1e-6);
    EXPECT_NEAR(y.value(), 76, 1e-6);
    EXPECT_NEAR(w.value(), 1710, 1e-6);
    EXPECT_NEAR(h.value(), 128, 1e-6);
    EXPECT_TRUE(c->isFlippedV());
    EXPECT_NEAR(c->cut->depth.value(), r.maxDepth, 1e-9);
    EXPECT_EQ(c->pattern.name, "Rotary");
    ASSERT_TRUE(c->pattern.data);
    EXPECT_FLOAT_EQ(c->pattern.data->rise, float((r.maxDepth - r.minDepth) / 128));
}

TEST(StlRotary, CancelAndEmptyMeshGiveNoBoard)
{
    struct Cancel : ProgressReporter
    {
        int total = 0, count = 0;
        void setTotal(int t) override { total = t; }
        void setCount(int c) override { count = c; }
        int getTotal() const override { return total; }
        int getCount() const override { return count; }
        bool wasCancelled() const override { return true; }
    } cancel;
    StlShape s = panel(1.0, 1.0);
    RotaryAnswers a;
    EXPECT_EQ(s.makeRotaryProject(1.0, 0, 0, 0, &cancel, &a), nullptr);
    EXPECT_EQ(cancel.total, 2); // two facets, one per step
    StlShape empty;
    EXPECT_EQ(empty.makeRotaryProject(1.0, 0, 0, 0, nullptr, &a), nullptr);
}
