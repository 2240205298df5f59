// The vertex record: the current version byte for byte, every older version
// with its conversions, and records that do not fit.
#include "geometry/vertex/tests/VertexFixture.h"
#include "tests/common/Fixture.h"
#include "tests/common/TestUtil.h"
#include <QBuffer>

using namespace vertextest;

namespace {

// Records pass through memory: write() turns vertices into bytes and read() loads bytes into a
// carving, so a test can change single bytes in between. readOne() does the same for a stored
// fixture.
class VertexRecord : public VertexTest
{
protected:
    // Writes the vertices, in order, into one stream.
    static QByteArray write(const VertexList& list)
    {
        QByteArray bytes;
        QBuffer buf(&bytes);
        Fio f(&buf, Fio::Write);
        for (Vertex* v : list)
            EXPECT_TRUE(v->save(&f)) << qPrintable(f.errorText());
        // Closed before the bytes are returned, so that anything the stream writes on closing is
        // part of the result.
        f.close();
        return bytes;
    }

    // Reads `count` vertex records into the carving's list (inserting each
    // vertex not yet in it); the stream's error text when one fails.
    QString read(const QByteArray& bytes, FakeCarving* into, int count = 1)
    {
        // QBuffer needs an array it may modify, so it works on a copy and the caller's bytes stay
        // as they are.
        QByteArray copy = bytes;
        QBuffer buf(&copy);
        Fio f(&buf, Fio::Read);
        for (int i = 0; i < count; ++i) {
            Vertex* v = Vertex::load(&f, into);
            if (!v)
                return f.errorText().isEmpty() ? QStringLiteral("(no text)") : f.errorText();
            // A record may refer back to a vertex that was read earlier and is listed already; it
            // must not be inserted twice.
            if (!v->inList)
                v->insert(-1, false, false, false);
        }
        into->updateVertices(false);
        return QString();
    }

