/*
 * Runs puffed reliefs from the carved area to the stored record. A test carving supplies an area;
 * Puffer frames it and gives each cell a float, -1 outside the area, and a generator turns those
 * floats into heights. PuffSurface keeps the float map under a key taken from the area, so a
 * change of mode alone reuses it. The later tests follow that surface through cloning, cancelling,
 * mirroring, and saving and loading. Hooks notes the progress totals, which is how the tests count
 * the maps made, and can cancel a run.
 */
#include "foundation/io/Fio.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/PuffSurface.h"
#include "relief/surface/Puffer.h"
#include "relief/surface/tests/SurfaceTestUtil.h"
#include "tests/common/Fixture.h"
#include "tests/common/StreamTestUtil.h"
#include "tests/common/TestUtil.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace surfacetest;

namespace {

constexpr double Pi = 3.14159265358979323846;

// Heights lie row by row, so y is scaled by the width. Nothing is checked here: the pattern must
// hold data, and x and y must lie inside it.
uint16_t at(const Pattern& p, int x, int y)
{
    return p.data->heights[size_t(y) * p.data->w + x];
}

} // namespace

TEST(PufferVect, Comparisons)
{
    // The default-constructed vector stands for no vector at all; it is never less or greater than
    // a real one, and adding to it from either side leaves it absent.
    const PufferVect none, a(1, 0), b(1, 1), c(0, 1);
    EXPECT_FALSE(none < a);
    EXPECT_FALSE(none > a);
    EXPECT_TRUE(a < none) << "no vector on the right is infinitely far";
    EXPECT_TRUE(a < b);
    // Comparison goes by length, not by direction: a and c are both 1 long, so neither is less,
    // while b at the square root of 2 is longer than a.
    EXPECT_FALSE(a < c);
    EXPECT_FALSE(a > c);
    EXPECT_TRUE(b > a);
    EXPECT_FALSE((none + a).isVector());
    EXPECT_FALSE((a + none).isVector());
    const PufferVect s = a + b;
    EXPECT_EQ(s.x, 2);
    EXPECT_EQ(s.y, 1);
    EXPECT_FLOAT_EQ(PufferVect(3, 4).mag(), 5.0f);
}

TEST(Puffer, DistanceMapOfASquare)
{
    // A 5 x 5 area framed to 7 x 7: the edge cells are 1 from outside and
    // the centre 3.
    Region region(box(5, 5, 0, 0, 5, 5));
    Puffer puffer(10, region);
    ASSERT_TRUE(puffer.hasArea());
    EXPECT_EQ(puffer.pattern.data->w, 7);
    EXPECT_EQ(at(puffer.pattern, 0, 3), 0);
    // The caller owns the returned array, hence the unique_ptr. The call also sets maxDistance,
    // checked below.
    std::unique_ptr<float[]> map(puffer.processMap(nullptr));
    ASSERT_TRUE(map);
    // Row 3 runs through the centre. The frame cells carry -1, so a distance of 1 or more means
    // inside the area.
    const float expected[7] = {-1, 1, 2, 3, 2, 1, -1};
    for (int x = 0; x < 7; ++x)
        EXPECT_FLOAT_EQ(map[3 * 7 + x], expected[x]) << x;
    EXPECT_FLOAT_EQ(map[1 * 7 + 1], 1);
    EXPECT_DOUBLE_EQ(puffer.maxDistance, 3);

    // Flat at a right angle: the edge at 1, everything further in at 16383.
    const Pattern flat = puffer.genFlatPattern(Pi / 2, 0.5f, map.get());
    EXPECT_EQ(flat.name, QStringLiteral("Puff"));
    EXPECT_EQ(flat.data->w, 7) << "2 larger than the carving's relief, border of zeros";
    EXPECT_EQ(at(flat, 0, 0), 0);
    EXPECT_EQ(at(flat, 1, 3), 1);
    EXPECT_EQ(at(flat, 2, 2), 16383);
    EXPECT_FLOAT_EQ(flat.data->rise, 0.5f);

    const Pattern wedge = puffer.genWedgePattern(0.5f, map.get());
    EXPECT_EQ(at(wedge, 3, 3), 16383) << "the wedge peaks at the largest distance";
    // The slope is linear: distance 1 out of the largest 3 gives 16383 / 3 = 5461.
    EXPECT_EQ(at(wedge, 1, 3), 16383 / 3);
}

