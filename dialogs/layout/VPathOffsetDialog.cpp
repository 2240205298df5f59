/*
 * Builds the path offset form: a grid for the distance, its unit, the flip button and the fillet
 * styles, then a note line and the OK and Cancel row. The constructor creates the widgets, lets
 * languageChange() fill in their texts, sizes the window and then makes the connections. Flip and
 * fillet signals go to virtual slots, so the overrides of a derived dialog receive them.
 */
#include "dialogs/layout/VPathOffsetDialog.h"
#include "foundation/ui/FormParts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtDebug>

using formparts::make;

VPathOffsetDialog::VPathOffsetDialog(QWidget* parent, const char* name, bool, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    // Always modeless: the board shows each change while the dialog is open.
    VPathOffsetDialogLayout = formparts::setUp(this, name, "VPathOffsetDialog", false, false);
    fieldsLayout = new QGridLayout();
    distanceLabel = make<QLabel>(this, "distanceLabel");
    distanceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    distanceLabel->setMinimumWidth(72);
    distanceBox = make<QLineEdit>(this, "distanceBox");
    distanceBox->setMinimumWidth(72);
    unitsLabel = make<QLabel>(this, "unitsLabel");
    unitsLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    unitsLabel->setMaximumWidth(20);
    flipButton = make<QPushButton>(this, "flipButton");
    flipButton->setMaximumWidth(32);
    filletLabel = make<QLabel>(this, "filletLabel");
    filletLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    filletLabel->setMinimumWidth(72);
    filletBox = make<QComboBox>(this, "filletBox");
    filletBox->setMinimumWidth(72);
    // The entries must exist before languageChange() runs: setItemText() does nothing for an index
    // the list does not have.
    for (int i = 0; i < 3; ++i)
        filletBox->addItem(QString());
    fieldsLayout->addWidget(distanceLabel, 0, 0);
    fieldsLayout->addWidget(distanceBox, 0, 1);
    fieldsLayout->addWidget(unitsLabel, 0, 2);
    fieldsLayout->addWidget(flipButton, 0, 3);
    fieldsLayout->addWidget(filletLabel, 1, 0);
    fieldsLayout->addWidget(filletBox, 1, 1, 1, 3);
    VPathOffsetDialogLayout->addLayout(fieldsLayout);
    noteLabel = make<QLabel>(this, "noteLabel");
    noteLabel->setWordWrap(true);
    noteLabel->hide();
    VPathOffsetDialogLayout->addWidget(noteLabel);

    buttonLayout = formparts::buttonRow(this, nullptr, &buttonOk, &buttonCancel);
    VPathOffsetDialogLayout->addLayout(buttonLayout);

    // Comes after every widget is made, since it uses their pointers, and before resize(), since
    // the texts count in minimumSizeHint().
    languageChange();
    resize(QSize(240, 116).expandedTo(minimumSizeHint()));

    connect(flipButton, &QPushButton::clicked, this, &VPathOffsetDialog::setFlip);
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated reports a choice by the user, even of the style already shown, but not a
    // setCurrentIndex() made by code.
    connect(filletBox, &QComboBox::activated, this, &VPathOffsetDialog::setFillet);
}

VPathOffsetDialog::~VPathOffsetDialog() = default;

void VPathOffsetDialog::setDistance()
{
    qWarning("VPathOffsetDialog::setDistance(): Not implemented yet");
}

void VPathOffsetDialog::setFlip()
{
    qWarning("VPathOffsetDialog::setFlip(): Not implemented yet");
}

void VPathOffsetDialog::setFillet()
{
    qWarning("VPathOffsetDialog::setFillet(): Not implemented yet");
}

void VPathOffsetDialog::languageChange()
{
    setWindowTitle(tr("Path Offset"));
    distanceLabel->setText(tr("Distance:"));
    // Running this again puts "in" back over any other unit shown since.
    unitsLabel->setText(tr("in"));
    flipButton->setText(tr("Flip"));
    flipButton->setToolTip(tr("Flip the direction of offset to the other side of the source path"));
    filletLabel->setText(tr("Fillet Style:"));
    // The order carries meaning: OffsetDialog tests aside, the path offset test picks entry 2 and
    // expects fillet type 2 at the host, so new styles cannot be slipped in between.
    filletBox->setItemText(0, tr("Corner"));
    filletBox->setItemText(1, tr("Bevel"));
    filletBox->setItemText(2, tr("Radius"));
    filletBox->setToolTip(
        tr("Line style used to fillet between adjacent segments that become disconnected when offset"));
    buttonOk->setText(tr("OK"));
    buttonCancel->setText(tr("Cancel"));
}
