/*
 * Builds the widgets of an input bar in code and stores them in pointers that, apart from the
 * feather drop-down, are inherited from PropertyControls, so logic that holds only that base can
 * drive them. The constructor creates the controls, groups the feather actions, installs the
 * callback that updates the drop-down, fills two rows and then calls languageChange for the texts.
 * No signal is connected and no carving value is read here; that is left to the user of the
 * controls.
 */
#include "dialogs/property/VPropertyPanel.h"
#include "foundation/ui/LengthField.h"
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

VPropertyPanel::VPropertyPanel(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name ? name : "Input"));
    // Two rows, so that the bar fits a narrow window: size, depth and the
    // check boxes, then the length and angle fields and the feather choice.
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto* row = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    rows->addLayout(row);
    rows->addLayout(row2);
    // The factories set an object name equal to the member's name, so findChild can reach a
    // control by it. They set no text, since languageChange supplies that.
    auto check = [&](const char* n) {
        auto* b = new QCheckBox(this);
        b->setObjectName(QString::fromLatin1(n));
        return b;
    };
    auto label = [&](const char* n) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(n));
        return l;
    };
    auto field = [&](const char* n) {
        QLineEdit* f = lengthField::create(this, n);
        f->setObjectName(QString::fromLatin1(n));
        f->setMinimumWidth(64);
        f->setMaximumWidth(80);
        return f;
    };
    // Qt's default tab order follows creation order. The controls are therefore created in the
    // order in which they are laid out below; creating one out of turn would make Tab jump about
    // the bar.
    carvingSizeLabel = label("carvingSizeLabel");
    carvingWidthBox = field("carvingWidthBox");
    aspectButton = new QToolButton(this);
    aspectButton->setObjectName(QStringLiteral("aspectButton"));
    aspectButton->setCheckable(true);
    // A checkable button starts unchecked, so keeping the proportions has to be switched on here
    // to be the initial state.
    aspectButton->setChecked(true);
    carvingHeightBox = field("carvingHeightBox");
    carvingSizeUnitLabel = label("carvingSizeUnitLabel");
    carvingDepthLabel = label("carvingDepthLabel");
    carvingDepthBox = field("carvingDepthBox");
    carvingDepthUnitLabel = label("carvingDepthUnitLabel");
    piercedCheckBox = check("piercedCheckBox");
    flattenCheckBox = check("flattenCheckBox");
    conformCheckBox = check("conformCheckBox");
    floorFeatherCheckBox = check("floorFeatherCheckBox");
    carvingLengthLabel = label("carvingLengthLabel");
    carvingLengthBox = field("carvingLengthBox");
    carvingLengthUnitLabel = label("carvingLengthUnitLabel");
    carvingAngleLabel = label("carvingAngleLabel");
    carvingAngleBox = field("carvingAngleBox");
    autojoinCheckBox = check("autojoinCheckBox");

    featherCombo = new QToolButton(this);
    featherCombo->setObjectName(QStringLiteral("featherCombo"));
    // The whole button opens the menu at once; it has no default action of its own to trigger.
    featherCombo->setPopupMode(QToolButton::InstantPopup);
    featherGroup = new QActionGroup(this);
    // Joining the group also fixes the menu order, because the menu below is filled from the
    // group's actions in the order they were added.
    auto action = [&](const char* n) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(n));
        a->setCheckable(true);
        featherGroup->addAction(a);
        return a;
    };
    FeatherNoneAction = action("FeatherNoneAction");
    FeatherEigthInchAction = action("FeatherEigthInchAction");
    FeatherQuarterInchAction = action("FeatherQuarterInchAction");
    FeatherHalfInchAction = action("FeatherHalfInchAction");
    FeatherCustomAction = action("FeatherCustomAction");
    auto* menu = new QMenu(featherCombo);
    menu->addActions(featherGroup->actions());
    featherCombo->setMenu(menu);

    // Checking one entry clears the other four, so showing a choice takes a single
    // setChecked(true).
    featherGroup->setExclusive(true);
    // Needs a non-null choice even when disabling. Icon and tooltip are copied at the time of the
    // call, so a later change to the action's text shows in the tooltip only after another call.
    showFeatherChoice = [this](bool enabled, QAction* choice) {
        featherCombo->setEnabled(enabled);
        featherCombo->setIcon(choice->icon());
        featherCombo->setToolTip(choice->text());
    };

    // The list type is spelled out because the pointers have different classes, from which no
    // common element type could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*> {carvingSizeLabel, carvingWidthBox, aspectButton,
             carvingHeightBox, carvingSizeUnitLabel, carvingDepthLabel, carvingDepthBox,
             carvingDepthUnitLabel, piercedCheckBox, flattenCheckBox, conformCheckBox, floorFeatherCheckBox})
        row->addWidget(w);
    row->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*> {carvingLengthLabel, carvingLengthBox,
             carvingLengthUnitLabel, carvingAngleLabel, carvingAngleBox, autojoinCheckBox, featherCombo})
        row2->addWidget(w);
    row2->addStretch(1);
    languageChange();
}

// Sets the fixed texts only; the unit labels stay empty until a record is shown for a board.
// Running it again also overwrites texts that the panel changes at run time, such as the length
// label or the custom feather entry, so the current record must then be shown again.
void VPropertyPanel::languageChange()
{
    carvingSizeLabel->setText(tr("Size:"));
    aspectButton->setText(tr("Keep Aspect"));
    aspectButton->setToolTip(tr("Keep the width and height in proportion"));
    carvingDepthLabel->setText(tr("Depth:"));
    piercedCheckBox->setText(tr("Pierced"));
    flattenCheckBox->setText(tr("Flatten"));
    conformCheckBox->setText(tr("Conform"));
    floorFeatherCheckBox->setText(tr("Floor Feather"));
    carvingLengthLabel->setText(tr("Length:"));
    carvingAngleLabel->setText(tr("Angle:"));
    autojoinCheckBox->setText(tr("Auto-Join"));
    featherCombo->setText(tr("Feather"));
    FeatherNoneAction->setText(tr("Feather: None"));
    FeatherEigthInchAction->setText(tr("Feather: 1/8 Inch"));
    FeatherQuarterInchAction->setText(tr("Feather: 1/4 Inch"));
    FeatherHalfInchAction->setText(tr("Feather: 1/2 Inch"));
    FeatherCustomAction->setText(tr("Feather: Custom"));
}
