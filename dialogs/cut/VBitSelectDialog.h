/*
 * Declares an abstract form whose constructor creates and connects the widgets, leaving the field
 * checks to a derived class. Signals reach that class through the virtual slots, and the public
 * widget pointers let it and its users fill and read the fields.
 */
#pragma once
// The form of the bit selection dialog: the bit lists on three pages, the
// inset, depth and maximum pass depth fields, and the buttons.
#include <QDialog>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;

class VBitSelectDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VBitSelectDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                              Qt::WindowFlags fl = Qt::WindowFlags());
    ~VBitSelectDialog() override;

    // The widget pointers have no initial value; they are set in the constructor's body.
    QTabWidget* tabWidget;
    QWidget* bitPage;
    QWidget* pilotPage;
    QWidget* profilePage;
    QLabel* textLabel2;
    QLineEdit* carvingInsetBox;
    QLabel* carvingInsetUnitLabel;
    QLabel* textLabel1;
    QLineEdit* carvingDepthBox;
    QLabel* carvingDepthUnitLabel;
    QPushButton* noBitButton;
    QCheckBox* maxPassDepthCheckBox;
    QLineEdit* maxPassDepthBox;
    QLabel* maxPassDepthUnitLabel;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void help();
    virtual void noBit();
    // These four have no default, so a class must override them all before it can be created.
    virtual void validateMaxPassDepth(const QString&) = 0;
    virtual void validateDepth(const QString&) = 0;
    virtual void validateInset(const QString&) = 0;
    virtual void maxPassDepthCheckBoxToggled(bool on) = 0;

protected:
    QVBoxLayout* VBitSelectDialogLayout;
    QGridLayout* fieldsLayout;
    QHBoxLayout* buttonLayout;

protected slots:
    // The constructor calls this before a derived part exists, so an override is not reached from
    // there.
    virtual void languageChange();
};
