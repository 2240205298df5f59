/*
 * Exercises the coded records from outside: key texts and checksum texts, the number theory
 * beneath them, and the way fields are packed, appended and copied. A text starts with its form
 * digit and ends with two check characters; create picks the record class from the first digit,
 * and decoding then yields either fields with status 0 or no fields with a negative status. The
 * helpers run the coding direction with the inverse exponent, so that fresh texts can be decoded
 * by the code under test.
 */
#include "foundation/io/EncryptedData.h"
#include "foundation/io/SystemConstants.h"

#include <gtest/gtest.h>

namespace {

// The inverse exponents of the system's pairs, kept only here: they prove the
// pairs work and let the tests code fresh key texts.
const char* const detailKeyEncryptExponent = "4310243341";
const char* const checksumDecryptExponent = "25030449820167351949";

// Appends the two check characters calcChecksum computes over the whole body, form digit included.
// Returns a null string when the first one comes back as NUL, so callers must test for that.
QString withCheck(const QString& body)
{
    QChar first, second;
    EXPECT_EQ(EncryptedData::calcChecksum(body, first, second, int(body.size())), 0);
    return first.isNull() ? QString() : body + first + second;
}

// A form-6 key text for a seed, coded the way the default texts were.
QString keyTextFor(uint32_t seed)
{
    const EncryptedData::Key encrypt(detailKeyEncryptExponent, SystemConstants::detailKeyModulus);
    MpInt plain, coded;
    mp_set_u32(plain, seed);
    // The offset goes on before the power is taken, the reverse of decoding, which takes the power
    // and then subtracts it. Seed 0 is thus coded from 5.
    EXPECT_EQ(mp_add_d(plain, SystemConstants::packetOffset, plain), MP_OKAY);
    EXPECT_EQ(encrypt.apply(plain, coded), 0);
    Base32 packet;
    packet.fromMp(coded);
    // The value 6 is written '8'. Padding the packet to 7 digits keeps the text at 1 + 7 + 2 = 10
    // characters even when the coded number is small.
    return withCheck(QLatin1Char(Base32::convertVal2Char(6)) + packet.toString(7));
}

QString decimal(const mp_int* value)
{
    // Room enough for a 128-bit value, which has at most 39 decimal digits, with its sign and
    // terminator.
    char buffer[64];
    EXPECT_EQ(mp_to_radix(value, buffer, sizeof buffer, nullptr, 10), MP_OKAY);
    return QString::fromLatin1(buffer);
}

// Two fields of 8 and 4 bits, to see which end each field takes.
class TwoFields : public EncryptedData
{
public:
    TwoFields() : EncryptedData(9, false, QString()) {}
    int getPacketCount() const override { return 1; }
    // Three digits hold 15 bits while the fields use 12, which leaves spare high bits for the
    // unpack test.
    int getPacketSize() const override { return 3; }
    unsigned fieldCount() const override { return 2; }
    int fieldBits(unsigned index) const override { return index == 0 ? 8 : 4; }
};

} // namespace

// The literals repeat the header's values, so an edit there alone fails here.
TEST(EncryptedData, KeyConstantsAreFrozen)
{
    EXPECT_STREQ(SystemConstants::detailKeyExponent, "3127984597");
    EXPECT_STREQ(SystemConstants::detailKeyModulus, "6808018999");
    EXPECT_STREQ(SystemConstants::checksumExponent, "24655187691692545621");
    EXPECT_STREQ(SystemConstants::checksumModulus, "27330211491832042841");
    EXPECT_STREQ(SystemConstants::debugExponent, "26689705245714720643");
    EXPECT_STREQ(SystemConstants::debugModulus, "42860055523593597073");
    EXPECT_EQ(SystemConstants::packetOffset, 5);
}

