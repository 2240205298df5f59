#pragma once
// The end points of the open shapes that take part in one auto-connect run,
// each tied to a surrogate that follows its shape as chains grow.
#include "foundation/math/DoublePoint.h"

#include <memory>
#include <vector>

namespace dxf {

class DXFShape;
class ShapeSurrogate;

class EndPointData : public DoublePoint
{
public:
    EndPointData(const DoublePoint& p, ShapeSurrogate* surrogate) : DoublePoint(p), _surrogate(surrogate) {}
    EndPointData(const EndPointData&) = delete;
    EndPointData& operator=(const EndPointData&) = delete;
    // Tells a surrogate that still holds it.
    ~EndPointData();

    // By x, then y (exact comparisons).
    bool operator<(const EndPointData& o) const { return x < o.x || (x == o.x && y < o.y); }
    bool operator==(const EndPointData& o) const { return x == o.x && y == o.y; }

    // Joins the shapes of two end points at those points (at their middle
    // when they differ): a new shape in the first shape's container, or null.
    // Both end points are used up.
    static DXFShape* combine(EndPointData* p, EndPointData* q);

    // Null once the end point has been joined.
    ShapeSurrogate* _surrogate;
};

class ShapeSurrogate
{
public:
    explicit ShapeSurrogate(DXFShape* shape) : _shape(shape) {}
    ShapeSurrogate(const ShapeSurrogate&) = delete;
    ShapeSurrogate& operator=(const ShapeSurrogate&) = delete;

    // Clears the matching end; deletes the surrogate once both are clear.
    void deleteEndPoint(EndPointData* p);
    // Reverses the shape; the end points change roles, not places.
    void swapEndPoints();
    // Joins a's shape, end to start, with b's; a takes the joined shape and
    // b's end, and b is deleted. The new shape, or null.
    static DXFShape* combine(ShapeSurrogate* a, ShapeSurrogate* b);

    DXFShape* _shape;
    EndPointData* _start = nullptr;
    EndPointData* _end = nullptr;
};

// Owns its end points.
class EndPointDataList : public std::vector<std::unique_ptr<EndPointData>>
{
public:
    // A surrogate for the shape with its start and then its end point.
    void addShape(DXFShape* shape);
    void sort();
};

} // namespace dxf
