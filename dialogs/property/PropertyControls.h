#pragma once
// The controls of a property input bar, by name: the bar's own form fills
// them with its widgets, the main window with those of its "Input" toolbar,
// and the bar's logic (PropertyPanel) drives whichever set it is given.
#include <QString>
#include <functional>

class QAbstractButton;
class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;

struct PropertyControls
{
    QCheckBox* piercedCheckBox = nullptr;
    QCheckBox* flattenCheckBox = nullptr;
    QCheckBox* conformCheckBox = nullptr;
    QCheckBox* floorFeatherCheckBox = nullptr;
    QCheckBox* autojoinCheckBox = nullptr;
    QLabel* carvingDepthLabel = nullptr;
    QLabel* carvingLengthLabel = nullptr;
    QLabel* carvingAngleLabel = nullptr;
    QLabel* carvingSizeLabel = nullptr;
    QLabel* carvingDepthUnitLabel = nullptr;
    QLabel* carvingLengthUnitLabel = nullptr;
    QLabel* carvingSizeUnitLabel = nullptr;
    QLineEdit* carvingDepthBox = nullptr;
    QLineEdit* carvingLengthBox = nullptr;
    QLineEdit* carvingAngleBox = nullptr;
    QLineEdit* carvingWidthBox = nullptr;
    QLineEdit* carvingHeightBox = nullptr;
    QAbstractButton* aspectButton = nullptr;

    // The feather choices (checkable, one group) and how the drop-down
    // that holds them shows its state: enabled, and the chosen entry.
    QActionGroup* featherGroup = nullptr;
    QAction* FeatherNoneAction = nullptr;
    QAction* FeatherEigthInchAction = nullptr;
    QAction* FeatherQuarterInchAction = nullptr;
    QAction* FeatherHalfInchAction = nullptr;
    QAction* FeatherCustomAction = nullptr;
    std::function<void(bool enabled, QAction* choice)> showFeatherChoice;
    // Shows or hides a control (a toolbar shows its widgets through their
    // holder actions); null: the widget's own visibility.
    std::function<void(QWidget* control, bool shown)> showControl;
};
