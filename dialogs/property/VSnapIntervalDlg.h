#pragma once
// The form of the "Snap to Grid" dialog: the grid spacing and the grid and
// snapping toggles of a board view.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class VSnapIntervalDlg : public QDialog
{
    Q_OBJECT
public:
    VSnapIntervalDlg(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                     Qt::WindowFlags flags = {});

    QGroupBox* snapGroup;
    QLabel* snapIntervalLabel;
    QLineEdit* snapInterval;
    QCheckBox* snapToGrid_ckBox;
    QCheckBox* snapToEdges_ckBox;
    QGroupBox* gridGroup;
    QCheckBox* viewGrid_ckBox;
    QCheckBox* viewControlPt_ckBox;
    QCheckBox* centerGrid_ckBox;
    QCheckBox* labelGrid_ckBox;
    QPushButton* helpButton;
    QPushButton* okButton;
    QPushButton* cancelButton;

public slots:
    virtual void help() {}

protected:
    virtual void languageChange();
};
