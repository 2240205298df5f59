/*
 * Builds the copy offset form and wires its signals, with no layout arithmetic of its own.
 * Controls for the two directions stand at the left and the preview at the right, above a row of
 * buttons. The signals are connected to virtual slots, so a derived class supplies the behaviour
 * by overriding them; the versions here just log a warning. Texts are set in one separate method,
 * which the constructor calls once the widgets exist.
 */
#include "dialogs/layout/VOffsetDialog.h"
#include "foundation/ui/FormParts.h"
#include "foundation/ui/LengthField.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtDebug>

using formparts::make;

namespace {

// The range starts at 1, so "no copies" cannot be entered here; it is expressed by unticking the
// direction's check box.
QSpinBox* countBox(QWidget* parent, const char* name)
{
    auto* box = make<QSpinBox>(parent, name);
    box->setRange(1, 99);
    box->setValue(1);
    return box;
}

} // namespace

// The order matters: widgets first, then their texts, then the size that depends on the texts, and
// the connections last, so that setting up the fields calls no slot. A slot called from here would
// reach this class's version, as the derived part is not yet constructed.
VOffsetDialog::VOffsetDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    VOffsetDialogLayout = formparts::setUp(this, name, "VOffsetDialog", modal, true);
    mainLayout = new QHBoxLayout();
    auto* left = new QVBoxLayout();

    groupBox1 = make<QGroupBox>(this, "groupBox1");
    auto* g1 = new QGridLayout(groupBox1);
    hCheckbox = make<QCheckBox>(groupBox1, "hCheckbox");
    hReverseCheckbox = make<QCheckBox>(groupBox1, "hReverseCheckbox");
    hCountLabel = make<QLabel>(groupBox1, "hCountLabel");
    hCountBox = countBox(groupBox1, "hCountBox");
    hSpacingLabel = make<QLabel>(groupBox1, "hSpacingLabel");
    hSpacingBox = lengthField::create(groupBox1, "hSpacingBox");
    hSpacingUnits = make<QLabel>(groupBox1, "hSpacingUnits");
    // The two check boxes span two columns each, over the label and field pairs of the row below;
    // the unit label has column 4 to itself.
    g1->addWidget(hCheckbox, 0, 0, 1, 2);
    g1->addWidget(hReverseCheckbox, 0, 2, 1, 2);
    g1->addWidget(hCountLabel, 1, 0);
    g1->addWidget(hCountBox, 1, 1);
    g1->addWidget(hSpacingLabel, 1, 2);
    g1->addWidget(hSpacingBox, 1, 3);
    g1->addWidget(hSpacingUnits, 1, 4);
    left->addWidget(groupBox1);

    groupBox2 = make<QGroupBox>(this, "groupBox2");
    auto* g2 = new QGridLayout(groupBox2);
    vCheckbox = make<QCheckBox>(groupBox2, "vCheckbox");
    vReverseCheckbox = make<QCheckBox>(groupBox2, "vReverseCheckbox");
    vCountLabel = make<QLabel>(groupBox2, "vCountLabel");
    vCountBox = countBox(groupBox2, "vCountBox");
    vSpacingLabel = make<QLabel>(groupBox2, "vSpacingLabel");
    vSpacingBox = lengthField::create(groupBox2, "vSpacingBox");
    vSpacingUnits = make<QLabel>(groupBox2, "vSpacingUnits");
    // The indent has its own check box within the vertical group, since it shifts rows and means
    // nothing without them.
    vIndentCheckbox = make<QCheckBox>(groupBox2, "vIndentCheckbox");
    vIndentBox = lengthField::create(groupBox2, "vIndentBox");
    vIndentUnits = make<QLabel>(groupBox2, "vIndentUnits");
    vIndentAltCheckbox = make<QCheckBox>(groupBox2, "vIndentAltCheckbox");
    g2->addWidget(vCheckbox, 0, 0, 1, 2);
    g2->addWidget(vReverseCheckbox, 0, 2, 1, 2);
    g2->addWidget(vCountLabel, 1, 0);
    g2->addWidget(vCountBox, 1, 1);
    g2->addWidget(vSpacingLabel, 1, 2);
    g2->addWidget(vSpacingBox, 1, 3);
    g2->addWidget(vSpacingUnits, 1, 4);
    g2->addWidget(vIndentCheckbox, 2, 0, 1, 2);
    g2->addWidget(vIndentAltCheckbox, 3, 0, 1, 2);
    // Column 3 puts the indent field right under the vertical spacing field, with its unit under
    // the other unit.
    g2->addWidget(vIndentBox, 2, 3);
    g2->addWidget(vIndentUnits, 2, 4);
    left->addWidget(groupBox2);
    mainLayout->addLayout(left);

    groupBox3 = make<QGroupBox>(this, "groupBox3");
    auto* g3 = new QVBoxLayout(groupBox3);
    preview = make<QWidget>(groupBox3, "preview");
    // Keeps the picture from being squeezed to nothing, as a plain widget has no size hint of its
    // own.
    preview->setMinimumSize(150, 150);
    g3->addWidget(preview);
    // The stretch of 1 gives extra width to the preview, while the fields at the left keep their
    // size.
    mainLayout->addWidget(groupBox3, 1);
    VOffsetDialogLayout->addLayout(mainLayout, 1);

    // Fills in the three button pointers, which the texts and the connections below rely on.
    buttonLayout = formparts::buttonRow(this, &buttonHelp, &buttonOk, &buttonCancel);
    VOffsetDialogLayout->addLayout(buttonLayout);

    languageChange();
    // 530 by 287, or more where the translated texts need it: a minimum of 560 by 270 gives 560 by
    // 287.
    resize(QSize(530, 287).expandedTo(minimumSizeHint()));

    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonHelp, &QPushButton::clicked, this, &VOffsetDialog::help);
    // These three boxes decide which fields are enabled, so they go to activate() and not straight
    // to a repaint. The controls connected below change the picture alone.
    for (QCheckBox* c : {hCheckbox, vCheckbox, vIndentCheckbox})
        connect(c, &QCheckBox::toggled, this, &VOffsetDialog::activate);
    for (QSpinBox* s : {hCountBox, vCountBox})
        connect(s, &QSpinBox::valueChanged, this, &VOffsetDialog::drawPreview);
    for (QCheckBox* c : {vIndentAltCheckbox, hReverseCheckbox, vReverseCheckbox})
        connect(c, &QCheckBox::toggled, this, &VOffsetDialog::drawPreview);
    // Follows the text itself, so the preview is redrawn while a length is still being typed and
    // must cope with half-entered values.
    for (QLineEdit* e : {hSpacingBox, vSpacingBox, vIndentBox})
        connect(e, &QLineEdit::textChanged, this, &VOffsetDialog::drawPreview);
}