TEST(Puffer, Generators)
{
    // Bubble edge cells (10000) sit a few units up; cells still at 1 are full.
    EXPECT_EQ(BubbleGenerator(10000, 5, 0).generate(10000), 4);
    // A steeper angle lifts the edge cell: 4 units at angle 0, 7 at a right angle.
    EXPECT_EQ(BubbleGenerator(10000, 5, Pi / 2).generate(10000), 7);
    EXPECT_EQ(BubbleGenerator(10000, 5, Pi / 4).generate(1), 16384);
    // Flat below a right angle: the plateau height is capped by the slope.
    FlatGenerator flat(4, 100, Pi / 4);
    EXPECT_FLOAT_EQ(flat.height, 4);
    // At 45 degrees the plateau of 4 is reached at distance 4, so distance 2 is halfway: 16383 * 2
    // / 4 = 8191.5, cut to 8191. Distance 5 lies past the plateau and stays at 16383.
    EXPECT_EQ(flat.generate(2), 8191);
    EXPECT_EQ(flat.generate(5), 16383);
    // The curve reaches full height at the largest distance.
    CurveGenerator curve(20, 5, Pi / 4);
    EXPECT_EQ(curve.generate(20), 16383);
    EXPECT_LT(curve.generate(1), curve.generate(10));
    // Angle 0 and an area without depth stay inside the height range.
    for (double d : {1.0, 2.0, 5.0}) {
        EXPECT_LE(FlatGenerator(5, 5, 0).generate(d), 16384);
        EXPECT_LE(CurveGenerator(5, 5, 0).generate(d), 16384);
        EXPECT_LE(WedgeGenerator(0, 5).generate(d), 16384);
    }
}

TEST(Puffer, BubbleMapRelaxesInnerCells)
{
    Region region(box(9, 9, 0, 0, 9, 9));
    Puffer puffer(10, region);
    Hooks hooks;
    std::unique_ptr<float[]> map(puffer.processMapSmooth(nullptr));
    ASSERT_TRUE(map);
    // The 9 cells of the area and one frame cell on each side.
    const int w = 11;
    EXPECT_FLOAT_EQ(map[0], -1);
    EXPECT_FLOAT_EQ(map[1 * w + 1], 10000) << "edge cells are held";
    EXPECT_GT(map[5 * w + 5], 1) << "inner cells relax towards the edge";
    EXPECT_LT(map[5 * w + 5], 10000);
    // In a bubble map the numbers are not distances: the largest value is the 10000 held at the
    // edge, and values fall towards the middle.
    EXPECT_DOUBLE_EQ(puffer.maxDistance, 10000);

    Puffer empty(10, Pattern());
    EXPECT_EQ(empty.processMapSmooth(nullptr), nullptr) << "no area: nothing to relax";
}

TEST(PuffSurface, EqualKeySkipsTheMap)
{
    Hooks hooks;
    Region region(box(12, 8, 0, 0, 12, 8));
    PuffSurface s;
    s.setRegion(&region, true);
    // The carving mirrors nothing, so patternFill goes straight on to fill. The pointer returned
    // is to the surface's own pattern, which later fills write again.
    Pattern* p = s.patternFill(64, 12, 8, nullptr, nullptr);
    ASSERT_TRUE(p && p->data);
    EXPECT_EQ(p->data->w, 14);
    EXPECT_EQ(s.cutDepth, 32);
    EXPECT_TRUE(s.hasMap());
    EXPECT_EQ(hooks.record.created, QStringList {QStringLiteral("Puff")});
    // One total is noted for each map made, here the framed 14 x 10 = 140 cells, so the length of
    // this list counts the maps.
    EXPECT_EQ(hooks.record.totals, QList<int> {14 * 10}) << "the map was made";
    const QString key = s.mapKey;
    // Kept from the default mode, Curve, to compare with after the mode has gone to Flat and back.
    const Pattern first = *p;

    // Same area: only the relief is made again, from the kept map.
    s.mode = PuffSurface::Flat;
    s.patternFill(64, 12, 8, nullptr, nullptr);
    EXPECT_EQ(hooks.record.totals.size(), 1) << "the second fill skipped the map";
    EXPECT_EQ(s.mapKey, key);
    s.mode = PuffSurface::Curve;
    s.patternFill(64, 12, 8, nullptr, nullptr);
    EXPECT_EQ(s.pattern->md5Sum(), first.md5Sum());

    // Another area makes a new map.
    region.area = box(12, 8, 0, 0, 10, 8);
    // The carving is still 12 x 8 and only the filled part shrinks to 10 columns, so the key must
    // depend on the cells and not just on the size.
    s.patternFill(64, 12, 8, nullptr, nullptr);
    EXPECT_EQ(hooks.record.totals.size(), 2);
    EXPECT_NE(s.mapKey, key);
}

