/*
 * Builds a form of two group boxes, one for snapping and one for the grid, above a row of buttons.
 * The constructor creates the widgets, connects the buttons and calls languageChange last, which
 * writes the texts and the help shortcut. The form neither fills nor reads its fields: that is up
 * to the derived dialog, which also overrides help().
 */
#include "dialogs/property/VSnapIntervalDlg.h"
#include "foundation/ui/LengthField.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

VSnapIntervalDlg::VSnapIntervalDlg(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QString::fromLatin1(name ? name : "SnapIntervalDlg"));
    setModal(modal);
    auto* top = new QVBoxLayout(this);
    snapGroup = new QGroupBox(this);
    auto* snapLayout = new QVBoxLayout(snapGroup);
    auto* intervalRow = new QHBoxLayout;
    snapIntervalLabel = new QLabel(snapGroup);
    snapInterval = lengthField::create(snapGroup, "snapInterval");
    snapInterval->setObjectName(QStringLiteral("snapInterval"));
    snapIntervalLabel->setBuddy(snapInterval);
    intervalRow->addWidget(snapIntervalLabel);
    intervalRow->addWidget(snapInterval);
    snapLayout->addLayout(intervalRow);
    // The box is a child of the group but is positioned by the layout, so both must belong to the
    // same group box.
    auto check = [](QWidget* parent, const char* n, QVBoxLayout* into) {
        auto* b = new QCheckBox(parent);
        b->setObjectName(QString::fromLatin1(n));
        into->addWidget(b);
        return b;
    };
    snapToGrid_ckBox = check(snapGroup, "snapToGrid_ckBox", snapLayout);
    snapToEdges_ckBox = check(snapGroup, "snapToEdges_ckBox", snapLayout);
    top->addWidget(snapGroup);
    gridGroup = new QGroupBox(this);
    auto* gridLayout = new QVBoxLayout(gridGroup);
    viewGrid_ckBox = check(gridGroup, "viewGrid_ckBox", gridLayout);
    viewControlPt_ckBox = check(gridGroup, "viewControlPt_ckBox", gridLayout);
    centerGrid_ckBox = check(gridGroup, "centerGrid_ckBox", gridLayout);
    labelGrid_ckBox = check(gridGroup, "labelGrid_ckBox", gridLayout);
    top->addWidget(gridGroup);
    auto* buttons = new QHBoxLayout;
    helpButton = new QPushButton(this);
    okButton = new QPushButton(this);
    cancelButton = new QPushButton(this);
    okButton->setDefault(true);
    buttons->addWidget(helpButton);
    // The stretch between them keeps Help at one end of the row and OK and Cancel together at the
    // other.
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    top->addLayout(buttons);
    // The slot is virtual, so the click reaches a derived class's help() without a second
    // connection.
    connect(helpButton, &QPushButton::clicked, this, &VSnapIntervalDlg::help);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // During construction a virtual call stays in this class: an override of languageChange in a
    // derived dialog does not run here and has to be called by that class itself.
    languageChange();
}

// May run again for new texts, which is why the F1 shortcut is set here, after the button's text,
// and not once in the constructor.
void VSnapIntervalDlg::languageChange()
{
    setWindowTitle(tr("Snap to Grid"));
    snapGroup->setTitle(tr("Snap Options:"));
    snapIntervalLabel->setText(tr("Snap Interval:"));
    snapToGrid_ckBox->setText(tr("Snap Objects to Grid"));
    snapToEdges_ckBox->setText(tr("Snap Objects to Edges"));
    gridGroup->setTitle(tr("Grid Options:"));
    viewGrid_ckBox->setText(tr("View Grid"));
    viewControlPt_ckBox->setText(tr("View Bezier Control Points"));
    centerGrid_ckBox->setText(tr("Center Grid"));
    labelGrid_ckBox->setText(tr("Label Grid"));
    helpButton->setText(tr("Help"));
    // After the text: a button's text sets its shortcut to the text's own.
    helpButton->setShortcut(QKeySequence(Qt::Key_F1));
    okButton->setText(tr("&OK"));
    cancelButton->setText(tr("&Cancel"));
}
