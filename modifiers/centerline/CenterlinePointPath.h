#pragma once
// The point path of an outline carved along its centreline with a V-bit:
// the same polylines as the plain point path, whose tool paths run, group by
// group (a glyph's loops, say), along the Voronoi centreline of the closed
// outlines, inside them only, at depths the bit's tip gives for the
// stroke's width.
//
// Geometry the engine cannot carve (an internal error of the Voronoi sweep,
// no bit, a bit without a depth for the stroke, an outline larger than any
// board) gives no paths at all: the reason is logged and kept in warning().
#include "modifiers/voronoi/SegmentChain.h"
#include "relief/paths/PointPath.h"

#include <QString>
#include <QVector>

class Bit;
class SplineData;

class CenterlinePointPath : public PointPath
{
public:
    CenterlinePointPath(const SplineData* outline, Bit* bit);
    // One group holding every polyline.
    CenterlinePointPath(const Polylines& polylines, Bit* bit);
    CenterlinePointPath(const CenterlinePointPath& other);
    ~CenterlinePointPath() override;

    // The V-carve paths at a grid scale, shared with the cache; rebuilt only
    // for another scale.
    PathList getPaths(int scale) const override;

    // Why the last getPaths gave no paths; empty when it succeeded.
    QString warning() const { return m_warning; }

    const QVector<int>& groupCounts() const { return m_groupCounts; }
    Bit* bit() const { return m_bit; }

    // How many closed loops lie between the outline's spacers, per group.
    static QVector<int> initGroupCounts(const SplineData* outline);
    // The centreline chains of one group that lie inside its outlines.
    Voronoi::ChainList genCenterlines(const Polylines& group) const;

    // Makes outlines carved along their centreline use this point path.
    static void install();

    // Coordinates beyond this (outline units, some 500 inches) are refused.
    static constexpr double maxCoordinate = 65536;

private:
    QVector<int> m_groupCounts;
    Bit* m_bit;
    mutable PathList m_centerPaths;
    mutable bool m_centerStale = true;
    mutable int m_centerScale = 1;
    mutable QString m_warning;
};
