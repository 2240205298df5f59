/*
 * Checks that outlines keep their geometry, shared lists and byte layout when they are saved,
 * loaded, transformed and bent. The stream tests write to a byte array, read it with a Reader and
 * compare fields or the bytes of a second save, while hand-written records pin the layout itself.
 * The geometry tests look at bounds and segment ends, often through several outlines over one
 * list. Loaded outlines and segments are raw pointers that the test must own, so they go straight
 * into a unique_ptr.
 */
#include "bits/Bit.h"
#include "relief/paths/Path.h"
#include "relief/paths/PointPath.h"
#include "relief/vector/SplineData.h"
#include "bits/StandardBits.h"
#include "tests/common/StreamTestUtil.h"
#include "tests/common/TestUtil.h"

#include <cmath>
#include <gtest/gtest.h>

using QelMath::Point2d;
using MPoint = QelMath::Point3d;
using testutil::Reader;
using testutil::written;
using testutil::hex;
using testutil::toHex;

namespace {

// A small outline record: one line (0,0,0)-(1,2,0), no bit, identity
// transform, glyphs placed rigidly, no source list.
const char* const smallRecord =
    "53 44 00 03  00 00 00 00"            // head, tag 0
    "00 00 00 00  00 00 00 00"            // centerline 0, no bit
    "00 00 00 00"                         // bendGlyphs 0
    "00 01 31 00 01 30 00 01 30"          // matrix row 0
    "00 01 30 00 01 31 00 01 30"          // row 1
    "00 01 30 00 01 30 00 01 31"          // row 2
    "00 01 31 00 01 30 00 01 30 00 01 30" // quaternion w x y z
    "00 01 30 00 01 30 00 01 30"          // translation
    "53 4C 00 02  00 00 00 01  00 00 00 01" // list head, tag 1, one segment
    "00 00 00 01"                           // order 1
    "00 01 30 00 01 30 00 01 30 00 01 31 00 01 32 00 01 30"
    "00 00 00 00";                          // no source list

SplineData lineOutline(double x0, double y0, double x1, double y1)
{
    SplineData sd;
    sd.append(new VLinearSpline(MPoint(x0, y0, 0), MPoint(x1, y1, 0)));
    return sd;
}

// The assertion returns only from the lambda, so after a failed save the caller still goes on with
// whatever was written.
QByteArray saved(const SplineData& sd)
{
    return written([&](Fio& f) { ASSERT_TRUE(sd.save(&f)); });
}

} // namespace

TEST(SplineData, SmallRecordFixture)
{
    // The record is checked in both directions, so a save and a load that changed together would
    // still fail here.
    const SplineData sd = lineOutline(0, 0, 1, 2);
    EXPECT_EQ(toHex(saved(sd)), toHex(hex(smallRecord)));

    Reader r(hex(smallRecord));
    std::unique_ptr<SplineData> back(SplineData::load(&r.f));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->bendGlyphs());
    EXPECT_EQ(back->sourceSplines(), nullptr);
    ASSERT_EQ(back->splines()->count(), 1);
    const VLinearSpline* l = SplineData::asLinearSpline(back->splines()->at(0));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->end, MPoint(1, 2, 0));
    // Loading fills in the byte estimate, while a list built from paths stays at 0, as
    // OutlineFromPaths checks.
    EXPECT_EQ(back->splines()->size(), 52);
}

TEST(SplineData, VersionOneRecord)
{
    // Version 1 has neither the bendGlyphs field nor the source list flag.
    QByteArray v1 = hex(smallRecord);
    // The version is the fourth byte of the head. Only the outline's head changes; the nested list
    // keeps its own version 2.
    v1[3] = 1;
    // Head, tag, centerline and bit flag take 4 bytes each, so bendGlyphs sits at bytes 16 to 19.
    v1.remove(16, 4);
    v1.chop(4);
    Reader r(v1);
    std::unique_ptr<SplineData> back(SplineData::load(&r.f));
    ASSERT_TRUE(back) << r.f.errorText().toStdString();
    // A record without the field loads as true, although a new outline starts with false.
    EXPECT_TRUE(back->bendGlyphs());
    EXPECT_EQ(back->sourceSplines(), nullptr);
    EXPECT_EQ(back->splines()->count(), 1);
}

