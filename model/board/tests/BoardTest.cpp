/*
 * Checks the board as the holder of six face maps in one block, of anchors that follow its size,
 * and of the undo events its changes record. The tests build small boards whose cell counts and
 * positions can be worked out by hand, then read the depth and owner maps directly. Later tests
 * add carvings, to check lookup by owner number or tool path, the edge rout, and constraints tied
 * to an anchor. Resizing runs through several of them, since maps, anchors and constraints depend
 * on the dimensions in different ways.
 */
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "relief/paths/Path.h"
#include "bits/StandardBits.h"
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

TEST(Board, MapsAndFaceSizesFollowTheThreeDimensions)
{
    Board b(128, 100, 50, 10, Inches, "b");
    ASSERT_TRUE(b.hasMaps());
    // Opposite faces are equal, so each product counts twice: 100 x 10, 50 x 10 and 100 x 50 cells
    // give 13000.
    EXPECT_EQ(b.mapCellCount(), 2 * (1000 + 500 + 5000));
    const int expect[6][3] = {{100, 50, 10}, {100, 10, 50}, {50, 10, 100},
                              {100, 50, 10}, {100, 10, 50}, {50, 10, 100}};
    for (int f = 0; f < faceCount; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(b.faceWidth(f), expect[f][0]);
        EXPECT_EQ(b.faceHeight(f), expect[f][1]);
        EXPECT_EQ(b.faceThickness(f), expect[f][2]);
    }
    // Faces follow each other in one block, rows width cells long.
    EXPECT_EQ(b.depthRow(TopFace, 1) - b.depthRow(TopFace, 0), 100);
    EXPECT_EQ(b.depthMap(LongEdge1) - b.depthMap(TopFace), 5000);
    // EndEdge2 is the last face and row 9 its last row, so 50 cells further on is one past the end
    // of the whole block.
    EXPECT_EQ(b.depthRow(EndEdge2, 9) + 50 - b.depthMap(TopFace), b.mapCellCount());
    EXPECT_EQ(b.depthRow(EndEdge1, 0)[0], 0);
}

TEST(Board, FaceNeighboursAndNonFaces)
{
    // Each row lists the top, bottom, left, right and back neighbour of one face. The backs pair 0
    // with 3, 1 with 4 and 2 with 5, so taking the back twice returns to the start.
    const int table[6][5] = {{1, 4, 2, 5, 3}, {0, 3, 5, 2, 4}, {0, 3, 1, 4, 5},
                             {1, 4, 5, 2, 0}, {0, 3, 2, 5, 1}, {0, 3, 4, 1, 2}};
    for (int f = 0; f < 6; ++f) {
        Face face = Face(f);
        EXPECT_EQ(Board::topSide(face), table[f][0]);
        EXPECT_EQ(Board::bottomSide(face), table[f][1]);
        EXPECT_EQ(Board::leftSide(face), table[f][2]);
        EXPECT_EQ(Board::rightSide(face), table[f][3]);
        EXPECT_EQ(Board::backSide(face), table[f][4]);
        EXPECT_EQ(Board::backSide(Board::backSide(face)), face);
    }
    // A number that is no face comes back unchanged instead of indexing past a table.
    for (int f : {6, 9, -1}) {
        Face face = Face(f);
        EXPECT_EQ(Board::topSide(face), f);
        EXPECT_EQ(Board::leftSide(face), f);
        EXPECT_EQ(Board::backSide(face), f);
    }
}

TEST(Board, UnitsAndNewBoardDefaults)
{
    // The first argument counts cells per measure, here per centimetre, so an inch has 10 x 2.54 =
    // 25.4 of them.
    Board cm(10, 10, 10, 10, Centimeters, "cm");
    EXPECT_FLOAT_EQ(cm.unitsPerInch, 25.4f);
    EXPECT_FLOAT_EQ(cm.unitsPerCm, 10.0f);
    Board in(128, 10, 10, 10, Inches, "in");
    EXPECT_FLOAT_EQ(in.unitsPerCm, float(128 / 2.54));
    EXPECT_EQ(in.partOffDepth, 48);
    EXPECT_EQ(in.defaultMinimumTabs, 3);
    EXPECT_EQ(in.defaultTabSpacing, 1);
    EXPECT_EQ(in.defaultTabHeight, 1);
    EXPECT_FALSE(in.fileKey.isEmpty());
    EXPECT_FALSE(in.boardId.toString().isEmpty());

    Board empty;
    EXPECT_FALSE(empty.hasMaps());
    EXPECT_EQ(empty.partOffDepth, 0);
}

