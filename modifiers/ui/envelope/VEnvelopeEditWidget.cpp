/*
 * Builds the form of the envelope editor: an expanding view above a button row that a stretching
 * spacer pushes to the right. The constructor creates the widgets, has languageChange give them
 * their texts, sizes the window and then wires three buttons to slots that a derived class
 * implements. The Preview button stays unconnected here, so the derived class has to connect it.
 */
#include "modifiers/ui/envelope/VEnvelopeEditWidget.h"
#include "views/area/ViewArea.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

VEnvelopeEditWidget::VEnvelopeEditWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(QString::fromLatin1(name ? name : "VEnvelopeEditWidget"));
    setFocusPolicy(Qt::ClickFocus);
    VEnvelopeEditWidgetLayout = new QVBoxLayout(this);
    VEnvelopeEditWidgetLayout->setObjectName(QStringLiteral("VEnvelopeEditWidgetLayout"));
    VEnvelopeEditWidgetLayout->setContentsMargins(11, 11, 11, 11);
    VEnvelopeEditWidgetLayout->setSpacing(6);

    envelopeEditView = new ViewArea(this, "envelopeEditView");
    envelopeEditView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    envelopeEditView->setMinimumSize(0, 0);
    VEnvelopeEditWidgetLayout->addWidget(envelopeEditView);

    layout8 = new QHBoxLayout();
    layout8->setObjectName(QStringLiteral("layout8"));
    layout8->setSpacing(6);
    layout8->addItem(new QSpacerItem(480, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    previewButton = new QPushButton(this);
    previewButton->setObjectName(QStringLiteral("previewButton"));
    layout8->addWidget(previewButton);
    resetButton = new QPushButton(this);
    resetButton->setObjectName(QStringLiteral("resetButton"));
    layout8->addWidget(resetButton);
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    // OK opts out of Qt's default button handling and Cancel opts in.
    buttonOk->setAutoDefault(false);
    buttonOk->setDefault(false);
    layout8->addWidget(buttonOk);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    layout8->addWidget(buttonCancel);
    VEnvelopeEditWidgetLayout->addLayout(layout8);

    // The texts come before the resize, because minimumSizeHint depends on them. Called from a
    // constructor, this runs the version of this class and not an override.
    languageChange();
    // The hint can only enlarge the size: a hint of 300 x 300 gives 790 x 300.
    resize(QSize(790, 256).expandedTo(minimumSizeHint()));

    // The slots are pure virtual here, but a click is dispatched virtually, so the derived class's
    // versions run.
    connect(buttonCancel, &QPushButton::clicked, this, &VEnvelopeEditWidget::cancelPressed);
    connect(buttonOk, &QPushButton::clicked, this, &VEnvelopeEditWidget::okPressed);
    connect(resetButton, &QPushButton::clicked, this, &VEnvelopeEditWidget::resetPressed);
}

void VEnvelopeEditWidget::languageChange()
{
    setWindowTitle(tr("Edit Envelope"));
    previewButton->setText(tr("Preview"));
    resetButton->setText(tr("Reset"));
    buttonOk->setText(tr("&OK"));
    // setText makes a shortcut out of the ampersand, so the shortcut can be cleared only after it.
    buttonOk->setShortcut(QKeySequence());
    buttonCancel->setText(tr("&Cancel"));
    buttonCancel->setShortcut(QKeySequence());
}
