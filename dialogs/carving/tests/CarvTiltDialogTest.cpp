// The tilt panel: the inverted vertical slider, typed values clamped and
// confirmed by Return or a focus change only, init, and the close box; the
// feather control and the wood-type notice forms.
#include "dialogs/carving/CarvTiltDialog.h"
#include "dialogs/carving/VFeatherDialog.h"
#include "tests/common/DialogTestUtil.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

using namespace dialogtest;

namespace {

class CarvTiltDialogTest : public DialogTest
{
};

// The values expected from the panel's own getters. The vertical one carries the tilt's sign, not
// the slider's.
struct State
{
    int h, v;
    bool clip;
};

// Checks that getters, sliders, entries and check box agree, so a change that updates only some of
// them fails.
void expectState(const CarvTiltDialog& d, State s)
{
    EXPECT_EQ(d.horizontalTilt(), s.h);
    EXPECT_EQ(d.verticalTilt(), s.v);
    EXPECT_EQ(d.clipBottom(), s.clip);
    EXPECT_EQ(d.hSlider->value(), s.h);
    // The vertical slider runs against the tilt: a tilt of 20 puts it at -20. The entry shows the
    // tilt itself.
    EXPECT_EQ(d.vSlider->value(), -s.v);
    EXPECT_EQ(d.hLineEdit->text(), QString::number(s.h));
    EXPECT_EQ(d.vLineEdit->text(), QString::number(s.v));
    EXPECT_EQ(d.tiltMaskCheckBox->isChecked(), s.clip);
}

} // namespace

TEST_F(CarvTiltDialogTest, SlidersAndEntries)
{
    CarvTiltDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Tilt"));
    EXPECT_FALSE(d.isModal());
    // At least and not exactly 420, because the form grows when its size hint is larger.
    EXPECT_GE(d.width(), 420);
    QSignalSpy changed(&d, &CarvTiltDialog::tiltChanged);
    expectState(d, {0, 0, false});

    // The vertical slider to the right: the vertical tilt goes negative.
    d.vSlider->setValue(30);
    expectState(d, {0, -30, false});
    // One move of the slider reports once, although the entry is rewritten as well.
    EXPECT_EQ(changed.count(), 1);

    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // The rows build on each other, since every one keeps the other axis as the row before left
    // it. 250 is cut to 100 and -120 to -100, while text that is no number counts as 0: "abc"
    // takes the horizontal tilt from 100 back to 0.
    const struct
    {
        QLineEdit* edit;
        const char* text;
        int key;
        State after;
    } typed[] = {
        {d.hLineEdit, "250", Qt::Key_Return, {100, -30, false}},
        {d.hLineEdit, "abc", Qt::Key_Return, {0, -30, false}},
        {d.vLineEdit, "-120", Qt::Key_Return, {0, -100, false}},
        {d.vLineEdit, "45", Qt::Key_Return, {0, 45, false}},
    };
    for (const auto& t : typed) {
        t.edit->setText(QLatin1String(t.text));
        QTest::keyClick(t.edit, Qt::Key(t.key));
        expectState(d, t.after);
    }
    // The keypad's Enter leaves the value unapplied until the focus moves.
    d.hLineEdit->setText(QStringLiteral("12"));
    // Qt::Key_Enter is the keypad's key and differs from Qt::Key_Return used above, so the tilt
    // keeps the 0 from "abc".
    QTest::keyClick(d.hLineEdit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(d.horizontalTilt(), 0);
    // Sent straight to the entry, so the check does not depend on another widget really taking the
    // focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(d.hLineEdit, &out);
    EXPECT_EQ(d.horizontalTilt(), 12);

    d.tiltMaskCheckBox->click();
    EXPECT_TRUE(d.clipBottom());
    picture(d, QStringLiteral("dialogs-tilt"));
}

TEST_F(CarvTiltDialogTest, InitAndClose)
{
    CarvTiltDialog d;
    d.init(10, 20, true);
    // init(10, 20, true) takes the horizontal tilt first; the vertical slider must then stand at
    // -20.
    expectState(d, {10, 20, true});
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // The close box only asks the owner, which hides the panel.
    QSignalSpy closing(&d, &CarvTiltDialog::aboutToClose);
    // The panel leaves hiding to its owner, so the test plays that part; this connection is what
    // lets the last check find the panel hidden.
    QObject::connect(&d, &CarvTiltDialog::aboutToClose, &d, &QWidget::hide);
    d.close();
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(CarvTiltDialogTest, FeatherAndWoodTypeForms)
{
    VFeatherDialog f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Feather Control"));
    EXPECT_EQ(f.flipButton->text(), QStringLiteral("Flip Feather"));
    EXPECT_EQ(f.buttonOk->text(), QStringLiteral("Accept"));
    EXPECT_TRUE(f.buttonOk->isDefault());
    QSignalSpy flips(f.flipButton, &QPushButton::clicked);
    f.flipButton->click();
    f.flipButton->click();
    // The form does nothing with a flip itself, so the clicks are counted on the button.
    EXPECT_EQ(flips.count(), 2);
    picture(f, QStringLiteral("dialogs-feather"));
    f.buttonOk->click();
    // Shows that the button is connected to accept(), as the result would otherwise stay at
    // QDialog's initial 0, which is Rejected.
    EXPECT_EQ(f.result(), QDialog::Accepted);

    VWoodTypeDialog w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Wood Type Notice"));
    // The two spaces are part of the expected text.
    EXPECT_TRUE(w.textLabel1->text().contains(QStringLiteral("project.  Be aware")));
    EXPECT_EQ(w.noMoreCheckBox->text(), QStringLiteral("Don't show this message again."));
    EXPECT_FALSE(w.noMoreCheckBox->isChecked());
    picture(w, QStringLiteral("dialogs-wood-type"));
}
