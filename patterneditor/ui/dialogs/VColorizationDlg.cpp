/*
 * Builds a small fixed-size dialog in which a dial and a spin box hold one shared number from 0 to
 * 255. Each control passes its changes to the other, so code may read or set either one. Reset and
 * the check box get no connection in this form; their effect has to come from the code that uses
 * them.
 */
#include "patterneditor/ui/dialogs/VColorizationDlg.h"

#include <QCheckBox>
#include <QDial>
#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>

VColorizationDlg::VColorizationDlg(QWidget* parent, const char* name, bool modal) : QDialog(parent)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VColorizationDlg"));
    setModal(modal);
    setFixedSize(200, 160);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(4);
    colorizationDial = new QDial(this);
    colorizationDial->setObjectName(QStringLiteral("colorizationDial"));
    colorizationDial->setRange(0, 255);
    // Past 255 the dial runs on to 0, and the spin box below wraps the same way.
    colorizationDial->setWrapping(true);
    colorizationDial->setNotchesVisible(true);
    colorizationDial->setNotchTarget(3.7);
    // The palette is copied, changed and set again because palette() gives read-only access.
    QPalette dialPalette = colorizationDial->palette();
    dialPalette.setColor(QPalette::WindowText, Qt::black);
    colorizationDial->setPalette(dialPalette);
    grid->addWidget(colorizationDial, 0, 0, 2, 1);
    noColorBox = new QCheckBox(this);
    noColorBox->setObjectName(QStringLiteral("noColorBox"));
    grid->addWidget(noColorBox, 2, 0, 1, 2);
    colorizationBox = new QSpinBox(this);
    colorizationBox->setObjectName(QStringLiteral("colorizationBox"));
    colorizationBox->setRange(0, 255);
    colorizationBox->setWrapping(true);
    grid->addWidget(colorizationBox, 0, 1);
    resetButton = new QPushButton(this);
    resetButton->setObjectName(QStringLiteral("resetButton"));
    resetButton->setFixedWidth(50);
    grid->addWidget(resetButton, 1, 1);
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    grid->addWidget(buttonOk, 3, 0);
    grid->addWidget(buttonCancel, 3, 1);

    languageChange();
    // The echo ends by itself, as setting an unchanged value sends no signal: typing 200 moves the
    // dial to 200, which sets the box to 200 again, and there it stops. Keep both ranges equal, or
    // one control would clamp the other's value and send it back changed.
    connect(colorizationDial, &QDial::valueChanged, colorizationBox, &QSpinBox::setValue);
    connect(colorizationBox, &QSpinBox::valueChanged, colorizationDial, &QDial::setValue);
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void VColorizationDlg::languageChange()
{
    setWindowTitle(tr("Colorization"));
    noColorBox->setText(tr("No Colorization"));
    resetButton->setText(tr("Reset"));
    buttonOk->setText(tr("&OK"));
    buttonCancel->setText(tr("&Cancel"));
}
