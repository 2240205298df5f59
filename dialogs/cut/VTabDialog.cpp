/*
 * Builds the tab form: three lists and a depth field in a grid, with a button row below. The
 * constructor creates blank list rows, languageChange() names them, and the OK and Cancel
 * connections close the dialog with its result. The class has no pure virtual slots and checks no
 * input, so whoever opens the dialog must read and judge the values.
 */
#include "dialogs/cut/VTabDialog.h"
#include "foundation/ui/FormParts.h"
#include "foundation/ui/LengthField.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using formparts::make;

namespace {

// Creates a list with a fixed number of blank rows; languageChange() addresses them by index, so
// both places must agree on the count.
QComboBox* combo(QWidget* parent, const char* name, int items)
{
    auto* c = make<QComboBox>(parent, name);
    for (int i = 0; i < items; ++i)
        c->addItem(QString());
    return c;
}

} // namespace

VTabDialog::VTabDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl) : QDialog(parent, fl)
{
    VTabDialogLayout = formparts::setUp(this, name, "VTabDialog", modal, true);

    fieldsLayout = new QGridLayout();
    fieldsLayout->setObjectName(QStringLiteral("fieldsLayout"));
    tabStyleTextLabel = make<QLabel>(this, "tabStyleTextLabel");
    tabStyleComboBox = combo(this, "tabStyleComboBox", 5);
    tabWidthTextLabel = make<QLabel>(this, "tabWidthTextLabel");
    tabWidthComboBox = combo(this, "tabWidthComboBox", 4);
    tabHeightTextLabel = make<QLabel>(this, "tabHeightTextLabel");
    tabHeightComboBox = combo(this, "tabHeightComboBox", 4);
    tabDepthTextLabel = make<QLabel>(this, "tabDepthTextLabel");
    tabDepthFractionEdit = lengthField::create(this, "tabDepthFractionEdit");
    tabUnitsTextLabel = make<QLabel>(this, "tabUnitsTextLabel");
    fieldsLayout->addWidget(tabStyleTextLabel, 0, 0);
    // The lists span columns 1 and 2, which makes them as wide as the depth field and its unit
    // together.
    fieldsLayout->addWidget(tabStyleComboBox, 0, 1, 1, 2);
    fieldsLayout->addWidget(tabWidthTextLabel, 1, 0);
    fieldsLayout->addWidget(tabWidthComboBox, 1, 1, 1, 2);
    fieldsLayout->addWidget(tabHeightTextLabel, 2, 0);
    fieldsLayout->addWidget(tabHeightComboBox, 2, 1, 1, 2);
    fieldsLayout->addWidget(tabDepthTextLabel, 3, 0);
    fieldsLayout->addWidget(tabDepthFractionEdit, 3, 1);
    fieldsLayout->addWidget(tabUnitsTextLabel, 3, 2);
    fieldsLayout->setColumnStretch(1, 1);
    VTabDialogLayout->addLayout(fieldsLayout);
    // Takes up spare height, so the buttons stay at the bottom when the window is enlarged.
    VTabDialogLayout->addStretch(1);

    buttonLayout = formparts::buttonRow(this, &buttonHelp, &buttonOk, &buttonCancel);
    VTabDialogLayout->addLayout(buttonLayout);

    languageChange();
    resize(QSize(289, 209).expandedTo(minimumSizeHint()));

    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

VTabDialog::~VTabDialog() = default;

void VTabDialog::languageChange()
{
    setWindowTitle(tr("Create Tabs"));
    tabStyleTextLabel->setText(tr("<p align=\"center\">Tab Style</p>"));
    // Row 0 is blank and, as the first row added, current when the form opens. The named styles
    // therefore start at index 1, and a blank choice (0) differs from None (1).
    tabStyleComboBox->setItemText(0, QString());
    tabStyleComboBox->setItemText(1, tr("None"));
    tabStyleComboBox->setItemText(2, tr("Wedge"));
    tabStyleComboBox->setItemText(3, tr("Round"));
    tabStyleComboBox->setItemText(4, tr("Flat"));
    tabWidthTextLabel->setText(tr("<p align=\"center\">Tab Width</p>"));
    tabHeightTextLabel->setText(tr("<p align=\"center\">Tab Height</p>"));
    // Both lists share the same rows, so index i from 1 to 3 means (i + 1) / 16 inch: 1 gives 2/16
    // or 1/8, 2 gives 3/16, and 3 gives 4/16 or 1/4. Index 0 is blank and has no size.
    for (QComboBox* c : {tabWidthComboBox, tabHeightComboBox}) {
        c->setItemText(0, QString());
        c->setItemText(1, tr("1/8"));
        c->setItemText(2, tr("3/16"));
        c->setItemText(3, tr("1/4"));
    }
    tabDepthTextLabel->setText(tr("<p align=\"center\">Tab Depth</p>"));
    tabUnitsTextLabel->setText(tr("in."));
    buttonHelp->setText(tr("&Help"));
    // Set after the text, because setText() would overwrite F1 with the mnemonic of the label.
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("&OK"));
    buttonCancel->setText(tr("&Cancel"));
}
