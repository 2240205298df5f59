#pragma once
// The leveling dialog: tilts a reference plane through the point picked
// with the level tool by two angles (tenths of a degree on the sliders,
// degrees with one decimal in the boxes), raises it by an offset and sets
// clipping and dithering. Every change asks for a preview through
// applyLeveling(false); OK and Cancel end the levelling with
// applyLeveling(true). attach() lets a canvas run its levellings through
// this dialog (one undo step each; Cancel leaves the canvas as it was).
// Created once per window, modeless.
#include "foundation/math/Plane.h"
#include "patterneditor/canvas/CanvasEdit.h"
#include "patterneditor/ui/dialogs/VLevelingDialog.h"

#include <QPointer>
#include <QRect>

class DoubleBox;
class QAbstractSlider;
class QSpinBox;

class LevelingDlg : public VLevelingDialog
{
    Q_OBJECT

public:
    explicit LevelingDlg(QWidget* parent = nullptr, const char* name = "levelingDlg", bool modal = false);

    void setPlane(const Plane3d& plane) { m_plane = plane; }
    // The tilted and raised plane the controls give.
    Plane3d getPlane() const;
    void setRange(int r);
    int getRange() const { return m_range; }
    void setMaxAngle(double degrees);
    double getMaxAngle() const { return m_maxAngleTenths / 10; }
    void setupAngleControls();
    void setPatBounds(const QRect& r) { m_patBounds = r; }
    QRect getPatBounds() const { return m_patBounds; }
    void setUPI(int upi) { m_upi = upi; }
    int getOffset() const;
    bool getTopClipping() const;
    bool getBottomClipping() const;
    bool getDithering() const;
    bool getCanceled() const { return m_canceled; }
    void doUpdate(bool finished) { emit applyLeveling(finished); }
    int angle2Pixel(int length, double degrees) const;
    // The values a canvas levels with.
    CanvasEdit::Leveling values() const;

    // The canvas's level tool opens this dialog for its levellings.
    void attach(CanvasEdit* canvas);

    DoubleBox* XSPinBox;
    DoubleBox* YSPinBox;
    // The pattern's depth (inches) when the levelling started; 0 until the
    // first preview sets it.
    double patternDepth = 0;

signals:
    void applyLeveling(bool finished);

public slots:
    void reject() override;
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private slots:
    void XsliderValueChanged(int v);
    void YsliderValueChanged(int v);
    void XboxValueChanged(int v);
    void YboxValueChanged(int v);
    void valueChanged(int);
    void stateChanged(bool);
    void reset();

private:
    void echo(int guard, QAbstractSlider* slider, QSpinBox* box, int v, bool fromSlider);
    void begin(CanvasEdit* canvas, const Plane3d& plane, const QRect& bounds, int resolution);
    void levelCanvas(bool finished);

    Plane3d m_plane;
    bool m_canceled = false;
    int m_range = 0;
    double m_maxAngleTenths = 10;
    QRect m_patBounds;
    int m_syncGuard = 0;
    int m_upi = 0;
    QPointer<CanvasEdit> m_canvas;
};
