// The surface kinds generated from profiles: their records and their fills.
#include "curves/Polylines.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/runtime/AppHooks.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/board/Startup.h"
#include "model/carving/Carving.h"
#include "model/generated/GeneratedSurfaces.h"
#include "relief/pattern/Pattern.h"
#include "tests/common/Fixture.h"
#include "tests/common/StreamTestUtil.h"
#include "tests/common/TestUtil.h"

#include <QCryptographicHash>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>

using testutil::hex;

namespace {
typedef std::shared_ptr<SmPath> PathPtr;

// A profile carving through the points.
ProfilePtr polyline(const std::vector<IwVector3d>& pts)
{
    return makeProfile(*polylinePath(pts));
}

// The end points of an outline's curves.
std::vector<std::pair<double, double>> ends(const SmPath& p)
{
    std::vector<std::pair<double, double>> out;
    for (SmCurve* c : p.curves()) {
        double x = 0, y = 0;
        c->endPt(x, y);
        out.emplace_back(x, y);
    }
    return out;
}

// A board-less region that counts the times it is marked for rendering.
class Region : public PathRegion
{
public:
    using PathRegion::PathRegion;
    void setDirty() override { ++dirty; }
    int dirty = 0;
};

class Cancel : public ProgressReporter
{
public:
    bool wasCancelled() const override { return true; }
};

QByteArray saved(const Surface& s)
{
    return testutil::written([&](Fio& f) { ASSERT_TRUE(s.save(&f, &f)); });
}

QelPtr<Surface> reread(const QByteArray& bytes)
{
    testutil::Reader r(bytes);
    QelPtr<Surface> s = Surface::load(&r.f, true);
    EXPECT_TRUE(!s || r.f.assertEOF());
    return s;
}

Pattern smallPattern()
{
    const uint16_t v[6] = {1, 2, 3, 400, 5, 16000};
    return Pattern(QStringLiteral("p"), 3, 2, v);
}

struct Kind
{
    const char* name;
    std::function<GeneratedSurface*()> make;
};

// One surface of every generated kind, with fields of its own set.
const std::vector<Kind>& everyKind()
{
    static const std::vector<Kind> kinds = {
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
                auto* s = static_cast<SweepRailSurface*>(Surface::create(Surface::SweepRail));
                s->reverseMate = true;
                s->patternY = 9;
                s->regionOutline = *polylinePath({{0, 0}, {50, 0}});
                s->mateOutline = *polylinePath({{0, 30}, {50, 30}});
                return s;
            }},
    };
    return kinds;
}

void profilesMatch(const GeneratedSurface& a, const GeneratedSurface& b)
{
    ASSERT_EQ(a.profiles.size(), b.profiles.size());
    for (int i = 0; i < a.profiles.size(); ++i) {
        const auto ea = ends(*a.profiles[i]->getSmPath()), eb = ends(*b.profiles[i]->getSmPath());
        ASSERT_EQ(ea.size(), eb.size());
        for (size_t k = 0; k < ea.size(); ++k) {
            EXPECT_NEAR(ea[k].first, eb[k].first, 1e-9);
            EXPECT_NEAR(ea[k].second, eb[k].second, 1e-9);
        }
    }
}
} // namespace

class GeneratedSurfaces : public ::testing::Test
{
protected:
    // The program's own start-up: the standard bits exist before any cut is
    // made (a profile's own cut carries the default cutting bit), whichever
    // tests ran before in this process.
    void SetUp() override { initModel(); }
};

