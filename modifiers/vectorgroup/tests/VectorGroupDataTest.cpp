// The regions of a vector group: the mask fill and its nesting levels,
// the problem carvings, the tool choices and the stored record 0x6764.
#include "modifiers/centerline/CenterlinePointPath.h"
#include "modifiers/common/ModifiersStartup.h"
#include "modifiers/vectorgroup/VectorGroupData.h"

#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "foundation/io/Fio.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "tests/common/Fixture.h"
#include "tests/common/StreamTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct Group
{
    Group()
    {
        initStandardBits();
        initModifiers();
        group = new CarvingVectorGroup(&board, TopFace);
    }
    VectorGroupData* data() const { return static_cast<VectorGroupData*>(group->data()); }
    Carving* square(double x, double y, double size, bool closed = true)
    {
        return testoutline::polyline(
            &board, TopFace, {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, closed);
    }
    unsigned short cell(int x, int y) const { return data()->getRegionId(data()->maskIndex(x, y)); }

    Board board{128, 400, 300, 64, Inches, QStringLiteral("vg")};
    CarvingVectorGroup* group = nullptr;
};

QList<CarvingNode*> nodes(std::initializer_list<Carving*> list)
{
    QList<CarvingNode*> out;
    for (Carving* c : list)
        out.append(c);
    return out;
}

} // namespace

TEST(VectorGroupData, OneClosedOutlineIsRegionOneAtLevelTwo)
{
    Group g;
    Carving* s = g.square(20, 30, 40);
    EXPECT_TRUE(g.group->init(nodes({s})).isEmpty());
    VectorGroupData* d = g.data();
    EXPECT_FALSE(d->dirty);
    ASSERT_EQ(d->regions().size(), 1);
    EXPECT_EQ(d->nestingLevel(1), 2);
    EXPECT_EQ(d->carvingRegions().value(s), 1);
    const QelMath::Rect2d b = d->bounds();
    EXPECT_NEAR(b.left, 20, 1e-9);
    EXPECT_NEAR(b.right, 60, 1e-9);
    EXPECT_EQ(d->maskWidth(), int(std::ceil(b.right) - std::floor(b.left)) + 2);
    EXPECT_EQ(d->maskHeight(), int(std::ceil(b.bottom) - std::floor(b.top)) + 2);
    EXPECT_EQ(g.cell(40, 50), 1); // the middle
    EXPECT_EQ(g.cell(60, 50), 0); // right of it
    EXPECT_EQ(g.cell(40, 69), 0); // below it
    EXPECT_EQ(d->maskIndex(100, 50), -1);
    EXPECT_EQ(d->maskIndex(40, 10), -1);
    // Exactly the cells whose centres lie inside are 1: 40 rows of 40,
    // the rows next to the straight top and bottom edges included.
    int inside = 0;
    for (unsigned short v : d->mask())
        inside += v == 1;
    EXPECT_EQ(inside, 40 * 40);
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(d->mask()[size_t(k) * size_t(d->maskWidth()) + 39], 1) << "row " << k;
    // Samples every 0.4 along the 160-cell outline.
    EXPECT_GE(d->boundaryPts(1).size(), 400);
    EXPECT_LE(d->boundaryPts(1).size(), 410);
}

TEST(VectorGroupData, ALetterWithACounterNestsTheHoleInsideTheOuterRegion)
{
    Group g;
    Carving* outer = g.square(10, 10, 60);
    Carving* hole = g.square(30, 30, 20);
    Carving* island = g.square(36, 36, 8);
    EXPECT_TRUE(g.group->init(nodes({outer, hole, island})).isEmpty());
    VectorGroupData* d = g.data();
    EXPECT_EQ(d->nestingLevel(1), 2);
    EXPECT_EQ(d->nestingLevel(2), 3);
    EXPECT_EQ(d->nestingLevel(3), 4);
    EXPECT_EQ(d->innerRegions(1), QVector<unsigned short>{2});
    EXPECT_EQ(d->innerRegions(2), QVector<unsigned short>{3});
    EXPECT_EQ(g.cell(15, 40), 1);
    EXPECT_EQ(g.cell(32, 40), 2);
    EXPECT_EQ(g.cell(39, 39), 3);

    std::unique_ptr<CenterlinePointPath> path(d->centerlineSingleRegion(1));
    ASSERT_EQ(path->polylines().size(), 2); // the outline and its hole
    EXPECT_EQ(path->bit(), vg90);
}

