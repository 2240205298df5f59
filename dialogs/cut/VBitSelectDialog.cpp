/*
 * Builds the bit selection form and wires it to virtual slots. The constructor makes the widgets
 * first, has languageChange set their texts, then sizes the window and connects the signals last.
 * That order matters: languageChange uses every labelled widget, and the validators are pure
 * virtual here, so no field signal may reach them during construction. A derived class supplies
 * the checks and the content of the pages.
 */
#include "dialogs/cut/VBitSelectDialog.h"
#include "foundation/ui/FormParts.h"
#include "foundation/ui/LengthField.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using formparts::make;

VBitSelectDialog::VBitSelectDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    VBitSelectDialogLayout = formparts::setUp(this, name, "VBitSelectDialog", modal, true);

    tabWidget = make<QTabWidget>(this, "tabWidget");
    bitPage = make<QWidget>(tabWidget, "bitPage");
    pilotPage = make<QWidget>(tabWidget, "pilotPage");
    profilePage = make<QWidget>(tabWidget, "profilePage");
    // The tabs start without titles; languageChange finds each page by its pointer and names it.
    tabWidget->addTab(bitPage, QString());
    tabWidget->addTab(pilotPage, QString());
    tabWidget->addTab(profilePage, QString());
    // The stretch of 1 gives spare height to the pages, while the fields and buttons below keep
    // theirs.
    VBitSelectDialogLayout->addWidget(tabWidget, 1);

    // Made without a parent: addLayout below places the grid in the dialog's main layout, which
    // takes it over.
    fieldsLayout = new QGridLayout();
    fieldsLayout->setObjectName(QStringLiteral("fieldsLayout"));
    fieldsLayout->setSpacing(6);
    textLabel2 = make<QLabel>(this, "textLabel2");
    carvingInsetBox = lengthField::create(this, "carvingInsetBox");
    carvingInsetUnitLabel = make<QLabel>(this, "carvingInsetUnitLabel");
    textLabel1 = make<QLabel>(this, "textLabel1");
    carvingDepthBox = lengthField::create(this, "carvingDepthBox");
    carvingDepthBox->setFocusPolicy(Qt::StrongFocus);
    carvingDepthUnitLabel = make<QLabel>(this, "carvingDepthUnitLabel");
    noBitButton = make<QPushButton>(this, "noBitButton");
    maxPassDepthCheckBox = make<QCheckBox>(this, "maxPassDepthCheckBox");
    maxPassDepthBox = lengthField::create(this, "maxPassDepthBox");
    maxPassDepthUnitLabel = make<QLabel>(this, "maxPassDepthUnitLabel");
    fieldsLayout->addWidget(textLabel2, 0, 0);
    fieldsLayout->addWidget(carvingInsetBox, 0, 1);
    fieldsLayout->addWidget(carvingInsetUnitLabel, 0, 2);
    fieldsLayout->addWidget(textLabel1, 1, 0);
    fieldsLayout->addWidget(carvingDepthBox, 1, 1);
    fieldsLayout->addWidget(carvingDepthUnitLabel, 1, 2);
    fieldsLayout->addWidget(noBitButton, 1, 3);
    fieldsLayout->addWidget(maxPassDepthCheckBox, 2, 0);
    fieldsLayout->addWidget(maxPassDepthBox, 2, 1);
    fieldsLayout->addWidget(maxPassDepthUnitLabel, 2, 2);
    // Spare width goes to the edit fields, not to the labels or the No Bit button.
    fieldsLayout->setColumnStretch(1, 1);
    VBitSelectDialogLayout->addLayout(fieldsLayout);

    // Fills the three button pointers, so it has to come before languageChange and the
    // connections, which use them.
    buttonLayout = formparts::buttonRow(this, &buttonHelp, &buttonOk, &buttonCancel);
    VBitSelectDialogLayout->addLayout(buttonLayout);

    languageChange();
    // Comes after the texts because the minimum size depends on them. expandedTo takes the larger
    // value per direction: a hint of 320 by 300 would give 320 by 383.
    resize(QSize(297, 383).expandedTo(minimumSizeHint()));

    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The lambda calls the virtual slot at click time, so a derived class's override runs.
    connect(buttonHelp, &QPushButton::clicked, this, [this] { help(); });
    connect(noBitButton, &QPushButton::clicked, this, [this] { noBit(); });
    // Connections run in the order they are made, so the field is already enabled or disabled when
    // maxPassDepthCheckBoxToggled is called.
    connect(maxPassDepthCheckBox, &QCheckBox::toggled, maxPassDepthBox, &QWidget::setEnabled);
    connect(maxPassDepthCheckBox, &QCheckBox::toggled, this, [this](bool on) { maxPassDepthCheckBoxToggled(on); });
    // textChanged also fires when code sets the text, so filling a field with a new value
    // validates it too.
    connect(maxPassDepthBox, &QLineEdit::textChanged, this, [this](const QString& t) { validateMaxPassDepth(t); });
    connect(carvingDepthBox, &QLineEdit::textChanged, this, [this](const QString& t) { validateDepth(t); });
    connect(carvingInsetBox, &QLineEdit::textChanged, this, [this](const QString& t) { validateInset(t); });

    formparts::tabOrder({tabWidget, carvingDepthBox, buttonHelp, noBitButton, buttonOk, buttonCancel});
}

// Nothing to delete by hand: Qt parents own the child widgets and layouts.
VBitSelectDialog::~VBitSelectDialog() = default;

void VBitSelectDialog::help()
{
    qWarning("VBitSelectDialog::help(): Not implemented yet");
}

void VBitSelectDialog::noBit()
{
    qWarning("VBitSelectDialog::noBit(): Not implemented yet");
}

void VBitSelectDialog::languageChange()
{
    setWindowTitle(tr("Select Bit"));
    tabWidget->setTabText(tabWidget->indexOf(bitPage), tr("Straight"));
    // The titles do not follow the member names: pilotPage is shown as "Profile" and profilePage
    // as "Macros".
    tabWidget->setTabText(tabWidget->indexOf(pilotPage), tr("Profile"));
    tabWidget->setTabText(tabWidget->indexOf(profilePage), tr("Macros"));
    textLabel2->setText(tr("<p align=\"right\">Inset  :</p>"));
    // The unit labels are set to inches here, so a later call would overwrite a metric label.
    carvingInsetUnitLabel->setText(tr("in"));
    textLabel1->setText(tr("<p align=\"right\">Depth:</p>"));
    carvingDepthUnitLabel->setText(tr("in"));
    noBitButton->setText(tr("No Bit"));
    maxPassDepthCheckBox->setText(tr("Max Pass Depth"));
    maxPassDepthUnitLabel->setText(tr("in"));
    buttonHelp->setText(tr("Help"));
    // Must follow setText, which replaces a button's shortcut with the one in its text, or clears
    // it.
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("OK"));
    buttonCancel->setText(tr("Cancel"));
}
