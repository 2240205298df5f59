/*
 * Turns two angles, an offset and some switches into levelling requests for a canvas. attach()
 * makes a canvas's levelingRequested call begin(), which stores the plane, bounds and resolution
 * and shows the dialog. showEvent() zeroes the controls and emits the first applyLeveling(false).
 * Each signal reaches levelCanvas(), which sends values() to the canvas. accept() and reject()
 * emit applyLeveling(true), after which levelCanvas() disconnects itself and lets the canvas go.
 */
#include "patterneditor/ui/dialogs/LevelingDlg.h"

#include "patterneditor/settings/LevelingPlane.h"
#include "foundation/ui/DoubleBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace {

// What the picture label shows until the window puts its own picture
// there: a plane in perspective with the axes its two angles turn it
// about: the X angle about the line across (raising the bottom edge), the
// Y angle about the line down the columns (raising the right edge).
QPixmap planePicture()
{
    QPixmap pixmap(170, 140);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF plane({QPointF(30, 95), QPointF(120, 110), QPointF(150, 55), QPointF(60, 40)});
    p.setPen(QPen(QColor(40, 70, 140), 1.5));
    p.setBrush(QColor(150, 190, 240, 160));
    p.drawPolygon(plane);
    p.setPen(QPen(Qt::darkRed, 1.5, Qt::DashLine));
    p.drawLine(QPointF(45, 68), QPointF(135, 83));
    p.setPen(QPen(Qt::darkGreen, 1.5, Qt::DashLine));
    p.drawLine(QPointF(75, 102), QPointF(105, 48));
    p.setPen(Qt::black);
    p.drawText(QPointF(138, 90), QStringLiteral("X"));
    p.drawText(QPointF(108, 44), QStringLiteral("Y"));
    return pixmap;
}

} // namespace

LevelingDlg::LevelingDlg(QWidget* parent, const char* name, bool modal) : VLevelingDialog(parent, name, modal)
{
    pixmapLabel->setPixmap(planePicture());
    // The boxes hold whole tenths like the sliders, so values can be copied across unchanged; the
    // scalar shows 25 as 2.5.
    auto angleBox = [&](const char* objectName, const QRect& at) {
        auto* box = new DoubleBox(int(-m_maxAngleTenths), int(m_maxAngleTenths), 1, this, objectName);
        box->setScalar(0.1);
        box->setPlaces(1);
        box->setDecimalInput(true);
        box->setGeometry(at);
        return box;
    };
    XSPinBox = angleBox("XSPinBox", QRect(170, 156, 60, 22));
    YSPinBox = angleBox("YSPinBox", QRect(172, 189, 60, 22));
    // Done before the connections below, so setting the ranges requests no preview.
    setupAngleControls();
    connect(depthSlider, &QSlider::valueChanged, this, &LevelingDlg::valueChanged);
    connect(XSlider, &QSlider::valueChanged, this, &LevelingDlg::XsliderValueChanged);
    connect(YSlider, &QSlider::valueChanged, this, &LevelingDlg::YsliderValueChanged);
    connect(XSPinBox, &QSpinBox::valueChanged, this, &LevelingDlg::XboxValueChanged);
    connect(YSPinBox, &QSpinBox::valueChanged, this, &LevelingDlg::YboxValueChanged);
    for (QCheckBox* box : {cbDither, cbTopClipping, cbBottomClipping, cbAxisPivot})
        connect(box, &QCheckBox::toggled, this, &LevelingDlg::stateChanged);
    connect(resetButton, &QPushButton::clicked, this, &LevelingDlg::reset);
}

void LevelingDlg::setRange(int r)
{
    m_range = r;
    depthSlider->setRange(-r, r);
    depthSpinBox->setRange(-r, r);
    depthSlider->setValue(0);
}

void LevelingDlg::setMaxAngle(double degrees)
{
    // 10 degrees becomes 100, giving sliders and boxes a range of -100 to 100.
    m_maxAngleTenths = 10 * degrees;
    setupAngleControls();
}

