// Icon sets with highlighted On pictures, brush pictures, and the decimal
// spin box.
#include "shell/mainwindow/IconFactory.h"
#include "shell/widgets/DoubleBox.h"
#include "shell/widgets/PopupCalendar.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(IconFactory, MergePixelAndHighlight)
{
    EXPECT_EQ(IconFactory::mergePixel(qRgba(10, 20, 30, 0), 255, 1, 2, 3), qRgba(10, 20, 30, 255));
    EXPECT_EQ(IconFactory::mergePixel(qRgb(10, 20, 30), 0, 1, 2, 3), qRgba(1, 2, 3, 255));
    // (100 * 200 + 155 * 0) / 255 = 78.
    EXPECT_EQ(qRed(IconFactory::mergePixel(qRgb(200, 0, 0), 100, 0, 0, 0)), 78);

    // An opaque picture keeps its colour inside and gets a two-pixel frame.
    QImage opaque(16, 16, QImage::Format_RGB32);
    opaque.fill(qRgb(255, 0, 0));
    const QImage lit = IconFactory::highlightImage(opaque);
    EXPECT_EQ(lit.pixel(8, 8), qRgba(255, 0, 0, 255));
    EXPECT_EQ(lit.pixel(0, 8), qRgba(0, 136, 208, 255));
    EXPECT_EQ(lit.pixel(8, 15), qRgba(0, 136, 208, 255));
    EXPECT_EQ(lit.pixel(1, 8), IconFactory::mergePixel(qRgb(255, 0, 0), 50, 0, 136, 208));
    // A picture on a clear background: light blue, no frame.
    QImage clear(16, 16, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QImage bg = IconFactory::highlightImage(clear);
    EXPECT_EQ(bg.pixel(0, 0), qRgba(207, 237, 252, 255));
    EXPECT_EQ(bg.pixel(8, 8), qRgba(207, 237, 252, 255));
    EXPECT_TRUE(IconFactory::highlightPixmap(QPixmap()).isNull());
}

TEST(IconFactory, IconSetsFromOurImages)
{
    QPixmap p;
    ASSERT_TRUE(IconFactory::getIcon(QStringLiteral("newdoc_22.png"), p));
    EXPECT_EQ(p.size(), QSize(22, 22));
    EXPECT_FALSE(IconFactory::getIcon(QStringLiteral("nosuch_22.png"), p));
    const QIcon small = IconFactory::createIconSet(QStringLiteral("newdoc_22.png"), QString(), QString(), QString());
    EXPECT_FALSE(small.isNull());
    const QImage off = small.pixmap(22, 22, QIcon::Normal, QIcon::Off).toImage();
    const QImage on = small.pixmap(22, 22, QIcon::Normal, QIcon::On).toImage();
    EXPECT_NE(off, on);
    EXPECT_EQ(on.pixel(0, 0), qRgba(207, 237, 252, 255));
    EXPECT_TRUE(IconFactory::createIconSet(QStringLiteral("nosuch_22.png"), QString(), QString(), QString()).isNull());
}

TEST(IconFactory, BrushPictures)
{
    const QPolygon outline({QPoint(0, 0), QPoint(30, 0), QPoint(80, 40), QPoint(100, 100)});
    const QImage drawn = CarveToolIF::buildPixmap(outline, 32, false, false).toImage();
    const QImage grey = CarveToolIF::buildPixmap(outline, 32, true, false).toImage();
    // The two halves meet at the centre of the base: x = 50 of -20..120.
    const int cx = (50 + 20) * 32 / 140;
    const int by = (100 + 20) * 32 / 140;
    bool blue = false, gray = false;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const QRgb a = drawn.pixel(cx + dx, by + dy), b = grey.pixel(cx + dx, by + dy);
            blue = blue || (qAlpha(a) && qBlue(a) > qRed(a));
            gray = gray || (qAlpha(b) && qAbs(qRed(b) - qBlue(b)) < 10 && qRed(b) > 0);
        }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(gray);
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
    const QImage on = CarveToolIF::buildPixmap(outline, 22, false, true).toImage();
    EXPECT_EQ(on.pixel(0, 0), qRgba(207, 237, 252, 255));
}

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
