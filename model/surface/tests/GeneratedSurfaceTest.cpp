// The surface kinds generated from profiles: their records and their fills.
#include "curves/Polylines.h"
#include "foundation/io/Fio.h"
#include "foundation/runtime/AppHooks.h"
#include "model/surface/GeneratedSurfaces.h"
#include "relief/pattern/Pattern.h"
#include "tests/common/Fixture.h"
#include "tests/common/StreamTestUtil.h"
#include "tests/common/TestUtil.h"

#include <functional>
#include <gtest/gtest.h>

using testutil::hex;

namespace {
// A board-less region that counts the times it is marked for rendering.
class Region : public PathRegion
{
public:
    using PathRegion::PathRegion;
    // Counts calls and does nothing else; the copy test reads the count to prove that cloning onto
    // a region marks it exactly once.
    void setDirty() override { ++dirty; }
    int dirty = 0;
};

// Answers yes from the very first poll, so a fill that asks it stops without finishing its
// pattern.
class Cancel : public ProgressReporter
{
public:
    bool wasCancelled() const override { return true; }
};

// The lambda returns void because ASSERT_TRUE needs a void function. A failed save therefore
// leaves only the lambda, and the caller still gets whatever bytes were written up to then.
QByteArray saved(const Surface& s)
{
    return testutil::written([&](Fio& f) { ASSERT_TRUE(s.save(&f, &f)); });
}

// Gives null when the load refuses the bytes, so callers must test the result. When a surface does
// come back, the stream must also be at its end: a load that reads less than save wrote fails here
// even if the fields look right.
QelPtr<Surface> reread(const QByteArray& bytes)
{
    testutil::Reader r(bytes);
    QelPtr<Surface> s = Surface::load(&r.f, true);
    EXPECT_TRUE(!s || r.f.assertEOF());
    return s;
}

// Three columns by two rows, stored row after row. The last sample, index 2 + 1 * 3 = 5, holds
// 16000, and the round trip looks at that one.
Pattern smallPattern()
{
    const uint16_t v[6] = {1, 2, 3, 400, 5, 16000};
    return Pattern(QStringLiteral("p"), 3, 2, v);
}

// A factory rather than a ready surface, because the round trip runs twice per kind and needs a
// fresh object each time. The caller owns what make returns.
struct Kind
{
    const char* name;
    std::function<GeneratedSurface*()> make;
};

// Sizes are asserted before the loops index into b, so a shorter list ends the comparison instead
// of reading past it. Curves are compared by their end points, with a small tolerance because
// coordinates travel through the record as text. A failed ASSERT leaves this helper only; the
// calling test goes on.
void profilesMatch(const GeneratedSurface& a, const GeneratedSurface& b)
{
    ASSERT_EQ(a.profiles.size(), b.profiles.size());
    for (int i = 0; i < a.profiles.size(); ++i) {
        ASSERT_EQ(a.profiles[i]->count(), b.profiles[i]->count());
        for (int k = 0; k < a.profiles[i]->count(); ++k) {
            double ax, ay, bx, by;
            a.profiles[i]->curve(k)->endPt(ax, ay);
            b.profiles[i]->curve(k)->endPt(bx, by);
            EXPECT_NEAR(ax, bx, 1e-9);
            EXPECT_NEAR(ay, by, 1e-9);
        }
    }
}
} // namespace

class GeneratedSurfaces : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so within one process the registration is repeated and
    // has to tolerate that.
    void SetUp() override { GeneratedSurface::registerKinds(); }
};

