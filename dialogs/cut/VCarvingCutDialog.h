#pragma once
// The form of the depth profile dialog: ten picture buttons (five profiles
// for a V-groove bit above the same five for a ballnose bit), the depth,
// "Reverse Profile", "No Profile" and the buttons.
#include <QDialog>

class QButtonGroup;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class VCarvingCutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VCarvingCutDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                               Qt::WindowFlags fl = Qt::WindowFlags());
    ~VCarvingCutDialog() override;

    QGroupBox* profileGroup;
    QButtonGroup* profileButtons; // exclusive; ids 0 to 9
    QPushButton* bLeafButton;
    QPushButton* bMidStraightButton;
    QPushButton* bMidCurvedButton;
    QPushButton* bEndStraightButton;
    QPushButton* bEndCurvedButton;
    QPushButton* vLeafButton;
    QPushButton* vEndCurvedButton;
    QPushButton* vEndStraightButton;
    QPushButton* vMidCurvedButton;
    QPushButton* vMidStraightButton;
    QLabel* widthLabel;
    QLineEdit* depthBox;
    QLabel* unitsLabel;
    QPushButton* reverseCut_btn;
    QPushButton* removeCut_btn;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void help();
    virtual void reverseCut_btn_clicked();
    virtual void removeProfile();
    virtual void addProfile();

protected:
    QVBoxLayout* VCarvingCutDialogLayout;
    QGridLayout* profileGroupLayout;
    QHBoxLayout* depthLayout;
    QHBoxLayout* buttonLayout;

protected slots:
    virtual void languageChange();
};
