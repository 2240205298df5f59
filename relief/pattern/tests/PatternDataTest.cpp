/*
 * Checks how a Pattern holds its relief in memory: copies share one reference-counted block of
 * samples until one of them changes a sample, and such a change gives the block a new id. The
 * tests build tiny maps, run one operation and compare samples, depth and rise with values worked
 * out beforehand. Sample 0 means no relief, so scaling leaves it at 0 and lifts covered points to
 * at least 1. One of the item tests attaches a fake collection that logs field writes, to show
 * when a changed field is stored.
 */
#include "relief/pattern/ItemStore.h"
#include "relief/pattern/Pattern.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Returns a copy, so the result stays as it was when the pattern is edited later. The pattern must
// have data.
std::vector<uint16_t> samples(const Pattern& p)
{
    return std::vector<uint16_t>(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount());
}

struct RecordingDB
{
    QStringList writes;
};

// Logs the writes as text in place of a real database, so that a test can check their order and
// number as well as their values.
struct FakeCollection : ItemStore
{
    RecordingDB database;
    bool loadDetail(CollectionItem*, const Answers&, Notices*) override { return true; }
    bool setItemField(int id, const QString& field, const QString& value) override
    {
        // Both texts go into one arg call, so a percent sign inside the field is not taken for the
        // place of the value.
        database.writes << QStringLiteral("%1 Item.%2=%3").arg(id).arg(field, value);
        return true;
    }
};

// Leaves itemClone as the base class has it, so that the base class's own answer can be tested.
struct OtherItem : CollectionItem
{
    const char* itemType() const override { return "Thing"; }
    bool save(Fio*, Fio*) const override { return false; }
    bool loadHeader(Fio*) override { return false; }
    bool loadDetail(Fio*) override { return false; }
    bool unloadDetail() override { return false; }
};

} // namespace

TEST(PatternData, CopyOnWrite)
{
    const uint16_t map[4] = {1, 2, 3, 4};
    Pattern a(QStringLiteral("a"), 2, 2, map);
    a = a; // self-assignment keeps the data
    ASSERT_NE(a.data, nullptr);
    // An assignment that released the old data before taking the new would have freed this only
    // reference; one that forgot the release would leave 2.
    EXPECT_EQ(a.data->refCount, 1);

    Pattern b(a);
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.data->refCount, 2);
    b.setRise(0.75f); // written into the shared data
    EXPECT_FLOAT_EQ(a.data->rise, 0.75f);

    const int id = a.data->uniqueId;
    // Sample (1, 1) of a map 2 wide is index 1 * 2 + 1 = 3. The data is shared here, so b gets its
    // own copy before the write and a keeps its 4.
    b.setZ(1, 1, 9000);
    EXPECT_NE(a.data, b.data);
    EXPECT_EQ(samples(a), (std::vector<uint16_t>{1, 2, 3, 4}));
    EXPECT_EQ(samples(b), (std::vector<uint16_t>{1, 2, 3, 9000}));
    EXPECT_EQ(b.data->depth, 9000);
    EXPECT_NE(b.data->uniqueId, id);
    EXPECT_EQ(a.data->refCount, 1);

    // A private data changed in place takes a new id as well.
    const int bid = b.data->uniqueId;
    b.setZ(0, 5);
    EXPECT_NE(b.data->uniqueId, bid);

    Pattern deep(a, true);
    EXPECT_NE(deep.data, a.data);
    EXPECT_EQ(samples(deep), samples(a));

    // A name alone gives a pattern without data. Edits then report failure instead of creating
    // data, and the bounds have width and height 0, since QRect counts its corner points as
    // inside.
    Pattern none(QStringLiteral("n"));
    EXPECT_EQ(none.detach(), nullptr);
    EXPECT_EQ(none.setZ(0, 1), nullptr);
    EXPECT_FALSE(none.setRenderMode(Pattern::Vector));
    EXPECT_EQ(none.boundsRect(), QRect(QPoint(0, 0), QPoint(-1, -1)));
}

