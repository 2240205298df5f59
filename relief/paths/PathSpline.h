#pragma once
// The compact, resolution-independent form of a tool path that a carving
// keeps and saves: curve points and Bezier control points in fixed point
// (type byte, then x, y and, with depth, z as big-endian 32-bit integers of
// value × scale), with the bounding box of the curve they describe. Made once
// from a path by smoothing and curve fitting; turned back into path steps at
// any scale or fitted into any rectangle.
#include "foundation/math/Point3d.h"

#include <QByteArray>
#include <QVector>

class Fio;
class Path;
class PathIterator;

class PathSpline
{
public:
    enum PointType : unsigned char { CurvePoint = 0, ControlPoint = 1 };

    PathSpline() = default;
    // Smooths the path into clusters and fits the centres with lines and
    // cubics; a scale below 1 takes the path's scale.
    PathSpline(PathIterator& it, double tolerance, int scale);
    // A copy mirrored about x = ax (type 1), y = ay (type 2) or both (3).
    PathSpline(const PathSpline& other, int mirrorType, double ax, double ay);
    PathSpline(const PathSpline&) = default;
    PathSpline& operator=(const PathSpline&) = default;

    void init();
    void put(int type, double x, double y, double z);

    // Scaled by factor about the origin corner in x and y; depth unchanged.
    void genPath(Path& path, double factor) const;
    // Fitted to the rectangle; depth measured from the origin's.
    void genPath(Path& path, double left, double top, double width, double height) const;
    void _genPath(Path& path, double sx, double sy, double sz, double ox, double oy, double oz) const;

    bool save(Fio* f) const;
    bool load(Fio* f);

    int pointSize() const { return hasZ ? 13 : 9; }
    int pointCount() const { return int(points.size()) / pointSize(); }

    int scale = 1;
    double originX = 0, originY = 0, originZ = 0;
    double sizeX = 0, sizeY = 0, sizeZ = 0;
    QByteArray points;
    bool closed = false;
    bool hasZ = false;

private:
    typedef Point3d<double> P3;
    void fit(QVector<P3>& centres, P3& tangent, double tolerance, bool final);
    double decode(int offset) const;
    void encode(int offset, double v);
};
