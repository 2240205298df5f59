#pragma once
// The form of the leveling dialog: the picture of the plane with its X
// (vertical) and Y (horizontal) angle sliders, the depth offset, the
// clipping and dithering options, Reset, Cancel and OK, at fixed places.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

class VLevelingDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VLevelingDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false);

    QLabel* pixmapLabel;
    QSlider* XSlider;
    QLabel* textLabel1_2_2;
    QSlider* YSlider;
    QLabel* textLabel1_2;
    QSlider* depthSlider;
    QSpinBox* depthSpinBox;
    QLabel* textLabel1;
    QGroupBox* buttonGroup1;
    QCheckBox* cbBottomClipping;
    QCheckBox* cbTopClipping;
    QCheckBox* cbDither;
    QCheckBox* cbAxisPivot;
    QPushButton* resetButton;
    QPushButton* buttonCancel;
    QPushButton* buttonOk;

public slots:
    virtual void languageChange();
};
