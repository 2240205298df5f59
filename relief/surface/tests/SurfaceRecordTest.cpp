/*
 * Checks how surfaces are written to and read from streams and files, byte by byte where the
 * layout matters. The record tests save a surface into memory, read it back through one Reader and
 * compare objects, bytes or both; others spell records in hex to reach old versions, damaged data
 * and names the writer would not produce. A refused record must give no surface, or leave an
 * existing one as it was. Kinds built from curves can be loaded only after registerKind has been
 * given a maker for them, so tests that load them register one first. The last tests cover the
 * text and binary forms of surface files.
 */
#include "foundation/io/Fio.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Material.h"
#include "relief/surface/PuffSurface.h"
#include "relief/surface/Surface.h"
#include "relief/surface/tests/SurfaceTestUtil.h"
#include "tests/common/Fixture.h"
#include "tests/common/StreamTestUtil.h"
#include "tests/common/TestUtil.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using testutil::hex;
using namespace surfacetest;

namespace {

// Returns a new object on each call, so two surfaces can hold equal but separate materials. The
// fractions are short in decimal and survive being stored as text of ten digits.
Material* sampleMaterial()
{
    return new Material(0.125, 0.0625, 3, true, 0.5, 0.25, 1, 2, true);
}

// Writes the surface twice into one stream (header and detail the same).
QByteArray twice(const Surface& s)
{
    // Both saves go through the same stream, since the second can refer back to the first only by
    // a tag given out there.
    return testutil::written([&](Fio& f) {
        ASSERT_TRUE(s.save(&f, &f));
        ASSERT_TRUE(s.save(&f, &f));
    });
}

Surface* bareKind(Surface::Type t)
{
    return new Surface(t);
}

struct Kind
{
    const char* name;
    // A std::function rather than a plain function pointer, because the makers for extrude and the
    // sweeps capture withBoard.
    std::function<Surface*()> make;
};

} // namespace

