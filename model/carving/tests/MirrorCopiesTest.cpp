/*
 * Checks that a carving and its linked copies stay in step: copies mirrored left to right, top to
 * bottom or both ways, and copies shifted by an offset. Nearly all tests make a board, draw a
 * master outline on it, and build copies with the Carving constructor that takes a source, a
 * mirror type and an offset. They then edit or rebuild one member of the family and compare
 * outline points across the others, within 0.02 of a cell. Links form a tree, since a copy may
 * itself be copied, so several tests check types and order as seen from different members.
 */
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

using testoutline::points;

struct Fixture
{
    // The 1000 by 500 face sets the mirror arithmetic of the tests: a mirrored point lies at 1000
    // - x or 500 - y. Changing the size breaks their expected numbers.
    Board board {100, 1000, 500, 50, Inches, "mirror"};
    Undo* undo() { return board.undoStack(); }
};

// Draws an outline on the top face from corner points joined by lines, in the order given. That
// order matters, because the tests pair points of master and copy by index.
Carving* outline(Board* b, std::initializer_list<std::pair<double, double>> pts)
{
    auto* c = new Carving(b, TopFace, Carving::VectorOutline);
    for (auto [x, y] : pts)
        c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    return c;
}

Pattern smallPattern()
{
    std::vector<uint16_t> cells(16, 100);
    return Pattern("leaf", 4, 4, cells.data());
}

TEST(MirrorCopies, CompositionTable)
{
    const MirrorType H = MirrorH, V = MirrorV, B = MirrorBoth, S = MirrorSlave;
    // Each row reads as a applied together with b. Two equal mirrors cancel to MirrorSlave, a
    // plain shift, and two different ones give the third, so H with V is B and B with V is H. If
    // only one of the two is a mirror, that one wins. If neither is, the result is b, as in the
    // last row.
    const struct
    {
        MirrorType a, b, result;
    } table[] = {
        {H, H, S},
        {V, V, S},
        {B, B, S},
        {H, V, B},
        {V, H, B},
        {H, B, V},
        {B, H, V},
        {V, B, H},
        {B, V, H},
        {H, S, H},
        {V, MirrorNone, V},
        {B, MirrorUnlinked, B},
        {H, MirrorBroken, H},
        {S, H, H},
        {S, B, B},
        {S, S, S},
        {S, MirrorNone, MirrorNone},
        {MirrorNone, V, V},
        {MirrorUnlinked, S, S},
        {MirrorSegment, MirrorUnlinked, MirrorUnlinked},
    };
    for (const auto& k : table)
        EXPECT_EQ(Carving::compose(k.a, k.b), k.result) << k.a << " o " << k.b;
}

