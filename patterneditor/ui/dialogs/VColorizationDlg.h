#pragma once
// The form of the colorization dialog: a dial and a spin box showing one
// palette rotation, the "No Colorization" box, Reset, OK and Cancel.
#include <QDialog>

class QCheckBox;
class QDial;
class QPushButton;
class QSpinBox;

class VColorizationDlg : public QDialog
{
    Q_OBJECT

public:
    explicit VColorizationDlg(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false);

    QDial* colorizationDial;
    QCheckBox* noColorBox;
    QSpinBox* colorizationBox;
    QPushButton* resetButton;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void languageChange();
};
