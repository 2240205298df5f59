/*
 * Builds the cut-out form and passes user input on to slots that a derived class supplies. The
 * constructor creates the widgets with blank combo rows, stacks them in one vertical layout, has
 * languageChange() write the texts, sizes the window and connects the signals last. That order
 * matters: the texts need existing widgets and rows, the size depends on the texts, and several
 * slots are pure virtual, so no signal may reach them before the derived object is complete.
 * Accepting closes the dialog and leaves the values in the public widgets.
 */
#include "dialogs/cut/VCutOutDialog.h"
#include "foundation/ui/FormParts.h"
#include "foundation/ui/LengthField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using formparts::make;

namespace {

// Adds n blank rows that languageChange() names later by index. QComboBox::setItemText() ignores
// an index that has no row, so a count too small here silently drops choices, and one too large
// leaves blank rows at the end.
void items(QComboBox* box, int n)
{
    for (int i = 0; i < n; ++i)
        box->addItem(QString());
}

} // namespace

VCutOutDialog::VCutOutDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    VCutOutDialogLayout = formparts::setUp(this, name, "VCutOutDialog", modal, false);

    auto* bitRow = new QHBoxLayout();
    textLabel1 = make<QLabel>(this, "textLabel1");
    cuttingBitComboBox = make<QComboBox>(this, "cuttingBitComboBox");
    items(cuttingBitComboBox, 3);
    bitRow->addWidget(textLabel1);
    bitRow->addWidget(cuttingBitComboBox, 1);
    VCutOutDialogLayout->addLayout(bitRow);

    buttonGroup1 = make<QGroupBox>(this, "buttonGroup1");
    tabLayout = new QGridLayout(buttonGroup1);
    tabLayout->setObjectName(QStringLiteral("tabLayout"));
    minimumTabsLabel = make<QLabel>(buttonGroup1, "minimumTabsLabel");
    minimumTabsCombo = make<QComboBox>(buttonGroup1, "minimumTabsCombo");
    // None and 1 to 7, so the row index is itself the number of tabs.
    items(minimumTabsCombo, 8);
    tabSpacingLabel = make<QLabel>(buttonGroup1, "tabSpacingLabel");
    tabSpacingCombo = make<QComboBox>(buttonGroup1, "tabSpacingCombo");
    items(tabSpacingCombo, 8);
    tabHeightLabel = make<QLabel>(buttonGroup1, "tabHeightLabel");
    tabHeightCombo = make<QComboBox>(buttonGroup1, "tabHeightCombo");
    items(tabHeightCombo, 4);
    projectDefaultCheckBox = make<QCheckBox>(buttonGroup1, "projectDefaultCheckBox");
    globalDefaultCheckBox = make<QCheckBox>(buttonGroup1, "globalDefaultCheckBox");
    boardTooThickLabel = make<QLabel>(buttonGroup1, "boardTooThickLabel");
    boardTooThickLabel->setMinimumWidth(90);
    tabLayout->addWidget(minimumTabsLabel, 0, 0);
    tabLayout->addWidget(minimumTabsCombo, 0, 1);
    tabLayout->addWidget(tabSpacingLabel, 1, 0);
    tabLayout->addWidget(tabSpacingCombo, 1, 1);
    tabLayout->addWidget(tabHeightLabel, 2, 0);
    tabLayout->addWidget(tabHeightCombo, 2, 1);
    tabLayout->addWidget(projectDefaultCheckBox, 3, 0, 1, 2);
    tabLayout->addWidget(globalDefaultCheckBox, 4, 0, 1, 2);
    tabLayout->addWidget(boardTooThickLabel, 5, 0, 1, 2);
    VCutOutDialogLayout->addWidget(buttonGroup1);

    depthLayout = new QGridLayout();
    depthLayout->setObjectName(QStringLiteral("depthLayout"));
    insetLabel = make<QLabel>(this, "insetLabel");
    insetFractionEdit = lengthField::create(this, "insetFractionEdit");
    insetUnitLabel = make<QLabel>(this, "insetUnitLabel");
    maxPassDepthCheckBox = make<QCheckBox>(this, "maxPassDepthCheckBox");
    maxPassDepthFractionEdit = lengthField::create(this, "maxPassDepthFractionEdit");
    maxPassDepthUnitLabel = make<QLabel>(this, "maxPassDepthUnitLabel");
    depthLayout->addWidget(insetLabel, 0, 0);
    depthLayout->addWidget(insetFractionEdit, 0, 1);
    depthLayout->addWidget(insetUnitLabel, 0, 2);
    depthLayout->addWidget(maxPassDepthCheckBox, 1, 0);
    depthLayout->addWidget(maxPassDepthFractionEdit, 1, 1);
    depthLayout->addWidget(maxPassDepthUnitLabel, 1, 2);
    VCutOutDialogLayout->addLayout(depthLayout);

    buttonLayout = new QHBoxLayout();
    buttonLayout->setObjectName(QStringLiteral("buttonLayout"));
    flipButton = make<QPushButton>(this, "flipButton");
    // Push buttons in a QDialog are auto-default, so one that has the focus would take the Enter
    // key. With this off here and on hideButton, buttonOk remains the default button.
    flipButton->setAutoDefault(false);
    hideButton = make<QPushButton>(this, "hideButton");
    hideButton->setCheckable(true);
    hideButton->setAutoDefault(false);
    buttonOk = make<QPushButton>(this, "buttonOk");
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    buttonLayout->addWidget(flipButton);
    buttonLayout->addWidget(hideButton);
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(buttonOk);
    VCutOutDialogLayout->addLayout(buttonLayout);

    // Within the constructor this call reaches this class's version, not an override, so a derived
    // class that adds texts must set them itself. It precedes resize() because minimumSizeHint()
    // depends on the texts.
    languageChange();
    resize(QSize(291, 291).expandedTo(minimumSizeHint()));

    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    // Direct connections run in the order they were made, so the field is already enabled or
    // disabled when maxPassDepthCheckBoxToggled() runs.
    connect(maxPassDepthCheckBox, &QCheckBox::toggled, maxPassDepthFractionEdit, &QWidget::setEnabled);
    connect(maxPassDepthCheckBox, &QCheckBox::toggled, this, [this](bool on) { maxPassDepthCheckBoxToggled(on); });
    connect(insetFractionEdit, &QLineEdit::textChanged, this, [this](const QString& t) { validateInset(t); });
    connect(maxPassDepthFractionEdit, &QLineEdit::textChanged, this,
            [this](const QString& t) { validateMaxPassDepth(t); });
    // activated reports a choice made by the user, even of the row already current, but not
    // setCurrentIndex(). Code that sets the bit must call bitChanged() itself to get the same
    // effect.
    connect(cuttingBitComboBox, &QComboBox::activated, this, [this](int i) { bitChanged(i); });
}