// A master with one copy of each linked kind; moving the master moves every
// copy by the mirror of the move.
TEST(MirrorCopies, CopiesFollowAMovedMaster)
{
    Fixture f;
    auto* m = outline(&f.board, {{100, 100}, {200, 150}, {260, 90}});
    // The three mirrors take a default, unset offset; only the MirrorSlave copy carries one, with
    // its flag set to true.
    struct Copy
    {
        MirrorType type;
        Carving* c;
    } copies[] = {
        {MirrorH, new Carving(m, MirrorH, D<Dim>())},
        {MirrorV, new Carving(m, MirrorV, D<Dim>())},
        {MirrorBoth, new Carving(m, MirrorBoth, D<Dim>())},
        {MirrorSlave, new Carving(m, MirrorSlave, D<Dim>(Dim(300), Dim(20), true))},
    };
    // Where a point of the master appears in each copy: reflected about the
    // face's axes (x = 1000 - x, y = 500 - y) or shifted by the offset.
    auto expected = [](MirrorType t, double x, double y) {
        // For the master's point (200, 150) this gives (800, 150), (200, 350) and (800, 350) for
        // the mirrors, and (500, 170) for the offset copy.
        switch (t) {
        case MirrorH:
            return std::pair(1000 - x, y);
        case MirrorV:
            return std::pair(x, 500 - y);
        case MirrorBoth:
            return std::pair(1000 - x, 500 - y);
        default:
            return std::pair(x + 300, y + 20);
        }
    };
    // Compares against the master as it stands at the call, so the same check serves after every
    // step. A failed ASSERT leaves only this lambda, and the test goes on to its next step.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        // Points are fetched anew at each call instead of being held across edits and the undo.
        const auto mp = points(m);
        for (const Copy& k : copies) {
            SCOPED_TRACE(int(k.type));
            const auto cp = points(k.c);
            ASSERT_EQ(cp.size(), mp.size());
            for (size_t i = 0; i < mp.size(); ++i) {
                auto [x, y] = expected(k.type, mp[i]->x().value(), mp[i]->y().value());
                EXPECT_NEAR(cp[i]->x().value(), x, 0.02) << i;
                EXPECT_NEAR(cp[i]->y().value(), y, 0.02) << i;
                // Carrying the copy's point into the master's frame finds the
                // master's point (the mirrored axes are their own inverse).
                D<Dim> p = m->mapToSibling(Carving::Sibling {k.c, k.type}, cp[i]->x(), cp[i]->y());
                EXPECT_TRUE(p.flag);
                EXPECT_NEAR(p.x.value(), mp[i]->x().value(), 0.02);
                EXPECT_NEAR(p.y.value(), mp[i]->y().value(), 0.02);
            }
        }
    };
    check("made");
    // Both moves below come after this one checkpoint and before the undo.
    f.undo()->checkPoint("move");
    ASSERT_TRUE(points(m)[1]->move(Dim(230), Dim(170), nullptr));
    EXPECT_NEAR(points(m)[1]->x().value(), 230, 0.02);
    check("one point moved");
    // Shifts the whole master by (-40, 25), so its second point goes from (230, 170) to (190,
    // 195). The left-right copy must move the other way in x, to (810, 195).
    ASSERT_TRUE(m->offset(Dim(-40), Dim(25)).flag);
    check("the whole master moved");
    f.undo()->undo();
    check("undone");
}

TEST(MirrorCopies, AnEditOnACopyReachesTheMasterAndTheOthers)
{
    Fixture f;
    auto* m = outline(&f.board, {{100, 100}, {200, 150}});
    auto* h = new Carving(m, MirrorH, D<Dim>());
    auto* v = new Carving(m, MirrorV, D<Dim>());
    // A point added on the mirrored copy lands mirrored on the master.
    ASSERT_NE(h->addVertex(Dim(700), Dim(120), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr),
        nullptr);
    ASSERT_EQ(points(m).size(), 3u);
    // 1000 - 700 = 300, while y stays 120 because this mirror changes x alone.
    EXPECT_NEAR(points(m)[2]->x().value(), 300, 0.02);
    EXPECT_NEAR(points(m)[2]->y().value(), 120, 0.02);
    ASSERT_EQ(points(v).size(), 3u);
    EXPECT_NEAR(points(v)[2]->x().value(), 300, 0.02);
    // The edit goes from h through the master to v, which flips y: 500 - 120 = 380.
    EXPECT_NEAR(points(v)[2]->y().value(), 380, 0.02);
}

TEST(MirrorCopies, SiblingsInFamilyOrderWithTypesRelativeToTheAsker)
{
    Fixture f;
    auto* m = outline(&f.board, {{100, 100}, {200, 150}});
    auto* h = new Carving(m, MirrorH, D<Dim>());
    auto* hv = new Carving(h, MirrorV, D<Dim>());
    auto* v = new Carving(m, MirrorV, D<Dim>());
    // The list leaves out the asker, and each type tells how that sibling relates to hv, not to
    // the master.
    QList<Carving::Sibling> s = hv->siblings();
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0].carving, m);
    // hv is a vertical mirror of a horizontal one, so against the master it is turned both ways.
    EXPECT_EQ(s[0].type, MirrorBoth);
    EXPECT_EQ(s[1].carving, h);
    EXPECT_EQ(s[1].type, MirrorV);
    EXPECT_EQ(s[2].carving, v);
    // hv sits at (1000 - x, 500 - y) and v at (x, 500 - y), so they differ in x alone.
    EXPECT_EQ(s[2].type, MirrorH);
    EXPECT_TRUE(hv->isSiblingOf(v));
    EXPECT_FALSE(hv->isSiblingOf(hv));
}