TEST(VectorGroupData, ToolModesChooseRegions)
{
    Group g;
    Carving* outer = g.square(10, 10, 60);
    Carving* hole = g.square(30, 30, 20);
    Carving* island = g.square(36, 36, 8);
    g.group->init(nodes({outer, hole, island}));
    VectorGroupData* d = g.data();
    auto chosen = [d](unsigned short id) {
        return d->state(id) == RegionInfo::Selected && d->type(id) == RegionInfo::Centerline
            && dynamic_cast<CenterlinePointPath*>(d->regions().value(id).path);
    };
    auto cleared = [d](unsigned short id) {
        return d->state(id) == RegionInfo::NotSelected && d->type(id) == RegionInfo::NoTool
            && !d->regions().value(id).path;
    };

    // Alternate on the outer region: levels 2 and 4 in, level 3 out.
    d->centerlineRegion(15, 40, VectorGroupData::Alternate);
    EXPECT_TRUE(chosen(1) && cleared(2) && chosen(3));
    EXPECT_TRUE(d->changed);
    // On the hole: the other way round.
    d->centerlineRegion(32, 40, VectorGroupData::Alternate);
    EXPECT_TRUE(cleared(1) && chosen(2) && cleared(3));
    // Toggle twice returns the region to no tool.
    d->centerlineRegion(15, 40, VectorGroupData::Toggle);
    EXPECT_TRUE(chosen(1));
    d->centerlineRegion(15, 40, VectorGroupData::Toggle);
    EXPECT_TRUE(cleared(1));
    d->centerlineRegion(15, 40, VectorGroupData::All);
    EXPECT_TRUE(chosen(1) && chosen(2) && chosen(3));
    // The model cuts the paths of every region by id.
    EXPECT_EQ(d->regionCount(), 4);
    EXPECT_FALSE(d->regionPaths(1, 1).isEmpty());
    EXPECT_TRUE(d->regionPaths(0, 1).isEmpty());

    // Another bit reaches the chosen regions' paths, not rebuilt yet.
    d->setBit(vg60);
    EXPECT_EQ(static_cast<CenterlinePointPath*>(d->regions().value(2).path)->bit(), vg60);

    // Points off the mask or outside every region change nothing.
    d->changed = false;
    d->centerlineRegion(-500, 40, VectorGroupData::Toggle);
    d->centerlineRegion(5000, 40, VectorGroupData::Toggle);
    d->centerlineRegion(70, 40, VectorGroupData::Toggle); // a cell of region 0
    EXPECT_FALSE(d->changed);

    d->clearAll();
    EXPECT_TRUE(cleared(1) && cleared(2) && cleared(3));
}

TEST(VectorGroupData, CopiesShareGeometryAndOwnTheirPaths)
{
    Group g;
    g.group->init(nodes({g.square(10, 10, 30)}));
    VectorGroupData* d = g.data();
    d->centerlineRegion(20, 20, VectorGroupData::Toggle);
    VectorGroupData copy(*d);
    ASSERT_TRUE(copy.regions().value(1).path);
    EXPECT_NE(copy.regions().value(1).path, d->regions().value(1).path);
    EXPECT_EQ(copy.mask(), d->mask());
    EXPECT_EQ(copy.group(), g.group);
    copy.clearAll();
    EXPECT_TRUE(d->regions().value(1).path);
}

TEST(VectorGroupData, TouchingAndOpenOutlinesAreProblems)
{
    {
        Group g;
        Carving* a = g.square(10, 10, 20);
        Carving* b = g.square(30, 10, 20); // shares the edge x = 30
        Carving* far = g.square(100, 100, 20);
        const QList<Carving*> problems = g.group->init(nodes({a, b, far}));
        EXPECT_EQ(problems.size(), 2);
        EXPECT_TRUE(problems.contains(a) && problems.contains(b));
        EXPECT_TRUE(g.data()->dirty);
        // Still dirty: every later look rebuilds and finds them again.
        g.data()->bounds();
        EXPECT_EQ(g.data()->problemCarvings().size(), 2);
        EXPECT_EQ(g.data()->nestingLevel(3), -1);
    }
    {
        // An open outline alone. The group takes only closed outlines, so
        // it is opened once it is a member.
        Group g;
        Carving* open = g.square(10, 10, 20);
        EXPECT_TRUE(g.group->init(nodes({open})).isEmpty());
        open->setAutoClose(false);
        g.data()->dirty = true;
        g.data()->bounds();
        EXPECT_EQ(g.data()->problemCarvings(), QList<Carving*>{open});
    }
}

TEST(VectorGroupData, AGroupWithoutMembersHasATwoByTwoMask)
{
    Group g;
    EXPECT_TRUE(g.group->init({}).isEmpty());
    VectorGroupData* d = g.data();
    const QelMath::Rect2d b = d->bounds();
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, 0);
    EXPECT_EQ(d->maskWidth(), 2);
    EXPECT_EQ(d->maskHeight(), 2);
    EXPECT_TRUE(d->regions().isEmpty());
    EXPECT_EQ(d->regionCount(), 0);
}

