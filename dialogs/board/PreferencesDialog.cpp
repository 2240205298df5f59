/*
 * Moves a Preferences value into the inherited form's controls and back out again, and takes the
 * profile editor's page out of the tabs. setPreferences() keeps the whole value in m_filled and
 * preferences() starts from that copy, so a caller fills the dialog before running it and reads it
 * afterwards.
 */
#include "dialogs/board/PreferencesDialog.h"
#include "dialogs/common/DialogUtil.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

PreferencesDialog::PreferencesDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : VPreferencesDialog(parent, name, modal, flags)
{
    // removeTab() does not delete the page, so its dock buttons still exist for setPreferences()
    // and preferences() to use.
    preferencesTab->removeTab(preferencesTab->indexOf(profileEditorPage));
    profileEditorPage->setEnabled(false);
    profileEditorPage->hide();
}

PreferencesDialog::~PreferencesDialog()
{
    // Deleting a child also takes it out of its parent's list, so Qt does not delete it a second
    // time.
    if (profileEditorPage && preferencesTab->indexOf(profileEditorPage) < 0)
        delete profileEditorPage;
}

void PreferencesDialog::help()
{
    dialogutil::openHelp(HelpTopic::Preferences);
}

namespace {

void check(QButtonGroup* group, int id)
{
    // An id without a button gives null and leaves the group as it was.
    if (QAbstractButton* b = group->button(id))
        b->setChecked(true);
}

} // namespace

void PreferencesDialog::setPreferences(const Preferences& p)
{
    m_filled = p;
    resetToolCheckBox->setChecked(p.resetTool);
    startWizardCheckBox->setChecked(p.startWizard);
    // The spin box holds 0 to 1000, so a value of 1500 comes back as 1000.
    renderCache->setValue(p.renderCacheMB);
    (p.standard ? standardRadioButton : metricRadioButton)->setChecked(true);
    ambientSlider->setValue(p.ambient);
    lightDirectionBox->setCurrentIndex(p.lightPos);
    perspectiveSlider->setValue(p.perspective);
    check(accelButtons, p.hwAccel);
    check(dockLocationButtons, p.dock);
}

Preferences PreferencesDialog::preferences() const
{
    Preferences p = m_filled;
    p.resetTool = resetToolCheckBox->isChecked();
    p.startWizard = startWizardCheckBox->isChecked();
    p.renderCacheMB = renderCache->value();
    p.standard = standardRadioButton->isChecked();
    p.ambient = ambientSlider->value();
    p.lightPos = lightDirectionBox->currentIndex();
    p.perspective = perspectiveSlider->value();
    if (accelButtons->checkedId() >= 0)
        p.hwAccel = accelButtons->checkedId();
    p.dock = dockLocationButtons->checkedId() >= 0 ? dockLocationButtons->checkedId() : int(Preferences::NoDock);
    return p;
}
