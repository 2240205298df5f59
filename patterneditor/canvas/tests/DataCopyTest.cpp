// Undo snapshots of sample buffers: the changed rectangle, the packed
// exclusive-or delta against a hand-checked fixture, and the toggle that
// serves both undo and redo.
#include "patterneditor/canvas/CanvasUndo.h"
#include "patterneditor/canvas/DataCopy.h"

#include "foundation/undo/Undo.h"

#include "tests/common/Fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Map = std::vector<uint16_t>;

struct Case
{
    const char* name;
    std::vector<std::pair<int, int>> touched; // (x, y) of changed samples
    QRect rect;
};

// A layer's sample bracket as the canvas drives it: the snapshot is taken
// when an edit begins; when it ends, a change goes onto the undo stack as a
// pixel event owning the delta, while an edit that changed nothing keeps its
// copy for the next edit and records nothing.
class Layer : public UndoTarget
{
public:
    Layer(int w, int h) : w(w), h(h), samples(size_t(w) * h, 0) {}
    ~Layer() override { delete copy; }

    void beginEdit()
    {
        if (!copy)
            copy = new DataCopy;
        copy->begin(samples.data(), 2, w, h);
    }
    void endEdit(Undo& undo)
    {
        copy->end();
        if (copy->changed().isEmpty())
            return;
        undo.add(new UndoEv1<DataCopy*>(this, CanvasUndo::LayerPixels, copy));
        copy = nullptr;
    }
    bool undo(UndoEvent* e, bool) override
    {
        return e->code == CanvasUndo::LayerPixels &&
               static_cast<UndoEv1<DataCopy*>*>(e)->v1->apply(samples.data());
    }
    void finalize(UndoEvent* e, bool) override
    {
        if (e->code == CanvasUndo::LayerPixels) {
            delete static_cast<UndoEv1<DataCopy*>*>(e)->v1;
            ++finalized;
        }
    }

    int w, h;
    Map samples;
    DataCopy* copy = nullptr;
    int finalized = 0;
};

} // namespace

TEST(DataCopy, UndoRedoThroughTheStackRestoresExactly)
{
    Undo undo(20);
    Layer layer(64, 48);
    const Map blank = layer.samples;

    undo.checkPoint("Stroke");
    layer.beginEdit();
    for (int x = 10; x < 30; ++x)
        layer.samples[size_t(20) * 64 + x] = uint16_t(16384 - x);
    layer.endEdit(undo);
    const Map stroke = layer.samples;

    undo.checkPoint("Nothing");
    layer.beginEdit();
    layer.endEdit(undo); // no change: no event, the copy stays with the layer
    EXPECT_NE(layer.copy, nullptr);

    undo.checkPoint("Fill");
    layer.beginEdit();
    std::fill(layer.samples.begin(), layer.samples.end(), uint16_t(7));
    layer.endEdit(undo);
    const Map filled = layer.samples;
    EXPECT_EQ(undo.eventCount(), 4); // the empty step left no trace

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(layer.samples, stroke);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(layer.samples, blank);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(layer.samples, stroke);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(layer.samples, filled);

    undo.clear(); // each delta is freed by its layer as its event leaves
    EXPECT_EQ(layer.finalized, 2);
}

