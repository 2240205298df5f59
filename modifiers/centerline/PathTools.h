#pragma once
// V-carving along centrelines: the chains of one group of outlines
// (Voronoi chains, z the stroke's half width) become the 3D chains a V-bit
// follows (z a cutting depth), which are then ordered into integer tool
// paths with as few lifts as possible.
//
// Shaping drops pieces that do not run along the stroke's middle, splits
// chains where the stroke grows wider than the bit, joins chains whose ends
// nearly meet, turns half widths into depths through the bit's tip profile,
// replaces wide parts by two full-depth passes along the stroke's edges
// with rounded free ends, and carves a dot (a circular outline) as a
// special case. Ordering links the chains at shared ends, walks through
// them, and at a dead end retraces carved chains at a hover depth back to
// the nearest branch with chains left, instead of lifting.
//
// Lengths are outline units (128 per inch). A bit whose tip gives no depth
// for a width throws Voronoi::Error: no paths rather than negative depths.
#include "foundation/math/QelMath.h"
#include "modifiers/voronoi/SegmentChain.h"
#include "relief/paths/Path.h"

#include <QList>
#include <map>

class Bit;

class PathTools
{
public:
    // The hover depth of retraces and the smallest depth a move puts.
    static constexpr double HOVER_Z = 0.5;

    // The tool paths of one group's chains (taken over) at a grid scale.
    // last: the tool position before (in) and after (out).
    static PathList genPaths(Voronoi::ChainList chains, int scale, Bit* bit, QelMath::Point3d* last);

    // ---- shaping ----

    // Copies of the chains without pieces whose two sites subtend less than
    // 5° (half angle) at the piece's middle, split where z crosses r.
    static Voronoi::ChainList divideAtRadius(const Voronoi::ChainList& chains, double r);
    // Whether the chains come from a circular outline: every site lies
    // within 1 of one distance from the deepest point.
    static bool isCircle(const Voronoi::ChainList& chains);
    // One chain for a circular outline: a full-depth circle inside a wide
    // dot, a single short cut in a narrow one.
    static Voronoi::ChainList genCircle(const Voronoi::ChainList& chains, Bit* bit);
    // The chains with nearly meeting ends joined; marks the input chains it
    // used, and flags result chains that are short and stand alone.
    static Voronoi::ChainList connectNearbyEndpoints(const Voronoi::ChainList& chains);
    // The endpoint search: 1 take the candidate at distance b (best so far
    // a), 0 ignore it, −1 stop (too close to call). Distances in units of s.
    static int connectionTest(double a, double b, double s);
    // How many chain ends lie at each exact (x, y).
    typedef std::map<QelMath::Point2d, unsigned int> Valence;
    static Valence countEndpoints(const Voronoi::ChainList& chains);
    // Cutting depths: the centreline at V depth where the stroke is narrower
    // than the bit, two full-depth edge passes where it is wider.
    static Voronoi::ChainList addPathDepth(const Voronoi::ChainList& chains, const Valence& valence, Bit* bit);
    // The shorter arc around c from a to b, at a's z.
    static std::unique_ptr<Voronoi::SegmentChain> genArc(const QelMath::Point3d& c, const QelMath::Point3d& a,
                                                         const QelMath::Point3d& b);

    // The bit's radius and its depth there (its full depth), in outline units.
    static double bitRadius(Bit* bit);
    // The depth at which the bit cuts a stroke of half width z.
    static double depthAt(Bit* bit, double z);

    // ---- ordering and output ----

    // A place where chain ends meet.
    class EndPoint
    {
    public:
        explicit EndPoint(const QelMath::Point3d& p) : point(p) {}
        void addChain(Voronoi::SegmentChain* chain);
        void useChain(Voronoi::SegmentChain* chain);

        QelMath::Point3d point;
        bool freeEnd = true; // only one chain ends here
        QList<Voronoi::SegmentChain*> pending;
        QList<Voronoi::SegmentChain*> carved;
    };
    struct Ends
    {
        EndPoint* start = nullptr;
        EndPoint* end = nullptr;
    };
    typedef std::map<Voronoi::SegmentChain*, Ends> EndMap;

    // The chains as tool paths; their first and last points may be snapped
    // onto shared ends.
    static PathList outputPaths(const Voronoi::ChainList& chains, int scale, QelMath::Point3d* last);
    // A hover retrace through the endpoints, each pair linked by a carved chain.
    static void pathBackTrack(Path* path, const QList<EndPoint*>& list, const EndMap& ends);
    // A straight move; without exact depths nothing shallower than HOVER_Z.
    static void pathMove(Path* path, const QelMath::Point3d& a, const QelMath::Point3d& b, bool exact);
    // A vertical ramp at the path's last point to depth z.
    static void rampZ(Path* path, double z);
};
