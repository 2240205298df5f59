/*
 * Builds the progress window's widgets and lays them out, with the label and Cancel in a row above
 * the bar. Nothing here connects the button or moves the bar: the public pointers leave that to
 * the code that uses the form. The row has a frame of its own, so label and button can be hidden
 * in one call.
 */
#include "widgets/VProgressDialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

VProgressDialog::VProgressDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VProgressDialog"));
    setModal(modal);
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));

    VProgressDialogLayout = new QVBoxLayout(this);
    VProgressDialogLayout->setObjectName(QStringLiteral("VProgressDialogLayout"));
    VProgressDialogLayout->setContentsMargins(11, 11, 11, 11);
    VProgressDialogLayout->setSpacing(6);

    ctrlFrame = new QFrame(this);
    ctrlFrame->setObjectName(QStringLiteral("ctrlFrame"));
    ctrlFrame->setFrameShape(QFrame::NoFrame);
    ctrlFrame->setFrameShadow(QFrame::Plain);
    ctrlFrameLayout = new QHBoxLayout(ctrlFrame);
    ctrlFrameLayout->setObjectName(QStringLiteral("ctrlFrameLayout"));
    ctrlFrameLayout->setContentsMargins(0, 0, 0, 0);
    ctrlFrameLayout->setSpacing(6);
    label = new QLabel(ctrlFrame);
    label->setObjectName(QStringLiteral("label"));
    ctrlFrameLayout->addWidget(label);
    // The expanding spacer takes the spare width, which holds the label at the left and Cancel at
    // the right.
    ctrlFrameLayout->addItem(new QSpacerItem(340, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cancelButton = new QPushButton(ctrlFrame);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    ctrlFrameLayout->addWidget(cancelButton);
    VProgressDialogLayout->addWidget(ctrlFrame);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    VProgressDialogLayout->addWidget(progressBar);

    // Has to run after the label and button exist, as it writes to both, and before the resize, so
    // that the minimum size is measured with the texts in place.
    languageChange();
    resize(QSize(333, 98).expandedTo(minimumSizeHint()));
}

void VProgressDialog::languageChange()
{
    setWindowTitle(tr("Progress"));
    label->setText(tr("Label"));
    cancelButton->setText(tr("Cancel"));
}