TEST(SurfaceRecord, EveryKindRoundTripsSharedAndByteIdentical)
{
    // The kinds built from curves join through the registration seam; a
    // base surface stands in for them here.
    for (Surface::Type t : {Surface::Extrude, Surface::SweepCorner, Surface::SweepRail})
        ASSERT_TRUE(Surface::registerKind(t, &bareKind));
    auto withBoard = [](Surface::Type t) {
        auto* s = new Surface(t);
        s->boardData = QelPtr<QByteArray>(new QByteArray("\x01\x02\xff", 3));
        return s;
    };
    const Kind kinds[] = {
        {"contour",
            [] {
                auto* s = new Surface(Surface::Contour);
                s->textureNumber = 9;
                return s;
            }},
        {"texture",
            [] {
                auto* s = new Surface(17);
                s->interval = 0.75f;
                return s;
            }},
        {"material",
            [] {
                auto* s = new Surface(Surface::Material);
                s->setMaterial(sampleMaterial());
                s->itemName = QStringLiteral("Oak");
                s->readOnly = false;
                return s;
            }},
        {"material without noise", [] { return new Surface(Surface::Material); }},
        {"extrude", [&] { return withBoard(Surface::Extrude); }},
        {"sweep corner", [&] { return withBoard(Surface::SweepCorner); }},
        {"sweep rail", [&] { return withBoard(Surface::SweepRail); }},
        {"puff",
            [] {
                auto* s = new PuffSurface();
                s->mode = PuffSurface::Wedge;
                s->height = 0.3f;
                return s;
            }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<Surface> s(k.make());
        const QByteArray bytes = twice(*s);
        testutil::Reader r(bytes);
        // Both loads must use the same reader: the second record holds only a head and a tag,
        // which leads back to the surface read first.
        QelPtr<Surface> a = Surface::load(&r.f, true);
        QelPtr<Surface> b = Surface::load(&r.f, true);
        ASSERT_TRUE(a) << r.f.errorText().toStdString();
        EXPECT_EQ(a.data(), b.data()) << "the second record is the same surface";
        // Nothing may be left over, which shows that the second load consumed exactly its short
        // record.
        EXPECT_TRUE(r.f.assertEOF());
        EXPECT_EQ(a->type, s->type);
        // The type field alone would not show whether a puff came back as a PuffSurface or as a
        // plain Surface.
        EXPECT_EQ(typeid(*a), typeid(*s));
        if (auto* puff = dynamic_cast<PuffSurface*>(a.data())) {
            // Reals keep ten digits: the default angle comes back near pi/4.
            EXPECT_NEAR(puff->angle, static_cast<PuffSurface*>(s.get())->angle, 1e-9);
            // Puts the exact angle back after the rounded one has been checked, so the comparisons
            // below test the other fields without tripping over the lost digits.
            puff->angle = static_cast<PuffSurface*>(s.get())->angle;
        }
        EXPECT_TRUE(*a == *s);
        EXPECT_TRUE(fixture::sameBytes(bytes, twice(*a)));
    }
}

TEST(SurfaceRecord, HeadFlagsAndSharedReference)
{
    Surface s(7);
    const QByteArray bytes = twice(s);
    // Head, tag 0, flags 1, type 2, number 7, then the thumbnail image.
    EXPECT_TRUE(bytes.startsWith(hex("88 23 00 03 00 00 00 00 00 00 00 01 02 00 07")));
    // The second record is its head and the same tag only.
    EXPECT_TRUE(bytes.endsWith(hex("00 01 31 88 23 00 03 00 00 00 00")));

    Surface bare(Surface::Material);
    // Bytes 8 to 11 are the flags, after four bytes of head and version and four of tag. Bit 1
    // stands for the interval and bit 8 for the material, so a material surface without noise has
    // 1, and one with noise has 1 + 8 = 9.
    EXPECT_EQ(testutil::written([&](Fio& f) { bare.save(&f, nullptr); }).mid(8, 4), hex("00 00 00 01"));
    Surface noisy(Surface::Material);
    noisy.setMaterial(sampleMaterial());
    const QByteArray m = testutil::written([&](Fio& f) { noisy.save(&f, nullptr); });
    EXPECT_EQ(m.mid(8, 4), hex("00 00 00 09"));
    // The surface has taken tag 0, so the material gets 1: both draw on one count for the stream.
    EXPECT_TRUE(m.contains(hex("6D 61 00 01 00 00 00 01"))) << "the material record follows with its own tag";
}

TEST(SurfaceRecord, BoardBytesOnlyWithDetailStream)
{
    // Registered here as well, so that the test does not depend on another one having run before
    // it.
    ASSERT_TRUE(Surface::registerKind(Surface::Extrude, &bareKind));
    Surface s(Surface::Extrude);
    const QByteArray header = testutil::written([&](Fio& f) { s.save(&f, nullptr); });
    QByteArray detail;
    // Saves the same surface again, now with a separate detail stream, to see which bytes go
    // where.
    const QByteArray both = testutil::written([&](Fio& f) {
        QBuffer buf(&detail);
        Fio d(&buf, Fio::Write);
        s.save(&f, &d);
        d.close();
    });
    EXPECT_EQ(header, both) << "board bytes go to the detail stream only";
    EXPECT_EQ(detail, hex("00 00 00 00")) << "no board data: count 0";
    Surface texture(3);
    QByteArray none;
    testutil::written([&](Fio& f) {
        QBuffer buf(&none);
        Fio d(&buf, Fio::Write);
        texture.save(&f, &d);
        d.close();
    });
    EXPECT_TRUE(none.isEmpty()) << "a texture has no board data";
}

TEST(SurfaceRecord, OlderAndBadHeads)
{
    // Version 1 as records of projects wrote it: the texture number only.
    {
        // The record ends in 00 0B, the number 11. It holds no type, which has to come out as
        // Texture.
        testutil::Reader r(hex("88 23 00 01 00 00 00 00 00 0B"));
        QelPtr<Surface> s = Surface::load(&r.f, true);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->type, Surface::Texture);
        EXPECT_EQ(s->textureNumber, 11);
    }
    // Version 1 read into an existing surface: two numbers, the second
    // counts, then the thumbnail.
    {
        // The two numbers are 3 and 5; 5 is the one that must end up as the texture number.
        QByteArray bytes = hex("88 23 00 01 00 00 00 00 00 03 00 05");
        QImage thumb(2, 2, QImage::Format_ARGB32);
        thumb.fill(Qt::red);
        bytes += testutil::written([&](Fio& f) { f.writeImage(thumb); });
        testutil::Reader r(bytes);
        // Starts as a contour, so the check for Texture shows that the old record sets the type as
        // well.
        Surface s(Surface::Contour);
        ASSERT_TRUE(s.loadHeader(&r.f)) << r.f.errorText().toStdString();
        EXPECT_EQ(s.type, Surface::Texture);
        EXPECT_EQ(s.textureNumber, 5);
        EXPECT_EQ(s.thumbnail.size(), QSize(2, 2));
    }
    // A collection item's head read into an existing surface: a kind byte
    // beyond every kind is refused, the surface left as it was.
    {
        // F6 is 246, or -10 when taken as a signed byte. Unlike Surface::load, which refuses this
        // byte without an error in the table below, loadHeader has to set a message here.
        testutil::Reader r(hex("88 23 00 03 00 00 00 00 00 00 00 01 F6 00 05"));
        Surface s(Surface::Contour);
        EXPECT_FALSE(s.loadHeader(&r.f));
        EXPECT_EQ(r.f.errorText(), QStringLiteral("Unrecognized surface or texture!"));
        EXPECT_EQ(s.type, Surface::Contour);
    }
    struct Bad
    {
        const char* name;
        const char* bytes;
        // Whether the reader must hold an error after the refusal. An unknown kind byte gives a
        // null surface and leaves the stream without one; a wrong head, a kind without a maker and
        // a record that ends early each set one.
        bool message;
    };
    const Bad bad[] = {
        {"other magic", "88 24 00 03 00 00 00 00", true},
        {"newer version", "88 23 00 04 00 00 00 00", true},
        {"unknown type", "88 23 00 03 00 00 00 00 00 00 00 01 0A", false},
        {"type byte beyond every kind", "88 23 00 03 00 00 00 00 00 00 00 01 F6", false},
        {"kind not available", "88 23 00 03 00 00 00 00 00 00 00 01 04", true},
        {"truncated", "88 23 00 03 00 00 00 00 00 00 00 01 02 00", true},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        testutil::Reader r(hex(b.bytes));
        EXPECT_FALSE(Surface::load(&r.f, true));
        EXPECT_EQ(r.f.hasError(), b.message) << r.f.errorText().toStdString();
    }
}

