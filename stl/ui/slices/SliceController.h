#pragma once
// Holds the slicing plane's height and keeps the page's plane controls in
// step with it: the two distance fields, the slider, the step and edge
// buttons, the cut style and the default slice thickness. Heights are in
// model units; the fields show display units (model units times the
// conversion factor).
#include <QObject>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QToolButton;

namespace stl {

class SliceController : public QObject
{
    Q_OBJECT
public:
    enum InputMode { External = 0, Slider, FrontEdit, BackEdit, SlideForward, SlideBack, Center, Default };

    explicit SliceController(QObject* parent = nullptr, const char* name = nullptr);

    // Hands over the controls (not owned) and wires them.
    void setupController(QToolButton* toFront, QToolButton* front, QLineEdit* frontEdit, QToolButton* toBack,
                         QToolButton* back, QLineEdit* backEdit, QToolButton* center, QSlider* slider,
                         QRadioButton* sectionRadio, QRadioButton* sliceRadio, QCheckBox* showPlane,
                         QButtonGroup* sectionGroup, QLineEdit* defaultEdit, QToolButton* defaultButton,
                         QToolButton* editDefault, QLabel* unitsLabel);

    void updatePlane(double value, InputMode mode);
    void setUnits(const QString& model, const QString& display);
    void setConversionFactor(double f);
    double getConversion() const;
    static double getConversionFactor(const QString& from, const QString& to);
    void setDefaultPlane(double thickness);
    void setSection(bool on);
    void setupCo2Car();

    double conversionFactor = 1.0;
    QString modelUnits;
    QString displayUnits;
    double planeZ = 0;
    double minZ = 0;
    double maxZ = 0;
    double nudgeStep = 0.0002;
    double defaultThickness = 0.75;
    bool sectionMode = false;
    bool co2Mode = false;

signals:
    void newPlaneZ(double z, double front, double back);

public slots:
    void setSlide();
    void setFront();
    void setBack();
    void setEdgeFront();
    void setEdgeBack();
    void setLeft();
    void setRight();
    void setCenter();
    void setDefault();
    void newDefault();
    void setSection();
    void defaultEditToggle(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void connectSlider();

    QToolButton* m_toFront = nullptr;
    QToolButton* m_front = nullptr;
    QLineEdit* m_frontEdit = nullptr;
    QToolButton* m_toBack = nullptr;
    QToolButton* m_back = nullptr;
    QLineEdit* m_backEdit = nullptr;
    QToolButton* m_center = nullptr;
    QSlider* m_slider = nullptr;
    QRadioButton* m_sectionRadio = nullptr;
    QRadioButton* m_sliceRadio = nullptr;
    QCheckBox* m_showPlane = nullptr;
    QButtonGroup* m_sectionGroup = nullptr;
    QLineEdit* m_defaultEdit = nullptr;
    QToolButton* m_defaultButton = nullptr;
    QToolButton* m_editDefault = nullptr;
    QLabel* m_unitsLabel = nullptr;
};

} // namespace stl
