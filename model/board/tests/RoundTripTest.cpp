// Projects, vertex records and surface files come back as they were saved:
// what loads, saved, loads again and saves to the same bytes, over the
// stored fixtures and over boards, outlines and surfaces made through the
// API with random content.
#include "model/board/tests/ModelRoundTrips.h"
#include "model/board/tests/RandomBoard.h"
#include "model/generated/GeneratedSurfaces.h"
#include "relief/surface/Material.h"
#include "tests/common/Fixture.h"
#include "tests/common/Property.h"

#include <QDir>

namespace {

// Runs a writer over an in-memory stream and returns what it wrote. A writer that returns false,
// or one that leaves the stream in error, gives a null array, so callers test isNull() before
// using the bytes.
QByteArray saved(const std::function<bool(Fio&)>& write)
{
    // Empty but not null, so a writer that succeeds without writing anything still differs from a
    // failed one.
    QByteArray out("");
    QBuffer buffer(&out);
    Fio f(&buffer, Fio::Write);
    const bool ok = write(f) && !f.hasError();
    f.close();
    return ok ? out : QByteArray();
}

// The constraints are shared by the whole process, not kept per board, so they are cleared on both
// sides of each test; the standard bits and generated surface kinds must be set up before a test
// makes or loads anything.
class RoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initStandardBits();
        GeneratedSurface::registerKinds();
        Constraint::clearAll();
    }
    void TearDown() override { Constraint::clearAll(); }
};

TEST_F(RoundTrip, StoredProjects)
{
    const QStringList names
        = QDir(fixture::path(QStringLiteral("project"), QString())).entryList({QStringLiteral("*.mpc")}, QDir::Files);
    // Listing a missing or empty folder gives no names, and the loop would then pass without
    // checking a single project.
    ASSERT_GT(names.size(), 3);
    for (const QString& name : names) {
        const roundtrip::Outcome o = roundtrip::check(fixture::read(QStringLiteral("project"), name), modelrt::project);
        // A damaged fixture is refused; every other one comes back.
        EXPECT_TRUE(o.holds) << qPrintable(name) << ": " << qPrintable(o.detail);
        // The file name decides what is expected: with a name starting "truncated", loaded must be
        // false while holds must still be true. A new fixture that should be refused therefore
        // needs that prefix.
        EXPECT_EQ(o.loaded, !name.startsWith(QLatin1String("truncated"))) << qPrintable(name) << ": " << qPrintable(o.detail);
    }
}

TEST_F(RoundTrip, RandomProjects)
{
    property::forSeeds("projects", 60, [](std::uint32_t seed) {
        randomrelief::Rng r(seed);
        QByteArray bytes;
        {
            // The board lives only in this block, so the bytes are all that is left of it when the
            // round trip starts.
            std::unique_ptr<Board> b = randomboard::board(r);
            QString error;
            bytes = ProjectFile::encode(*b, &error);
            ASSERT_FALSE(bytes.isEmpty()) << "seed " << seed << ": " << qPrintable(error);
        }
        // Drops constraints the first board may have left in the shared state, so that they cannot
        // mix with those read back from the bytes.
        Constraint::clearAll();
        EXPECT_TRUE(property::roundTrips(bytes, modelrt::project)) << "seed " << seed;
    });
}

TEST_F(RoundTrip, StoredVertexRecords)
{
    // Each fixture holds vertex records only (one, or two for the vertex
    // dropped and named again): read into an outline carving, whose records
    // and constraint list are then saved and must come back.
    const QStringList names = QDir(fixture::path(QStringLiteral("vertex"), QString())).entryList(QDir::Files);
    int loaded = 0;
    for (const QString& name : names) {
        // The folder is listed without a name filter, so its notes have to be skipped here.
        if (name.endsWith(QLatin1String(".md")))
            continue;
        QByteArray bytes;
        {
            Board b(100, 1000, 500, 50, Inches, QStringLiteral("fixture"));
            auto* c = new Carving(&b, TopFace, Carving::VectorOutline);
            QByteArray in = fixture::read(QStringLiteral("vertex"), name);
            QBuffer buffer(&in);
            Fio f(&buffer, Fio::Read);
            // Vertices read as references are listed nowhere: the stream
            // frees them on closing.
            VertexList anchors;
            // The records carry no count here, so reading goes on until the buffer is used up. The
            // error test ends the loop if a failed read leaves bytes behind.
            while (!f.hasError() && buffer.bytesAvailable() > 0) {
                Vertex* v = Vertex::load(&f, c);
                if (v && !v->inList && v->readAsAnchor)
                    anchors.append(v);
                else if (v && !v->inList)
                    v->insert(-1, false, false, false);
            }
            // Needs every record read first, as it takes the listed vertices and the anchors
            // together. The error check comes after it and so covers both steps.
            Vertex::holdUnlistedLinks(&f, c->vertices() + anchors);
            ASSERT_FALSE(f.hasError()) << qPrintable(name) << ": " << qPrintable(f.errorText());
            c->updateVertices(false);
            // Saved inside the block, while the stream that frees the anchors is still open.
            bytes = saved([&](Fio& out) { return modelrt::saveVertices(*c, out); });
        }
        Constraint::clearAll();
        const roundtrip::Outcome o = roundtrip::check(bytes, modelrt::vertices);
        EXPECT_TRUE(o.holds) << qPrintable(name) << ": " << qPrintable(o.detail);
        // Unlike the projects, no vertex fixture may be refused, so loading is required as well as
        // holding.
        EXPECT_TRUE(o.loaded) << qPrintable(name) << ": " << qPrintable(o.detail);
        loaded += o.loaded;
    }
    // Each loaded fixture adds one, so at least seven must have come back; an empty folder fails
    // here.
    EXPECT_GT(loaded, 6);
}

