/*
 * Checks what carvingInfo() reports for the carvings selected in a document. A member has two
 * sides that are tested apart: its "Enabled" flag says whether the property applies to the
 * selection, and its optional value is filled when the carvings agree on it. The tests build
 * carvings on a Doc, mark them as selected, then read the record; the selection marks are the link
 * between the two, since carvingInfo() is given the document alone. The last test closes the
 * circle by sending a record first and reading the same values back.
 */
#include "bits/StandardBits.h"
#include "model/property/tests/PropertyTestUtil.h"
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace proptest;

// Every "...Enabled" member of the record.
const std::pair<const char*, bool CarvingInfo::*> enabledFlags[] = {
#define E(m) {#m, &CarvingInfo::m}
    E(widthEnabled), E(heightEnabled), E(depthEnabled), E(piercedEnabled), E(flattenEnabled),
    E(conformEnabled), E(insetEnabled), E(cutMaxPassDepthEnabled), E(routMaxPassDepthEnabled),
    E(riseEnabled), E(angleEnabled), E(cutOutEnabled), E(invertEnabled), E(hideEnabled),
    E(placeTabEnabled), E(clipTypeEnabled), E(reverseProfileEnabled), E(reverseBitEnabled),
    E(bitEnabled), E(cutBitEnabled), E(profileEnabled), E(pathOffsetEnabled), E(lengthEnabled),
    E(radiusEnabled), E(rotateEnabled), E(hCenterEnabled), E(vCenterEnabled), E(mirrorHEnabled),
    E(mirrorVEnabled), E(mirrorBothEnabled), E(alignBottomsEnabled), E(alignTopsEnabled),
    E(alignLeftsEnabled), E(alignRightsEnabled), E(alignHorizMidsEnabled), E(alignVertMidsEnabled),
    E(centerGroupHorizEnabled), E(centerGroupVertEnabled), E(flipHEnabled), E(flipVEnabled),
    E(editTextEnabled), E(moveToTopEnabled), E(moveToBottomEnabled), E(featherFlipEnabled),
    E(minTabsEnabled), E(tabSpacingEnabled), E(tabHeightKindEnabled), E(copyOffsetEnabled),
    E(deleteEnabled), E(mergeTypeEnabled), E(optLevelEnabled), E(featherEnabled), E(draftEnabled),
    E(regionEnabled), E(puffEnabled), E(surfaceEnabled), E(extrudeEnabled), E(revolveEnabled),
    E(sweepEnabled), E(sweepRailEnabled), E(outlineEnabled), E(editEnabled), E(groupEnabled),
    E(makePatternEnabled), E(tiltEnabled), E(vectorGroupEnabled), E(decorateEnabled),
    E(removeDecorationEnabled), E(envelopeEnabled), E(floorFeatherEnabled), E(trajectoryEnabled),
    E(bicubicPatchEnabled),
#undef E
};

TEST(PropertyReadback, AFreshRecordAndAnEmptySelectionEnableNothing)
{
    const CarvingInfo fresh;
    // Defaults that are not simply off or empty. Code that fills in a fresh record relies on them,
    // for instance on the aspect being kept unless it is switched off.
    EXPECT_TRUE(fresh.keepAspect);
    EXPECT_EQ(fresh.sweepCorner, -1);
    EXPECT_EQ(fresh.surfaceKind, 0);
    Doc d;
    // The board holds a carving that is not selected, so the flags must be off because of the
    // empty selection and not because of an empty board.
    relief(d.board(), 10, 10, 100, 50);
    const CarvingInfo r = carvingInfo(d.doc);
    for (const auto& [name, flag] : enabledFlags) {
        // The table holds pointers to members, so one loop tests every flag in both records; the
        // name is printed to tell which one failed.
        EXPECT_FALSE(fresh.*flag) << name;
        EXPECT_FALSE(r.*flag) << name;
    }
}

