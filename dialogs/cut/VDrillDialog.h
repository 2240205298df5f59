/*
 * Declares an abstract form: a derived class must implement the pure virtual slots before a dialog
 * can be created. The constructor in the source file connects the widgets' signals to these slots,
 * and the public widget pointers let the derived class and callers read and set the values.
 */
#pragma once
// The form of the drill dialog: the drill bit, the hole's diameter, through
// the board or to a depth, an optional maximum pass depth, and the buttons.
#include <QDialog>

// Forward declarations are enough for the pointers below; code that uses a widget must include its
// Qt header itself.
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class VDrillDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VDrillDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                          Qt::WindowFlags fl = Qt::WindowFlags());
    ~VDrillDialog() override;

    QLabel* textLabel1;
    QComboBox* cuttingBitComboBox;
    QGroupBox* buttonGroup1;
    QButtonGroup* holeButtons;
    QLabel* diameterLabel;
    QLineEdit* diameterBox;
    QLabel* diameterUnitLabel;
    QRadioButton* thruButton;
    QLabel* thruLabel;
    QRadioButton* depthButton;
    QLabel* depthLabel;
    QLineEdit* depthBox;
    QLabel* depthUnitLabel;
    QCheckBox* maxPassDepthCheckBox;
    QLineEdit* maxPassDepthFractionEdit;
    QLabel* maxPassDepthUnitLabel;
    QLabel* warningTextLabel;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void help();
    virtual void validateMaxPassDepth(const QString&) = 0;
    // Runs after the user clicks either radio button, once the choice has changed.
    virtual void updateLimits() = 0;
    virtual void validateDepth(const QString&) = 0;
    // Receives the text of the bit row the user picked, which is translated, rather than its
    // index.
    virtual void recheckDepth(const QString&);
    virtual void maxPassDepthCheckBoxToggled(bool on) = 0;
    virtual void validateDiameter(const QString&) = 0;

protected:
    QVBoxLayout* VDrillDialogLayout;
    QGridLayout* holeLayout;
    QHBoxLayout* buttonLayout;

protected slots:
    virtual void languageChange();
};
