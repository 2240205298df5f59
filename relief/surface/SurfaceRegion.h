#pragma once
// What a surface needs of the carving it fills: the board model's carvings
// implement this, so that surfaces build and run without the board model.
#include "foundation/runtime/QelPtr.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Surface.h"

class SurfaceRegion
{
public:
    virtual ~SurfaceRegion() = default;

    // Size of the carving in board grid units.
    virtual int regionWidth() const = 0;
    virtual int regionHeight() const = 0;
    // Board position of the carving in grid units.
    virtual int regionX() const { return 0; }
    virtual int regionY() const { return 0; }
    // The area to puff: the carving's transformed relief when it holds a text
    // pattern, else the carving turned into a relief (non-zero inside).
    virtual Pattern areaRelief() const = 0;

    // The carving that this one mirrors, or null when it is not a mirror
    // copy; the mirror type (1 rows, 2 row order, 3 both) when it is one.
    virtual SurfaceRegion* mirrorSource() const { return nullptr; }
    virtual int mirrorType() const { return 0; }
    // True when the carving has a second rail of a sweep along rails.
    virtual bool hasSweepMate() const { return false; }
    // The surface the carving holds, or null.
    virtual QelPtr<Surface> regionSurface() const { return QelPtr<Surface>(); }
    // Marks the carving for rendering again.
    virtual void setDirty() { }
};
