/*
 * Keeps two tilts and a clip flag in step with two sliders, two text fields and a check box. A
 * slider move or a confirmed text entry stores the value, updates the matching control and emits
 * tiltChanged(), which carries no values, so listeners read the getters. init() sets the tilts by
 * moving the sliders, whose slots do the storing.
 */
#include "dialogs/carving/CarvTiltDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>
#include <algorithm>

CarvTiltDialog::CarvTiltDialog(QWidget* parent) : VCarvTiltDialog(parent, nullptr, false)
{
    connect(hSlider, &QSlider::valueChanged, this, &CarvTiltDialog::hSliderChanged);
    connect(vSlider, &QSlider::valueChanged, this, &CarvTiltDialog::vSliderChanged);
    connect(tiltMaskCheckBox, &QCheckBox::clicked, this, &CarvTiltDialog::tiltMaskChanged);
    hLineEdit->installEventFilter(this);
    vLineEdit->installEventFilter(this);
}

CarvTiltDialog::~CarvTiltDialog() = default;

void CarvTiltDialog::hSliderChanged(int value)
{
    m_hTilt = value;
    hLineEdit->setText(QString::number(value));
    emit tiltChanged();
}

void CarvTiltDialog::vSliderChanged(int value)
{
    // The slider holds the negated tilt: at 30 it stores and shows -30.
    m_vTilt = -value;
    vLineEdit->setText(QString::number(-value));
    emit tiltChanged();
}

void CarvTiltDialog::hLineEditChanged(int value)
{
    m_hTilt = value;
    hLineEdit->setText(QString::number(value));
    // If this moves the slider, hSliderChanged() stores the same value and emits too, so one typed
    // change can be announced twice.
    hSlider->setValue(value);
    emit tiltChanged();
}

void CarvTiltDialog::vLineEditChanged(int value)
{
    m_vTilt = value;
    vLineEdit->setText(QString::number(value));
    vSlider->setValue(-value);
    emit tiltChanged();
}

void CarvTiltDialog::tiltMaskChanged()
{
    m_clipBottom = tiltMaskCheckBox->isChecked();
    emit tiltChanged();
}

void CarvTiltDialog::relaySignal()
{
    emit tiltChanged();
}

void CarvTiltDialog::init(int horizontal, int vertical, bool clip)
{
    if (horizontal != m_hTilt)
        hSlider->setValue(horizontal);
    if (vertical != m_vTilt)
        vSlider->setValue(-vertical);
    if (clip != m_clipBottom) {
        // setChecked() does not emit clicked(), so tiltMaskChanged() will not run and the flag is
        // stored here.
        m_clipBottom = clip;
        tiltMaskCheckBox->setChecked(clip);
    }
}

void CarvTiltDialog::closeEvent(QCloseEvent* event)
{
    emit aboutToClose();
    // Ignoring the event keeps the window open; hiding it is left to whoever handles
    // aboutToClose().
    event->ignore();
}

bool CarvTiltDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == hLineEdit || watched == vLineEdit) {
        // The main keyboard's Return confirms; the keypad's Enter does not.
        const bool confirm =
            (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return)
            || event->type() == QEvent::FocusOut;
        if (confirm) {
            auto* edit = static_cast<QLineEdit*>(watched);
            bool ok = false;
            int v = edit->text().trimmed().toInt(&ok, 10);
            if (!ok)
                v = 0;
            // Text that is no whole number has become 0 by now; 250 becomes 100.
            v = std::clamp(v, -100, 100);
            if (edit == hLineEdit)
                hLineEditChanged(v);
            else
                vLineEditChanged(v);
        }
    }
    return VCarvTiltDialog::eventFilter(watched, event);
}
