/*
 * Lays out two buttons in one row, connects only the accept button to closing the dialog, and
 * fills in the texts as a separate last step.
 */
#include "dialogs/property/VFeatherDialog.h"
#include <QHBoxLayout>
#include <QPushButton>

VFeatherDialog::VFeatherDialog(QWidget* parent, const char* name, bool modal) : QDialog(parent)
{
    // A null name falls back to the class name, so the dialog can still be found by object name.
    setObjectName(QString::fromLatin1(name ? name : "VFeatherDialog"));
    setModal(modal);
    auto* row = new QHBoxLayout(this);
    flipFeather_btn = new QPushButton(this);
    flipFeather_btn->setObjectName(QStringLiteral("flipFeather_btn"));
    accept_btn = new QPushButton(this);
    accept_btn->setObjectName(QStringLiteral("accept_btn"));
    accept_btn->setDefault(true);
    row->addWidget(flipFeather_btn);
    row->addWidget(accept_btn);
    connect(accept_btn, &QPushButton::clicked, this, &QDialog::accept);
    // Runs last because it writes to both buttons, which must exist by then.
    languageChange();
}

void VFeatherDialog::languageChange()
{
    setWindowTitle(tr("Feather Control"));
    flipFeather_btn->setText(tr("Flip Feather"));
    accept_btn->setText(tr("Accept"));
}