TEST(MirrorCopies, TheFamilyIsEveryMemberOnceTopFirstThenLevelByLevel)
{
    Fixture f;
    auto* m = outline(&f.board, {{100, 100}, {200, 150}});
    auto* h = new Carving(m, MirrorH, D<Dim>());
    auto* hv = new Carving(h, MirrorV, D<Dim>());
    auto* v = new Carving(m, MirrorV, D<Dim>());
    // v comes before hv although it was made later, because hv hangs one level deeper. The order
    // is the same whichever member asks.
    for (Carving* asker : {m, h, hv, v})
        EXPECT_EQ(asker->family(), (QList<Carving*> {m, h, v, hv})) << asker;
    // A pattern given to the copy of a copy reaches every member.
    const Pattern p = smallPattern();
    ASSERT_TRUE(hv->setPattern(p));
    for (Carving* c : {m, h, hv, v})
        EXPECT_EQ(c->pattern.data, p.data) << c;
}

TEST(MirrorCopies, MirrorsInTheNarrowSense)
{
    Fixture f;
    auto* m = outline(&f.board, {{100, 100}, {200, 150}});
    auto* h = new Carving(m, MirrorH, D<Dim>());
    auto* v = new Carving(m, MirrorV, D<Dim>());
    auto* s = new Carving(m, MirrorSlave, D<Dim>(Dim(50), Dim(0), true));
    auto* other = outline(&f.board, {{10, 10}, {20, 20}});
    EXPECT_TRUE(h->isMirrorCopy());
    EXPECT_FALSE(s->isMirrorCopy());
    EXPECT_FALSE(m->isMirrorCopy());
    EXPECT_TRUE(h->isMirrorOf(m));
    EXPECT_TRUE(m->isMirrorOf(h));
    EXPECT_TRUE(h->isMirrorOf(v)) << "two mirrors of one master";
    EXPECT_FALSE(m->isMirrorOf(s)) << "an offset copy is no mirror";
    EXPECT_FALSE(h->isMirrorOf(s));
    EXPECT_FALSE(m->isMirrorOf(other));
    EXPECT_EQ(m->getMirror(MirrorSlave), s);
    // The member asked may itself be the answer, and a kind the family lacks gives null.
    EXPECT_EQ(s->getMirror(MirrorSlave), s);
    EXPECT_EQ(m->getMirror(MirrorBoth), nullptr);
}

TEST(MirrorCopies, RefreshKeepsTheOffsetOfAnOffsetCopy)
{
    Fixture f;
    auto* m = outline(&f.board, {{100, 100}, {200, 150}, {260, 90}});
    auto* s = new Carving(m, MirrorSlave, D<Dim>(Dim(300), Dim(-40), true));
    auto* h = new Carving(m, MirrorH, D<Dim>());
    // Counts vertices of every type, not only the outline points that points() keeps, so a rebuild
    // that adds or drops a helper vertex fails too.
    const int count = int(s->vertices().size());
    s->refreshMirror();
    h->refreshMirror();
    ASSERT_EQ(int(s->vertices().size()), count);
    // Taken after the refresh, so the comparison and the later move use the points as rebuilt.
    const auto mp = points(m), sp = points(s), hp = points(h);
    ASSERT_EQ(sp.size(), mp.size());
    for (size_t i = 0; i < mp.size(); ++i) {
        EXPECT_NEAR(sp[i]->x().value(), mp[i]->x().value() + 300, 0.02);
        EXPECT_NEAR(sp[i]->y().value(), mp[i]->y().value() - 40, 0.02);
        EXPECT_NEAR(hp[i]->x().value(), 1000 - mp[i]->x().value(), 0.02);
    }
    // Still tied after the rebuild.
    ASSERT_TRUE(mp[0]->move(Dim(90), Dim(110), nullptr));
    // The master's first point is now (90, 110): the offset copy shows 90 + 300 = 390 and 110 - 40
    // = 70, the mirrored one 1000 - 90 = 910.
    EXPECT_NEAR(points(s)[0]->x().value(), 390, 0.02);
    EXPECT_NEAR(points(s)[0]->y().value(), 70, 0.02);
    EXPECT_NEAR(points(h)[0]->x().value(), 910, 0.02);

    auto* lone = outline(&f.board, {{10, 10}, {20, 20}});
    // Holds the list of vertices from before the call, so the comparison asks for the same vertex
    // objects in the same order, not just equal coordinates.
    const auto before = lone->vertices();
    lone->refreshMirror();
    EXPECT_EQ(lone->vertices(), before) << "not a linked copy: nothing to rebuild";
}

