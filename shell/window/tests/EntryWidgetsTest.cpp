/*
 * Checks the field that takes numbers, fractions and variable names, then the small popup that
 * wraps it. The field tests set a value and read the text, or type keys and read both the text and
 * the parsed value. The popup tests pass a value and limits through the dialog to its entryBox and
 * read the answer back with getValue or getVar. Variables are looked up by name through
 * ConsValue::global, so each test uses names of its own.
 */
#include "geometry/solver/ConsVar.h"
#include "widgets/Cursors.h"
#include "widgets/EntryDialog.h"
#include "widgets/FractionEdit.h"
#include "shell/window/tests/ShellTestUtil.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using shelltest::BoxRecorder;

TEST(FractionEdit, ShowsValuesAsThePrecisionSays)
{
    FractionEdit f;
    struct Case
    {
        double value;
        int precision;
        bool intOnly;
        const char* text;
    };
    // Int-only wins over the precision: 2.6 at precision 3 shows as "3". The negative case fits
    // adding a half and cutting toward zero: -2.6 + 0.5 = -2.1, shown as "-2".
    const Case cases[] = {
        {1.375, 3, false, "1.375"}, {2.0, 1, false, "2.0"},  {2.6, 0, false, "3"},
        {2.6, 3, true, "3"},        {-2.6, 0, false, "-2"}, {0.5, 2, false, "0.50"},
    };
    for (const Case& c : cases) {
        f.setIntOnly(c.intOnly);
        f.setValue(c.value, c.precision);
        EXPECT_EQ(f.text(), QString::fromLatin1(c.text)) << c.value << " " << c.precision;
    }
}

TEST(FractionEdit, KeystrokesTheFieldRefuses)
{
    // Typed key by key, as the user does: a refused key never reaches the text.
    FractionEdit f;
    f.show();
    QTest::keyClicks(&f, QStringLiteral("1 3/8"));
    EXPECT_EQ(f.text(), QStringLiteral("1 3/8"));
    EXPECT_TRUE(f.valid());
    EXPECT_DOUBLE_EQ(f.value(), 1.375);

    f.clear();
    QTest::keyClicks(&f, QStringLiteral("1000"));
    EXPECT_EQ(f.text(), QStringLiteral("100")); // refused at its last digit
    f.clear();
    QTest::keyClicks(&f, QStringLiteral("1.2345"));
    EXPECT_EQ(f.text(), QStringLiteral("1.234"));
    f.clear();
    QTest::keyClicks(&f, QStringLiteral("1-")); // the entry would read "1 "
    EXPECT_EQ(f.text(), QStringLiteral("1"));
    f.clear();
    // With a minimum of 0 the minus sign is refused on its own, and the 1 typed after it still
    // gets in.
    f.setMinLimit(0);
    QTest::keyClicks(&f, QStringLiteral("-1"));
    EXPECT_EQ(f.text(), QStringLiteral("1"));

    // An unfinished fraction is no value yet, and Return does not accept it.
    f.clear();
    // The spy counts over both Returns below: 0 after "1 3/", then 1 once the 4 has completed "1
    // 3/4", which is 1.75.
    QSignalSpy returns(&f, &QLineEdit::returnPressed);
    QTest::keyClicks(&f, QStringLiteral("1 3/"));
    EXPECT_FALSE(f.valid());
    QTest::keyClick(&f, Qt::Key_Return);
    EXPECT_EQ(returns.count(), 0);
    QTest::keyClick(&f, Qt::Key_4);
    QTest::keyClick(&f, Qt::Key_Return);
    EXPECT_EQ(returns.count(), 1);
    EXPECT_DOUBLE_EQ(f.value(), 1.75);
}