TEST_F(GeneratedSurfaces, EveryKindRoundTripsThroughItsRecord)
{
    // The fields set here that are specific to a kind, such as the angle or the rail values, are
    // not read back by name below. They are covered by the pass without a pattern, where the
    // reloaded surface is saved again and its bytes compared.
    const Kind kinds[] = {
        {"extrude",
            [] {
                auto* s = new ExtrudeSurface;
                s->angle = 30;
                return s;
            }},
        {"revolve", [] { return new RevolveSurface; }},
        {"sweep round",
            [] {
                auto* s = new SweepSurface(Surface::SweepRound);
                s->railX = 12.5;
                s->railOrientation = true;
                s->patternX = 3;
                s->patternMaxY = 90;
                s->regionY = -4;
                s->regionOutline = *polylinePath({{0, 0}, {50, 0}, {50, 20}});
                return s;
            }},
        {"sweep rail",
            [] {
                // The cast is unchecked: it relies on the factory building a SweepRailSurface for
                // this type number.
                auto* s = static_cast<SweepRailSurface*>(Surface::create(Surface::SweepRail));
                s->reverseMate = true;
                s->patternY = 9;
                s->regionOutline = *polylinePath({{0, 0}, {50, 0}});
                s->mateOutline = *polylinePath({{0, 30}, {50, 30}});
                return s;
            }},
    };
    for (const Kind& k : kinds) {
        for (bool withPattern : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (withPattern ? " with pattern" : " without"));
            std::unique_ptr<GeneratedSurface> s(k.make());
            s->mapDepth = 40;
            s->patternRise = 0.5f;
            s->cutDepth = 7;
            s->profiles.append(polylinePath({{0, 0}, {10, 5}, {20, 0}}));
            if (withPattern)
                *s->pattern = smallPattern();
            const QByteArray bytes = saved(*s);
            QelPtr<Surface> back = reread(bytes);
            ASSERT_TRUE(back);
            auto* g = dynamic_cast<GeneratedSurface*>(back.data());
            ASSERT_TRUE(g);
            // Class and type number are checked separately because one class can serve several
            // types: SweepSurface takes its type as a constructor argument.
            EXPECT_EQ(typeid(*g), typeid(*s));
            EXPECT_EQ(g->type, s->type);
            EXPECT_EQ(g->mapDepth, 40);
            EXPECT_EQ(g->cutDepth, 7);
            EXPECT_EQ(g->regenerate, !withPattern); // an empty pattern is made again
            profilesMatch(*g, *s);
            if (withPattern) {
                EXPECT_EQ(g->pattern->data->heights[5], 16000);
            }
            // Profiles are read as new curves, so the bytes compare; a
            // pattern record carries its own identity and is compared above.
            if (!withPattern) {
                EXPECT_TRUE(fixture::sameBytes(bytes, saved(*g)));
            }
        }
    }
}

TEST_F(GeneratedSurfaces, ExtrudeRecordBytes)
{
    // The payload after the surface record: angle, map depth, rise, cut
    // depth, one profile of one straight curve, and no pattern (flag 4).
    ExtrudeSurface s;
    s.angle = 30;
    s.mapDepth = 40;
    s.patternRise = 0.5f;
    s.cutDepth = 7;
    // Built by hand so that the path holds exactly one curve, as the expected payload spells out.
    auto p = std::make_shared<SmPath>();
    p->append(polylineSmCurve({{0, 0}, {8, 6}}));
    s.profiles.append(p);
    const QByteArray bytes = saved(s);
    // Comes before the read, so a run asked to write the fixture compares against the file it has
    // just made.
    fixture::writeIfAsked(QStringLiteral("surface"), QStringLiteral("extrude-payload"), bytes);
    EXPECT_TRUE(fixture::sameBytes(
        fixture::read(QStringLiteral("surface"), QStringLiteral("extrude-payload")), bytes));
    // Integers are four bytes, high byte first, so 00 00 00 28 is 40. Reals are text behind a
    // two-byte length: 00 02 33 30 is the two characters "30". The knots end at 10 because that is
    // the length of the line from (0, 0) to (8, 6), the root of 64 + 36.
    const QByteArray payload = hex("00 02 33 30" // angle "30"
                                   " 00 00 00 28" // map depth 40
                                   " 00 03 30 2e 35" // rise "0.5"
                                   " 00 00 00 07" // cut depth
                                   " 00 00 00 01" // one profile
                                   " 00 00 00 01" // of one curve:
                                   " 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 03" // 2 poles, degree 1, 3D
                                   " 00 01 30 00 01 30 00 01 30" // (0, 0, 0)
                                   " 00 01 38 00 01 36 00 01 30" // (8, 6, 0)
                                   " 00 01 30 00 01 30 00 02 31 30 00 02 31 30"); // knots 0 0 10 10
    EXPECT_TRUE(bytes.endsWith(payload)) << bytes.toHex(' ').toStdString();
    // Head: magic 0x8823, version 3, tag, then flags 4 (no pattern) and type 3.
    EXPECT_TRUE(bytes.startsWith(hex("88 23 00 03"))) << bytes.left(16).toHex(' ').toStdString();
}

