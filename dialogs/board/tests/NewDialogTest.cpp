// The new-board dialog and the size checks it runs: the form, the warning
// boxes and their answers, the results, and the sizes remembered between
// runs under "/new/*".
#include "dialogs/board/BoardSettingsDialog.h"
#include "dialogs/board/NewDialog.h"
#include "foundation/ui/LengthField.h"
#include "tests/common/DialogTestUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

using namespace dialogtest;

namespace {

class NewDialogTest : public DialogTest
{
protected:
    // Reads through a fresh QelSettings and falls back to -1, which none of the sizes used here
    // equals, so a missing key can be told from a stored one.
    double stored(const char* key)
    {
        return QelSettings().readDoubleEntry(QLatin1String(key), -1);
    }
    // Fills the flat page, presses OK and returns whether it was accepted.
    bool okWith(NewDialog& d, const QString& l, const QString& w, const QString& t)
    {
        // The field names differ from their labels: widthBox is labelled "Length:" and heightBox
        // "Width:", so the first value lands in widthBox and the second in heightBox.
        d.widthBox->setText(l);
        d.heightBox->setText(w);
        d.depthBox->setText(t);
        d.buttonOk->click();
        return d.result() == QDialog::Accepted;
    }
};

} // namespace

// Checks the dialog as it first opens with empty settings, then the switches its opener can set,
// the help topic and the look of both pages.
TEST_F(NewDialogTest, Form)
{
    NewDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("New..."));
    EXPECT_GE(d.size().width(), 283); // width() is the result of that name
    EXPECT_GE(d.size().height(), 259);
    ASSERT_EQ(d.tabWidget->count(), 2);
    EXPECT_EQ(d.tabWidget->tabText(0), QStringLiteral("Board"));
    EXPECT_EQ(d.tabWidget->tabText(1), QStringLiteral("Rotary"));
    EXPECT_EQ(d.tabWidget->widget(0), d.BoardTab);
    // One row per size field, so that the label, object name, size limits and empty start are
    // checked alike on both pages.
    const struct
    {
        QLabel* label;
        QLineEdit* field;
        const char* text;
        const char* name;
    } rows[] = {{d.widthLabel, d.widthBox, "Length:", "widthBox"},
                {d.heightLabel, d.heightBox, "Width:", "heightBox"},
                {d.depthLabel, d.depthBox, "Thickness:", "depthBox"},
                {d.lengthLabel, d.lengthBox, "Length:", "lengthBox"},
                {d.diameterLabel, d.diameterBox, "Diameter:", "diameterBox"},
                {d.partOffLabel, d.partOffBox, "Part-Off Dia:", "partOffBox"}};
    for (const auto& r : rows) {
        EXPECT_EQ(r.label->text(), QLatin1String(r.text));
        EXPECT_EQ(r.field->objectName(), QLatin1String(r.name));
        EXPECT_GE(r.field->minimumWidth(), 100);
        EXPECT_LE(r.field->maximumHeight(), 30);
        EXPECT_TRUE(r.field->text().isEmpty()) << r.name; // first use: nothing stored
    }
    EXPECT_EQ(d.systemLabel->text(), QStringLiteral("Measurement System:"));
    ASSERT_EQ(d.scaleBox->count(), 2);
    EXPECT_EQ(d.scaleBox->itemText(0), QStringLiteral("in"));
    EXPECT_EQ(d.scaleBox->itemText(1), QStringLiteral("cm"));
    EXPECT_EQ(d.buttonHelp->text(), QStringLiteral("Help"));
    EXPECT_EQ(d.buttonHelp->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(d.buttonOk->isDefault());
    EXPECT_EQ(d.buttonCancel->text(), QStringLiteral("Cancel"));
    for (QPushButton* b : {d.buttonHelp, d.buttonOk, d.buttonCancel})
        EXPECT_TRUE(b->autoDefault());
    // Keyboard order: the board's sizes, then the buttons, then the rest.
    d.show(); // the tab bar's scroll buttons hide once it is laid out
    // Eight different stops and then widthBox again, which shows that the chain closes. The rotary
    // fields are absent because their page is not the current one.
    EXPECT_EQ(tabStops(&d, d.widthBox, 9),
              (QList<QWidget*>{d.widthBox, d.heightBox, d.depthBox, d.buttonOk, d.buttonCancel, d.buttonHelp,
                               d.tabWidget->tabBar(), d.scaleBox, d.widthBox}));

    // The flag means inches: false selects entry 1, "cm", and true selects entry 0, "in".
    d.setScaleBox(false);
    EXPECT_EQ(d.scaleBox->currentIndex(), 1);
    d.setScaleBox(true);
    EXPECT_EQ(d.scaleBox->currentIndex(), 0);
    d.setRotaryEnabled(false);
    EXPECT_FALSE(d.tabWidget->isTabEnabled(1));
    d.setRotaryEnabled(true);
    EXPECT_TRUE(d.tabWidget->isTabEnabled(1));

    d.buttonHelp->click();
    // Exactly one topic may be recorded, so a click that asked for help twice would fail too.
    EXPECT_EQ(hooks.topics, QList<int>{3});

    lengthField::setValue(d.widthBox, 24, 3);
    lengthField::setValue(d.heightBox, 6, 3);
    lengthField::setValue(d.depthBox, 0.75, 3);
    picture(d, QStringLiteral("dialogs-new-board"));
    d.tabWidget->setCurrentIndex(1);
    picture(d, QStringLiteral("dialogs-new-board-rotary"));
}

