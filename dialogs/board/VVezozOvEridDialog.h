#pragma once
// The form of the carve-on-scan dialog: the scan's size, the depth, the
// number of smoothing passes and the conform switch on the left, the 3D
// preview's container on the right.
#include <QDialog>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class ViewArea;

class VVezozOvEridDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VVezozOvEridDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                Qt::WindowFlags fl = Qt::WindowFlags());
    ~VVezozOvEridDialog() override;

    QLabel* textLabel1_2;
    QLabel* widthTextLabel;
    QLabel* textLabel3_2;
    QLabel* textLabel2_2;
    QLabel* heightTextLabel;
    QLabel* textLabel3_3;
    QLabel* textLabel2;
    QLineEdit* depthFractionEdit;
    QLabel* textLabel3;
    QLabel* textLabel1;
    QSpinBox* smoothSpinBox;
    QCheckBox* conformCheckBox;
    ViewArea* scanViewArea;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void doPreview(int passes) = 0;

protected:
    QVBoxLayout* VVezozOvEridDialogLayout;
    QHBoxLayout* mainLayout;
    QGridLayout* fieldsLayout;
    QHBoxLayout* buttonLayout;

protected slots:
    virtual void languageChange();
};
