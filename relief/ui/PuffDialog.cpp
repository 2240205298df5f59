/*
 * Lets the user choose profile, angle and height of a puff surface. setSurface loads the controls
 * from an existing puff, and surface turns them back into one for a carving. The surface keeps its
 * height in inches and its angle in radians, while the dialog shows centimetres or inches and
 * whole degrees.
 */
#include "relief/ui/PuffDialog.h"

#include "relief/surface/PuffSurface.h"
#include "relief/surface/SurfaceRegion.h"

#include <QButtonGroup>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>
#include <cmath>

// Kept outside any namespace, because Q_INIT_RESOURCE does not work inside one.
static void initReliefUiResources()
{
    Q_INIT_RESOURCE(relief_ui);
}

namespace {

constexpr double Pi = 3.14159265358979323846;

QPixmap image(const char* name)
{
    return QPixmap(QStringLiteral(":/relief/images/") + QLatin1String(name));
}

} // namespace

PuffDialog::PuffDialog(QWidget* parent, bool isMetric, const char* name, bool modal, Qt::WindowFlags fl)
    : VPuffDialog(parent, name, modal, fl), metric(isMetric)
{
    initReliefUiResources();
    heightUnitLabel->setText(metric ? tr("cm") : tr("in"));
    auto* validator = new QDoubleValidator(0.0, metric ? 2.54 : 1.0, 3, heightEdit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    // The C locale fixes the decimal point, matching the text written by setHeightValue and read
    // by heightValue.
    validator->setLocale(QLocale::c());
    heightEdit->setValidator(validator);
    setHeightValue(metric ? 1.27 : 0.5);

    angleSlider->setValue(45);
    disableAngleSlider(false);
    // The signal passes the checked state, so choosing the bevel disables the slider and leaving
    // it enables it again.
    connect(bevelButton, &QRadioButton::toggled, this, &PuffDialog::disableAngleSlider);

    curvePixmapLabel->setPixmap(image("curvePuff_32.png"));
    bevelPixmapLabel->setPixmap(image("bevelPuff_32.png"));
    flatPixmapLabel->setPixmap(image("flatPuff_32.png"));
    bubblePixmapLabel->setPixmap(image("bubblePuff_32.png"));
}

void PuffDialog::disableAngleSlider(bool disable)
{
    angleSlider->setEnabled(!disable);
    steepAnglePixmapLabel->setPixmap(image(disable ? "puffangle_steep_32BW.png" : "puffangle_steep_32.png"));
    shallowAnglePixmapLabel->setPixmap(
        image(disable ? "puffangle_shallow_32BW.png" : "puffangle_shallow_32.png"));
}

// Button ids are PuffSurface modes; without a checked button the result is -1.
int PuffDialog::profile() const
{
    return profileButtons->checkedId();
}

double PuffDialog::heightValue() const
{
    bool ok = false;
    const double v = QLocale::c().toDouble(heightEdit->text().trimmed(), &ok);
    return ok ? v : 0.0;
}

void PuffDialog::setHeightValue(double v)
{
    heightEdit->setText(QString::number(v, 'f', 3));
}

void PuffDialog::setAngle(float radians)
{
    // Rounds instead of cutting off, so an angle stored just below 45 degrees still shows as 45.
    angleSlider->setValue(int(std::lround(radians * 180 / Pi)));
}

void PuffDialog::setSurface(QelPtrToConst<Surface> surface)
{
    QelPtrToConst<PuffSurface> puff = QelPtrToConst<PuffSurface>::dyn_cast(surface);
    // Anything but a valid puff leaves the controls as they are.
    if (!puff || !puff->isValid())
        return;
    if (QAbstractButton* b = profileButtons->button(puff->mode))
        b->setChecked(true);
    setAngle(float(puff->angle));
    setHeightValue(puff->height * (metric ? 2.54 : 1.0));
}

QelPtr<PuffSurface> PuffDialog::surface(SurfaceRegion* carving) const
{
    const int chosen = profile();
    QelPtr<PuffSurface> puff;
    if (carving)
        puff = QelPtr<PuffSurface>::dyn_cast(carving->regionSurface());
    // The carving's own puff is reused and changed in place, unless the choice switches between
    // bubble and another profile; that takes a new object.
    if (!puff || ((puff->mode == PuffSurface::Bubble) != (chosen == PuffSurface::Bubble)))
        puff = QelPtr<PuffSurface>(new PuffSurface());
    puff->setRegion(carving, true);
    puff->mode = chosen;
    puff->regenerate = true;
    puff->angle = float(angleSlider->value() * Pi / 180);
    // Back to inches: 1.27 cm gives 0.5.
    puff->height = float(heightValue() / (metric ? 2.54 : 1.0));
    return puff;
}
