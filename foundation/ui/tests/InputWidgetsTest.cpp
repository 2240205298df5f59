// The decimal spin box over an integer value and the month calendar.
#include "foundation/ui/DoubleBox.h"
#include "foundation/ui/PopupCalendar.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(DoubleBox, ShowsTheScaledValue)
{
    DoubleBox box(0, 100000, 1);
    box.setValue(125);
    box.setScalar(0.01);
    EXPECT_EQ(box.text(), QStringLiteral("1.250"));
    box.setPlaces(1);
    EXPECT_EQ(box.text(), QStringLiteral("1.250"));
    box.setValue(126);
    EXPECT_EQ(box.text(), QStringLiteral("1.3"));

    QSignalSpy spy(&box, &DoubleBox::dblValueChanged);
    box.setScalar(0.5);
    box.setValue(3);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_DOUBLE_EQ(spy[0][0].toDouble(), 1.5);
}

TEST(DoubleBox, ReadsTypedText)
{
    DoubleBox box(-100000, 100000, 1);
    box.setScalar(0.01);
    box.setDecimalInput(true);
    for (auto [typed, value] : {std::pair{"2.5", 250}, std::pair{"0.0199", 1}, std::pair{"0.7", 70}, std::pair{"-0.29", -29}}) {
        box.findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(&box, QString::fromLatin1(typed));
        box.interpretText();
        EXPECT_EQ(box.value(), value) << typed;
    }
    // With the whole-number check in place a typed dot is refused.
    DoubleBox strict(0, 1000, 1);
    QString text = QStringLiteral("2.");
    int pos = 2;
    EXPECT_EQ(strict.validate(text, pos), QValidator::Invalid);
}

// Typed numbers past the range are its nearest end, however far past: at
// the pattern editor's scale (a quarter inch over 16384 units) "99999" is
// more units than an int holds.
TEST(DoubleBox, ANumberFarPastTheRangeIsItsEnd)
{
    DoubleBox box(0, 16384, 1);
    box.setScalar(0.25 / 16384);
    box.setDecimalInput(true);
    const struct
    {
        const char* typed;
        int value;
    } cases[] = {{"0.1", 6553}, {"0.3", 16384}, {"99999", 16384}, {"1e300", 16384}, {"-99999", 0}, {"-0.001", 0}};
    for (const auto& c : cases) {
        box.setValue(100);
        box.findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(&box, QString::fromLatin1(c.typed));
        box.interpretText();
        EXPECT_EQ(box.value(), c.value) << c.typed;
    }
}

TEST(PopupCalendar, WeeksKeysAndClicks)
{
    // March 2026 starts on a Sunday: the first row starts on the first.
    EXPECT_EQ(PopupCalendar::firstShown(QDate(2026, 3, 17)), QDate(2026, 3, 1));
    // December 2026 starts on a Tuesday: the Sunday before.
    EXPECT_EQ(PopupCalendar::firstShown(QDate(2026, 12, 13)), QDate(2026, 11, 29));

    PopupCalendar cal(QDate(2026, 2, 28), QPoint());
    QTest::keyClick(&cal, Qt::Key_Down);
    EXPECT_EQ(cal.day(), QDate(2026, 3, 7));
    QTest::keyClick(&cal, Qt::Key_PageUp);
    EXPECT_EQ(cal.day(), QDate(2026, 2, 7));
    QTest::keyClick(&cal, Qt::Key_End);
    EXPECT_EQ(cal.day(), QDate(2027, 2, 7));
    QTest::keyClick(&cal, Qt::Key_Escape);
    EXPECT_EQ(cal.day(), QDate(2026, 2, 28));
    EXPECT_EQ(cal.result(), QDialog::Rejected);

    // A click on the left half of the title goes back a month; a click on a
    // blank cell of the previous month does nothing; a date of the month
    // chooses it.
    PopupCalendar pick(QDate(2026, 12, 13), QPoint());
    const int w = pick.width(), h = pick.height();
    QTest::mouseClick(&pick, Qt::LeftButton, {}, QPoint(w / 4, h / 16));
    EXPECT_EQ(pick.day(), QDate(2026, 11, 13));
    QTest::mouseClick(&pick, Qt::LeftButton, {}, QPoint(w / 2 + w / 4, h / 16));
    EXPECT_EQ(pick.day(), QDate(2026, 12, 13));
    const int cellW = w / 7, top = 2 * (h / 8), cellH = (h - top) / 6;
    // Row 0, column 0 of December 2026 is 29 November: blank, nothing happens.
    QTest::mouseClick(&pick, Qt::LeftButton, {}, QPoint(cellW / 2, top + cellH / 2));
    EXPECT_EQ(pick.result(), 0);
    // Row 1, column 4 is Thursday 10 December.
    QTest::mouseClick(&pick, Qt::LeftButton, {}, QPoint(4 * cellW + cellW / 2, top + cellH + cellH / 2));
    EXPECT_EQ(pick.day(), QDate(2026, 12, 10));
    EXPECT_EQ(pick.result(), QDialog::Accepted);
    EXPECT_EQ(PopupCalendar(QDate(), QPoint()).day(), QDate::currentDate());
}
