// What a surface does through the carving it fills: a copy made for a
// carving marks it for rendering, and a mirror copy takes its pattern from
// the surface of the carving it mirrors. Apart from the rest of the surface,
// which only holds the carving.
#include "relief/pattern/Pattern.h"
#include "relief/surface/Surface.h"
#include "relief/surface/SurfaceRegion.h"

Surface* Surface::clone(SurfaceRegion* carving) const
{
    Surface* s = new Surface(*this);
    s->setRegion(carving, true);
    if (carving)
        carving->setDirty();
    return s;
}

Pattern* Surface::patternFill(float pixelsPerInch, int w, int h, int* x, int* y)
{
    SurfaceRegion* source = region ? region->mirrorSource() : nullptr;
    if (source && !region->hasSweepMate()) {
        QelPtr<Surface> other = source->regionSurface();
        if (other && other.data() != this) {
            if (!other->hasPatternData()) {
                int sx = source->regionX(), sy = source->regionY();
                other->patternFill(pixelsPerInch, source->regionWidth(), source->regionHeight(), &sx, &sy);
            }
            *pattern = other->hasPatternData() ? other->pattern->mirror(region->mirrorType()) : Pattern();
            followMirrorOrigin(*other, x, y);
            if (other->type == Puff)
                cutDepth = other->cutDepth;
        } else {
            *pattern = Pattern();
        }
        return pattern;
    }
    return fill(pixelsPerInch, w, h, x, y);
}
