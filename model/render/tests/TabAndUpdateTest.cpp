/*
 * Checks how a carving derives its data from its settings: tab patterns from a two-point line,
 * tool and cut-out paths from outlines and drill holes, and patterns or levels shared between a
 * master and its mirrored copy. The tab tests build on one fixture that sets the tab fields
 * directly and has the carving recompute its pattern, which is then read back row by row. The path
 * tests depend on call order, since an outline's tool paths appear only once its cut list has been
 * asked for. Several tests also undo a change and expect the earlier value back.
 */
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/cut/Cut.h"
#include "relief/paths/Path.h"
#include "bits/StandardBits.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// A board 200 by 100 whose thickness is the limit for tab depth, 40 unless a test passes another.
struct TabBoard
{
    explicit TabBoard(int thickness = 40) : board(16, 200, 100, thickness, Inches, "tabs") { initStandardBits(); }

    // Writes the tab fields straight into the carving and then calls updateTab(), which turns them
    // into a pattern. The fields must be set first, because the pattern and the clamped depth come
    // from that call.
    Carving* tab(double x0, double y0, double x1, double y1, int profile, double width, double height,
                 double depth)
    {
        auto* c = new Carving(&board, TopFace, Carving::VectorOutline);
        c->addVertex(Dim(x0), Dim(y0), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        c->addVertex(Dim(x1), Dim(y1), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        c->tabProfile = profile;
        c->tabWidth = Dim(width);
        c->tabHeight = Dim(height);
        c->tabDepth = Dim(depth);
        c->updateTab();
        return c;
    }
    // Takes the first sample of each row as that row's height, so it describes a tab whose profile
    // varies only across its width. A pattern without data or heights gives an empty list.
    static std::vector<int> rows(const Carving* c)
    {
        std::vector<int> out;
        const Pattern::Data* d = c->pattern.data;
        if (!d || !d->heights)
            return out;
        for (int j = 0; j < d->h; ++j)
            out.push_back(d->heights[size_t(j) * d->w]);
        return out;
    }
    Board board;
};

TEST(Tabs, WedgeAndRoundRowsOfAWidthEightTab)
{
    TabBoard b;
    Carving* wedge = b.tab(10, 50, 60, 50, 2, 8, 10, 20);
    // Width 8 gives eight rows and the line from x 10 to 60 gives 50 columns. The heights climb
    // over four rows and mirror back down, peaking at 9, just under the tab height of 10.
    EXPECT_EQ(TabBoard::rows(wedge), (std::vector<int>{2, 4, 7, 9, 9, 7, 4, 2}));
    EXPECT_EQ(wedge->pattern.data->w, 50);
    EXPECT_EQ(wedge->mergeType(), 12);
    EXPECT_EQ(wedge->optLevel, 100);
    EXPECT_EQ(wedge->feather, 0);
    EXPECT_EQ(wedge->cut->depth.value(), 20);
    EXPECT_EQ(wedge->pattern.name, "Tab");
    Carving* round = b.tab(10, 50, 60, 50, 3, 8, 10, 20);
    // With the same width and height, the round profile is already at 9 on its second row, where
    // the wedge has only reached 4.
    EXPECT_EQ(TabBoard::rows(round), (std::vector<int>{7, 9, 9, 9, 9, 9, 9, 7}));
}

TEST(Tabs, NarrowAndOddTabsStayFinite)
{
    TabBoard b;
    // A wedge one cell wide has no slope to give: it is a flat tab.
    Carving* thin = b.tab(10, 50, 60, 50, 2, 1, 10, 20);
    EXPECT_EQ(TabBoard::rows(thin), (std::vector<int>{1}));
    // A round tab of odd width reaches past the half round on its last
    // row, which stands at the rim instead of becoming NaN.
    Carving* odd = b.tab(10, 50, 60, 50, 3, 3, 10, 20);
    EXPECT_EQ(TabBoard::rows(odd), (std::vector<int>{9, 9, 9}));
    Carving* odd5 = b.tab(10, 50, 60, 50, 3, 5, 10, 20);
    std::vector<int> r = TabBoard::rows(odd5);
    ASSERT_EQ(r.size(), 5u);
    // Bounds are enough here: a NaN converted to an integer has no defined value, while a sound
    // row stays near the height of 10.
    for (int v : r) {
        EXPECT_GE(v, 8);
        EXPECT_LE(v, 10);
    }
}

TEST(Tabs, DepthAndHeightAreClampedToTheBoard)
{
    TabBoard b;
    Carving* deep = b.tab(10, 50, 60, 50, 4, 6, 10, 100);
    // The asked depth of 100 is cut to the board's thickness of 40.
    EXPECT_EQ(deep->tabDepth.value(), 40);
    Carving* high = b.tab(10, 50, 60, 50, 4, 6, 30, 12);
    // A tab cannot be shallower than it is high, so depth 12 is raised to the height of 30.
    EXPECT_EQ(high->tabDepth.value(), 30);
    EXPECT_EQ(TabBoard::rows(high), (std::vector<int>(6, 1)));
}

TEST(Tabs, ProfileNoneEmptiesThePattern)
{
    TabBoard b;
    Carving* c = b.tab(10, 50, 60, 50, 2, 8, 10, 20);
    c->tabProfile = 1;
    c->updateTab();
    // The data pointer itself becomes null, not an empty pattern, so readers must test it first as
    // rows() does. The merge type drops from the tab's 12 to 1.
    EXPECT_EQ(c->pattern.data, nullptr);
    EXPECT_EQ(c->mergeType(), 1);
}

TEST(Tabs, RightToLeftLineIsTurnedHalfRound)
{
    TabBoard b;
    Carving* c = b.tab(60, 50, 10, 50, 2, 8, 10, 20);
    ASSERT_TRUE(c->pattern.data);
    // The turned pattern keeps the line's length as its width and the tab's width as its height,
    // each to within one cell.
    EXPECT_NEAR(c->pattern.data->w, 50, 1);
    EXPECT_NEAR(c->pattern.data->h, 8, 1);
}

TEST(Tabs, PlaceTabRecordsUndoableSettings)
{
    TabBoard b;
    Carving* c = b.tab(10, 50, 60, 50, 1, 0, 0, 0);
    c->optLevel = 0;
    // The tab starts with profile 1 and level 0, so the call has to change the profile and raise
    // the level to 100; undo then brings profile 1 back.
    EXPECT_TRUE(c->placeTab(Dim(8), Dim(5), Dim(10), 2));
    EXPECT_EQ(c->tabWidth.value(), 8);
    EXPECT_EQ(c->tabProfile, 2);
    EXPECT_EQ(c->optLevel, 100);
    b.board.undoStack()->undo();
    EXPECT_EQ(c->tabProfile, 1);
}

TEST(Tabs, PlacingATabSetsTheWholeFamilysLevelOrReportsItCannot)
{
    TabBoard b;
    Carving* c = b.tab(10, 50, 60, 50, 2, 8, 5, 10);
    auto* copy = new Carving(c, MirrorH, D<Dim>());
    c->optLevel = copy->optLevel = 0;
    // These are the same four values c was built with, so on the master it is the level, 0 to 100,
    // that shows the call on the copy got through.
    EXPECT_TRUE(copy->placeTab(Dim(8), Dim(5), Dim(10), 2));
    EXPECT_EQ(c->optLevel, 100) << "a copy's level is its master's";
    EXPECT_EQ(copy->optLevel, 100);

    // Without a profile the carving cannot optimise: the settings are kept,
    // the level is refused and the answer says so.
    Carving* plain = b.tab(10, 80, 60, 80, 1, 0, 0, 0);
    plain->optLevel = 0;
    EXPECT_FALSE(plain->placeTab(Dim(8), Dim(5), Dim(10), 1));
    EXPECT_EQ(plain->tabWidth.value(), 8);
    EXPECT_EQ(plain->optLevel, 0);
}

TEST(UpdateChain, OutlinePathsComeWithTheCutList)
{
    TabBoard b(12);
    auto* c = new Carving(&b.board, TopFace, Carving::VectorOutline);
    for (auto p : {std::pair{20.0, 20.0}, {80.0, 20.0}, {80.0, 70.0}, {20.0, 70.0}})
        c->addVertex(Dim(p.first), Dim(p.second), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    c->setAutoClose(true);
    c->setDirty();
    EXPECT_TRUE(c->paths().isEmpty());
    // Asking for the cut list is what fills toolPaths; paths() alone gave nothing for this
    // outline.
    PathList cuts = c->cutList();
    EXPECT_FALSE(cuts.isEmpty());
    EXPECT_FALSE(c->toolPaths.isEmpty());
    // A carving on an edge face never gets cut-out paths.
    auto* e = new Carving(&b.board, LongEdge1, Carving::VectorOutline);
    e->addVertex(Dim(2), Dim(2), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    e->addVertex(Dim(20), Dim(5), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    EXPECT_TRUE(e->cutList().isEmpty());
}

TEST(UpdateChain, TheBoundingPathIsTheToolPathOrTheCutPath)
{
    TabBoard b(12);
    auto line = [&](std::initializer_list<std::pair<double, double>> pts) {
        return testoutline::polyline(&b.board, TopFace, pts);
    };
    // A closed path carving: its own tool path.
    const Path path = testoutline::trianglePath();
    auto* traced = new Carving(&b.board, TopFace, &path, 10, 10, 50, 30, false);
    const Path* p = traced->closedPath(0);
    ASSERT_NE(p, nullptr);
    // Pointers are compared, so closedPath() must hand out the very path the carving holds, not an
    // equal copy.
    EXPECT_EQ(p, traced->paths().at(0));

    // A closed outline's tool path comes with its cut list.
    Carving* square = line({{20, 20}, {80, 20}, {80, 70}, {20, 70}});
    ASSERT_TRUE(square->setAutoClose(true));
    EXPECT_FALSE(square->cutList().isEmpty());
    const Path* q = square->closedPath(0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q, square->paths().at(0));

    // An open line across the whole face is bounded by its cut-out path.
    Carving* across = line({{0, 50}, {200, 50}});
    // The line runs from x 0 to 200, the full length of the face, which is what lets it cut the
    // board in two.
    ASSERT_TRUE(across->canCut());
    const Path* cutPath = across->closedPath(0);
    ASSERT_NE(cutPath, nullptr);
    EXPECT_EQ(cutPath, across->cutPaths.at(0));

    // One that stops inside the face bounds nothing.
    EXPECT_EQ(line({{10, 50}, {120, 50}})->closedPath(0), nullptr);
}

TEST(UpdateChain, PathsAtAnotherScaleAreRebuilt)
{
    TabBoard b;
    auto* c = new Carving(&b.board, TopFace, Carving::DrillHole);
    c->addVertex(Dim(20), Dim(20), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    PathList one = c->paths();
    ASSERT_FALSE(one.isEmpty());
    EXPECT_EQ(one.at(0)->scale(), 1);
    // The first call used scale 1, so paths kept from it cannot answer a request for 32 and must
    // be built anew.
    PathList fine = c->paths(32);
    ASSERT_FALSE(fine.isEmpty());
    EXPECT_EQ(fine.at(0)->scale(), 32);
}

TEST(UpdateChain, SetPatternReachesTheFamilyAndUndoes)
{
    TabBoard b;
    std::vector<uint16_t> cells(16, 3);
    Pattern first("first", 4, 4, cells.data());
    // Both patterns share the same cells, so the name alone tells which one a carving holds.
    Pattern second("second", 4, 4, cells.data());
    auto* c = new Carving(&b.board, TopFace, first, Dim(10), Dim(10), Dim(4), Dim(4), Dim(2));
    auto* copy = new Carving(c, MirrorH, D<Dim>(Dim(100), Dim(50)));
    ASSERT_EQ(copy->master, c);
    b.board.undoStack()->checkPoint("Pattern");
    // The pattern is set on the copy, yet the master must take it too, and one undo must restore
    // both.
    EXPECT_TRUE(copy->setPattern(second));
    EXPECT_EQ(c->pattern.name, "second");
    EXPECT_EQ(copy->pattern.name, "second");
    EXPECT_TRUE(c->dirty);
    b.board.undoStack()->undo();
    EXPECT_EQ(c->pattern.name, "first");
    EXPECT_EQ(copy->pattern.name, "first");
}

} // namespace
