#pragma once
// One curve of the curve engine: a kernel B-spline with its kind, the centre
// of an arc or circle and its bounding box. Curves built here are
// parametrised by arc length, so parameter differences are lengths in cells.
#include "curves/SmPointArray.h"
#include "curves/kernel/IwCurve.h"

#include <QList>

class Fio;
class DrawSink;
class ProgressReporter;
class SmCompositeCurve;

class SmCurve
{
public:
    enum Kind { None = 0, Line = 1, Arc = 2, Circle = 3, Bezier = 4, General = 5, Spiral = 6, Rectangle = 8 };

    SmCurve();
    SmCurve(const SmCurve& other);
    virtual ~SmCurve();
    SmCurve& operator=(const SmCurve& other);

    // A wrapper that reads curve without owning it (pieces handed out by a
    // composite); it must not outlive the curve.
    static SmCurve* borrow(IwCurve* curve);

    // --- construction -------------------------------------------------------
    void setCurve(IwCurve* c);
    IwCurve* getCurve() const { return m_curve; }
    int getKind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    const IwExtent3d* getBox() const { return m_box.get(); }

    // Builders answer whether they made the curve. One that cannot (the
    // kernel refuses the input or cannot meet its tolerance) writes a
    // warning and leaves the wrapper unchanged.
    bool makeLine(double x1, double y1, double z1, double x2, double y2, double z2);
    bool makeArc(double cx, double cy, double cz, double radius, double startAngle, double endAngle,
                 bool reversed);
    bool makeCircle(double cx, double cy, double cz, double radius1, double radius2, double rotation);
    bool makeBezier(double x0, double y0, double z0, double x1, double y1, double z1, double x2, double y2,
                    double z2, double x3, double y3, double z3);
    bool makeSpiral(double cx, double cy, double p1, double p2, double p3);

    // --- queries ------------------------------------------------------------
    double startParam() const;
    double endParam() const;
    double length() const;
    double paramAtLength(double d) const;
    bool evaluatePt(double t, double& x, double& y, double& z) const;
    bool evaluatePt(double t, double& x, double& y) const;
    bool startPt(double& x, double& y, double& z) const;
    bool startPt(double& x, double& y) const;
    bool endPt(double& x, double& y, double& z) const;
    bool endPt(double& x, double& y) const;
    bool midPt(double& x, double& y, double& z) const;
    bool midPt(double& x, double& y) const;
    bool getPointAtDistance(double d, double& x, double& y) const;
    bool getCenter(double& x, double& y, double& z) const;
    bool getCenter(double& x, double& y) const;
    double getParam(unsigned i) const;
    int getNumberOfParams() const { return int(m_params.size()); }
    bool evaluate(QList<double>& out, double step);
    bool isNear(int x, int y, int tolerance) const;
    bool closestPoint(int x, int y, double& t, double& distance) const;
    bool closestPoint(int x, int y, double& distance, int* along, double* px, double* py) const;
    // The box of both ends and a sample every unit of length (extend: folded
    // into the given box). False when the curve is shorter than one unit.
    bool getBoundingBox(double& minX, double& minY, double& maxX, double& maxY, bool extend) const;
    bool getTightBoundingBox(double* minX, double* minY, double* maxX, double* maxY) const;
    bool getTangentBezPoint(double t, bool forward, double distance, double& x, double& y) const;


