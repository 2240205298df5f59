// The depth profile dialog: the button a current profile shows, the bit a
// choice gives, "No Profile", the refusal, and the mirrored pictures.
#include "foundation/ui/LengthField.h"
#include "tests/common/DialogTestUtil.h"
#include "dialogs/cut/CarvingCutDialog.h"
#include "dialogs/cut/ProfilePictures.h"
#include "model/cut/CutLimits.h"
#include "bits/Bit.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>

using namespace dialogtest;

namespace {

// Checks how the depth profile dialog turns a bit, a profile and a depth into a checked button,
// and how OK turns the buttons and the depth field back into profileBit, profile and profileDepth.
// The tests load a dialog through setProfile(), work its buttons and then read its public fields.
// The hooks object supplies the main window and its unit and records help topics, while boxes
// records the messages shown. The window and unit must be set before the dialog is built, because
// the constructor already uses them.
class CarvingCutDialogTest : public DialogTest
{
protected:
    // Converts to one fixed format, as the expected pictures are too, so that a comparison depends
    // on the pixels and not on how each image happens to be stored.
    static QImage iconOf(const QPushButton* b)
    {
        return b->icon().pixmap(b->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
    }
};

} // namespace

TEST_F(CarvingCutDialogTest, Form)
{
    CarvingCutDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Select Depth Profile"));
    EXPECT_GE(d.width(), 304);
    EXPECT_GE(d.height(), 304);
    EXPECT_TRUE(d.profileButtons->exclusive());
    const struct
    {
        QPushButton* button;
        int id;
        const char* picture;
    } buttons[] = {{d.vMidStraightButton, 0, "vmidstraight.bmp"}, {d.vMidCurvedButton, 1, "vmidcurved.bmp"},
                   {d.vEndStraightButton, 2, "vendstraight.bmp"}, {d.vEndCurvedButton, 3, "vendcurved.bmp"},
                   {d.vLeafButton, 4, "vleaf.bmp"},               {d.bMidStraightButton, 5, "bmidstraight.bmp"},
                   {d.bMidCurvedButton, 6, "bmidcurved.bmp"},     {d.bEndStraightButton, 7, "bendstraight.bmp"},
                   {d.bEndCurvedButton, 8, "bendcurved.bmp"},     {d.bLeafButton, 9, "bleaf.bmp"}};
    for (const auto& b : buttons) {
        // The ids run through the V row (0 to 4) and then the B row (5 to 9) with the profiles in
        // the same order, so a B button has the id of its V counterpart plus 5: end straight is 2
        // and 7.
        EXPECT_EQ(d.profileButtons->id(b.button), b.id);
        EXPECT_TRUE(b.button->isCheckable());
        EXPECT_TRUE(b.button->text().isEmpty());
        // The expected picture is unscaled, so this also fails if iconSize() is smaller than the
        // picture, because QIcon scales a pixmap down to fit.
        EXPECT_EQ(iconOf(b.button),
                  ProfilePictures::picture(QLatin1String(b.picture)).toImage().convertToFormat(QImage::Format_ARGB32))
            << b.picture;
    }
    // Ten different pictures.
    for (int i = 0; i < 10; ++i)
        for (int j = i + 1; j < 10; ++j)
            EXPECT_NE(iconOf(buttons[i].button), iconOf(buttons[j].button)) << i << " " << j;
    EXPECT_TRUE(ProfilePictures::picture(QStringLiteral("xleaf.bmp")).isNull());
    EXPECT_EQ(d.widthLabel->text(), QStringLiteral("Depth:"));
    EXPECT_EQ(d.unitsLabel->text(), QStringLiteral("in"));
    EXPECT_EQ(d.reverseCut_btn->text(), QStringLiteral("Reverse Profile"));
    EXPECT_EQ(d.removeCut_btn->text(), QStringLiteral("No Profile"));
    EXPECT_TRUE(d.removeCut_btn->isCheckable());
    // The sixteen stops are the ten profiles, the depth and five push buttons, with "No Profile"
    // after Cancel at the very end.
    EXPECT_EQ(tabStops(&d, d.vMidStraightButton, 16),
              (QList<QWidget*>{d.vMidStraightButton, d.vMidCurvedButton, d.vEndStraightButton, d.vEndCurvedButton,
                               d.vLeafButton, d.bMidStraightButton, d.bMidCurvedButton, d.bEndStraightButton,
                               d.bEndCurvedButton, d.bLeafButton, d.depthBox, d.reverseCut_btn, d.buttonHelp,
                               d.buttonOk, d.buttonCancel, d.removeCut_btn}));
    d.buttonHelp->click();
    EXPECT_EQ(hooks.topics, QList<int>{1});

    d.setProfile(st8, DepthProfiles::MidCurved, 0.5f);
    lengthField::setValue(d.depthBox, 0.5, 3);
    picture(d, QStringLiteral("dialogs-depth-profile"));
}

TEST_F(CarvingCutDialogTest, ChoosingAProfileChoosesTheBit)
{
    {
        // A straight bit with an end-straight profile: the V-groove row.
        CarvingCutDialog d;
        d.setProfile(st8, DepthProfiles::EndStraight, 0.25f);
        EXPECT_EQ(d.profileButtons->checkedId(), 2);
        EXPECT_FALSE(d.removeCut_btn->isChecked());
        d.depthBox->setText(QStringLiteral("0.25"));
        d.buttonOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // The row decides the bit, not the bit that was passed in: st8 selected the V row, and the
        // V row gives back vg90. In the same way bn8 comes back as bn2 below.
        EXPECT_EQ(d.profileBit, vg90);
        EXPECT_EQ(d.profile, DepthProfiles::EndStraight);
        EXPECT_FLOAT_EQ(d.profileDepth, 0.25f);
    }
    {
        CarvingCutDialog d;
        d.setProfile(bn8, DepthProfiles::Leaf, 0.5f);
        EXPECT_TRUE(d.bLeafButton->isChecked());
        d.buttonOk->click();
        EXPECT_EQ(d.profileBit, bn2);
        EXPECT_EQ(d.profile, DepthProfiles::Leaf);
    }
    {
        CarvingCutDialog d;
        d.setProfile(vg90, DepthProfiles::None, 0.5f);
        // checkedId() is -1 when no button of the group is checked. The profile None outweighs the
        // bit here, so vg90 does not select anything in the V row.
        EXPECT_EQ(d.profileButtons->checkedId(), -1);
        EXPECT_TRUE(d.removeCut_btn->isChecked());
        d.depthBox->setText(QStringLiteral("0.5"));
        d.buttonOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.profileBit, nullptr);
        // The 0.5 in the depth field is dropped: without a profile the bit, the depth and the
        // profile all come back empty.
        EXPECT_EQ(d.profileDepth, 0);
        EXPECT_EQ(d.profile, 0);
    }
}