TEST_F(GeneratedSurfaces, DamagedPayloadLeavesTheSurfaceAsItWas)
{
    ExtrudeSurface s;
    s.angle = 30;
    s.profiles.append(polylinePath({{0, 0}, {10, 5}}));
    const QByteArray bytes = saved(s);
    // Holds an angle different from the saved 30, so a load that fails halfway but keeps what it
    // read would show.
    ExtrudeSurface target;
    target.angle = 60;
    target.profiles.append(polylinePath({{0, 0}, {3, 3}}));
    // Every cut short of the whole record fails and changes nothing.
    for (int cut : {int(bytes.size()) - 1, int(bytes.size()) - 30, int(bytes.size()) - 60}) {
        testutil::Reader r(bytes.left(cut));
        EXPECT_FALSE(target.load(&r.f, true, true, -1, 0)) << cut;
        EXPECT_EQ(target.angle, 60);
        ASSERT_EQ(target.profiles.size(), 1);
    }
    // A payload whose pattern is missing fails after the angle was read;
    // the angle goes back too.
    {
        ExtrudeSurface withFlag;
        withFlag.angle = 15;
        withFlag.interval = 0.5f; // read with the base part, before the payload
        *withFlag.pattern = Pattern(QStringLiteral("p"), 2, 1, nullptr);
        // Gives the pattern a sample of its own, so that the record carries a pattern after the
        // profiles and the cut below lands at its end.
        withFlag.pattern->detach()->heights[0] = 5;
        QByteArray b = saved(withFlag);
        testutil::Reader rp(b.left(b.size() - 8));
        EXPECT_FALSE(target.load(&rp.f, true, true, -1, 0));
        EXPECT_EQ(target.angle, 60);
        // The target never set its interval, so 1 is the value it started with. Seeing it again,
        // and not 0.5, shows that the rollback also covers the base part.
        EXPECT_EQ(target.interval, 1.0f);
    }
    // A profile count of 0 keeps the profiles held before.
    ExtrudeSurface none;
    none.angle = 45;
    testutil::Reader r(saved(none));
    ASSERT_TRUE(target.load(&r.f, true, true, -1, 0));
    EXPECT_EQ(target.angle, 45);
    EXPECT_EQ(target.profiles.size(), 1);
    // A huge profile count is refused.
    QByteArray bad = saved(none);
    const QByteArray zeroCount = hex("00 00 00 00");
    // With no pattern the profile count is the last thing in the record, so the last run of four
    // zero bytes is that count, even if fields before it are zero too.
    const qsizetype at = bad.lastIndexOf(zeroCount);
    ASSERT_GT(at, 0);
    // The largest positive 32-bit value, so the refusal has to come from an upper limit and not
    // from a sign check. Four bytes replace four, and the rest of the record stays in place.
    bad.replace(at, 4, hex("7f ff ff ff"));
    testutil::Reader rb(bad);
    EXPECT_FALSE(target.load(&rb.f, true, true, -1, 0));
}

