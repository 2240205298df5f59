#include "text/tool/TextSpacing.h"

#include <gtest/gtest.h>

namespace {

using Entries = QList<QPoint>;

QString show(const Entries& e)
{
    QStringList parts;
    for (const QPoint& p : e)
        parts << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    return parts.join(QLatin1Char(' '));
}

} // namespace

TEST(TextSpacing, TheVectorFollowsTextEdits)
{
    const struct
    {
        const char* before;
        const char* after;
        Entries spacing;
        const char* expected;
    } cases[] = {
        // Inserting in the middle copies the letter spacing found there.
        {"abc", "abXc", {{0, 0}, {3, 1}, {5, 2}}, "0,0 3,1 5,0 5,2"},
        {"abc", "aXYbc", {{0, 0}, {3, 1}, {5, 2}}, "0,0 3,0 3,0 3,1 5,2"},
        // At the very start the new entry is (0, 0).
        {"abc", "Xabc", {{0, 0}, {3, 1}, {5, 2}}, "0,0 0,0 3,1 5,2"},
        // Past the end of the vector: zeros are appended.
        {"abc", "abcd", {{0, 0}, {3, 1}, {5, 2}}, "0,0 3,1 5,2 0,0"},
        {"abc", "abcde", {{1, 0}}, "1,0 0,0 0,0"},
        // Deleting removes entries from the one after the first deleted
        // character.
        {"abcd", "abd", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, "0,0 1,0 2,0"},
        {"abcd", "ad", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, "0,0 1,0"},
        {"abcd", "bcd", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, "0,0 2,0 3,0"},
        // At or past the end of the vector only the last entry goes.
        {"abcd", "abc", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, "0,0 1,0 2,0"},
        {"abcdef", "abf", {{0, 0}, {1, 0}, {2, 0}}, "0,0 1,0"},
        {"ab", "a", {}, ""},
        // A change of equal length leaves it alone.
        {"abc", "abd", {{0, 0}, {1, 0}, {2, 0}}, "0,0 1,0 2,0"},
        // Line breaks count as characters.
        {"ab\ncd", "ab\nXcd", {{0, 0}, {1, 0}, {2, 5}, {3, 0}, {4, 0}}, "0,0 1,0 2,5 3,0 3,0 4,0"},
    };
    for (const auto& c : cases) {
        Entries e = c.spacing;
        TextSpacing::follow(e, QLatin1String(c.before), QLatin1String(c.after));
        EXPECT_EQ(show(e), QLatin1String(c.expected)) << c.before << " -> " << c.after;
    }
}

TEST(TextSpacing, ShownValuesAndRanges)
{
    const Entries e{{1, 2}, {1, 3}, {4, 3}};
    EXPECT_EQ(TextSpacing::shown(e, 0, 1, false), QStringLiteral("1"));
    EXPECT_EQ(TextSpacing::shown(e, 0, 2, false), QStringLiteral("---"));
    EXPECT_EQ(TextSpacing::shown(e, 0, 1, true), QStringLiteral("---"));
    EXPECT_EQ(TextSpacing::shown(e, 1, 2, true), QStringLiteral("3"));
    EXPECT_EQ(TextSpacing::shown(e, 2, 9, false), QStringLiteral("4")); // past the end: ignored
    EXPECT_TRUE(TextSpacing::shown(e, 3, 4, false).isNull());

    const struct
    {
        int size, start, end, wantStart, wantEnd;
    } ranges[] = {
        {5, 1, 2, 2, 2}, // one selected character shows the gap after it
        {5, 1, 4, 1, 3}, // several: up to the last one
        {5, 2, 2, 2, 2}, // a cursor
        {3, 2, 3, 2, 2}, // the selection reaches the end of the vector
    };
    for (const auto& r : ranges) {
        int s = r.start, e2 = r.end;
        TextSpacing::displayRange(r.size, &s, &e2);
        EXPECT_EQ(s, r.wantStart) << r.start << "," << r.end;
        EXPECT_EQ(e2, r.wantEnd) << r.start << "," << r.end;
    }
}

TEST(TextSpacing, TypedSpacingGoesToTheSelection)
{
    const struct
    {
        bool line;
        int start, end, length, value;
        const char* expected;
    } cases[] = {
        // Letter spacing: the whole text selected changes every entry from 0.
        {false, 0, 4, 4, 7, "7,0 7,0 7,0 7,0"},
        // A part: the gaps inside and after it.
        {false, 1, 3, 4, 7, "0,0 0,0 7,0 7,0"},
        // A cursor: the gap in front of it.
        {false, 2, 2, 4, 7, "0,0 0,0 7,0 0,0"},
        // A range past the vector changes what exists.
        {false, 2, 9, 9, -3, "0,0 0,0 0,0 -3,0"},
        // Line spacing: up to the selection's last character.
        {true, 1, 3, 4, 5, "0,0 0,5 0,5 0,0"},
        {true, 0, 4, 4, 5, "0,5 0,5 0,5 0,5"},
    };
    for (const auto& c : cases) {
        Entries e(4, QPoint(0, 0));
        if (c.line)
            TextSpacing::setLine(e, c.start, c.end, c.value);
        else
            TextSpacing::setLetter(e, c.start, c.end, c.length, c.value);
        EXPECT_EQ(show(e), QLatin1String(c.expected)) << c.start << "," << c.end;
    }
    const struct
    {
        const char* text;
        bool ok;
        int value;
    } typed[] = {{"", true, 0},      {"0", true, 0},    {"100", true, 100}, {"-100", true, -100},
                 {"101", false, 0},  {"-101", false, 0}, {"5x", false, 0},  {"---", false, 0}};
    for (const auto& t : typed) {
        int v = -999;
        EXPECT_EQ(TextSpacing::parse(QLatin1String(t.text), &v), t.ok) << t.text;
        if (t.ok) {
            EXPECT_EQ(v, t.value) << t.text;
        }
    }
}