TEST(DataCopy, ChangedRectangleTable)
{
    const Case cases[] = {
        {"nothing", {}, QRect(QPoint(0, 0), QPoint(-1, -1))},
        {"one sample", {{3, 1}}, QRect(QPoint(3, 1), QPoint(3, 1))},
        {"later one more left", {{5, 2}, {3, 4}}, QRect(QPoint(3, 2), QPoint(5, 4))},
        {"corners", {{0, 0}, {7, 5}}, QRect(QPoint(0, 0), QPoint(7, 5))},
        {"same row", {{6, 3}, {1, 3}, {4, 3}}, QRect(QPoint(1, 3), QPoint(6, 3))},
    };
    for (const Case& c : cases) {
        Map map(8 * 6);
        for (size_t i = 0; i < map.size(); ++i)
            map[i] = uint16_t(i * 37);
        const Map before = map;
        DataCopy copy(map.data(), 2, 8, 6);
        for (auto [x, y] : c.touched)
            map[y * 8 + x] ^= 0x4001;
        copy.end();
        EXPECT_EQ(copy.changed(), c.rect) << c.name;
        EXPECT_FALSE(copy.snapshotting()) << c.name;
        EXPECT_EQ(copy.delta().isEmpty(), c.touched.empty()) << c.name;
        if (c.touched.empty()) {
            EXPECT_FALSE(copy.apply(map.data())) << c.name;
            continue;
        }
        const QByteArray plain = qUncompress(copy.delta());
        EXPECT_EQ(plain.size(), c.rect.width() * c.rect.height() * 2) << c.name;
        // Undo, redo, undo again.
        const Map after = map;
        ASSERT_TRUE(copy.apply(map.data())) << c.name;
        EXPECT_EQ(map, before) << c.name;
        ASSERT_TRUE(copy.apply(map.data())) << c.name;
        EXPECT_EQ(map, after) << c.name;
        ASSERT_TRUE(copy.apply(map.data())) << c.name;
        EXPECT_EQ(map, before) << c.name;
    }
}

TEST(DataCopy, OneByteOfOneSampleKeepsTwoBytes)
{
    Map map(16, 0x1234);
    DataCopy copy(map.data(), 2, 4, 4);
    reinterpret_cast<unsigned char*>(map.data())[2 * 6 + 1] ^= 0x80; // high byte of (2, 1)
    copy.end();
    EXPECT_EQ(copy.changed(), QRect(2, 1, 1, 1));
    EXPECT_EQ(qUncompress(copy.delta()), QByteArray::fromHex("0080"));
}

// A 4 x 3 map of 16-bit samples: (1, 0) goes 0x0000 -> 0x0102 and (2, 1)
// 0x0010 -> 0x0011. The rectangle is (1, 0)-(2, 1); row by row the
// exclusive-or bytes (little-endian samples) are 02 01 00 00 / 00 00 01 00,
// compressed after the four-byte big-endian length 00 00 00 08.
TEST(DataCopy, DeltaBytesMatchFixture)
{
    Map map(12, 0);
    map[1 * 4 + 2] = 0x0010;
    const Map before = map;
    DataCopy copy(map.data(), 2, 4, 3);
    map[0 * 4 + 1] = 0x0102;
    map[1 * 4 + 2] = 0x0011;
    copy.end();
    EXPECT_EQ(copy.changed(), QRect(QPoint(1, 0), QPoint(2, 1)));

    fixture::writeIfAsked("datacopy", "two-samples.delta", copy.delta());
    const QByteArray expected = fixture::read("datacopy", "two-samples.delta");
    EXPECT_TRUE(fixture::sameBytes(expected, copy.delta()));
    EXPECT_EQ(expected.left(4), QByteArray::fromHex("00000008"));
    EXPECT_EQ(qUncompress(expected), QByteArray::fromHex("0201000000000100"));

    ASSERT_TRUE(copy.apply(map.data()));
    EXPECT_EQ(map, before);
}

TEST(DataCopy, RevertRestartAndNoSnapshot)
{
    Map map(9, 7);
    DataCopy copy;
    copy.end(); // nothing to do without a snapshot
    EXPECT_TRUE(copy.delta().isEmpty());
    copy.begin(map.data(), 2, 3, 3);
    map[4] = 99;
    copy.revert(map.data());
    EXPECT_EQ(map, Map(9, 7));
    map[8] = 5;
    copy.end();
    EXPECT_EQ(copy.changed(), QRect(2, 2, 1, 1));
    // A new begin discards the old delta.
    copy.begin(map.data(), 2, 3, 3);
    EXPECT_TRUE(copy.delta().isEmpty());
    copy.end(QRect(-5, -5, 100, 100)); // reaching outside: cut to the buffer
    EXPECT_EQ(copy.changed(), QRect(0, 0, 3, 3));
    EXPECT_EQ(qUncompress(copy.delta()), QByteArray(18, '\0'));
}

