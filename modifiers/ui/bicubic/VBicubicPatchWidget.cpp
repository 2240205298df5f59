/*
 * Lays out the panel as an expanding view above a row of three buttons and routes their clicks to
 * slots that a derived class must supply. The constructor creates the widgets first, then sets
 * their texts through languageChange(), then sizes the panel and connects the buttons.
 */
#include "modifiers/ui/bicubic/VBicubicPatchWidget.h"
#include "views/area/ViewArea.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

VBicubicPatchWidget::VBicubicPatchWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(QString::fromLatin1(name ? name : "VBicubicPatchWidget"));
    setFocusPolicy(Qt::ClickFocus);
    VBicubicPatchWidgetLayout = new QVBoxLayout(this);
    VBicubicPatchWidgetLayout->setContentsMargins(11, 11, 11, 11);
    VBicubicPatchWidgetLayout->setSpacing(6);
    bicubicPatchView = new ViewArea(this, "bicubicPatchView");
    bicubicPatchView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    VBicubicPatchWidgetLayout->addWidget(bicubicPatchView);

    layout8 = new QHBoxLayout();
    layout8->setObjectName(QStringLiteral("layout8"));
    layout8->setSpacing(6);
    // The expanding spacer takes the spare width, which keeps the buttons at the right edge.
    layout8->addItem(new QSpacerItem(480, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    previewButton = new QPushButton(this);
    previewButton->setObjectName(QStringLiteral("previewButton"));
    layout8->addWidget(previewButton);
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setAutoDefault(false);
    buttonOk->setDefault(false);
    layout8->addWidget(buttonOk);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    layout8->addWidget(buttonCancel);
    VBicubicPatchWidgetLayout->addLayout(layout8);

    languageChange();
    // Follows languageChange() so that the hint counts the button texts. The larger value wins per
    // dimension: a hint of 300 x 310 would give 790 x 310.
    resize(QSize(790, 256).expandedTo(minimumSizeHint()));

    // The slots are virtual, so a click reaches the derived class's override.
    connect(previewButton, &QPushButton::clicked, this, &VBicubicPatchWidget::doPreview);
    connect(buttonOk, &QPushButton::clicked, this, &VBicubicPatchWidget::okPressed);
    connect(buttonCancel, &QPushButton::clicked, this, &VBicubicPatchWidget::cancelPressed);
}

void VBicubicPatchWidget::languageChange()
{
    setWindowTitle(tr("Edit Patch"));
    previewButton->setText(tr("Preview"));
    buttonOk->setText(tr("&OK"));
    // setText() with an ampersand installs an Alt shortcut, so the clearing has to come after it.
    buttonOk->setShortcut(QKeySequence());
    buttonCancel->setText(tr("&Cancel"));
    buttonCancel->setShortcut(QKeySequence());
}