TEST(EncryptedData, DefaultKeyTextsDecodeToTheirSeeds)
{
    struct Case
    {
        const char* text;
        uint32_t seed;
    };
    const Case cases[] = {
        {"85DEKHMM58", 0x2626B9EEu},
        {"84GUEVK95H", 0xB965FC19u},
        {"849WH56N4P", 0x2B28BE87u},
        {"87CAUM7J4Z", 0x08D57836u},
    };
    // Must stay in the same order as cases, because the loop compares the two tables by index.
    const Case constants[] = {
        {SystemConstants::defaultBoardKey, SystemConstants::defaultBoardSeed},
        {SystemConstants::defaultCarvingKey, SystemConstants::defaultCarvingSeed},
        {SystemConstants::defaultPatternHeaderKey, SystemConstants::defaultPatternHeaderSeed},
        {SystemConstants::defaultPatternDetailKey, SystemConstants::defaultPatternDetailSeed},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_STREQ(constants[i].text, c.text);
        EXPECT_EQ(constants[i].seed, c.seed);

        std::unique_ptr<EncryptedData> record = EncryptedData::create(QLatin1String(c.text));
        ASSERT_TRUE(record) << c.text;
        EXPECT_TRUE(dynamic_cast<DetailKey*>(record.get())) << c.text;
        // No decrypt call comes first: reading a field of a record fresh from create must already
        // give the decoded value.
        EXPECT_EQ(record->getFieldUint(0), c.seed) << c.text;
        EXPECT_EQ(record->status(), 0) << c.text;
        EXPECT_EQ(record->form(), 6) << c.text;
        EXPECT_EQ(record->getFieldCount(), 1u) << c.text;
        EXPECT_TRUE(record->getField32(0) == Base32(c.seed)) << c.text;

        uint32_t seed = 0;
        // The shortcut has to agree with the record's own field.
        EXPECT_TRUE(DetailKey::seedOf(QLatin1String(c.text), seed)) << c.text;
        EXPECT_EQ(seed, c.seed) << c.text;
    }
}

TEST(EncryptedData, KeyTextsOfEdgeSeedsRoundTrip)
{
    // The largest seed becomes 4294967295 + 5 = 4294967300, still below the modulus 6808018999. A
    // plain value at or above the modulus would come back reduced and not round-trip.
    for (uint32_t seed : {0u, 1u, 0xFFFFFFFFu, 0x80000000u}) {
        const QString text = keyTextFor(seed);
        if (text.isNull())
            continue;  // a one-digit check sum cannot be written
        ASSERT_EQ(text.size(), 10);
        // Starts at 1 so that the case of seed 0 shows the result was really written.
        uint32_t decoded = 1;
        EXPECT_TRUE(DetailKey::seedOf(text, decoded)) << text.toStdString();
        EXPECT_EQ(decoded, seed) << text.toStdString();
    }
}