TEST_F(GeneratedSurfaces, EveryKindRoundTripsThroughItsRecord)
{
    const std::vector<Kind>& kinds = everyKind();
    for (const Kind& k : kinds) {
        for (bool withPattern : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (withPattern ? " with pattern" : " without"));
            std::unique_ptr<GeneratedSurface> s(k.make());
            s->mapDepth = 40;
            s->patternRise = 0.5f;
            s->cutDepth = 7;
            s->profiles.append(polyline({{0, 0}, {10, 5}, {20, 0}}));
            if (withPattern)
                *s->pattern = smallPattern();
            const QByteArray bytes = saved(*s);
            QelPtr<Surface> back = reread(bytes);
            ASSERT_TRUE(back);
            auto* g = dynamic_cast<GeneratedSurface*>(back.data());
            ASSERT_TRUE(g);
            EXPECT_EQ(typeid(*g), typeid(*s));
            EXPECT_EQ(g->type, s->type);
            EXPECT_EQ(g->mapDepth, 40);
            EXPECT_EQ(g->cutDepth, 7);
            EXPECT_EQ(g->regenerate, !withPattern); // an empty pattern is made again
            profilesMatch(*g, *s);
            if (withPattern) {
                EXPECT_EQ(g->pattern->data->heights[5], 16000);
            }
            // Profiles are read as new carvings, so the bytes compare; a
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
    // depth, the profile count and each profile's carving record, and no
    // pattern (flag 4).
    ExtrudeSurface s;
    s.angle = 30;
    s.mapDepth = 40;
    s.patternRise = 0.5f;
    s.cutDepth = 7;
    auto p = std::make_shared<SmPath>();
    p->append(polylineSmCurve({{0, 0}, {8, 6}}));
    s.profiles.append(makeProfile(*p));
    const QByteArray bytes = saved(s);
    fixture::writeIfAsked(QStringLiteral("surface"), QStringLiteral("extrude-profile-carving"), bytes);
    EXPECT_TRUE(fixture::sameBytes(
        fixture::read(QStringLiteral("surface"), QStringLiteral("extrude-profile-carving")), bytes));
    // The profile's record as the carving writes it at that point of the
    // stream, where the surface's own tag took number 0.
    const QByteArray carving = testutil::written([&](Fio& f) {
        bool seen = false;
        ASSERT_TRUE(f.writeTag(Magic::Surface, &s, seen));
        ASSERT_TRUE(s.profiles.first()->save(&f));
    }).mid(4);
    ASSERT_TRUE(carving.startsWith(hex("63 7d 00 09 00 00 00 01"))); // magic, version 9, tag 1
    const QByteArray payload = hex("00 02 33 30" // angle "30"
                                   " 00 00 00 28" // map depth 40
                                   " 00 03 30 2e 35" // rise "0.5"
                                   " 00 00 00 07" // cut depth
                                   " 00 00 00 01") // one profile
        + carving;
    EXPECT_TRUE(bytes.endsWith(payload)) << bytes.toHex(' ').toStdString();
    // Head: magic 0x8823, version 3, tag 0, flags 5 (interval, no pattern)
    // and type 3.
    EXPECT_TRUE(bytes.startsWith(hex("88 23 00 03 00 00 00 00 00 00 00 05 03")))
        << bytes.left(16).toHex(' ').toStdString();
}

// The record of every kind, as digests: they pin each kind's payload
// against a change of how it is written. ExtrudeRecordBytes spells out the
// fields the kinds share, and for a revolution they stand alone before the
// profiles.
TEST_F(GeneratedSurfaces, RecordsOfEveryKindStayTheSame)
{
    const char* digests[] = {"6b36637a531beaa34548887fa9cb01cf", "c91b3408388da100c9c8eb9449a22d03",
        "0fad223597d30f2af8b0c12eab33a109", "95229951f19fae09b05c20507dd263b5"};
    const std::vector<Kind>& kinds = everyKind();
    ASSERT_EQ(kinds.size(), std::size(digests));
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].name);
        std::unique_ptr<GeneratedSurface> s(kinds[i].make());
        s->mapDepth = 40;
        s->patternRise = 0.5f;
        s->cutDepth = 7;
        s->profiles.append(polyline({{0, 0}, {10, 5}, {20, 0}}));
        const QByteArray bytes = saved(*s);
        EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString(), digests[i]);
        if (s->type == Surface::Revolve) {
            // Map depth 40, rise "0.5", cut depth 7, one profile record.
            EXPECT_TRUE(bytes.contains(hex("00 00 00 28 00 03 30 2e 35 00 00 00 07 00 00 00 01 63 7d 00 09")));
        }
    }
}

