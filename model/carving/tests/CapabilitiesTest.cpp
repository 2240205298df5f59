/*
 * Checks what a carving permits and how a change to one member of a mirrored family reaches the
 * others, covering tilt, shared settings, cutting out, tabs, regions, names and icons. The tests
 * build boards locally, hang carvings on them, call a setter on one carving and then read the
 * fields of its relatives. Where recording matters, a test notes the undo stack's event count just
 * before the action and looks only at what came after, so the events of building the carvings
 * don't count. The icon tests at the end swap the shared icon provider and must put it back.
 */
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "bits/Bit.h"
#include "relief/paths/Path.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Fixture
{
    // With 100 cells to the inch this board is 1000 cells long and 50 cells, half an inch, thick.
    // Expected values further down rest on these numbers: the far edge at x = 1000, the quarter
    // inch of 25 cells and the tab depth limit of 50.
    Board board {100, 1000, 500, 50, Inches, "caps"};
    Undo* undo() { return board.undoStack(); }
};

Pattern smallPattern()
{
    // The pattern gets a bare pointer, so the 16 cells here must match the 4 by 4 size in the next
    // statement.
    std::vector<uint16_t> cells(16, 100);
    return Pattern("leaf", 4, 4, cells.data());
}

// Gives an open outline of straight segments with corner joins; a test that needs a ring calls
// setAutoClose itself. Midpoints are added along with the points, so two points give three
// vertices. An empty list gives an outline without points, which is enough for the naming test.
Carving* outline(Board* b, std::initializer_list<std::pair<double, double>> pts, Face face = TopFace)
{
    auto* c = new Carving(b, face, Carving::VectorOutline);
    for (auto [x, y] : pts)
        c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    return c;
}

// Events with that code recorded after the stack held `from` events.
int eventsSince(Undo* u, int from, int code, const UndoTarget* target = nullptr)
{
    int n = 0;
    // `from` is an earlier eventCount(), so it is the index of the first event recorded since
    // then. With a null target the events of the whole family are counted together.
    for (int i = from; i < u->eventCount(); ++i)
        if (u->eventAt(i)->code == code && (!target || u->eventAt(i)->target == target))
            ++n;
    return n;
}

// A master M with a copy A mirrored horizontally and a copy B mirrored
// vertically.
struct Family : Fixture
{
    // The order of these members matters: the copies are constructed from `m`, and `m` needs the
    // board of the base class, which is built first.
    Carving* m = outline(&board, {{100, 100}, {200, 150}});
    Carving* a = new Carving(m, MirrorH, D<Dim>());
    Carving* b = new Carving(m, MirrorV, D<Dim>());
};

