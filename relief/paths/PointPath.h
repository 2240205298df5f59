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
    // An outline too long to sample whole (a damaged one reaching far off
    // any board) is sampled at its segments' ends past the limit, and
    // *complete (when given) is set false.
    static Polylines initPoints(const SplineData* outline, bool* complete = nullptr);
    // False when the outline was too long to sample whole (see initPoints):
    // its polylines then miss samples and must not be carved.
    bool isComplete() const { return m_complete; }
    // Rasterises polylines into nested region labels over rect (row-major,
    // width right − left): 2 outside (filled from cell 0), 3 inside an
    // outline, 4 in a hole, 5 on an island in the hole, …; a cell holding a
    // sample point takes the label of the first region it touches, 1 when
    // it touches none; 0 is a cell no fill reached. Only the sample points
    // are marked; points outside rect are left out. The caller frees the
    // array with delete[]. Null when reportTouching is set and two
    // polylines touch (their cells are neighbours, diagonals included).
    static unsigned int* genMask(const Polylines& polylines, QelMath::Rect2di rect,
                                 bool reportTouching);
    // Whether a genMask label lies inside the outlines: an outline's inside
    // or an island, never the outside or a hole.
    static bool isInside(unsigned int region);

    // The point path of an outline carved along its centerline.
    static PointPath* makeCenterline(const SplineData* outline, Bit* bit);
    static void setCenterlineMaker(CenterlineMaker maker);

private:
    mutable PathList m_paths;
    QelMath::Rect2d m_bounds;
    Polylines m_polylines;
    bool m_complete = true;
    mutable bool m_stale = true;
    mutable int m_scale = 1;
};
