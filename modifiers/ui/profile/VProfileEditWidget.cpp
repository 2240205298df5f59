/*
 * Builds the form of the profile editor and passes its controls' signals to virtual slots, most of
 * them left to a derived class. The constructor keeps a fixed order: it creates and lays out the
 * widgets, sets the starting direction, lets languageChange fill in the texts, sizes the form and
 * only then connects the signals. The controls are kept in public members, so code outside reaches
 * them directly.
 */
#include "modifiers/ui/profile/VProfileEditWidget.h"
#include "views/area/ViewArea.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
// The parent owns the new widget and deletes it, so callers never do. The object name lets style
// sheets and findChild find it.
template <class W>
W* make(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

VProfileEditWidget::VProfileEditWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(QString::fromLatin1(name ? name : "VProfileEditWidget"));
    setFocusPolicy(Qt::ClickFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(11, 11, 11, 11);
    outer->setSpacing(6);

    auto* top = new QHBoxLayout();
    profileEditView = new ViewArea(this, "profileEditView");
    profileEditView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    top->addWidget(profileEditView);
    auto* side = new QVBoxLayout();
    fitButtonGroup = make<QGroupBox>(this, "fitButtonGroup");
    auto* fits = new QVBoxLayout(fitButtonGroup);
    fitToBoardPushButton = make<QPushButton>(fitButtonGroup, "fitToBoardPushButton");
    fitToGuidelinesPushButton = make<QPushButton>(fitButtonGroup, "fitToGuidelinesPushButton");
    fitLeftToCenterPushButton = make<QPushButton>(fitButtonGroup, "fitLeftToCenterPushButton");
    fitCenterToRightPushButton = make<QPushButton>(fitButtonGroup, "fitCenterToRightPushButton");
    // The order in this list is the order of the buttons from top to bottom.
    for (QPushButton* b : {fitToBoardPushButton, fitToGuidelinesPushButton, fitLeftToCenterPushButton,
                           fitCenterToRightPushButton})
        fits->addWidget(b);
    side->addWidget(fitButtonGroup);
    clearButton = make<QPushButton>(this, "clearButton");
    side->addWidget(clearButton);
    // The stretch takes the spare height, which keeps the buttons at the top beside the view.
    side->addStretch();
    top->addLayout(side);
    outer->addLayout(top);

    auto* bottom = new QHBoxLayout();
    angleButtonGroup = make<QGroupBox>(this, "angleButtonGroup");
    auto* angles = new QHBoxLayout(angleButtonGroup);
    // The three radio buttons exclude one another because they share this group box as parent;
    // moving one to another parent would break that.
    verticalRadio = make<QRadioButton>(angleButtonGroup, "verticalRadio");
    horizontalRadio = make<QRadioButton>(angleButtonGroup, "horizontalRadio");
    angleRadio = make<QRadioButton>(angleButtonGroup, "angleRadio");
    angleBox = make<QLineEdit>(angleButtonGroup, "angleBox");
    angleBox->setMinimumWidth(60);
    // Matches the starting choice, Vertical: the box takes input only while Angle is chosen.
    angleBox->setEnabled(false);
    // The list type is spelled out because the pointers differ in type and none could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{verticalRadio, horizontalRadio, angleRadio, angleBox})
        angles->addWidget(w);
    // Checked before the signals are connected; otherwise verticalToggled, pure virtual here,
    // would be called while the derived part does not exist yet.
    verticalRadio->setChecked(true);
    bottom->addWidget(angleButtonGroup);
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    reverseRailCheckBox = make<QCheckBox>(this, "reverseRailCheckBox");
    scaleZCheckBox = make<QCheckBox>(this, "scaleZCheckBox");
    buttonOk = make<QPushButton>(this, "buttonOk");
    buttonOk->setAutoDefault(false);
    buttonOk->setDefault(false);
    buttonCancel = make<QPushButton>(this, "buttonCancel");
    buttonCancel->setAutoDefault(true);
    for (QWidget* w : std::initializer_list<QWidget*>{reverseRailCheckBox, scaleZCheckBox, buttonOk, buttonCancel})
        bottom->addWidget(w);
    outer->addLayout(bottom);

    // During construction this runs this class's version even if a derived class overrides it. It
    // needs every widget above to exist, and comes before the resize because the texts affect the
    // minimum size.
    languageChange();
    // Takes the larger value in each direction: a hint of 820 x 200 would give 820 x 249.
    resize(QSize(790, 249).expandedTo(minimumSizeHint()));

    // The slots are virtual, so a click reaches the derived class's override without connecting
    // again there.
    connect(fitToBoardPushButton, &QPushButton::clicked, this, &VProfileEditWidget::fitToBoardPressed);
    connect(fitToGuidelinesPushButton, &QPushButton::clicked, this, &VProfileEditWidget::fitToGuidelinesPressed);
    connect(fitLeftToCenterPushButton, &QPushButton::clicked, this, &VProfileEditWidget::fitLeftToCenterPressed);
    connect(fitCenterToRightPushButton, &QPushButton::clicked, this, &VProfileEditWidget::fitCenterToRightPressed);
    connect(clearButton, &QPushButton::clicked, this, &VProfileEditWidget::clearAllPressed);
    // Changing the choice fires toggled on two buttons, for example verticalToggled(false) and
    // horizontalToggled(true), so the slots must look at their argument.
    connect(verticalRadio, &QRadioButton::toggled, this, &VProfileEditWidget::verticalToggled);
    connect(horizontalRadio, &QRadioButton::toggled, this, &VProfileEditWidget::horizontalToggled);
    connect(angleRadio, &QRadioButton::toggled, this, &VProfileEditWidget::angleToggled);
    // Slots run in the order of connection, so this line has not yet enabled the box when
    // angleToggled(true) runs.
    connect(angleRadio, &QRadioButton::toggled, angleBox, &QLineEdit::setEnabled);
    connect(reverseRailCheckBox, &QCheckBox::toggled, this, &VProfileEditWidget::reverseToggled);
    connect(buttonOk, &QPushButton::clicked, this, &VProfileEditWidget::okPressed);
    connect(buttonCancel, &QPushButton::clicked, this, &VProfileEditWidget::cancelPressed);
}

void VProfileEditWidget::clearAllPressed()
{
    qWarning("VProfileEditWidget::clearAllPressed(): Not implemented yet");
}

// Can be run again to renew the texts, but each run also puts "..." back on the fit buttons, so a
// picture replacing it must be set afterwards.
void VProfileEditWidget::languageChange()
{
    setWindowTitle(tr("Edit Profile"));
    fitButtonGroup->setTitle(QString());
    // QT_TR_NOOP only marks the tips for the translation tools; the table keeps the source text,
    // and tr in the loop looks up the translation.
    const struct
    {
        QPushButton* button;
        const char* tip;
        const char* picture;
    } fits[] = {{fitToBoardPushButton, QT_TR_NOOP("Fit to whole board."), "AdjustToBoard_22.png"},
                {fitToGuidelinesPushButton, QT_TR_NOOP("Fit to Left and Right guides."), "AdjustVisible_22.png"},
                {fitLeftToCenterPushButton, QT_TR_NOOP("Fit to Left and Center guides"), "AdjustLeft_22.png"},
                {fitCenterToRightPushButton, QT_TR_NOOP("Fit to Center and Right guides"), "AdjustRight_22.png"}};
    for (const auto& f : fits) {
        f.button->setText(tr("..."));
        f.button->setToolTip(tr(f.tip));
        // Stores just the file name as a dynamic property; no icon is loaded here.
        f.button->setProperty("picture", QString::fromLatin1(f.picture));
    }
    clearButton->setText(tr("Clear &All"));
    angleButtonGroup->setTitle(QString());
    verticalRadio->setText(tr("Vertical"));
    verticalRadio->setToolTip(tr("Align guides vertically."));
    horizontalRadio->setText(tr("Horizontal"));
    horizontalRadio->setToolTip(tr("Align guides horizontally"));
    angleRadio->setText(tr("Angle"));
    angleRadio->setToolTip(tr("Align guides at a specified angle"));
    angleBox->setToolTip(tr("Align guides at a specified angle"));
    reverseRailCheckBox->setText(tr("Reverse Rail"));
    scaleZCheckBox->setText(tr("Scale Z"));
    buttonOk->setText(tr("&OK"));
    buttonCancel->setText(tr("&Cancel"));
}
