#pragma once
// The form of the profile editor: the view that hosts the editing canvas,
// the fit buttons beside it, and the direction, rail and scale controls
// with OK and Cancel below.
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ViewArea;

class VProfileEditWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VProfileEditWidget(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});

    ViewArea* profileEditView;
    QGroupBox* fitButtonGroup;
    QPushButton* fitToBoardPushButton;
    QPushButton* fitToGuidelinesPushButton;
    QPushButton* fitLeftToCenterPushButton;
    QPushButton* fitCenterToRightPushButton;
    QPushButton* clearButton;
    QGroupBox* angleButtonGroup;
    QRadioButton* verticalRadio;
    QRadioButton* horizontalRadio;
    QRadioButton* angleRadio;
    QLineEdit* angleBox;
    QCheckBox* reverseRailCheckBox;
    QCheckBox* scaleZCheckBox;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void okPressed() = 0;
    virtual void cancelPressed() = 0;
    virtual void fitToBoardPressed() = 0;
    virtual void fitToGuidelinesPressed() = 0;
    virtual void fitLeftToCenterPressed() = 0;
    virtual void fitCenterToRightPressed() = 0;
    virtual void angleToggled(bool on) = 0;
    virtual void horizontalToggled(bool on) = 0;
    virtual void verticalToggled(bool on) = 0;
    virtual void clearAllPressed();
    virtual void reverseToggled(bool on) = 0;
    virtual void languageChange();
};