VCutOutDialog::~VCutOutDialog() = default;

void VCutOutDialog::hideButton_toggled(bool)
{
    qWarning("VCutOutDialog::hideButton_toggled(bool): Not implemented yet");
}

// Replaces texts only, so another call keeps the current rows, the check marks and the typed
// lengths.
void VCutOutDialog::languageChange()
{
    setWindowTitle(tr("Cut-Out Control"));
    textLabel1->setText(tr("Cutting bit"));
    cuttingBitComboBox->setItemText(0, tr("1/8 inch"));
    cuttingBitComboBox->setItemText(1, tr("3/16 inch"));
    cuttingBitComboBox->setItemText(2, tr("1/16 inch"));
    buttonGroup1->setTitle(tr("Tab Settings"));
    minimumTabsLabel->setText(tr("<p align=\"right\">Minimum number of tabs</p>"));
    minimumTabsCombo->setItemText(0, tr("None"));
    for (int i = 1; i < 8; ++i)
        minimumTabsCombo->setItemText(i, QString::number(i));
    tabSpacingLabel->setText(tr("<p align=\"right\">Tab spacing</p>"));
    tabSpacingCombo->setItemText(0, tr("1 Tab / Foot"));
    // Row i means i + 1 tabs per foot: row 1 reads 2 and row 7 reads 8. Row 0 is written apart for
    // its singular.
    for (int i = 1; i < 8; ++i)
        tabSpacingCombo->setItemText(i, tr("%1 Tabs / Foot").arg(i + 1));
    tabHeightLabel->setText(tr("<p align=\"right\">Tab height</p>"));
    // Row i is (i + 1) / 16 inch: row 1 is 2/16, written 1 / 8, and row 3 is 4/16, written 1 / 4.
    tabHeightCombo->setItemText(0, tr("1 / 16 Inch"));
    tabHeightCombo->setItemText(1, tr("1 / 8 Inch"));
    tabHeightCombo->setItemText(2, tr("3 / 16 Inch"));
    tabHeightCombo->setItemText(3, tr("1 / 4 Inch"));
    projectDefaultCheckBox->setText(tr("Make default for this project"));
    globalDefaultCheckBox->setText(tr("Make default for new projects"));
    boardTooThickLabel->setText(tr("<font color=\"#ff0000\">Board Too Thick</font>"));
    insetLabel->setText(tr("<p align=\"right\">Inset</p>"));
    insetUnitLabel->setText(tr("<p align=\"left\">in</p>"));
    maxPassDepthCheckBox->setText(tr("Maximum Pass Depth"));
    maxPassDepthUnitLabel->setText(tr("<p align=\"left\">in</p>"));
    flipButton->setText(tr("Flip Cut"));
    hideButton->setText(tr("Hide Cut-Out"));
    buttonOk->setText(tr("Accept"));
}
