#pragma once
// The sampled form of a vector outline: polylines of sample points in the
// outline's transformed coordinates, their bounding rectangle, and integer
// tool paths for them at a grid scale. Outlines keep one as a cache.
//
// The plain point path here samples the segments itself. Outlines carved
// along their centerline use a point path of the centerline carving code,
// which installs its maker with setCenterlineMaker; until one is installed
// such outlines get a plain point path.
#include "foundation/math/QelMath.h"
#include "foundation/math/Rect.h"
#include "relief/paths/Path.h"

#include <QList>
#include <QVector>

class Bit;
class SplineData;

class PointPath
{
public:
    typedef QList<QVector<QelMath::Point2d>> Polylines;
    typedef PointPath* (*CenterlineMaker)(const SplineData* outline, Bit* bit);

    explicit PointPath(const SplineData* outline);
    explicit PointPath(const Polylines& polylines);
    PointPath(const PointPath& other);
    PointPath& operator=(const PointPath&) = delete;
    virtual ~PointPath();

    // The tool paths of the polylines at a grid scale (steps per outline
    // unit), shared with the cache; rebuilt only for another scale.
    virtual PathList getPaths(int scale) const;

    QelMath::Rect2d boundingBox() const { return QelMath::Rect2d(m_bounds, 0); }
    const Polylines& polylines() const { return m_polylines; }

    static QelMath::Rect2d boundingBox(const Polylines& polylines);
    // The polylines of an outline: one per run of segments that join end to
    // start within a glyph, sampled every 0.4 units and thinned to points more than 0.1
    // apart, through the outline's transform. Spacers and markers are skipped.
    static Polylines initPoints(const SplineData* outline);
    // Rasterises polylines into nested region labels over rect (row-major,
    // width right − left): 1 outside, 3 inside an outline, 5 in a hole, 7 on
    // an island in the hole, …, the outline pixels the number of the region
    // they face first; a value modulo 4 of 3 lies inside. The caller frees
    // the array with delete[]. Null when reportTouching is set and two
    // polylines touch.
    static unsigned int* genMask(const Polylines& polylines, QelMath::Rect2di rect,
                                 bool reportTouching);

    // The point path of an outline carved along its centerline.
    static PointPath* makeCenterline(const SplineData* outline, Bit* bit);
    static void setCenterlineMaker(CenterlineMaker maker);

private:
    mutable PathList m_paths;
    QelMath::Rect2d m_bounds;
    Polylines m_polylines;
    mutable bool m_stale = true;
    mutable int m_scale = 1;
};