TEST(SplineData, RecordWithNestedBitResavesIdentically)
{
    initStandardBits();
    SplineData sd;
    // One segment of each order, 0 to 4, so that the record holds every segment layout.
    sd.append(new VLinearSpline(MPoint(0, 0, 0), MPoint(1.5, 0.25, 0)));
    sd.append(new VQuadraticSpline(MPoint(1.5, 0.25, 0), MPoint(2, 1, 0.5), MPoint(3, 0, 0)));
    sd.append(new VSpacerSpline);
    sd.append(new VCubicSpline(MPoint(4, 0, 0), MPoint(4, 1, 0), MPoint(5, 1, 0), MPoint(5, 0, 0)));
    sd.append(new VMarkerSpline(MPoint(-1, -1, 0), MPoint(6, 2, 0)));
    SplineData turned = sd.rotated(0.3).translated(QelMath::Vector3d(1, 2, 3));
    turned.setCenterline(1);
    turned.setBit(bn4);
    turned.setBendGlyphs(true);
    // Bending adds a second list: the result has new segments and keeps the unbent list as its
    // source, so both go into one record.
    SplineData bent = turned.pathTransformed({Point2d(0, 0), Point2d(1, 0), Point2d(2, 1)}, 1);
    ASSERT_NE(bent.sourceSplines(), nullptr);

    const QByteArray first = saved(bent);
    Reader r(first);
    std::unique_ptr<SplineData> back(SplineData::load(&r.f));
    ASSERT_TRUE(back) << r.f.errorText().toStdString();
    // The same Bit object is expected, not an equal copy.
    EXPECT_EQ(back->bit(), bn4);
    EXPECT_EQ(back->centerline(), 1);
    EXPECT_TRUE(back->bendGlyphs());
    ASSERT_NE(back->sourceSplines(), nullptr);
    EXPECT_EQ(back->sourceSplines()->count(), 5);
    // Comparing bytes also covers the bent segments and the transform, which are not checked one
    // by one.
    EXPECT_EQ(saved(*back), first);
}

TEST(SplineData, SharedListsAndReferences)
{
    // One list written twice in a stream is read back as one list.
    SplineData sd = lineOutline(0, 0, 1, 0);
    SplineData other(sd.splines());
    const QByteArray bytes = written([&](Fio& f) {
        ASSERT_TRUE(sd.save(&f));
        ASSERT_TRUE(other.save(&f));
    });
    Reader r(bytes);
    // Both loads use one Reader and run in order, a before b: the second record can only refer to
    // a list already met in that stream.
    std::unique_ptr<SplineData> a(SplineData::load(&r.f)), b(SplineData::load(&r.f));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->splines(), b->splines());
    // One reference for each loaded outline, and none left over from loading.
    EXPECT_EQ(a->splines()->refs(), 2);
}