void LevelingDlg::setupAngleControls()
{
    const int m = int(m_maxAngleTenths);
    for (QAbstractSlider* s : {static_cast<QAbstractSlider*>(XSlider), static_cast<QAbstractSlider*>(YSlider)}) {
        s->setRange(-m, m);
        s->setValue(0);
    }
    for (QSpinBox* b : {static_cast<QSpinBox*>(XSPinBox), static_cast<QSpinBox*>(YSPinBox)}) {
        b->setRange(-m, m);
        b->setValue(0);
    }
}

int LevelingDlg::getOffset() const
{
    return depthSlider->value();
}

bool LevelingDlg::getTopClipping() const
{
    return cbTopClipping->isChecked();
}

bool LevelingDlg::getBottomClipping() const
{
    return cbBottomClipping->isChecked();
}

bool LevelingDlg::getDithering() const
{
    return cbDither->isChecked();
}

int LevelingDlg::angle2Pixel(int length, double degrees) const
{
    // The leading :: selects the free function; without it this method would be looked up instead.
    // patternDepth stays 0 until levelCanvas() has read it.
    return ::angle2Pixel(length, degrees, patternDepth, m_upi);
}

// The tilt is worked out from m_plane each time and m_plane itself is not changed, so successive
// previews do not add up.
Plane3d LevelingDlg::getPlane() const
{
    LevelingTilt t;
    t.plane = m_plane;
    t.xTenths = XSlider->value();
    t.yTenths = YSlider->value();
    t.offset = getOffset();
    t.axisPivot = cbAxisPivot->isChecked();
    t.bounds = m_patBounds;
    t.patternDepth = patternDepth;
    t.upi = m_upi;
    return tiltedPlane(t);
}

CanvasEdit::Leveling LevelingDlg::values() const
{
    CanvasEdit::Leveling v;
    v.plane = getPlane();
    v.offset = getOffset();
    v.cancelled = m_canceled;
    v.topClipping = getTopClipping();
    v.bottomClipping = getBottomClipping();
    v.dithering = getDithering();
    return v;
}

// A slider and its box show one value: the change of one is copied to the
// other, whose own change signal then only clears the guard, so that one
// move previews once; a value both already hold previews nothing.
void LevelingDlg::echo(int guard, QAbstractSlider* slider, QSpinBox* box, int v, bool fromSlider)
{
    // Any non-zero guard has the same effect; the numbers 1 to 4 only tell the four callers apart.
    if (m_syncGuard) {
        m_syncGuard = 0;
        return;
    }
    // A box repeats its value when its typing is confirmed: nothing new.
    if ((fromSlider ? box->value() : slider->value()) == v)
        return;
    // Dragging X from 0 to 25 sets the guard to 1 and the box to 25. The box's signal re-enters
    // echo(), which clears the guard and returns, and a single preview follows. That preview must
    // come after the copy, because getPlane() reads the sliders even when the change was made in a
    // box.
    m_syncGuard = guard;
    if (fromSlider)
        box->setValue(v);
    else
        slider->setValue(v);
    m_syncGuard = 0; // the other side did not change (same value)
    emit applyLeveling(false);
}

void LevelingDlg::XsliderValueChanged(int v)
{
    echo(1, XSlider, XSPinBox, v, true);
}

void LevelingDlg::XboxValueChanged(int v)
{
    echo(2, XSlider, XSPinBox, v, false);
}

void LevelingDlg::YsliderValueChanged(int v)
{
    echo(3, YSlider, YSPinBox, v, true);
}

void LevelingDlg::YboxValueChanged(int v)
{
    echo(4, YSlider, YSPinBox, v, false);
}

void LevelingDlg::valueChanged(int)
{
    emit applyLeveling(false);
}

void LevelingDlg::stateChanged(bool)
{
    emit applyLeveling(false);
}

