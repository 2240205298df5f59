#pragma once
// A carving as the region its surface fills. The surfaces ask for the
// carving's size, place, outline, area and mirror source through this; the
// carving keeps one for its lifetime and hands it to its surface.
#include "model/generated/CurveRegion.h"

class Carving;

class CarvingRegion : public CurveRegion
{
public:
    explicit CarvingRegion(Carving* carving) : carving(carving) { }

    int regionWidth() const override;
    int regionHeight() const override;
    int regionX() const override;
    int regionY() const override;
    Pattern areaRelief() const override;
    SurfaceRegion* mirrorSource() const override;
    int mirrorType() const override;
    bool hasSweepMate() const override;
    QelPtr<Surface> regionSurface() const override;
    void setDirty() override;

    bool outlineCurves(SmPath& out) const override;
    bool isPathCarving() const override;
    int boardWidth() const override;
    int boardHeight() const override;
    int boardThickness() const override;

    // The carving behind a region handed out by a carving; null otherwise.
    static Carving* carvingOf(const SurfaceRegion* region);

    Carving* const carving;
};
