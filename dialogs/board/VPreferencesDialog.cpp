/*
 * Builds the preferences form: pages for general choices, 3D graphics and the profile editor's
 * dock place, above the buttons. The constructor creates the widgets and gives the radio buttons
 * their group ids, languageChange() then adds the texts, and the buttons are connected last. The
 * ids and list positions set here are the numbers PreferencesDialog stores in and reads from a
 * Preferences value, so they must stay in step with it. OK and Cancel close the dialog, while Help
 * goes through a virtual method.
 */
#include "dialogs/board/VPreferencesDialog.h"
#include "foundation/ui/FormParts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtDebug>

using formparts::make;

namespace {

// Made for ranges of a few whole steps, with a tick at each value. The page step is 1 because Qt's
// default of 10 would jump from one end to the other on a range such as 0 to 4.
QSlider* slider(QWidget* parent, const char* name, int low, int high)
{
    auto* s = make<QSlider>(parent, name);
    s->setOrientation(Qt::Horizontal);
    s->setRange(low, high);
    s->setPageStep(1);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(1);
    return s;
}

} // namespace

VPreferencesDialog::VPreferencesDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    VPreferencesDialogLayout = formparts::setUp(this, name, "VPreferencesDialog", modal, false);

    preferencesTab = make<QTabWidget>(this, "preferencesTab");

    // General
    tab = make<QWidget>(preferencesTab, "tab");
    auto* generalLayout = new QGridLayout(tab);
    groupBox3_2 = make<QGroupBox>(tab, "groupBox3_2");
    auto* g1 = new QVBoxLayout(groupBox3_2);
    resetToolCheckBox = make<QCheckBox>(groupBox3_2, "resetToolCheckBox");
    startWizardCheckBox = make<QCheckBox>(groupBox3_2, "startWizardCheckBox");
    g1->addWidget(resetToolCheckBox);
    g1->addWidget(startWizardCheckBox);
    groupBox4 = make<QGroupBox>(tab, "groupBox4");
    auto* g2 = new QHBoxLayout(groupBox4);
    renderCache = make<QSpinBox>(groupBox4, "renderCache");
    // Qt's default maximum for a spin box is 99, so without this range larger cache sizes would be
    // cut to 99. Values outside 0 to 1000 are brought to the nearer end.
    renderCache->setRange(0, 1000);
    renderCache->setMaximumWidth(60);
    renderCacheUnitLabel = make<QLabel>(groupBox4, "renderCacheUnitLabel");
    g2->addWidget(renderCache);
    g2->addWidget(renderCacheUnitLabel);
    g2->addStretch(1);
    buttonGroup1 = make<QGroupBox>(tab, "buttonGroup1");
    // A button group is exclusive by default, so turning one system on turns the other off.
    // Neither is on until setPreferences() picks one.
    measurementButtons = new QButtonGroup(buttonGroup1);
    measurementButtons->setObjectName(QStringLiteral("measurementButtons"));
    auto* g3 = new QHBoxLayout(buttonGroup1);
    standardRadioButton = make<QRadioButton>(buttonGroup1, "standardRadioButton");
    metricRadioButton = make<QRadioButton>(buttonGroup1, "metricRadioButton");
    measurementButtons->addButton(standardRadioButton, 0);
    measurementButtons->addButton(metricRadioButton, 1);
    g3->addWidget(standardRadioButton);
    g3->addWidget(metricRadioButton);
    g3->addStretch(1);
    generalLayout->addWidget(groupBox3_2, 0, 0);
    generalLayout->addWidget(groupBox4, 0, 1);
    generalLayout->addWidget(buttonGroup1, 1, 0, 1, 2);
    // The empty row 2 takes up spare height and keeps the group boxes at the top of the page.
    generalLayout->setRowStretch(2, 1);
    preferencesTab->addTab(tab, QString());

    // 3D Graphics
    tab_2 = make<QWidget>(preferencesTab, "tab_2");
    auto* graphicsLayout = new QHBoxLayout(tab_2);
    groupBox2 = make<QGroupBox>(tab_2, "groupBox2");
    // With a fixed width here, the right column takes the page's remaining width.
    groupBox2->setFixedWidth(166);
    auto* light = new QGridLayout(groupBox2);
    ambientLabel = make<QLabel>(groupBox2, "ambientLabel");
    ambientLowLabel = make<QLabel>(groupBox2, "ambientLowLabel");
    ambientSlider = slider(groupBox2, "ambientSlider", 0, 4);
    ambientHighLabel = make<QLabel>(groupBox2, "ambientHighLabel");
    directionLabel = make<QLabel>(groupBox2, "directionLabel");
    lightDirectionBox = make<QComboBox>(groupBox2, "lightDirectionBox");
    // Eight empty items, one for each entry of the directions table in languageChange(). They have
    // to exist by then, since setting an item's text does not create it.
    for (int i = 0; i < 8; ++i)
        lightDirectionBox->addItem(QString());
    light->addWidget(ambientLabel, 0, 0, 1, 3);
    light->addWidget(ambientLowLabel, 1, 0);
    light->addWidget(ambientSlider, 1, 1);
    light->addWidget(ambientHighLabel, 1, 2);
    light->addWidget(directionLabel, 2, 0, 1, 3);
    light->addWidget(lightDirectionBox, 3, 0, 1, 3);
    light->setRowStretch(4, 1);

    auto* rightColumn = new QVBoxLayout();
    groupBox3 = make<QGroupBox>(tab_2, "groupBox3");
    auto* persp = new QGridLayout(groupBox3);
    perspectiveLabel = make<QLabel>(groupBox3, "perspectiveLabel");
    perspectiveLowLabel = make<QLabel>(groupBox3, "perspectiveLowLabel");
    // Five positions like the ambient slider, but counted from 1 instead of 0.
    perspectiveSlider = slider(groupBox3, "perspectiveSlider", 1, 5);
    perspectiveSlider->setValue(1);
    perspectiveHighLabel = make<QLabel>(groupBox3, "perspectiveHighLabel");
    persp->addWidget(perspectiveLabel, 0, 0, 1, 3);
    persp->addWidget(perspectiveLowLabel, 1, 0);
    persp->addWidget(perspectiveSlider, 1, 1);
    persp->addWidget(perspectiveHighLabel, 1, 2);
    buttonGroup2 = make<QGroupBox>(tab_2, "buttonGroup2");
    accelButtons = new QButtonGroup(buttonGroup2);
    accelButtons->setObjectName(QStringLiteral("accelButtons"));
    auto* accel = new QHBoxLayout(buttonGroup2);
    accelAutoButton = make<QRadioButton>(buttonGroup2, "accelAutoButton");
    accelOnButton = make<QRadioButton>(buttonGroup2, "accelOnButton");
    accelOffButton = make<QRadioButton>(buttonGroup2, "accelOffButton");
    // These ids are what preferences() returns as hwAccel: 0 for auto, 1 for on and 2 for off.
    // Renumbering them would change the meaning of values already stored.
    accelButtons->addButton(accelAutoButton, 0);
    accelButtons->addButton(accelOnButton, 1);
    accelButtons->addButton(accelOffButton, 2);
    accel->addWidget(accelAutoButton);
    accel->addWidget(accelOnButton);
    accel->addWidget(accelOffButton);
    rightColumn->addWidget(groupBox3);
    rightColumn->addWidget(buttonGroup2);
    rightColumn->addStretch(1);
    graphicsLayout->addWidget(groupBox2);
    graphicsLayout->addLayout(rightColumn, 1);
    preferencesTab->addTab(tab_2, QString());

    // Profile Editor
    profileEditorPage = make<QWidget>(preferencesTab, "profileEditorPage");
    auto* profileLayout = new QVBoxLayout(profileEditorPage);
    dockLocationButtonGroup_2 = make<QGroupBox>(profileEditorPage, "dockLocationButtonGroup_2");
    dockLocationButtons = new QButtonGroup(dockLocationButtonGroup_2);
    dockLocationButtons->setObjectName(QStringLiteral("dockLocationButtons"));
    dockLocationButtons->setExclusive(true);
    auto* dock = new QVBoxLayout(dockLocationButtonGroup_2);
    dockUseLastRadioButton_2 = make<QRadioButton>(dockLocationButtonGroup_2, "dockUseLastRadioButton_2");
    dockTopRadioButton_2 = make<QRadioButton>(dockLocationButtonGroup_2, "dockTopRadioButton_2");
    dockBottomRadioButton_2 = make<QRadioButton>(dockLocationButtonGroup_2, "dockBottomRadioButton_2");
    dockFloatRadioButton_2 = make<QRadioButton>(dockLocationButtonGroup_2, "dockFloatRadioButton_2");
    int id = 0;
    // The order of this list sets the ids as well as the layout: 0 is the last position, 1 top, 2
    // bottom and 3 un-docked. A new choice belongs at the end, or the later ids shift.
    for (QRadioButton* b :
         {dockUseLastRadioButton_2, dockTopRadioButton_2, dockBottomRadioButton_2, dockFloatRadioButton_2}) {
        dockLocationButtons->addButton(b, id++);
        dock->addWidget(b);
    }
    profileLayout->addWidget(dockLocationButtonGroup_2);
    profileLayout->addStretch(1);
    preferencesTab->addTab(profileEditorPage, QString());

    VPreferencesDialogLayout->addWidget(preferencesTab);

    buttonLayout = formparts::buttonRow(this, &buttonHelp, &buttonOk, &buttonCancel);
    VPreferencesDialogLayout->addLayout(buttonLayout);

    // Called from the constructor, this runs the version of this class and not a derived one. It
    // precedes the resize because the texts affect the minimum size.
    languageChange();
    // Takes the larger value in each direction: a minimum of 410 by 240 gives 410 by 260.
    resize(QSize(392, 260).expandedTo(minimumSizeHint()));

    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Calling help() through the lambda picks the override at the time of the click, so in a
    // PreferencesDialog this opens its help topic.
    connect(buttonHelp, &QPushButton::clicked, this, [this] { help(); });
}