TEST_F(GeneratedSurfaces, OlderPayloadsOfCurveListsRead)
{
    // Our files written before the payloads held carving records keep a
    // curve list where a carving record now stands (its count, below 65536,
    // begins with two bytes 0; a carving record with its magic 0x637D).
    // This one holds one profile, a line from (0, 0) to (8, 6); it reads as
    // a profile carving with that outline and is written back in today's
    // form.
    const QByteArray old = fixture::read(QStringLiteral("surface"), QStringLiteral("extrude-payload"));
    ASSERT_TRUE(old.endsWith(hex("00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01")
        + hex("00 00 00 00 00 00 00 03 00 01 30 00 01 30 00 01 30 00 01 38 00 01 36 00 01 30")
        + hex("00 01 30 00 01 30 00 02 31 30 00 02 31 30")));
    QelPtr<Surface> back = reread(old);
    auto* e = dynamic_cast<ExtrudeSurface*>(back.data());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->angle, 30);
    EXPECT_EQ(e->mapDepth, 40);
    EXPECT_EQ(e->cutDepth, 7);
    ASSERT_EQ(e->profiles.size(), 1);
    const SmPath* outline = e->profiles.first()->getSmPath();
    ASSERT_TRUE(outline);
    ASSERT_EQ(outline->count(), 1);
    double x0, y0, x1, y1;
    outline->curve(0)->startPt(x0, y0);
    outline->curve(0)->endPt(x1, y1);
    EXPECT_NEAR(x0, 0, 1e-9);
    EXPECT_NEAR(y0, 0, 1e-9);
    EXPECT_NEAR(x1, 8, 1e-9);
    EXPECT_NEAR(y1, 6, 1e-9);
    EXPECT_TRUE(fixture::sameBytes(
        fixture::read(QStringLiteral("surface"), QStringLiteral("extrude-profile-carving")), saved(*e)));
}