TEST(PatternData, Fix)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> in;
        bool invert;
        int percent;
        std::vector<uint16_t> out;
        int depth;
    };
    // With range 100 to 200, 150 becomes int(50 * 16383 / 100) = 8191, and 100 would become 0 but
    // is raised to 1. Inverting takes the result from 16385, so 200 gives 16385 - 16383 = 2. At 50
    // percent the target depth is 8192 and the factor 8191 / 100.
    const Case cases[] = {
        {"flat", {0, 500, 500}, false, 0, {0, 16384, 16384}, 16384},
        {"flat inverted", {0, 500, 500}, true, 0, {0, 1, 1}, 16384},
        {"range", {100, 150, 200, 0}, false, 0, {1, 8191, 16383, 0}, 16384},
        {"range inverted", {100, 200}, true, 0, {16384, 2}, 16384},
        {"half height", {100, 200}, false, 50, {1, 8191}, 8192},
        {"wide range kept", {20, 20000, 0}, false, 0, {20, 20000, 0}, 20000},
        {"all zero", {0, 0}, false, 0, {0, 0}, 16384},
    };
    for (const Case& c : cases) {
        Pattern p(QStringLiteral("f"), int(c.in.size()), 1, c.in.data());
        p.data->fix(c.invert, c.percent);
        EXPECT_EQ(samples(p), c.out) << c.what;
        EXPECT_EQ(p.data->depth, c.depth) << c.what;
    }
}

TEST(PatternData, WindowConstructor)
{
    // 4 x 3 source, values 1..12.
    std::vector<uint16_t> src(12);
    for (int i = 0; i < 12; ++i)
        src[i] = uint16_t(i + 1);
    struct Case { int w, h, x, y, stride, limit, minDepth; std::vector<uint16_t> out; int depth; };
    // The first window starts at index 1 * 4 + 1 = 5, value 6. In the second, two columns lie left
    // of the source and read as 0. In the third, index 10 gives 11, index 11 is cut off by the
    // limit, and the minimum depth lifts 11 to 50.
    const Case cases[] = {
        {2, 2, 1, 1, 4, 0, 0, {6, 7, 10, 11}, 11},
        {3, 1, -2, 0, 4, 0, 0, {0, 0, 1}, 1},
        {2, 2, 2, 2, 4, 11, 50, {11, 0, 0, 0}, 50},
        {2, 1, 0, 0, 0, 0, 0, {1, 2}, 2}, // stride 0 means w
    };
    for (const Case& c : cases) {
        Pattern p(QStringLiteral("w"), c.w, c.h, src.data(), c.minDepth, c.x, c.y, c.stride, c.limit);
        EXPECT_EQ(samples(p), c.out) << c.x << "," << c.y;
        EXPECT_EQ(p.data->depth, c.depth);
    }
    // Without a source map the samples are 0, yet the depth is 1 and not 0.
    Pattern zero(QStringLiteral("z"), 3, 2, nullptr);
    EXPECT_EQ(samples(zero), std::vector<uint16_t>(6, 0));
    EXPECT_EQ(zero.data->depth, 1);
    EXPECT_FLOAT_EQ(zero.data->rise, 0.25f);
    EXPECT_TRUE(zero.data->conform);
}

TEST(PatternData, FaceWindow)
{
    const int16_t h0[3] = {10, 20, 0}, h1[3] = {30, 20, 10};
    const int16_t o0[3] = {1, 1, 0}, o1[3] = {1, 0, 1};
    const int16_t* heights[2] = {h0, h1};
    const int16_t* owners[2] = {o0, o1};
    FaceView face{3, 2, heights, owners, 128.0f};
    // Width and height 0 take the whole face. Heights are turned over, so the lowest owned value
    // becomes the highest sample: 20 gives int((30 - 20) * 819.15) + 1 = 8192. Points whose owner
    // is 0 become 0 and do not count for the range.
    Pattern p(face, 0, 0, 0, 0);
    // maxV 30, minV 10, e = 16383 / 20.
    const double e = 16383.0 / 20;
    EXPECT_EQ(samples(p), (std::vector<uint16_t>{uint16_t(int(20 * e) + 1), uint16_t(int(10 * e) + 1),
                                                 0, 1, 0, uint16_t(int(20 * e) + 1)}));
    EXPECT_EQ(p.data->depth, int(20 * e));
    EXPECT_FLOAT_EQ(p.data->rise, float((int(20 * e) - 1) / (16.0 * 128 * e)));
    EXPECT_EQ(p.data->resolution, 128);

    // A flat window divides by nothing: a flat relief.
    const int16_t f0[2] = {7, 7};
    const int16_t* fh[1] = {f0};
    const int16_t* fo[1] = {o0};
    Pattern flat(FaceView{2, 1, fh, fo, 50.8f}, 0, 0, 2, 1);
    EXPECT_EQ(samples(flat), (std::vector<uint16_t>{1, 1}));
    // 50.8 is rounded to the nearest whole number; cutting it off would give 50.
    EXPECT_EQ(flat.data->resolution, 51);
}