    // Returns the first listed vertex, or null when nothing was read. A read error is only noted
    // here, so the caller has to check for null before using the result.
    Vertex* readOne(const char* fixtureName, FakeCarving* into)
    {
        const QString err = read(fixture::read("vertex", fixtureName), into);
        EXPECT_TRUE(err.isEmpty()) << qPrintable(err);
        return into->list.isEmpty() ? nullptr : into->list.first();
    }
};

TEST_F(VertexRecord, LineVertexMatchesItsFixture)
{
    FakeCarving* c = outline({{10, 20}}, false);
    const QByteArray bytes = write(c->list);
    fixture::writeIfAsked("vertex", "v8_line", bytes);
    EXPECT_TRUE(fixture::sameBytes(fixture::read("vertex", "v8_line"), bytes));
    // Presence flags: allowX and allowY only.
    EXPECT_EQ(bytes.mid(9, 4), testutil::hex("00 00 00 03"));
}

TEST_F(VertexRecord, VertexWrittenTwiceIsOneRecordAndOneTag)
{
    FakeCarving* c = outline({{10, 20}}, false);
    Vertex* v = c->list.first();
    const QByteArray once = write({v});
    const QByteArray twice = write({v, v});
    EXPECT_EQ(twice.size(), once.size() + 8); // head and tag only
    FakeCarving* back = carving();
    QByteArray copy = twice;
    QBuffer buf(&copy);
    Fio f(&buf, Fio::Read);
    Vertex* a = Vertex::load(&f, back);
    Vertex* b = Vertex::load(&f, back);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // Both loads gave the same object and no list took it, so a single delete frees it.
    delete a;
}

// A carving that uses every optional item: midpoints written after their
// ends and before them, a sine segment, a set arc centre, a placed vertex
// with a cut, base points, motion flags and kept flag bits.
TEST_F(VertexRecord, FullOutlineWrittenReadAndWrittenAgainIsIdentical)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}, {150, 50}, {150, 150}}, false);
    Vertex* a = c->list.at(0);
    Vertex* b = c->list.at(1);
    Vertex* d = c->list.at(2);
    a->_form = Vertex::SineForm;
    ASSERT_TRUE(a->setMidpoint(false));
    b->_form = Vertex::ArcForm;
    b->_intersect = Vertex::Tangent;
    ASSERT_TRUE(b->setCenter(100, 50, false, nullptr, true));
    b->flags |= Vertex::VArcRev | Vertex::VHilite;
    d->allowMotion(false, true, true);
    ASSERT_TRUE(d->setAngle(90));
    (void)d->getVertBasePt();
    Vertex* placed = new Vertex(c, Vertex::Placed, 4000);
    placed->insert(-1, false, true, false);
    // A midpoint listed before its ends: its record carries them in full.
    auto* early = new Vertex(c, Vertex::Midpoint, 150, 100);
    // The links are set by hand because this midpoint does not come from setMidpoint(). Inserting
    // it at index 0 moves the other vertices up by one and puts its record ahead of those of its
    // ends.
    early->_prev = d;
    early->_next = c->list.at(3);
    early->insert(0, false, true, false);
    undo().clear();

    const QByteArray first = write(c->list);
    QByteArray copy = first;
    QBuffer buf(&copy);
    Fio f(&buf, Fio::Read);
    FakeCarving* back = carving();
    // Holds the vertices in file order. The first record already creates the two ends of its
    // midpoint, and their own records later return these same objects, so each vertex appears once
    // and at its original index.
    VertexList got;
    for (int i = 0; i < c->list.size(); ++i) {
        Vertex* v = Vertex::load(&f, back);
        ASSERT_NE(v, nullptr) << i << ": " << qPrintable(f.errorText());
        got.append(v);
    }
    for (Vertex* v : got)
        v->insert(-1, false, false, false);
    back->updateVertices(false);
    EXPECT_TRUE(fixture::sameBytes(first, write(got)));

    // Finds the counterpart of an original vertex by its list index, which works because `got` has
    // the order of c->list.
    auto same = [&](Vertex* original) { return got.at(c->list.indexOf(original)); };
    Vertex* rb = same(b);
    EXPECT_EQ(rb->form(), Vertex::ArcForm);
    EXPECT_TRUE(rb->hasCenter());
    EXPECT_EQ(rb->intersect(), Vertex::Tangent);
    EXPECT_EQ(rb->flags, Vertex::VArcRev | Vertex::VHilite);
    ASSERT_NE(same(a)->_amplitude, nullptr);
    EXPECT_EQ(double(same(a)->_amplitude->value), double(a->_amplitude->value));
    EXPECT_NE(same(a)->_wavelength, nullptr);
    EXPECT_EQ(same(a)->midpoint()->type(), Vertex::Midpoint);
    Vertex* rp = same(placed);
    EXPECT_EQ(rp->_offset, 4000);
    ASSERT_NE(rp->cut, nullptr);
    EXPECT_EQ(rp->cut->tag, placed->cut->tag);
    Vertex* rd = same(d);
    EXPECT_FALSE(rd->allowX);
    EXPECT_TRUE(rd->keepAspect);
    EXPECT_NE(rd->vertBasePt, nullptr);
    for (Vertex* o : {d, c->list.at(5)})
        EXPECT_EQ(same(o)->horizBasePt != nullptr, o->horizBasePt != nullptr);
    // At least one base point has to exist, or the comparison above would hold with nothing on
    // either side.
    EXPECT_TRUE(d->horizBasePt || c->list.at(5)->horizBasePt);
    // Index 0 is the midpoint that was listed before its ends; its link must lead to the very
    // vertex that d's own record returned.
    EXPECT_EQ(got.at(0)->prev(), rd);
}

TEST_F(VertexRecord, UnsetCentreIsNotWritten)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}}, false);
    Vertex* v = c->list.at(0);
    v->_form = Vertex::ArcForm;
    ASSERT_TRUE(v->setCenter(50, 0, false, nullptr, false));
    ASSERT_TRUE(v->clrCenter(false));
    FakeCarving* back = carving();
    ASSERT_TRUE(read(write({v}), back).isEmpty());
    // The cleared centre is left out of the record, so the vertex read back has no centre object
    // at all, not merely an unset one.
    EXPECT_EQ(back->list.first()->centerPt(), nullptr);
}

TEST_F(VertexRecord, Version1IntsAndDroppedAmplitude)
{
    Vertex* v = readOne("v1_sine_ints", carving());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(X(v), 7);
    EXPECT_EQ(Y(v), 9);
    EXPECT_EQ(v->form(), Vertex::SineForm);
    // The form survives the conversion while the old amplitude does not: the pointer stays null
    // until something sets a new one.
    EXPECT_EQ(v->_amplitude, nullptr);
    EXPECT_TRUE(v->sticky);
}

