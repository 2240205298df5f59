/*
 * Builds two small forms in the same order: make the widgets, set the texts through
 * languageChange(), take a size from the result and connect the accepting button. That button is
 * the only one wired here; whoever opens a form connects flipButton or reads noMoreCheckBox
 * through the public members.
 */
#include "dialogs/carving/VFeatherDialog.h"
#include "foundation/ui/FormParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using formparts::make;

VFeatherDialog::VFeatherDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setObjectName(QLatin1String(name ? name : "VFeatherDialog"));
    setModal(modal);
    VFeatherDialogLayout = new QHBoxLayout(this);
    VFeatherDialogLayout->setContentsMargins(2, 2, 2, 2);
    VFeatherDialogLayout->setSpacing(2);
    flipButton = make<QPushButton>(this, "flipButton");
    buttonOk = make<QPushButton>(this, "buttonOk");
    buttonOk->setDefault(true);
    VFeatherDialogLayout->addWidget(flipButton);
    VFeatherDialogLayout->addWidget(buttonOk);
    languageChange();
    // Must follow languageChange(), because the size hint depends on the button texts; a longer
    // translation widens the form beyond 277.
    resize(QSize(277, 30).expandedTo(minimumSizeHint()));
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
}

VFeatherDialog::~VFeatherDialog() = default;

void VFeatherDialog::languageChange()
{
    setWindowTitle(tr("Feather Control"));
    flipButton->setText(tr("Flip Feather"));
    buttonOk->setText(tr("Accept"));
}

VWoodTypeDialog::VWoodTypeDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setObjectName(QLatin1String(name ? name : "VWoodTypeDialog"));
    setModal(modal);
    setSizeGripEnabled(true);
    VWoodTypeDialogLayout = new QVBoxLayout(this);
    VWoodTypeDialogLayout->setContentsMargins(11, 11, 11, 11);
    VWoodTypeDialogLayout->setSpacing(6);
    textLabel1 = make<QLabel>(this, "textLabel1");
    textLabel1->setWordWrap(true);
    textLabel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    noMoreCheckBox = make<QCheckBox>(this, "noMoreCheckBox");
    buttonOk = make<QPushButton>(this, "buttonOk");
    buttonOk->setDefault(true);
    VWoodTypeDialogLayout->addWidget(textLabel1, 1);
    // Equal stretches on both sides keep the widget in the middle at its own width. addLayout()
    // hands the row to the outer layout, which then owns it.
    const auto centred = [this](QWidget* w) {
        auto* row = new QHBoxLayout();
        row->addStretch(1);
        row->addWidget(w);
        row->addStretch(1);
        VWoodTypeDialogLayout->addLayout(row);
    };
    centred(noMoreCheckBox);
    centred(buttonOk);
    // Both the label and the buttons must exist by now, since their texts are set through the
    // member pointers.
    languageChange();
    resize(QSize(511, 282).expandedTo(minimumSizeHint()));
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
}

VWoodTypeDialog::~VWoodTypeDialog() = default;

void VWoodTypeDialog::languageChange()
{
    setWindowTitle(tr("Wood Type Notice"));
    // The whole literal is the key for translations, so a change to any character, the double
    // space before "Be aware" included, loses the translated text. The form's test also looks for
    // that double space.
    textLabel1->setText(
        tr("The Tessellan machine now allows you to specify the wood type for use in cut out operations.\n"
           "This allows the firmware to optimize cutting speed while maximizing the life of the hardware.\n"
           "Please choose the appropriate setting for your project.  Be aware that cutting hardwoods at the "
           "softwood setting may cause damage to your bit and / or machine."));
    noMoreCheckBox->setText(tr("Don't show this message again."));
    buttonOk->setText(tr("&OK"));
}
