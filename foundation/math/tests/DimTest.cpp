/*
 * Pins down a number type that compares with a tolerance of about 0.01, along with its arithmetic,
 * its use in flagged pairs and its stored form. Saving writes decimal text behind a marker, while
 * loading also accepts an older form made of a divisor and an integer. The storage tests run
 * through an in-memory buffer, so they can compare or supply exact bytes.
 */
#include "foundation/math/Dim.h"
#include "foundation/io/Fio.h"
#include "tests/common/TestUtil.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <limits>

using testutil::hex;
using testutil::toHex;

TEST(Dim, ComparesWithinTolerance)
{
    struct Case { double a, b; bool eq, lt, le, gt, ge; };
    // Less and greater need a gap beyond the tolerance, so exactly one of lt, eq and gt holds in
    // each row. Such equality does not chain: 3.000 equals 3.008 and 3.008 equals 3.016, but 3.000
    // does not equal 3.016.
    const Case cases[] = {
        {3.0, 3.005, true, false, true, false, true},
        {3.0, 3.02, false, true, true, false, false},
        {3.02, 3.0, false, false, false, true, true},
        {3.0, 3.0099, true, false, true, false, true},
        {-1.0, -1.011, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        Dim a(c.a), b(c.b);
        EXPECT_EQ(a == b, c.eq) << c.a << " " << c.b;
        EXPECT_EQ(a != b, !c.eq);
        EXPECT_EQ(a < b, c.lt);
        EXPECT_EQ(a <= b, c.le);
        EXPECT_EQ(a > b, c.gt);
        EXPECT_EQ(a >= b, c.ge);
        EXPECT_EQ(a == c.b, c.eq); // against a double
        // A plain number on the left goes through the tolerance too.
        EXPECT_EQ(c.a == b, c.eq);
        EXPECT_EQ(c.a != b, !c.eq);
        EXPECT_EQ(c.a < b, c.lt);
        EXPECT_EQ(c.a <= b, c.le);
        EXPECT_EQ(c.a > b, c.gt);
        EXPECT_EQ(c.a >= b, c.ge);
    }
    // As plain doubles 3.005 > 3.0 is true; a false result shows that a literal on the left does
    // not bypass the tolerance. Integer literals are held to the same rule.
    EXPECT_FALSE(3.005 > Dim(3.0));
    EXPECT_FALSE(3 < Dim(3.004));
    EXPECT_TRUE(Dim(2) == 2);
    EXPECT_TRUE(2 <= Dim(1.995));
    EXPECT_FALSE(2.0 != Dim(2.004));
    EXPECT_TRUE(3.0 >= Dim(3.009));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A tolerance test phrased as "not further apart than" would call two NaNs equal, because
    // comparisons with NaN are false.
    EXPECT_FALSE(Dim(nan) == Dim(nan));
}

TEST(Dim, TruthStepAndArithmetic)
{
    // Truth goes by magnitude with the limit included: 0.004 counts as zero, while 0.01 and -0.02
    // do not.
    EXPECT_FALSE(Dim(0.004).toBool());
    EXPECT_TRUE(Dim(0.01).toBool());
    EXPECT_TRUE(Dim(-0.02).toBool());
    EXPECT_TRUE(Dim(0.0) || Dim(0.5));
    EXPECT_FALSE(Dim(0.0) || Dim(0.001));
    // next() steps by 0.01, the same size as the tolerance.
    EXPECT_DOUBLE_EQ(Dim(2.5).next().value(), 2.51);
    EXPECT_DOUBLE_EQ(Dim(0.0).next().value(), 0.01);
    EXPECT_DOUBLE_EQ((Dim(1.5) * Dim(2.0)).value(), 3.0);
    EXPECT_DOUBLE_EQ((Dim(3.0) / 2).value(), 1.5);
    EXPECT_DOUBLE_EQ((Dim(3.0) - 1).value(), 2.0);
    // The operand order must survive with the plain number on the left: 1 - 3 is -2, not 2.
    EXPECT_DOUBLE_EQ((1 - Dim(3.0)).value(), -2.0);
    EXPECT_DOUBLE_EQ((Dim(3.0) + 1).value(), 4.0);
    EXPECT_DOUBLE_EQ((2 * Dim(1.25)).value(), 2.5);
    EXPECT_DOUBLE_EQ(abs(Dim(-4.0)).value(), 4.0);
}

TEST(Dim, PairsCompareCoordinatesOnly)
{
    D<Dim> a(Dim(1), Dim(2), true);
    D<Dim> b(Dim(1.001), Dim(2), false);
    // x differs by 0.001, within the tolerance, and the flags differ without effect. After set()
    // the flags agree and y alone, 0.5 apart, makes the pairs unequal.
    EXPECT_TRUE(a == b);
    b.set(Dim(1), Dim(2.5), true);
    EXPECT_TRUE(a != b);
    D<Dim> none;
    EXPECT_FALSE(none.flag);
    EXPECT_EQ(none.x.value(), 0.0);
}

TEST(Dim, SavedAsMarkerAndDecimalText)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    Fio f(&buf, Fio::Write);
    ASSERT_TRUE(Dim(1.0 / 3.0).save(&f));
    f.close();
    // 00 0C is the length 12 of the text that follows, high byte first: "0." and ten decimals.
    EXPECT_EQ(toHex(bytes), toHex(hex("7F FF 00 0C") + QByteArray("0.3333333333")));

    QBuffer in(&bytes);
    Fio r(&in, Fio::Read);
    Dim d;
    ASSERT_TRUE(d.load(&r));
    // Ten decimals cut 1/3 short by about 3.3e-11, so the value returns only approximately.
    EXPECT_NEAR(d.value(), 1.0 / 3.0, 1e-10);
}

TEST(Dim, LoadsTheOlderFixedPointForm)
{
    struct Case { const char* bytes; bool ok; double value; const char* error; };
    // Two bytes of divisor precede a signed four-byte integer, both high byte first: 00 80 is 128
    // and 00 00 01 80 is 384. The last row ends after two of the integer's four bytes.
    const Case cases[] = {
        {"00 80 00 00 01 80", true, 3.0, nullptr},       // 384 / 128
        {"00 32 FF FF FF CE", true, -1.0, nullptr},      // -50 / 50
        {"00 00 00 00 00 05", false, 0.0, badMagic},     // divisor 0 is refused
        {"00 80 00 00", false, 0.0, "Premature end-of-file"}, // cut short
    };
    for (const Case& c : cases) {
        QByteArray bytes = hex(c.bytes);
        QBuffer buf(&bytes);
        Fio f(&buf, Fio::Read);
        // Starting from 9.0, which no row expects, shows that a successful load really sets the
        // value. After a failed load only the error text is checked, not what d holds.
        Dim d(9.0);
        EXPECT_EQ(d.load(&f), c.ok) << c.bytes;
        if (c.ok)
            EXPECT_DOUBLE_EQ(d.value(), c.value);
        else
            EXPECT_EQ(f.errorText(), QString::fromLatin1(c.error)) << c.bytes;
    }
}
