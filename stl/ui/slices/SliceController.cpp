/*
 * Funnels the ways of moving the plane through updatePlane, which limits the height, refreshes the
 * controls and emits newPlaneZ. maxZ is the front and minZ the back, so the front field shows maxZ
 * - planeZ and the back field planeZ - minZ. setupController has to run before the slots, as
 * several of them use the controls directly. minZ and maxZ are plain public fields; a new value
 * shows only after the next updatePlane.
 */
#include "stl/ui/slices/SliceController.h"

#include "stl/workspace/StlWorkspace.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <cmath>

namespace stl {

namespace {

double number(const QLineEdit* edit)
{
    bool ok = false;
    const double v = edit ? edit->text().toDouble(&ok) : 0;
    return ok && std::isfinite(v) ? v : 0;
}

QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

} // namespace

SliceController::SliceController(QObject* parent, const char* name) : QObject(parent)
{
    if (name)
        setObjectName(QLatin1String(name));
}

void SliceController::setupController(QToolButton* toFront, QToolButton* front, QLineEdit* frontEdit,
                                      QToolButton* toBack, QToolButton* back, QLineEdit* backEdit,
                                      QToolButton* center, QSlider* slider, QRadioButton* sectionRadio,
                                      QRadioButton* sliceRadio, QCheckBox* showPlane, QButtonGroup* sectionGroup,
                                      QLineEdit* defaultEdit, QToolButton* defaultButton, QToolButton* editDefault,
                                      QLabel* unitsLabel)
{
    m_toFront = toFront;
    m_front = front;
    m_frontEdit = frontEdit;
    m_toBack = toBack;
    m_back = back;
    m_backEdit = backEdit;
    m_center = center;
    m_slider = slider;
    m_sectionRadio = sectionRadio;
    m_sliceRadio = sliceRadio;
    m_showPlane = showPlane;
    m_sectionGroup = sectionGroup;
    m_defaultEdit = defaultEdit;
    m_defaultButton = defaultButton;
    m_editDefault = editDefault;
    m_unitsLabel = unitsLabel;

    connect(m_toFront, &QToolButton::clicked, this, &SliceController::setLeft);
    connect(m_front, &QToolButton::clicked, this, &SliceController::setEdgeFront);
    connect(m_frontEdit, &QLineEdit::returnPressed, this, &SliceController::setFront);
    m_frontEdit->installEventFilter(this);
    m_frontEdit->setText(QStringLiteral("0"));
    connect(m_toBack, &QToolButton::clicked, this, &SliceController::setRight);
    connect(m_back, &QToolButton::clicked, this, &SliceController::setEdgeBack);
    connect(m_backEdit, &QLineEdit::returnPressed, this, &SliceController::setBack);
    m_backEdit->installEventFilter(this);
    m_backEdit->setText(QStringLiteral("0"));
    connect(m_center, &QToolButton::clicked, this, &SliceController::setCenter);
    m_slider->setRange(0, 2000);
    // Range and value are set before connectSlider, so wiring the page emits no newPlaneZ.
    m_slider->setValue(1000);
    connectSlider();
    // setChecked does not emit clicked, so setSection(bool) can set the buttons without running
    // this slot. qOverload picks the version without an argument.
    connect(m_sectionRadio, &QRadioButton::clicked, this, qOverload<>(&SliceController::setSection));
    connect(m_sliceRadio, &QRadioButton::clicked, this, qOverload<>(&SliceController::setSection));
    m_defaultEdit->installEventFilter(this);
    m_defaultEdit->setText(QString::number(defaultThickness, 'g', 6));
    m_defaultEdit->hide();
    connect(m_defaultButton, &QToolButton::clicked, this, &SliceController::setDefault);
    // toggled also fires on setChecked, which newDefault relies on to put the button back.
    connect(m_editDefault, &QToolButton::toggled, this, &SliceController::defaultEditToggle);
    m_unitsLabel->setText(displayUnits);
}

void SliceController::connectSlider()
{
    connect(m_slider, &QSlider::valueChanged, this, &SliceController::setSlide, Qt::UniqueConnection);
}

void SliceController::updatePlane(double value, InputMode mode)
{
    int smin = 0, smax = 2000;
    if (m_slider) {
        // Cut off while the slider is moved below; otherwise setValue would come back in through
        // setSlide and replace the exact height with the slider's rounded one. connectSlider must
        // run before leaving.
        m_slider->disconnect(this);
        smin = m_slider->minimum();
        smax = m_slider->maximum();
    }
    const double range = maxZ - minZ;
    // The slider's minimum is the front. With minZ 0, maxZ 2 and the slider at 500 of 2000, the
    // height is 2 - 0.25 * 2 = 1.5.
    if (mode == Slider)
        value = range > 0 ? maxZ - (value - smin) / double(smax - smin) * range : maxZ;
    if (co2Mode) {
        const double k = getConversionFactor(QStringLiteral("inches"), modelUnits);
        // Keeps the plane within k of both faces. With k = 1, minZ 0 and maxZ 1.5 the height must
        // lie in 0.5 to 1, so 1.2 becomes 1. Past a thickness of 2k no height fits both.
        const double lo = maxZ - k, hi = minZ + k;
        if (lo > hi) {
            value = 0;
            mode = External;
        } else if (value > hi) {
            value = hi;
            // External makes the code below also rewrite the control the value came from, since
            // that control no longer shows the real height.
            mode = External;
        } else if (value < lo) {
            value = lo;
            mode = External;
        }
    }
    // In slice mode the cut goes no deeper than the default thickness: with maxZ 2 and 0.75, not
    // below 1.25.
    if (!sectionMode && value < maxZ - defaultThickness) {
        value = maxZ - defaultThickness;
        mode = External;
    }
    if (value >= minZ && value <= maxZ) {
        planeZ = value;
    } else if (value < minZ) {
        planeZ = minZ;
        mode = External;
    } else if (value > maxZ) {
        planeZ = maxZ;
        mode = External;
    }
    const QString front = fixed((maxZ - planeZ) * conversionFactor, 4);
    const QString back = fixed((planeZ - minZ) * conversionFactor, 4);
    // The field being typed in keeps its text, so an entered 1.5 is not turned into 1.5000.
    if (mode != FrontEdit && m_frontEdit)
        m_frontEdit->setText(front);
    if (mode != BackEdit && m_backEdit)
        m_backEdit->setText(back);
    if (mode != Slider && m_slider) {
        // A flat mesh has no range: the slider rests at the front.
        const double pos = range > 0 ? (maxZ - planeZ) / range * (smax - smin) + smin : smin;
        m_slider->setValue(int(std::round(pos)));
    }
    if (m_slider)
        connectSlider();
    emit newPlaneZ(planeZ, maxZ - planeZ, planeZ - minZ);
}

void SliceController::setUnits(const QString& model, const QString& display)
{
    modelUnits = model;
    displayUnits = display;
    if (m_unitsLabel)
        m_unitsLabel->setText(display);
}

// Call setUnits first: the step is worked out from the units label. The fields keep their old
// figures until the next updatePlane.
void SliceController::setConversionFactor(double f)
{
    conversionFactor = f;
    // The step is in display units; setLeft and setRight divide it by conversionFactor to get
    // model units.
    nudgeStep = 0.0002 / getConversion();
}

double SliceController::getConversion() const
{
    return getConversionFactor(m_unitsLabel ? m_unitsLabel->text() : displayUnits, QStringLiteral("inches"));
}

double SliceController::getConversionFactor(const QString& from, const QString& to)
{
    return stl::getConversionFactor(from, to);
}

void SliceController::setDefaultPlane(double thickness)
{
    defaultThickness = thickness;
    setDefault();
}

// Sets the mode and the radio button but leaves the plane where it is, unlike the overload without
// an argument.
void SliceController::setSection(bool on)
{
    sectionMode = on;
    if (on && m_sectionRadio)
        m_sectionRadio->setChecked(true);
    if (!on && m_sliceRadio)
        m_sliceRadio->setChecked(true);
}

void SliceController::setupCo2Car()
{
    co2Mode = true;
    setSection(true);
    if (m_showPlane)
        m_showPlane->setChecked(true);
}

void SliceController::setSlide()
{
    updatePlane(m_slider->value(), Slider);
}

void SliceController::setFront()
{
    // With a conversionFactor of 25.4, an entry of 12.7 puts the plane 0.5 model units behind the
    // front.
    updatePlane(maxZ - number(m_frontEdit) / conversionFactor, FrontEdit);
}

void SliceController::setBack()
{
    updatePlane(minZ + number(m_backEdit) / conversionFactor, BackEdit);
}

void SliceController::setEdgeFront()
{
    // Written here because updatePlane leaves this field alone in FrontEdit mode.
    m_frontEdit->setText(QStringLiteral("0"));
    setFront();
}

void SliceController::setEdgeBack()
{
    m_backEdit->setText(QStringLiteral("0"));
    setBack();
}

void SliceController::setLeft()
{
    updatePlane(planeZ + nudgeStep / conversionFactor, SlideForward);
}

void SliceController::setRight()
{
    updatePlane(planeZ - nudgeStep / conversionFactor, SlideBack);
}

void SliceController::setCenter()
{
    updatePlane(minZ + (maxZ - minZ) * 0.5, Center);
}

void SliceController::setDefault()
{
    const QString text = fixed(defaultThickness * conversionFactor, 2);
    if (m_defaultEdit)
        m_defaultEdit->setText(text);
    if (m_defaultButton)
        m_defaultButton->setText(text);
    updatePlane(maxZ - defaultThickness, Default);
}

void SliceController::newDefault()
{
    defaultThickness = number(m_defaultEdit) / conversionFactor;
    // Unchecking runs defaultEditToggle, which hides the field. If that costs it the focus, the
    // filter calls newDefault again, but the button is already unchecked, so it goes no deeper.
    if (m_editDefault)
        m_editDefault->setChecked(false);
    setDefault();
}

void SliceController::setSection()
{
    if (m_sectionRadio && m_sectionRadio->isChecked()) {
        sectionMode = true;
        updatePlane(minZ + (maxZ - minZ) * 0.5, Center);
    } else {
        sectionMode = false;
        setDefault();
    }
}

void SliceController::defaultEditToggle(bool on)
{
    if (on) {
        m_defaultButton->hide();
        m_defaultEdit->show();
    } else {
        m_defaultEdit->hide();
        m_defaultButton->show();
    }
}

bool SliceController::eventFilter(QObject* watched, QEvent* e)
{
    auto action = [&](QObject* o) {
        if (o == m_frontEdit)
            setFront();
        else if (o == m_backEdit)
            setBack();
        else if (o == m_defaultEdit)
            newDefault();
    };
    const bool mine = watched == m_frontEdit || watched == m_backEdit || watched == m_defaultEdit;
    if (mine && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            action(watched);
            // Stopping the key here also keeps the field from emitting returnPressed, which would
            // apply the entry a second time.
            return true;
        }
    } else if (mine && e->type() == QEvent::FocusOut) {
        action(watched);
    }
    return QObject::eventFilter(watched, e);
}

} // namespace stl
