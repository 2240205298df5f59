// Pattern trajectories: the editing board, bundles, placement along open
// and closed paths at the spacing rules, dragging, the combined pattern and
// the record.
#include "modifiers/common/ModifiersStartup.h"
#include "modifiers/trajectory/PathFunctions.h"
#include "modifiers/trajectory/PatternTrajectory.h"

#include "bits/StandardBits.h"
#include "curves/path/SmPath.h"
#include "foundation/io/Fio.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/cut/Cut.h"
#include "relief/paths/PointPath.h"
#include "relief/vector/SplineData.h"
#include "tests/common/Fixture.h"
#include "tests/common/StreamTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace TrajectoryPath;

namespace {

Pattern block(int w, int h, uint16_t value = 1000)
{
    std::vector<uint16_t> cells(size_t(w) * size_t(h), value);
    Pattern p(QStringLiteral("leaf"), w, h, cells.data());
    p.detach()->conform = false;
    return p;
}

struct Owner
{
    Owner()
    {
        initStandardBits();
        initModifiers();
    }
    // An open line `length` cells long, or a closed square of that
    // perimeter.
    Carving* path(double length, bool closed)
    {
        if (!closed)
            return testoutline::polyline(&board, TopFace, {{100, 100}, {100 + length, 100}});
        const double s = length / 4;
        return testoutline::polyline(&board, TopFace, {{100, 100}, {100 + s, 100}, {100 + s, 100 + s}, {100, 100 + s}},
                                     true);
    }
    Board board{128, 1200, 800, 64, Inches, QStringLiteral("owner")};
};

// A hidden pattern carving on the editing board, made a bundle.
PatternBundle* bundle(PatternTrajectory& t, int w = 20, int h = 10)
{
    auto* c = new Carving(t.board, TopFace, block(w, h), Dim(5), Dim(5), Dim(w), Dim(h), Dim(0));
    c->hide(true, false);
    return t.addBundle(c);
}

// The path length at which each placement of the bundle lies, in cells.
std::vector<double> positions(PatternTrajectory& t, const PatternBundle* b, SmPath* along = nullptr)
{
    SmPath* P = along ? along : t.pathCarving->getSmPath();
    std::vector<double> out;
    for (const SplineData* s : b->placements) {
        const QelMath::Vector3d at = s->transform().translation();
        out.push_back(arcLengthBetween(P, 0, closestIndex(P, at.x, at.y)));
    }
    return out;
}

void expectPositions(const std::vector<double>& got, std::initializer_list<double> want)
{
    ASSERT_EQ(got.size(), want.size());
    size_t i = 0;
    for (double w : want)
        EXPECT_NEAR(got[i++], w, 1.01) << "copy " << i - 1;
}

} // namespace

TEST(PatternTrajectory, TheEditingBoardHoldsTheOwnersOutlineInItsMiddle)
{
    Owner o;
    Carving* small = testoutline::polyline(&o.board, TopFace, {{10, 10}, {50, 10}, {50, 40}}, true);
    PatternTrajectory a(small);
    EXPECT_EQ(a.board->faceWidth(TopFace), 128);
    EXPECT_EQ(a.board->faceHeight(TopFace), 128);
    EXPECT_EQ(a.board->faceThickness(TopFace), 64);
    EXPECT_TRUE(a.board->trajectoryBoard);
    EXPECT_TRUE(a.dirty);
    EXPECT_EQ(a.pattern.data, nullptr);

    Carving* big = testoutline::polyline(&o.board, TopFace, {{300, 200}, {400, 200}, {400, 260}}, true);
    PatternTrajectory t(big);
    EXPECT_EQ(t.board->faceWidth(TopFace), 220);
    EXPECT_EQ(t.board->faceHeight(TopFace), 140);
    ASSERT_NE(t.pathCarving, nullptr);
    EXPECT_EQ(t.pathCarving->name(), PatternTrajectory::TRAJECTORY_NAME);
    EXPECT_FALSE(t.pathCarving->selectable);
    EXPECT_EQ(t.pathCarving->trajectory, nullptr);
    EXPECT_EQ(t.owner, big);
    int x = 0, y = 0, w = 0, h = 0;
    t.pathCarving->dimensions(&x, &y, &w, &h);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 60);
    // The editing board starts without history.
    EXPECT_FALSE(t.board->undoStack()->canUndo());
}