VPreferencesDialog::~VPreferencesDialog() = default;

void VPreferencesDialog::help()
{
    qWarning("VPreferencesDialog::help(): Not implemented yet");
}

// Changes texts only, so it can run again after a change of language without disturbing the user's
// choices.
void VPreferencesDialog::languageChange()
{
    setWindowTitle(tr("Preferences"));
    groupBox3_2->setTitle(tr("General"));
    resetToolCheckBox->setText(tr("Reset Tool After Use"));
    startWizardCheckBox->setText(tr("Show Startup Wizard"));
    groupBox4->setTitle(tr("Rendering Cache"));
    renderCacheUnitLabel->setText(tr("MB"));
    buttonGroup1->setTitle(tr("Preferred Measurement System"));
    standardRadioButton->setText(tr("Standard"));
    metricRadioButton->setText(tr("Metric"));
    preferencesTab->setTabText(preferencesTab->indexOf(tab), tr("General"));

    groupBox2->setTitle(tr("Lighting"));
    ambientLabel->setText(tr("Ambient Level:"));
    ambientLowLabel->setText(tr("Low"));
    ambientHighLabel->setText(tr("High"));
    directionLabel->setText(tr("Direction:"));
    // A direction's place in this table is the index stored as lightPos. The order is not a plain
    // left to right: 3 is center right and 4 is center left. The table holds untranslated texts,
    // marked for the translation tools, and tr() is applied on each call so the current language
    // is used.
    static const char* const directions[] = {
        QT_TR_NOOP("Top Left"),    QT_TR_NOOP("Top Center"),  QT_TR_NOOP("Top Right"),     QT_TR_NOOP("Center Right"),
        QT_TR_NOOP("Center Left"), QT_TR_NOOP("Bottom Left"), QT_TR_NOOP("Bottom Center"), QT_TR_NOOP("Bottom Right")};
    for (int i = 0; i < 8; ++i)
        lightDirectionBox->setItemText(i, tr(directions[i]));
    groupBox3->setTitle(tr("Perspective"));
    perspectiveLabel->setText(tr("Perspective Level:"));
    perspectiveLowLabel->setText(tr("Low"));
    perspectiveHighLabel->setText(tr("High"));
    buttonGroup2->setTitle(tr("Hardware Acceleration"));
    accelAutoButton->setText(tr("Auto"));
    accelOnButton->setText(tr("On"));
    accelOffButton->setText(tr("Off"));
    preferencesTab->setTabText(preferencesTab->indexOf(tab_2), tr("3D Graphics"));

    dockLocationButtonGroup_2->setTitle(tr("Dock Location"));
    dockUseLastRadioButton_2->setText(tr("Use Last Position"));
    dockTopRadioButton_2->setText(tr("Top"));
    dockBottomRadioButton_2->setText(tr("Bottom"));
    dockFloatRadioButton_2->setText(tr("Un-Docked"));
    // While this constructor runs the page is still a tab and gets its title. Once
    // PreferencesDialog has removed it, indexOf() gives -1 and a later call skips the title.
    if (preferencesTab->indexOf(profileEditorPage) >= 0)
        preferencesTab->setTabText(preferencesTab->indexOf(profileEditorPage), tr("Profile Editor"));

    buttonHelp->setText(tr("&Help"));
    // Follows setText() because that call sets the shortcut from the ampersand, which would
    // replace F1.
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("&OK"));
    buttonCancel->setText(tr("&Cancel"));
}
