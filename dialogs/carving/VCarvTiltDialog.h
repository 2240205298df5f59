#pragma once
// The form of the tilt panel: sliders and entries for the horizontal and
// vertical tilt of the selected carving, and whether its bottom is clipped.
#include <QDialog>

class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSlider;

class VCarvTiltDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VCarvTiltDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                             Qt::WindowFlags fl = Qt::WindowFlags());
    ~VCarvTiltDialog() override;

    QLabel* pixmapLabel1;
    QSlider* vSlider;
    QLineEdit* vLineEdit;
    QFrame* line1;
    QCheckBox* tiltMaskCheckBox;
    QLabel* pixmapLabel1_2;
    QSlider* hSlider;
    QLineEdit* hLineEdit;

    // The pictures beside the sliders: a board tilted about its horizontal
    // (vertical = true) or its vertical axis.
    static QPixmap tiltPicture(bool vertical);

protected:
    QGridLayout* VCarvTiltDialogLayout;

protected slots:
    virtual void languageChange();
};