TEST(PatternTrajectory, BundlesFollowTheirCarvings)
{
    Owner o;
    Carving* line = o.path(300, false);
    PatternTrajectory t(line);
    PatternBundle* b = bundle(t, 20, 10);
    EXPECT_EQ(b->width, 20);
    EXPECT_EQ(b->height, 10);
    EXPECT_EQ(b->count, 1);
    EXPECT_TRUE(b->offsetFirst);
    EXPECT_EQ(t.getBundle(b->carving), b);
    EXPECT_EQ(t.getBundle(t.pathCarving), nullptr);
    EXPECT_EQ(t.getBundle(line), nullptr);
    EXPECT_EQ(t.getBundle(nullptr), nullptr);
    ASSERT_NE(b->outline, nullptr);
    EXPECT_GT(b->outline->splines()->count(), 0);

    // Two islands give two closed outlines.
    std::vector<uint16_t> cells(12 * 4, 0);
    for (int y = 0; y < 4; ++y) {
        cells[size_t(y) * 12 + 1] = cells[size_t(y) * 12 + 2] = 5;
        cells[size_t(y) * 12 + 8] = cells[size_t(y) * 12 + 9] = 5;
    }
    std::unique_ptr<SplineData> islands(PatternTrajectory::outlineSplines(Pattern(QStringLiteral("two"), 12, 4, cells.data())));
    const PointPath::Polylines lines = PointPath::initPoints(islands.get());
    EXPECT_EQ(lines.size(), 2);
    std::unique_ptr<SplineData> none(PatternTrajectory::outlineSplines(Pattern()));
    EXPECT_EQ(none->splines()->count(), 0);

    EXPECT_TRUE(t.removeBundle(b));
    EXPECT_FALSE(t.removeBundle(b));
    EXPECT_TRUE(t.bundles.empty());
}

TEST(PatternTrajectory, ARenderOfTheEditingBoardFindsBundlesTheirCarvingsLeft)
{
    Owner o;
    PatternTrajectory t(o.path(300, false));
    PatternBundle* b = bundle(t, 20, 10);
    Carving* c = b->carving;
    t.board->synchronousRender = true;
    t.update(false);
    ASSERT_FALSE(t.dirty);
    ASSERT_EQ(PatternTrajectory::ofBoard(t.board), &t);
    EXPECT_EQ(PatternTrajectory::ofBoard(&o.board), nullptr);
    t.board->render();
    EXPECT_FALSE(t.dirty) << "carvings as their bundles";

    // Each way a carving and its bundle can part makes the next render of
    // the board, as its editor drew it, mark the trajectory dirty; a forced
    // render draws the board and checks nothing. Placed anew, the bundle
    // follows its carving again.
    const struct
    {
        const char* what;
        std::function<void()> part;
    } cases[] = {
        {"carving turned", [&] { c->setAngle(c->angle + 90); }},
        {"carving flipped across", [&] { c->hFlip(!c->hFlipped); }},
        {"carving flipped up", [&] { c->vFlip(!c->vFlipped); }},
        {"bundle wider", [&] { b->width += b->width < 0 ? -1 : 1; }},
        {"bundle lower", [&] { b->height += b->height < 0 ? 1 : -1; }},
        {"bundle without pattern", [&] { b->pattern = Pattern(); }},
    };
    const Pattern leaf = b->pattern;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        k.part();
        t.board->forceRender = true;
        t.board->render();
        EXPECT_FALSE(t.dirty);
        t.board->render();
        EXPECT_TRUE(t.dirty);
        b->pattern = leaf;
        t.update(false);
        ASSERT_FALSE(t.dirty);
        t.board->render();
        EXPECT_FALSE(t.dirty);
    }

    // A renewed trajectory answers for its new board, and the old one is
    // forgotten with it.
    Board* before = t.board;
    t.dirty = true;
    t.renew();
    EXPECT_NE(t.board, before);
    EXPECT_EQ(PatternTrajectory::ofBoard(t.board), &t);
    EXPECT_EQ(PatternTrajectory::ofBoard(before), nullptr);
}

