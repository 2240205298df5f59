/*
 * Checks how a Cut limits, stores, shares and undoes its values, and how a paired profile ties it
 * to a segment vertex of its carving. A typical test builds a fresh Fixture, adds a carving to its
 * board, calls setters on the carving's cut and reads the fields back. Lengths are in cells, while
 * positions along a span run in ten-thousandths of it, so 5000 is the middle. Tests that undo open
 * a check point first, and one undo() takes back everything set since.
 */
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "relief/surface/PuffSurface.h"
#include "tests/common/StreamTestUtil.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// 100 cells to the inch.
struct Fixture
{
    // The board member is built before this body runs, so the standard bits are ready for the
    // carvings the tests add, not for the board's own constructor.
    Fixture() { initStandardBits(); }
    Board board{100, 1000, 500, 50, Inches, "cut"};
    Undo* undo() { return board.undoStack(); }
    int events() const { return board.undoStack()->eventCount(); }
};

// An open straight outline 1000 cells long on the top face.
Carving* line(Board& b)
{
    auto* c = new Carving(&b, TopFace, Carving::VectorOutline);
    c->addVertex(0, 100, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    c->addVertex(1000, 100, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    return c;
}

QList<Vertex*> segments(const Carving* c)
{
    QList<Vertex*> out;
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::VSegment)
            out << v;
    return out;
}

TEST(Cut, APuffSurfaceHeightFollowsTheDepthAndItsUndo)
{
    Fixture f;
    Carving* c = line(f.board);
    auto* puff = new PuffSurface;
    c->surface = QelPtr<Surface>(puff);
    const double before = c->cut->depth.value();
    f.undo()->checkPoint("depth");
    ASSERT_TRUE(c->cut->setDepth(Dim(37.5)));
    EXPECT_FLOAT_EQ(puff->height, 0.375f) << "37.5 cells at 100 cells an inch";
    // Undo has to pass the restored depth on to the surface too: the height expected is the old
    // depth in cells divided by 100.
    f.undo()->undo();
    EXPECT_FLOAT_EQ(puff->height, float(before / 100));
    // Another kind of surface is left alone.
    Carving* plain = line(f.board);
    ASSERT_TRUE(plain->cut->setDepth(Dim(20)));
    EXPECT_NE(plain->surface.data() ? plain->surface->type : 0, int(Surface::Puff));
}

TEST(Cut, APositionSelectsTheCutOfTheSegmentItLiesIn)
{
    Fixture f;
    Carving* c = line(f.board);
    // The new vertex halves the span: positions below 5000 keep the carving's own cut, those above
    // it select the cut of the vertex.
    Vertex* seg = c->addVertex(Vertex::VSegment, 5000);
    ASSERT_NE(seg, nullptr);
    ASSERT_NE(seg->cut, nullptr);
    ASSERT_NE(seg->cut, c->cut);
    for (const auto& [position, wanted] : {std::pair{7500, seg->cut}, std::pair{2500, c->cut},
                                          std::pair{9900, seg->cut}, std::pair{100, c->cut}}) {
        SCOPED_TRACE(position);
        c->selectedCut = nullptr;
        c->selectCut(position);
        EXPECT_EQ(c->selectedCut, wanted);
    }
}

TEST(Cut, DefaultsComeFromTheBoard)
{
    Fixture f;
    // Set before the carving is made, because its cut picks up the board's default while being
    // constructed.
    f.board.defaultMinimumTabs = 5;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    Cut* cut = c->cut;
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->depth, 12.5);
    EXPECT_EQ(cut->rise, 100);
    EXPECT_EQ(cut->minimumTabs, 5);
    EXPECT_EQ(cut->cutBit, st8);
    EXPECT_EQ(cut->cutMaxPassDepth, 65535);
    // With no carving there is no board to ask, so built-in values apply: a depth passed as 0
    // comes out as 1.0, and the minimum of tabs is 3.
    Cut loose(nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(loose.depth, 1.0);
    EXPECT_EQ(loose.minimumTabs, 3);
}

// The limits, listed in inches, depend on the carving's kind, the bit and the sign. The two
// carvings are reused, but no case expects the inset its carving already had, so a setter that
// does nothing fails.
TEST(Cut, InsetIsClampedByKindAndBit)
{
    Fixture f;
    Bit wide("half inch", Bit::Straight, 0.5f, 0);
    Bit narrow("tenth", Bit::Straight, 0.1f, 0);
    auto* outline = new Carving(&f.board, TopFace, Carving::VectorOutline);
    auto* rout = new Carving(&f.board, TopFace, Carving::EdgeRout);
    struct Case
    {
        const char* what;
        Carving* carving;
        Bit* bit;
        double inches;
        double expect;
    } cases[] = {
        {"wide bit, at most a quarter inch", outline, &wide, 0.5, 0.25},
        {"wide bit, negative", outline, &wide, -0.5, -0.25},
        {"narrow bit: its width", outline, &narrow, 0.5, double(narrow.width())},
        {"edge rout above", rout, nullptr, 0.5, 0.2},
        {"edge rout below", rout, nullptr, -0.5, -0.25},
        {"no bit", outline, nullptr, -1.0, -0.125},
        {"inside the limits", outline, nullptr, 0.1, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cut* cut = c.carving->cut;
        cut->bit = c.bit;
        cut->setInset(Dim(c.inches * 100));
        EXPECT_NEAR(cut->inset.value(), c.expect * 100, 1e-3);
    }
}

TEST(Cut, ChangesWithinTheLengthToleranceRecordNothing)
{
    Fixture f;
    Cut* cut = (new Carving(&f.board, TopFace, Carving::VectorOutline))->cut;
    const int n = f.events();
    cut->setDepth(Dim(12.505));
    EXPECT_EQ(cut->depth.value(), 12.5);
    EXPECT_EQ(f.events(), n);
    // The two setters treat a tiny step differently: the depth keeps 12.5 when given 12.505, while
    // the pass depth takes the new value. Neither records an event.
    cut->setCutMaxPassDepth(Dim(65535.001));
    EXPECT_EQ(cut->cutMaxPassDepth.value(), 65535.001) << "stored anyway";
    EXPECT_EQ(f.events(), n);
    cut->setDepth(Dim(20));
    EXPECT_EQ(f.events(), n + 1);
}

// Undo gives a length back as the very value it was, never as the new
// value less the difference (64 − (64 − 12.8) is 12.799999999999997):
// the board's bytes after undo are the bytes before the edit.
TEST(Cut, UndoAndRedoGiveEveryLengthBackExactly)
{
    const struct
    {
        const char* name;
        bool (Cut::*set)(Dim);
        Dim Cut::*field;
    } fields[] = {{"depth", &Cut::setDepth, &Cut::depth},
                  {"diameter", &Cut::setDiameter, &Cut::diameter},
                  {"cut pass depth", &Cut::setCutMaxPassDepth, &Cut::cutMaxPassDepth},
                  {"rout pass depth", &Cut::setRoutMaxPassDepth, &Cut::routMaxPassDepth}};
    for (const auto& row : fields) {
        for (const auto& [first, second] : {std::pair{12.8, 64.0}, {0.1, 0.7}, {7.7, 25.4}}) {
            SCOPED_TRACE(testing::Message() << row.name << " " << first << " then " << second);
            Fixture f;
            Carving* c = line(f.board);
            f.undo()->checkPoint("first");
            ASSERT_TRUE((c->cut->*row.set)(Dim(first)));
            const QByteArray before = testutil::written([&](Fio& out) { f.board.save(&out); });
            f.undo()->checkPoint("second");
            ASSERT_TRUE((c->cut->*row.set)(Dim(second)));
            // Two rounds, since an error made by redo would show only in the next undo. The
            // comparisons have to be exact: a tolerance would hide the rounding this test is
            // about.
            for (int round = 0; round < 2; ++round) {
                f.undo()->undo();
                EXPECT_EQ((c->cut->*row.field).value(), first);
                EXPECT_TRUE(testutil::written([&](Fio& out) { f.board.save(&out); }) == before);
                f.undo()->redo();
                EXPECT_EQ((c->cut->*row.field).value(), second);
            }
        }
    }
}

// One cut passes through three bits, so each part first sets the reversal or depth it tests.
// setBit() clears the reversal for the composite bit, replaces the depth for the edge bit and
// keeps 500 cells for the straight one.
TEST(Cut, BitChoiceAdjustsReversalAndDepth)
{
    Fixture f;
    Cut* cut = (new Carving(&f.board, TopFace, Carving::VectorOutline))->cut;
    Bit composite("composite", Bit::Composite, 0.25f, 0);
    cut->reverseBit(true);
    cut->setBit(&composite);
    EXPECT_FALSE(cut->bitReversed);

    Bit edge("edge", Bit::OgeeEdge, 0.25f, 0);
    cut->setDepth(Dim(500));
    cut->setBit(&edge);
    EXPECT_NEAR(cut->depth.value(), edge.defaultDepth() * 100.0, 1e-3) << "edge bits always reset the depth";

    Bit shallow("shallow", Bit::Straight, 0.125f, 0);
    cut->setDepth(Dim(500));
    cut->setBit(&shallow);
    EXPECT_EQ(cut->depth.value(), 500) << "a deeper cut is kept for other bits";
}

// The rise is a percentage or a length, depending on riseDimension, and only a length is held to
// the depth: 30 percent survives a depth of 20 cells, whereas a length of 90 becomes 20, then 10
// as the depth shrinks.
TEST(Cut, ALengthRiseFollowsTheDepthDown)
{
    Fixture f;
    Cut* cut = (new Carving(&f.board, TopFace, Carving::VectorOutline))->cut;
    cut->setDepth(Dim(40));
    cut->setRise(Dim(30)); // a percentage
    cut->setDepth(Dim(20));
    EXPECT_EQ(cut->rise.value(), 30);
    cut->setRiseDimension(true);
    cut->setRise(Dim(90));
    EXPECT_EQ(cut->rise.value(), 20) << "a length rise is limited to the depth";
    cut->setDepth(Dim(10));
    EXPECT_EQ(cut->rise.value(), 10);
}

// 50 percent of 256 is 128, and the depth expected is half a cell more. The conversion also resets
// the rise from 40 to 100 and clears riseDimension.
TEST(Cut, FixDepthConvertsAPercentage)
{
    Cut cut(nullptr, nullptr, Dim(50), Dim(40), 0);
    cut.riseDimension = true;
    cut.fixDepth(Dim(256));
    EXPECT_DOUBLE_EQ(cut.depth.value(), 128.5);
    EXPECT_EQ(cut.rise.value(), 100);
    EXPECT_FALSE(cut.riseDimension);
}

TEST(Cut, MatesShareChangesAndEveryEditUndoes)
{
    Fixture f;
    Cut* a = (new Carving(&f.board, TopFace, Carving::VectorOutline))->cut;
    Cut* b = (new Carving(&f.board, TopFace, Carving::VectorOutline))->cut;
    a->setMate(b);
    b->setMate(a);
    f.undo()->checkPoint("edits");
    // Only a is edited from here on; what b shows arrives through the mate. The depth is set
    // before the bit, so 30 on both sides also means that choosing st16 leaves the depth alone.
    a->setDepth(Dim(30));
    a->setBit(st16);
    a->setFullDepth(true);
    a->setConform(true);
    a->setDiameter(Dim(7));
    a->setCutBit(st3_16);
    a->setRise(Dim(50));
    a->setInset(Dim(-3));
    a->setTabSpacing(4);
    a->setMinimumTabs(9);
    a->setTabHeight(2);
    a->setRoutMaxPassDepth(Dim(5));
    a->reverseBit(true);
    EXPECT_EQ(b->depth.value(), 30);
    EXPECT_EQ(b->bit, st16);
    EXPECT_TRUE(b->fullDepth);
    EXPECT_TRUE(b->conform);
    EXPECT_EQ(b->diameter.value(), 7);
    EXPECT_EQ(b->cutBit, st3_16);
    EXPECT_EQ(b->rise.value(), 50);
    EXPECT_TRUE(b->bitReversed);
    EXPECT_EQ(b->inset.value(), 0) << "inset is not shared";
    EXPECT_EQ(b->tabSpacing, 1) << "tabs are not shared";

    // One undo takes back all thirteen edits, b's share included, so no mirrored change may be
    // left outside the step.
    f.undo()->undo();
    for (Cut* c : {a, b}) {
        EXPECT_EQ(c->depth.value(), 12.5);
        EXPECT_EQ(c->bit, nullptr);
        EXPECT_FALSE(c->fullDepth);
        EXPECT_FALSE(c->conform);
        EXPECT_EQ(c->diameter.value(), 0);
        EXPECT_EQ(c->cutBit, st8);
        EXPECT_EQ(c->rise.value(), 100);
        EXPECT_FALSE(c->bitReversed);
    }
    EXPECT_EQ(a->inset.value(), 0);
    EXPECT_EQ(a->tabSpacing, 1);
    EXPECT_EQ(a->minimumTabs, 3);
    EXPECT_EQ(a->tabHeightKind, 1);
    EXPECT_EQ(a->routMaxPassDepth.value(), 65535);
    f.undo()->redo();
    EXPECT_EQ(b->depth.value(), 30);
    EXPECT_EQ(a->inset.value(), -3);
    EXPECT_EQ(a->minimumTabs, 9);
    EXPECT_TRUE(b->bitReversed);
}

// Profile 1 needs two cuts, so the setter inserts a segment vertex and makes its cut the mate of
// the carving's own. pairFirst is true only on the cut that was there before.
TEST(Cut, PairedProfileAddsAndRemovesItsSegmentVertex)
{
    Fixture f;
    Carving* c = line(f.board);
    Cut* cut = c->cut;
    f.undo()->checkPoint("profile");
    ASSERT_TRUE(cut->setProfile(1));
    QList<Vertex*> segs = segments(c);
    ASSERT_EQ(segs.size(), 1);
    Vertex* added = segs[0];
    EXPECT_EQ(added->offsetAlong(), 5000) << "halfway along the span";
    EXPECT_NEAR(added->x().value(), 500, 1e-6);
    ASSERT_NE(added->cut, nullptr);
    EXPECT_EQ(cut->mate, added->cut);
    EXPECT_EQ(added->cut->mate, cut);
    EXPECT_TRUE(cut->pairFirst);
    EXPECT_FALSE(added->cut->pairFirst);
    EXPECT_EQ(added->cut->profile, 1);

    // No check point separates the two profile changes, so they form one step: undo goes back past
    // both, and redo ends at profile 0 again without a leftover vertex.
    ASSERT_TRUE(cut->setProfile(0));
    EXPECT_TRUE(segments(c).isEmpty());
    EXPECT_EQ(cut->mate, nullptr);

    f.undo()->undo();
    EXPECT_TRUE(segments(c).isEmpty());
    EXPECT_EQ(cut->profile, 0);
    EXPECT_EQ(cut->mate, nullptr);
    f.undo()->redo();
    EXPECT_EQ(cut->profile, 0);
    EXPECT_TRUE(segments(c).isEmpty());
}

TEST(Cut, AMateMovesItsPartnersVertex)
{
    Fixture f;
    Carving* c = line(f.board);
    Cut* cut = c->cut;
    ASSERT_TRUE(cut->setProfile(1));
    Vertex* added = segments(c).value(0);
    ASSERT_NE(added, nullptr);

    f.undo()->checkPoint("five");
    // Profile 5 puts the added vertex four depths (50 cells, 500 units)
    // from the end of the span.
    cut->setProfile(5);
    EXPECT_EQ(added->cut->profile, 5);
    EXPECT_EQ(added->offsetAlong(), 9500);
    EXPECT_NEAR(added->x().value(), 950, 1e-6);

    // Reversing mirrors it inside the span; the mate follows.
    cut->reverseProfile(true);
    EXPECT_TRUE(added->cut->profileReversed);
    EXPECT_EQ(added->offsetAlong(), 500);
    EXPECT_NEAR(added->x().value(), 50, 1e-6);

    f.undo()->undo();
    EXPECT_EQ(cut->profile, 1);
    EXPECT_EQ(added->cut->profile, 1);
    EXPECT_FALSE(cut->profileReversed);
    EXPECT_EQ(added->offsetAlong(), 5000);
    EXPECT_NEAR(added->x().value(), 500, 1e-6);
}

TEST(Cut, EitherCutOfAPairCanDissolveIt)
{
    Fixture f;
    Carving* c = line(f.board);
    Cut* cut = c->cut;
    ASSERT_TRUE(cut->setProfile(2));
    Vertex* added = segments(c).value(0);
    ASSERT_NE(added, nullptr);
    f.undo()->checkPoint("dissolve");
    // Called on the cut of the very vertex the call removes. That vertex is read again after the
    // undo, so it has to survive its removal and be put back as the same object.
    ASSERT_TRUE(added->cut->setProfile(0));
    EXPECT_TRUE(segments(c).isEmpty());
    EXPECT_EQ(cut->mate, nullptr);
    EXPECT_EQ(cut->profile, 0);
    f.undo()->undo();
    ASSERT_EQ(segments(c).size(), 1);
    EXPECT_EQ(cut->mate, added->cut);
    EXPECT_EQ(cut->profile, 2);
}

// Four depths of 12.5 make 50 cells, more than the whole span of 30, so the added vertex stops at
// the middle: 15 cells from either end, position 5000.
TEST(Cut, ProfileFiveOnAShortSpanStopsAtTheMiddle)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    c->addVertex(0, 0, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    c->addVertex(30, 0, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    ASSERT_TRUE(c->cut->setProfile(5));
    Vertex* added = segments(c).value(0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->offsetAlong(), 5000);
}

TEST(Cut, DepthLimitsOfTheBits)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    Cut* cut = c->cut;
    // A limit of 0 does not forbid cutting: without a bit, the default depth of 12.5 still
    // validates.
    EXPECT_EQ(cut->getMaxCarvDepth().value(), 0) << "no bit";
    EXPECT_TRUE(cut->validateMaxDepth());
    cut->bit = st8;
    // The bit's reach goes from inches to whole cells, rounded down, and is capped at 52: the
    // board's 50 and 2 more. A depth one cell past the smaller of the two must fail.
    double limit = std::min(std::trunc(st8->maxDepth() * 100.0), 2.0 + 50);
    EXPECT_EQ(cut->getMaxCarvDepth().value(), limit);
    cut->depth = Dim(limit + 1);
    EXPECT_FALSE(cut->validateMaxDepth());

    // A cut-through needs the bit to reach the thickness plus the slop: for
    // a cut-out, the cut-out bit (the standard straight bit here).
    ASSERT_EQ(cut->cutBit, st8);
    c->cutOut = true;
    // 0.1 inch is 10 cells, plus a slop of 6, so the bit must reach 16. The expected answer is
    // worked out from st8 itself and holds whatever its reach.
    EXPECT_EQ(cut->validateThru(0.1f, nullptr), st8->maxDepth() * 100.0 >= 10 + 6);
    EXPECT_FALSE(cut->validateThru(100.0f, nullptr));
}

TEST(Cut, AMateNoVertexTakesIsFreedWithItsStream)
{
    // A cut written with its mate nested in its record; no vertex holds the
    // mate.
    Fixture f;
    Carving* c = line(f.board);
    Cut a(c, st8, 0, 0, 0), b(c, st8, 0, 0, 0);
    a.mate = &b;
    b.mate = &a;
    const QByteArray bytes = testutil::written([&](Fio& out) { a.save(&out); });
    a.mate = b.mate = nullptr;

    // Nobody takes the mate: the stream frees it on closing, and the cut that
    // named it lets go.
    {
        std::unique_ptr<Cut> read;
        {
            testutil::Reader r(bytes);
            read.reset(Cut::load(&r.f, c));
            ASSERT_NE(read, nullptr);
            ASSERT_NE(read->mate, nullptr);
            EXPECT_EQ(read->mate->mate, read.get());
        }
        EXPECT_EQ(read->mate, nullptr);
    }
    // A segment vertex takes it: it stays, and goes with the vertex.
    {
        std::unique_ptr<Cut> read;
        Vertex* v = c->addVertex(Vertex::VSegment, 5000);
        ASSERT_NE(v, nullptr);
        {
            testutil::Reader r(bytes);
            read.reset(Cut::load(&r.f, c));
            ASSERT_NE(read, nullptr);
            // The vertex has to take the mate while the reader is still open: closing the stream
            // frees a mate nobody holds.
            v->setCut(read->mate);
        }
        ASSERT_NE(read->mate, nullptr);
        EXPECT_EQ(v->cut, read->mate);
        EXPECT_EQ(read->mate->mate, read.get());
        // The mate lives on with the vertex while read is destroyed at the end of this block, so
        // its pointer back is cleared first and does not dangle.
        read->mate->mate = nullptr;
    }
}

} // namespace