TEST(SurfaceRecord, FailedLoadChangesNothing)
{
    Surface source(Surface::Material);
    source.setMaterial(sampleMaterial());
    // Differs from the interval of 1 that the target starts with, so a value carried over from the
    // failed record would show.
    source.interval = 2.5f;
    QByteArray bytes = testutil::written([&](Fio& f) { source.save(&f, nullptr); });
    bytes.chop(3); // inside the item name
    // Type, number and interval come before the cut and can be read, so a reader that stored each
    // field as it went would leave traces in this surface.
    Surface s(4);
    s.itemName = QStringLiteral("before");
    testutil::Reader r(bytes);
    EXPECT_FALSE(s.loadHeader(&r.f));
    EXPECT_EQ(s.type, Surface::Texture);
    EXPECT_EQ(s.textureNumber, 4);
    EXPECT_EQ(s.interval, 1.0f);
    EXPECT_EQ(s.material, nullptr);
    EXPECT_EQ(s.itemName, QStringLiteral("before"));
}

// A surface record with a material, spelled by hand up to its item name.
// Every name and kind the reader takes is written back byte for byte; a name
// holding a zero byte (the writer would cut it there) is refused.
TEST(SurfaceRecord, MaterialNamesAndKindsComeBackAsRead)
{
    QImage thumb(2, 2, QImage::Format_ARGB32);
    thumb.fill(Qt::red);
    const QByteArray image = testutil::written([&](Fio& f) { f.writeImage(thumb); });
    // Builds the record with the kind byte and the item name left open. Texts, reals included,
    // start with a count of two bytes: 00 03 30 2E 35 is three characters, "0.5". The flags are 9,
    // so the reader expects a material whatever the kind byte says.
    auto record = [&](const char* type, const char* name) {
        return hex("88 23 00 03 00 00 00 00"  // head, tag 0
                   "00 00 00 09")             // interval and material present
            + hex(type) + hex("00 00")        // kind, texture number 0
            + image + hex("00 01 31")         // thumbnail, interval "1"
            + hex("6D 61 00 01 00 00 00 01"   // material head, tag 1
                  "00 03 30 2E 35 00 04 30 2E 32 35" // frequencies "0.5", "0.25"
                  "00 00 00 02 00 00 00 00"   // octaves 2, no smoothing
                  "00 03 30 2E 35 00 01 32"   // persistence "0.5", threshold "2"
                  "00 00 00 01 00 00 00 00 00 00 00 00" // scale 1, no blur or filter
                  "00 00 00 00")              // not read-only
            + hex(name);
    };
    struct Case
    {
        const char* name;
        const char* type;
        const char* itemName;
        int kind;
        const char* text; // null: no name
    };
    // The count FF FF stands for no name and 00 00 for an empty one; the two must stay apart. The
    // last case has kind 02, a texture, and still carries a material, which must be kept.
    const Case cases[] = {
        {"material, named", "09", "00 04 42 75 72 6C", Surface::Material, "Burl"},
        {"material, empty name", "09", "00 00", Surface::Material, ""},
        {"material, no name", "09", "FF FF", Surface::Material, nullptr},
        {"texture holding a material", "02", "00 03 4F 61 6B", Surface::Texture, "Oak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = record(c.type, c.itemName);
        testutil::Reader r(bytes);
        QelPtr<Surface> s = Surface::load(&r.f, true);
        ASSERT_TRUE(s) << r.f.errorText().toStdString();
        EXPECT_EQ(s->type, c.kind);
        ASSERT_TRUE(s->material);
        EXPECT_EQ(s->material->vFrequency, 0.25);
        EXPECT_EQ(s->material->octaves, 2);
        // Checked on its own because a null QString compares equal to an empty one, so the next
        // line cannot tell the two apart.
        EXPECT_EQ(s->itemName.isNull(), c.text == nullptr);
        EXPECT_EQ(s->itemName, QString::fromLatin1(c.text));
        // Saving to a new stream starts the tags again at 0, so surface and material get the tags
        // spelled in the record and the bytes can match exactly.
        const QByteArray saved = testutil::written([&](Fio& f) { ASSERT_TRUE(s->save(&f, &f)); });
        // Compared as hex text, so a failure prints readable bytes.
        EXPECT_EQ(testutil::toHex(saved), testutil::toHex(bytes));
    }

    // The first name is a single zero byte, the second is "B", a zero and "x". Their counts, 1 and
    // 3, are correct, so it is the zero alone that gets them refused.
    for (const char* name : {"00 01 00", "00 03 42 00 78"}) {
        SCOPED_TRACE(name);
        testutil::Reader r(record("09", name));
        EXPECT_FALSE(Surface::load(&r.f, true));
        EXPECT_EQ(r.f.errorText(),
            QString::fromLatin1(badMagic) + QStringLiteral(" (text holding a zero character)"));
    }
}

TEST(SurfaceRecord, BoardDataCountFromRecordIsChecked)
{
    ASSERT_TRUE(Surface::registerKind(Surface::Extrude, &bareKind));
    Surface s(Surface::Extrude);
    QByteArray bytes = testutil::written([&](Fio& f) { s.save(&f, &f); });
    // Header and detail share one stream here, so the last four bytes are the board data count, 0
    // for this surface. Each round puts another count in their place.
    bytes.chop(4);
    // The counts are the largest signed value, -1 when read as signed, and 4096. No board bytes
    // follow, so even the modest 4096 promises more than the stream holds and has to be refused.
    for (const char* count : {"7F FF FF FF", "FF FF FF FF", "00 00 10 00"}) {
        SCOPED_TRACE(count);
        testutil::Reader r(bytes + hex(count));
        EXPECT_FALSE(Surface::load(&r.f, true));
        EXPECT_TRUE(r.f.hasError());
    }
}

TEST(SurfaceRecord, NamesAndEquality)
{
    // 0 and 10 lie just outside the named kinds, and the answer for them is a null pointer, not an
    // empty text.
    EXPECT_EQ(Surface::typeName(Surface::Type(0)), nullptr);
    EXPECT_EQ(Surface::typeName(Surface::Type(10)), nullptr);
    EXPECT_STREQ(Surface::typeName(Surface::SweepRail), "SweepRail");
    EXPECT_STREQ(Surface(3).itemType(), "Texture");
    EXPECT_TRUE(Surface(3).itemIsSurface());

    Surface a(Surface::Material), b(Surface::Material);
    EXPECT_TRUE(a == b);
    a.setMaterial(sampleMaterial());
    // One surface has a material and the other has none, so they differ although their kinds
    // match.
    EXPECT_FALSE(a == b);
    b.setMaterial(sampleMaterial());
    EXPECT_TRUE(a == b);
    b.itemName = QStringLiteral("other");
    EXPECT_FALSE(a == b) << "with materials the names count";
    b.itemName = a.itemName;
    // The names agree again and only the octaves differ, 4 against 3, so materials are compared by
    // their contents. The value stays at 4 for the comparisons further down.
    b.material->octaves = 4;
    EXPECT_TRUE(a != b);

    Surface c(Surface::Extrude), d(Surface::Extrude);
    c.boardData = QelPtr<QByteArray>(new QByteArray("ab"));
    d.boardData = QelPtr<QByteArray>(new QByteArray("ab"));
    EXPECT_TRUE(c == d) << "equal bytes in different arrays";
    Surface e(c);
    EXPECT_EQ(e.boardData.data(), c.boardData.data()) << "copies share the board bytes";

    // A copy of a library item through the item interface.
    std::unique_ptr<CollectionItem> item(a.itemClone());
    ASSERT_TRUE(item);
    EXPECT_TRUE(*static_cast<Surface*>(item.get()) == a);
    // Compared as library items, surfaces follow their own rule too.
    const CollectionItem &ia = a, &ib = b, &ic = *item;
    EXPECT_TRUE(ia == ic);
    // b still has 4 octaves, so it differs from a even when both are seen as plain items.
    EXPECT_FALSE(ia == ib);
    const Surface t3(3), t3again(3), t4(4);
    const CollectionItem &i3 = t3, &i3again = t3again, &i4 = t4;
    EXPECT_TRUE(i3 == i3again);
    EXPECT_FALSE(i3 == i4);
}

// ---- surface files ----

TEST(SurfaceFile, TextForms)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        int type; // 0: refused
        int number;
        const char* itemName;
    };
    // The number follows the keyword directly or after a blank and may be negative; the second
    // line is the name, with blanks trimmed. An empty second line is an empty name, but a file
    // that ends after the first line is refused.
    const Case cases[] = {
        {"texture", "QELTEXTURE7\n  Oak  \n", Surface::Texture, 7, "Oak"},
        {"contour without newline", "QELCONTOUR12\nRipples", Surface::Contour, 12, "Ripples"},
        {"blank before the number", "QELTEXTURE -3\nNeg\n", Surface::Texture, -3, "Neg"},
        {"empty name line", "QELTEXTURE1\n\n", Surface::Texture, 1, ""},
        {"other keyword", "QELPATTERN7\nOak\n", 0, 0, nullptr},
        {"no number", "QELTEXTURE\nOak\n", 0, 0, nullptr},
        {"no second line", "QELTEXTURE7\n", 0, 0, nullptr},
        {"empty", "", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QelPtr<Surface> s = Surface::loadFileData(
            reinterpret_cast<const uint8_t*>(c.text.constData()), size_t(c.text.size()), true);
        if (!c.type) {
            EXPECT_FALSE(s);
            continue;
        }
        ASSERT_TRUE(s);
        EXPECT_EQ(s->type, c.type);
        EXPECT_EQ(s->textureNumber, c.number);
        EXPECT_EQ(s->name(), QString::fromLatin1(c.itemName));
        // The text form carries no image, and loading does not make one.
        EXPECT_TRUE(s->thumbnail.isNull());
    }
}

