/*
 * Declares a dialog whose constructor fills in the widget pointers, which are public so that a
 * subclass and tests can work the controls directly.
 */
#pragma once
// The form of the "Puffing Options" dialog: widgets, layout, connections and
// texts. PuffDialog gives it units, limits, pictures and behaviour.
#include <QDialog>

class QButtonGroup;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

class VPuffDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VPuffDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
        Qt::WindowFlags fl = Qt::WindowFlags());
    ~VPuffDialog() override;

    // These point to children owned by Qt's parent tree: they live as long as the dialog and are
    // not to be deleted by hand.
    QGroupBox* heightGroup;
    QLineEdit* heightEdit;
    QLabel* heightUnitLabel;
    QGroupBox* angleGroup;
    QLabel* shallowAnglePixmapLabel;
    QSlider* angleSlider;
    QLabel* steepAnglePixmapLabel;
    QGroupBox* profileGroup;
    QButtonGroup* profileButtons;
    QRadioButton* noneButton;
    QRadioButton* curveButton;
    QRadioButton* bevelButton;
    QRadioButton* flatButton;
    QRadioButton* bubbleButton;
    QLabel* curvePixmapLabel;
    QLabel* bevelPixmapLabel;
    QLabel* flatPixmapLabel;
    QLabel* bubblePixmapLabel;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

protected:
    QGridLayout* VPuffDialogLayout;
    QHBoxLayout* layout13;
    QHBoxLayout* Layout1;

protected slots:
    // Sets the translated texts; the widgets it labels must exist, as it dereferences them without
    // a check.
    virtual void languageChange();
};
