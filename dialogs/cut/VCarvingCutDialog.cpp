/*
 * Builds the depth profile form and routes its buttons to virtual slots. One table drives the ten
 * picture buttons: a row names the member to set, the picture to draw and an id that is both the
 * group id and the grid position. Texts, window size and connections follow once the widgets
 * exist. The slots here just print a warning, so a derived class has to override them to change a
 * profile.
 */
#include "dialogs/cut/VCarvingCutDialog.h"
#include "foundation/ui/FormParts.h"
#include "foundation/ui/LengthField.h"
#include "dialogs/cut/ProfilePictures.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

VCarvingCutDialog::VCarvingCutDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    VCarvingCutDialogLayout = formparts::setUp(this, name, "VCarvingCutDialog", modal, false);

    profileGroup = new QGroupBox(this);
    profileGroup->setObjectName(QStringLiteral("profileGroup"));
    // The button group draws nothing: it keeps track of the checked picture, while the group box
    // is the visible frame and the buttons' parent.
    profileButtons = new QButtonGroup(profileGroup);
    profileButtons->setObjectName(QStringLiteral("profileButtons"));
    // Checking one picture unchecks the others, and a click on the checked one leaves it checked.
    // removeCut_btn is outside the group, so checking it does not clear the picture by itself.
    profileButtons->setExclusive(true);
    profileGroupLayout = new QGridLayout(profileGroup);
    profileGroupLayout->setObjectName(QStringLiteral("profileGroupLayout"));
    profileGroupLayout->setSpacing(4);

    // Made in this order; placed V-groove row above ballnose row, the
    // columns mid straight, mid curved, end straight, end curved, leaf.
    const struct
    {
        // A pointer to member, so that the loop can store each new button in its own named field.
        QPushButton* VCarvingCutDialog::*member;
        const char* name;
        const char* picture;
        // Ids 0 to 4 are V-groove and 5 to 9 ballnose, in the same column order; id % 5 + 1 is the
        // profile number ProfilePictures draws, so 9 gives 5, the leaf.
        int id;
    } buttons[] = {
        {&VCarvingCutDialog::bLeafButton, "bLeafButton", "bleaf.bmp", 9},
        {&VCarvingCutDialog::bMidStraightButton, "bMidStraightButton", "bmidstraight.bmp", 5},
        {&VCarvingCutDialog::bMidCurvedButton, "bMidCurvedButton", "bmidcurved.bmp", 6},
        {&VCarvingCutDialog::bEndStraightButton, "bEndStraightButton", "bendstraight.bmp", 7},
        {&VCarvingCutDialog::bEndCurvedButton, "bEndCurvedButton", "bendcurved.bmp", 8},
        {&VCarvingCutDialog::vLeafButton, "vLeafButton", "vleaf.bmp", 4},
        {&VCarvingCutDialog::vEndCurvedButton, "vEndCurvedButton", "vendcurved.bmp", 3},
        {&VCarvingCutDialog::vEndStraightButton, "vEndStraightButton", "vendstraight.bmp", 2},
        {&VCarvingCutDialog::vMidCurvedButton, "vMidCurvedButton", "vmidcurved.bmp", 1},
        {&VCarvingCutDialog::vMidStraightButton, "vMidStraightButton", "vmidstraight.bmp", 0},
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(profileGroup);
        button->setObjectName(QLatin1String(b.name));
        button->setCheckable(true);
        const QPixmap picture = ProfilePictures::picture(QLatin1String(b.picture));
        button->setIcon(QIcon(picture));
        button->setIconSize(picture.size());
        // Leaves a margin round the picture: 60 by 40 pixels gives a button of at least 70 by 48.
        button->setMinimumSize(picture.width() + 10, picture.height() + 8);
        // The dot binds tighter than ->*, so this sets the field that b.member points to.
        this->*b.member = button;
        profileButtons->addButton(button, b.id);
        // The row is the bit kind and the column the profile: id 7 goes to row 1, column 2.
        profileGroupLayout->addWidget(button, b.id / 5, b.id % 5);
    }
    VCarvingCutDialogLayout->addWidget(profileGroup);

    depthLayout = new QHBoxLayout();
    depthLayout->setObjectName(QStringLiteral("depthLayout"));
    widthLabel = new QLabel(this);
    widthLabel->setObjectName(QStringLiteral("widthLabel"));
    depthBox = lengthField::create(this, "depthBox");
    depthBox->setFocusPolicy(Qt::StrongFocus);
    depthBox->setMaximumWidth(80);
    unitsLabel = new QLabel(this);
    unitsLabel->setObjectName(QStringLiteral("unitsLabel"));
    reverseCut_btn = new QPushButton(this);
    reverseCut_btn->setObjectName(QStringLiteral("reverseCut_btn"));
    // Buttons in a dialog take the Enter key when focused unless this is off; here Enter must not
    // reverse the profile.
    reverseCut_btn->setAutoDefault(false);
    removeCut_btn = new QPushButton(this);
    removeCut_btn->setObjectName(QStringLiteral("removeCut_btn"));
    // A click flips the checked state before clicked is emitted, so an override of removeProfile
    // can read the new state from the button.
    removeCut_btn->setCheckable(true);
    removeCut_btn->setAutoDefault(false);
    depthLayout->addWidget(widthLabel);
    depthLayout->addWidget(depthBox);
    depthLayout->addWidget(unitsLabel);
    // The stretch pushes the two profile buttons to the right edge, away from the depth field.
    depthLayout->addStretch(1);
    depthLayout->addWidget(reverseCut_btn);
    depthLayout->addWidget(removeCut_btn);
    VCarvingCutDialogLayout->addLayout(depthLayout);

    buttonLayout = formparts::buttonRow(this, &buttonHelp, &buttonOk, &buttonCancel);
    VCarvingCutDialogLayout->addLayout(buttonLayout);

    // Needs every labelled widget, the button row's included, and has to come before the resize,
    // whose minimum size depends on the texts.
    languageChange();
    resize(QSize(304, 304).expandedTo(minimumSizeHint()));

    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonHelp, &QPushButton::clicked, this, [this] { help(); });
    connect(reverseCut_btn, &QPushButton::clicked, this, [this] { reverseCut_btn_clicked(); });
    connect(removeCut_btn, &QPushButton::clicked, this, [this] { removeProfile(); });
    // idClicked reports clicks but not setChecked, so selecting a picture from code does not call
    // addProfile. The id is dropped; an override has to ask profileButtons which one is checked.
    connect(profileButtons, &QButtonGroup::idClicked, this, [this](int) { addProfile(); });

    // Tab follows the rows on screen, V-groove first, because the buttons were created in a
    // different order.
    formparts::tabOrder({vMidStraightButton, vMidCurvedButton, vEndStraightButton, vEndCurvedButton, vLeafButton,
                         bMidStraightButton, bMidCurvedButton, bEndStraightButton, bEndCurvedButton, bLeafButton,
                         depthBox, reverseCut_btn, buttonHelp, buttonOk, buttonCancel});
}