TEST(PatternTrajectory, CountAndSpacingRules)
{
    struct Case
    {
        const char* what;
        bool closed;
        double length;
        int count;          // as entered or stored
        double spacing;     // cells; entered when fixed
        bool fixed;
        bool centered;
        double indent;      // cells
        int width;          // bundle carving width
        std::initializer_list<double> at; // path lengths of the copies
        int countAfter;
        double spacingAfter; // cells
    } cases[] = {
        {"count 4, closed 400", true, 400, 4, 0, false, false, 0, 20, {0, 100, 200, 300}, 4, 100},
        {"count 4, open 300", false, 300, 4, 0, false, false, 0, 20, {0, 100, 200, 300}, 4, 100},
        {"count 1 at the indent", false, 300, 1, 0, false, false, 50, 20, {50}, 1, 250},
        {"spacing beyond the end, open", false, 300, 1, 400, true, false, 0, 20, {0, 300}, 2, 400},
        {"spacing beyond the end, closed", true, 400, 1, 500, true, false, 0, 20, {0}, 1, 500},
        {"as many as fit", false, 350, 1, 100, true, false, 0, 20, {0, 100, 200, 300}, 4, 100},
        {"a stored count limits", false, 350, 2, 100, true, false, 0, 50, {0, 100}, 2, 100},
        {"centred, spacing entered", false, 500, 3, 100, true, true, 80, 20, {150, 250, 350}, 3, 100},
        {"centred, count entered", false, 500, 3, 0, false, true, 80, 20, {0, 250, 500}, 3, 250},
        {"indent beyond the end", false, 300, 1, 0, false, false, 900, 20, {300}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owner o;
        PatternTrajectory t(o.path(c.length, c.closed));
        PatternBundle* b = bundle(t, c.width, 10);
        const double u = t.board->upm;
        b->count = c.count;
        b->spacingFixed = c.fixed ? 1 : 0;
        b->spacing = c.spacing / u;
        b->centered = c.centered;
        b->tangentOffset = c.indent / u;
        t.update(false);
        EXPECT_FALSE(t.dirty);
        expectPositions(positions(t, b), c.at);
        EXPECT_EQ(b->count, c.countAfter);
        EXPECT_NEAR(b->spacing * u, c.spacingAfter, 1.01);
        EXPECT_TRUE(t.warning().isEmpty());

        // A drag places one copy at the indent, centred or not, and keeps
        // the count and spacing.
        const int count = b->count;
        const double spacing = b->spacing;
        t.dirty = true;
        t.update(true);
        ASSERT_EQ(b->placements.size(), 1u);
        const std::vector<double> one = positions(t, b);
        EXPECT_NEAR(one[0], std::min(c.indent, c.length), 1.01);
        EXPECT_EQ(b->count, count);
        EXPECT_EQ(b->spacing, spacing);
    }
}

TEST(PatternTrajectory, CopiesAlongACircleAtCountAndSpacing)
{
    // A circle of radius 100 round (300, 300): about 628 cells round.
    Owner o;
    auto* circle = new Carving(&o.board, TopFace, Carving::Circle);
    circle->addVertex(Dim(300), Dim(300), Vertex::VCenter, Vertex::FLine, Vertex::ICorner, nullptr);
    circle->addVertex(Dim(400), Dim(300), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    circle->addVertex(Dim(300), Dim(400), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    PatternTrajectory t(circle);
    SmPath* P = t.pathCarving->getSmPath();
    ASSERT_TRUE(P && isClosed(P));
    const double L = arcLengthBetween(P, 0, P->sampleCount() - 1);
    EXPECT_NEAR(L, 2 * M_PI * 100, 3);
    // The circle's centre on the editing board: the middle of its samples.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (long i = 0; i < P->sampleCount(); ++i) {
        double x = 0, y = 0;
        P->getPoint(i, x, y);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    const QelMath::Point2d centre((minX + maxX) / 2, (minY + maxY) / 2);
    const double u = t.board->upm;

    PatternBundle* b = bundle(t);
    // Four copies share the closed path evenly.
    b->count = 4;
    t.update(false);
    expectPositions(positions(t, b), {0, L / 4, L / 2, 3 * L / 4});
    EXPECT_NEAR(b->spacing * u, L / 4, 1e-9);
    for (const SplineData* s : b->placements) {
        const QelMath::Vector3d at = s->transform().translation();
        EXPECT_NEAR(std::hypot(at.x - centre.x, at.y - centre.y), 100, 1.0);
    }
    // A spacing of 100 cells fits six copies round a closed path (a
    // seventh would lie on the first).
    b->count = 1;
    b->spacingFixed = 1;
    b->spacing = 100 / u;
    t.dirty = true;
    t.update(false);
    EXPECT_EQ(b->count, 6);
    expectPositions(positions(t, b), {0, 100, 200, 300, 400, 500});
}

TEST(PatternTrajectory, ADerivedCountLimitsLaterUpdates)
{
    Owner o;
    Carving* line = o.path(350, false);
    PatternTrajectory t(line);
    PatternBundle* b = bundle(t);
    b->spacingFixed = 1;
    b->spacing = 100.0 / t.board->upm;
    t.update(false);
    EXPECT_EQ(b->count, 4);
    // A longer path still gets at most four copies.
    t.pathCarving->vertices()[1]->move(Dim(100 + 200 + 350), Dim(100), nullptr);
    t.pathCarving->setDirty();
    t.dirty = true;
    t.update(false);
    EXPECT_EQ(b->placements.size(), 4u);
}

TEST(PatternTrajectory, OffsetsPlaceCopiesBesideThePath)
{
    Owner o;
    PatternTrajectory t(o.path(300, false));
    PatternBundle* b = bundle(t);
    b->count = 4;
    const double u = t.board->upm;
    SmPath* P = t.pathCarving->getSmPath();

    auto at = [&](size_t i) {
        const QelMath::Vector3d v = b->placements.at(i)->transform().translation();
        return QelMath::Point2d(v.x, v.y);
    };
    double x0 = 0, y0 = 0;
    P->getPoint(0, x0, y0);
    const QelMath::Vector2d n0 = normal(P, 0);

    // No offset: on the path, whatever offsetFirst says.
    t.update(false);
    EXPECT_NEAR(at(0).x, x0, 1e-9);
    EXPECT_NEAR(at(0).y, y0, 1e-9);

    // Pushed along each copy's normal.
    b->normalOffset = 10 / u;
    b->offsetFirst = false;
    t.dirty = true;
    t.update(false);
    EXPECT_NEAR(at(0).x, x0 + 10 * n0.x, 1e-9);
    EXPECT_NEAR(at(0).y, y0 + 10 * n0.y, 1e-9);

    // On the offset path: the copies lie on it, the spacing measured
    // along it.
    b->offsetFirst = true;
    t.dirty = true;
    t.update(false);
    std::unique_ptr<SmPath> Q(t.getOffset(P, 10));
    ASSERT_NE(Q, nullptr);
    double qx = 0, qy = 0;
    Q->getPoint(0, qx, qy);
    EXPECT_NEAR(qx, x0 + 10 * n0.x, 1.0);
    EXPECT_NEAR(qy, y0 + 10 * n0.y, 1.0);
    EXPECT_NEAR(at(0).x, qx, 1e-9);
    EXPECT_NEAR(at(0).y, qy, 1e-9);
    // The length counts as many samples of the offset path as the path
    // itself has.
    const double L = arcLengthBetween(Q.get(), 0, P->sampleCount() - 1);
    EXPECT_NEAR(b->spacing * u, L / 3, 1e-9);
    // The sign picks the side.
    std::unique_ptr<SmPath> other(t.getOffset(P, -10));
    ASSERT_NE(other, nullptr);
    double ox = 0, oy = 0;
    other->getPoint(0, ox, oy);
    EXPECT_NEAR(ox, x0 - 10 * n0.x, 1.0);
    EXPECT_NEAR(oy, y0 - 10 * n0.y, 1.0);
}

TEST(PatternTrajectory, WithoutAMatchingOffsetPathCopiesArePushedAlongTheirNormals)
{
    // A closed path's offset starts elsewhere than beside its first
    // sample, so it is not taken.
    Owner o;
    PatternTrajectory t(o.path(400, true));
    PatternBundle* b = bundle(t);
    b->normalOffset = 10.0 / t.board->upm;
    SmPath* P = t.pathCarving->getSmPath();
    const bool side = t.offsetSide;
    EXPECT_EQ(t.getOffset(P, 10), nullptr);
    EXPECT_EQ(t.offsetSide, !side);
    t.update(false);
    ASSERT_EQ(b->placements.size(), 1u);
    double x0 = 0, y0 = 0;
    P->getPoint(0, x0, y0);
    const QelMath::Vector2d n0 = normal(P, 0);
    const QelMath::Vector3d v = b->placements[0]->transform().translation();
    EXPECT_NEAR(v.x, x0 + 10 * n0.x, 1e-9);
    EXPECT_NEAR(v.y, y0 + 10 * n0.y, 1e-9);
}

TEST(PatternTrajectory, AFlippedBundleCarvingMirrorsItsCopies)
{
    Owner o;
    PatternTrajectory t(o.path(300, false));
    PatternBundle* b = bundle(t, 20, 10);
    b->carving->hFlip(true);
    b->carving->setAngle(30);
    t.update(false);
    EXPECT_EQ(b->angle, 30);
    EXPECT_LT(b->width, 0);
    EXPECT_GT(b->height, 0);
    ASSERT_EQ(b->placements.size(), 1u);
    // The base outline is centred on the origin before it is placed.
    const QelMath::Rect2d box = b->placements[0]->getBoundingBox();
    const QelMath::Vector3d at = b->placements[0]->transform().translation();
    EXPECT_NEAR(box.center().x, at.x, 1.0);
    EXPECT_NEAR(box.center().y, at.y, 1.0);
}

TEST(PatternTrajectory, SpacingZeroAndAPathWithoutSamplesPlaceNothing)
{
    Owner o;
    PatternTrajectory t(o.path(300, false));
    PatternBundle* b = bundle(t);
    b->spacingFixed = 1;
    b->spacing = 0;
    t.update(false);
    EXPECT_TRUE(b->placements.empty());
    EXPECT_EQ(t.warning(), QStringLiteral("Pattern trajectory: the spacing is 0; no copies are placed"));

    // An owner without outline points gives a path without samples.
    PatternTrajectory bare(new Carving(&o.board, TopFace, Carving::VectorOutline));
    PatternBundle* c = bundle(bare);
    bare.update(false);
    EXPECT_TRUE(c->placements.empty());
    EXPECT_EQ(bare.warning(), QStringLiteral("Pattern trajectory: the path has no samples; no copies are placed"));
    EXPECT_FALSE(bare.moveBundle(c, 10, 10));
}

TEST(PatternTrajectory, DraggingSetsIndentAndOffset)
{
    Owner o;
    PatternTrajectory t(o.path(300, false));
    PatternBundle* b = bundle(t);
    b->offsetFirst = false;
    const double u = t.board->upm;
    double x0 = 0, y0 = 0;
    t.pathCarving->getSmPath()->getPoint(0, x0, y0);

    ASSERT_TRUE(t.moveBundle(b, int(x0) + 120, int(y0) + 15));
    EXPECT_TRUE(t.dirty);
    EXPECT_NEAR(b->tangentOffset * u, 120, 1.01);
    const double below = b->normalOffset * u;
    EXPECT_NEAR(std::fabs(below), 15, 1e-9);
    t.moveBundle(b, int(x0) + 120, int(y0) - 15);
    EXPECT_NEAR(b->normalOffset * u, -below, 1e-9);
    // Beyond the end: the full length.
    t.moveBundle(b, int(x0) + 900, int(y0));
    EXPECT_NEAR(b->tangentOffset * u, 300, 1e-9);
    EXPECT_EQ(b->normalOffset, 0);
}

TEST(PatternTrajectory, ACopyRebuildsItsBoardFromTheOwner)
{
    Owner o;
    Carving* line = o.path(300, false);
    PatternTrajectory t(line);
    PatternBundle* b = bundle(t, 20, 10);
    b->carving->vFlip(true);
    b->carving->cut->setDepth(Dim(9));
    b->count = 3;
    b->hTilt = 15;
    t.update(false);
    ASSERT_LT(b->height, 0);
    t.offsetSide = true;

    PatternTrajectory copy(t);
    EXPECT_EQ(copy.owner, line);
    EXPECT_TRUE(copy.offsetSide);
    EXPECT_TRUE(copy.dirty);
    ASSERT_EQ(copy.bundles.size(), 1u);
    PatternBundle* c = copy.bundles[0].get();
    ASSERT_NE(c->carving, nullptr);
    EXPECT_EQ(c->carving->board(), copy.board);
    EXPECT_TRUE(c->carving->isHidden());
    EXPECT_TRUE(c->placements.empty());
    EXPECT_EQ(c->count, 3);
    EXPECT_EQ(c->hTilt, 15);
    EXPECT_EQ(c->carving->cut->depth, Dim(9));
    // The new carving measures |width| x |height| with the flips the signs
    // stand for.
    int w = 0, h = 0;
    c->carving->dimensions(nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    EXPECT_FALSE(c->carving->hFlipped);
    EXPECT_TRUE(c->carving->vFlipped);
    EXPECT_FALSE(copy.board->undoStack()->canUndo());
    copy.update(false);
    EXPECT_EQ(c->height, -10);
    EXPECT_EQ(c->placements.size(), 3u);
}

TEST(PatternTrajectory, AFullPreviewBuildsTheCombinedPattern)
{
    Owner o;
    Carving* line = o.path(300, false);
    // The path carving is a copy of the owner, cut and all: without a depth
    // it carves nothing of its own into the combined relief.
    line->cut->setDepth(Dim(0));
    PatternTrajectory t(line);
    PatternBundle* b = bundle(t, 20, 10);
    b->carving->cut->setDepth(Dim(12.7));
    b->carving->setFeather(0); // new reliefs feather their edges by default
    const int events = t.board->undoStack()->eventCount();
    b->count = 3;
    t.genPreview(true);
    EXPECT_FALSE(t.dirty);
    ASSERT_TRUE(t.pattern.data && t.pattern.data->heights);
    EXPECT_EQ(t.pattern.name, PatternTrajectory::TRAJECTORY_NAME);
    EXPECT_EQ(t.maxDepth, 12);
    // Three copies 150 cells apart along a horizontal line: the relief spans
    // the line and the copies' height.
    EXPECT_NEAR(t.pattern.data->w, 300 + 20, 3);
    EXPECT_NEAR(t.pattern.data->h, 10, 2);
    // It lies where the copies lie on the owner's board.
    EXPECT_NEAR(t.originX, 100 - 10, 2);
    EXPECT_NEAR(t.originY, 100 - 5, 2);
    int previews = 0;
    CarvingIterator it(t.board->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next())
        previews += c != t.pathCarving && !t.getBundle(c);
    EXPECT_EQ(previews, 3);
    // Again: the previous preview carvings go.
    t.genPreview(true);
    previews = 0;
    for (Carving* c = it.toFirst(); c; c = it.next())
        previews += c != t.pathCarving && !t.getBundle(c);
    EXPECT_EQ(previews, 3);
    // The previews leave no history.
    EXPECT_EQ(t.board->undoStack()->eventCount(), events);
    EXPECT_EQ(t.getPattern().data, t.pattern.data);
}

namespace {

// A trajectory with two bundles on a fixed-identifier owner; the owner is
// written first (without the trajectory), so that the trajectory's own
// record refers to it by its tag.
struct Recorded
{
    Recorded()
    {
        o.board.authorId = o.board.ownerId = Base32(QStringLiteral("AUTHER"));
        line = o.path(60, false);
        line->setName(QStringLiteral("owner"));
        t = std::make_unique<PatternTrajectory>(line);
        t->board->authorId = t->board->ownerId = Base32(QStringLiteral("AUTHER"));
        t->board->boardId = Base32(QStringLiteral("TRAJ"));
        PatternBundle* a = bundle(*t, 6, 4);
        a->count = 2;
        a->hTilt = -25;
        a->normalOffset = 0.0625;
        a->offsetFirst = false; // shifted along the normals: the line's own length counts
        a->centered = true;
        PatternBundle* b = bundle(*t, 4, 4);
        b->spacingFixed = 1;
        b->spacing = 0.3;
        b->tangentOffset = 1.0 / 3;
        b->offsetFirst = false;
        b->carving->hFlip(true);
        t->update(false);
    }
    QByteArray bytes()
    {
        return testutil::written([&](Fio& f) {
            EXPECT_TRUE(line->save(&f));
            EXPECT_TRUE(t->save(&f)) << qPrintable(f.errorText());
        });
    }
    Owner o;
    Carving* line = nullptr;
    std::unique_ptr<PatternTrajectory> t;
};

} // namespace

TEST(PatternTrajectory, RecordWithTwoBundlesRoundTripsAndMatchesItsFixture)
{
    Recorded r;
    r.t->genPreview(true);
    // The owner and its trajectory read back from `in` (the owner joins the
    // owner's board), and their bytes written again.
    auto reread = [&](const QByteArray& in, std::unique_ptr<PatternTrajectory>& t) {
        testutil::Reader rd(in);
        CarvingNode* owner = CarvingNode::load(&rd.f, &r.o.board, TopFace, false);
        if (!owner || !owner->isCarving())
            return QByteArray();
        t.reset(PatternTrajectory::load(&rd.f, static_cast<Carving*>(owner)));
        if (!t)
            return QByteArray();
        return testutil::written([&](Fio& f) {
            EXPECT_TRUE(static_cast<Carving*>(owner)->save(&f));
            EXPECT_TRUE(t->save(&f));
        });
    };
    // The record as read once and saved again (the preview's reliefs keep
    // the conform flag new patterns carry).
    std::unique_ptr<PatternTrajectory> first;
    const QByteArray bytes = reread(r.bytes(), first);
    ASSERT_FALSE(bytes.isEmpty());
    fixture::writeIfAsked("modifiers", "trajectory-2bundles.bin", bytes);
    const QByteArray stored = fixture::read("modifiers", "trajectory-2bundles.bin");
    EXPECT_TRUE(fixture::sameBytes(stored, bytes));

    // Read item by item with the readers of the records it holds: the
    // trajectory's own numbers are plain big-endian integers and decimal
    // texts in the order below.
    {
        testutil::Reader in(stored);
        CarvingNode* owner = CarvingNode::load(&in.f, nullptr, TopFace, false);
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(CarvingNode::load(&in.f, nullptr, TopFace, false), owner); // item 1: a reference
        std::unique_ptr<Board> board(Board::load(&in.f));
        ASSERT_TRUE(board);
        CarvingNode* path = CarvingNode::load(&in.f, board.get(), TopFace, false);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->name(), QStringLiteral("Trajectory"));
        const Pattern combined = Pattern::load(&in.f);
        ASSERT_TRUE(combined.data);
        int v = 0;
        auto next = [&]() {
            EXPECT_TRUE(in.f.readInt(v));
            return v;
        };
        EXPECT_EQ(next(), r.t->originX);
        EXPECT_EQ(next(), r.t->originY);
        // maxDepth: the deepest bundle cut, in whole cells.
        double deepest = 0;
        for (const auto& b : r.t->bundles)
            deepest = std::max(deepest, b->carving->cut->depth.value());
        EXPECT_EQ(next(), int(deepest));
        EXPECT_EQ(next(), 0); // not dirty after the preview
        EXPECT_EQ(next(), 2);
        struct Want
        {
            int angle, width, height, count;
            const char* spacing;
            int fixed, hTilt, vTilt;
            const char* indent;
            const char* offset;
            int centered, offsetFirst;
        } want[] = {
            // Two copies from end to end of the 60-cell line: 60 / 128.
            {0, 6, 4, 2, "0.46875", 0, -25, 0, "0", "0.0625", 1, 0},
            // The indent leaves 60 - 43 = 17 cells, shorter than the
            // spacing: two copies at first; the preview's second pass
            // keeps min(2, floor((17 + width) / 17) + 1) = 1 of them.
            {0, -4, 4, 1, "0.3", 1, 0, 0, "0.3333333333", "0", 0, 0},
        };
        for (const Want& w : want) {
            EXPECT_TRUE(Pattern::load(&in.f).data);
            std::unique_ptr<SplineData> outline(SplineData::load(&in.f));
            EXPECT_TRUE(outline);
            EXPECT_NE(CarvingNode::load(&in.f, board.get(), TopFace, false), nullptr);
            QString text;
            EXPECT_EQ(next(), w.angle);
            EXPECT_EQ(next(), w.width);
            EXPECT_EQ(next(), w.height);
            EXPECT_EQ(next(), w.count);
            EXPECT_TRUE(in.f.readString(text));
            EXPECT_EQ(text, QLatin1String(w.spacing));
            EXPECT_EQ(next(), w.fixed);
            EXPECT_EQ(next(), w.hTilt);
            EXPECT_EQ(next(), w.vTilt);
            EXPECT_TRUE(in.f.readString(text));
            EXPECT_EQ(text, QLatin1String(w.indent));
            EXPECT_TRUE(in.f.readString(text));
            EXPECT_EQ(text, QLatin1String(w.offset));
            EXPECT_EQ(next(), w.centered);
            EXPECT_EQ(next(), w.offsetFirst);
        }
        EXPECT_EQ(in.f.remaining(), 0);
        EXPECT_FALSE(in.f.hasError()) << qPrintable(in.f.errorText());
        // The last bundle ends with centered 0 and offsetFirst 0.
        EXPECT_EQ(stored.right(8).toHex(), QByteArray("0000000000000000"));
    }

    std::unique_ptr<PatternTrajectory> t;
    const QByteArray again = reread(stored, t);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->owner->name(), QStringLiteral("owner"));
    EXPECT_TRUE(t->board->trajectoryBoard);
    EXPECT_FALSE(t->dirty);
    EXPECT_FALSE(t->offsetSide);
    ASSERT_EQ(t->bundles.size(), 2u);
    EXPECT_TRUE(t->bundles[0]->centered);
    EXPECT_FALSE(t->bundles[1]->offsetFirst);
    EXPECT_DOUBLE_EQ(t->bundles[1]->tangentOffset, 0.3333333333);
    EXPECT_EQ(t->bundles[1]->carving->board(), t->board);
    EXPECT_EQ(t->originX, r.t->originX);
    EXPECT_TRUE(fixture::sameBytes(stored, again));
}

TEST(PatternTrajectory, ATrajectoryThatCarvedNothingIsPreviewedAgainKeepingItsDirtyFlag)
{
    Recorded r;
    // Never previewed: no combined relief, and no bundles either.
    r.t->bundles.clear();
    r.t->dirty = false;
    const QByteArray bytes = r.bytes();
    testutil::Reader in(bytes);
    CarvingNode* owner = CarvingNode::load(&in.f, &r.o.board, TopFace, false);
    std::unique_ptr<PatternTrajectory> t(PatternTrajectory::load(&in.f, static_cast<Carving*>(owner)));
    ASSERT_TRUE(t) << qPrintable(in.f.errorText());
    EXPECT_FALSE(t->dirty) << "saved again as it was read";
    EXPECT_TRUE(t->needsRenewal());
    EXPECT_TRUE(t->bundles.empty());
    EXPECT_EQ(t->pattern.data, nullptr);
    EXPECT_EQ(in.f.remaining(), 0);
}

TEST(PatternTrajectory, DamagedRecordsFail)
{
    Recorded r;
    r.t->genPreview(true);
    const QByteArray bytes = r.bytes();
    // Where the owner's own record ends, the trajectory starts.
    const QByteArray ownerOnly = testutil::written([&](Fio& f) { EXPECT_TRUE(r.line->save(&f)); });
    for (qsizetype cut : {ownerOnly.size() + 4, ownerOnly.size() + 40, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        testutil::Reader in(bytes.left(cut));
        CarvingNode* owner = CarvingNode::load(&in.f, &r.o.board, TopFace, false);
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(PatternTrajectory::load(&in.f, static_cast<Carving*>(owner)), nullptr);
        EXPECT_TRUE(in.f.hasError());
    }
    // The record names another carving as its owner.
    testutil::Reader in(bytes);
    CarvingNode* owner = CarvingNode::load(&in.f, &r.o.board, TopFace, false);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(PatternTrajectory::load(&in.f, r.line), nullptr);
}