TEST_F(NewDialogTest, NoMinusSignCanBeTyped)
{
    NewDialog d;
    // Typed as keys, not set with setText, because the filter under test acts on typing. Only the
    // minus is dropped: "-2.5" leaves "2.5".
    for (QLineEdit* f : {d.widthBox, d.heightBox, d.depthBox, d.lengthBox, d.diameterBox, d.partOffBox}) {
        type(f, QStringLiteral("-2.5"));
        EXPECT_EQ(f->text(), QStringLiteral("2.5")) << f->objectName().toStdString();
    }
}

TEST_F(NewDialogTest, OkRefusesEachInvalidSizeWithItsMessage)
{
    // Apart from the all-empty first row, each row changes one value of a 24 x 6 x 0.75 board, a
    // size RemembersTheAcceptedPage shows to be accepted, so the refusal can only come from that
    // value. 0.004 is refused as missing although it is above zero.
    const struct
    {
        const char* l;
        const char* w;
        const char* t;
        const char* title;
    } cases[] = {
        {"", "", "", "Missing Dimension"},
        {"", "6", "0.75", "Missing Dimension"},
        {"24", "", "0.75", "Missing Dimension"},
        {"24", "6", "", "Missing Dimension"},
        {"24", "6", "0.004", "Missing Dimension"},
        {"144.01", "6", "0.75", "Invalid Dimension"},
        {"24", "15.5", "0.75", "Invalid Dimension"},
        {"24", "6", "5.5", "Invalid Dimension"},
    };
    // A new dialog for each row, so no result or entry carries over. The list of boxes belongs to
    // the fixture and has to be cleared before OK for the count of one to hold.
    for (const auto& c : cases) {
        NewDialog d;
        d.show();
        boxes.shown.clear();
        EXPECT_FALSE(okWith(d, QLatin1String(c.l), QLatin1String(c.w), QLatin1String(c.t)));
        ASSERT_EQ(boxes.shown.size(), 1) << c.l << " " << c.w << " " << c.t;
        EXPECT_EQ(boxes.shown[0].kind, MessageService::Warning);
        EXPECT_EQ(boxes.shown[0].caption, QLatin1String(c.title));
        EXPECT_TRUE(d.isVisible()); // stays open with the entries as typed
        EXPECT_EQ(d.widthBox->text(), QLatin1String(c.l));
    }
    // -1 is the fallback of stored(), so the key does not exist after all these refusals.
    EXPECT_EQ(stored(NewDialog::widthKey), -1); // nothing refused is remembered
}

// A 5 x 3 x 1 inch board is too small but not forbidden. The same dialog is answered with Retry
// first and Proceed second, and only the second answer may accept and store it.
TEST_F(NewDialogTest, BelowTheMinimumTheUserMayProceed)
{
    {
        NewDialog d;
        d.show();
        // An answer is the index of a button in the box's list, here 0 for "Retry" and later 1 for
        // "Proceed".
        boxes.answers = {0}; // Retry
        EXPECT_FALSE(okWith(d, QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("1")));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].buttons, (QStringList{QStringLiteral("Retry"), QStringLiteral("Proceed")}));
        EXPECT_EQ(boxes.shown[0].defaultButton, 0);
        boxes.answers = {1}; // Proceed
        // Nothing is typed again: the entries must have survived the Retry for this click to
        // succeed.
        d.buttonOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.boardType, 0);
        EXPECT_EQ(d.unitsPerMeasure, 128);
        // Inches times 128 cells: 5 gives 640, 3 gives 384 and 1 gives 128.
        EXPECT_EQ(d.width, 640);
        EXPECT_EQ(d.height, 384);
        EXPECT_EQ(d.depth, 128);
    }
    EXPECT_EQ(stored(NewDialog::widthKey), 5);
}