TEST(PuffSurface, CloneAndRegion)
{
    Region carving(box(6, 3, 0, 0, 6, 3));
    PuffSurface s;
    s.mode = PuffSurface::Flat;
    // Cleared so that a true value in the copy can only come from the cloning.
    s.regenerate = false;
    std::unique_ptr<Surface> c(s.clone(&carving));
    // Surface::clone makes a plain Surface, so the cast succeeds only while PuffSurface has its
    // own clone.
    auto* copy = dynamic_cast<PuffSurface*>(c.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->mode, PuffSurface::Flat);
    EXPECT_EQ(copy->region, &carving);
    EXPECT_TRUE(copy->regenerate);
    EXPECT_EQ(carving.dirty, 1);
    // Without regeneration the region's size is taken now.
    copy->setRegion(&carving, false);
    EXPECT_TRUE(copy->regenerate) << "a puff always fills again";
    EXPECT_EQ(copy->regionWidth, 6);
    EXPECT_EQ(copy->regionHeight, 3);
    EXPECT_FALSE(*copy == Surface(Surface::Puff)) << "another class";
}

TEST(PuffSurface, CancelAndBadModeLeaveNoRelief)
{
    Hooks hooks;
    Region region(box(30, 30, 0, 0, 30, 30));
    PuffSurface s;
    s.setRegion(&region, true);
    hooks.record.cancel = true;
    Pattern* p = s.patternFill(64, 30, 30, nullptr, nullptr);
    EXPECT_FALSE(p->data);
    // A cancelled run must leave neither map nor key behind; a key without its map would let the
    // next fill skip work that was never finished.
    EXPECT_FALSE(s.hasMap());
    EXPECT_TRUE(s.mapKey.isEmpty());

    hooks.record.cancel = false;
    // Static because the message handler is a plain function pointer, so the lambda cannot capture
    // a local list. It outlives the test, hence the clear before use.
    static QStringList warnings;
    warnings.clear();
    QtMessageHandler old = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    for (int mode : {-1, 4, 1000}) {
        s.mode = mode;
        EXPECT_FALSE(s.patternFill(64, 30, 30, nullptr, nullptr)->data) << mode;
    }
    // The loop above uses EXPECT and not ASSERT, so a failure cannot leave the test with this
    // handler still installed.
    qInstallMessageHandler(old);
    EXPECT_EQ(warnings.value(1), QStringLiteral("PuffSurface::fill(): Invalid Puff mode (4)"));
    // The single entry comes from the cancelled fill above.
    EXPECT_EQ(hooks.record.created.size(), 1) << "a refused mode makes no map";
    PuffSurface lone;
    EXPECT_FALSE(lone.fill(64, 1, 1, nullptr, nullptr)->data) << "no region: empty";
}

TEST(PuffSurface, MirroredRegionTakesTheSourceRelief)
{
    Region source(box(6, 4, 0, 0, 3, 4));
    auto* sourcePuff = new PuffSurface();
    // Differs from the copy's default Curve, so a matching relief shows that the copy did not puff
    // its own area.
    sourcePuff->mode = PuffSurface::Wedge;
    // The smart pointer takes over the surface; sourcePuff stays usable as long as source holds
    // it.
    source.surface = QelPtr<Surface>(sourcePuff);
    sourcePuff->setRegion(&source, true);
    Region copy(box(6, 4, 0, 0, 3, 4));
    copy.source = &source;
    copy.type = 2;
    PuffSurface s;
    s.setRegion(&copy, true);
    // The source has not been filled yet: patternFill fills it first at its own carving's size,
    // then mirrors the result and takes over its cutDepth.
    Pattern* p = s.patternFill(64, 6, 4, nullptr, nullptr);
    ASSERT_TRUE(p->data && sourcePuff->pattern->data);
    EXPECT_EQ(s.cutDepth, sourcePuff->cutDepth);
    EXPECT_EQ(p->md5Sum(), sourcePuff->pattern->mirror(2).md5Sum());
}

