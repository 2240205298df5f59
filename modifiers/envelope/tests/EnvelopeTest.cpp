// Envelopes: the board and corners made for a carving, the deformation of
// points and reliefs, reset and preview, the record and the errors that
// used to end the program.
#include "modifiers/common/ModifierError.h"
#include "modifiers/common/ModifiersStartup.h"
#include "modifiers/envelope/Envelope.h"

#include "bits/StandardBits.h"
#include "curves/path/SmPath.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "relief/vector/SplineData.h"
#include "tests/common/Fixture.h"
#include "tests/common/StreamTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using MPoint = QelMath::Point3d;

namespace {

// A flat relief without a zero cell, so a zero in a resampled map can only be a place the
// resampling missed.
Pattern block(int w, int h, uint16_t value = 1000)
{
    std::vector<uint16_t> cells(size_t(w) * size_t(h), value);
    Pattern p(QStringLiteral("block"), w, h, cells.data());
    p.detach()->conform = false;
    return p;
}

// At the default size the relief spans x 40 to 140 and y 50 to 110, so its centre is (90, 80). It
// is made after the two init calls and lives on the board.
struct Fixture
{
    explicit Fixture(int w = 100, int h = 60)
    {
        initStandardBits();
        initModifiers();
        relief = new Carving(&board, TopFace, block(w, h), Dim(40), Dim(50), Dim(w), Dim(h), Dim(0));
    }
    Board board{128, 400, 300, 64, Inches, QStringLiteral("env")};
    Carving* relief = nullptr;
};

void expectCorner(const Vertex* v, double x, double y)
{
    // Ends only this helper, not the test: a missing corner is recorded as a failure and the test
    // goes on.
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v->x().value(), x, 1e-6);
    EXPECT_NEAR(v->y().value(), y, 1e-6);
}

// A segment kind no outline has.
class OddSpline : public VSplineBase
{
public:
    // Matches no case of the switch in getDeformedSplines(), so it reaches the default branch,
    // which throws.
    int order() const override { return 9; }
};

} // namespace

TEST(Envelope, ANewEnvelopeFramesThePatternOnABoardTwiceItsSize)
{
    Fixture f;
    Envelope e(f.relief);
    ASSERT_NE(e.board(), nullptr);
    EXPECT_EQ(e.board()->faceWidth(TopFace), 200);
    EXPECT_EQ(e.board()->faceHeight(TopFace), 120);
    EXPECT_EQ(e.board()->faceThickness(TopFace), 96);
    EXPECT_TRUE(e.board()->envelopeBoard);
    ASSERT_NE(e.outline(), nullptr);
    EXPECT_EQ(e.outline()->name(), Envelope::ENVELOPE_NAME);
    EXPECT_EQ(e.outline()->envelopeFrame, &e);
    EXPECT_TRUE(e.outline()->autoClose);
    expectCorner(e.corner(0), 50, 30);
    expectCorner(e.corner(1), 150, 30);
    expectCorner(e.corner(2), 150, 90);
    expectCorner(e.corner(3), 50, 90);
    EXPECT_TRUE(e.patternOutOfDate && e.outlineOutOfDate);
    EXPECT_FALSE(e.applied);
    EXPECT_TRUE(e.vertexRequired(e.corner(2)));
    EXPECT_FALSE(e.vertexRequired(nullptr));

    // Odd sizes round down, yet the rectangle keeps its size: 202 / 4 = 50 and 606 / 4 = 151 are
    // 101 apart.
    Fixture odd(101, 61);
    Envelope o(odd.relief);
    expectCorner(o.corner(0), 50, 30);
    expectCorner(o.corner(1), 151, 30);
    expectCorner(o.corner(2), 151, 91);
    expectCorner(o.corner(3), 50, 91);
}

