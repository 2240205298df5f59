/*
 * Lays out the tilt panel in a grid and draws the two pictures beside its sliders. No signal is
 * connected here, so sliders, entries and check box stay independent until the user of the form
 * links them. The constructor makes the widgets before it calls languageChange(), which writes
 * texts into them and would follow unset pointers if it ran earlier.
 */
#include "dialogs/carving/VCarvTiltDialog.h"
#include "foundation/ui/FormParts.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPolygonF>
#include <QSlider>

using formparts::make;

namespace {

// Both axes share this set-up, so a tilt runs from -100 to 100 with 0 in the middle, and a page
// step moves exactly one tick.
QSlider* tiltSlider(QWidget* parent, const char* name, QSlider::TickPosition ticks)
{
    auto* s = make<QSlider>(parent, name);
    s->setOrientation(Qt::Horizontal);
    s->setRange(-100, 100);
    s->setValue(0);
    s->setPageStep(10);
    s->setTickPosition(ticks);
    s->setTickInterval(10);
    return s;
}

} // namespace

QPixmap VCarvTiltDialog::tiltPicture(bool vertical)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A slab seen edge-on, tilted, over its untilted outline.
    p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
    // 24 by 6 from (4, 13) puts the centre at (16, 16), the middle of the picture and the point
    // the upright slab is turned about.
    p.drawRect(QRectF(4, 13, 24, 6));
    QPolygonF slab;
    if (vertical)
        slab << QPointF(6, 22) << QPointF(26, 8) << QPointF(28, 12) << QPointF(8, 26);
    else
        slab << QPointF(13, 4) << QPointF(19, 4) << QPointF(19, 28) << QPointF(13, 28);
    // Stays the identity for the vertical picture, whose corners are already given tilted. The
    // other slab is upright and turns 25 degrees about (16, 16): QTransform applies the last call
    // to a point first, so the centre moves to (0, 0), is rotated there and comes back.
    QTransform t;
    if (!vertical)
        t.translate(16, 16), t.rotate(25), t.translate(-16, -16);
    p.setPen(QPen(QColor(90, 50, 20), 1));
    p.setBrush(QColor(205, 150, 90));
    p.drawPolygon(t.map(slab));
    return pm;
}

VCarvTiltDialog::VCarvTiltDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setObjectName(QLatin1String(name ? name : "VCarvTiltDialog"));
    setModal(modal);
    VCarvTiltDialogLayout = new QGridLayout(this);
    VCarvTiltDialogLayout->setObjectName(QStringLiteral("VCarvTiltDialogLayout"));
    VCarvTiltDialogLayout->setContentsMargins(11, 11, 11, 11);
    VCarvTiltDialogLayout->setSpacing(6);

    pixmapLabel1 = make<QLabel>(this, "pixmapLabel1");
    pixmapLabel1->setPixmap(tiltPicture(true));
    pixmapLabel1->setScaledContents(true);
    pixmapLabel1->setFixedSize(32, 32);
    vSlider = tiltSlider(this, "vSlider", QSlider::TicksAbove);
    vLineEdit = make<QLineEdit>(this, "vLineEdit");
    vLineEdit->setMaximumWidth(50);
    line1 = make<QFrame>(this, "line1");
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Sunken);
    tiltMaskCheckBox = make<QCheckBox>(this, "tiltMaskCheckBox");
    pixmapLabel1_2 = make<QLabel>(this, "pixmapLabel1_2");
    pixmapLabel1_2->setPixmap(tiltPicture(false));
    pixmapLabel1_2->setScaledContents(true);
    pixmapLabel1_2->setFixedSize(32, 32);
    hSlider = tiltSlider(this, "hSlider", QSlider::TicksBelow);
    hLineEdit = make<QLineEdit>(this, "hLineEdit");
    hLineEdit->setMaximumWidth(50);

    VCarvTiltDialogLayout->addWidget(pixmapLabel1, 0, 0);
    VCarvTiltDialogLayout->addWidget(vSlider, 0, 1);
    VCarvTiltDialogLayout->addWidget(vLineEdit, 0, 2);
    VCarvTiltDialogLayout->addWidget(line1, 1, 0, 1, 3);
    VCarvTiltDialogLayout->addWidget(tiltMaskCheckBox, 1, 3);
    VCarvTiltDialogLayout->addWidget(pixmapLabel1_2, 2, 0);
    VCarvTiltDialogLayout->addWidget(hSlider, 2, 1);
    VCarvTiltDialogLayout->addWidget(hLineEdit, 2, 2);
    // Spare width goes to the slider column alone.
    VCarvTiltDialogLayout->setColumnStretch(1, 1);

    languageChange();
    setMinimumSize(420, 100);
    resize(QSize(420, 100).expandedTo(minimumSizeHint()));
}

VCarvTiltDialog::~VCarvTiltDialog() = default;

// The constructor's call runs this version even when a subclass overrides it. Both entries get 0,
// the value the sliders start with.
void VCarvTiltDialog::languageChange()
{
    setWindowTitle(tr("Tilt"));
    vSlider->setToolTip(tr("Adjust Vertical Tilt"));
    vLineEdit->setText(tr("0"));
    vLineEdit->setToolTip(tr("Adjust Vertical Tilt"));
    tiltMaskCheckBox->setText(tr("Clip Bottom"));
    hSlider->setToolTip(tr("Adjust Horizontal Tilt"));
    hLineEdit->setText(tr("0"));
    hLineEdit->setToolTip(tr("Adjust Horizontal Tilt"));
}