TEST(SurfaceFile, FixturesOfBothForms)
{
    const QString text = fixture::path(QStringLiteral("surface"), QStringLiteral("oak.mps"));
    QelPtr<Surface> t = Surface::load(text, true);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->type, Surface::Texture);
    EXPECT_EQ(t->textureNumber, 7);
    EXPECT_EQ(t->name(), QStringLiteral("Oak"));

    // A "QELS" file: the header, then a material surface record. Its
    // threshold above 1 makes the material flat, so the thumbnail is small.
    Surface m(Surface::Material);
    m.setMaterial(new Material(0.5, 0.25, 2, false, 0.5, 2, 1, 0, false));
    m.itemName = QStringLiteral("Burl");
    const QByteArray made = testutil::written([&](Fio& f) {
        Fio::Header h(Fio::FileSurface, 1);
        h.save(&f);
        m.save(&f, &f);
    });
    // Comes before the read, so that a fixture rewritten on request is the one compared below.
    fixture::writeIfAsked(QStringLiteral("surface"), QStringLiteral("burl.mps"), made);
    const QByteArray stored = fixture::read(QStringLiteral("surface"), QStringLiteral("burl.mps"));
    // 51 45 4C 53 spells "QELS", and 88 23 00 03 is the head of the surface record, which follows
    // the file header of seven bytes.
    EXPECT_TRUE(stored.startsWith(hex("51 45 4C 53 00 01 00 88 23 00 03")));
    EXPECT_TRUE(fixture::sameBytes(stored, made));
    QelPtr<Surface> s
        = Surface::load(fixture::path(QStringLiteral("surface"), QStringLiteral("burl.mps")), true);
    ASSERT_TRUE(s);
    EXPECT_TRUE(*s == m);
    EXPECT_EQ(s->name(), QStringLiteral("Burl"));

    EXPECT_FALSE(Surface::load(QStringLiteral("/nonexistent/none.mps"), true));
    // A damaged "QELS" file that is no text file either.
    QByteArray cut = stored.left(20);
    EXPECT_FALSE(
        Surface::loadFileData(reinterpret_cast<const uint8_t*>(cut.constData()), size_t(cut.size()), true));
}