TEST_F(CarvingCutDialogTest, NoProfileAndTheRefusal)
{
    CarvingCutDialog d;
    // The dialog has to be shown, or the isVisible() check at the end could not tell that a
    // refused OK leaves it open.
    d.show();
    d.setProfile(nullptr, DepthProfiles::None, 0);
    d.vMidCurvedButton->click();
    EXPECT_TRUE(d.vMidCurvedButton->isChecked());
    EXPECT_FALSE(d.removeCut_btn->isChecked());
    d.removeCut_btn->click();
    // An exclusive QButtonGroup does not let go of its checked button by itself, so the dialog
    // must clear the group when "No Profile" goes on.
    EXPECT_FALSE(d.vMidCurvedButton->isChecked());
    EXPECT_TRUE(d.removeCut_btn->isChecked());
    d.removeCut_btn->click(); // stays on
    EXPECT_TRUE(d.removeCut_btn->isChecked());
    d.bEndCurvedButton->click();
    EXPECT_EQ(d.profileButtons->checkedId(), 8);

    // Neither on: OK warns and the dialog stays.
    d.removeProfile();
    // A click cannot switch this button off, as seen above, so the state with nothing chosen is
    // made by setting it directly.
    d.removeCut_btn->setChecked(false);
    d.buttonOk->click();
    // Stops the test here if no message came, since the next lines index the first entry.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].kind, MessageService::Warning);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Select A Cut Profile"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Please select a cut profile."));
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.isVisible());
}

TEST_F(CarvingCutDialogTest, ReversedProfilesAreMirrored)
{
    CarvingCutDialog d;
    const QImage before = iconOf(d.vEndStraightButton);
    d.reverseProfile();
    EXPECT_TRUE(d.reversed);
    EXPECT_EQ(iconOf(d.vEndStraightButton), before.mirrored(true, false));
    // Guards the check above: a picture that is its own mirror image would pass it without any
    // mirroring.
    EXPECT_NE(iconOf(d.vEndStraightButton), before);
    d.reverseCut_btn->click();
    EXPECT_FALSE(d.reversed);
    EXPECT_EQ(iconOf(d.vEndStraightButton), before);
    d.reverseProfile();
    picture(d, QStringLiteral("dialogs-depth-profile-reversed"));
    // Loading a profile after reversing must not reset the direction, and neither must OK.
    d.setProfile(st8, DepthProfiles::MidStraight, 0);
    d.buttonOk->click();
    EXPECT_TRUE(d.reversed);
}

TEST_F(CarvingCutDialogTest, TheActiveBoardsUnit)
{
    QWidget window;
    // The dialog takes the unit of the active board only if its parent is this window, which is
    // why hooks gets it before the constructor runs.
    hooks.window = &window;
    hooks.unit = QStringLiteral("cm");
    CarvingCutDialog d(&window);
    EXPECT_TRUE(d.metric);
    EXPECT_EQ(d.unitsLabel->text(), QStringLiteral("cm"));
    d.setProfile(bn2, DepthProfiles::MidStraight, 0);
    d.depthBox->setText(QStringLiteral("1.5"));
    d.buttonOk->click();
    // setProfile() was given a depth of 0, so the 1.5 comes from the field, and it is handed back
    // in centimetres without conversion.
    EXPECT_FLOAT_EQ(d.profileDepth, 1.5f);
    // Another parent than the main window: the form's unit stays.
    QWidget other;
    // hooks still says "cm" here; only the parent differs.
    CarvingCutDialog e(&other);
    EXPECT_FALSE(e.metric);
    EXPECT_EQ(e.unitsLabel->text(), QStringLiteral("in"));
}
