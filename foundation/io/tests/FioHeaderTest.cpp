/*
 * Checks the byte layout of a file header: the letters QEL, a letter for the type, a two-byte
 * version, then properties as an id byte and a length-prefixed text, closed by a zero byte. Each
 * case puts a Fio over an in-memory QBuffer and moves a Fio::Header through save or load. Failures
 * come back as false, with the reason held by the Fio and not by the header. The last case runs
 * the same path over a stored fixture.
 */
#include "foundation/io/Fio.h"
#include "tests/common/Fixture.h"
#include "tests/common/TestUtil.h"

#include <QBuffer>
#include <gtest/gtest.h>

using testutil::hex;
using testutil::toHex;

TEST(FioHeader, ProjectHeaderBytes)
{
    struct Case { Fio::FileType type; int version; const char* bytes; };
    const Case cases[] = {
        {Fio::FileProject, 1, "51 45 4C 42 00 01 00"},
        {Fio::FileQelj, 2, "51 45 4C 4A 00 02 00"},
        {Fio::FileQelp, 1, "51 45 4C 50 00 01 00"},
        {Fio::FileSurface, 1, "51 45 4C 53 00 01 00"},
        {Fio::FileArtwork, 1, "51 45 4C 57 00 01 00"},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        QBuffer buf(&bytes);
        Fio f(&buf, Fio::Write);
        ASSERT_TRUE(Fio::Header(c.type, c.version).save(&f));
        f.close();
        EXPECT_EQ(toHex(bytes), toHex(hex(c.bytes)));

        QBuffer in(&bytes);
        Fio r(&in, Fio::Read);
        Fio::Header h;
        ASSERT_TRUE(h.load(&r));
        EXPECT_EQ(h.type(), c.type);
        EXPECT_EQ(h.version(), c.version);
        // Load must consume the end marker too; a byte left over would fail here.
        EXPECT_TRUE(r.assertEOF());
    }
}

TEST(FioHeader, PropertiesLoadAndEdit)
{
    // Type letter B, version FF FF, property 3 with length 00 03 and the text abc, the zero end
    // marker, and then 52, which is not part of the header.
    QByteArray bytes = hex("51 45 4C 42 FF FF 03 00 03 61 62 63 00 52");
    QBuffer buf(&bytes);
    Fio f(&buf, Fio::Read);
    Fio::Header h;
    ASSERT_TRUE(h.load(&f));
    EXPECT_EQ(h.version(), -1); // stored sign-extended
    EXPECT_EQ(h.getProperty(3), QStringLiteral("abc"));
    // An absent property reads as a null string.
    EXPECT_TRUE(h.getProperty(4).isNull());
    unsigned char next;
    ASSERT_TRUE(f.readByte(next));
    EXPECT_EQ(next, 0x52); // the first record follows the end marker

    h.setProperty(4, QStringLiteral("x"));
    h.setProperty(3, QStringLiteral("def"));
    EXPECT_EQ(h.propertyCount(), 2);
    EXPECT_EQ(h.getProperty(3), QStringLiteral("def"));
    // Setting a null text removes the property, so the lookup finds nothing and a second removal
    // reports false.
    h.setProperty(3, QString());
    EXPECT_EQ(h.findProperty(3), nullptr);
    EXPECT_FALSE(h.delProperty(3));
    EXPECT_TRUE(h.delProperty(4));
    EXPECT_EQ(h.propertyCount(), 0);

    // Properties are written back in order.
    Fio::Header w(Fio::FileArtwork, 1);
    w.setProperty(7, QStringLiteral("a"));
    QByteArray out;
    QBuffer ob(&out);
    Fio wf(&ob, Fio::Write);
    ASSERT_TRUE(w.save(&wf));
    wf.close();
    // After the version come id 07, length 00 01, the letter 61 and the end marker 00.
    EXPECT_EQ(toHex(out), toHex(hex("51 45 4C 57 00 01 07 00 01 61 00")));
}

TEST(FioHeader, LoadReplacesThePropertiesHeldBefore)
{
    Fio::Header h(Fio::FileArtwork, 1);
    h.setProperty(3, QStringLiteral("old"));
    h.setProperty(9, QStringLiteral("gone"));
    QByteArray bytes = hex("51 45 4C 42 00 02 03 00 03 61 62 63 00");
    QBuffer buf(&bytes);
    Fio f(&buf, Fio::Read);
    ASSERT_TRUE(h.load(&f));
    EXPECT_EQ(h.type(), Fio::FileProject);
    EXPECT_EQ(h.version(), 2);
    // Neither held text survives: 3 takes the stored abc, and 9, which the stream lacks, is
    // dropped.
    EXPECT_EQ(h.propertyCount(), 1);
    EXPECT_EQ(h.getProperty(3), QStringLiteral("abc"));
    EXPECT_TRUE(h.getProperty(9).isNull());
}

TEST(FioHeader, Errors)
{
    struct Case { const char* bytes; const char* error; };
    const Case cases[] = {
        {"51 45 4C 58 00 01 00", "Corrupted or not a recognized format."},
        {"00 00 00 00 00 01 00", "Corrupted or not a recognized format."},
        {"51 45 4C 42 00 01 03 00 05 61", "Premature end-of-file"},
        {"51 45 4C", "Premature end-of-file"},
    };
    for (const Case& c : cases) {
        QByteArray bytes = hex(c.bytes);
        QBuffer buf(&bytes);
        Fio f(&buf, Fio::Read);
        Fio::Header h;
        EXPECT_FALSE(h.load(&f)) << c.bytes;
        EXPECT_EQ(f.errorText(), QString::fromLatin1(c.error)) << c.bytes;
    }
    // Types 0 and 6 cannot be saved. The refusal has to come before the first byte goes out, so
    // the buffer stays empty.
    for (int type : {0, 6}) {
        QByteArray bytes;
        QBuffer buf(&bytes);
        Fio f(&buf, Fio::Write);
        EXPECT_FALSE(Fio::Header(Fio::FileType(type), 1).save(&f));
        EXPECT_EQ(f.errorText(), QStringLiteral("internal error: unknown FioHeader type"));
        f.close();
        EXPECT_TRUE(bytes.isEmpty());
    }
}

// A header with properties read from its hand-made fixture and written again
// gives the same bytes.
TEST(FioHeader, FixtureRoundTrips)
{
    const QByteArray bytes = fixture::read("fio-header", "project-with-properties.bin");
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(fixture::roundTrips(bytes, [](const QByteArray& in) {
        QByteArray copy = in;
        QBuffer rb(&copy);
        Fio r(&rb, Fio::Read);
        Fio::Header h;
        // An empty result stands for failure; it cannot equal the input, which was checked above
        // to hold bytes.
        if (!h.load(&r) || h.getProperty(3) != QStringLiteral("abc") || h.getProperty(5) != QStringLiteral("x"))
            return QByteArray();
        QByteArray out;
        QBuffer wb(&out);
        Fio w(&wb, Fio::Write);
        if (!h.save(&w))
            return QByteArray();
        w.close();
        return out;
    }));
}
