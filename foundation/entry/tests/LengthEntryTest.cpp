#include "foundation/entry/FractionValidator.h"
#include "foundation/entry/LengthEntry.h"

#include "tests/common/TestUtil.h"
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// Feeds keys ('\b' is backspace) and returns the results, one digit each.
std::string type(lenEntry_t* e, const char* keys)
{
    std::string results;
    for (const char* k = keys; *k; ++k)
        results += char('0' + len_process(e, *k));
    return results;
}

struct EntryCase
{
    const char* keys;
    const char* text;
    float value;
    bool complete;
    int maxWhole = 999;
    unsigned negatives = 1;
    const char* results = nullptr; // expected per-key results; null: all 0
};

} // namespace

TEST(LengthEntry, NewRecordReadsZero)
{
    lenEntry_t e;
    len_init(&e, 999, 99, 3, 1);
    EXPECT_STREQ(len_str(&e), "0");
    EXPECT_EQ(len_float(&e), 0.0f);
    EXPECT_EQ(len_isValid(&e), 1);
}

TEST(LengthEntry, TypedTextsAndTheirValues)
{
    const EntryCase cases[] = {
        {"1 3/8", "1 3/8", 1.375f, true},
        {"3/4", "3/4", 0.75f, true},
        {"3/", "3/", 0.0f, false},
        {"3 5", "3 5", 3.0f, false},
        {"3 ", "3 ", 3.0f, true},
        {"3.", "3.", 3.0f, true},
        // A second fraction bar makes a mixed number.
        {"3/4/8", "3 4/8", 3.5f, true},
        {"3/4/8/", "3 4/8", 3.5f, true, 999, 1, "000001"},
        {"1.3/8", "1 3/8", 1.375f, true},
        // A fourth decimal, a third fraction digit and a whole number over
        // its limit are dropped without a refusal.
        {"2.1254", "2.125", 2.125f, true},
        {"1 100", "1 10", 1.0f, false},
        {"1000", "100", 100.0f, true},
        {"0.5", ".5", 0.5f, true},
        {"05", "5", 5.0f, true},
        {"00", "0", 0.0f, true},
        {"-2 1/2", "-2 1/2", -2.5f, true},
        // Without negatives a leading minus opens the numerator.
        {"-", " ", 0.0f, true, 999, 0},
        // A fresh numerator or denominator takes no leading zero; an ignored
        // key leaves nothing behind; an unknown key after a digit is refused.
        {"3 0", "3 ", 3.0f, true},
        {"3/0", "3/", 0.0f, false},
        {"3 x", "3 ", 3.0f, true},
        {"3x", "3", 3.0f, true, 999, 1, "01"},
        // A numerator made from decimals keeps all its digits.
        {"1.125/8", "1 125/8", 16.625f, true},
        // A minus after the whole number separates it from the fraction.
        {"3-1/2", "3 1/2", 3.5f, true},
        {"5", "", 0.0f, true, 0},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.keys);
        lenEntry_t e;
        len_init(&e, c.maxWhole, 99, 3, c.negatives);
        const std::string results = type(&e, c.keys);
        EXPECT_EQ(results, c.results ? std::string(c.results) : std::string(std::strlen(c.keys), '0'));
        EXPECT_STREQ(len_str(&e), c.text);
        EXPECT_EQ(len_float(&e), c.value);
        EXPECT_EQ(len_isValid(&e), c.complete ? 1 : 0);
    }
}

TEST(LengthEntry, LoneMinusIsNegativeZero)
{
    lenEntry_t e;
    len_init(&e, 999, 99, 3, 1);
    EXPECT_EQ(type(&e, "-"), "0");
    EXPECT_STREQ(len_str(&e), "-");
    EXPECT_EQ(len_isValid(&e), 1);
    EXPECT_TRUE(std::signbit(len_float(&e)));
}

TEST(LengthEntry, BackspaceTakesBackExactlyTheLastKey)
{
    lenEntry_t e;
    len_init(&e, 999, 99, 3, 1);
    type(&e, "3 4/8");
    const char* const steps[] = {"3 4/", "3 4", "3 ", "3"};
    for (const char* want : steps) {
        EXPECT_EQ(len_process(&e, '\b'), 0);
        EXPECT_STREQ(len_str(&e), want);
    }
    EXPECT_EQ(len_float(&e), 3.0f);
    EXPECT_EQ(e.mode, 0);

    // The separator of a second fraction bar turns back into the bar.
    len_init(&e, 999, 99, 3, 1);
    type(&e, "3/4/\b");
    EXPECT_STREQ(len_str(&e), "3/4");
    EXPECT_EQ(e.numerator, 3);
    EXPECT_EQ(e.denominator, 4);
    EXPECT_EQ(e.whole, 0);

    // A bar typed after decimals turns back into the point.
    len_init(&e, 999, 99, 3, 1);
    type(&e, "1.5/\b");
    EXPECT_STREQ(len_str(&e), "1.5");
    EXPECT_EQ(e.numerator, 5);
    EXPECT_EQ(e.denominator, 10);
    EXPECT_EQ(len_float(&e), 1.5f);

    // A plain bar moves the numerator back into the whole number.
    len_init(&e, 999, 99, 3, 1);
    type(&e, "3/\b");
    EXPECT_STREQ(len_str(&e), "3");
    EXPECT_EQ(e.whole, 3);
    EXPECT_EQ(e.numerator, 0);
}