// The same seed makes the same outline, so the seed printed with a failure is enough to repeat it.
TEST_F(RoundTrip, RandomOutlinesOfEverySegmentForm)
{
    property::forSeeds("vertex records", 200, [](std::uint32_t seed) {
        randomrelief::Rng r(seed);
        QByteArray bytes;
        {
            Board b(100, 1000, 500, 50, Inches, QStringLiteral("outline"));
            Carving* c = randomboard::outlineOnly(r, b);
            bytes = saved([&](Fio& f) { return modelrt::saveVertices(*c, f); });
            ASSERT_FALSE(bytes.isNull()) << "seed " << seed;
        }
        Constraint::clearAll();
        EXPECT_TRUE(property::roundTrips(bytes, modelrt::vertices)) << "seed " << seed;
    });
}

TEST_F(RoundTrip, StoredSurfaces)
{
    // These files are named one by one, so a new surface fixture is checked only once it is added
    // here.
    for (const char* name : {"oak.mps", "burl.mps"})
        EXPECT_TRUE(property::roundTrips(fixture::read(QStringLiteral("surface"), QString::fromLatin1(name)),
                                         modelrt::surface))
            << name;
}

TEST_F(RoundTrip, RandomSurfaces)
{
    property::forSeeds("surface files", 150, [](std::uint32_t seed) {
        randomrelief::Rng r(seed);
        QelPtr<Surface> s;
        const int kind = r.integer(0, 7);
        // Of the draws 0 to 7, 0 is a material, 1 a texture and 2 a contour; 3 to 7 go to the
        // generated kinds below.
        if (kind <= 2) {
            s = QelPtr<Surface>(new Surface(kind == 0 ? Surface::Material : kind == 1 ? Surface::Texture : Surface::Contour));
            if (kind == 0)
                s->setMaterial(new Material(r.awkward(0, 1), r.awkward(0, 1), r.integer(1, 8), r.chance(0.5),
                                            r.awkward(0, 1), r.awkward(0.1, 4), r.integer(0, 3), r.integer(0, 100),
                                            r.chance(0.5)));
            else
                s->textureNumber = r.integer(0, 22);
        } else {
            static const std::vector<Surface::Type> generated = {Surface::Extrude, Surface::Revolve,
                                                                 Surface::SweepRound, Surface::SweepRail};
            s = QelPtr<Surface>(Surface::create(r.pick(generated)));
            // Must hold before the cast below, which relies on the four listed types being made as
            // generated surfaces.
            ASSERT_TRUE(s);
            auto* g = static_cast<GeneratedSurface*>(s.data());
            g->mapDepth = r.integer(0, 200);
            g->cutDepth = r.integer(0, 100);
            g->patternRise = float(r.awkward(0, 2));
            auto profile = std::make_shared<SmPath>();
            double x = r.awkward(-100, 100), y = r.awkward(-100, 100);
            // Joins one to four lines end to end, each starting where the last one stopped. The x
            // step is drawn from 1 to 50, so from x = 10 steps of 1 and 50 end at 11 and 61: x
            // keeps growing and no line has zero length, while y may go either way.
            for (int i = r.integer(1, 4); i > 0; --i) {
                const double nx = x + r.awkward(1, 50), ny = y + r.awkward(-50, 50);
                auto* line = new SmCurve;
                line->makeLine(x, y, 0, nx, ny, 0);
                profile->append(line);
                x = nx;
                y = ny;
            }
            g->profiles.append(makeProfile(*profile));
            if (r.chance(0.5))
                *g->pattern = randomrelief::bitmap(r);
        }
        s->itemName = randomrelief::oddText(r);
        s->interval = float(r.awkward(0.1, 4));
        // The file header goes first, and if it fails the surface is not written at all.
        const QByteArray bytes = saved([&](Fio& f) {
            Fio::Header header(Fio::FileSurface, 1);
            return header.save(&f) && s->save(&f, &f);
        });
        ASSERT_FALSE(bytes.isNull()) << "seed " << seed;
        EXPECT_TRUE(property::roundTrips(bytes, modelrt::surface)) << "seed " << seed;
    });
}

} // namespace