TEST(PropertyReadback, SharedAndDifferingValues)
{
    // build creates the carvings and lists those to be selected; check sees the record alone, read
    // after the selection has been made.
    struct Case
    {
        const char* what;
        std::function<void(Board*, QList<Carving*>&)> build;
        std::function<void(const CarvingInfo&)> check;
    };
    const Case cases[] = {
        {"depths 10 and 20: enabled, not shared",
         [](Board* b, QList<Carving*>& s) {
             s = {relief(b, 10, 10, 50, 50), relief(b, 100, 10, 50, 50)};
             // The first relief keeps its default depth of 10, so the two differ. The field must
             // stay enabled but come back without a value.
             s[1]->selectedCut->setDepth(20);
         },
         [](const CarvingInfo& r) {
             EXPECT_TRUE(r.depthEnabled);
             EXPECT_FALSE(r.depth.has_value());
         }},
        {"one pierced, one not: mixed",
         [](Board* b, QList<Carving*>& s) {
             s = {relief(b, 10, 10, 50, 50), relief(b, 100, 10, 50, 50)};
             s[0]->selectedCut->setFullDepth(true);
             // Both depths are set to the same 60, which leaves the full-depth flag as the one
             // difference between the carvings.
             s[0]->selectedCut->setDepth(60);
             s[1]->selectedCut->setDepth(60);
         },
         [](const CarvingInfo& r) {
             EXPECT_TRUE(r.piercedEnabled);
             // Unlike the depth above, a differing pierced state still has a value, false, with
             // piercedMixed telling it from a shared "no". Code that reads pierced has to look at
             // both.
             EXPECT_TRUE(r.pierced.has_value());
             EXPECT_EQ(r.pierced, false);
             EXPECT_TRUE(r.piercedMixed);
         }},
        {"the same feather of a quarter inch stays shared",
         [](Board* b, QList<Carving*>& s) {
             s = {box(b, 10, 10, 50, 50), box(b, 100, 10, 50, 50)};
             for (Carving* c : s) {
                 // Both outlines are made regions before they get a feather of 25 cells, which at
                 // 100 cells an inch reads back as 0.25 inches.
                 c->setRegion(true);
                 c->setFeather(25);
             }
         },
         [](const CarvingInfo& r) {
             ASSERT_TRUE(r.feather.has_value());
             EXPECT_FLOAT_EQ(*r.feather, 0.25f);
             EXPECT_TRUE(r.featherFlipEnabled);
         }},
        {"a lone relief: move, merge and clip",
         [](Board* b, QList<Carving*>& s) { s = {relief(b, 10, 10, 50, 50)}; },
         [](const CarvingInfo& r) {
             EXPECT_TRUE(r.moveToTopEnabled && r.moveToBottomEnabled);
             EXPECT_TRUE(r.mergeTypeEnabled && r.mergeType.has_value());
             // 1 is the merge type a new relief starts with.
             EXPECT_EQ(r.mergeType, 1);
             EXPECT_TRUE(r.clipTypeEnabled && r.clipType.has_value());
             EXPECT_TRUE(r.deleteEnabled && r.editEnabled && r.groupEnabled);
             EXPECT_TRUE(r.rotateEnabled && r.angleEnabled);
             EXPECT_TRUE(r.tiltEnabled && r.tilt.has_value());
         }},
        {"a relief and an outline that cannot layer",
         [](Board* b, QList<Carving*>& s) { s = {relief(b, 10, 10, 50, 50), line(b, 100, 10, 200, 10)}; },
         [](const CarvingInfo& r) {
             // The line cannot be layered, so one such carving in the selection is enough to
             // switch off moving and merging. Aligning and centring need no layers and stay on.
             EXPECT_FALSE(r.moveToTopEnabled || r.moveToBottomEnabled);
             EXPECT_FALSE(r.mergeTypeEnabled || r.mergeType.has_value());
             EXPECT_TRUE(r.alignTopsEnabled && r.centerGroupVertEnabled);
         }},
        {"two tiltable carvings: no tilt",
         [](Board* b, QList<Carving*>& s) { s = {relief(b, 10, 10, 50, 50), relief(b, 100, 10, 50, 50)}; },
         [](const CarvingInfo& r) { EXPECT_FALSE(r.tiltEnabled || r.tilt.has_value()); }},
        {"a tiltable carving first, a line second: the first one's tilts",
         [](Board* b, QList<Carving*>& s) {
             // The carving placed last is first in the tree.
             Carving* l = line(b, 100, 10, 200, 10);
             Carving* t = relief(b, 10, 10, 50, 50);
             // The angle is set in degrees but read back in steps, five to a degree.
             t->setHTiltAngle(2.5f);
             s = {t, l};
         },
         [](const CarvingInfo& r) {
             EXPECT_TRUE(r.tiltEnabled);
             ASSERT_TRUE(r.tilt.has_value());
             EXPECT_EQ(r.tilt->hTilt, 13) << "2.5 degrees are 12.5 steps, rounded away from zero";
         }},
        {"a single line: its length and angle, no dimension box",
         [](Board* b, QList<Carving*>& s) { s = {line(b, 10, 10, 40, 50)}; },
         [](const CarvingInfo& r) {
             EXPECT_TRUE(r.lengthEnabled);
             ASSERT_TRUE(r.length.has_value());
             // The line goes from (10, 10) to (40, 50), a run of 30 and a rise of 40, so its
             // length is the square root of 900 + 1600, which is 50.
             EXPECT_NEAR(r.length->value(), 50, 1e-9);
             EXPECT_TRUE(r.angleEnabled);
             EXPECT_FALSE(r.widthEnabled || r.heightEnabled);
             EXPECT_TRUE(r.pathOffsetEnabled);
         }},
        {"two boxes of one size share width and height",
         [](Board* b, QList<Carving*>& s) { s = {box(b, 10, 10, 50, 30), box(b, 100, 10, 50, 30)}; },
         [](const CarvingInfo& r) {
             ASSERT_TRUE(r.width && r.height);
             // The sizes come back as computed fractions of a cell, so they are compared within a
             // small tolerance.
             EXPECT_NEAR(r.width->value(), 50, 1e-3);
             EXPECT_NEAR(r.height->value(), 30, 1e-3);
         }},
        {"sizes are not rounded to whole cells: a box a fraction of a cell wider has a size of its own",
         [](Board* b, QList<Carving*>& s) { s = {box(b, 10, 10, 50, 30), box(b, 100, 10, 50.4, 30.0001)}; },
         [](const CarvingInfo& r) {
             // Sizes count as equal when they print alike. 50 and 50.4 cells give two different
             // texts, while 30 and 30.0001 cells both print as 0.300.
             EXPECT_FALSE(r.width.has_value()) << "0.500 and 0.504 inches";
             EXPECT_TRUE(r.height.has_value()) << "both 0.300 inches as the field shows them";
         }},
        {"one box's size to the fraction of a cell",
         [](Board* b, QList<Carving*>& s) { s = {box(b, 10, 10, 50.25, 30.75)}; },
         [](const CarvingInfo& r) {
             ASSERT_TRUE(r.width && r.height);
             // A quarter of a cell must survive the way into the record; a size rounded to whole
             // cells would read 50 here and 31 below.
             EXPECT_NEAR(r.width->value(), 50.25, 1e-3);
             EXPECT_NEAR(r.height->value(), 30.75, 1e-3);
         }},
    };
    // Whether a relief can be cut through depends on the relief bit.
    initStandardBits();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Doc d;
        // Filled by build; the order within this list does not decide which carving is first, the
        // tree does.
        QList<Carving*> sel;
        k.build(d.board(), sel);
        for (Carving* c : sel)
            c->setSelected(true, false);
        k.check(carvingInfo(d.doc));
    }
}