TEST_F(GeneratedSurfaces, RemovingASecondRailEmptiesTheSweepThatUsedIt)
{
    // The first rail carries the sweep between rails; the second is its
    // sweep mate. Removing the second leaves the first with an empty surface
    // and no region; removing the first only unlinks the second. Undo
    // brings each back.
    for (bool removeSecond : {true, false}) {
        SCOPED_TRACE(removeSecond ? "second rail removed" : "first rail removed");
        Board board(100, 400, 300, 40, Inches, "rails");
        auto* rail = new Carving(&board, TopFace, Carving::VectorOutline);
        auto* mate = new Carving(&board, TopFace, Carving::VectorOutline);
        for (auto [c, y] : {std::pair{rail, 50.0}, std::pair{mate, 90.0}}) {
            c->addVertex(Dim(40), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
            c->addVertex(Dim(200), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        }
        auto* s = static_cast<SweepRailSurface*>(Surface::create(Surface::SweepRail));
        s->profiles.append(polyline({{0, 10}, {10, 0}, {20, 10}}));
        s->mapDepth = 20;
        s->setRegion(rail->surfaceRegion(), true);
        s->sweepMate = static_cast<CurveRegion*>(mate->surfaceRegion());
        ASSERT_TRUE(rail->setSurface(QelPtr<Surface>(s)));
        ASSERT_TRUE(rail->setRegion(true));
        ASSERT_EQ(rail->sweepMate, mate);
        ASSERT_EQ(mate->sweepMate, rail);
        board.undoStack()->checkPoint("remove");
        ASSERT_TRUE((removeSecond ? mate : rail)->remove(true));
        if (removeSecond) {
            ASSERT_TRUE(rail->surface);
            EXPECT_EQ(rail->surface->type, Surface::None);
            EXPECT_FALSE(rail->surface->isValid());
            EXPECT_FALSE(rail->region);
        } else {
            EXPECT_EQ(mate->sweepMate, nullptr);
            EXPECT_EQ(rail->surface.data(), s) << "the first rail keeps its sweep";
        }
        ASSERT_TRUE(board.undoStack()->undo());
        EXPECT_EQ(rail->surface.data(), s);
        EXPECT_TRUE(rail->region);
        EXPECT_EQ(mate->sweepMate, rail);
        EXPECT_EQ(rail->sweepMate, mate);
    }
}

TEST_F(GeneratedSurfaces, RegionAndMateInAProjectAreTheBoardsCarvings)
{
    // In a project the surface is written inside its region's record, after
    // the sweep mate's: both carving records in the payload name carvings
    // already written (8 bytes each: magic, version, tag), and reading them
    // gives the board's own carvings back as region and mate.
    Board board(100, 400, 300, 40, Inches, "rails");
    auto* rail = new Carving(&board, TopFace, Carving::VectorOutline);
    auto* mate = new Carving(&board, TopFace, Carving::VectorOutline);
    for (auto [c, y] : {std::pair{rail, 50.0}, std::pair{mate, 90.0}}) {
        c->addVertex(Dim(40), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        c->addVertex(Dim(200), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    }
    auto* s = static_cast<SweepRailSurface*>(Surface::create(Surface::SweepRail));
    s->profiles.append(polyline({{0, 10}, {10, 0}, {20, 10}}));
    s->mapDepth = 20;
    s->setRegion(rail->surfaceRegion(), true);
    s->sweepMate = static_cast<CurveRegion*>(mate->surfaceRegion());
    ASSERT_TRUE(rail->setSurface(QelPtr<Surface>(s)));
    ASSERT_EQ(rail->sweepMate, mate);

    QString error;
    const QByteArray bytes = ProjectFile::encode(board, &error);
    ASSERT_FALSE(bytes.isEmpty()) << qPrintable(error);
    auto loaded = ProjectFile::decode(bytes, &error);
    ASSERT_TRUE(loaded) << qPrintable(error);
    Carving *rail2 = nullptr, *mate2 = nullptr;
    for (CarvingNode* n : loaded->nodes(TopFace))
        if (n->isCarving()) {
            auto* c = static_cast<Carving*>(n);
            (c->surface && c->surface->type == Surface::SweepRail ? rail2 : mate2) = c;
        }
    ASSERT_TRUE(rail2 && mate2);
    auto* s2 = dynamic_cast<SweepRailSurface*>(rail2->surface.data());
    ASSERT_TRUE(s2);
    EXPECT_EQ(s2->region, rail2->surfaceRegion());
    EXPECT_EQ(s2->sweepMate, static_cast<CurveRegion*>(mate2->surfaceRegion()));
    EXPECT_EQ(s2->regionRead, nullptr);
    EXPECT_EQ(s2->mateRead, nullptr);
    ASSERT_EQ(s2->profiles.size(), 1);
    EXPECT_EQ(s2->profiles.first()->board(), nullptr);
    EXPECT_EQ(ends(*s2->profiles.first()->getSmPath()).back(), std::make_pair(20.0, 10.0));

    // Alone (as in the tests), the region and mate records are whole
    // carvings, read away from any board and kept with the surface.
    const QByteArray alone = saved(*s);
    QelPtr<Surface> back = reread(alone);
    auto* s3 = dynamic_cast<SweepRailSurface*>(back.data());
    ASSERT_TRUE(s3);
    ASSERT_TRUE(s3->regionRead && s3->mateRead);
    EXPECT_EQ(ends(*s3->regionRead->getSmPath()).back(), std::make_pair(200.0, 50.0));
    EXPECT_EQ(ends(*s3->mateRead->getSmPath()).back(), std::make_pair(200.0, 90.0));
    // The carvings read away from the board lose what the board gave them
    // (their tab depth is its thickness); from then on the record holds.
    const QByteArray again = saved(*s3);
    QelPtr<Surface> back2 = reread(again);
    ASSERT_TRUE(back2);
    EXPECT_TRUE(fixture::sameBytes(again, saved(*back2)));
}

TEST_F(GeneratedSurfaces, SurfacesOfOneStreamShareTheirProfiles)
{
    // Copies of a surface share its profile carvings; written to one stream
    // the second names them by tag, and read back the two surfaces share
    // them again (each carving is owned once, freed once).
    ExtrudeSurface s;
    s.profiles.append(polyline({{0, 0}, {10, 5}}));
    std::unique_ptr<Surface> copy(s.clone(nullptr));
    static_cast<ExtrudeSurface*>(copy.get())->angle = 45; // another record
    const QByteArray bytes = testutil::written([&](Fio& f) {
        ASSERT_TRUE(s.save(&f, &f));
        ASSERT_TRUE(copy->save(&f, &f));
    });
    QelPtr<Surface> a, b;
    {
        testutil::Reader r(bytes);
        a = Surface::load(&r.f, true);
        b = Surface::load(&r.f, true);
        ASSERT_TRUE(r.f.assertEOF());
    }
    auto* ea = dynamic_cast<ExtrudeSurface*>(a.data());
    auto* eb = dynamic_cast<ExtrudeSurface*>(b.data());
    ASSERT_TRUE(ea && eb);
    EXPECT_EQ(eb->angle, 45);
    ASSERT_EQ(ea->profiles.size(), 1);
    ASSERT_EQ(eb->profiles.size(), 1);
    EXPECT_EQ(ea->profiles.first(), eb->profiles.first());
    a = QelPtr<Surface>();
    EXPECT_EQ(ends(*eb->profiles.first()->getSmPath()).back(), std::make_pair(10.0, 5.0));
}

TEST_F(GeneratedSurfaces, ExtrudeAndRevolveFollowAMirrorCopyProfileToItsMaster)
{
    // A profile that is a mirror copy brings the carving it mirrors in as a
    // second profile, into the same map: the heights are those of both
    // profiles given one after the other.
    // A profile board 30 long: a copy mirrored in x lies across its middle.
    Board board(100, 30, 30, 40, Inches, "profiles");
    auto* master = new Carving(&board, TopFace, Carving::VectorOutline);
    master->addVertex(Dim(0), Dim(0), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    master->addVertex(Dim(12), Dim(10), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    // Mirrored across x = 15: from (30, 0) to (18, 10).
    auto* copyCarving = new Carving(master, MirrorH, D<Dim>(Dim(15), Dim(0)));
    ASSERT_TRUE(copyCarving->isMirrorCopy());
    auto nonOwning = [](Carving* c) { return ProfilePtr(ProfilePtr(), c); };
    SmPath masterOutline = *master->getSmPath(), copyOutline = *copyCarving->getSmPath();
    EXPECT_NEAR(copyOutline.minX, 18, 1e-9); // (its outline runs from (18, 10) to (30, 0))
    EXPECT_NEAR(copyOutline.maxX, 30, 1e-9);

    Region region(polylinePath({{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}}), 30, 30);
    auto extrude = [&](QList<ProfilePtr> profiles) {
        ExtrudeSurface s;
        s.mapDepth = 20;
        s.angle = 90;
        s.profiles = profiles;
        s.setRegion(&region, true);
        int x = 0, y = 0;
        Pattern* p = s.fill(100, 30, 30, &x, &y);
        return p && p->data ? std::vector<uint16_t>(p->data->heights.get(), p->data->heights.get() + 900)
                            : std::vector<uint16_t>();
    };
    auto revolve = [&](QList<ProfilePtr> profiles) {
        RevolveSurface s;
        s.mapDepth = 20;
        s.profiles = profiles;
        int x = 0, y = 0;
        Pattern* p = s.fill(100, 30, 30, &x, &y);
        return p && p->data ? std::vector<uint16_t>(p->data->heights.get(), p->data->heights.get() + 36 * 36)
                            : std::vector<uint16_t>();
    };
    const QList<ProfilePtr> copyOnly{nonOwning(copyCarving)};
    const QList<ProfilePtr> both{makeProfile(copyOutline), makeProfile(masterOutline)};
    const QList<ProfilePtr> copyAlone{makeProfile(copyOutline)};
    for (auto fill : {std::function<std::vector<uint16_t>(QList<ProfilePtr>)>(extrude),
             std::function<std::vector<uint16_t>(QList<ProfilePtr>)>(revolve)}) {
        const std::vector<uint16_t> followed = fill(copyOnly);
        ASSERT_FALSE(followed.empty());
        EXPECT_EQ(followed, fill(both));
        EXPECT_NE(followed, fill(copyAlone));
    }
}

TEST_F(GeneratedSurfaces, NestedRecordsAreBoundedAndProfilesKeepNoSurface)
{
    // A profile carving may hold a surface whose profile holds a surface
    // in turn: records nest, and a damaged file could nest them without
    // end. Four surfaces deep read; five fail. Read back, a profile keeps
    // no surface (an outline needs none, and one could loop back).
    auto chain = [](int depth) {
        QelPtr<Surface> inner;
        for (int level = 0; level < depth; ++level) {
            auto* s = new ExtrudeSurface;
            s->angle = level;
            ProfilePtr p = polyline({{0, 0}, {10, 5}});
            if (inner)
                p->surface = inner;
            s->profiles.append(p);
            inner = QelPtr<Surface>(s);
        }
        return inner;
    };
    for (int depth : {4, 5}) {
        QelPtr<Surface> top = chain(depth);
        QelPtr<Surface> back = reread(saved(*top));
        if (depth == 5) {
            EXPECT_FALSE(back) << depth;
            continue;
        }
        auto* e = dynamic_cast<ExtrudeSurface*>(back.data());
        ASSERT_TRUE(e);
        ASSERT_EQ(e->profiles.size(), 1);
        EXPECT_FALSE(e->profiles.first()->surface && e->profiles.first()->surface->isValid());
    }
}

TEST_F(GeneratedSurfaces, AProfileNamingACarvingNoSurfaceHoldsIsDamaged)
{
    // The same profile carving written first in a record of its own and
    // then named by tag in a surface's payload: nothing keeps it, so the
    // surface record is refused rather than left pointing at it.
    ExtrudeSurface s;
    s.profiles.append(polyline({{0, 0}, {10, 5}}));
    const QByteArray bytes = testutil::written([&](Fio& f) {
        ASSERT_TRUE(s.profiles.first()->save(&f));
        ASSERT_TRUE(s.save(&f, &f));
    });
    testutil::Reader r(bytes);
    CarvingNode* alone = CarvingNode::load(&r.f, nullptr, TopFace, false);
    ASSERT_TRUE(alone);
    std::unique_ptr<CarvingNode> own(alone);
    EXPECT_FALSE(Surface::load(&r.f, true));
    EXPECT_TRUE(r.f.hasError());
}

TEST_F(GeneratedSurfaces, DamagedPayloadLeavesTheSurfaceAsItWas)
{
    ExtrudeSurface s;
    s.angle = 30;
    s.profiles.append(polyline({{0, 0}, {10, 5}}));
    const QByteArray bytes = saved(s);
    ExtrudeSurface target;
    target.angle = 60;
    target.profiles.append(polyline({{0, 0}, {3, 3}}));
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
        withFlag.pattern->detach()->heights[0] = 5;
        QByteArray b = saved(withFlag);
        testutil::Reader rp(b.left(b.size() - 8));
        EXPECT_FALSE(target.load(&rp.f, true, true, -1, 0));
        EXPECT_EQ(target.angle, 60);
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
    const qsizetype at = bad.lastIndexOf(zeroCount);
    ASSERT_GT(at, 0);
    bad.replace(at, 4, hex("7f ff ff ff"));
    testutil::Reader rb(bad);
    EXPECT_FALSE(target.load(&rb.f, true, true, -1, 0));
}

TEST_F(GeneratedSurfaces, CopiesShareProfilesAndCompareByThem)
{
    ExtrudeSurface s;
    s.profiles.append(polyline({{0, 0}, {10, 5}}));
    Region region(polylinePath({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    std::unique_ptr<Surface> copy(s.clone(&region));
    auto* c = dynamic_cast<ExtrudeSurface*>(copy.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->profiles.first(), s.profiles.first());
    EXPECT_EQ(region.dirty, 1);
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
        PathPtr outline = rectangle ? polylinePath({{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}})
                                    : polylinePath({{0, 0}, {30, 0}, {0, 30}, {0, 0}});
        Region region(outline, 30, 30);
        ExtrudeSurface s;
        s.mapDepth = 20;
        s.profiles.append(polyline({{0, 0}, {30, 15}}));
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
    s.profiles.append(polyline({{0, 0}, {12, 10}}));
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
    s.profiles.append(polyline({{0, 0}, {5, 10}, {10, 0}}));
    s.setRegion(&region, true);
    int x = 0, y = 0;
    ASSERT_TRUE(s.fill(100, 0, 0, &x, &y)->data->hasSamples());
    EXPECT_FALSE(s.regenerate);
    const Pattern before = *s.pattern;

    Cancel cancel;
    s.setProgress(&cancel);
    Pattern* p = s.fill(100, 0, 0, &x, &y);
    EXPECT_TRUE(s.regenerate);
    ASSERT_TRUE(p->data && p->data->hasSamples());
    EXPECT_EQ(p->data, before.data);

    // A failure that is not a cancel leaves no relief (a profile without
    // an outline).
    s.setProgress(nullptr);
    s.profiles.first() = makeProfile(SmPath());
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
        s->profiles.append(polyline({{0, 10}, {10, 0}, {20, 10}}));
        s->setRegion(&region, true);
        s->sweepMate = &mate;
        s->scaleByWidth = scale;
        int x = -1, y = -1;
        Pattern* p = s->fill(100, 0, 0, &x, &y);
        ASSERT_TRUE(p->data && p->data->hasSamples());
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        const int w = p->data->w;
        auto peak = [&](int col) {
            int best = 0;
            for (int r = 0; r < p->data->h; ++r)
                best = std::max(best, int(p->data->heights[size_t(col + r * w)]));
            return best;
        };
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
    EXPECT_EQ(s.patternX, 5000);
    EXPECT_EQ(s.patternMaxX, 0);
    // A 200 x 100 rail on a 400 x 400 face: the inner boundary is the middle
    // line, the outer one the rail offset by the nearest face distance (100).
    Region region(polylinePath({{100, 100}, {300, 100}, {300, 200}, {100, 200}, {100, 100}}));
    s.setRegion(&region, true);
    s.profiles.append(polyline({{0, 0}, {10, 5}}));
    s.getPatternSize();
    EXPECT_NEAR(s.patternX, 0, 1);
    EXPECT_NEAR(s.patternY, 0, 1);
    EXPECT_NEAR(s.patternMaxX, 400, 1);
    EXPECT_NEAR(s.patternMaxY, 300, 1);
}