TEST(Envelope, StraightSidesLeaveThePatternAsItIs)
{
    Fixture f;
    Envelope e(f.relief);
    const Pattern p = e.pattern();
    EXPECT_FALSE(e.patternOutOfDate);
    EXPECT_FALSE(e.outlineOutOfDate);
    // The raster pass measures in the height map's own cells.
    EXPECT_EQ(e.sourceRect(), QelMath::Rect2d(0, 0, 100, 60));
    // The source rectangle centred on the 200 x 120 board: (200 - 100) / 2 = 50 and (120 - 60) / 2
    // = 30. It coincides with the outline, so no side counts as moved.
    EXPECT_EQ(e.placedRect(), QelMath::Rect2d(50, 30, 100, 60));
    for (MPoint q : {MPoint(0, 0, 0), MPoint(37, 21, 0), MPoint(99, 59, 0), MPoint(100, 60, 0)}) {
        const MPoint t = e.transform(q);
        EXPECT_NEAR(t.x, q.x, 1e-9);
        EXPECT_NEAR(t.y, q.y, 1e-9);
    }
    // Points beyond the rectangle land on its edge.
    EXPECT_NEAR(e.transform(MPoint(-20, 200, 0)).y, 60, 1e-9);
    ASSERT_TRUE(p.data && p.data->heights);
    // Grid points 0 .. w - 1 span w - 1 cells; every one of them is carved.
    EXPECT_EQ(p.data->w, 99);
    EXPECT_EQ(p.data->h, 59);
    int zeros = 0;
    for (size_t i = 0; i < p.data->sampleCount(); ++i)
        zeros += p.data->heights[i] == 0;
    EXPECT_EQ(zeros, 0);
    EXPECT_EQ(p.data->rise, f.relief->pattern.data->rise);
    // The cache answers until something changes.
    EXPECT_EQ(e.pattern().data, p.data);
    e.setStale();
    EXPECT_TRUE(e.applied);
    // p still holds the first data, so the new data cannot have come to lie at the same address.
    EXPECT_NE(e.pattern().data, p.data);
}

TEST(Envelope, DraggingOneCornerMovesPointsByTheBlend)
{
    Fixture f;
    Envelope e(f.relief);
    const double d = 40;
    e.corner(2)->move(Dim(150 + d), Dim(90), nullptr);
    e.outline()->updateVertices(false);
    e.setStale();
    // Called for its effect: it samples the sides and places the rectangle that transform() reads
    // below.
    e.pattern();
    for (double u : {0.0, 0.25, 0.5, 1.0})
        for (double v : {0.0, 0.5, 1.0}) {
            SCOPED_TRACE(QStringLiteral("u %1 v %2").arg(u).arg(v).toStdString());
            const MPoint t = e.transform(MPoint(100 * u, 60 * v, 0));
            // At height v the right side has moved by v * d, and u weighs that: u = v = 0.5 gives
            // 50 + 0.25 * 40 = 60. The tolerance is there because the nearest side sample is
            // taken, not a point between two.
            EXPECT_NEAR(t.x, 100 * u + u * v * d, 1.0);
            EXPECT_NEAR(t.y, 60 * v, 1.0);
        }
    // The relief widens at the bottom right.
    const Pattern p = e.pattern();
    ASSERT_TRUE(p.data);
    // The last grid point has u = 0.99 and v = 59 / 60, so it moves by about 38.9 rather than 40
    // and the width comes to about 138.
    EXPECT_NEAR(p.data->w, 99 + d, 1.0);
}