TEST_F(VertexRecord, Versions2And3ArcCentres)
{
    // Both versions must give the same centre, so they share one set of expectations.
    for (const char* name : {"v2_arc_centre", "v3_arc_centre"}) {
        Vertex* v = readOne(name, carving());
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(X(v), 10) << name;
        ASSERT_NE(v->centerPt(), nullptr) << name;
        EXPECT_TRUE(v->centerPt()->set) << name;
        EXPECT_TRUE(v->centerPt()->sticky) << name;
        EXPECT_EQ(double(v->center().y), 50) << name;
    }
}

TEST_F(VertexRecord, Version4MidpointWithEndsAndOldBasePoint)
{
    FakeCarving* c = carving();
    Vertex* m = readOne("v4_midpoint", c);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type(), Vertex::Midpoint);
    ASSERT_TRUE(m->prev() && m->next());
    EXPECT_EQ(X(m->prev()), 0);
    EXPECT_EQ(X(m->next()), 10);
    EXPECT_EQ(m->prev()->owner(), c);
    EXPECT_TRUE(m->legacyHorizBase);
    ASSERT_NE(m->horizBasePt, nullptr);
    EXPECT_EQ(X(m->horizBasePt), 105);
    // The ends are not in the list: the carving inserts what it reads.
    for (Vertex* e : {m->prev(), m->next()}) {
        // The ends came in full inside the midpoint's record. They belong to the carving but are
        // in no list, so the test itself has to delete them.
        EXPECT_FALSE(e->inList);
        delete e;
    }
}

TEST_F(VertexRecord, Version5AnchorAndOldArcForm)
{
    Vertex* v = readOne("v5_anchor_oldarc", carving());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type(), Vertex::Reference);
    // The type is read as Reference, and this flag is what still tells that the record said
    // anchor.
    EXPECT_TRUE(v->readAsAnchor);
    EXPECT_EQ(v->form(), Vertex::LineForm);
    EXPECT_EQ(Y(v), 2);
}

TEST_F(VertexRecord, Version6BezierOffsets)
{
    Vertex* v = readOne("v6_bezier", carving());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->form(), Vertex::BezierForm);
    EXPECT_EQ(v->intersect(), Vertex::Tangent);
    // The two offsets, (-5, 1) and (5, -1), are exact opposites. They lie on one line through the
    // vertex, as its tangent join requires.
    EXPECT_EQ(X(v->prevBezPt), -5);
    EXPECT_EQ(Y(v->prevBezPt), 1);
    EXPECT_EQ(X(v->nextBezPt), 5);
    EXPECT_EQ(Y(v->nextBezPt), -1);
}

TEST_F(VertexRecord, ArcDirectionOfOneAxisFlippedCarvings)
{
    struct Case
    {
        // Up to version 7 a single flip inverts the direction on reading: the stored reversed arc
        // comes out not reversed. Two flips cancel each other, so it stays reversed. A version 8
        // record is taken as stored, whatever the flips.
        int version;
        bool flipH, flipV, reversed;
    } cases[] = {
        {7, false, false, true},
        {7, true, false, false},
        {7, false, true, false},
        {7, true, true, true},
        {8, true, false, true},
    };
    const QByteArray v7 = fixture::read("vertex", "v7_reversed_arc");
    for (const Case& k : cases) {
        QByteArray bytes = v7;
        // Byte 3 holds the low byte of the version, so one fixture serves for both versions.
        bytes[3] = char(k.version);
        FakeCarving* c = carving();
        // The flips must be set before the read, since the conversion depends on them.
        c->flipH = k.flipH;
        c->flipV = k.flipV;
        ASSERT_TRUE(read(bytes, c).isEmpty());
        EXPECT_EQ(c->list.first()->arcReversed(), k.reversed)
            << "v" << k.version << " flips " << k.flipH << k.flipV;
    }
}