// Three dialogs in a row share the stored settings: the first accepts a flat board, the second a
// rotary piece, the third is cancelled. Each has to find what the earlier ones left.
TEST_F(NewDialogTest, RemembersTheAcceptedPage)
{
    // Written before the dialog is made, because the fields are already filled when the
    // constructor returns.
    QelSettings().writeEntry(QLatin1String(NewDialog::lengthKey), 10.0);
    QelSettings().writeEntry(QLatin1String(NewDialog::diameterKey), 0.0); // 0 shows as empty
    {
        NewDialog d;
        EXPECT_EQ(d.lengthBox->text(), QStringLiteral("10.000"));
        EXPECT_TRUE(d.diameterBox->text().isEmpty());
        d.show();
        EXPECT_TRUE(okWith(d, QStringLiteral("24"), QStringLiteral("6"), QStringLiteral("0.75")));
        EXPECT_TRUE(boxes.shown.isEmpty());
        EXPECT_EQ(d.boardType, 0);
        EXPECT_EQ(d.unitsPerMeasure, 128);
        // At 128 cells an inch, 24 gives 3072, 6 gives 768 and 0.75 gives 96.
        EXPECT_EQ(d.width, 3072);
        EXPECT_EQ(d.height, 768);
        EXPECT_EQ(d.depth, 96);
    }
    EXPECT_EQ(stored(NewDialog::widthKey), 24);
    EXPECT_EQ(stored(NewDialog::heightKey), 6);
    EXPECT_EQ(stored(NewDialog::depthKey), 0.75);
    {
        NewDialog d;
        EXPECT_EQ(d.widthBox->text(), QStringLiteral("24.000"));
        EXPECT_EQ(d.heightBox->text(), QStringLiteral("6.000"));
        EXPECT_EQ(d.depthBox->text(), QStringLiteral("0.750"));
        EXPECT_EQ(d.lengthBox->text(), QStringLiteral("10.000")); // the other page as it was
        // A rotary piece in centimetres.
        d.setScaleBox(false);
        // The current page decides which sizes OK checks and stores, so it has to be selected
        // before the click.
        d.tabWidget->setCurrentWidget(d.RotaryTab);
        d.lengthBox->setText(QStringLiteral("30"));
        d.diameterBox->setText(QStringLiteral("8"));
        d.partOffBox->setText(QStringLiteral("2"));
        d.show();
        d.buttonOk->click();
        ASSERT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.boardType, 1);
        EXPECT_EQ(d.unitsPerMeasure, 50);
        // For a rotary piece the width is the circumference: 8 cm x 50 is 400 cells across, times
        // pi is 1256.6, cut to 1256. The height is the length, 30 x 50 = 1500, and the depth is
        // the radius, 4 x 50 = 200.
        EXPECT_EQ(d.width, 1256);
        EXPECT_EQ(d.height, 1500);
        EXPECT_EQ(d.depth, 200);
        // Half of the 2 cm part-off diameter: 1 x 50 = 50.
        EXPECT_EQ(d.partOffRadius, 50);
    }
    {
        // The same numbers, under whatever unit the opener selects; the flat
        // page kept its sizes.
        NewDialog d;
        d.setScaleBox(true);
        EXPECT_EQ(d.lengthBox->text(), QStringLiteral("30.000"));
        EXPECT_EQ(d.diameterBox->text(), QStringLiteral("8.000"));
        EXPECT_EQ(d.partOffBox->text(), QStringLiteral("2.000"));
        EXPECT_EQ(d.widthBox->text(), QStringLiteral("24.000"));
        // Cancelled: nothing written.
        d.widthBox->setText(QStringLiteral("99"));
        d.buttonCancel->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    // Still the 24 from the first dialog: neither the accepted rotary piece nor the cancelled 99
    // replaced it.
    EXPECT_EQ(stored(NewDialog::widthKey), 24);
}

