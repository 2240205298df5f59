#pragma once
// The "Puffing Options" dialog: the profile, edge angle and height with
// which the area of the selected carvings is puffed.
#include "foundation/runtime/QelPtr.h"
#include "relief/ui/VPuffDialog.h"

class PuffSurface;
class Surface;
class SurfaceRegion;

class PuffDialog : public VPuffDialog
{
    Q_OBJECT

public:
    // Identifier of the None profile in the group (the others are the puff
    // modes).
    static constexpr int NoPuff = 4;

    PuffDialog(QWidget* parent, bool metric, const char* name = nullptr, bool modal = true,
        Qt::WindowFlags fl = Qt::WindowFlags());

    // Shows a puffed surface's mode, angle and height; any other surface
    // leaves the controls as they are.
    void setSurface(QelPtrToConst<Surface> surface);
    // radians -> the slider, to the nearest whole degree.
    void setAngle(float radians);
    // The carving's puffed surface changed in place to the chosen settings,
    // or a new one when it has none or Bubble is chosen or left (the bubble
    // uses another map).
    QelPtr<PuffSurface> surface(SurfaceRegion* carving) const;

    // The chosen profile identifier (0 to 4).
    int profile() const;
    // The height entered, in the dialog's unit.
    double heightValue() const;
    void setHeightValue(double v);

    bool metric;

public slots:
    void disableAngleSlider(bool disable);
};
