/*
 * Declares the form with its widgets as public members, which PreferencesDialog fills from a
 * Preferences value and reads back. The button groups are separate from the group boxes around
 * them: a box draws the frame and title, a group holds the ids and keeps one button on. The Qt
 * parents own the widgets, so the pointers must not outlive the dialog.
 */
#pragma once
// The form of the preferences dialog: the general choices, the 3D view
// settings and the profile editor's dock place, on three pages.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;

class VPreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VPreferencesDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                Qt::WindowFlags fl = Qt::WindowFlags());
    ~VPreferencesDialog() override;

    QTabWidget* preferencesTab;

    QWidget* tab;
    QGroupBox* groupBox3_2;
    QCheckBox* resetToolCheckBox;
    QCheckBox* startWizardCheckBox;
    QGroupBox* groupBox4;
    QSpinBox* renderCache;
    QLabel* renderCacheUnitLabel;
    QGroupBox* buttonGroup1;
    // Id 0 is standard and id 1 metric.
    QButtonGroup* measurementButtons;
    QRadioButton* standardRadioButton;
    QRadioButton* metricRadioButton;

    QWidget* tab_2;
    QGroupBox* groupBox2;
    QLabel* ambientLabel;
    QLabel* ambientLowLabel;
    QSlider* ambientSlider;
    QLabel* ambientHighLabel;
    QLabel* directionLabel;
    // The current index is the stored light position, 0 to 7.
    QComboBox* lightDirectionBox;
    QGroupBox* groupBox3;
    QLabel* perspectiveLabel;
    QLabel* perspectiveLowLabel;
    QSlider* perspectiveSlider;
    QLabel* perspectiveHighLabel;
    QGroupBox* buttonGroup2;
    QButtonGroup* accelButtons;
    QRadioButton* accelAutoButton;
    QRadioButton* accelOnButton;
    QRadioButton* accelOffButton;

    // Still valid after being removed from the tabs, until the dialog is destroyed.
    QWidget* profileEditorPage;
    QGroupBox* dockLocationButtonGroup_2;
    // With no button on, checkedId() is -1, which preferences() turns into NoDock.
    QButtonGroup* dockLocationButtons;
    QRadioButton* dockUseLastRadioButton_2;
    QRadioButton* dockTopRadioButton_2;
    QRadioButton* dockBottomRadioButton_2;
    QRadioButton* dockFloatRadioButton_2;

    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    // Virtual so that the Help button reaches a derived class's version.
    virtual void help();

protected:
    QVBoxLayout* VPreferencesDialogLayout;
    QHBoxLayout* buttonLayout;

protected slots:
    virtual void languageChange();
};
