#pragma once
// What fitting sampled points into an outline needs of a carving: appending
// outline vertices and setting their joins, forms and control points. The
// board model's carving implements it; the curve engine cannot link it.
#include "foundation/math/DoublePoint.h"

class SplineFitTarget
{
public:
    using VertexHandle = void*;

    enum Join { ICorner, ITangent };
    enum Form { FLine, FBezier };

    virtual ~SplineFitTarget() = default;

    // The last outline (dimension) vertex, or null when there is none.
    virtual VertexHandle lastDimensionVertex() = 0;
    // Appends an outline vertex at p.
    virtual VertexHandle addDimensionVertex(const DoublePoint& p, Form form, Join join) = 0;
    virtual DoublePoint position(VertexHandle v) const = 0;
    // The setters carry the change to mirror copies as vertex edits do.
    virtual void setJoin(VertexHandle v, Join join) = 0;
    virtual void setForm(VertexHandle v, Form form) = 0;
    virtual DoublePoint prevControl(VertexHandle v) const = 0;
    virtual void setPrevControl(VertexHandle v, const DoublePoint& p) = 0;
    virtual void setNextControl(VertexHandle v, const DoublePoint& p) = 0;
};
