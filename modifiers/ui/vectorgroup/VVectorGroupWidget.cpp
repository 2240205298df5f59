/*
 * Builds the editor's form in code, with the view on top taking the spare height and one row of
 * controls below it. The constructor creates the widgets, has languageChange() fill in their
 * texts, takes the size from the result and then connects the buttons to slots that a subclass
 * implements. The widgets belong to Qt's parent tree, so nothing here deletes them.
 */
#include "modifiers/ui/vectorgroup/VVectorGroupWidget.h"
#include "views/area/ViewArea.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

VVectorGroupWidget::VVectorGroupWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(QString::fromLatin1(name ? name : "VVectorGroupWidget"));
    setFocusPolicy(Qt::ClickFocus);
    VVectorGroupWidgetLayout = new QVBoxLayout(this);
    VVectorGroupWidgetLayout->setContentsMargins(11, 11, 11, 11);
    VVectorGroupWidgetLayout->setSpacing(6);
    vectorGroupView = new ViewArea(this, "vectorGroupView");
    vectorGroupView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    vectorGroupView->setMinimumSize(0, 0);
    VVectorGroupWidgetLayout->addWidget(vectorGroupView);

    layout8 = new QHBoxLayout();
    layout8->setObjectName(QStringLiteral("layout8"));
    layout8->setSpacing(6);
    modeButtonGroup = new QGroupBox(this);
    modeButtonGroup->setObjectName(QStringLiteral("modeButtonGroup"));
    auto* modeLayout = new QHBoxLayout(modeButtonGroup);
    modeLayout->setContentsMargins(11, 11, 11, 11);
    modeLayout->setSpacing(6);
    modeLayout->setAlignment(Qt::AlignTop);
    modeButtons = new QButtonGroup(this);
    modeButtons->setExclusive(true);
    toggleRadioButton = new QRadioButton(modeButtonGroup);
    toggleRadioButton->setObjectName(QStringLiteral("toggleRadioButton"));
    toggleRadioButton->setChecked(true);
    alternatingRadioButton = new QRadioButton(modeButtonGroup);
    alternatingRadioButton->setObjectName(QStringLiteral("alternatingRadioButton"));
    allRadioButton = new QRadioButton(modeButtonGroup);
    allRadioButton->setObjectName(QStringLiteral("allRadioButton"));
    // The ids follow the order of the list: 0 for toggle, 1 for alternating, 2 for all.
    int id = 0;
    for (QRadioButton* b : {toggleRadioButton, alternatingRadioButton, allRadioButton}) {
        modeButtons->addButton(b, id++);
        modeLayout->addWidget(b);
    }
    layout8->addWidget(modeButtonGroup);
    bitComboBox = new QComboBox(this);
    bitComboBox->setObjectName(QStringLiteral("bitComboBox"));
    bitComboBox->setEditable(false);
    bitComboBox->setMinimumSize(300, 53);
    layout8->addWidget(bitComboBox);
    layout8->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    hidePushButton = new QPushButton(this);
    hidePushButton->setObjectName(QStringLiteral("hidePushButton"));
    hidePushButton->setCheckable(true);
    layout8->addWidget(hidePushButton);
    layout8->addItem(new QSpacerItem(80, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    resetPushButton = new QPushButton(this);
    resetPushButton->setObjectName(QStringLiteral("resetPushButton"));
    layout8->addWidget(resetPushButton);
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    // Qt heeds these two flags only inside a QDialog, where they keep Enter from falling to OK by
    // itself.
    buttonOk->setAutoDefault(false);
    buttonOk->setDefault(false);
    layout8->addWidget(buttonOk);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    layout8->addWidget(buttonCancel);
    VVectorGroupWidgetLayout->addLayout(layout8);

    // The texts must be set before minimumSizeHint() is asked, as they widen the row. A hint of
    // 900 by 300, for example, opens the form at 900 by 341.
    languageChange();
    resize(QSize(834, 341).expandedTo(minimumSizeHint()));

    // The slots are pure virtual here, but the calls are resolved when a signal fires, so they
    // reach the subclass's versions.
    connect(buttonCancel, &QPushButton::clicked, this, &VVectorGroupWidget::cancelPressed);
    connect(buttonOk, &QPushButton::clicked, this, &VVectorGroupWidget::okPressed);
    connect(resetPushButton, &QPushButton::clicked, this, &VVectorGroupWidget::resetPressed);
    // toggled also fires when code changes the checked state, not just on a click; setting the
    // state it already has emits nothing.
    connect(hidePushButton, &QPushButton::toggled, this, &VVectorGroupWidget::hideToggled);
}

void VVectorGroupWidget::languageChange()
{
    setWindowTitle(tr("Edit Vector Group"));
    modeButtonGroup->setTitle(QString());
    toggleRadioButton->setText(tr("Toggle"));
    alternatingRadioButton->setText(tr("Alternate"));
    allRadioButton->setText(tr("All"));
    hidePushButton->setText(tr("Hide"));
    resetPushButton->setText(tr("Reset"));
    buttonOk->setText(tr("&OK"));
    // setText() makes an Alt shortcut from the ampersand, so the shortcut has to be cleared after
    // the text is set, here and for Cancel.
    buttonOk->setShortcut(QKeySequence());
    buttonCancel->setText(tr("&Cancel"));
    buttonCancel->setShortcut(QKeySequence());
}
