#pragma once
// The form of the new-board dialog: a flat board's or a rotary piece's three
// sizes on two pages, the measurement system, and the buttons. NewDialog
// gives it its behaviour.
#include <QDialog>

class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;

class VNewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VNewDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                        Qt::WindowFlags fl = Qt::WindowFlags());
    ~VNewDialog() override;

    QTabWidget* tabWidget;
    QWidget* BoardTab;
    QLabel* widthLabel;
    QLineEdit* widthBox;
    QLabel* heightLabel;
    QLineEdit* heightBox;
    QLabel* depthLabel;
    QLineEdit* depthBox;
    QWidget* RotaryTab;
    QLabel* lengthLabel;
    QLineEdit* lengthBox;
    QLabel* diameterLabel;
    QLineEdit* diameterBox;
    QLabel* partOffLabel;
    QLineEdit* partOffBox;
    QLabel* systemLabel;
    QComboBox* scaleBox;
    QFrame* line1;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void okPressed() = 0;
    virtual void help() = 0;
    virtual void tabChanged(QWidget* page) = 0;

protected:
    QVBoxLayout* VNewDialogLayout;
    QGridLayout* BoardTabLayout;
    QGridLayout* RotaryTabLayout;
    QHBoxLayout* systemLayout;
    QHBoxLayout* buttonLayout;

protected slots:
    virtual void languageChange();
};
