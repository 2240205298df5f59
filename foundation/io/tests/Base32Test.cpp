/*
 * Pins down how Base32 values are parsed, printed, converted and compared, mainly through tables
 * of inputs with their expected texts. Status 0 means success and -15 a refused or null value. A
 * refusal must leave a null text, which keeps bad input distinct from the number zero, whose text
 * is "2".
 */
#include "foundation/io/Base32.h"
#include "foundation/io/MpInt.h"

#include <QUuid>
#include <gtest/gtest.h>

TEST(Base32, AlphabetIsFrozen)
{
    QString alphabet;
    for (int v = 0; v < 32; ++v) {
        alphabet += QLatin1Char(Base32::convertVal2Char(v));
        EXPECT_EQ(Base32::convertChar2Val(Base32::convertVal2Char(v)), v);
    }
    EXPECT_EQ(alphabet, QStringLiteral("23456789ABCDEFGHJKLMNPQRSTUVWXYZ"));
    // Values outside 0 to 31 give '-', which itself reads back as -1, so it cannot pass for a
    // digit.
    EXPECT_EQ(Base32::convertVal2Char(32), '-');
    EXPECT_EQ(Base32::convertVal2Char(-1), '-');
    EXPECT_EQ(Base32::convertChar2Val('z'), 31);
    for (char c : {'0', '1', 'I', 'O', '-', ' '})
        EXPECT_EQ(Base32::convertChar2Val(c), -1) << c;
}

TEST(Base32, FromStringStoresCanonicalUpperCaseOrNull)
{
    struct Case
    {
        QString input;
        QString text;  // null when refused
        int status;
    };
    // '2' is the zero digit, so leading ones are dropped: "222AB" becomes "AB", while "222" keeps
    // one digit to stay a number.
    const Case cases[] = {
        {"ab9z", "AB9Z", 0},
        {"222AB", "AB", 0},
        {"222", "2", 0},
        {"A-B", QString(), -15},
        {"A0", QString(), -15},
        {"IO", QString(), -15},
        {QString::fromUtf8("A\u00e9"), QString(), -15},
        {"", QString(), -15},
        {QString(), QString(), -15},
    };
    for (const Case& c : cases) {
        Base32 b;
        EXPECT_EQ(b.fromString(c.input), c.status) << c.input.toStdString();
        EXPECT_EQ(b.text(), c.text) << c.input.toStdString();
        // Checked apart from the text, because Qt compares a null QString equal to an empty one.
        EXPECT_EQ(b.text().isNull(), c.text.isNull()) << c.input.toStdString();
        EXPECT_EQ(b.isValid(), c.status == 0) << c.input.toStdString();
    }
}

TEST(Base32, NumbersAndWidths)
{
    struct Case
    {
        unsigned value;
        const char* text;
        int width;
        const char* padded;
    };
    // 32 is 1 * 32 + 0, hence "32". 0xFFFFFFFF needs seven digits: six Z hold 30 bits and the top
    // two bits, 3, give '5'; width 9 adds two zero digits in front.
    const Case cases[] = {
        {0, "2", 4, "2222"},
        {31, "Z", 1, "Z"},
        {32, "32", 0, "32"},
        {0xFFFFFFFFu, "5ZZZZZZ", 9, "225ZZZZZZ"},
    };
    for (const Case& c : cases) {
        const Base32 b(c.value);
        EXPECT_EQ(b.text(), QLatin1String(c.text)) << c.value;
        EXPECT_EQ(b.toString(c.width), QLatin1String(c.padded)) << c.value;
        unsigned back = 1;
        EXPECT_EQ(b.toUInt(&back), 0);
        EXPECT_EQ(back, c.value);
    }
    // toUInt keeps the low 32 bits of a wider value (2^32 + 5).
    unsigned low = 0;
    // '6' stands for 4, and 4 * 32^6 = 2^32; the final '7' stands for 5.
    EXPECT_EQ(Base32(QStringLiteral("6222227")).toUInt(&low), 0);
    EXPECT_EQ(low, 5u);

    EXPECT_TRUE(Base32().toString(4).isNull());
    MpInt value;
    EXPECT_EQ(Base32().toMp(value), -15);
    EXPECT_EQ(Base32::null.toUInt(&low), -15);
}

TEST(Base32, FromMpRefusesNegativeValues)
{
    MpInt value;
    mp_set_u32(value, 7);
    Base32 b;
    EXPECT_EQ(b.fromMp(value), 0);
    EXPECT_EQ(b.text(), QStringLiteral("9"));
    ASSERT_EQ(mp_neg(value, value), MP_OKAY);
    // b held "9" until here, so the failed call must also clear the earlier value.
    EXPECT_EQ(b.fromMp(value), -15);
    EXPECT_TRUE(b.text().isNull());
}

TEST(Base32, EqualityComparesValues)
{
    EXPECT_TRUE(Base32(QStringLiteral("22AB")) == Base32(QStringLiteral("ab")));
    EXPECT_TRUE(Base32(0u) == Base32(QStringLiteral("222")));
    EXPECT_FALSE(Base32(QStringLiteral("A")) == Base32(QStringLiteral("B")));
    // A null value equals nothing, not even another null one.
    EXPECT_FALSE(Base32() == Base32());
    EXPECT_FALSE(Base32() == Base32(0u));
    EXPECT_TRUE(Base32(QStringLiteral("A")) != Base32());
}

TEST(Base32, UuidsAreTheir128BitValue)
{
    EXPECT_EQ(Base32(QUuid(QStringLiteral("{00000000-0000-0000-0000-000000000020}"))).text(), QStringLiteral("32"));
    // 25 digits carry 125 bits; the remaining three bits are 7, written '9'.
    EXPECT_EQ(Base32(QUuid(QStringLiteral("{ffffffff-ffff-ffff-ffff-ffffffffffff}"))).text(),
              QStringLiteral("9ZZZZZZZZZZZZZZZZZZZZZZZZZ"));

    const Base32 a = Base32::createUuid();
    const Base32 b = Base32::createUuid();
    EXPECT_TRUE(a.isValid());
    // Leading zero digits are dropped, so a UUID's text may be shorter than 26.
    EXPECT_LE(a.text().size(), 26);
    EXPECT_FALSE(a == b);
}
