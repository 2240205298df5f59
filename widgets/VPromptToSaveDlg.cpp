/*
 * Builds the save prompt from nested layouts: the message between two stretching spacers, and
 * below it a row of three buttons. Save and Cancel are wired here to accept and reject. Don't Save
 * is created but left unconnected, because its result code belongs to the subclass.
 */
#include "widgets/VPromptToSaveDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

VPromptToSaveDlg::VPromptToSaveDlg(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VPromptToSaveDlg"));
    setSizeGripEnabled(false);

    VPromptToSaveDlgLayout = new QVBoxLayout(this);
    VPromptToSaveDlgLayout->setObjectName(QStringLiteral("VPromptToSaveDlgLayout"));
    VPromptToSaveDlgLayout->setContentsMargins(11, 11, 11, 11);
    VPromptToSaveDlgLayout->setSpacing(6);
    VPromptToSaveDlgLayout->setSizeConstraint(QLayout::SetFixedSize);

    // The inner layouts are made without a parent; addLayout hands each one to the layout around
    // it, which then owns it. The label and buttons belong to the dialog itself.
    layout = new QGridLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    messageLayout = new QGridLayout();
    messageLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0);
    save_label = new QLabel(this);
    save_label->setObjectName(QStringLiteral("save_label"));
    save_label->setAlignment(Qt::AlignCenter);
    // The layout fixes the dialog to its contents: the message takes the
    // size that makes the dialog at least 284 x 126.
    save_label->setMinimumSize(284 - 2 * 11, 36);
    messageLayout->addWidget(save_label, 1, 0);
    messageLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    layout->addLayout(messageLayout, 0, 0);

    buttonLayout = new QGridLayout();
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    buttonLayout->addWidget(buttonOk, 0, 0);
    buttonNo = new QPushButton(this);
    buttonNo->setObjectName(QStringLiteral("buttonNo"));
    // With auto-default off, Return pressed while this button has the focus goes to the dialog's
    // default button, Save, instead of discarding the work. Cancel keeps auto-default on, so there
    // Return does cancel.
    buttonNo->setAutoDefault(false);
    buttonLayout->addWidget(buttonNo, 0, 1);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    buttonLayout->addWidget(buttonCancel, 0, 2);
    layout->addLayout(buttonLayout, 1, 0);
    VPromptToSaveDlgLayout->addLayout(layout);

    // The texts are set before the resize below because they decide the minimum size.
    languageChange();
    resize(QSize(284, 126).expandedTo(minimumSizeHint()));
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The focus follows the buttons from left to right.
    setTabOrder(buttonOk, buttonNo);
    setTabOrder(buttonNo, buttonCancel);
    // Whatever the caller asked, the form itself is not modal; exec() makes
    // a run modal.
    Q_UNUSED(modal);
    setModal(false);
}

void VPromptToSaveDlg::languageChange()
{
    setWindowTitle(tr("Save Progress"));
    buttonOk->setText(tr("Save"));
    buttonNo->setText(tr("Don't Save"));
    buttonCancel->setText(tr("Cancel"));
}