// Radii read back as one when they print alike with three decimals of the
// board's unit.
TEST(PropertyReadback, RadiiCompareAsPrintedInTheBoardsUnit)
{
    // The radii in cells are printed in inches. 100.04 and 100.01 give 1.0004 and 1.0001, both
    // shown as 1.000 and so shared. 100.06 gives 1.0006, shown as 1.001, and so differs, although
    // it is closer to 100.04 than 100.01 is.
    struct Case
    {
        double a, b;
        bool shared;
    } cases[] = {{100.04, 100.01, true}, {100.04, 100.06, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.b);
        Doc d;
        // Builds a circle by hand: the centre vertex first, then four points at distance r, to the
        // right, below or above, to the left and opposite. It captures the document of the current
        // round, so it has to be made inside the loop.
        auto circle = [&](double cx, double r) {
            auto* c = new Carving(d.board(), TopFace, Carving::Circle);
            c->addVertex(Dim(cx), Dim(200), Vertex::VCenter, Vertex::FLine, Vertex::ICorner, nullptr);
            for (auto [x, y] : {std::pair{cx + r, 200.0}, {cx, 200 + r}, {cx - r, 200.0}, {cx, 200 - r}})
                c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
            return c;
        };
        Carving* c1 = circle(200, k.a);
        Carving* c2 = circle(600, k.b);
        select({c1, c2});
        const CarvingInfo r = carvingInfo(d.doc);
        // The property applies in both rows, so the flag must be on even where the radii differ
        // and no value is given.
        ASSERT_TRUE(r.radiusEnabled);
        EXPECT_EQ(r.radius.has_value(), k.shared);
    }
}