VOffsetDialog::~VOffsetDialog() = default;

// Reached when one of the three enabling check boxes is toggled; an override sets the enabled
// states of the dependent fields.
void VOffsetDialog::activate()
{
    qWarning("VOffsetDialog::activate(): Not implemented yet");
}

// Reached on a change of a count, a length, a reverse box or the alternating box; an override
// repaints the preview.
void VOffsetDialog::drawPreview()
{
    qWarning("VOffsetDialog::drawPreview(): Not implemented yet");
}

void VOffsetDialog::help()
{
    qWarning("VOffsetDialog::help(): Not implemented yet");
}

// Can be run again, as it sets texts and creates nothing, but it also puts the unit labels back to
// inches. A derived class that shows another unit has to set its labels after this.
void VOffsetDialog::languageChange()
{
    setWindowTitle(tr("Copy Offset"));
    groupBox1->setTitle(tr("Copy Horizontally"));
    hCheckbox->setText(tr("Copy Horizontally"));
    hReverseCheckbox->setText(tr("Reverse"));
    hCountLabel->setText(tr("Count:"));
    hSpacingLabel->setText(tr("Spacing:"));
    hSpacingUnits->setText(tr("in"));
    groupBox2->setTitle(tr("Copy Vertically"));
    vCheckbox->setText(tr("Copy Vertically"));
    vReverseCheckbox->setText(tr("Reverse"));
    vCountLabel->setText(tr("Count:"));
    vSpacingLabel->setText(tr("Spacing:"));
    vSpacingUnits->setText(tr("in"));
    vIndentCheckbox->setText(tr("Indent"));
    vIndentUnits->setText(tr("in"));
    vIndentAltCheckbox->setText(tr("Alternating"));
    groupBox3->setTitle(tr("Preview"));
    preview->setToolTip(tr("Preview Pane"));
    buttonHelp->setText(tr("Help"));
    // Has to follow setText(), which replaces a button's shortcut with the one found in the text,
    // or with none.
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("OK"));
    buttonCancel->setText(tr("Cancel"));
}
