// The preferences dialog: its two visible pages, the values it is filled
// with and gives back, and the hidden dock choice passing through.
#include "dialogs/board/PreferencesDialog.h"
#include "tests/common/DialogTestUtil.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

using namespace dialogtest;

using PreferencesDialogTest = DialogTest;

// Checks the form before anything is filled in, then fills it from empty settings and checks which
// controls the defaults switch on.
TEST_F(PreferencesDialogTest, TwoPagesShowAFirstStart)
{
    PreferencesDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Preferences"));
    EXPECT_FALSE(d.isSizeGripEnabled());
    EXPECT_GE(d.width(), 392);
    EXPECT_GE(d.height(), 260);
    ASSERT_EQ(d.preferencesTab->count(), 2);
    EXPECT_EQ(d.preferencesTab->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(d.preferencesTab->tabText(1), QStringLiteral("3D Graphics"));
    EXPECT_EQ(d.preferencesTab->indexOf(d.profileEditorPage), -1); // cannot be reached
    EXPECT_FALSE(d.profileEditorPage->isEnabled());
    EXPECT_EQ(d.groupBox2->width(), 166);
    EXPECT_EQ(d.renderCache->minimum(), 0);
    EXPECT_EQ(d.renderCache->maximum(), 1000);
    EXPECT_LE(d.renderCache->maximumWidth(), 60);
    EXPECT_EQ(d.ambientSlider->maximum(), 4);
    EXPECT_EQ(d.ambientSlider->tickPosition(), QSlider::TicksBelow);
    EXPECT_EQ(d.perspectiveSlider->minimum(), 1);
    EXPECT_EQ(d.perspectiveSlider->maximum(), 5);
    const QStringList directions{"Top Left",    "Top Center",  "Top Right",     "Center Right",
                                 "Center Left", "Bottom Left", "Bottom Center", "Bottom Right"};
    // The order matters, not just the texts: the position in this list is what becomes the light
    // position, as index 7 comes back as BottomRight in the next test.
    ASSERT_EQ(d.lightDirectionBox->count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(d.lightDirectionBox->itemText(i), directions[i]);
    EXPECT_EQ(d.buttonHelp->text(), QStringLiteral("&Help"));
    EXPECT_EQ(d.buttonOk->text(), QStringLiteral("&OK"));
    EXPECT_EQ(d.buttonCancel->text(), QStringLiteral("&Cancel"));
    d.buttonHelp->click();
    // One click must ask for topic 13 once and for nothing else.
    EXPECT_EQ(hooks.topics, QList<int>{13});

    // A first start: no keys, the program's own defaults.
    d.setPreferences(Preferences::read(QelSettings(), Preferences()));
    EXPECT_TRUE(d.resetToolCheckBox->isChecked());
    EXPECT_TRUE(d.startWizardCheckBox->isChecked());
    EXPECT_TRUE(d.standardRadioButton->isChecked());
    // The fallback's own value, well inside the 0 to 1000 range checked above.
    EXPECT_EQ(d.renderCache->value(), 16);
    EXPECT_EQ(d.ambientSlider->value(), 2);
    EXPECT_EQ(d.lightDirectionBox->currentText(), QStringLiteral("Top Left"));
    EXPECT_EQ(d.perspectiveSlider->value(), 3);
    EXPECT_TRUE(d.accelAutoButton->isChecked());
    // The dock choice sits outside the two visible pages, yet setPreferences has to fill it,
    // because preferences() reads it back.
    EXPECT_TRUE(d.dockUseLastRadioButton_2->isChecked());

    picture(d, QStringLiteral("dialogs-preferences-general"));
    d.preferencesTab->setCurrentIndex(1);
    picture(d, QStringLiteral("dialogs-preferences-3d"));
}

TEST_F(PreferencesDialogTest, GivesBackWhatTheUserChose)
{
    Preferences filled;
    // Differs from the default, which checks the "use last" button, so a dock value that was lost
    // on the way would show.
    filled.dock = Preferences::DockBottom;
    PreferencesDialog d;
    d.setPreferences(filled);
    // Unchanged: the same values, no new start needed.
    EXPECT_EQ(d.preferences(), filled);
    // needsRestart compares with the values given to it, so equal preferences must answer false.
    EXPECT_FALSE(d.preferences().needsRestart(filled));

    d.accelOffButton->click();
    d.renderCache->setValue(0);
    d.metricRadioButton->click();
    d.lightDirectionBox->setCurrentIndex(7);
    d.resetToolCheckBox->setChecked(false);
    // Taken once after all five changes; the checks below look at this copy and not at the dialog.
    const Preferences p = d.preferences();
    EXPECT_EQ(p.hwAccel, Preferences::AccelOff);
    EXPECT_TRUE(p.needsRestart(filled));
    // 0 is a valid cache size and must come back as 0, not be taken for unset and replaced by the
    // default 16.
    EXPECT_EQ(p.renderCacheMB, 0);
    // There is no separate metric value: choosing metric shows up as standard being false.
    EXPECT_FALSE(p.standard);
    EXPECT_EQ(p.lightPos, Preferences::BottomRight);
    EXPECT_FALSE(p.resetTool);
    EXPECT_EQ(p.dock, Preferences::DockBottom); // the hidden page passes it through
    // The settings object lives until the end of this statement, so the reads below go through new
    // ones and see only what was really stored.
    p.write(*std::make_unique<QelSettings>());
    // AccelOff is stored as the number 2; a key that was not written would give -1.
    EXPECT_EQ(QelSettings().readNumEntry(QStringLiteral("/state/view/hwAccel"), -1), 2);
    EXPECT_EQ(QelSettings().readNumEntry(QStringLiteral("/state/general/renderCache"), -1), 0);

    // Groups with no button on: acceleration keeps what it was filled with,
    // the dock writes nothing.
    PreferencesDialog fresh;
    // setPreferences was never called on this dialog, so the two groups can be seen to differ:
    // acceleration falls back to a held value, the dock to NoDock.
    EXPECT_EQ(fresh.preferences().hwAccel, Preferences::AccelAuto);
    EXPECT_EQ(fresh.preferences().dock, Preferences::NoDock);
}