TEST(VectorGroupData, MarksOutsideTheMaskAreSkipped)
{
    // A curve that bulges beyond its points' box (here: a Bezier side)
    // has samples outside the mask; they must not be written.
    Group g;
    auto* c = new Carving(&g.board, TopFace, Carving::VectorOutline);
    c->addVertex(Dim(-30.5), Dim(-20.5), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    c->addVertex(Dim(10), Dim(-20.5), Vertex::VDimension, Vertex::FBezier, Vertex::ICorner, nullptr);
    c->addVertex(Dim(10), Dim(15), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    c->addVertex(Dim(-30.5), Dim(15), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    c->setAutoClose(true);
    g.group->init(nodes({c}));
    VectorGroupData* d = g.data();
    EXPECT_EQ(d->mask().size(), size_t(d->maskWidth()) * size_t(d->maskHeight()));
    EXPECT_EQ(d->maskIndex(-1000, 0), -1);
    EXPECT_EQ(d->maskIndex(0, 1000), -1);
    d->setRegionId(-1, 7); // ignored
    EXPECT_EQ(d->getRegionId(-1), 0);
}

TEST(VectorGroupData, RecordMatchesItsFixtureAndKeepsStaleRegions)
{
    Group g;
    g.group->init(nodes({g.square(10, 10, 30), g.square(100, 10, 30)}));
    VectorGroupData* d = g.data();
    d->centerlineRegion(20, 20, VectorGroupData::Toggle); // region 1: centerline, selected
    d->setType(40000, RegionInfo::Pocket);
    d->setState(40000, RegionInfo::Selected);
    d->exclusion = true;
    const QByteArray bytes = testutil::written([&](Fio& f) { EXPECT_TRUE(d->save(&f)); });
    fixture::writeIfAsked("modifiers", "vectorgroup-3regions.bin", bytes);
    EXPECT_TRUE(fixture::sameBytes(fixture::read("modifiers", "vectorgroup-3regions.bin"), bytes));

    // Read back onto a group whose members give regions 1 and 2 only.
    testutil::Reader r(bytes);
    VectorGroupData loaded;
    ASSERT_TRUE(loaded.load(&r.f)) << qPrintable(r.f.errorText());
    EXPECT_TRUE(loaded.exclusion);
    EXPECT_EQ(loaded.centerBit, vg90);
    loaded.bind(g.group);
    EXPECT_EQ(loaded.type(1), RegionInfo::Centerline);
    EXPECT_EQ(loaded.state(1), RegionInfo::Selected);
    EXPECT_TRUE(dynamic_cast<CenterlinePointPath*>(loaded.regions().value(1).path));
    EXPECT_EQ(loaded.type(2), RegionInfo::NoTool);
    EXPECT_EQ(loaded.type(40000), RegionInfo::Pocket);
    EXPECT_TRUE(loaded.boundaryPts(40000).isEmpty());
    EXPECT_EQ(loaded.nestingLevel(2), 2);
    const QByteArray again = testutil::written([&](Fio& f) { EXPECT_TRUE(loaded.save(&f)); });
    EXPECT_TRUE(fixture::sameBytes(bytes, again));

    // A second save into the same stream is the head and the tag only.
    const QByteArray twice = testutil::written([&](Fio& f) {
        EXPECT_TRUE(d->save(&f));
        EXPECT_TRUE(d->save(&f));
    });
    EXPECT_EQ(twice.size(), bytes.size() + 8);
    EXPECT_EQ(twice.right(8).toHex(), QByteArray("6764000100000000"));
}

TEST(VectorGroupData, DamagedRecordsFail)
{
    const QByteArray good = fixture::read("modifiers", "vectorgroup-3regions.bin");
    for (int cut : {2, 6, 12, 20, int(good.size()) - 1}) {
        SCOPED_TRACE(cut);
        testutil::Reader r(good.left(cut));
        VectorGroupData d;
        EXPECT_FALSE(d.load(&r.f));
        EXPECT_TRUE(r.f.hasError());
    }
    QByteArray newer = good;
    newer[3] = 2; // version 2
    testutil::Reader r(newer);
    VectorGroupData d;
    EXPECT_FALSE(d.load(&r.f));

    // The last region's tool (pocket, 00 02) and state (selected, 00 01)
    // beyond their kinds, above and below: refused with the reader's
    // message, never taken as a kind that does not exist.
    const qsizetype type = good.size() - 8, state = good.size() - 6;
    ASSERT_EQ(good.mid(type, 4).toHex(), QByteArray("00020001"));
    const struct
    {
        qsizetype at;
        const char* value;
    } bad[] = {{type, "0003"}, {type, "ffff"}, {state, "0003"}, {state, "8000"}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.value);
        QByteArray bytes = good;
        bytes.replace(b.at, 2, QByteArray::fromHex(b.value));
        testutil::Reader damaged(bytes);
        VectorGroupData v;
        EXPECT_FALSE(v.load(&damaged.f));
        EXPECT_EQ(damaged.f.errorText(), QStringLiteral("Corrupted or not a recognized format."));
    }
}

TEST(VectorGroupData, AMemberThatCannotMoveIsAnError)
{
    Group g;
    Carving* s = g.square(10, 10, 20);
    // The group itself cannot become its own member.
    QList<CarvingNode*> list{s, g.group};
    EXPECT_THROW(g.data()->init(g.group, list), std::exception);
    try {
        g.data()->init(g.group, QList<CarvingNode*>{g.group});
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "VectorGroupData::init(): internal error 107");
    }
    // Through the group the program goes on: the error is logged and every
    // carving given is refused.
    EXPECT_EQ(g.group->init(list), QList<Carving*>{s});
}
