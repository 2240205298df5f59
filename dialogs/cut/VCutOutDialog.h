#pragma once
// The form of the cut-out dialog: the cutting bit, the tab settings with
// their default switches, the inset and maximum pass depth, and the flip,
// hide and accept buttons. It has no Cancel: closing the window rejects it.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class VCutOutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VCutOutDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                           Qt::WindowFlags fl = Qt::WindowFlags());
    ~VCutOutDialog() override;

    QLabel* textLabel1;
    QComboBox* cuttingBitComboBox;
    QGroupBox* buttonGroup1;
    QLabel* minimumTabsLabel;
    QComboBox* minimumTabsCombo;
    QLabel* tabSpacingLabel;
    QComboBox* tabSpacingCombo;
    QLabel* tabHeightLabel;
    QComboBox* tabHeightCombo;
    QCheckBox* projectDefaultCheckBox;
    QCheckBox* globalDefaultCheckBox;
    QLabel* boardTooThickLabel;
    QLabel* insetLabel;
    QLineEdit* insetFractionEdit;
    QLabel* insetUnitLabel;
    QCheckBox* maxPassDepthCheckBox;
    QLineEdit* maxPassDepthFractionEdit;
    QLabel* maxPassDepthUnitLabel;
    QPushButton* flipButton;
    QPushButton* hideButton;
    QPushButton* buttonOk;

public slots:
    virtual void hideButton_toggled(bool on);
    virtual void validateMaxPassDepth(const QString&) = 0;
    virtual void validateInset(const QString&) = 0;
    virtual void bitChanged(int index) = 0;
    virtual void maxPassDepthCheckBoxToggled(bool on) = 0;

protected:
    QVBoxLayout* VCutOutDialogLayout;
    QGridLayout* tabLayout;
    QGridLayout* depthLayout;
    QHBoxLayout* buttonLayout;

protected slots:
    virtual void languageChange();
};
