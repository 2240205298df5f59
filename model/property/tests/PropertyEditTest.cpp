/*
 * Sends property records to selected carvings and checks the carvings, the undo stack and the
 * dialogs that result. The usual path is a fresh Doc, carvings placed on its board, select(), a
 * CarvingInfo with just the wanted members set, and sendCarvingInfo; the selection has to be made
 * before the record is sent, because the record names no carvings. Subclasses of CarvingCommands
 * play the dialogs, giving canned answers and noting what was asked. Many tests compare an
 * UndoState from before the request with one from after it, to show that a refused or empty
 * request leaves no trace.
 */
#include "model/property/CarvingCommands.h"
#include "relief/vector/SplineData.h"
#include "model/property/tests/PropertyTestUtil.h"
#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace proptest;

// Index 0 is the top node, which is the one placed last. The cast is unchecked, so the index must
// exist and the node there must be a Carving.
Carving* topNode(Board* b, int i) { return static_cast<Carving*>(b->nodeAt(TopFace, i)); }

TEST(PropertyEdits, ADefaultRecordChangesNothingAndSucceeds)
{
    Doc d;
    Carving* r = relief(d.board(), 10, 10, 100, 50);
    select({r});
    // Taken after the relief is placed and selected, so that the comparison covers the edit alone.
    const UndoState before = undoState(d.board()->undoStack());
        CarvingInfo none;
    EXPECT_TRUE(setCarvingInfo(*d.board(), none));
    EXPECT_EQ(undoState(d.board()->undoStack()), before);
    EXPECT_EQ(r->selectedCut->depth.value(), 10);
}

