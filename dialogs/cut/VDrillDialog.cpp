/*
 * Builds the drill form, in which two radio buttons choose between a through hole and a typed
 * depth. The constructor creates and lays out the widgets, fills in the texts, sizes the window
 * and then connects the signals. Enabling and disabling of dependent fields is wired here
 * directly, while checks of the numbers go to virtual slots of the derived class.
 */
#include "dialogs/cut/VDrillDialog.h"
#include "foundation/ui/FormParts.h"
#include "foundation/ui/LengthField.h"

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
#include <QVBoxLayout>

using formparts::make;

VDrillDialog::VDrillDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl) : QDialog(parent, fl)
{
    VDrillDialogLayout = formparts::setUp(this, name, "VDrillDialog", modal, false);

    auto* bitRow = new QHBoxLayout();
    textLabel1 = make<QLabel>(this, "textLabel1");
    cuttingBitComboBox = make<QComboBox>(this, "cuttingBitComboBox");
    for (int i = 0; i < 3; ++i)
        cuttingBitComboBox->addItem(QString());
    bitRow->addWidget(textLabel1);
    bitRow->addWidget(cuttingBitComboBox, 1);
    VDrillDialogLayout->addLayout(bitRow);

    buttonGroup1 = make<QGroupBox>(this, "buttonGroup1");
    // The group makes the two radio buttons exclusive and gives them ids, so
    // holeButtons->checkedId() is 0 for a through hole and 1 for a depth.
    holeButtons = new QButtonGroup(buttonGroup1);
    holeButtons->setObjectName(QStringLiteral("holeButtons"));
    holeLayout = new QGridLayout(buttonGroup1);
    holeLayout->setObjectName(QStringLiteral("holeLayout"));
    diameterLabel = make<QLabel>(buttonGroup1, "diameterLabel");
    diameterBox = lengthField::create(buttonGroup1, "diameterBox");
    diameterBox->setFocusPolicy(Qt::StrongFocus);
    diameterUnitLabel = make<QLabel>(buttonGroup1, "diameterUnitLabel");
    thruButton = make<QRadioButton>(buttonGroup1, "thruButton");
    // Checked before the toggled connections exist, so this start state does not reach the
    // dependent widgets. That is why depthBox and depthUnitLabel are disabled by hand below; a
    // different start choice would need those lines changed too.
    thruButton->setChecked(true);
    thruLabel = make<QLabel>(buttonGroup1, "thruLabel");
    thruLabel->setAutoFillBackground(true);
    depthButton = make<QRadioButton>(buttonGroup1, "depthButton");
    depthLabel = make<QLabel>(buttonGroup1, "depthLabel");
    depthBox = lengthField::create(buttonGroup1, "depthBox");
    depthBox->setFocusPolicy(Qt::StrongFocus);
    depthBox->setEnabled(false);
    depthUnitLabel = make<QLabel>(buttonGroup1, "depthUnitLabel");
    depthUnitLabel->setEnabled(false);
    holeButtons->addButton(thruButton, 0);
    holeButtons->addButton(depthButton, 1);
    // Column 0 is left to the radio buttons, so the diameter row starts in column 1 and its field
    // lines up with the depth field in column 2.
    holeLayout->addWidget(diameterLabel, 0, 1);
    holeLayout->addWidget(diameterBox, 0, 2);
    holeLayout->addWidget(diameterUnitLabel, 0, 3);
    holeLayout->addWidget(thruButton, 1, 0);
    holeLayout->addWidget(thruLabel, 1, 1, 1, 3);
    holeLayout->addWidget(depthButton, 2, 0);
    holeLayout->addWidget(depthLabel, 2, 1);
    holeLayout->addWidget(depthBox, 2, 2);
    holeLayout->addWidget(depthUnitLabel, 2, 3);
    holeLayout->setColumnStretch(2, 1);
    VDrillDialogLayout->addWidget(buttonGroup1);

    auto* passRow = new QHBoxLayout();
    maxPassDepthCheckBox = make<QCheckBox>(this, "maxPassDepthCheckBox");
    maxPassDepthFractionEdit = lengthField::create(this, "maxPassDepthFractionEdit");
    maxPassDepthUnitLabel = make<QLabel>(this, "maxPassDepthUnitLabel");
    passRow->addWidget(maxPassDepthCheckBox);
    passRow->addWidget(maxPassDepthFractionEdit, 1);
    passRow->addWidget(maxPassDepthUnitLabel);
    VDrillDialogLayout->addLayout(passRow);

    warningTextLabel = make<QLabel>(this, "warningTextLabel");
    VDrillDialogLayout->addWidget(warningTextLabel);

    // Fills in the three button pointers through their addresses, so it must run before
    // languageChange(), the connections and the tab order use them.
    buttonLayout = formparts::buttonRow(this, &buttonHelp, &buttonOk, &buttonCancel);
    VDrillDialogLayout->addLayout(buttonLayout);

    languageChange();
    // Takes the larger value in each direction: a minimum hint of 300 by 200 gives a window of 300
    // by 224.
    resize(QSize(275, 224).expandedTo(minimumSizeHint()));

    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonHelp, &QPushButton::clicked, this, [this] { help(); });
    connect(depthButton, &QRadioButton::toggled, depthBox, &QWidget::setEnabled);
    connect(depthButton, &QRadioButton::toggled, depthUnitLabel, &QWidget::setEnabled);
    connect(thruButton, &QRadioButton::toggled, thruLabel, &QWidget::setEnabled);
    connect(maxPassDepthCheckBox, &QCheckBox::toggled, maxPassDepthFractionEdit, &QWidget::setEnabled);
    connect(maxPassDepthCheckBox, &QCheckBox::toggled, this, [this](bool on) { maxPassDepthCheckBoxToggled(on); });
    // clicked follows toggled, so the depth field already has its new enabled state when
    // updateLimits() runs. It also comes once per user choice, whereas toggled would come from
    // both buttons. setChecked() from code switches the fields but does not emit clicked, so such
    // code must call updateLimits() itself.
    connect(thruButton, &QRadioButton::clicked, this, [this] { updateLimits(); });
    connect(depthButton, &QRadioButton::clicked, this, [this] { updateLimits(); });
    connect(maxPassDepthFractionEdit, &QLineEdit::textChanged, this,
            [this](const QString& t) { validateMaxPassDepth(t); });
    // textChanged is emitted for setText() as well as for typing, so a depth filled in by code is
    // validated too, provided the text really differs.
    connect(depthBox, &QLineEdit::textChanged, this, [this](const QString& t) { validateDepth(t); });
    connect(diameterBox, &QLineEdit::textChanged, this, [this](const QString& t) { validateDiameter(t); });
    connect(cuttingBitComboBox, &QComboBox::textActivated, this, [this](const QString& t) { recheckDepth(t); });

    formparts::tabOrder({diameterBox, thruButton, depthButton, depthBox, buttonOk, buttonCancel, buttonHelp});
}

