#pragma once
// The form of the property input bar: the check boxes, labels, length
// fields and the aspect button of the selected carvings' properties, and the
// feather choices.
#include <QWidget>

class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

class VPropertyPanel : public QWidget
{
    Q_OBJECT
public:
    explicit VPropertyPanel(QWidget* parent = nullptr, const char* name = nullptr);

    QCheckBox* piercedCheckBox;
    QCheckBox* flattenCheckBox;
    QCheckBox* conformCheckBox;
    QCheckBox* floorFeatherCheckBox;
    QCheckBox* autojoinCheckBox;
    QLabel* carvingDepthLabel;
    QLabel* carvingLengthLabel;
    QLabel* carvingAngleLabel;
    QLabel* carvingSizeLabel;
    QLabel* carvingDepthUnitLabel;
    QLabel* carvingLengthUnitLabel;
    QLabel* carvingSizeUnitLabel;
    QLineEdit* carvingDepthBox;
    QLineEdit* carvingLengthBox;
    QLineEdit* carvingAngleBox;
    QLineEdit* carvingWidthBox;
    QLineEdit* carvingHeightBox;
    QToolButton* aspectButton;

    // The feather drop-down.
    QToolButton* featherCombo;
    QActionGroup* featherGroup;
    QAction* FeatherNoneAction;
    QAction* FeatherEigthInchAction;
    QAction* FeatherQuarterInchAction;
    QAction* FeatherHalfInchAction;
    QAction* FeatherCustomAction;

protected:
    virtual void languageChange();
};
