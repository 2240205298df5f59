/*
 * Builds a Qt form for puff settings: a profile group of radio buttons, a height field, an angle
 * slider and a button row, stacked in one grid column. The constructor creates the widgets, calls
 * languageChange for their texts, then sizes the dialog and connects OK and Cancel. Qt's parent
 * tree owns the widgets, so the defaulted destructor has nothing to free by hand. No setting is
 * read or checked here; that is done through the public widget pointers.
 */
#include "relief/ui/VPuffDialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// A row of a radio button and, when given, its picture.
QHBoxLayout* profileRow(const char* name, QRadioButton* button, QLabel* picture)
{
    // The row starts without a parent; the layout that receives it through addLayout takes
    // ownership. The stretch pushes the picture to the right edge.
    auto* row = new QHBoxLayout();
    row->setObjectName(QLatin1String(name));
    row->setSpacing(6);
    row->addWidget(button);
    row->addStretch(1);
    if (picture)
        row->addWidget(picture);
    return row;
}

} // namespace

VPuffDialog::VPuffDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setObjectName(QLatin1String(name ? name : "VPuffDialog"));
    setModal(modal);
    setSizeGripEnabled(true);

    // Grid rows are profile 0, height 1, angle 2 and buttons 3, while the height is created first.
    // Qt's default tab order follows creation, so moving these blocks changes the keyboard order,
    // not the layout.
    VPuffDialogLayout = new QGridLayout(this);
    VPuffDialogLayout->setObjectName(QStringLiteral("VPuffDialogLayout"));
    VPuffDialogLayout->setContentsMargins(11, 11, 11, 11);
    VPuffDialogLayout->setSpacing(6);

    heightGroup = new QGroupBox(this);
    heightGroup->setObjectName(QStringLiteral("heightGroup"));
    layout13 = new QHBoxLayout(heightGroup);
    layout13->setObjectName(QStringLiteral("layout13"));
    heightEdit = new QLineEdit(heightGroup);
    heightEdit->setObjectName(QStringLiteral("heightEdit"));
    heightUnitLabel = new QLabel(heightGroup);
    heightUnitLabel->setObjectName(QStringLiteral("heightUnitLabel"));
    layout13->addWidget(heightEdit);
    layout13->addWidget(heightUnitLabel);
    VPuffDialogLayout->addWidget(heightGroup, 1, 0);

    angleGroup = new QGroupBox(this);
    angleGroup->setObjectName(QStringLiteral("angleGroup"));
    auto* angleLayout = new QHBoxLayout(angleGroup);
    shallowAnglePixmapLabel = new QLabel(angleGroup);
    shallowAnglePixmapLabel->setObjectName(QStringLiteral("shallowAnglePixmapLabel"));
    angleSlider = new QSlider(Qt::Horizontal, angleGroup);
    angleSlider->setObjectName(QStringLiteral("angleSlider"));
    // Whole degrees: the initial 45 is pi/4 in radians, and a page step of 15 crosses the range in
    // six steps.
    angleSlider->setRange(0, 90);
    angleSlider->setPageStep(15);
    angleSlider->setValue(45);
    steepAnglePixmapLabel = new QLabel(angleGroup);
    steepAnglePixmapLabel->setObjectName(QStringLiteral("steepAnglePixmapLabel"));
    angleLayout->addWidget(shallowAnglePixmapLabel);
    angleLayout->addWidget(angleSlider);
    angleLayout->addWidget(steepAnglePixmapLabel);
    VPuffDialogLayout->addWidget(angleGroup, 2, 0);

    profileGroup = new QGroupBox(this);
    profileGroup->setObjectName(QStringLiteral("profileGroup"));
    profileButtons = new QButtonGroup(profileGroup);
    profileButtons->setObjectName(QStringLiteral("profileButtons"));
    auto* profileLayout = new QVBoxLayout(profileGroup);
    auto radio = [&](const char* objectName) {
        auto* b = new QRadioButton(profileGroup);
        b->setObjectName(QLatin1String(objectName));
        return b;
    };
    auto picture = [&](const char* objectName) {
        auto* l = new QLabel(profileGroup);
        l->setObjectName(QLatin1String(objectName));
        return l;
    };
    noneButton = radio("noneButton");
    curveButton = radio("curveButton");
    bevelButton = radio("bevelButton");
    flatButton = radio("flatButton");
    bubbleButton = radio("bubbleButton");
    curvePixmapLabel = picture("curvePixmapLabel");
    bevelPixmapLabel = picture("bevelPixmapLabel");
    flatPixmapLabel = picture("flatPixmapLabel");
    bubblePixmapLabel = picture("bubblePixmapLabel");
    // The ids are the profile numbers PuffDialog works with, 4 meaning None, and differ from the
    // order on screen. Without explicit ids QButtonGroup would hand out negative ones.
    profileButtons->addButton(noneButton, 4);
    profileButtons->addButton(curveButton, 2);
    profileButtons->addButton(bevelButton, 1);
    profileButtons->addButton(flatButton, 0);
    profileButtons->addButton(bubbleButton, 3);
    curveButton->setChecked(true);
    profileLayout->addLayout(profileRow("layout8", noneButton, nullptr));
    profileLayout->addLayout(profileRow("layout4", curveButton, curvePixmapLabel));
    profileLayout->addLayout(profileRow("layout5", bevelButton, bevelPixmapLabel));
    profileLayout->addLayout(profileRow("layout7", flatButton, flatPixmapLabel));
    profileLayout->addLayout(profileRow("layout6", bubbleButton, bubblePixmapLabel));
    VPuffDialogLayout->addWidget(profileGroup, 0, 0);

    Layout1 = new QHBoxLayout();
    Layout1->setObjectName(QStringLiteral("Layout1"));
    Layout1->setSpacing(6);
    buttonHelp = new QPushButton(this);
    buttonHelp->setObjectName(QStringLiteral("buttonHelp"));
    buttonHelp->setAutoDefault(true);
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setAutoDefault(true);
    // Enter in the height field presses OK, the default button until another auto-default button
    // has the focus.
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    Layout1->addWidget(buttonHelp);
    Layout1->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    Layout1->addWidget(buttonOk);
    Layout1->addWidget(buttonCancel);
    VPuffDialogLayout->addLayout(Layout1, 3, 0);

    // The texts must be in place before the size is computed, as minimumSizeHint depends on them.
    // The call is virtual, but inside this constructor it runs this class's version even if a
    // subclass overrides it.
    languageChange();
    // The size grows where the contents need more: a hint of 300 by 200 gives 300 by 353.
    resize(QSize(289, 353).expandedTo(minimumSizeHint()));

    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

VPuffDialog::~VPuffDialog() = default;

void VPuffDialog::languageChange()
{
    setWindowTitle(tr("Puffing Options"));
    heightGroup->setTitle(tr("Height"));
    // Inches are the form's default; a metric dialog has to set its own label after this has run.
    heightUnitLabel->setText(tr("in"));
    angleGroup->setTitle(tr("Angle"));
    profileGroup->setTitle(tr("Profile"));
    noneButton->setText(tr("None"));
    curveButton->setText(tr("Curve"));
    bevelButton->setText(tr("Bevel"));
    flatButton->setText(tr("Flat"));
    bubbleButton->setText(tr("Bubble"));
    buttonHelp->setText(tr("&Help"));
    // Set after the text, since setText installs the shortcut of the & mnemonic and would replace
    // F1.
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("&OK"));
    buttonCancel->setText(tr("&Cancel"));
}
