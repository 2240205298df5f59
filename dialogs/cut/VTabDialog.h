#pragma once
// The form of the tab dialog: the style, width, height and depth of the tabs
// placed on the selected carvings.
#include <QDialog>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class VTabDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VTabDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                        Qt::WindowFlags fl = Qt::WindowFlags());
    ~VTabDialog() override;

    QLabel* tabStyleTextLabel;
    QComboBox* tabStyleComboBox;
    QLabel* tabWidthTextLabel;
    QComboBox* tabWidthComboBox;
    QLabel* tabHeightTextLabel;
    QComboBox* tabHeightComboBox;
    QLabel* tabDepthTextLabel;
    QLineEdit* tabDepthFractionEdit;
    QLabel* tabUnitsTextLabel;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

protected:
    QVBoxLayout* VTabDialogLayout;
    QGridLayout* fieldsLayout;
    QHBoxLayout* buttonLayout;

protected slots:
    virtual void languageChange();
};