TEST(SplineData, DamagedRecordsFail)
{
    // Each record is a bare list: head, tag 0, segment count, segments. The damage is kept to one
    // spot: order 7 is followed by all six reals, so only the order can fail it, and the truncated
    // line has one real of its six.
    const struct
    {
        const char* name;
        const char* bytes;
    } cases[] = {
        {"segment count beyond the stream", "53 4C 00 02 00 00 00 00 7F FF FF FF 00 00 00 01"},
        {"negative segment count", "53 4C 00 02 00 00 00 00 FF FF FF FF"},
        {"unknown order", "53 4C 00 02 00 00 00 00 00 00 00 01 00 00 00 07"
                          "00 01 30 00 01 30 00 01 30 00 01 30 00 01 30 00 01 30"},
        {"truncated segment", "53 4C 00 02 00 00 00 00 00 00 00 01 00 00 00 01 00 01 30"},
        {"newer version", "53 4C 00 03 00 00 00 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(hex(c.bytes));
        EXPECT_EQ(SplineList::load(&r.f), nullptr);
        EXPECT_TRUE(r.f.hasError());
    }
    // Version 4 is one above the 3 that a saved outline carries.
    Reader r(hex("53 44 00 04 00 00 00 00"));
    EXPECT_EQ(SplineData::load(&r.f), nullptr);
}

TEST(SplineData, TransformsShareTheSegmentList)
{
    SplineData sd = lineOutline(0, 0, 10, 0);
    SplineData turned = sd.rotated(M_PI / 2);
    EXPECT_EQ(turned.splines(), sd.splines());
    EXPECT_EQ(sd.splines()->refs(), 2);
    // A quarter turn takes (10, 0) to (0, 10), so the box has no width and top is the smaller y.
    const QelMath::Rect2d box = turned.getBoundingBox();
    EXPECT_NEAR(box.top, 0, 1e-9);
    EXPECT_NEAR(box.bottom, 10, 1e-9);
    EXPECT_NEAR(box.width(), 0, 1e-9);

    // A change through one outline shows in the other.
    sd.append(new VLinearSpline(MPoint(10, 0, 0), MPoint(10, 5, 0)));
    EXPECT_EQ(turned.splines()->count(), 2);
    // The append went through sd after turned had been measured, so turned is marked out of date
    // by hand. The new end (10, 5) turns to (-5, 10), hence the left edge of -5.
    turned.setDirty();
    EXPECT_NEAR(turned.getBoundingBox().left, -5, 1e-9);

    // The deep copy works the scale into the points, (10, 5) becoming (20, 10), and goes back to
    // the identity transform; otherwise the scale would count twice.
    SplineData doubled = sd.scaled(2, 2, 1).deepCopyWithTransform();
    EXPECT_NE(doubled.splines(), sd.splines());
    EXPECT_EQ(doubled.transform(), QelMath::Transform3d());
    EXPECT_EQ(doubled.splines()->at(1)->end, MPoint(20, 10, 0));
}

TEST(SplineData, OutlineFromPaths)
{
    PathList paths;
    Path* a = new Path(1);
    a->put(0, 0, 0);
    a->put(2, 0, 0);
    Path* b = new Path(1);
    b->put(5, 5, 0);
    b->put(5, 6, 0);
    paths.append(a);
    paths.append(b);
    SplineData sd(paths);
    ASSERT_EQ(sd.splines()->count(), 3); // two steps, one step, no spacer
    for (const VSplineBase* s : *sd.splines())
        EXPECT_EQ(s->order(), 1);
    // Segments keep the order of the paths, so the last one starts at b's first point.
    EXPECT_EQ(sd.splines()->at(2)->start, MPoint(5, 5, 0));
    EXPECT_EQ(sd.splines()->size(), 0);
}

TEST(SplineData, BendingAlongAPath)
{
    // 101 points one unit apart, so a point's index equals its x.
    QList<Point2d> straight;
    for (int i = 0; i <= 100; ++i)
        straight.append(Point2d(i, 0));
    // Alignment 68 centres the 10 units, 1 puts them at the path's start and 2 at its end. In the
    // last row the start is 101 - 10 = 91; the end would fall on index 101, past the last point,
    // and is expected at 100.
    const struct
    {
        bool bendGlyphs;
        int alignment;
        double startX, endX;
    } cases[] = {
        {true, 68, 45, 55}, {false, 68, 45.5, 55.5}, {true, 1, 0, 10}, {true, 2, 91, 100},
    };
    // Bent point by point, the start lands on the path point under it; a
    // rigid glyph keeps its exact shift of (101 - 10) / 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        SplineData sd;
        sd.append(new VLinearSpline(MPoint(0, 0, 0), MPoint(10, 0, 0)));
        sd.append(new VLinearSpline(MPoint(10, 0, 0), MPoint(10, 1, 0)));
        sd.setBendGlyphs(c.bendGlyphs);
        SplineData bent = sd.pathTransformed(straight, c.alignment);
        EXPECT_EQ(bent.sourceSplines(), sd.splines());
        ASSERT_EQ(bent.splines()->count(), 2);
        EXPECT_NEAR(bent.splines()->at(0)->start.x, c.startX, 1e-9);
        EXPECT_NEAR(bent.splines()->at(0)->end.x, c.endX, 1e-9);
        // y runs along the path's left-hand normal.
        EXPECT_NEAR(bent.splines()->at(1)->end.y, 1, 1e-9);
    }

    // Along a vertical path the outline stands up.
    const QList<Point2d> up = {Point2d(0, 0), Point2d(0, 1), Point2d(0, 2)};
    // With u = 1, x = 1 picks path point 1, at (0, 1). The path runs upward there, so its
    // left-hand normal is (-1, 0) and y = 1 leads to (-1, 1).
    const MPoint p = SplineData::transformPoint(up, QelMath::Rect2d(0, 0, 2, 1), MPoint(1, 1, 7), 1);
    EXPECT_NEAR(p.x, -1, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
    EXPECT_EQ(p.z, 7);
}

TEST(SplineData, MarkersWidenTheBounds)
{
    SplineData sd = lineOutline(0, 0, 4, 0);
    sd.append(new VMarkerSpline(MPoint(-1, -2, 0), MPoint(1, 3, 0)));
    SplineData moved = sd.translated(QelMath::Vector3d(10, 0, 0));
    // After the shift the line spans 10 to 14 and the marker 9 to 11, so the left edge must come
    // from the marker and the right edge from the line.
    const QelMath::Rect2d box = moved.getBoundingBox();
    EXPECT_TRUE(moved.hasMarkers());
    EXPECT_NEAR(box.left, 9, 1e-9);
    EXPECT_NEAR(box.right, 14, 1e-9);
    EXPECT_NEAR(box.top, -2, 1e-9);
    EXPECT_NEAR(box.bottom, 3, 1e-9);
}

TEST(SplineData, SegmentFixtures)
{
    // Order, start, end, then the controls in order; every real is written
    // as its text.
    const auto r3 = [](const char* a, const char* b, const char* c) {
        // 00 01 is the length of the text and 30 to 39 are the digits, so r3 takes one-digit reals
        // only.
        return QByteArray("00 01 ") + a + " 00 01 " + b + " 00 01 " + c + " ";
    };
    const MPoint p1(1, 2, 3), p2(4, 5, 6), p3(7, 8, 9), p4(1, 1, 1);
    // Constructors take the controls between start and end, but the record puts the end first: p1,
    // p3, p2 here is written as p1, p2, p3.
    const VQuadraticSpline quad(p1, p3, p2);
    const VCubicSpline cubic(p1, p3, p4, p2);
    const VMarkerSpline marker(p1, p2);
    const VSpacerSpline spacer;
    const struct
    {
        const VSplineBase* segment;
        QByteArray bytes;
    } cases[] = {
        {&spacer, "00 00 00 00 " + r3("30", "30", "30") + r3("30", "30", "30")},
        {&quad, "00 00 00 02 " + r3("31", "32", "33") + r3("34", "35", "36") + r3("37", "38", "39")},
        {&cubic, "00 00 00 03 " + r3("31", "32", "33") + r3("34", "35", "36") + r3("37", "38", "39") +
                     r3("31", "31", "31")},
        {&marker, "00 00 00 04 " + r3("31", "32", "33") + r3("34", "35", "36")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.segment->order());
        const QByteArray bytes = written([&](Fio& f) { ASSERT_TRUE(c.segment->save(&f)); });
        EXPECT_EQ(toHex(bytes), toHex(hex(c.bytes.constData())));
        Reader r(bytes);
        std::unique_ptr<VSplineBase> back(VSplineFactory::load(&r.f));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->order(), c.segment->order());
        EXPECT_EQ(back->start, c.segment->start);
        EXPECT_EQ(back->end, c.segment->end);
        // The controls are not compared above; only this second save covers them.
        EXPECT_EQ(written([&](Fio& f) { ASSERT_TRUE(back->save(&f)); }), bytes);
    }
    // A spacer read back is empty whatever reals it carried.
    Reader r(hex(("00 00 00 00 " + r3("31", "32", "33") + r3("34", "35", "36")).constData()));
    std::unique_ptr<VSplineBase> sp(VSplineFactory::load(&r.f));
    ASSERT_TRUE(sp);
    EXPECT_EQ(sp->order(), 0);
    EXPECT_EQ(sp->end, MPoint(0, 0, 0));
}