TEST(EncryptedData, ChecksumPairIsAWorkingPair)
{
    const EncryptedData::Key encrypt(SystemConstants::checksumExponent, SystemConstants::checksumModulus);
    const EncryptedData::Key decrypt(checksumDecryptExponent, SystemConstants::checksumModulus);
    MpInt x, coded, back;
    // Has to be smaller than the modulus, as the powers are taken modulo it and only the remainder
    // comes back.
    ASSERT_EQ(mp_read_radix(x, "12345678901234567890", 10), MP_OKAY);
    EXPECT_EQ(encrypt.apply(x, coded), 0);
    // Rules out a pair that passes the round trip merely by leaving the number unchanged.
    EXPECT_NE(mp_cmp(coded, x), MP_EQ);
    EXPECT_EQ(decrypt.apply(coded, back), 0);
    EXPECT_EQ(mp_cmp(back, x), MP_EQ);
    Checksum checksum(QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    ASSERT_TRUE(checksum.getEncryptKey());
    EXPECT_EQ(mp_cmp(checksum.getEncryptKey()->exponent(), encrypt.exponent()), MP_EQ);
}

TEST(EncryptedData, ChangedCharacterFailsTheCheck)
{
    const QString good = QLatin1String(SystemConstants::defaultBoardKey);
    ASSERT_EQ(EncryptedData::verifyChecksum(good), 0);
    // Covers the form digit and the seven packet digits; the two check characters stay as they
    // are. With 31 other digits at each position, 8 * 31 = 248 altered texts must fail.
    for (int pos = 0; pos < 8; ++pos) {
        for (int v = 0; v < 32; ++v) {
            QString text = good;
            text[pos] = QLatin1Char(Base32::convertVal2Char(v));
            if (text == good)
                continue;
            EXPECT_EQ(EncryptedData::verifyChecksum(text), -14) << text.toStdString();
        }
    }
}

TEST(EncryptedData, DecodingStatuses)
{
    QString changed = QLatin1String(SystemConstants::defaultCarvingKey);
    // Picks a letter that differs from the present one, so the text is certain to change whatever
    // the default key is.
    changed[3] = changed[3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    struct Case
    {
        const char* name;
        QString text;
        int status;
        int form;
    };
    // The check is judged before the length: both 11-character texts are too long, but the one
    // with bad check characters gives -14 and the one with good ones -10. The form is known only
    // once the check and the digits pass, so length and missing-key failures still report 6 or 5,
    // the others -1.
    const Case cases[] = {
        {"valid key", SystemConstants::defaultCarvingKey, 0, 6},
        {"changed character", changed, -14, -1},
        {"11 characters, valid check", QStringLiteral("8ABCDEFGH54"), -10, 6},
        {"9 characters, valid check", withCheck(QStringLiteral("8ABCDEF")), -10, 6},
        {"check character not a digit", QStringLiteral("85DEKHMM5-"), -14, -1},
        {"one-digit check sum, NUL in the text", QStringLiteral("822222222") + QChar(0) + QLatin1Char('8'), -14, -1},
        {"body character not a digit", QStringLiteral("85DE-HMM58"), -15, -1},
        {"checksum form has no decrypt key", QStringLiteral("7AAAAAAAAAAAAAAAAAAAAAAAAAA8P"), -25, 5},
    };
    for (const Case& c : cases) {
        std::unique_ptr<EncryptedData> record = EncryptedData::create(c.text);
        ASSERT_TRUE(record) << c.name;
        EXPECT_EQ(record->decrypt(), c.status) << c.name;
        EXPECT_EQ(record->status(), c.status) << c.name;
        EXPECT_EQ(record->form(), c.form) << c.name;
        EXPECT_EQ(record->isDecoded(), c.status == 0) << c.name;
        // Getters on a failed record answer with zero or a null value instead of failing, so a
        // field of 0 proves nothing without the status.
        if (c.status != 0) {
            EXPECT_EQ(record->getFieldCount(), 0u) << c.name;
            EXPECT_EQ(record->getFieldUint(0), 0u) << c.name;
            EXPECT_FALSE(record->getField32(0).isValid()) << c.name;
        }
    }
}

TEST(EncryptedData, CreateDispatchesOnTheFirstDigit)
{
    EXPECT_FALSE(EncryptedData::create(QString()));
    EXPECT_FALSE(EncryptedData::create(QStringLiteral("")));
    EXPECT_FALSE(EncryptedData::create(QStringLiteral("-5DEKHMM58")));
    // '2' is a valid digit, but its value 0 is a form with no record class.
    EXPECT_FALSE(EncryptedData::create(QStringLiteral("25DEKHMM58")));
    // Only the first digit matters to create; the rest of the text is far too short to decode, yet
    // a record is returned.
    EXPECT_TRUE(dynamic_cast<Checksum*>(EncryptedData::create(QStringLiteral("7x")).get()));
    EXPECT_TRUE(dynamic_cast<DetailKey*>(EncryptedData::create(QStringLiteral("8x")).get()));

    // seedOf wants a text whose first digit says form 6; one that then fails
    // to decode (bad check characters, wrong length) carries no field, so
    // its seed is 0. Any other first digit is refused.
    uint32_t seed = 7;
    EXPECT_FALSE(DetailKey::seedOf(QString(), seed));
    EXPECT_FALSE(DetailKey::seedOf(QStringLiteral("7AAAAAAAAAAAAAAAAAAAAAAAAAA8P"), seed));
    // Still the 7 set above: a refused text leaves the caller's variable untouched.
    EXPECT_EQ(seed, 7u);
    EXPECT_TRUE(DetailKey::seedOf(QStringLiteral("85DEKHMM59"), seed));
    EXPECT_EQ(seed, 0u);
    seed = 7;
    EXPECT_TRUE(DetailKey::seedOf(QStringLiteral("8ABCDEFGH54"), seed));
    EXPECT_EQ(seed, 0u);
}

TEST(EncryptedData, UnpackGivesFieldZeroTheHighBits)
{
    TwoFields record;
    MpInt value;
    // The low 12 bits of 0x7ABC are 0xABC; the last field takes the lowest four, 0xC, and the
    // first the eight above, 0xAB.
    mp_set_u32(value, 0x7ABCu);  // bits above the first field are dropped
    EXPECT_EQ(record.unpack(value), 0);
    ASSERT_EQ(record.getFieldCount(), 2u);
    EXPECT_EQ(record.getFieldUint(0), 0xABu);
    EXPECT_EQ(record.getFieldUint(1), 0xCu);
    // TwoFields names no fields, so the default name built from the index appears.
    EXPECT_EQ(record.getFieldName(1), QStringLiteral("field[1]"));
    ASSERT_EQ(mp_neg(value, value), MP_OKAY);
    // The same value negated: a negative number has no field bits to hand out and is refused.
    EXPECT_EQ(record.unpack(value), -15);
}

TEST(EncryptedData, FieldsAppendedByTheCreator)
{
    DetailKey key(0x10u);
    EXPECT_EQ(key.form(), 6);
    EXPECT_EQ(key.printDecrypted(), QStringLiteral("Encrypted Data {\n\tform=6\n\terr=0\n\tkey (32 bits)=16\n}\n"));

    // Fields can be added beyond the two that fieldCount declares, since getFieldCount reports
    // those actually held. 255 is appended first, and prependField then puts a zero field before
    // it, moving it to index 1; 32 follows at index 2.
    TwoFields record;
    EXPECT_EQ(record.appendFieldRadix(QStringLiteral("ff"), 16), 0);
    record.prependField();
    EXPECT_EQ(record.appendField32(Base32(QStringLiteral("32"))), 0);
    // The bad number sets the status but still takes a place as a zero field, so the indexes of
    // later fields would not shift.
    EXPECT_EQ(record.appendFieldRadix(QStringLiteral("12x"), 10), -15);
    ASSERT_EQ(record.getFieldCount(), 4u);
    EXPECT_EQ(record.getFieldUint(0), 0u);
    EXPECT_EQ(record.getFieldUint(1), 255u);
    EXPECT_EQ(record.getFieldUint(2), 32u);
    EXPECT_EQ(record.getFieldUint(3), 0u);
    EXPECT_EQ(record.status(), -15);
}

TEST(EncryptedData, CopyTakesFieldsOnlyFromAGoodRecord)
{
    const DetailKey copied(DetailKey(0x1234u));
    // The copy under test is made here; the declaration above builds its object in place without
    // calling the copy constructor.
    EXPECT_EQ(DetailKey(copied).getFieldUint(0), 0x1234u);

    // Given as form 6, but the last check character is wrong, so decoding resets the form to -1
    // and the copy takes over that form and the status.
    DetailKey bad(6, QStringLiteral("85DEKHMM59"));
    bad.doDecrypt();
    DetailKey badCopy(bad);
    EXPECT_EQ(badCopy.status(), -14);
    EXPECT_EQ(badCopy.form(), -1);
    EXPECT_EQ(badCopy.getFieldCount(), 0u);
}

TEST(EncryptedData, DecimalDebugDecryption)
{
    EXPECT_EQ(EncryptedData::decryptDecimal(QStringLiteral("2652423843993382956")), QStringLiteral("12345"));
    EXPECT_TRUE(EncryptedData::decryptDecimal(QString()).isNull());
    EXPECT_TRUE(EncryptedData::decryptDecimal(QStringLiteral("12a")).isNull());
    // libtommath reads a leading minus sign as part of a number, so a negative text needs its own
    // refusal.
    EXPECT_TRUE(EncryptedData::decryptDecimal(QStringLiteral("-12")).isNull());
}

// The checksum text is the digest's own 128-bit value in Base32, so every
// digest has its own text.
TEST(Checksum, TextIsTheDigestValue)
{
    struct Case
    {
        const char* digest;
        QString text;  // null: no checksum text
    };
    // The first two digests differ in the last bit alone: their low five bits are 26 and 27,
    // written 'U' and 'V'. Their top three bits are zero, so the text has 25 digits, not 26. Hex
    // letters may be of either case. An all-zero digest is a real value with the text "2", whereas
    // an empty, 31-digit or non-hex one gives null.
    const Case cases[] = {
        {"1e83c928a7e7c0a6288cdd182e2200fa", "YJH6LKBZ9S4M4K58X52R4629U"},
        {"1e83c928a7e7c0a6288cdd182e2200fb", "YJH6LKBZ9S4M4K58X52R4629V"},
        {"D41D8CD98F00B204E9800998ECF8427E", "8N5Q8FM5S2QA4GM22BM5QHJJMY"},
        {"ffffffffffffffffffffffffffffffff", "9ZZZZZZZZZZZZZZZZZZZZZZZZZ"},
        {"00000000000000000000000000000000", "2"},
        {"", QString()},
        {"1e83c928a7e7c0a6288cdd182e2200f", QString()},
        {"1e83c928a7e7c0a6288cdd182e2200fg", QString()},
    };
    for (const Case& c : cases) {
        const QString text = Checksum::textOf(QLatin1String(c.digest));
        EXPECT_EQ(text, c.text) << c.digest;
        // Needed beside the comparison above, which would accept an empty text where a null one is
        // expected.
        EXPECT_EQ(text.isNull(), c.text.isNull()) << c.digest;
    }
    EXPECT_TRUE(Checksum::textOf(QString()).isNull());

    Checksum checksum(QStringLiteral("1e83c928a7e7c0a6288cdd182e2200fa"));
    EXPECT_EQ(checksum.form(), 5);
    EXPECT_EQ(checksum.getFieldName(0), QStringLiteral("checksum"));
    EXPECT_EQ(checksum.fieldBits(0), 128);
    // Field 0 holds the whole digest read as one 128-bit number, first hex digit most significant.
    EXPECT_EQ(decimal(checksum.getField(0)), QStringLiteral("40561110747436541426722210345046376698"));
}