VCarvingCutDialog::~VCarvingCutDialog() = default;

void VCarvingCutDialog::help()
{
    qWarning("VCarvingCutDialog::help(): Not implemented yet");
}

void VCarvingCutDialog::reverseCut_btn_clicked()
{
    qWarning("VCarvingCutDialog::reverseCut_btn_clicked(): Not implemented yet");
}

void VCarvingCutDialog::removeProfile()
{
    qWarning("VCarvingCutDialog::removeProfile(): Not implemented yet");
}

void VCarvingCutDialog::addProfile()
{
    // Reached when a derived class has no override, or when one calls the base version.
    qWarning("VCarvingCutDialog::addProfile(): Not implemented yet");
}

void VCarvingCutDialog::languageChange()
{
    setWindowTitle(tr("Select Depth Profile"));
    // The empty title leaves the frame without a caption.
    profileGroup->setTitle(QString());
    // Despite its name this label stands before the depth field.
    widthLabel->setText(tr("Depth:"));
    unitsLabel->setText(tr("in"));
    reverseCut_btn->setText(tr("Reverse Profile"));
    removeCut_btn->setText(tr("No Profile"));
    buttonHelp->setText(tr("Help"));
    // Set after the text, since setText would replace the shortcut.
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("OK"));
    buttonCancel->setText(tr("Cancel"));
}