TEST(PropertyReadback, GroupsAndVectorGroups)
{
    Doc d;
    Board* b = d.board();
    auto* g = new CarvingGroup(b, TopFace);
    Carving* inner = relief(b, 10, 10, 50, 50);
    // The group gets its child before it is selected and read, so the record describes a group
    // with content.
    ASSERT_TRUE(inner->moveTo(g, nullptr));
    select({g});
    CarvingInfo r = carvingInfo(d.doc);
    // For a plain group the Set flag comes back on as well, not just the Enabled one.
    EXPECT_TRUE(r.makePatternEnabled && r.makePatternSet);
    EXPECT_TRUE(r.mergeTypeEnabled && r.clipTypeEnabled);
    EXPECT_FALSE(r.vectorGroupEnabled);

    // A document of its own, so that the group selected above is not part of this selection.
    Doc v;
    auto* vg = new CarvingVectorGroup(v.board(), TopFace);
    Carving* child = box(v.board(), 10, 10, 50, 50);
    ASSERT_TRUE(child->moveTo(vg, nullptr));
    select({vg});
    r = carvingInfo(v.doc);
    EXPECT_TRUE(r.vectorGroupEnabled) << "a lone vector group with children";
    EXPECT_TRUE(r.groupEnabled);
    EXPECT_FALSE(r.makePatternEnabled);
    // Adds the child to the selection beside its vector group. That alone must switch grouping
    // off, which was on a moment ago.
    child->setSelected(true, false);
    r = carvingInfo(v.doc);
    EXPECT_FALSE(r.groupEnabled) << "a carving in a vector group";
}

// What is edited reads back as it was sent.
TEST(PropertyReadback, EditsReadBack)
{
    Doc d;
    initStandardBits();
    Carving* a = box(d.board(), 10, 10, 50, 50);
    Carving* b = box(d.board(), 100, 10, 50, 50);
    select({a, b});
    CarvingInfo info;
    // Three members that reach the carvings by different setters, each with a value that can be
    // told from the others when it is read back.
    info.bit = vg90;
    info.depth = 18;
    info.inset = 4;
    ASSERT_TRUE(sendCarvingInfo(d.doc, info));
    // Read from the document again, not from the record that was sent. A value is present only if
    // both boxes took it, so one check covers both carvings.
    const CarvingInfo r = carvingInfo(d.doc);
    ASSERT_TRUE(r.depth.has_value());
    EXPECT_EQ(r.depth->value(), 18);
    ASSERT_TRUE(r.inset.has_value());
    EXPECT_EQ(r.inset->value(), 4);
    ASSERT_TRUE(r.bit.has_value());
    EXPECT_EQ(*r.bit, vg90);
}

} // namespace