TEST(Envelope, ResetRestoresTheRectangleInOneUndoStep)
{
    Fixture f;
    Envelope e(f.relief);
    Carving* o = e.outline();
    // Closes off a step before the edits, so that the undo at the end takes back the reset alone.
    e.board()->undoStack()->checkPoint(QStringLiteral("Edit"));
    e.corner(1)->move(Dim(170), Dim(10), nullptr);
    o->addVertex(Dim(100), Dim(100), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    o->updateVertices(false);
    // Counts only vertices of this type, since the list may hold others: four corners at first,
    // five with the added one.
    auto points = [o] {
        int n = 0;
        for (Vertex* v : o->vertices())
            n += v->type() == Vertex::VDimension;
        return n;
    };
    ASSERT_EQ(points(), 5);

    e.reset();
    EXPECT_TRUE(e.patternOutOfDate);
    for (Vertex* v : o->vertices())
        if (v->type() == Vertex::VDimension) {
            EXPECT_TRUE(e.vertexRequired(v));
            EXPECT_EQ(v->form(), Vertex::FLine);
            EXPECT_EQ(v->intersect(), Vertex::ICorner);
        }
    EXPECT_EQ(points(), 4);
    // The source outline is the traced relief, 100 x 60 or a cell less.
    const int W = e.board()->faceWidth(TopFace), H = e.board()->faceHeight(TopFace);
    // The board is twice the traced box, so one cell less in the trace is two less here.
    EXPECT_NEAR(W, 200, 2);
    EXPECT_NEAR(H, 120, 2);
    expectCorner(e.corner(0), W / 4, H / 4);
    expectCorner(e.corner(2), 3 * W / 4, 3 * H / 4);

    // One undo has to bring back both the removed vertex and the dragged corner.
    e.board()->undoStack()->undo();
    EXPECT_EQ(points(), 5);
    expectCorner(e.corner(1), 170, 10);
}

TEST(Envelope, ACopyFitsItsBoardToTheOutline)
{
    Fixture f;
    Envelope e(f.relief);
    // Both right corners go to x 190, which keeps the outline a rectangle, now 140 wide with its
    // centre at x 120.
    e.corner(1)->move(Dim(190), Dim(30), nullptr);
    e.corner(2)->move(Dim(190), Dim(90), nullptr);
    Envelope copy(e);
    EXPECT_EQ(copy.carving(), f.relief);
    EXPECT_TRUE(copy.applied && copy.patternOutOfDate && copy.outlineOutOfDate);
    // The outline spans 140 x 60: the board is twice that, the outline in
    // its middle.
    EXPECT_EQ(copy.board()->faceWidth(TopFace), 280);
    EXPECT_EQ(copy.board()->faceHeight(TopFace), 120);
    // The shift is 140 - 120 = 20 in x and none in y, so 50 becomes 70 and 190 becomes 210.
    expectCorner(copy.corner(0), 70, 30);
    expectCorner(copy.corner(2), 210, 90);
    EXPECT_NE(copy.corner(0), e.corner(0));
    EXPECT_EQ(copy.outline()->envelopeFrame, &copy);
}

TEST(Envelope, AVectorPatternKeepsItsOutlinesCentredOnTheCarving)
{
    Fixture f;
    // A triangle with a box of 30 x 20, much smaller than the carving's 100 x 60, so that only the
    // centring can bring it to the carving's middle.
    auto* outline = new SplineData;
    outline->append(new VLinearSpline(MPoint(0, 0, 0), MPoint(30, 0, 0)));
    outline->append(new VLinearSpline(MPoint(30, 0, 0), MPoint(30, 20, 0)));
    outline->append(new VLinearSpline(MPoint(30, 20, 0), MPoint(0, 0, 0)));
    outline->setBit(vg60);
    Pattern p = block(30, 20);
    p.detach()->renderMode = Pattern::Centerline;
    p.data->splines = outline;
    f.relief->pattern = p;
    Envelope e(f.relief);
    const Pattern out = e.pattern();
    ASSERT_TRUE(out.data && out.data->splines);
    const SplineData* s = out.data->splines;
    // The centreline mode and the bit are not part of the mapped segments; updatePattern() has to
    // carry them over from the source.
    EXPECT_EQ(s->centerline(), 1);
    EXPECT_EQ(s->bit(), vg60);
    const QelMath::Point2d c = s->getBoundingBox().center();
    EXPECT_NEAR(c.x, 40 + 50, 0.1); // the carving spans 40 .. 140
    EXPECT_NEAR(c.y, 50 + 30, 0.1);
    // The source keeps its segments; the copy has the same count.
    EXPECT_EQ(s->splines()->count(), 3);
}

TEST(Envelope, GeometryItCannotUseIsAnErrorNotAnExit)
{
    // Its four side paths exist but hold no samples. transform() works out x before y, so the
    // error names getX().
    Envelope empty;
    try {
        empty.transform(MPoint(1, 1, 0));
        FAIL() << "a side without samples";
    } catch (const ModifierError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Envelope::getX(): invalid SmPath"));
    }
    EXPECT_THROW(empty.getY(empty.side(Envelope::S12), 0.5), ModifierError);

    Fixture f;
    f.relief->pattern.detach()->splines = new SplineData;
    f.relief->pattern.data->splines->append(new OddSpline);
    // Building the envelope only copies the splines; the unknown kind is met when they are mapped.
    Envelope e(f.relief);
    try {
        e.getDeformedSplines();
        FAIL() << "an unknown segment kind";
    } catch (const ModifierError& err) {
        EXPECT_EQ(err.text(), QStringLiteral("Unhandled spline type: 9"));
    }
}

TEST(Envelope, PreviewPutsTheDeformedPatternOnTheBoard)
{
    Fixture f;
    Envelope e(f.relief);
    e.genPreview();
    e.genPreview(); // replaces the first preview carving
    int carvings = 0;
    Carving* preview = nullptr;
    CarvingIterator it(e.board()->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next()) {
        ++carvings;
        if (c != e.outline())
            preview = c;
    }
    EXPECT_EQ(carvings, 2);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->type, Carving::ReliefPattern);
    int x = 0, y = 0;
    preview->dimensions(&x, &y, nullptr, nullptr);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 30);
}

