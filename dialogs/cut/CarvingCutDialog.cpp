/*
 * Turns the checked picture button into a bit, a profile number and a depth. The button ids of the
 * profileButtons group are row numbers of DepthProfiles, so setProfile maps bit and profile to a
 * button and accept maps the button back. removeCut_btn stands for no profile, and addProfile and
 * removeProfile keep it in step with the group. The results are written only on accept, while the
 * reversed flag changes as soon as the pictures are flipped.
 */
#include "dialogs/cut/CarvingCutDialog.h"
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "foundation/runtime/AppHooks.h"
#include "foundation/messages/QelMessageBox.h"
#include "model/cut/CutLimits.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>

CarvingCutDialog::CarvingCutDialog(QWidget* parent, const char* name, bool modal)
    : VCarvingCutDialog(parent, name, modal)
{
    setCursor(Qt::ArrowCursor);
    // The unit is asked for only under the main form; with another parent metric stays false and
    // the label keeps its text.
    if (parent && parent == mainForm()) {
        const QString unit = AppHooks::instance()->boardSystem(&metric);
        if (!unit.isEmpty())
            unitsLabel->setText(unit);
    }
}

void CarvingCutDialog::setProfile(Bit* bit, int profile, float)
{
    const int index = DepthProfiles::indexFor(bit, profile);
    if (QAbstractButton* b = profileButtons->button(index))
        b->setChecked(true);
    // An index without a button checks nothing, so when no picture is on the dialog falls back to
    // no profile.
    if (profileButtons->checkedId() < 0)
        removeCut_btn->setChecked(true);
}

void CarvingCutDialog::reverseProfile()
{
    reversed = !reversed;
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->icon().isNull())
            continue;
        const QPixmap picture = b->icon().pixmap(b->iconSize());
        b->setIcon(QIcon(QPixmap::fromImage(picture.toImage().mirrored(true, false))));
    }
}

void CarvingCutDialog::reverseCut_btn_clicked()
{
    reverseProfile();
}

void CarvingCutDialog::addProfile()
{
    removeCut_btn->setChecked(false);
}

void CarvingCutDialog::removeProfile()
{
    if (QAbstractButton* on = profileButtons->checkedButton()) {
        // An exclusive group keeps one button on: let go of it for a moment.
        profileButtons->setExclusive(false);
        on->setChecked(false);
        profileButtons->setExclusive(true);
    }
    removeCut_btn->setChecked(true);
}

void CarvingCutDialog::accept()
{
    int index = profileButtons->checkedId();
    // DepthProfiles::count, one past the last row, marks no profile; -1 means neither was chosen,
    // which warns and keeps the dialog open.
    if (index < 0)
        index = removeCut_btn->isChecked() ? DepthProfiles::count : -1;
    if (index >= 0 && index < DepthProfiles::count) {
        profileDepth = float(lengthField::value(depthBox));
        profileBit = DepthProfiles::bitOf(index);
        profile = DepthProfiles::entry(index).profile;
        VCarvingCutDialog::accept();
    } else if (index == DepthProfiles::count) {
        profileBit = nullptr;
        profileDepth = 0;
        profile = DepthProfiles::None;
        VCarvingCutDialog::accept();
    } else {
        QelMessageBox::warning(this, tr("Select A Cut Profile"), tr("Please select a cut profile."));
    }
}

void CarvingCutDialog::help()
{
    dialogutil::openHelp(HelpTopic::DepthProfile);
}