// Each slider that was not at 0 sends its own signal, so this can request up to three previews.
// The angle boxes follow through echo(); the check boxes keep their state.
void LevelingDlg::reset()
{
    XSlider->setValue(0);
    YSlider->setValue(0);
    depthSlider->setValue(0);
}

void LevelingDlg::showEvent(QShowEvent* e)
{
    // Blocking keeps the resets from requesting a preview each. It also silences echo(), which is
    // why the boxes are zeroed separately from the sliders. cbAxisPivot is not reset and keeps its
    // last state.
    const QSignalBlocker blockX(XSlider), blockY(YSlider), blockXBox(XSPinBox), blockYBox(YSPinBox),
        blockDepth(depthSlider), blockDepthBox(depthSpinBox), blockTop(cbTopClipping),
        blockBottom(cbBottomClipping), blockDither(cbDither);
    for (QAbstractSlider* s : {static_cast<QAbstractSlider*>(XSlider), static_cast<QAbstractSlider*>(YSlider),
                               static_cast<QAbstractSlider*>(depthSlider)})
        s->setValue(0);
    for (QSpinBox* b : {static_cast<QSpinBox*>(XSPinBox), static_cast<QSpinBox*>(YSPinBox), depthSpinBox})
        b->setValue(0);
    for (QCheckBox* c : {cbTopClipping, cbBottomClipping, cbDither})
        c->setChecked(false);
    m_canceled = false;
    // Makes levelCanvas() read the depth from the canvas again.
    patternDepth = 0;
    VLevelingDialog::showEvent(e);
    emit applyLeveling(false);
}

void LevelingDlg::accept()
{
    // Emitted before the base class closes the dialog, so the final request carries the values
    // still on the controls.
    emit applyLeveling(true);
    VLevelingDialog::accept();
}

void LevelingDlg::reject()
{
    // Must be set before the signal, since values() copies it into the request.
    m_canceled = true;
    emit applyLeveling(true);
    VLevelingDialog::reject();
}

void LevelingDlg::attach(CanvasEdit* canvas)
{
    // With this dialog as context, the connection ends when either object is destroyed, so the
    // captured canvas pointer is used only while that canvas exists.
    connect(canvas, &CanvasEdit::levelingRequested, this,
            [this, canvas](const Plane3d& plane, const QRect& bounds, int resolution, int) {
                begin(canvas, plane, bounds, resolution);
            });
}

void LevelingDlg::begin(CanvasEdit* canvas, const Plane3d& plane, const QRect& bounds, int resolution)
{
    // m_canvas must still be the old canvas here, so that reject() sends the cancel to it.
    if (m_canvas && m_canvas->levelingActive() && isVisible())
        reject(); // a levelling of another canvas still open ends first
    m_canvas = canvas;
    setPlane(plane);
    setRange(10);
    setMaxAngle(10.0);
    setPatBounds(bounds);
    setUPI(resolution);
    // Connected before show(), because showEvent() emits the first preview. levelCanvas() can
    // return early without disconnecting, and the unique connection then prevents two requests per
    // signal.
    connect(this, &LevelingDlg::applyLeveling, this, &LevelingDlg::levelCanvas, Qt::UniqueConnection);
    // show() on a visible dialog sends no show event, so it is hidden first to make showEvent()
    // reset the controls.
    if (isVisible())
        hide();
    show();
}

void LevelingDlg::levelCanvas(bool finished)
{
    if (!m_canvas || !m_canvas->levelingActive())
        return;
    // Read once per showing. It stays 0 when there is no first pattern or no data, and is then
    // tried again at the next request.
    if (patternDepth <= 0) {
        const CanvasEdit::PatternObj* first = m_canvas->firstPattern();
        patternDepth = first && first->pattern().data ? first->pattern().data->rise : 0;
    }
    // Computed on the canvas's worker; the canvas shows it when done.
    m_canvas->requestLeveling(values(), finished);
    if (finished) {
        // begin() connects this again for the next levelling.
        disconnect(this, &LevelingDlg::applyLeveling, this, &LevelingDlg::levelCanvas);
        m_canvas = nullptr;
    }
}