// A tilt is given in the frame of the member it is set on, and each member stores it with the sign
// of its own frame. For "h on the h copy", 10 on A is -10 for M; B is mirrored only vertically, so
// it shares M's horizontal sign and also gets -10, while A keeps 10.
TEST(CarvingCapabilities, TiltTableMirrorsEachMembersFrame)
{
    struct Case
    {
        const char* what;
        int on; // 0 M, 1 A, 2 B
        bool horizontal;
        float value;
        // The tilt expected on M, A and B afterwards, on the axis that `horizontal` selects.
        float m, a, b;
    } cases[] = {
        {"h on master", 0, true, 10, 10, -10, 10},
        {"v on master", 0, false, 10, 10, 10, -10},
        {"h on the h copy", 1, true, 10, -10, 10, -10},
        {"v on the h copy", 1, false, 10, 10, 10, -10},
        {"v on the v copy", 2, false, 10, -10, -10, 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Family f;
        Carving* target[] = {f.m, f.a, f.b};
        // The checkpoint comes after the family is built, so the one undo() below takes back the
        // tilt but leaves the carvings in place to be read.
        f.undo()->checkPoint("tilt");
        const int before = f.undo()->eventCount();
        EXPECT_TRUE(
            k.horizontal ? target[k.on]->setHTiltAngle(k.value) : target[k.on]->setVTiltAngle(k.value));
        auto tilt = [&](const Carving* c) { return k.horizontal ? c->hTilt : c->vTilt; };
        EXPECT_FLOAT_EQ(tilt(f.m), k.m);
        EXPECT_FLOAT_EQ(tilt(f.a), k.a);
        EXPECT_FLOAT_EQ(tilt(f.b), k.b);
        const int code = k.horizontal ? Carving::HTiltChanged : Carving::VTiltChanged;
        EXPECT_EQ(eventsSince(f.undo(), before, code), 3) << "one event per member";
        // Members that were not addressed directly must be marked as changed too, since their own
        // tilt was rewritten.
        for (Carving* c : target)
            EXPECT_TRUE(c->tiltChanged && c->dirty);
        // The family comes back in one step.
        f.undo()->undo();
        for (Carving* c : target)
            EXPECT_EQ(tilt(c), 0);
    }
}

// A copy of a mirrored copy is seen relative to the top of the family: a
// vertical mirror of a horizontal mirror is mirrored both ways, so it holds
// the negated horizontal tilt, as the copying constructor gave it.
TEST(CarvingCapabilities, TiltOfACopyOfACopyFollowsItsFrameFromTheTop)
{
    Family f;
    ASSERT_TRUE(f.m->setHTiltAngle(4));
    // The copy is made after the first tilt, so that the value it takes over from A (-4) can be
    // checked before a setter writes to it.
    auto* hv = new Carving(f.a, MirrorV, D<Dim>());
    EXPECT_FLOAT_EQ(hv->hTilt, -4) << "as copied";
    EXPECT_TRUE(f.m->setHTiltAngle(10));
    EXPECT_FLOAT_EQ(hv->hTilt, -10);
    // Seen from the top, `hv` is flipped vertically, so its 6 is -6 for M. A has no vertical flip
    // and follows M with -6; B has one and gets 6.
    EXPECT_TRUE(hv->setVTiltAngle(6));
    EXPECT_FLOAT_EQ(f.m->vTilt, -6);
    EXPECT_FLOAT_EQ(f.a->vTilt, -6);
    EXPECT_FLOAT_EQ(f.b->vTilt, 6);
    EXPECT_FLOAT_EQ(hv->vTilt, 6);
}

TEST(CarvingCapabilities, TiltWithinToleranceRecordsNothing)
{
    Family f;
    f.m->setHTiltAngle(5);
    // Counted after the first setter, whose change from 0 to 5 is a real one and does record
    // events.
    const int before = f.undo()->eventCount();
    // A change within the tolerance is a success and not a refusal: the setter returns true, but
    // the stored 5 stays and nothing goes on the undo stack.
    EXPECT_TRUE(f.m->setHTiltAngle(5.0005f));
    EXPECT_TRUE(f.a->setHTiltAngle(-5.001f)); // the master sees 5.001, inclusive bound
    EXPECT_EQ(f.undo()->eventCount(), before);
    EXPECT_FLOAT_EQ(f.m->hTilt, 5);
}

TEST(CarvingCapabilities, IsTiltedBeyondAThousandth)
{
    Fixture f;
    auto* c = outline(&f.board, {{10, 10}, {20, 20}});
    const struct
    {
        float h, v;
        bool tilted;
    } cases[] = {{0.0009f, 0, false}, {-0.0009f, 0, false}, {0, 0.0009f, false}, {0, -0.0009f, false},
        {0.002f, 0, true}, {-0.002f, 0, true}, {0, 0.002f, true}, {0, -0.002f, true}};
    for (const auto& k : cases) {
        // The fields are written directly because the setters take a difference of up to a
        // thousandth as no change and would not store 0.0009.
        c->hTilt = k.h;
        c->vTilt = k.v;
        EXPECT_EQ(c->isTilted(), k.tilted) << k.h << " " << k.v;
    }
}

TEST(CarvingCapabilities, FamilySettersGoToTheMasterAndUndoAsOneStep)
{
    Fixture f;
    auto* m = new Carving(&f.board, TopFace, smallPattern(), 10, 10, 40, 40, 0);
    auto* a = new Carving(m, MirrorH, D<Dim>());
    // The family holds both kinds of copy, a mirror and an offset copy. The setters below are
    // called on these two and not on the master, so a value found on `m` shows that the call was
    // passed up.
    auto* s = new Carving(m, MirrorSlave, D<Dim>(Dim(100), Dim(0), true));
    const QList<Carving*> family {m, a, s};
    const int opt0 = m->optLevel;

    f.undo()->checkPoint("edit");
    const int before = f.undo()->eventCount();
    EXPECT_TRUE(a->setOptLevel(40));
    EXPECT_TRUE(s->setFeather(7));
    EXPECT_TRUE(s->setDraft(2));
    EXPECT_TRUE(a->setInverted(true));
    EXPECT_TRUE(a->setFeatherFlip(true));
    a->setFloorFeather(false);
    EXPECT_TRUE(s->setAspectRatio(1.25));
    EXPECT_TRUE(a->setTiltMaskFallThrough(true));
    for (Carving* c : family) {
        EXPECT_EQ(c->optLevel, 40);
        EXPECT_EQ(c->feather, 7);
        EXPECT_EQ(c->draftLevel, 2);
        EXPECT_TRUE(c->inverted);
        EXPECT_TRUE(c->featherFlip);
        EXPECT_FALSE(c->floorFeather);
        EXPECT_EQ(c->aspectRatio(), 1.25);
        EXPECT_TRUE(c->tiltMaskFallThrough);
    }
    // Each setting has its own event code, and each member must record it exactly once. A second
    // event would mean that the family was walked twice, and a lacking one would leave that member
    // behind on undo.
    for (int code : {Carving::OptLevelDelta, Carving::FeatherDelta, Carving::DraftLevelChanged,
             Carving::InvertedToggled, Carving::FeatherFlipToggled, Carving::FloorFeatherToggled,
             Carving::AspectRatioChanged, Carving::TiltMaskChanged})
        for (Carving* c : family)
            EXPECT_EQ(eventsSince(f.undo(), before, code, c), 1) << "code " << code;

    f.undo()->undo();
    for (Carving* c : family) {
        EXPECT_EQ(c->optLevel, opt0);
        EXPECT_EQ(c->feather, m == c ? m->feather : c->feather);
        EXPECT_EQ(c->draftLevel, 0);
        EXPECT_FALSE(c->inverted);
        EXPECT_FALSE(c->featherFlip);
        EXPECT_TRUE(c->floorFeather);
        EXPECT_FALSE(c->tiltMaskFallThrough);
    }
    // The starting feather was not noted beforehand, so the check is that the copy agrees with its
    // master and that the 7 is gone.
    EXPECT_EQ(a->feather, m->feather);
    EXPECT_NE(m->feather, 7);
}

TEST(CarvingCapabilities, UnchangedOptLevelStillBringsTheFamilyInStep)
{
    Fixture f;
    auto* m = new Carving(&f.board, TopFace, smallPattern(), 10, 10, 40, 40, 0);
    auto* a = new Carving(m, MirrorV, D<Dim>());
    a->optLevel = 70; // out of step, as an old record may leave it
    const int before = f.undo()->eventCount();
    // The master is handed the level it already has. Returning early on that equality would leave
    // the copy at 70, so the comparison has to be made for each member: the copy records an event
    // and the master none.
    EXPECT_TRUE(m->setOptLevel(m->optLevel));
    EXPECT_EQ(a->optLevel, m->optLevel);
    EXPECT_EQ(eventsSince(f.undo(), before, Carving::OptLevelDelta, m), 0);
    EXPECT_EQ(eventsSince(f.undo(), before, Carving::OptLevelDelta, a), 1);
}

TEST(CarvingCapabilities, RefusalsLeaveNoEvent)
{
    Fixture f;
    auto* relief = new Carving(&f.board, TopFace, smallPattern(), 10, 10, 40, 40, 0);
    auto* line = outline(&f.board, {{10, 10}, {60, 10}});
    const int before = f.undo()->eventCount();
    // The level runs from 0 to 100 with both ends included, so 101 and -1 are the nearest values
    // outside it. The outline below is refused for its kind instead, even with a level in range.
    EXPECT_FALSE(relief->setOptLevel(101));
    EXPECT_FALSE(relief->setOptLevel(-1));
    EXPECT_FALSE(line->canOptimize());
    EXPECT_FALSE(line->setOptLevel(100));
    EXPECT_FALSE(line->setCutInner(false)) << "not cut out";
    EXPECT_FALSE(line->setCutHidden(true));
    EXPECT_FALSE(line->setCutSize(1));
    EXPECT_EQ(f.undo()->eventCount(), before);
    // The accepted limit is tried only after the event count has been compared, since a successful
    // change may record events.
    EXPECT_TRUE(relief->setOptLevel(100));
}

// A closed outline qualifies on the top face of a flat board. An open one has to run from edge to
// edge: on the 1000 cell board x = 0 to 1000 passes, while starting at 1 or ending at 999 leaves
// the piece attached and fails.
TEST(CarvingCapabilities, CanCutOnlyWhereAPieceCanComeOut)
{
    struct Case
    {
        const char* what;
        Face face;
        bool rotary;
        bool closed;
        std::vector<std::pair<double, double>> pts;
        bool expected;
    } cases[] = {
        {"closed on the top", TopFace, false, true, {{10, 10}, {60, 10}, {60, 40}}, true},
        {"closed on an edge face", LongEdge1, false, true, {{10, 10}, {60, 10}, {60, 40}}, false},
        {"closed on the back", BackFace, false, true, {{10, 10}, {60, 10}, {60, 40}}, false},
        {"closed on a rotary board", TopFace, true, true, {{10, 10}, {60, 10}, {60, 40}}, false},
        {"open edge to edge", TopFace, false, false, {{0, 100}, {1000, 100}}, true},
        {"open, one cell inside", TopFace, false, false, {{1, 100}, {1000, 100}}, false},
        {"open, ending inside", TopFace, false, false, {{0, 100}, {999, 100}}, false},
        {"open, outside the face", TopFace, false, false, {{-50, -50}, {-10, -10}}, false},
        {"open on the back", BackFace, false, false, {{0, 100}, {1000, 100}}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Fixture f;
        f.board.rotary = k.rotary;
        auto* c = new Carving(&f.board, k.face, Carving::VectorOutline);
        for (auto [x, y] : k.pts)
            c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        if (k.closed) {
            ASSERT_TRUE(c->setAutoClose(true));
        }
        EXPECT_EQ(c->canCut(), k.expected);
    }
}

TEST(CarvingCapabilities, ASweepRunsAlongOneToolPathOrTheOutlineCurve)
{
    Fixture f;
    const Path path = testoutline::trianglePath();
    auto* traced = new Carving(&f.board, TopFace, &path, 10, 10, 50, 30, false);
    ASSERT_EQ(traced->paths().count(), 1);
    EXPECT_TRUE(traced->canSweep()) << "its one tool path";
    // The tool path is still there, so decoration alone turns the answer. The field is set
    // directly to keep out setDecorated(), which also changes the optimisation level.
    traced->decorated = true;
    EXPECT_FALSE(traced->canSweep());
}

TEST(CarvingCapabilities, CutOutRefusedOnATooThickBoard)
{
    Board thick(100, 1000, 500, 200, Inches, "thick"); // two inches
    auto* c = outline(&thick, {{10, 10}, {60, 10}, {60, 40}});
    ASSERT_TRUE(c->setAutoClose(true));
    EXPECT_FALSE(c->setCutOut(true));
    EXPECT_FALSE(c->cutOut);
    // takeNotices() empties the list as it returns it, so the second refusal again finds one
    // notice and not two.
    EXPECT_EQ(thick.takeNotices().size(), 1) << "each refusal shows the board's warning";
    EXPECT_FALSE(c->setCutOut(true));
    EXPECT_EQ(thick.takeNotices().size(), 1) << "asked again, it is shown again";
    EXPECT_TRUE(thick.tooThickToCut(false));
    EXPECT_TRUE(thick.takeNotices().isEmpty()) << "the board remembers the thickness it announced";
    c->cutOut = true; // as loaded from a board made thinner
    EXPECT_TRUE(c->setCutOut(false)) << "switching off is allowed whatever the thickness";
    EXPECT_FALSE(c->cutOut);

    Fixture f;
    auto* thin = outline(&f.board, {{10, 10}, {60, 10}, {60, 40}});
    ASSERT_TRUE(thin->setAutoClose(true));
    // Cutting out has to be switched on first, because the three cut options after it are refused
    // while cutOut is false.
    EXPECT_TRUE(thin->setCutOut(true));
    EXPECT_TRUE(thin->setCutInner(false));
    EXPECT_TRUE(thin->setCutHidden(true));
    EXPECT_TRUE(thin->setCutSize(1));
    EXPECT_FALSE(thin->cutInner);
    EXPECT_TRUE(thin->cutHidden);
    EXPECT_EQ(thin->cutSize, 1);
}

TEST(CarvingCapabilities, AspectRatioLocksOnFirstAsk)
{
    Fixture f;
    auto* wide = outline(&f.board, {{10, 10}, {50, 30}});
    const int before = f.undo()->eventCount();
    // The outline spans 40 by 20 cells, hence 2.0. Although this reads like a plain getter, the
    // first call stores the ratio and records an event, so asking can alter the undo stack; the
    // second call finds it stored.
    EXPECT_DOUBLE_EQ(wide->aspectRatio(), 2.0);
    EXPECT_EQ(eventsSince(f.undo(), before, Carving::AspectRatioChanged, wide), 1);
    EXPECT_DOUBLE_EQ(wide->aspectRatio(), 2.0);
    EXPECT_EQ(eventsSince(f.undo(), before, Carving::AspectRatioChanged, wide), 1) << "locked once";

    // All points share one y, so the height is 0 and the ratio falls back to 1 instead of dividing
    // by zero.
    auto* flat = outline(&f.board, {{10, 10}, {50, 10}});
    EXPECT_DOUBLE_EQ(flat->aspectRatio(), 1.0);
}

TEST(CarvingCapabilities, BaseNamesAreNumbered)
{
    Fixture f;
    auto* a = outline(&f.board, {});
    auto* b = outline(&f.board, {});
    auto* c = outline(&f.board, {});
    a->setName("Line");
    // The digits after the four letters of "Line" are read back because the test doesn't assume
    // where numbering starts. toInt() gives 0 when there are none, which the assertion catches.
    const int n = a->name().mid(4).toInt();
    ASSERT_GE(n, 1);
    b->setName("Line");
    c->setName("Line");
    EXPECT_EQ(b->name(), QStringLiteral("Line%1").arg(n + 1));
    EXPECT_EQ(c->name(), QStringLiteral("Line%1").arg(n + 2));
    // A name that already ends in a number is kept as given; only a bare base name gets one added.
    c->setName("Line 2");
    EXPECT_EQ(c->name(), QStringLiteral("Line 2"));
    c->setName("Drill");
    EXPECT_TRUE(c->name().startsWith("Drill") && c->name() != "Drill");
}

TEST(CarvingCapabilities, TabsNeedAStraightTwoPointOutlineWithoutBit)
{
    Fixture f;
    Bit bit("test", Bit::BitType(0), 0.125f, 0);
    auto* two = outline(&f.board, {{10, 10}, {60, 10}});
    ASSERT_EQ(two->vertices().size(), 3); // two points and their midpoint
    EXPECT_TRUE(two->canPlaceTabs());
    // The bit is set and then cleared on the same outline, so the refusal can come only from the
    // bit and not from the shape.
    two->selectedCut->bit = &bit;
    EXPECT_FALSE(two->canPlaceTabs());
    two->selectedCut->bit = nullptr;
    auto* three = outline(&f.board, {{10, 10}, {60, 10}, {60, 40}});
    EXPECT_FALSE(three->canPlaceTabs());
}

TEST(CarvingCapabilities, PredicatesByKind)
{
    Fixture f;
    auto* drill = new Carving(&f.board, TopFace, Carving::DrillHole);
    // Depth 0 on a drill hole means all the way through and not "no hole", so code that changes
    // the depth must treat zero as a special value.
    drill->cut->depth = Dim(0);
    EXPECT_TRUE(drill->isCutThru()) << "a drill hole of zero depth goes through";
    drill->cut->depth = Dim(20);
    EXPECT_FALSE(drill->isCutThru());
    EXPECT_TRUE(drill->hasDepth());
    EXPECT_TRUE(drill->hasInset());

    auto* relief = new Carving(&f.board, TopFace, smallPattern(), 10, 10, 40, 40, 0);
    EXPECT_TRUE(relief->isRasterRelief());
    EXPECT_TRUE(relief->canDraft() && relief->canFeather() && relief->hasRise() && relief->canTilt());
    EXPECT_TRUE(relief->canEnvelope());
    EXPECT_FALSE(relief->hasBit());
    EXPECT_FALSE(relief->canSurface());

    auto* ring = outline(&f.board, {{10, 10}, {60, 10}, {60, 40}});
    ASSERT_TRUE(ring->setAutoClose(true));
    EXPECT_TRUE(ring->hasBit());
    EXPECT_TRUE(ring->isVectorGroupable() && ring->canSurface() && ring->canRegion());
    EXPECT_TRUE(ring->canBicubicPatch() && ring->canPatternTrajectory() && ring->canDecorate());
    EXPECT_FALSE(ring->canDraft());
    // Turning the ring into a region swaps its abilities: it loses the bit and the pattern
    // trajectory and gains draft and an inner feather. The feather flip then makes the feather no
    // longer an inner one.
    EXPECT_TRUE(ring->setRegion(true));
    EXPECT_FALSE(ring->hasBit()) << "a region has no bit";
    EXPECT_TRUE(ring->canDraft() && ring->isInnerFeather());
    EXPECT_FALSE(ring->canPatternTrajectory());
    ring->featherFlip = true;
    EXPECT_FALSE(ring->isInnerFeather());

    auto* tab = outline(&f.board, {{10, 10}, {60, 10}});
    // A tab profile takes the bit away from an open outline and lets it be optimised, which a
    // plain line refuses.
    tab->tabProfile = 2;
    EXPECT_FALSE(tab->hasBit());
    EXPECT_TRUE(tab->canOptimize() && tab->hasDepth());
}

TEST(CarvingCapabilities, RegionSpreadsOverTheFamilyWithTheQuarterInchDepth)
{
    Fixture f;
    auto* m = outline(&f.board, {{10, 10}, {60, 10}, {60, 40}});
    ASSERT_TRUE(m->setAutoClose(true));
    auto* a = new Carving(m, MirrorH, D<Dim>());
    // Noted before the checkpoint, because making a region also overwrites the cut depth, and one
    // undo() has to bring back both the flags and this depth.
    const double depth0 = m->cut->depth.value();
    f.undo()->checkPoint("region");
    EXPECT_TRUE(a->setRegion(true));
    EXPECT_TRUE(m->region);
    EXPECT_TRUE(a->region);
    EXPECT_EQ(m->cut->depth.value(), 25); // a quarter inch at 100 cells an inch
    f.undo()->undo();
    EXPECT_FALSE(m->region);
    EXPECT_FALSE(a->region);
    EXPECT_EQ(m->cut->depth.value(), depth0);
    EXPECT_TRUE(m->setRegion(false)) << "unchanged";
}

TEST(CarvingCapabilities, DecoratingSetsTheOptimisationByRenderMode)
{
    Fixture f;
    auto* raster = outline(&f.board, {{10, 10}, {60, 10}});
    raster->pattern = smallPattern();
    raster->setDecorated(true);
    EXPECT_EQ(raster->optLevel, 100);

    auto* vector = outline(&f.board, {{10, 10}, {60, 10}});
    vector->pattern = smallPattern();
    ASSERT_TRUE(vector->pattern.setRenderMode(Pattern::Vector));
    // Starts at neither 0 nor 100, so the 0 below must have been written by setDecorated().
    vector->optLevel = 55;
    vector->setDecorated(true);
    EXPECT_EQ(vector->optLevel, 0);
    EXPECT_TRUE(vector->decorated);
}

TEST(CarvingCapabilities, EnvelopeIsRecordedOnEveryMemberEvenWhenUnchanged)
{
    Family f;
    const int before = f.undo()->eventCount();
    // Null replaces null here, yet three events are expected, one for each member. The trajectory
    // setter below differs: it compares first and records nothing when the value is the same.
    f.m->setEnvelope(nullptr);
    EXPECT_EQ(eventsSince(f.undo(), before, Carving::EnvelopeChanged), 3);
    const int mid = f.undo()->eventCount();
    f.a->setPatternTrajectory(nullptr, true);
    EXPECT_EQ(f.undo()->eventCount(), mid) << "an unchanged trajectory records nothing";
}

TEST(CarvingCapabilities, RevBitAndCentringFollowTheFrame)
{
    Family f;
    // The flips and the cut's own flag cancel in pairs. A with one flip answers true, with two
    // flips false; M has no flip but answers true once bitReversed is set.
    Cut c(nullptr, nullptr, 0, 0, 0);
    EXPECT_FALSE(f.m->revBit(&c));
    EXPECT_TRUE(f.a->revBit(&c)) << "flipped on one axis";
    f.a->vFlipped = true;
    EXPECT_FALSE(f.a->revBit(&c)) << "flipped on both";
    c.bitReversed = true;
    EXPECT_TRUE(f.m->revBit(&c));

    auto* s = new Carving(f.m, MirrorSlave, D<Dim>(Dim(10), Dim(10), true));
    f.m->vCentered = true;
    EXPECT_TRUE(s->isVCentered()) << "an offset copy answers its master's";
    EXPECT_FALSE(f.a->isVCentered()) << "a mirror answers its own";
}

TEST(CarvingCapabilities, UserTabDepthWithinThicknessAndTabHeight)
{
    Fixture f;
    auto* c = outline(&f.board, {{10, 10}, {60, 10}});
    c->tabHeight = Dim(10);
    // The depth must lie between the tab height of 10 and the board thickness of 50. 51 and 9 fall
    // just outside, and 50 itself is accepted.
    EXPECT_FALSE(c->setUserTabDepth(Dim(51)));
    EXPECT_FALSE(c->setUserTabDepth(Dim(9)));
    EXPECT_TRUE(c->setUserTabDepth(Dim(50)));
    EXPECT_EQ(c->tabDepth.value(), 50);
}

} // namespace

namespace {

TEST(CarvingCapabilities, IconGrowsByOneBadgePerFeature)
{
    Fixture f;
    // The provider is shared by all carvings, so it is saved here and restored at the end. The
    // replacement holds a reference to the local `asked` and must not outlive this test.
    auto saved = CarvingNode::iconProvider();
    QStringList asked;
    CarvingNode::iconProvider() = [&asked](const QString& name) {
        asked << name;
        QImage badge(8, 8, QImage::Format_ARGB32);
        badge.fill(Qt::red);
        return badge;
    };
    auto* c = outline(&f.board, {{10, 10}, {60, 10}, {60, 40}});
    ASSERT_TRUE(c->setAutoClose(true));
    QImage base(16, 16, QImage::Format_ARGB32);
    base.fill(Qt::white);
    c->setIcon(base);
    EXPECT_EQ(c->icon().width(), 16) << "no bit, no region, not cut out";
    ASSERT_TRUE(c->setRegion(true));
    ASSERT_TRUE(c->setCutOut(true));
    // Cleared so that only the names requested by the next icon() call are compared, including
    // their order.
    asked.clear();
    const QImage icon = c->icon();
    // The 16 cell base grows by a 16 wide square for each of the two badges, although the provider
    // hands out images of 8 by 8.
    EXPECT_EQ(icon.width(), 48);
    EXPECT_EQ(icon.height(), 16);
    EXPECT_EQ(asked, QStringList({"regionAction", "cutAction"}));
    // A surface takes the place of the region badge and is not added beside it, so the list still
    // has two names although the carving is still a region.
    c->surface = QelPtr<Surface>(new Surface(3)); // a texture
    asked.clear();
    c->icon();
    EXPECT_EQ(asked, QStringList({"SelectTextureAction", "cutAction"}));
    CarvingNode::iconProvider() = saved;
}

TEST(CarvingCapabilities, WithoutAnIconProviderTheBadgesAreEmpty)
{
    Fixture f;
    auto saved = CarvingNode::iconProvider();
    CarvingNode::iconProvider() = nullptr;
    const Path path = testoutline::trianglePath();
    auto* c = new Carving(&f.board, TopFace, &path, 10, 10, 40, 30, false);
    Bit ball("ball", Bit::Ballnose, 0.125f, 0);
    // The bit gives this carving a badge to ask for, which puts the null provider to the test.
    c->cut->bit = &ball;
    QImage icon;
    EXPECT_NO_THROW(icon = c->icon());
    // Restored before the first ASSERT, which leaves the test on failure and would otherwise hand
    // the null provider on to later tests.
    CarvingNode::iconProvider() = saved;
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.width(), 32) << "the path picture and one empty badge";
    // The point (24, 8) is the centre of the right-hand 16 by 16 square, where the badge goes;
    // alpha 0 shows that it was left transparent.
    EXPECT_EQ(qAlpha(icon.pixel(24, 8)), 0);
}

} // namespace