TEST_F(VertexRecord, RecordsThatDoNotFitFailWithAStreamError)
{
    const QByteArray line = fixture::read("vertex", "v8_line");
    struct Case
    {
        const char* what;
        QByteArray bytes;
        // The cases patch the line fixture at fixed offsets: the version at byte 3, the type at
        // byte 8, the presence flags in bytes 9 to 12 and the form at byte 42. The zone case
        // changes the flags from 03 to 13, which adds one bit to the usual two.
        const char* error; // part of the expected text
    } cases[] = {
        {"newer version", QByteArray(line).replace(3, 1, "\x09"), "version"},
        {"zone data", QByteArray(line).replace(9, 4, testutil::hex("00 00 00 13")),
            "Zone data no longer supported"},
        {"unknown type", QByteArray(line).replace(8, 1, "\x09"), "Bad vertex record"},
        {"unknown form", QByteArray(line).replace(42, 1, "\x08"), "Bad vertex record"},
        {"truncated", line.left(line.size() - 3), ""},
        {"empty", QByteArray(), ""},
    };
    for (const Case& k : cases) {
        FakeCarving* c = carving();
        const QString err = read(k.bytes, c);
        EXPECT_FALSE(err.isEmpty()) << k.what;
        EXPECT_TRUE(err.contains(QString::fromLatin1(k.error))) << k.what << ": " << qPrintable(err);
        // A record that fails must leave no half-read vertex in the carving's list.
        EXPECT_TRUE(c->list.isEmpty()) << k.what;
    }
    // Without a carving nothing can be made.
    QByteArray copy = line;
    QBuffer buf(&copy);
    Fio f(&buf, Fio::Read);
    EXPECT_EQ(Vertex::load(&f, nullptr), nullptr);
    EXPECT_EQ(f.errorText(), QStringLiteral("internal error: missing vertex"));
}

TEST_F(VertexRecord, EndsOfAMidpointThatNoListTakesGoWithTheStream)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}, {150, 50}}, false);
    auto* early = new Vertex(c, Vertex::Midpoint, 50, 0);
    early->_prev = c->list.at(0);
    early->_next = c->list.at(1);
    early->insert(0, false, true, false);
    undo().clear();
    // Only the midpoint's record: its ends come in full inside it, and no
    // later record lists them. Nobody freed them; handed to the stream, they
    // go when it closes, and the midpoint lets go.
    QByteArray bytes = write(VertexList{early});
    FakeCarving* back = carving();
    Vertex* m = nullptr;
    {
        QBuffer buf(&bytes);
        Fio f(&buf, Fio::Read);
        m = Vertex::load(&f, back);
        ASSERT_NE(m, nullptr) << qPrintable(f.errorText());
        m->insert(-1, false, false, false);
        // Has to run while the stream is open, because the stream takes over the unlisted ends and
        // frees them when it closes. Until then the midpoint's links still work.
        Vertex::holdUnlistedLinks(&f, back->list);
        EXPECT_NE(m->prev(), nullptr);
    }
    EXPECT_EQ(m->prev(), nullptr);
    EXPECT_EQ(m->next(), nullptr);

    // Listed by a later record, they stay.
    FakeCarving* again = carving();
    // The midpoint at index 0 shifted the others, so indexes 1 and 2 are its two ends.
    bytes = write(VertexList{early, c->list.at(1), c->list.at(2)});
    {
        QBuffer buf(&bytes);
        Fio f(&buf, Fio::Read);
        for (int i = 0; i < 3; ++i) {
            Vertex* v = Vertex::load(&f, again);
            ASSERT_NE(v, nullptr) << qPrintable(f.errorText());
            if (!v->inList)
                v->insert(-1, false, false, false);
            // The ends are handed over after the first record, when they are not yet listed. The
            // next two records list them, and closing the stream must then leave them alone.
            if (i == 0)
                Vertex::holdUnlistedLinks(&f, again->list);
        }
    }
    ASSERT_EQ(again->list.size(), 3);
    EXPECT_EQ(again->list.at(0)->prev(), again->list.at(1));
    EXPECT_EQ(again->list.at(0)->next(), again->list.at(2));
}

TEST_F(VertexRecord, ControlPointsMayNotShareOnePoint)
{
    // The next control point's record refers back to the previous one's tag:
    // two owners for one point would free it twice.
    QByteArray bytes = fixture::read("vertex", "v8_line");
    const int nextAt = bytes.lastIndexOf(testutil::hex("22 E4 00 01 00 00 00 03"));
    ASSERT_GT(nextAt, 0);
    // The replaced head names tag 2 instead of 3. A reference to an earlier object has a head and
    // tag but no body, so the old body is cut out and the last 10 bytes of the file follow
    // directly.
    bytes = bytes.left(nextAt) + testutil::hex("22 E4 00 01 00 00 00 02") + bytes.mid(bytes.size() - 10);
    FakeCarving* c = carving();
    EXPECT_FALSE(read(bytes, c).isEmpty());
    EXPECT_TRUE(c->list.isEmpty());
}

} // namespace
