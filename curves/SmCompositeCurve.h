#pragma once
// An ordered list of B-spline pieces forming one outline. Owns copies of its
// pieces; hands them out wrapped (not owned) and joins them into one curve.
#include "curves/SmCurve.h"
#include "curves/kernel/IwCompositeCurve.h"

class ProgressReporter;

class SmCompositeCurve
{
public:
    SmCompositeCurve();
    SmCompositeCurve(const SmCompositeCurve& other);
    virtual ~SmCompositeCurve();
    SmCompositeCurve& operator=(const SmCompositeCurve& other);

    // Appends a copy of c; null (or a curve that is not a B-spline) is ignored.
    void addCurve(IwCurve* c);
    unsigned getNumberOfCurves() const;
    // A new wrapper reading piece index (not owning it), null when out of range.
    SmCurve* getCurve(unsigned index) const;
    // Widens the given box by every piece (x and y): its ends and a sample
    // every unit of length.
    void updateBoundingBox(double& minX, double& minY, double& maxX, double& maxY) const;
    // Orients the pieces and fills out with kernel composites of their runs
    // between corners and multiple knots. The composites belong to the caller.
    bool buildCompositeCurve(IwTA<IwCompositeCurve*>& out);
    // Orients the pieces and joins them into one curve set into out (a new
    // wrapper when out is null); kind 8 for an axis-aligned rectangle.
    bool join(SmCurve*& out);
    // The outline at distance beside this one, chained into one run of
    // pieces; side picks the side of each piece, sharpCorners the corner
    // style. Copies of the pieces go to out (when given); answers their
    // number (0 for an empty composite).
    int offset(double distance, bool side, bool sharpCorners, SmCompositeCurve* out);


    // Sweeps of a profile along this composite, the rail (see
    // curves/generate/Sweeps.cpp). The map is row-major doubles, -1.0 empty.
    bool sweepOffset(SmCurve* profile, bool corner, double s, int depth, bool side, double*& map, int& x0,
                     int& y0, int& w, int& h, ProgressReporter* progress);
    bool sweepNormal(SmCurve* profile, bool corner, double s, int depth, bool side, double*& map, int& x0,
                     int& y0, int& w, int& h, ProgressReporter* progress);
    // The centre lines of this closed outline, followed from its corners
    // inward by offsets up to maxDistance (see curves/generate/Centerline.cpp):
    // plane curves go to flat, the same lifted to minus their distance from
    // the outline to lifted. Answers the number of curves added to flat.
    int centerline(double maxDistance, SmCompositeCurve* flat, SmCompositeCurve* lifted);
    // The offsets of the rail's composites at distance; answers their count.
    static int sweep(const IwTA<IwCompositeCurve*>& composites, double distance, bool side, bool corner,
                     IwTA<IwBSplineCurve*>& result);

    IwTA<IwBSplineCurve*>& pieces() { return *m_pieces; }

private:
    void clear();
    std::unique_ptr<IwTA<IwBSplineCurve*>> m_pieces;
};

// Orients consecutive pieces end to start, the first piece looking ahead to
// the second, and closes gaps below 1.0 by moving the next piece's start.
void orientPieces(IwTA<IwBSplineCurve*>& pieces);