TEST_F(NewDialogTest, RotaryRefusalsAndFocus)
{
    NewDialog d;
    d.show();
    // hasFocus is true only in the active window, so the focus checks below need this.
    QApplication::setActiveWindow(&d);
    d.tabWidget->setCurrentWidget(d.RotaryTab);
    EXPECT_TRUE(d.lengthBox->hasFocus());
    d.tabWidget->setCurrentWidget(d.BoardTab);
    EXPECT_TRUE(d.widthBox->hasFocus());
    // Back to the rotary page, so that OK in the loop checks the rotary fields.
    d.tabWidget->setCurrentWidget(d.RotaryTab);

    // Each row changes one value of a 12 x 3 piece with part-off 1, which validateRotary accepts
    // in SizeChecksWithAndWithoutAParent.
    const struct
    {
        const char* l;
        const char* dia;
        const char* p;
        const char* title;
    } cases[] = {
        {"12", "", "1", "Missing Dimension"},
        {"12", "3", "3.5", "Invalid Dimension"}, // part-off wider than the piece
        {"13.5", "3", "1", "Invalid Dimension"},
        {"5", "3", "1", "Invalid Dimension"}, // too short: Retry only
    };
    for (const auto& c : cases) {
        boxes.shown.clear();
        // On the flat page answer 1 would mean Proceed. Here the box has at most one button, so
        // the same answer must not let the piece through.
        boxes.answers = {1}; // no second button to proceed with
        d.lengthBox->setText(QLatin1String(c.l));
        d.diameterBox->setText(QLatin1String(c.dia));
        d.partOffBox->setText(QLatin1String(c.p));
        d.buttonOk->click();
        // The dialog is shared by all rows, so a row that was accepted would also spoil the ones
        // after it.
        EXPECT_NE(d.result(), QDialog::Accepted) << c.l << " " << c.dia << " " << c.p;
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].caption, QLatin1String(c.title));
        EXPECT_LE(boxes.shown[0].buttons.size(), 1);
    }
}

TEST_F(NewDialogTest, SizeChecksWithAndWithoutAParent)
{
    QWidget parent;
    // Start at zero, so the values expected below can only have been written by the calls.
    int u = 0, l = 0, w = 0, t = 0;
    // Silent: no box, false below the minimum, the grid written anyway.
    EXPECT_FALSE(BoardSettingsDialog::validate(5, 3, 1, false, nullptr, &u, &l, &w, &t));
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(u, 128);
    // Written although the call returned false: 5 x 128 = 640.
    EXPECT_EQ(l, 640);
    EXPECT_EQ(w, 384);
    EXPECT_EQ(t, 128);
    // Shown: Proceed lets it through, Retry and Escape do not.
    boxes.answers = {1, 0};
    // Null result pointers are allowed when only the verdict matters. The two answers are used up
    // in order, Proceed for this call and Retry for the next.
    EXPECT_TRUE(BoardSettingsDialog::validate(5, 3, 1, false, &parent, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(BoardSettingsDialog::validate(5, 3, 1, false, &parent, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(boxes.shown.size(), 2);
    // Escape counts as button 0, which is Retry, so closing the box never accepts a small board.
    EXPECT_EQ(boxes.shown[0].escapeButton, 0);
    // A size that fits shows nothing.
    EXPECT_TRUE(BoardSettingsDialog::validate(60, 15, 2, true, &parent, &u, &l, &w, &t));
    // The list is not cleared between the steps, so an unchanged 2 means that no box appeared.
    EXPECT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(u, 50);
    // In centimetres there are 50 cells to the unit: 60 x 50 = 3000.
    EXPECT_EQ(l, 3000);

    int r = 0, c = 0, len = 0, rad = 0, p = 0;
    EXPECT_TRUE(BoardSettingsDialog::validateRotary(12, 3, 1, false, &parent, &r, &c, &len, &rad, &p));
    // In order: 128 cells an inch; circumference 3 x pi x 128 = 1206.4, cut to 1206; length 12 x
    // 128 = 1536; radius 1.5 x 128 = 192; part-off radius 0.5 x 128 = 64.
    EXPECT_EQ((QList<int>{r, c, len, rad, p}), (QList<int>{128, 1206, 1536, 192, 64}));
    boxes.answers = {1};
    EXPECT_FALSE(BoardSettingsDialog::validateRotary(5, 3, 1, false, &parent, &r, &c, &len, &rad, &p));
    // The length is written even for a refused piece: 5 x 128 = 640.
    EXPECT_EQ(len, 640);
    EXPECT_FALSE(BoardSettingsDialog::validateRotary(12, 3, 3.5, false, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr));
    // Two boxes from the flat checks and one for the short rotary piece; the last call had no
    // parent and stayed silent.
    EXPECT_EQ(boxes.shown.size(), 3);
}