// One carving, one record: the member reaches its setter with the rule the
// edit gives it.
TEST(PropertyEdits, MembersReachTheirSetters)
{
    // One row of the table: prepare brings the carving into its starting state and may be null,
    // fill sets the members of the request, and check looks at the carving afterwards. The board
    // is passed to check for values that depend on it, such as the face thickness.
    struct Case
    {
        const char* what;
        std::function<void(Carving*)> prepare;
        std::function<void(CarvingInfo&)> fill;
        std::function<void(Carving*, Board*)> check;
    };
    const Case cases[] = {
        {"width then height, keeping the aspect: width first", nullptr,
         [](CarvingInfo& i) {
             // The carving starts at 100 by 50. Width 200 makes it 200 by 100, then height 60
             // scales it to 120 by 60. In the other order the result would be 200 by 100, so the
             // check tells the two orders apart.
             i.width = 200;
             i.height = 60;
             i.keepAspect = true;
         },
         [](Carving* c, Board*) {
             int x, y, w, h;
             c->dimensions(&x, &y, &w, &h);
             // Height last: 60 high at the 2:1 ratio, not 200 wide.
             EXPECT_EQ(h, 60);
             EXPECT_EQ(w, 120);
         }},
        {"rotate by 90 on a carving flipped one way turns it by -90",
         [](Carving* c) { ASSERT_TRUE(c->hFlip(true)); },
         [](CarvingInfo& i) {
             // The flip reverses the sense of the turn, so 0 - 90 is read back as 270.
             i.rotateBy = 90;
         },
         [](Carving* c, Board*) { EXPECT_EQ(c->currentAngle(), 270); }},
        {"pierced sets the depth to the thickness and a cell", nullptr,
         [](CarvingInfo& i) { i.pierced = true; },
         [](Carving* c, Board* b) {
             EXPECT_TRUE(c->selectedCut->fullDepth);
             // The extra cell takes the cut past the far side of the board; a depth equal to the
             // thickness would fail this check.
             EXPECT_EQ(c->selectedCut->depth.value(), b->faceThickness(TopFace) + 1);
         }},
        {"not pierced clears only the full-depth flag",
         [](Carving* c) {
             c->selectedCut->setFullDepth(true);
             // A depth unlike the default of 10, so that the check would notice if clearing the
             // flag also reset the depth.
             c->selectedCut->setDepth(51);
         },
         [](CarvingInfo& i) { i.pierced = false; },
         [](Carving* c, Board*) {
             EXPECT_FALSE(c->selectedCut->fullDepth);
             EXPECT_EQ(c->selectedCut->depth.value(), 51);
         }},
        {"depth on a tab profile of 2 is the user tab depth", [](Carving* c) { c->tabProfile = 2; },
         [](CarvingInfo& i) {
             i.depth = 30;
         },
         [](Carving* c, Board*) {
             // With this tab profile the same record member goes to a different field, and the cut
             // keeps its default depth of 10.
             EXPECT_EQ(c->tabDepth.value(), 30);
             EXPECT_EQ(c->selectedCut->depth.value(), 10);
         }},
        {"depth clears the full-depth flag", [](Carving* c) { c->selectedCut->setFullDepth(true); },
         [](CarvingInfo& i) {
             i.depth = 25;
         },
         [](Carving* c, Board*) {
             // A plain depth and a full-depth cut exclude each other: setting 25 has to drop the
             // flag as well.
             EXPECT_EQ(c->selectedCut->depth.value(), 25);
             EXPECT_FALSE(c->selectedCut->fullDepth);
         }},
        {"feather in inches becomes cells, truncated", nullptr,
         [](CarvingInfo& i) {
             i.feather = 0.378f;
         },
         [](Carving* c, Board*) { EXPECT_EQ(c->feather, 37); }},
        {"the mirror copy asked for is made", nullptr, [](CarvingInfo& i) { i.mirrorH = true; },
         [](Carving* c, Board*) { EXPECT_NE(c->getMirror(MirrorH), nullptr); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new document for each row, so that no flip, depth or mirror copy carries over to the
        // next.
        Doc d;
        Carving* c = relief(d.board(), 10, 10, 100, 50);
        // Runs ahead of the selection and the request, as the rows rely on the carving being in
        // its starting state when the record arrives.
        if (k.prepare)
            k.prepare(c);
        select({c});
        CarvingInfo info;
        k.fill(info);
        ASSERT_TRUE(sendCarvingInfo(d.doc, info));
        k.check(c, d.board());
    }
}

TEST(PropertyEdits, TogglesFlipEachCarvingsOwnState)
{
    Doc d;
    Carving* a = box(d.board(), 10, 10, 50, 50);
    Carving* b = box(d.board(), 100, 10, 50, 50);
    // The two carvings start with opposite profile states and equal bit states. One toggle must
    // therefore give false and true for the profile, but true for both bits; writing one shared
    // value to both carvings would fail.
    a->selectedCut->reverseProfile(true);
    select({a, b});
    CarvingInfo info;
    info.reverseProfileToggle = info.reverseBitToggle = true;
    ASSERT_TRUE(sendCarvingInfo(d.doc, info));
    EXPECT_FALSE(a->selectedCut->profileReversed);
    EXPECT_TRUE(b->selectedCut->profileReversed);
    EXPECT_TRUE(a->selectedCut->bitReversed);
    EXPECT_TRUE(b->selectedCut->bitReversed);
}

// A carving that refuses a member fails the whole request: the carvings
// before it are taken back too, and the undo stack is as it was, without
// even an empty step.
TEST(PropertyEdits, AFailureRollsBackEveryCarvingAndLeavesTheUndoStackAsItWas)
{
    Doc d;
    Carving* a = line(d.board(), 10, 10, 110, 10);
    Carving* b = box(d.board(), 200, 10, 50, 50);
    // Drops the steps made by placing the carvings, so that the edit named "Earlier" is the one
    // step on the stack.
    d.board()->undoStack()->clear();
    // Something to undo already, so that the stack is not empty.
    ASSERT_TRUE(d.doc.edit("Earlier", [&] { return a->selectedCut->setDepth(3); }));
    select({a, b});
    const double bDepth = b->selectedCut->depth.value();
    const UndoState before = undoState(d.board()->undoStack());
    // The line could take both members and the box could take the depth, so there are changes to
    // roll back whatever was applied before the refusal.
    CarvingInfo info;
    info.depth = 7;
    info.length = 40; // the box is no single line: its length cannot be set
    EXPECT_FALSE(sendCarvingInfo(d.doc, info));
    // 3 is the depth left by the earlier edit, not the default: the rollback must stop at the
    // state just before the request.
    EXPECT_EQ(a->selectedCut->depth.value(), 3);
    EXPECT_EQ(b->selectedCut->depth.value(), bDepth);
    // The line runs from x = 10 to x = 110, so its length is 100 and not the 40 asked for.
    EXPECT_NEAR(a->length(), 100, 1e-6);
    EXPECT_EQ(undoState(d.board()->undoStack()), before);
    // The name on the stack is checked too, since an undo step with the right count but another
    // name would mislead the user.
    EXPECT_EQ(d.doc.undoName(), "Earlier");

    // The same on a fresh stack: nothing on it afterwards.
    Doc fresh;
    Carving* c = line(fresh.board(), 10, 10, 110, 10);
    Carving* e = box(fresh.board(), 200, 10, 50, 50);
    fresh.board()->undoStack()->clear();
    select({c, e});
    const double cDepth = c->selectedCut->depth.value();
    // Here the stack has been cleared and nothing edited since, so a rollback that left an empty
    // step behind would show up at once.
    const UndoState empty = undoState(fresh.board()->undoStack());
    EXPECT_FALSE(sendCarvingInfo(fresh.doc, info));
    EXPECT_EQ(undoState(fresh.board()->undoStack()), empty);
    EXPECT_EQ(c->selectedCut->depth.value(), cDepth);
}

TEST(PropertyEdits, NodeCommandsCountAndAMoveToWhereANodeIsSucceeds)
{
    Doc d;
    Carving* lower = relief(d.board(), 10, 10, 20, 20);
    Carving* upper = relief(d.board(), 50, 10, 20, 20); // placed first: the top
    // Makes sure of the starting order; without it the first request would not be testing a move
    // to where the node already is.
    ASSERT_EQ(topNode(d.board(), 0), upper);
    select({upper});
    CarvingInfo top;
    top.moveToTopSet = true;
    EXPECT_TRUE(sendCarvingInfo(d.doc, top)) << "already at the top";
    CarvingInfo bottom;
    bottom.moveToBottomSet = true;
    // The merge type travels in the same record as the move, which checks that one does not keep
    // the other from being applied.
    bottom.mergeType = 4;
    EXPECT_TRUE(sendCarvingInfo(d.doc, bottom));
    // With two nodes on the face, index 1 is the bottom.
    EXPECT_EQ(topNode(d.board(), 1), upper);
    EXPECT_EQ(upper->mergeType(), 4);
    // The other carving is not selected and keeps merge type 1.
    EXPECT_EQ(lower->mergeType(), 1);
    // The same record again, with both the place and the merge type already as asked: having
    // nothing to change is not a failure.
    EXPECT_TRUE(sendCarvingInfo(d.doc, bottom)) << "already at the bottom";
}

TEST(PropertyEdits, EditorBoardsSkipTheBoardCommandsButApplyCarvingEdits)
{
    Doc d;
    // Marks the board as one of an editor, where tilt, copy offsets and the envelope are passed
    // over without failing the request.
    d.board()->profileBoard = true;
    Carving* r = relief(d.board(), 10, 10, 100, 50);
    select({r});
    // Both callbacks add to one counter, so 0 means that no dialog was reached and 2 that each was
    // asked once. The offsets dialog answers false, as if cancelled, and the request is still
    // expected to succeed.
    struct Recorder : CarvingCommands
    {
        int asked = 0;
        bool askCopyOffsets(const OffsetRequest&, std::vector<std::pair<Dim, Dim>>*) override
        {
            ++asked;
            return false;
        }
        void openEnvelopeEditor(Carving*) override { ++asked; }
    } ui;
    CarvingInfo info;
    // emplace() creates the tilt record first, as the optional is empty in a fresh CarvingInfo.
    info.tilt.emplace().hTilt = 50;
    info.copyOffsetSet = info.envelopeSet = true;
    info.depth = 12;
    EXPECT_TRUE(sendCarvingInfo(d.doc, info, &ui));
    EXPECT_EQ(ui.asked, 0);
    EXPECT_EQ(r->hTilt, 0);
    // The depth is an edit of the carving itself, so it goes through even while the board commands
    // are skipped.
    EXPECT_EQ(r->selectedCut->depth.value(), 12);

    // The same record is sent a second time with just this flag changed, so the flag alone
    // accounts for the difference. Five tilt steps make a degree: 50 / 5 = 10.
    d.board()->profileBoard = false;
    EXPECT_TRUE(sendCarvingInfo(d.doc, info, &ui));
    EXPECT_EQ(ui.asked, 2);
    EXPECT_FLOAT_EQ(r->hTilt, 10.0f) << "50 tilt steps are 10 degrees";
}

TEST(PropertyEdits, CopyOffsetsMakeLinkedCopiesAtTheDialogsDisplacements)
{
    Doc d;
    Carving* r = relief(d.board(), 10, 10, 100, 50);
    select({r});
    // Keeps the request the dialog was given and answers with two displacements, as a user would
    // who wants one copy to the side and one along the other axis.
    struct Offsets : CarvingCommands
    {
        OffsetRequest seen;
        bool askCopyOffsets(const OffsetRequest& r, std::vector<std::pair<Dim, Dim>>* out) override
        {
            seen = r;
            *out = {{Dim(200), Dim(0)}, {Dim(0), Dim(100)}};
            return true;
        }
    } ui;
    CarvingInfo info;
    info.copyOffsetSet = true;
    ASSERT_TRUE(sendCarvingInfo(d.doc, info, &ui));
    // The dialog gets the face and the selected carvings in cells, which is what it needs to place
    // its offsets.
    EXPECT_EQ(ui.seen.face, QSize(1000, 500));
    ASSERT_EQ(ui.seen.objects.size(), 1);
    EXPECT_EQ(ui.seen.objects[0], QRect(10, 10, 100, 50));
    // One linked copy for each pair in the answer; the original is not counted.
    EXPECT_EQ(r->copies.size(), 2);
}

// The offset command through the record, with each corner style; one undo
// step takes the new carving back.
TEST(PropertyEdits, PathOffsetWithEachFilletIsOneUndoStep)
{
    // Each style is paired with the number of points its offset outline must have. The source path
    // has two corners that turn opposite ways, so both an outer and an inner corner are covered.
    const std::pair<QelMath::FilletType, int> cases[] = {
        {QelMath::Corner, 6}, {QelMath::Bevel, 5}, {QelMath::Radius, 5}};
    for (auto [fillet, points] : cases) {
        SCOPED_TRACE(int(fillet));
        Doc d;
        Carving* src = testoutline::polyline(d.board(), TopFace, {{0, 0}, {100, 0}, {100, 100}, {200, 100}});
        select({src});
        CarvingInfo info;
        info.pathOffset = CarvingInfo::PathOffset{10, fillet};
        ASSERT_TRUE(sendCarvingInfo(d.doc, info));
        // The new carving is expected on top of the source, which is why the node at index 0 must
        // differ from src before it is looked at.
        Carving* made = topNode(d.board(), 0);
        ASSERT_NE(made, src);
        EXPECT_EQ(int(testoutline::points(made).size()), points);
        // The selection moves from the source to the new carving, and the single undo below has to
        // bring it back along with the order of the nodes.
        EXPECT_TRUE(made->isSelected());
        EXPECT_FALSE(src->isSelected());
        ASSERT_TRUE(d.doc.undo());
        EXPECT_EQ(topNode(d.board(), 0), src);
        EXPECT_TRUE(src->isSelected());
    }
}

TEST(PropertyEdits, PuffOutcomesAllCount)
{
    Doc d;
    Carving* a = box(d.board(), 10, 10, 50, 50);
    Carving* b = line(d.board(), 100, 10, 200, 10); // cannot be puffed
    // These guard the set-up: the test means something only if one carving accepts a puff and the
    // other refuses it.
    ASSERT_TRUE(a->canPuff());
    ASSERT_FALSE(b->canPuff());
    // b first in the selection order, a last: the last outcome alone would
    // pass.
    select({b, a});
    d.board()->undoStack()->clear();
    struct Puff : CarvingCommands
    {
        bool askPuff(const Surface&, bool, PuffAnswer* answer) override
        {
            // Answers the dialog with "none" and accepts it, so that the failure comes from the
            // line and not from a cancelled dialog.
            answer->none = true;
            return true;
        }
    } ui;
    const UndoState before = undoState(d.board()->undoStack());
    CarvingInfo info;
    info.surfaceSet = true;
    info.surfaceKind = 7;
    // The outcomes are combined over the whole selection: the success of the box must not hide the
    // refusal of the line, and nothing may be left on the undo stack.
    EXPECT_FALSE(sendCarvingInfo(d.doc, info, &ui));
    EXPECT_EQ(undoState(d.board()->undoStack()), before);
}

// Each editor panel opens only when its flag is asked (a profile editor
// also only for its surface kind), on the selection or its first carving,
// and asking for one counts as success even after a failed stage before it
// (here a puff refused by a line).
TEST(PropertyEdits, EditorPanelsOpenForWhatIsAskedAndCountAsSuccess)
{
    // Writes one entry for each panel opened, in the order of the calls. A profile panel is noted
    // with its surface kind and the number of carvings handed over, the others with the name of
    // their carving, so comparing the lists checks the order, the arguments and that nothing else
    // opened.
    struct Opened : CarvingCommands
    {
        QStringList seen;
        bool askPuff(const Surface&, bool, PuffAnswer* answer) override
        {
            answer->none = true;
            return true;
        }
        void openProfileEditor(int kind, const QList<Carving*>& carvings) override
        {
            seen << QStringLiteral("profile %1 x%2").arg(kind).arg(carvings.size());
        }
        void openEnvelopeEditor(Carving* c) override { seen << QStringLiteral("envelope %1").arg(c->name()); }
        void openTrajectoryEditor(Carving* c) override { seen << QStringLiteral("trajectory %1").arg(c->name()); }
        void openBicubicPatchEditor(Carving* c) override { seen << QStringLiteral("patch %1").arg(c->name()); }
    };
    struct Case
    {
        // One request and the panels it must open; an empty list means that none may open.
        const char* what;
        std::function<void(CarvingInfo&)> ask;
        QStringList opened;
    };
    const Case cases[] = {
        {"extrude", [](CarvingInfo& i) { i.extrudeSet = true, i.surfaceKind = Surface::Extrude; }, {"profile 3 x2"}},
        {"extrude, other kind", [](CarvingInfo& i) { i.extrudeSet = true, i.surfaceKind = Surface::Revolve; }, {}},
        {"revolve", [](CarvingInfo& i) { i.revolveSet = true, i.surfaceKind = Surface::Revolve; }, {"profile 4 x2"}},
        {"revolve, other kind", [](CarvingInfo& i) { i.revolveSet = true, i.surfaceKind = Surface::Extrude; }, {}},
        {"sweep corner", [](CarvingInfo& i) { i.sweepSet = true, i.surfaceKind = Surface::SweepCorner; },
            {"profile 5 x2"}},
        {"sweep round", [](CarvingInfo& i) { i.sweepSet = true, i.surfaceKind = Surface::SweepRound; },
            {"profile 6 x2"}},
        {"sweep rail", [](CarvingInfo& i) { i.sweepSet = true, i.surfaceKind = Surface::SweepRail; },
            {"profile 8 x2"}},
        {"sweep, other kind", [](CarvingInfo& i) { i.sweepSet = true, i.surfaceKind = Surface::Puff; }, {}},
        {"envelope", [](CarvingInfo& i) { i.envelopeSet = true; }, {"envelope first"}},
        {"trajectory", [](CarvingInfo& i) { i.trajectorySet = true; }, {"trajectory first"}},
        {"patch", [](CarvingInfo& i) { i.bicubicPatchSet = true; }, {"patch first"}},
        {"all three on the first", [](CarvingInfo& i) { i.envelopeSet = i.trajectorySet = i.bicubicPatchSet = true; },
            {"envelope first", "trajectory first", "patch first"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Doc d;
        // The newest node is the first in tree order.
        Carving* second = box(d.board(), 10, 10, 50, 50);
        // Placed after the box, so it comes first in the tree. The panels that take one carving
        // must therefore report "first".
        Carving* first = line(d.board(), 100, 10, 200, 10);
        first->setName(QStringLiteral("first"));
        second->setName(QStringLiteral("second"));
        select({first, second});
        Opened ui;
        CarvingInfo plain;
        k.ask(plain);
        // True also for rows that open nothing: a surface kind that does not fit the flag is
        // passed over and is not a failure.
        EXPECT_TRUE(sendCarvingInfo(d.doc, plain, &ui));
        EXPECT_EQ(ui.seen, k.opened);

        // The same after a puff the line refuses, where the surface kind
        // may be a puff's.
        const bool profile = plain.extrudeSet || plain.revolveSet || plain.sweepSet;
        // The record has a single surfaceKind. A row that needs it for its own profile cannot also
        // ask for a puff, so it stops here; the row "sweep, other kind" already carries the puff
        // kind and goes on.
        if (profile && plain.surfaceKind != Surface::Puff)
            continue;
        Opened after;
        CarvingInfo puffFirst = plain;
        puffFirst.surfaceSet = true;
        puffFirst.surfaceKind = Surface::Puff;
        // The refused puff makes the request fail unless a panel opens after it. "envelope" opens
        // one and must give true; "sweep, other kind" opens none and must give false.
        EXPECT_EQ(sendCarvingInfo(d.doc, puffFirst, &after), !k.opened.isEmpty());
        EXPECT_EQ(after.seen, k.opened);
    }
}

// Decorate with Text: the window puts the text pattern on the outline; the
// outline is then decorated (its pattern holds a text, though it is no
// relief pattern), and undo takes the decoration and its optimisation
// level back.
TEST(PropertyEdits, DecoratingAnOutlineWithTextMarksItDecorated)
{
    Doc d;
    Carving* a = box(d.board(), 10, 10, 200, 100);
    ASSERT_TRUE(a->canDecorate());
    select({a});
    d.board()->undoStack()->clear();
    // Kept from before the request, to compare with after the undo.
    const int level = a->optLevel;
    // Plays the text window: it puts a pattern straight on the carving and returns whether the
    // carving took it.
    struct Text : CarvingCommands
    {
        bool editText(Carving* c) override
        {
            // Three straight splines joined end to end into a closed triangle, 64 wide and 32
            // high, take the place of real glyph outlines.
            SplineData s;
            s.append(new VLinearSpline(QelMath::Point3d(0, 0, 0), QelMath::Point3d(64, 0, 0)));
            s.append(new VLinearSpline(QelMath::Point3d(64, 0, 0), QelMath::Point3d(64, 32, 0)));
            s.append(new VLinearSpline(QelMath::Point3d(64, 32, 0), QelMath::Point3d(0, 0, 0)));
            return c->setPattern(Pattern(QStringLiteral("Vector Text"), QStringLiteral("Elm"), &s,
                                         QList<QPoint>(3, QPoint()), QFont(QStringLiteral("Sans"), 96), 68, 0,
                                         Pattern::Raster, true));
        }
    } ui;
    CarvingInfo info;
    info.decorateSet = true;
    EXPECT_TRUE(sendCarvingInfo(d.doc, info, &ui));
    EXPECT_TRUE(a->decorated);
    // Decorating sets the level to 100 as a side effect, so the undo has to restore it together
    // with the pattern.
    EXPECT_EQ(a->optLevel, 100);
    ASSERT_TRUE(d.doc.undo());
    EXPECT_FALSE(a->decorated);
    EXPECT_EQ(a->optLevel, level);
    // The data pointer is tested first because after the undo the outline may have no pattern data
    // at all.
    EXPECT_FALSE(a->pattern.data && a->pattern.data->isText());
}

} // namespace