VDrillDialog::~VDrillDialog() = default;

void VDrillDialog::help()
{
    qWarning("VDrillDialog::help(): Not implemented yet");
}

void VDrillDialog::recheckDepth(const QString&)
{
    qWarning("VDrillDialog::recheckDepth(const QString&): Not implemented yet");
}

void VDrillDialog::languageChange()
{
    setWindowTitle(tr("Drill Tool"));
    textLabel1->setText(tr("Bit"));
    cuttingBitComboBox->setItemText(0, tr("1/8 inch"));
    cuttingBitComboBox->setItemText(1, tr("3/16 inch"));
    cuttingBitComboBox->setItemText(2, tr("1/16 inch"));
    buttonGroup1->setTitle(tr("Hole Dimensions"));
    diameterLabel->setText(tr("Diameter:"));
    diameterUnitLabel->setText(tr("in"));
    // The radio buttons carry no text of their own; thruLabel and depthLabel next to them hold the
    // wording, which keeps the grid columns aligned.
    thruButton->setText(QString());
    thruLabel->setText(tr("Through the Board"));
    depthButton->setText(QString());
    depthLabel->setText(tr("Depth:"));
    depthUnitLabel->setText(tr("in"));
    maxPassDepthCheckBox->setText(tr("Max Pass Depth"));
    maxPassDepthUnitLabel->setText(tr("<p align=\"left\">in</p>"));
    warningTextLabel->setText(tr("<font color=\"#ff0000\">A Circle with Cut-Thru would cut faster</font>"));
    buttonHelp->setText(tr("&Help"));
    // Must follow setText(), which resets a button's shortcut to the mnemonic in its text. F1 thus
    // replaces Alt+H, and in the opposite order the mnemonic would replace F1.
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("&OK"));
    buttonCancel->setText(tr("&Cancel"));
}
