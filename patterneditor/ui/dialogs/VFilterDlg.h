#pragma once
// The form of the filter dialog: the filter's value on a slider between
// its two labels, OK and Cancel. FilterDlg adds the number box and the
// previews.
#include <QDialog>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;

class VFilterDlg : public QDialog
{
    Q_OBJECT

public:
    explicit VFilterDlg(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false);

    QGridLayout* VFilterDlgLayout;
    QHBoxLayout* layout1;
    QLabel* minLabel;
    QSlider* filterSlider;
    QLabel* maxLabel;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void languageChange();
};