TEST_F(GeneratedSurfaces, CopiesShareProfilesAndCompareByThem)
{
    ExtrudeSurface s;
    s.profiles.append(polylinePath({{0, 0}, {10, 5}}));
    // Declared before the copy, so it is destroyed after the surface that was cloned onto it.
    Region region(polylinePath({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    std::unique_ptr<Surface> copy(s.clone(&region));
    auto* c = dynamic_cast<ExtrudeSurface*>(copy.get());
    ASSERT_TRUE(c);
    // Compares the pointers: the copy holds the same path object, not an equal one. Changing that
    // path through one surface would change it for both.
    EXPECT_EQ(c->profiles.first(), s.profiles.first());
    EXPECT_EQ(region.dirty, 1);
    // Equal although only the copy was given a region, so the region takes no part in the
    // comparison.
    EXPECT_TRUE(*c == s);
    c->angle = 10;
    EXPECT_FALSE(*c == s);
    RevolveSurface r;
    EXPECT_FALSE(r == s);
}

TEST_F(GeneratedSurfaces, ExtrudeFillsRowsAndMasksANonRectangularRegion)
{
    // A rectangle keeps every pixel; a triangle zeroes those outside it.
    for (bool rectangle : {true, false}) {
        SCOPED_TRACE(rectangle);
        ProfilePtr outline = rectangle ? polylinePath({{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}})
                                       : polylinePath({{0, 0}, {30, 0}, {0, 30}, {0, 0}});
        Region region(outline, 30, 30);
        ExtrudeSurface s;
        s.mapDepth = 20;
        s.profiles.append(polylinePath({{0, 0}, {30, 15}}));
        s.setRegion(&region, true);
        int x = 0, y = 0;
        Pattern* p = s.fill(100, 30, 30, &x, &y);
        ASSERT_TRUE(p && p->data && p->data->hasSamples());
        EXPECT_EQ(p->data->w, 30);
        EXPECT_FALSE(s.regenerate);
        const uint16_t* hts = p->data->heights.get();
        // Rows fall as the profile falls.
        EXPECT_GT(hts[2 + 2 * 30], hts[2 + 20 * 30]);
        if (rectangle)
            EXPECT_GT(hts[28 + 20 * 30], 0);
        else
            EXPECT_EQ(hts[28 + 20 * 30], 0);
    }
}

TEST_F(GeneratedSurfaces, RevolveGrowsByThreeOnEverySide)
{
    RevolveSurface s;
    s.mapDepth = 10;
    s.profiles.append(polylinePath({{0, 0}, {12, 10}}));
    // Position goes in and comes out through these. Three cells are added per side, so 24 becomes
    // 24 + 3 + 3 = 30, and the origin moves back by three, from (50, 70) to (47, 67).
    int x = 50, y = 70;
    Pattern* p = s.fill(100, 24, 24, &x, &y);
    ASSERT_TRUE(p && p->data && p->data->hasSamples());
    EXPECT_EQ(p->data->w, 30);
    EXPECT_EQ(p->data->h, 30);
    EXPECT_EQ(x, 47);
    EXPECT_EQ(y, 67);
}

TEST_F(GeneratedSurfaces, CancelledSweepKeepsThePreviousPattern)
{
    Region region(polylinePath({{20, 20}, {80, 20}, {80, 60}, {20, 60}, {20, 20}}));
    SweepSurface s(Surface::SweepCorner);
    s.mapDepth = 10;
    s.railX = 5;
    s.profiles.append(polylinePath({{0, 0}, {5, 10}, {10, 0}}));
    s.setRegion(&region, true);
    int x = 0, y = 0;
    // This fill must succeed first, or there would be no earlier pattern for the cancelled one to
    // keep.
    ASSERT_TRUE(s.fill(100, 0, 0, &x, &y)->data->hasSamples());
    EXPECT_FALSE(s.regenerate);
    const Pattern before = *s.pattern;

    Cancel cancel;
    s.setProgress(&cancel);
    Pattern* p = s.fill(100, 0, 0, &x, &y);
    // The flag stays set after a cancel, so the kept pattern still counts as out of date and a
    // later fill tries again.
    EXPECT_TRUE(s.regenerate);
    ASSERT_TRUE(p->data && p->data->hasSamples());
    EXPECT_EQ(p->data, before.data);

    // A failure that is not a cancel leaves no relief.
    s.setProgress(nullptr);
    // Empties the path but leaves it in the list, so the fill finds a profile without curves.
    s.profiles.first()->clear();
    s.fill(100, 0, 0, &x, &y);
    EXPECT_FALSE(s.pattern->data && s.pattern->data->hasSamples());
}

TEST_F(GeneratedSurfaces, SweepAlongRailsScalesByWidthOnlyWhenAsked)
{
    // Two rails that draw apart: 10 cells at the left end, 20 at the right.
    Region region(polylinePath({{0, 0}, {40, 0}}));
    Region mate(polylinePath({{0, 10}, {40, 20}}));
    for (bool scale : {false, true}) {
        SCOPED_TRACE(scale);
        auto* s = static_cast<SweepRailSurface*>(Surface::create(Surface::SweepRail));
        std::unique_ptr<Surface> owner(s);
        s->profiles.append(polylinePath({{0, 10}, {10, 0}, {20, 10}}));
        s->setRegion(&region, true);
        // A plain pointer to a local region, which is declared outside the loop and so outlives
        // the surface.
        s->sweepMate = &mate;
        s->scaleByWidth = scale;
        // Starts at -1 so that the zeros expected below prove the fill wrote the position.
        int x = -1, y = -1;
        Pattern* p = s->fill(100, 0, 0, &x, &y);
        ASSERT_TRUE(p->data && p->data->hasSamples());
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        const int w = p->data->w;
        // Highest sample in one column. Columns 2 and w - 3 are used below, the third from either
        // end, which keeps the comparison off the outermost cells.
        auto peak = [&](int col) {
            int best = 0;
            for (int r = 0; r < p->data->h; ++r)
                best = std::max(best, int(p->data->heights[size_t(col + r * w)]));
            return best;
        };
        // The rails are about 10 apart on the left and 20 on the right, so scaled peaks should
        // stand near one half; 0.7 leaves room for sampling. Unscaled, the two ends may differ by
        // 5 percent at most.
        if (scale)
            EXPECT_LT(peak(2), peak(w - 3) * 0.7);
        else
            EXPECT_NEAR(peak(2), peak(w - 3), peak(w - 3) * 0.05);
    }
}

TEST_F(GeneratedSurfaces, SweepPatternSizeSpansBothBoundaries)
{
    SweepSurface s(Surface::SweepCorner);
    s.getPatternSize(); // no region: the empty extent
    // A minimum of 5000 above a maximum of 0 is an inverted range, which marks an extent that no
    // point has entered.
    EXPECT_EQ(s.patternX, 5000);
    EXPECT_EQ(s.patternMaxX, 0);
    // A 200 x 100 rail on a 400 x 400 face: the inner boundary is the middle
    // line, the outer one the rail offset by the nearest face distance (100).
    Region region(polylinePath({{100, 100}, {300, 100}, {300, 200}, {100, 200}, {100, 100}}));
    s.setRegion(&region, true);
    s.profiles.append(polylinePath({{0, 0}, {10, 5}}));
    s.getPatternSize();
    // The outer boundary sets the result: x runs from 100 - 100 = 0 to 300 + 100 = 400, and y from
    // 100 - 100 = 0 to 200 + 100 = 300. The inner line lies within that and adds nothing.
    EXPECT_NEAR(s.patternX, 0, 1);
    EXPECT_NEAR(s.patternY, 0, 1);
    EXPECT_NEAR(s.patternMaxX, 400, 1);
    EXPECT_NEAR(s.patternMaxY, 300, 1);
}