namespace {

// A small envelope with fixed identifiers, so that its bytes are the same
// on every machine and run.
std::unique_ptr<Envelope> smallEnvelope(Fixture& f)
{
    // The rectangle round an 8 x 6 pattern has its bottom right corner at (12, 9). Moving it to
    // (13, 10) makes the record hold a shape that is not the default.
    auto e = std::make_unique<Envelope>(f.relief);
    Board* b = e->board();
    b->authorId = b->ownerId = Base32(QStringLiteral("AUTHER"));
    b->boardId = Base32(QStringLiteral("ENVLP"));
    e->corner(2)->move(Dim(13), Dim(10), nullptr);
    return e;
}

} // namespace

TEST(Envelope, RecordRoundTripsAndMatchesItsFixture)
{
    Fixture f(8, 6);
    std::unique_ptr<Envelope> e = smallEnvelope(f);
    // The preview becomes a carving on the board and so part of the record, which the count of two
    // after loading relies on.
    e->genPreview();
    const QByteArray bytes = testutil::written([&](Fio& s) { EXPECT_TRUE(e->save(&s)); });
    fixture::writeIfAsked("modifiers", "envelope-8x6.bin", bytes);
    const QByteArray stored = fixture::read("modifiers", "envelope-8x6.bin");
    EXPECT_TRUE(fixture::sameBytes(stored, bytes));

    // Read with the board reader alone, the record is the board followed by
    // four references to its outline's corner points: each the point's
    // head (0x38E9, version 8) and a tag of the board's stream.
    {
        testutil::Reader r(stored);
        std::unique_ptr<Board> b(Board::load(&r.f));
        ASSERT_TRUE(b) << qPrintable(r.f.errorText());
        // Four references, each a head of 4 bytes and a tag of 4 bytes, leave 32 bytes behind the
        // board.
        EXPECT_EQ(r.f.remaining(), 4 * 8);
        const QByteArray tail = stored.right(32);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(tail.mid(8 * i, 4).toHex(), QByteArray("38e90008"));
        Carving* outline = nullptr;
        CarvingIterator it(b->nodes(TopFace));
        for (Carving* c = it.toFirst(); c; c = it.next())
            if (c->name() == QLatin1String("Envelope"))
                outline = c;
        ASSERT_NE(outline, nullptr);
        // Each reference must give back the very vertex the outline holds at that corner's index,
        // not an equal one.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Vertex::load(&r.f, outline), outline->vertices().value(e->outline()->vertices().indexOf(e->corner(i))));
    }

    testutil::Reader r(stored);
    std::unique_ptr<Envelope> loaded(Envelope::load(&r.f, f.relief));
    ASSERT_TRUE(loaded) << qPrintable(r.f.errorText());
    EXPECT_EQ(loaded->carving(), f.relief);
    EXPECT_TRUE(loaded->board()->envelopeBoard);
    EXPECT_EQ(loaded->outline()->envelopeFrame, loaded.get());
    expectCorner(loaded->corner(2), 13, 10);
    EXPECT_TRUE(loaded->patternOutOfDate && loaded->outlineOutOfDate);
    EXPECT_FALSE(loaded->applied);
    // The preview carving comes back with the board.
    EXPECT_EQ(loaded->board()->nodes(TopFace).size(), 2);
    // Loading must change nothing that is written, or the bytes would differ on saving again.
    const QByteArray again = testutil::written([&](Fio& s) { EXPECT_TRUE(loaded->save(&s)); });
    EXPECT_TRUE(fixture::sameBytes(stored, again));
}

TEST(Envelope, RecordsWithoutTheirOutlineOrCornersFail)
{
    Fixture f(8, 6);
    std::unique_ptr<Envelope> e = smallEnvelope(f);
    // load() finds the outline by name alone, so the board is read in full and the search then
    // fails.
    e->outline()->setName(QStringLiteral("Renamed"));
    const QByteArray renamed = testutil::written([&](Fio& s) { EXPECT_TRUE(e->save(&s)); });
    {
        testutil::Reader r(renamed);
        EXPECT_EQ(Envelope::load(&r.f, f.relief), nullptr);
        EXPECT_TRUE(r.f.hasError());
    }
    e->outline()->setName(Envelope::ENVELOPE_NAME);
    const QByteArray good = testutil::written([&](Fio& s) { EXPECT_TRUE(e->save(&s)); });
    // The cuts leave nothing at all, a piece of the board, the whole board without its four
    // corners, and a last corner short of one byte.
    for (int cut : {0, 10, int(good.size()) - 32, int(good.size()) - 1}) {
        SCOPED_TRACE(cut);
        testutil::Reader r(good.left(cut));
        EXPECT_EQ(Envelope::load(&r.f, f.relief), nullptr);
        EXPECT_TRUE(r.f.hasError());
    }
}