TEST(PuffSurface, RecordRoundTripWithMapAndPattern)
{
    Region region(box(5, 4, 0, 0, 5, 4));
    PuffSurface s;
    s.setRegion(&region, true);
    s.angle = 0.5;
    s.patternFill(32, 5, 4, nullptr, nullptr);
    ASSERT_TRUE(s.hasMap());
    const QByteArray bytes = testutil::written([&](Fio& f) {
        ASSERT_TRUE(s.save(&f, &f));
        // Saved twice on purpose: the second record must read back as the same object, not as a
        // second copy.
        ASSERT_TRUE(s.save(&f, &f));
    });
    testutil::Reader r(bytes);
    QelPtr<Surface> a = Surface::load(&r.f, true);
    QelPtr<Surface> b = Surface::load(&r.f, true);
    ASSERT_TRUE(a) << r.f.errorText().toStdString();
    EXPECT_EQ(a.data(), b.data());
    auto* puff = dynamic_cast<PuffSurface*>(a.data());
    ASSERT_TRUE(puff);
    EXPECT_TRUE(*puff == s);
    EXPECT_EQ(puff->mapKey, s.mapKey);
    // The 5 x 4 area plus its frame gives 7 x 6 = 42 cells.
    ASSERT_EQ(puff->mapWidth * puff->mapHeight, 7 * 6);
    for (int i = 0; i < 42; ++i)
        EXPECT_FLOAT_EQ(puff->map()[i], s.map()[i]);
    EXPECT_FALSE(puff->regenerate) << "a stored pattern needs no new fill";
    EXPECT_EQ(puff->pattern->md5Sum(), s.pattern->md5Sum());
    // A relief read back has its conform flag cleared (the carving takes it
    // over), so the bytes settle after the first reading: a read surface
    // writes the bytes it was read from.
    auto resave = [](const QByteArray& in) {
        testutil::Reader rr(in);
        QelPtr<Surface> x = Surface::load(&rr.f, true);
        QelPtr<Surface> y = Surface::load(&rr.f, true);
        return testutil::written([&](Fio& f) {
            x->save(&f, &f);
            y->save(&f, &f);
        });
    };
    const QByteArray settled = resave(bytes);
    EXPECT_TRUE(fixture::sameBytes(settled, resave(settled)));

    // Without a pattern: flag 4, and the read surface must fill again.
    PuffSurface bare;
    const QByteArray b2 = testutil::written([&](Fio& f) { bare.save(&f, &f); });
    // The flag word is 5, which is 4 with the lowest bit also set.
    EXPECT_EQ(b2.mid(8, 4), testutil::hex("00 00 00 05"));
    testutil::Reader r2(b2);
    QelPtr<Surface> c = Surface::load(&r2.f, true);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->regenerate);
}

TEST(PuffSurface, DamagedPayloadChangesNothing)
{
    PuffSurface source;
    source.mode = PuffSurface::Bubble;
    // A key with no map makes the end of the payload predictable: key, two zero sizes and a zero
    // distance.
    source.mapKey = QStringLiteral("k");
    QByteArray bytes = testutil::written([&](Fio& f) { source.save(&f, &f); });
    // The payload ends with the map size and the largest distance; claim a
    // map that the stream does not hold, then cut the stream short.
    const QByteArray tail = testutil::written([&](Fio& f) {
        f.writeString(QStringLiteral("k"));
        f.writeInt(0);
        f.writeInt(0);
        f.writeFloat(0);
    });
    // Guards the cut below: if the record's layout changes, the test stops here instead of
    // damaging the wrong bytes.
    ASSERT_TRUE(bytes.endsWith(tail));
    const QByteArray head = bytes.left(bytes.size() - tail.size());
    const QByteArray bigMap = testutil::written([&](Fio& f) {
        f.writeString(QStringLiteral("k"));
        // 30000 x 30000 claims 900 million cells, while only the final float follows.
        f.writeInt(30000);
        f.writeInt(30000);
        f.writeFloat(3);
    });
    for (const QByteArray& damaged : {head + bigMap, bytes.left(bytes.size() - 2)}) {
        PuffSurface s;
        s.height = 0.75f;
        testutil::Reader r(damaged);
        EXPECT_FALSE(s.load(&r.f, true, true, -1, 0));
        // The record says Bubble and another height, yet the surface keeps its own values: loading
        // may assign its fields only once the whole payload has been read.
        EXPECT_EQ(s.mode, PuffSurface::Curve);
        EXPECT_EQ(s.height, 0.75f);
        EXPECT_TRUE(s.mapKey.isEmpty());
    }
}

TEST(Puffer, ImageAreaIsPadded)
{
    // Colour index 0 is the area: a 5 x 5 block inside a 7 x 7 image.
    QImage image(7, 7, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    for (int y = 1; y < 6; ++y)
        for (int x = 1; x < 6; ++x)
            image.setPixel(x, y, 0);
    Puffer puffer(10, image);
    std::unique_ptr<float[]> map(puffer.processMap(nullptr));
    ASSERT_TRUE(map);
    // An image gets one cell of padding on each side, 7 + 2 = 9, so image column x is map column x
    // + 1: the block's centre 3 is at 4 and its first column 1 at 2.
    EXPECT_EQ(puffer.mapWidth, 9);
    EXPECT_TRUE(puffer.padded);
    EXPECT_FLOAT_EQ(map[4 * 9 + 4], 3) << "the block's centre";
    EXPECT_FLOAT_EQ(map[4 * 9 + 2], 1);
    const Pattern wedge = puffer.genWedgePattern(0.5f, map.get());
    EXPECT_EQ(wedge.data->w, 7) << "the padding is left out";
    EXPECT_EQ(at(wedge, 3, 3), 16383);
    EXPECT_EQ(at(wedge, 0, 0), 0);
}
