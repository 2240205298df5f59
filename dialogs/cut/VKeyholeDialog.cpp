/*
 * Builds the keyhole form as a grid of three fields above a column of two buttons. The constructor
 * creates the widgets, has languageChange() write the texts, shrinks the window to fit them and
 * connects the signals last. Each change of the depth text goes to validateDepth(), which a
 * derived class must supply.
 */
#include "dialogs/cut/VKeyholeDialog.h"
#include "foundation/ui/FormParts.h"
#include "foundation/ui/LengthField.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* label(QWidget* parent, const char* name)
{
    return formparts::make<QLabel>(parent, name);
}

} // namespace

VKeyholeDialog::VKeyholeDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    VKeyholeDialogLayout = formparts::setUp(this, name, "VKeyholeDialog", modal, false);

    fieldsLayout = new QGridLayout();
    fieldsLayout->setObjectName(QStringLiteral("fieldsLayout"));
    depthLabel = label(this, "depthLabel");
    depthBox = lengthField::create(this, "depthBox");
    depthBox->setFocusPolicy(Qt::StrongFocus);
    depthUnitLabel = label(this, "depthUnitLabel");
    depthUnitLabel->setEnabled(false);
    directionLabel = label(this, "directionLabel");
    directionComboBox = new QComboBox(this);
    directionComboBox->setObjectName(QStringLiteral("directionComboBox"));
    for (int i = 0; i < 4; ++i)
        directionComboBox->addItem(QString());
    lengthLabel = label(this, "lengthLabel");
    lengthBox = lengthField::create(this, "lengthBox");
    lengthBox->setFocusPolicy(Qt::StrongFocus);
    lengthUnitLabel = label(this, "lengthUnitLabel");
    lengthUnitLabel->setEnabled(false);
    fieldsLayout->addWidget(depthLabel, 0, 0);
    fieldsLayout->addWidget(depthBox, 0, 1);
    fieldsLayout->addWidget(depthUnitLabel, 0, 2);
    fieldsLayout->addWidget(directionLabel, 1, 0);
    fieldsLayout->addWidget(directionComboBox, 1, 1);
    fieldsLayout->addWidget(lengthLabel, 2, 0);
    fieldsLayout->addWidget(lengthBox, 2, 1);
    fieldsLayout->addWidget(lengthUnitLabel, 2, 2);
    // Column 3 holds no widget, so it takes the spare width when the window grows and the fields
    // stay together on the left.
    fieldsLayout->setColumnStretch(3, 1);
    VKeyholeDialogLayout->addLayout(fieldsLayout);

    buttonLayout = new QVBoxLayout();
    buttonLayout->setObjectName(QStringLiteral("buttonLayout"));
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    // Cancel acts on Enter only while it has the focus; otherwise Enter goes to buttonOk, the
    // default button.
    buttonCancel->setAutoDefault(true);
    buttonLayout->addWidget(buttonOk);
    buttonLayout->addWidget(buttonCancel);
    VKeyholeDialogLayout->addLayout(buttonLayout);

    languageChange();
    // Needs the texts from languageChange(), because the labels and buttons determine the smallest
    // size.
    resize(minimumSizeHint());

    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the form is set up, so nothing in the constructor can trigger the pure
    // virtual slot.
    connect(depthBox, &QLineEdit::textChanged, this, [this](const QString& t) { validateDepth(t); });

    formparts::tabOrder({depthBox, buttonOk, buttonCancel});
}

// Nothing is deleted by hand: Qt's parent and child ownership destroys the widgets and layouts
// together with the dialog.
VKeyholeDialog::~VKeyholeDialog() = default;

void VKeyholeDialog::languageChange()
{
    setWindowTitle(tr("Keyhole Tool"));
    depthLabel->setText(tr("Depth:"));
    depthUnitLabel->setText(tr("in"));
    directionLabel->setText(tr("Direction:"));
    // The index identifies the direction whatever the language: 0 up, 1 down, 2 left, 3 right.
    // Reordering these rows changes the meaning of currentIndex(), and the constructor must have
    // added all four.
    directionComboBox->setItemText(0, tr("Up"));
    directionComboBox->setItemText(1, tr("Down"));
    directionComboBox->setItemText(2, tr("Left"));
    directionComboBox->setItemText(3, tr("Right"));
    lengthLabel->setText(tr("Length:"));
    lengthUnitLabel->setText(tr("in"));
    buttonOk->setText(tr("&OK"));
    buttonCancel->setText(tr("&Cancel"));
}
