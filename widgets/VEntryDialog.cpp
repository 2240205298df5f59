/*
 * Builds a pop-up whose surface is a single length field, with no margins or spacing around it,
 * and closes it as accepted when Return is pressed in the field.
 */
#include "widgets/VEntryDialog.h"
#include "widgets/FractionEdit.h"

#include <QHBoxLayout>

VEntryDialog::VEntryDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VEntryDialog"));
    setModal(modal);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHorizontalStretch(1);
    setSizePolicy(policy);

    VEntryDialogLayout = new QHBoxLayout(this);
    VEntryDialogLayout->setObjectName(QStringLiteral("VEntryDialogLayout"));
    VEntryDialogLayout->setContentsMargins(0, 0, 0, 0);
    VEntryDialogLayout->setSpacing(0);
    entryBox = new FractionEdit(this, "entryBox");
    entryBox->setMinimumSize(100, 20);
    VEntryDialogLayout->addWidget(entryBox);

    languageChange();
    // The layout's minimum wins wherever it is larger than 120 x 22, so the field is not cut off
    // with a big font.
    resize(QSize(120, 22).expandedTo(minimumSizeHint()));
    connect(entryBox, &QLineEdit::returnPressed, this, &QDialog::accept);
}

void VEntryDialog::languageChange()
{
    setWindowTitle(tr("Entry"));
}