    // --- height maps from a profile (this curve is the profile) ----------------
    // Maps are row-major doubles, -1.0 empty; writes only raise cells. See
    // curves/generate/ProfileMaps.cpp.
    bool extrude(double* map, SmCurve* region, int x0, int y0, int w, int h, int depth, double angle,
                 ProgressReporter* progress);
    bool extrudeMapHoriz(double* map, int w, int h, double depth, ProgressReporter* progress);
    bool extrudeMapVertical(double* map, int w, int h, double depth, ProgressReporter* progress);
    bool extrudeMapAtAngle(double* map, IwBSplineCurve* baseLine, double H, int x0, int y0, int w, int h,
                           double depth, bool flip, ProgressReporter* progress);
    static bool alignForExtrude(const IwVector3d& dir, const IwVector3d& start, float depth,
                                IwBSplineCurve*& curve);
    bool revolve(double* map, int x0, int y0, int w, int h, int depth, ProgressReporter* progress);
    // Called on a region outline: the base line of an extrusion at angle
    // (degrees) with the width W along it and the height H across it; the
    // caller owns the line. Guides (all four or none) get the two edges, the
    // middle and the base line. Null when the outline has no curve.
    IwBSplineCurve* getOrientedWidthAndHeight(double angle, int& W, int& H, SmCompositeCurve* guide1 = nullptr,
                                              SmCompositeCurve* guide2 = nullptr,
                                              SmCompositeCurve* guide3 = nullptr,
                                              SmCompositeCurve* guide4 = nullptr);
    // Called on a sweep rail: how far a sweep reaches inward and outward
    // inside a w x h face, with the inner and outer boundaries (see
    // curves/generate/BoardDimensions.cpp).
    bool getBoardDimensions(bool corner, int& w, int& h, int& inDist, int& outDist, SmCompositeCurve* inner,
                            SmCompositeCurve* outer, bool& reversed, ProgressReporter* progress = nullptr);
    // Called on a single rail curve: every cell takes the profile height at
    // its distance from the nearest rail point.
    bool sweep(SmCurve* profile, double s, int depth, bool side, double*& map, int& x0, int& y0, int& w, int& h,
               ProgressReporter* progress);

    // --- drawing and files ----------------------------------------------------
    // Hands the tessellated curve to the sink as one named line strip.
    void draw(DrawSink& sink) const;
    bool save(Fio* f) const;
    bool load(Fio* f);
    void writeToFile(const char* path) const;

    // --- editing, conversion and fitting --------------------------------------
    void reverse();
    bool split(double t, SmCurve*& second);
    bool trim(double t1, double t2);
    bool join(SmCurve* other);
    void transform(double fromX, double fromY, double toX, double toY, double scaleX, double scaleY);
    bool intersect(SmCurve* other, QList<double>& mine, QList<double>& theirs);
    bool intersectSelf(QList<double>& mine);
    void getControlPoints(SmPointArray* out) const;
    void getEditPoints(SmPointArray* out) const;
    unsigned getBezierControlPoints(SmControlPointArray* out) const;
    int getBezierControlPoints(double tolerance, long count, SmPointArray* out) const;
    bool tesselate(double tolerance, long count, SmPointArray* out) const;
    double polygonLength() const;
    void create3dPath(double depth, double& walked, double& total, bool quadratic, bool forward);
    bool interpolatePoints(SmPointArray* points);
    bool fitCurveToPoints(SmPointArray* points, bool closed, SmCurve*& out);
    // The same with the end tangents given (any length).
    bool fitCurveToPoints(
        SmPointArray* points, const IwVector3d& startTangent, const IwVector3d& endTangent, SmCurve*& out);
    bool createCurve(SmPointArray points, SmKnotArray knots, unsigned long degree);

    // Largest distance of a fitted curve from the points it was fitted to.
    static constexpr double fitTolerance = 0.5;

private:
    IwBSplineCurve* bspline() const { return m_curve ? m_curve->AsBSpline() : nullptr; }
    IwExtent1d interval() const { return m_curve->GetNaturalInterval(); }
    IwVector3d pointAt(double t) const { return m_curve->PointAt(t); }
    bool pointAtParam(const char* operation, double t, double& x, double& y, double& z) const;
    void updateBox();
    void releaseCurve();
    bool dropPoint(double x, double y, double tolerance, IwSolution& foot) const;
    // Replaces the curve by a Bezier built like makeBezier (false: the
    // wrapper is unchanged).
    bool setBezier(const IwVector3d* p);
    // Whether a builder's kernel call gave a curve (reparametrised by arc
    // length on request); otherwise the warning, and c is freed.
    static bool built(IwStatus status, IwBSplineCurve* c, const char* builder, bool reparametrise);

    IwCurve* m_curve = nullptr;
    bool m_owned = true;
    std::unique_ptr<IwExtent3d> m_box;
    int m_kind = None;
    double m_center[3] = {0.0, 0.0, 0.0};
    QList<double> m_params;
};