TEST(FractionEdit, NamesUserVariables)
{
    BoxRecorder boxes;
    FractionEdit f;
    f.setText(QStringLiteral("shelfDepth"));
    EXPECT_EQ(f.var(), nullptr); // variables not allowed
    EXPECT_FALSE(f.valid());

    // var() without an argument only looks the name up. Passing a Dim lets it offer to create the
    // variable with that start value.
    f.setAllowVars(true);
    EXPECT_EQ(f.var(), nullptr); // no such variable yet
    EXPECT_FALSE(f.valid());
    EXPECT_EQ(f.value(), 0.0);

    // Declined: nothing is made.
    boxes.answer = 1;
    EXPECT_EQ(f.var(Dim(2.5)), nullptr);
    // The single box also proves that the plain var() calls above asked nothing. It is an ASSERT
    // because the next line reads boxes[0].
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0], QStringLiteral("Create Variable: Do you wish to create a new\nvariable named 'shelfDepth'?"));
    EXPECT_EQ(ConsValue::global(QStringLiteral("shelfDepth")), nullptr);

    boxes.answer = 0;
    ConsValue* v = f.var(Dim(2.5));
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->readOnly);
    EXPECT_EQ(f.var(), v);
    EXPECT_TRUE(f.valid());
    EXPECT_DOUBLE_EQ(f.value(), 2.5);

    // A variable shows by its name, a number by its value.
    FractionEdit g;
    g.setAllowVars(true);
    g.setValue(v, 2.5, 3);
    EXPECT_EQ(g.text(), QStringLiteral("shelfDepth"));
    g.setAllowVars(false);
    g.setValue(v, 2.5, 3);
    EXPECT_EQ(g.text(), QStringLiteral("2.500"));
}

TEST(EntryDialog, PopsUpAtTheMouseAndReturnAccepts)
{
    initCursors();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The dialog's bottom edge goes at the given y, as the second dialog shows. Ten pixels from
    // the top leave no room for its height, so y becomes 0 instead of negative.
    EntryDialog near(nullptr, QPoint(200, 10));
    EXPECT_EQ(near.pos(), QPoint(200, 0)); // clamped to the top of the screen
    EntryDialog low(nullptr, QPoint(300, screen.height() / 2));
    EXPECT_EQ(low.x(), 300);
    EXPECT_EQ(low.y() + low.height(), screen.height() / 2);
    EXPECT_TRUE(low.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(low.isModal());
    // The arrow everywhere, except where the field shows its own I-beam.
    EXPECT_EQ(low.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(low.entryBox->cursor().shape(), Qt::IBeamCursor);

    low.setValue(-12.25, 3, -999, 999);
    EXPECT_EQ(low.entryBox->text(), QStringLiteral("-12.250"));
    // exec() blocks, so the keystrokes are queued first and run inside its event loop. The
    // accepted Return is what ends that loop.
    QTimer::singleShot(0, [&] {
        shelltest::screenshot(&low, QStringLiteral("entry-popup"));
        low.entryBox->setText(QStringLiteral("3 1/4"));
        QTest::keyClick(low.entryBox, Qt::Key_Return);
    });
    EXPECT_EQ(low.exec(), QDialog::Accepted);
    EXPECT_TRUE(low.isValid());
    EXPECT_DOUBLE_EQ(low.getValue(), 3.25);
}

TEST(EntryDialog, PreloadsVariablesByNameAndAnonymousValuesByNumber)
{
    ConsValue* named = ConsValue::global(QStringLiteral("legHeight"), Dim(28), false);
    ConsValue* fixed = ConsValue::global(QStringLiteral("fixedGap"), Dim(3), true);
    // Declared before the dialog that is given its address, so it is destroyed after it.
    ConsValue anonymous(Dim(7.5));
    EntryDialog d(nullptr, QPoint(100, 400));
    d.allowVars(true);
    d.setValue(named, 28, 3, -999, 999);
    EXPECT_EQ(d.entryBox->text(), QStringLiteral("legHeight"));
    EXPECT_EQ(d.getVar(), named);
    d.setValue(fixed, 3, 3, -999, 999); // read-only: its number
    EXPECT_EQ(d.entryBox->text(), QStringLiteral("3.000"));
    d.setValue(&anonymous, 7.5, 1, -999, 999);
    EXPECT_EQ(d.entryBox->text(), QStringLiteral("7.5"));
    EXPECT_EQ(d.getVar(), nullptr);
    // The limits reach the field.
    d.setValue(1, 0, 0, 24);
    d.entryBox->setText(QStringLiteral("25"));
    EXPECT_FALSE(d.isValid());
}