TEST(PatternData, HalfCylinder)
{
    std::unique_ptr<Pattern> x(Pattern::createHalfCylinder(1, 2, Pattern::AxisX));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->name, QStringLiteral("halfCylinder"));
    EXPECT_EQ(x->data->w, 256);
    EXPECT_EQ(x->data->h, 128);
    // The crest runs along the axis in the middle row, 64 of 128, while the edge is 1 and so still
    // counts as relief. The rise of 0.5 is half the width of 1.
    EXPECT_EQ(x->data->heights[64 * 256 + 10], 16384);
    EXPECT_EQ(x->data->heights[0], 1);
    EXPECT_FLOAT_EQ(x->data->rise, 0.5f);
    std::unique_ptr<Pattern> y(Pattern::createHalfCylinder(1, 2, Pattern::AxisY));
    EXPECT_EQ(y->data->w, 128);
    EXPECT_EQ(y->data->heights[10 * 128 + 64], 16384);
    EXPECT_EQ(Pattern::createHalfCylinder(1, 2, Pattern::Axis(2)), nullptr);
}

TEST(PatternData, Bounds)
{
    struct Case { int w, h; std::vector<uint16_t> map; QRect r; };
    const Case cases[] = {
        {3, 3, {0, 0, 0, 0, 5, 0, 0, 0, 0}, QRect(QPoint(1, 1), QPoint(1, 1))},
        {3, 2, {1, 0, 0, 0, 0, 2}, QRect(QPoint(0, 0), QPoint(2, 1))},
        {2, 2, {0, 0, 0, 0}, QRect(0, 0, 1, 1)},
    };
    // The corners are inclusive, so a single covered sample gives a 1 x 1 rectangle. A map of
    // zeros gives 1 x 1 at the origin too, and the result alone cannot tell the two apart.
    for (const Case& c : cases)
        EXPECT_EQ(findBounds(c.map.data(), c.w, c.h), c.r);
    EXPECT_EQ(bounds(uint16_t(20000)), 16384);
    EXPECT_EQ(bounds(-5, 0, 10), 0);
    EXPECT_EQ(bounds(50, 0, 10), 10);
}

TEST(CollectionItem, StoresChangedFieldsAsValues)
{
    FakeCollection col;
    Pattern p(QStringLiteral("p"), 1, 1, nullptr);
    p.setItemName(QStringLiteral("x'); DROP TABLE Item; --"));
    EXPECT_TRUE(col.database.writes.isEmpty()); // no collection yet
    p.setCollection(&col);
    p.setId(7);
    p.setItemName(QStringLiteral("x'); DROP TABLE Item; --")); // unchanged: nothing written
    // With false the name changes in memory only, so the log starts with the next call.
    p.setItemName(QStringLiteral("renamed"), false);
    p.setItemName(QStringLiteral("stored"));
    // The second call with the same category must not be logged again.
    p.setItemCat(3);
    p.setItemCat(3);
    p.setItemDesc(QStringLiteral("d"));
    EXPECT_EQ(col.database.writes,
              (QStringList{"7 Item.Name=stored", "7 Item.CategoryID=3", "7 Item.Desc=d"}));
    EXPECT_TRUE(p.itemLoadDetail());
    EXPECT_TRUE(p.readOnly);
    EXPECT_TRUE(p.dateCreated().isValid());
    EXPECT_TRUE(p.dateChanged().isNull());
}

TEST(CollectionItem, ClonesAndEquality)
{
    Pattern p(QStringLiteral("p"), 2, 2, nullptr);
    std::unique_ptr<CollectionItem> c1(p.itemClone()), c2(p.itemClone());
    ASSERT_TRUE(c1 && c2);
    EXPECT_TRUE(*c1 == *c2);
    EXPECT_TRUE(c1->itemIsPattern());
    EXPECT_FALSE(c1->itemIsSurface());
    // Same name, size and samples, but built separately: equality goes by the data object and not
    // by its contents.
    Pattern other(QStringLiteral("p"), 2, 2, nullptr);
    EXPECT_FALSE(p == other);
    OtherItem thing;
    EXPECT_EQ(thing.itemClone(), nullptr);
    EXPECT_FALSE(thing == p);
    EXPECT_FALSE(thing.itemLoadDetail());
}
