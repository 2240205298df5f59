/*
 * Builds a form with a slider between two labels and a row with OK and Cancel below it. The two
 * layouts are kept as members, so a derived dialog can add widgets of its own to them. The
 * slider's range and value are not set here and stay at Qt's defaults, 0 to 99 and 0, until other
 * code sets them.
 */
#include "patterneditor/ui/dialogs/VFilterDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>

VFilterDlg::VFilterDlg(QWidget* parent, const char* name, bool modal) : QDialog(parent)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VFilterDlg"));
    setModal(modal);
    setSizeGripEnabled(false);
    setMinimumSize(292, 102);

    VFilterDlgLayout = new QGridLayout(this);
    VFilterDlgLayout->setObjectName(QStringLiteral("VFilterDlgLayout"));
    VFilterDlgLayout->setContentsMargins(11, 11, 11, 11);
    VFilterDlgLayout->setSpacing(6);
    // Made without a parent; addLayout below hands it to the outer grid, which then owns it.
    layout1 = new QHBoxLayout();
    layout1->setObjectName(QStringLiteral("layout1"));
    minLabel = new QLabel(this);
    minLabel->setObjectName(QStringLiteral("minLabel"));
    filterSlider = new QSlider(Qt::Horizontal, this);
    filterSlider->setObjectName(QStringLiteral("filterSlider"));
    maxLabel = new QLabel(this);
    maxLabel->setObjectName(QStringLiteral("maxLabel"));
    layout1->addWidget(minLabel);
    layout1->addWidget(filterSlider);
    layout1->addWidget(maxLabel);
    VFilterDlgLayout->addLayout(layout1, 0, 0, 1, 2);

    // Takes up spare width, which keeps the two buttons, at most 100 wide each, to the right.
    VFilterDlgLayout->addItem(new QSpacerItem(30, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    buttonOk->setMaximumWidth(100);
    VFilterDlgLayout->addWidget(buttonOk, 1, 1);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    buttonCancel->setMaximumWidth(100);
    VFilterDlgLayout->addWidget(buttonCancel, 1, 2);

    languageChange();
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A widget added to the dialog later joins the end of the tab chain, after Cancel, unless it
    // gets a setTabOrder call of its own.
    setTabOrder(filterSlider, buttonOk);
    setTabOrder(buttonOk, buttonCancel);
}

void VFilterDlg::languageChange()
{
    setWindowTitle(tr("Filter"));
    minLabel->setText(tr("Min"));
    maxLabel->setText(tr("Max"));
    buttonOk->setText(tr("&OK"));
    // setText has just made a shortcut from the "&" in the text, so clearing it works only after
    // that call. The same holds for Cancel below.
    buttonOk->setShortcut(QKeySequence());
    buttonCancel->setText(tr("&Cancel"));
    buttonCancel->setShortcut(QKeySequence());
}
