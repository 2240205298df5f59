/*
 * Declares the form as a set of public widget pointers that the constructor assigns, so code using
 * the dialog reaches the fields directly. The widgets belong to their Qt parents inside the dialog
 * and go when it does, so nobody should delete them or keep the pointers longer.
 */
#pragma once
// The form of the board settings dialog: the board's size (flat board or
// rotary piece), its wood (surface and core textures, their thicknesses and
// the finish) and the bit that carves its relief patterns.
#include <QDialog>

class QButtonGroup;
class QComboBox;
class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

class VBoardSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VBoardSettingsDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                  Qt::WindowFlags fl = Qt::WindowFlags());
    ~VBoardSettingsDialog() override;

    QTabWidget* tabWidget2;
    QWidget* tab;
    QFrame* boardFrame;
    QLabel* widthLabel;
    // Captioned "Length:" on screen, while heightBox below is captioned "Width:".
    QLineEdit* widthBox;
    QLabel* unitsLabel1;
    QLabel* heightLabel;
    QLineEdit* heightBox;
    QLabel* unitsLabel2;
    QLabel* depthLabel;
    QLineEdit* depthBox;
    QLabel* unitsLabel3;
    QFrame* rotaryFrame;
    QLabel* lengthLabel;
    QLineEdit* lengthBox;
    QLabel* unitsLabel6;
    QLabel* diameterLabel;
    QLineEdit* diameterBox;
    QLabel* unitsLabel5;
    QLabel* partOffLabel;
    QLineEdit* partOffBox;
    QLabel* unitsLabel7;

    QWidget* tab_2;
    QWidget* buttonGroup1;
    // Exclusive: id 0 is surfaceButton and id 1 is coreButton.
    QButtonGroup* buttonGroup;
    QToolButton* surfaceButton;
    QToolButton* coreButton;
    QLabel* textLabel1;
    QLineEdit* skinThicknessBox;
    QLabel* unitsLabel4;
    QLabel* textLabel2;
    QLineEdit* coreThicknessBox;
    QLabel* unitsLabel8;
    QFrame* imgFrame;
    QFrame* line1;
    QGroupBox* groupBox2;
    QComboBox* finishComboBox;
    QCheckBox* defaultCheckBox;

    QWidget* TabPage;
    QLabel* textLabel1_4;
    QLabel* textLabel1_2;
    // The form puts no items in this list.
    QComboBox* patBitBox;

    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

protected:
    QVBoxLayout* VBoardSettingsDialogLayout;
    QHBoxLayout* buttonLayout;

protected slots:
    // Sets the texts again without touching the values; an override should call this version to
    // keep the captions.
    virtual void languageChange();
};
