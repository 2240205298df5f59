#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Md5.h"
#include "foundation/io/SystemConstants.h"
#include "tests/common/TestUtil.h"

#include <QBuffer>
#include <algorithm>
#include <gtest/gtest.h>

using testutil::hex;
using testutil::toHex;

namespace {

const char* const outerFailure = "Checksum failed on Board::load";
const char* const innerFailure = "Checksum failed on the inner record";

// An outer protected record (head, key text, scrambled body) holding an inner
// one, each with its own digest and scrambler, the way a board holds a
// carving: the inner checksum text lies inside the outer section.
QByteArray writeNested()
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    Fio f(&buf, Fio::Write);
    uint32_t seed = 0;
    f.startMd5();
    f.writeMagic(0x1E58, 18);
    f.writeString(QLatin1String(SystemConstants::defaultBoardKey));
    EXPECT_TRUE(DetailKey::seedOf(QLatin1String(SystemConstants::defaultBoardKey), seed));
    f.startEncrypt(seed);
    f.writeShort(0x0102);

    f.startMd5();
    f.writeMagic(0x637D, 9);
    f.writeString(QLatin1String(SystemConstants::defaultCarvingKey));
    EXPECT_TRUE(DetailKey::seedOf(QLatin1String(SystemConstants::defaultCarvingKey), seed));
    f.startEncrypt(seed);
    f.writeByte(0xAB);
    f.stopEncrypt();
    EXPECT_TRUE(Checksum::writeText(&f));

    f.writeByte(0xCD);
    f.stopEncrypt();
    EXPECT_TRUE(Checksum::writeText(&f));
    EXPECT_FALSE(f.filtersActive());
    EXPECT_TRUE(f.close());
    return bytes;
}

// Reads what writeNested wrote; false with the stream's error on any fault.
bool readNested(QByteArray bytes, QString& error)
{
    QBuffer buf(&bytes);
    Fio f(&buf, Fio::Read);
    QString key;
    uint32_t seed = 0;
    short s = 0;
    unsigned char inner = 0, outer = 0;
    f.startMd5();
    bool ok = f.readVerifyMagic(0x1E58, 18) == 18 && f.readString(key) && DetailKey::seedOf(key, seed);
    if (ok) {
        f.startEncrypt(seed);
        ok = f.readShort(s);
        f.startMd5();
        ok = ok && f.readVerifyMagic(0x637D, 9) == 9 && f.readString(key) && DetailKey::seedOf(key, seed);
    }
    if (ok) {
        f.startEncrypt(seed);
        ok = f.readByte(inner);
        f.stopEncrypt();
        ok = ok && Checksum::verifyText(&f, QLatin1String(innerFailure)) && f.readByte(outer);
        f.stopEncrypt();
        ok = ok && Checksum::verifyText(&f, QLatin1String(outerFailure)) && f.assertEOF();
    }
    error = f.errorText();
    if (ok) {
        EXPECT_EQ(s, 0x0102);
        EXPECT_EQ(inner, 0xAB);
        EXPECT_EQ(outer, 0xCD);
    }
    return ok;
}

} // namespace

// Bytes from a separate model of the digest and scrambler. The inner digest
// (de9201e3...) holds the digit 0: its text is still its full value.
TEST(ProtectedSection, NestedSectionsAreExact)
{
    const QByteArray expected = hex(
        "1E 58 00 12"                                      // head (plain)
        " 00 0A 38 35 44 45 4B 48 4D 4D 35 38"             // board key text "85DEKHMM58" (plain)
        " EE 38"                                           // 01 02, outer scrambler
        " AB B4 96 E5"                                     // inner head, outer scrambler
        " 8E 8F 19 BC BD F9 68 99 64 F4 76 FE"             // carving key text, outer scrambler
        " CA"                                              // AB under both scramblers
        // inner checksum text "8YLA2Y9J275LCXUCAW9HUBRSKV", outer scrambler
        " A7 44 3C 85 D1 EF 10 61 49 95 01 CC C3 6A EF 7C 12 50 8C 51 46 C5 F0 77 D1 B3 C7 CF"
        " 51"                                              // CD, outer scrambler
        // outer checksum text "938RW3CHN7WNH36WPXMAF9PX2L" (plain)
        " 00 1A 39 33 38 52 57 33 43 48 4E 37 57 4E 48 33 36 57 50 58 4D 41 46 39 50 58 32 4C");
    const QByteArray bytes = writeNested();
    EXPECT_EQ(toHex(bytes), toHex(expected));

    QString error;
    EXPECT_TRUE(readNested(bytes, error)) << error.toStdString();
}

TEST(ProtectedSection, EveryChangedByteFailsTheRead)
{
    const QByteArray good = writeNested();
    // Positions of the body bytes 01 02, CD and AB: only a checksum sees them.
    const int outerBody[] = {16, 17, 63};
    const int innerBody = 34;
    for (int pos = 0; pos < good.size(); ++pos) {
        for (unsigned char mask : {0x01, 0x80}) {
            QByteArray bad = good;
            bad[pos] = char(bad[pos] ^ mask);
            QString error;
            EXPECT_FALSE(readNested(bad, error)) << "byte " << pos << " mask " << int(mask);
            if (std::find(std::begin(outerBody), std::end(outerBody), pos) != std::end(outerBody)) {
                EXPECT_EQ(error, QLatin1String(outerFailure)) << pos;
            } else if (pos == innerBody) {
                EXPECT_EQ(error, QLatin1String(innerFailure)) << pos;
            }
        }
    }
}

TEST(ProtectedSection, DigestsNestAndAMissingDigestNeverMatches)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    Fio f(&buf, Fio::Write);
    f.startMd5();
    f.writeByte('a');
    f.startMd5();
    f.writeByte('b');
    f.writeByte('c');
    Md5 bc, abc;
    bc.addData("bc", 2);
    abc.addData("abc", 3);
    EXPECT_EQ(f.getMd5(), bc.finish());
    EXPECT_EQ(f.getMd5(), abc.finish());
    EXPECT_TRUE(f.getMd5().isNull());
    f.stopEncrypt();  // none running: nothing happens
    f.writeByte(0x5A);
    f.writeString(QString());
    f.close();
    EXPECT_EQ(toHex(bytes), "61 62 63 5A FF FF");

    // A null stored text against no running digest.
    QByteArray stored = hex("FF FF");
    QBuffer in(&stored);
    Fio r(&in, Fio::Read);
    EXPECT_FALSE(Checksum::verifyText(&r, QLatin1String(outerFailure)));
    EXPECT_EQ(r.errorText(), QLatin1String(outerFailure));
}
