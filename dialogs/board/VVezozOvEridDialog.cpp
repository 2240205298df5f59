/*
 * Builds the form that a subclass completes: fields in a grid on the left, a view area on the
 * right, OK and Cancel below. The constructor makes the widgets, lays them out, has languageChange
 * fill in the texts, and only then sets the size and connects the signals. OK and Cancel end the
 * dialog through QDialog, while a change in the spin box goes to doPreview, which the subclass
 * must implement.
 */
#include "dialogs/board/VVezozOvEridDialog.h"
#include "foundation/ui/FormParts.h"
#include "foundation/ui/LengthField.h"
#include "views/area/ViewArea.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QLabel* label(QWidget* parent, const char* name)
{
    return formparts::make<QLabel>(parent, name);
}

} // namespace

VVezozOvEridDialog::VVezozOvEridDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    VVezozOvEridDialogLayout = formparts::setUp(this, name, "VVezozOvEridDialog", modal, true);

    mainLayout = new QHBoxLayout();
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    auto* left = new QVBoxLayout();
    fieldsLayout = new QGridLayout();
    fieldsLayout->setObjectName(QStringLiteral("fieldsLayout"));

    textLabel1_2 = label(this, "textLabel1_2");
    widthTextLabel = label(this, "widthTextLabel");
    widthTextLabel->setMinimumWidth(80);
    textLabel3_2 = label(this, "textLabel3_2");
    textLabel2_2 = label(this, "textLabel2_2");
    heightTextLabel = label(this, "heightTextLabel");
    heightTextLabel->setMinimumWidth(80);
    textLabel3_3 = label(this, "textLabel3_3");
    textLabel2 = label(this, "textLabel2");
    depthFractionEdit = lengthField::create(this, "depthFractionEdit");
    depthFractionEdit->setMinimumWidth(80);
    textLabel3 = label(this, "textLabel3");
    textLabel1 = label(this, "textLabel1");
    smoothSpinBox = new QSpinBox(this);
    smoothSpinBox->setObjectName(QStringLiteral("smoothSpinBox"));
    smoothSpinBox->setRange(0, 9);
    conformCheckBox = new QCheckBox(this);
    conformCheckBox->setObjectName(QStringLiteral("conformCheckBox"));

    fieldsLayout->addWidget(textLabel1_2, 0, 0);
    fieldsLayout->addWidget(widthTextLabel, 0, 1);
    fieldsLayout->addWidget(textLabel3_2, 0, 2);
    fieldsLayout->addWidget(textLabel2_2, 1, 0);
    fieldsLayout->addWidget(heightTextLabel, 1, 1);
    fieldsLayout->addWidget(textLabel3_3, 1, 2);
    fieldsLayout->addWidget(textLabel2, 2, 0);
    fieldsLayout->addWidget(depthFractionEdit, 2, 1);
    fieldsLayout->addWidget(textLabel3, 2, 2);
    fieldsLayout->addWidget(textLabel1, 3, 0);
    fieldsLayout->addWidget(smoothSpinBox, 3, 1);
    fieldsLayout->addWidget(conformCheckBox, 4, 0, 1, 3);
    // Equal stretch above and below the grid keeps it vertically centred when the dialog grows.
    left->addStretch(1);
    left->addLayout(fieldsLayout);
    left->addStretch(1);
    mainLayout->addLayout(left);

    scanViewArea = new ViewArea(this, "scanViewArea");
    scanViewArea->setMinimumSize(384, 256);
    scanViewArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Stretch 1 against 0 for the left column, so extra width goes to the view.
    mainLayout->addWidget(scanViewArea, 1);
    VVezozOvEridDialogLayout->addLayout(mainLayout, 1);

    buttonLayout = formparts::buttonRow(this, nullptr, &buttonOk, &buttonCancel);
    VVezozOvEridDialogLayout->addLayout(buttonLayout);

    // Needs the labels and buttons to exist, since it writes through their pointers, and must
    // precede the resize because the texts count in minimumSizeHint.
    languageChange();
    // Takes the larger value in each direction: a hint of 640 x 300 would give 640 x 326.
    resize(QSize(619, 326).expandedTo(minimumSizeHint()));

    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // doPreview is pure virtual here, so no call may arrive before the subclass part is built;
    // nothing after this line changes the spin box.
    connect(smoothSpinBox, &QSpinBox::valueChanged, this, [this](int passes) { doPreview(passes); });
}

VVezozOvEridDialog::~VVezozOvEridDialog() = default;

void VVezozOvEridDialog::languageChange()
{
    setWindowTitle(tr("MyDialog"));
    textLabel1_2->setText(tr("Width:"));
    // A placeholder, like the Y below; setWidthLabel and setHeightLabel overwrite them, so those
    // calls have to follow this one.
    widthTextLabel->setText(tr("X"));
    textLabel3_2->setText(tr("Inches"));
    textLabel2_2->setText(tr("Height:"));
    heightTextLabel->setText(tr("Y"));
    textLabel3_3->setText(tr("Inches"));
    textLabel2->setText(tr("Depth:"));
    textLabel3->setText(tr("Inches"));
    textLabel1->setText(tr("Smooth"));
    conformCheckBox->setText(tr("Conform rasters"));
    buttonOk->setText(tr("&OK"));
    buttonCancel->setText(tr("&Cancel"));
}