// A touched snapshot saves only the tiles named before each write; its
// changed rectangle, its delta's effect and the samples it reports as
// original must equal those of a whole snapshot of the same edit.
TEST(DataCopy, TouchedSnapshotAgreesWithAWholeOne)
{
    const int w = 300, h = 170;
    const struct
    {
        const char* name;
        std::vector<QRect> writes; // rectangles filled with changing values
        bool sameValue;            // write what is there already
    } cases[] = {
        {"one sample", {QRect(5, 2, 1, 1)}, false},
        {"across tile edges", {QRect(60, 60, 10, 10)}, false},
        {"two far apart", {QRect(3, 4, 2, 2), QRect(280, 160, 20, 10)}, false},
        {"last row and column", {QRect(299, 0, 1, 170), QRect(0, 169, 300, 1)}, false},
        {"nothing changes", {QRect(10, 10, 100, 100)}, true},
    };
    for (const auto& c : cases) {
        Map map(size_t(w) * h);
        for (size_t i = 0; i < map.size(); ++i)
            map[i] = uint16_t(i * 2654435761u >> 16);
        const Map before = map;
        DataCopy whole(map.data(), 2, w, h);
        DataCopy touched;
        touched.beginTouched(map.data(), 2, w, h);
        uint16_t k = 1;
        for (const QRect& r : c.writes) {
            touched.touch(r);
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    map[size_t(y) * w + x] = c.sameValue ? map[size_t(y) * w + x] : uint16_t(before[size_t(y) * w + x] + k++);
        }
        const QRect probe(50, 50, 30, 30);
        Map orig(size_t(probe.width()) * probe.height());
        touched.original(probe, orig.data());
        for (int y = 0; y < probe.height(); ++y)
            for (int x = 0; x < probe.width(); ++x)
                ASSERT_EQ(orig[size_t(y) * probe.width() + x],
                          before[size_t(y + probe.top()) * w + x + probe.left()]) << c.name;
        const Map after = map;
        whole.end();
        touched.end();
        EXPECT_EQ(touched.changed(), whole.changed()) << c.name;
        EXPECT_EQ(touched.delta().isEmpty(), whole.delta().isEmpty()) << c.name;
        if (whole.delta().isEmpty())
            continue;
        EXPECT_TRUE(touched.packedAsRuns()) << c.name;
        ASSERT_TRUE(touched.apply(map.data())) << c.name;
        EXPECT_EQ(map, before) << c.name;
        ASSERT_TRUE(touched.apply(map.data())) << c.name;
        EXPECT_EQ(map, after) << c.name;
    }
}

TEST(DataCopy, TouchedRevertPutsBackOnlyWhatWasSaved)
{
    Map map(200 * 100, 7);
    DataCopy copy;
    copy.beginTouched(map.data(), 2, 200, 100);
    copy.touch(QRect(10, 10, 5, 5));
    map[size_t(12) * 200 + 12] = 99;
    copy.revert(map.data());
    EXPECT_EQ(map, Map(200 * 100, 7));
    // A wand-like delta of one repeated value over a large area packs into
    // a few runs.
    copy.beginTouched(map.data(), 2, 200, 100);
    copy.touch(QRect(0, 0, 200, 100));
    for (int y = 20; y < 80; ++y)
        for (int x = 0; x < 200; ++x)
            map[size_t(y) * 200 + x] ^= 1;
    copy.end();
    EXPECT_EQ(copy.changed(), QRect(0, 20, 200, 60));
    EXPECT_LT(copy.delta().size(), 64);
    ASSERT_TRUE(copy.apply(map.data()));
    EXPECT_EQ(map, Map(200 * 100, 7));
}