TEST(Board, AnchorsSitOnEachFaceAndAreReadOnly)
{
    // Anchor positions are in the face's own cells: EndEdge1 is 50 wide and 10 high, which puts
    // its far corner at (50, 10), and the middle height of LongEdge1 is 5.
    Board b(100, 100, 50, 10, Inches, "b");
    EXPECT_EQ(b.anchor(EndEdge1, Board::FarCorner)->x, 50);
    EXPECT_EQ(b.anchor(EndEdge1, Board::FarCorner)->y, 10);
    EXPECT_EQ(b.anchor(TopFace, Board::Centre)->x, 50);
    EXPECT_EQ(b.anchor(TopFace, Board::Centre)->y, 25);
    EXPECT_EQ(b.anchor(LongEdge1, Board::HorizAxisRight)->y, 5);
    for (int i = 0; i < Board::anchorCount; ++i)
        EXPECT_TRUE(b.anchorAt(i)->readOnly) << i;
    // Read-only anchors still move when the board itself moves them. Both ends of the axis take
    // the new x, and the top end keeps its y.
    b.setMirrorVertAxis(30, TopFace);
    EXPECT_EQ(b.anchor(TopFace, Board::VertAxisBottom)->x, 30);
    EXPECT_EQ(b.anchor(TopFace, Board::VertAxisTop)->x, 30);
    EXPECT_EQ(b.anchor(TopFace, Board::VertAxisTop)->y, 50);
}