TEST(MirrorCopies, RefreshGivesACopyReadWithoutPointsThoseOfItsMaster)
{
    Fixture f;
    auto* m = outline(&f.board, {{100, 100}, {200, 150}, {260, 90}});
    auto* h = new Carving(m, MirrorH, D<Dim>());
    // As an older record may leave it: the copy without points of its own.
    h->removeConstraints(false);
    // The list is copied before it is cleared, as the vertices still have to be reached for
    // deletion.
    const VertexList old = h->vertexList();
    h->vertexList().clear();
    for (Vertex* v : old) {
        // Each vertex is marked as out of the list before it is deleted, matching the list already
        // cleared above.
        v->inList = false;
        delete v;
    }
    ASSERT_TRUE(h->vertices().isEmpty());
    h->refreshMirror();
    const auto mp = points(m), hp = points(h);
    ASSERT_EQ(h->vertices().size(), m->vertices().size());
    ASSERT_EQ(hp.size(), mp.size());
    for (size_t i = 0; i < mp.size(); ++i) {
        EXPECT_NEAR(hp[i]->x().value(), 1000 - mp[i]->x().value(), 0.02);
        EXPECT_NEAR(hp[i]->y().value(), mp[i]->y().value(), 0.02);
    }
    ASSERT_TRUE(mp[0]->move(Dim(90), Dim(110), nullptr));
    EXPECT_NEAR(points(h)[0]->x().value(), 910, 0.02) << "tied to the master again";
}

TEST(MirrorCopies, AnOffsetCopyIsEditedThroughItsMaster)
{
    // An offset copy holds no arc centres or forms of its own: it shows its
    // master's, moved by the offset, and an edit made on it is its master's.
    Fixture f;
    auto* m = outline(&f.board, {{100, 100}, {140, 100}, {140, 160}});
    Vertex* arc = points(m)[0];
    ASSERT_TRUE(arc->_setForm(Vertex::FArc, false));
    // The centre (120, 110) is equally far from both ends of the arc, (100, 100) and (140, 100),
    // so it fits the segment.
    ASSERT_TRUE(arc->setCenter(Dim(120), Dim(110), true, nullptr, false));
    auto* s = new Carving(m, MirrorSlave, D<Dim>(Dim(300), Dim(-40), true));
    Vertex* copied = points(s)[0];
    ASSERT_EQ(copied->form(), Vertex::FArc);
    const D<Dim> centre = copied->center();
    EXPECT_TRUE(centre.flag);
    // The master's centre moved by the offset: 120 + 300 = 420 and 110 - 40 = 70.
    EXPECT_NEAR(centre.x.value(), 420, 0.5);
    EXPECT_NEAR(centre.y.value(), 70, 0.5);
    EXPECT_EQ(copied->masterVertex(), arc);

    f.board.undoStack()->checkPoint("start");
    // The call is made on the copy's vertex, yet the master's vertex must change form, and one
    // undo must bring the arc back on both.
    ASSERT_TRUE(copied->_setForm(Vertex::FLine, true));
    EXPECT_EQ(arc->form(), Vertex::FLine) << "the master changes with its copy";
    EXPECT_EQ(copied->form(), Vertex::FLine);
    f.board.undoStack()->checkPoint("line");
    f.board.undoStack()->undo();
    EXPECT_EQ(arc->form(), Vertex::FArc);
    EXPECT_EQ(points(s)[0]->form(), Vertex::FArc);
}

TEST(MirrorCopies, UnlinkedCopyOfAReliefHasItsFiveCorners)
{
    Fixture f;
    auto* relief = new Carving(&f.board, TopFace, smallPattern(), 10, 20, 40, 30, 0);
    auto* copy = new Carving(relief, MirrorNone, D<Dim>(Dim(100), Dim(0), true));
    int corners = 0;
    // Midpoints are skipped, so only the remaining vertices count.
    for (Vertex* v : copy->vertices())
        corners += v->type() != Vertex::VMidpoint;
    EXPECT_EQ(corners, 5);
    EXPECT_EQ(copy->mirrorType, MirrorNone);
    // The offset is applied once, when the copy is made: 10 + 100 = 110 in x. In y nothing is
    // added, so the third vertex lies at 20 + 30 = 50.
    EXPECT_NEAR(copy->vertices()[0]->x().value(), 110, 0.02);
    EXPECT_NEAR(copy->vertices()[2]->y().value(), 50, 0.02);
}

} // namespace