TEST(LengthEntry, BackspaceOnOneCharacterStartsAfresh)
{
    // After a lone "-" or "." is taken back the record matches its text "0"
    // again, so the next keys mean what they say.
    lenEntry_t e;
    len_init(&e, 999, 99, 3, 1);
    type(&e, "-\b");
    EXPECT_STREQ(len_str(&e), "0");
    EXPECT_FALSE(std::signbit(len_float(&e)));
    type(&e, ".\b5");
    EXPECT_STREQ(len_str(&e), "5");
    EXPECT_EQ(len_float(&e), 5.0f);
}

TEST(LengthEntry, LargeLimitsDoNotWrap)
{
    // 300000000 × 10 does not fit 32 bits: the digit must be dropped, not
    // wrap to a negative number that passes the limit.
    lenEntry_t e;
    len_init(&e, 300000000, 99, 3, 1);
    EXPECT_EQ(type(&e, "3000000000"), "0000000000");
    EXPECT_STREQ(len_str(&e), "300000000");
    EXPECT_EQ(e.whole, 300000000);

    len_init(&e, INT_MAX, 99, 3, 1);
    type(&e, "21474836479");
    EXPECT_STREQ(len_str(&e), "2147483647");
}

TEST(LengthEntry, TextStopsAtTwentyCharacters)
{
    lenEntry_t e;
    len_init(&e, INT_MAX, INT_MAX, 3, 1);
    const char* keys = "-2147483647 2147483647/2";
    const std::string results = type(&e, keys);
    EXPECT_EQ(e.length, LEN_MAX_TEXT);
    EXPECT_STREQ(len_str(&e), "-2147483647 21474836");
    // Every key past the twentieth character is refused.
    EXPECT_EQ(results.substr(0, 20), std::string(20, '0'));
    EXPECT_EQ(results.substr(20), std::string(std::strlen(keys) - 20, '1'));
}

TEST(FractionValidator, AcceptsOnlyTextsTheEntryRebuilds)
{
    struct Case
    {
        const char* text;
        QValidator::State state;
        float value;
    };
    const Case cases[] = {
        {"999", QValidator::Acceptable, 999},
        {"1000", QValidator::Invalid, 0},
        {"-1", QValidator::Acceptable, -1},
        {"1.234", QValidator::Acceptable, 1.234f},
        {"1.2345", QValidator::Invalid, 0},
        {"0.5", QValidator::Acceptable, 0.5f},
        {".5", QValidator::Acceptable, 0.5f},
        {"1 3/8", QValidator::Acceptable, 1.375f},
        {"5/16", QValidator::Acceptable, 0.3125f},
        {"3/100", QValidator::Invalid, 0},
        {"1-1/2", QValidator::Invalid, 0},
        {"3/4/8", QValidator::Invalid, 0},
        {"1 3/", QValidator::Intermediate, 1},
        {"", QValidator::Acceptable, 0},
        {"1 ", QValidator::Acceptable, 1},
        {"1.", QValidator::Acceptable, 1},
        {"1\b", QValidator::Invalid, 0},
        {"Width2", QValidator::Invalid, 0},
    };
    FractionValidator v;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        lenEntry_t e;
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(v.validate(text, &e), c.state);
        if (c.state != QValidator::Invalid) {
            EXPECT_EQ(v.numberValue(text), c.value);
        }
    }
}

TEST(FractionValidator, LimitsIntegersAndVariableNames)
{
    FractionValidator v;
    int pos = 0;
    auto check = [&](const char* text) {
        QString t = QString::fromLatin1(text);
        return v.validate(t, pos);
    };
    v.setMinLimit(0);
    EXPECT_EQ(check("-1"), QValidator::Invalid);
    v.setMaxLimit(24);
    EXPECT_EQ(check("24"), QValidator::Acceptable);
    EXPECT_EQ(check("25"), QValidator::Invalid);
    v.setMaxLimit(1e12); // kept within the entry's 32-bit whole part
    EXPECT_EQ(check("2147483647"), QValidator::Acceptable);

    v.setIntOnly(true);
    EXPECT_EQ(check("25"), QValidator::Acceptable);
    EXPECT_EQ(check("2.5"), QValidator::Invalid);
    EXPECT_EQ(check("2 1/2"), QValidator::Invalid);
    v.setIntOnly(false);

    v.setAllowVars(true);
    EXPECT_EQ(check("Width2"), QValidator::Acceptable);
    EXPECT_EQ(check("d_1"), QValidator::Acceptable);
    EXPECT_EQ(check("2Width"), QValidator::Invalid);
    EXPECT_EQ(check("_w"), QValidator::Invalid);
    EXPECT_TRUE(FractionValidator::validName(QStringLiteral("a")));
    EXPECT_FALSE(FractionValidator::validName(QStringLiteral("a-b")));
}