TEST(Board, ResizeRefusesSizesThatOverflowOrExceedTheCap)
{
    Board b(100, 20, 10, 5, Inches, "b");
    const int64_t before = b.mapCellCount();
    const int undoBefore = b.undoStack()->eventCount();
    // The third and fifth cases have few cells, so the edge length and the cells per measure must
    // be limited on their own. The second makes about 2 x 10^10 cells from edges that pass.
    struct Case
    {
        int upm, l, w, t;
    } refused[] = {
        {100, 200000, 200000, 200000}, // 2.4e11 cells: 32-bit sizes would wrap
        {100, 100000, 100000, 1},      // each edge allowed, total over the cap
        {100, 200001, 10, 10},
        {100, -1, 10, 10},
        {4096, 10, 10, 10},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.l);
        QString error;
        // A refusal has to come before any change: maps, sizes and undo events are compared with
        // their earlier state.
        EXPECT_FALSE(b.resize(Inches, c.upm, c.l, c.w, c.t, true, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(b.mapCellCount(), before);
        EXPECT_EQ(b.faceWidth(TopFace), 20);
        EXPECT_EQ(b.upm, 100);
    }
    EXPECT_EQ(b.undoStack()->eventCount(), undoBefore);
    EXPECT_EQ(Board::mapCells(200000, 200000, 200000), int64_t(240000000000));
    // A large board within the limits: 2 x (1000000 + 100000 + 100000) = 2.4 million cells at 2048
    // per inch.
    EXPECT_TRUE(Board::checkSize(2048, 1000, 1000, 100).isNull());
}

TEST(Board, ResizeUndoAndRedo)
{
    Board b(100, 20, 10, 5, Inches, "b");
    Undo* u = b.undoStack();
    const int n0 = u->eventCount();
    EXPECT_TRUE(b.resize(Inches, 100, 20, 10, 5, true));
    EXPECT_EQ(u->eventCount(), n0) << "same values record nothing";

    // Units only: one event, maps kept.
    const int16_t* map = b.depthMap(TopFace);
    u->checkPoint("units");
    // The result is false although the new units take effect, so false alone does not mean a
    // refusal. At 100 cells per centimetre an inch has 254.
    EXPECT_FALSE(b.resize(Centimeters, 100, 20, 10, 5, true));
    EXPECT_EQ(b.depthMap(TopFace), map);
    EXPECT_FLOAT_EQ(b.unitsPerInch, 254.0f);
    u->undo();
    EXPECT_EQ(b.measureSystem, Inches);
    EXPECT_FLOAT_EQ(b.unitsPerInch, 100.0f);
    EXPECT_TRUE(b.undoChanged);

    // The checkpoint comes before the change, so that the undo below takes back this resize and
    // nothing earlier.
    u->checkPoint("size");
    EXPECT_TRUE(b.resize(Inches, 100, 30, 12, 6, true));
    EXPECT_EQ(b.mapCellCount(), Board::mapCells(30, 12, 6));
    EXPECT_EQ(b.anchor(TopFace, Board::FarCorner)->x, 30);
    u->undo();
    EXPECT_EQ(b.faceWidth(TopFace), 20);
    // Undo must bring back maps of the old size and the anchors with them, not just the three
    // dimensions.
    EXPECT_EQ(b.mapCellCount(), Board::mapCells(20, 10, 5));
    EXPECT_EQ(b.anchor(TopFace, Board::FarCorner)->x, 20);
    u->redo();
    EXPECT_EQ(b.faceWidth(TopFace), 30);

    // Unlike a negative length, a zero length is taken: the board then holds no maps and depthMap
    // gives null.
    EXPECT_FALSE(b.resize(Inches, 100, 0, 12, 6, false));
    EXPECT_FALSE(b.hasMaps());
    EXPECT_EQ(b.depthMap(TopFace), nullptr);
}

TEST(Board, SelectionChangesInOnePassSignalOnce)
{
    Board b(100, 20, 10, 5, Inches, "b");
    int signals_ = 0;
    QObject::connect(&b, &Board::selectionChanged, [&] { ++signals_; });
    for (int i = 0; i < 20; ++i)
        b.incSelectState();
    EXPECT_EQ(b.selectState, 20);
    // The signal waits for the event loop, so the twenty changes are still silent here and share
    // one signal once events are processed.
    EXPECT_EQ(signals_, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(signals_, 1);
    // The flag has to be cleared after the signal, or a later change would look as if one were
    // already waiting.
    EXPECT_FALSE(b.selectionPending);
}

TEST(Board, MinZRowDepth)
{
    Board b(100, 3, 3, 1, Inches, "b");
    int16_t* r0 = b.depthRow(TopFace, 0);
    r0[0] = 5;
    r0[1] = 0;
    r0[2] = -1;
    int16_t* r1 = b.depthRow(TopFace, 1);
    r1[0] = r1[1] = r1[2] = 7;
    // The -1 in the row does not win: the result is 0.
    EXPECT_EQ(b.minZRowDepth(0), 0);
    EXPECT_EQ(b.minZRowDepth(1), 7);
    // Rows outside the face give INT_MAX, which cannot lower a minimum the caller is keeping.
    EXPECT_EQ(b.minZRowDepth(-1), INT_MAX);
    EXPECT_EQ(b.minZRowDepth(3), INT_MAX);
}

TEST(Board, DrillStaysInsideTheFaceAndNeverLowersADeeperCell)
{
    Board b(100, 10, 8, 4, Inches, "b");
    b.depthRow(TopFace, 0)[1] = 16 * 9;
    // After the centre come depth 3, radius 2 and owner 7. Depths are stored in sixteenths, so 3
    // becomes 48. Cell (0, 2) is exactly 2 away and is cut, while (1, 2) is about 2.24 away and is
    // not. With the centre in the corner, the part of the disc at negative positions must be
    // clipped.
    b.drill(0, 0, 3, 2, 7, TopFace);
    EXPECT_EQ(b.depthRow(TopFace, 0)[0], 48);
    EXPECT_EQ(b.ownerRow(TopFace, 0)[0], 7);
    EXPECT_EQ(b.depthRow(TopFace, 0)[1], 16 * 9) << "deeper cell kept";
    // The owner goes with the depth: a cell the drill does not deepen keeps its old owner too.
    EXPECT_EQ(b.ownerRow(TopFace, 0)[1], 0);
    EXPECT_EQ(b.depthRow(TopFace, 2)[0], 48);
    EXPECT_EQ(b.depthRow(TopFace, 2)[1], 0) << "outside the disc";
    // Nothing spilled into the neighbouring face block.
    EXPECT_EQ(b.depthRow(TopFace, 7)[9], 0);
    for (int i = 0; i < 10 * 4; ++i)
        EXPECT_EQ(b.depthMap(LongEdge1)[i], 0);
}

TEST(Board, CarvingAtReadsTheOwnerMap)
{
    Board b(100, 10, 8, 4, Inches, "b");
    auto* c = new Carving(&b, TopFace, Carving::DrillHole);
    b.renderList(TopFace).append(c);
    // Owner numbers count from 1 in the render list, so 1 is the carving just appended and 0, as
    // at x = 5, means no owner.
    b.ownerRow(TopFace, 2)[3] = 1;
    b.ownerRow(TopFace, 2)[4] = 2; // beyond the render list
    EXPECT_EQ(b.carvingAt(TopFace, 3, 2), c);
    EXPECT_EQ(b.carvingAt(TopFace, 4, 2), nullptr);
    EXPECT_EQ(b.carvingAt(TopFace, 5, 2), nullptr);
    // The face is 10 cells wide, so x = 10 is the first position outside it.
    EXPECT_EQ(b.carvingAt(TopFace, 10, 2), nullptr);
    EXPECT_EQ(b.carvingAt(TopFace, 3, -1), nullptr);
}

TEST(Board, EdgeBit)
{
    initStandardBits();
    Board b(100, 100, 50, 10, Inches, "b");
    const int n0 = b.undoStack()->eventCount();
    // Removing a rout that is not there records no event.
    EXPECT_EQ(b.setEdgeBit(nullptr), nullptr);
    EXPECT_EQ(b.undoStack()->eventCount(), n0);
    EXPECT_EQ(b.edgeBit(), nullptr);

    Carving* rout = b.setEdgeBit(st8);
    ASSERT_NE(rout, nullptr);
    EXPECT_EQ(rout->type, Carving::EdgeRout);
    EXPECT_EQ(rout->name(), "EdgeRout");
    EXPECT_EQ(b.getEdgeRout(), rout);
    EXPECT_EQ(b.edgeBit(), st8);
    EXPECT_EQ(b.setEdgeBit(st16), rout) << "the existing rout is reused";
    EXPECT_EQ(b.edgeBit(), st16);
    b.undoStack()->checkPoint("remove");
    EXPECT_EQ(b.setEdgeBit(nullptr), nullptr);
    EXPECT_EQ(b.getEdgeRout(), nullptr);
    b.undoStack()->undo(nullptr);
    // Undo returns the same object, so the removal must keep the rout alive rather than delete it.
    EXPECT_EQ(b.getEdgeRout(), rout);
}

} // namespace

namespace {

TEST(Board, FixConstraintsFollowsAMovedAnchor)
{
    Board b(100, 100, 50, 10, Inches, "b");
    auto* c = new Carving(&b, TopFace, Carving::VectorOutline);
    Vertex* p = c->addVertex(80, 20, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    Vertex* q = c->addVertex(90, 40, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    ASSERT_TRUE(p && q);
    ConsPoint* corner = b.anchor(TopFace, Board::FarCorner);
    // Holds q 10 cells from the corner along x: 100 - 10 = 90, where q already stands, so
    // activating moves nothing.
    auto* held = new DistanceCons(q, corner, ConsValue::global(Dim(10), true), Constraint::X, nullptr);
    ASSERT_TRUE(held->activate(SolveFull, nullptr));
    ASSERT_TRUE(b.resize(Inches, 100, 200, 50, 10, false));
    EXPECT_EQ(corner->x, 200);
    EXPECT_EQ(q->x(), 90) << "moving the anchor alone breaks the tie";
    // The corner moved by 100, so q goes to 200 - 10 = 190 and p, in the same carving, from 80 to
    // 180. The constraint acts on x alone, which leaves y at 40.
    EXPECT_TRUE(b.fixConstraints());
    EXPECT_EQ(q->x(), 190);
    EXPECT_EQ(p->x(), 180) << "the whole carving moved";
    EXPECT_EQ(q->y(), 40);
    EXPECT_TRUE(held->active);
}

TEST(Board, PathAtFindsOutlinesWithinTwiceTheToleranceAndOtherCarvingsOnTheirToolPaths)
{
    Board board(100, 1000, 500, 50, Inches, "pick");
    auto* line = new Carving(&board, TopFace, Carving::VectorOutline);
    for (auto [x, y] : {std::pair{400.0, 100.0}, {500.0, 100.0}})
        line->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    // A traced path: the triangle (10, 10), (60, 10), (60, 40) in its box
    // from (10, 10) to (60, 40).
    const Path path = testoutline::trianglePath();
    auto* traced = new Carving(&board, TopFace, &path, 10, 10, 50, 30, false);
    std::vector<uint16_t> cells(16, 100);
    // A relief beside them, which the search must pass over.
    new Carving(&board, TopFace, Pattern("leaf", 4, 4, cells.data()), 700, 300, 100, 100, 0);
    // The line's box grown by 2 ends at y = 102. On the triangle's slanted side, x = 35 gives y =
    // 10 + 25 x 30 / 50 = 25, so (35, 40) lies 15 cells above it.
    struct Case
    {
        int x, y;
        Carving* found;
    } cases[] = {
        {450, 102, line}, // 2 from the line: within twice the tolerance
        {450, 103, nullptr}, // outside the line's box grown by the tolerance
        {35, 25, traced}, // on the slanted side of the triangle
        {35, 40, nullptr}, // on its box, away from the path
        {700, 350, nullptr}, // a relief's side: it has no tool path
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << ", " << k.y);
        EXPECT_EQ(board.pathAt(TopFace, k.x, k.y, 2, false), k.found);
    }
}

} // namespace
