#pragma once
// A puffed surface inflates the area of its region carving like a cushion.
// The distance map of the area is the expensive step: it is kept with the MD5
// text of the area it came from, so a fill whose area is unchanged only
// turns the kept map into a relief.
#include "relief/surface/Surface.h"

#include <QString>
#include <memory>

class PuffSurface : public Surface
{
public:
    enum Mode { Flat = 0, Wedge = 1, Curve = 2, Bubble = 3 };

    PuffSurface();
    PuffSurface(const PuffSurface& other);
    ~PuffSurface() override;

    bool save(Fio* header, Fio* detail) const override;
    Surface* clone(SurfaceRegion* carving) const override;
    Surface& operator=(const Surface& other) override;
    bool operator==(const Surface& other) const override;
    Pattern* fill(float pixelsPerInch, int w, int h, int* x, int* y) override;
    void setPatternRise(float rise) override;
    float getPatternRise() const override;
    void setRegion(SurfaceRegion* carving, bool regen) override;
    bool load(Fio* f, bool header, bool detail, int version, int flags) override;
    // Does nothing when the two compare equal.
    virtual PuffSurface& operator=(const PuffSurface& other);

    bool hasMap() const { return bool(distanceMap); }
    const float* map() const { return distanceMap.get(); }

    int mode = Curve;
    float height = 0.5f;
    double angle = 0.7853981633974483;
    int regionWidth = 0;
    int regionHeight = 0;
    QString mapKey;
    int mapWidth = 0;
    int mapHeight = 0;
    float maxDistance = 0;

private:
    // Every field, without the equality shortcut of operator=.
    void assignAll(const PuffSurface& other);

    std::unique_ptr<float[]> distanceMap;
};
