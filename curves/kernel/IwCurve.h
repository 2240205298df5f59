#pragma once
// Curves of the kernel. Every curve is a B-spline (IwBSplineCurve), possibly
// rational; IwCurve is the interface the rest of the program holds.
#include "curves/kernel/IwAxis2Placement.h"
#include "curves/kernel/IwBase.h"
#include "curves/kernel/IwBSplineMath.h"

#include <functional>
#include <vector>

class IwBSplineCurve;

// One answer of a curve solve. Kind IW_SO_POINT: an isolated point with a
// parameter on each curve (params[1] unused for one-curve solves).
enum IwSolutionKind { IW_SO_POINT = 1, IW_SO_OVERLAP = 2 };

struct IwSolution
{
    IwSolutionKind kind = IW_SO_POINT;
    double params[2] = {0.0, 0.0};
    IwVector3d point;
    double distance = 0.0;
};

// Point-drop requests: the nearest foot point, or every local minimum.
enum IwPointSolveKind { IW_PS_NEAREST = 3, IW_PS_ALL_MINIMA = 5 };

// Continuity codes of a knot, from the weakest: no continuity (curve ends
// and gaps), positional only (a corner), tangent direction within the
// angle tolerance, first derivative, curvature direction, second derivative.
enum IwContinuity {
    IW_CONT_NONE = 0,
    IW_CONT_C0 = 2,
    IW_CONT_G1 = 3,
    IW_CONT_C1 = 4,
    IW_CONT_G2 = 5,
    IW_CONT_C2 = 6,
};

// The raw record of a curve: n + 1 control points, degree, rational flag,
// dimension, poles (x, y, z) with weights, and the full clamped knot list.
struct IwCurveRecord
{
    long degree = 0;
    bool rational = false;
    long dimension = 3;
    std::vector<IwVector3d> poles;
    std::vector<double> weights; // one per pole when rational
    std::vector<double> knots;   // poles + degree + 1 values
};

class IwCurve
{
public:
    virtual ~IwCurve() = default;

    virtual IwBSplineCurve* AsBSpline() { return nullptr; }
    virtual const IwBSplineCurve* AsBSpline() const { return nullptr; }
    virtual IwCurve* Copy(IwContext& context) const = 0;

    virtual IwExtent1d GetNaturalInterval() const = 0;
    // Point and derivatives up to nDerivs (at most 3) at t; fromLeft takes
    // the limit from below at a knot.
    virtual IwStatus Evaluate(double t, int nDerivs, bool fromLeft, IwVector3d* out) const = 0;
    IwVector3d PointAt(double t) const
    {
        IwVector3d p;
        Evaluate(t, 0, false, &p);
        return p;
    }
};

class IwBSplineCurve : public IwCurve
{
public:
    ~IwBSplineCurve() override = default;

    // --- creation ---------------------------------------------------------
    // Canonical form: degree, poles, optional weights (null: polynomial),
    // multiplicities of the distinct knots and the distinct knots.
    static IwStatus CreateCanonical(IwContext& context, long degree, const IwTA<IwVector3d>& poles,
                                    const IwTA<double>* weights, const IwTA<long>& multiplicities,
                                    const IwTA<double>& knots, IwBSplineCurve*& out);
    // From a raw record, after the record checks; callerTag names the caller
    // in failure reports.
    static IwStatus CreateFromRecord(IwContext& context, const IwCurveRecord& record,
                                     const char* callerTag, IwBSplineCurve*& out);
    static IwStatus CreateLineSegment(IwContext& context, long dimension, const IwVector3d& start,
                                      const IwVector3d& end, IwBSplineCurve*& out);
    // A circular arc on the placement's xy plane from startAngle to endAngle
    // (degrees, counter-clockwise; equal angles give the full circle). The
    // parameter is the arc length from the start. The cubic stays within
    // tolerance of the exact arc (0: a ten-billionth of the radius); the
    // pole count follows the tolerance, and the cost does not depend on
    // where the placement puts the arc.
    static IwStatus CreateCircleSegment(IwContext& context, long dimension,
                                        const IwAxis2Placement& placement, double radius,
                                        double startAngle, double endAngle, IwBSplineCurve*& out,
                                        double tolerance = 0.0);
    // The full ellipse with radius1 along the placement's x axis and radius2
    // along its y axis, starting on the x axis, counter-clockwise, in arc
    // length, within tolerance (0: a ten-billionth of the larger radius).
    static IwStatus CreateEllipse(IwContext& context, long dimension, const IwAxis2Placement& placement,
                                  double radius1, double radius2, IwBSplineCurve*& out,
                                  double tolerance = 0.0);
    // A plane spiral about the origin, scaled by scale: its radius grows
    // evenly from startRadius to endRadius over turns counter-clockwise
    // turns, approximated within tolerance (dimension 2).
    static IwStatus CreateSpiral(IwContext& context, double scale, double startRadius, double endRadius,
                                 double turns, double tolerance, IwBSplineCurve*& out);
    // Interpolation through the points with chord-length parameters; end
    // tangents (directions) are optional. Degree 1 joins the points.
    static IwStatus InterpolatePoints(IwContext& context, const IwTA<IwVector3d>& points, long degree,
                                      const IwVector3d* startTangent, const IwVector3d* endTangent,
                                      IwBSplineCurve*& out);
    // Least-squares cubic with exactly numPoles poles through the first and
    // last point along the given end tangent directions. Fails with
    // IW_ERR_TOLERANCE_NOT_MET when a point stays farther than tolerance.
    static IwStatus ApproximatePoints(IwContext& context, const IwTA<IwVector3d>& points,
                                      long numPoles, const IwVector3d& startTangent,
                                      const IwVector3d& endTangent, double tolerance,
                                      IwBSplineCurve*& out, double* maxError = nullptr);
    // One curve from curves meeting end to start within tolerance (a curve
    // may be used reversed when allowReverse).
    static IwStatus JoinCurves(IwContext& context, const IwTA<IwBSplineCurve*>& curves,
                               double tolerance, bool allowReverse, IwBSplineCurve*& out);
    // The plane normal of planar curves: +z for a counter-clockwise loop.
    static IwStatus GetCommonNormal(const IwTA<IwBSplineCurve*>& curves, IwVector3d& normal);

    IwBSplineCurve* AsBSpline() override { return this; }
    const IwBSplineCurve* AsBSpline() const override { return this; }
    IwBSplineCurve* Copy(IwContext& context) const override;

    // --- queries ----------------------------------------------------------
    IwExtent1d GetNaturalInterval() const override;
    IwStatus Evaluate(double t, int nDerivs, bool fromLeft, IwVector3d* out) const override;
    long GetDegree() const { return m_degree; }
    long GetDimension() const { return m_dimension; }
    bool IsRational() const { return m_rational; }
    bool IsAnalytic() const { return m_analytic; }
    void SetAnalytic(bool a) { m_analytic = a; }
    size_t GetNumberOfControlPoints() const { return m_cp.size(); }
    const std::vector<double>& GetKnots() const { return m_knots; }
    void GetKnotsAndMultiplicities(IwTA<double>& knots, IwTA<long>& multiplicities) const;
    // Cartesian pole and its weight (1 for a polynomial curve).
    IwVector3d GetControlPoint(size_t i, double* weight = nullptr) const;
    void SetControlPoint(size_t i, const IwVector3d& point, double weight = 1.0);
    void GetControlPoints(IwTA<IwVector3d>& out) const;
    void GetRecord(IwCurveRecord& record) const;

    double Length(const IwExtent1d& interval, double accuracy = 8) const;
    // Parameter at arc length d from interval.min (clamped to the interval).
    double ParamAtLength(const IwExtent1d& interval, double d) const;
    // Box of the control polygon (contains the curve).
    IwExtent3d ControlBox() const;
    IwStatus CalculateTightBoundingBox(const IwExtent1d& interval, IwExtent3d& box) const;
    bool IsClosed(double tolerance) const;
    // True when every pole lies within tolerance of the chord.
    bool IsLinear(double tolerance) const;
    // One code per distinct knot (IwContinuity); ends and gaps are
    // IW_CONT_NONE. angleTolerance in degrees.
    void GetKnotContinuities(double angleTolerance, IwTA<double>& knots, IwTA<long>& codes) const;
    long GetBezierSpanCount() const;
    IwStatus CreateBezierSpans(IwContext& context, IwTA<IwBSplineCurve*>& spans) const;
    // Parameters, points and unit tangents of a polyline within tolerance of
    // the curve; angleTolerance (radians, 0 = none) bounds the turn per step;
    // at least minSegments steps.
    IwStatus Tessellate(const IwExtent1d& interval, double tolerance, double angleTolerance,
                        long minSegments, IwTA<double>& params, IwTA<IwVector3d>& points,
                        IwTA<IwVector3d>& tangents) const;

    // --- solving ----------------------------------------------------------
    IwStatus Intersect(const IwExtent1d& myInterval, const IwBSplineCurve& other,
                       const IwExtent1d& otherInterval, double tolerance,
                       IwTA<IwSolution>& solutions) const;
    // Points where the curve crosses itself; params[0] < params[1].
    IwStatus SelfIntersect(const IwExtent1d& interval, double tolerance, IwTA<IwSolution>& solutions) const;
    // Foot points of point on the curve, nearest first. startDistance is the
    // first search radius; the search widens until it finds the curve.
    IwStatus DropPoint(const IwVector3d& point, const IwExtent1d& interval, double tolerance,
                       double startDistance, IwPointSolveKind kind, IwTA<IwSolution>& solutions) const;
    // Parameters where coordinate axis (0 x, 1 y, 2 z) equals value, in order.
    IwStatus SolveCoordinate(int axis, double value, const IwExtent1d& interval, IwTA<double>& params) const;

    // --- editing ----------------------------------------------------------
    // Maps the interval affinely onto [a, b]; the shape does not change.
    void Reparametrize(double a, double b);
    // Makes the interval [0, length] so that parameter steps measure length:
    // afterwards the length from the start to any parameter t differs from t
    // by less than 1e-4 of the curve's length, or the tolerance when that is
    // larger. A polyline, or a curve whose speed is already even (arcs,
    // ellipses, curves reparametrised before), keeps its poles; any other
    // curve is replaced by a cubic in arc length within tolerance of the old
    // shape (0: 1e-7 of its length), corners kept. A caller whose curve is
    // itself an approximation passes a tolerance in proportion to its own.
    IwStatus ReparametrizeWithArcLength(double tolerance = 0.0);
    IwStatus Trim(const IwExtent1d& interval);
    // Cuts at t: this curve keeps [start, t], second receives [t, end].
    IwStatus Split(IwContext& context, double t, IwBSplineCurve*& second);
    void Reverse();
    // p -> placement(scale * p), component-wise scale.
    void Transform(const IwAxis2Placement& placement, const IwVector3d& scale);
    IwStatus RaiseDegree(long newDegree);
    IwStatus InsertKnot(double t, long times = 1);
    // Inserts knots so that no span is longer than distance along the curve.
    IwStatus InsertKnotsByDistance(double distance);
    // Pieces between the knots whose continuity is below the given code.
    IwStatus SubdivideAtDiscontinuities(IwContext& context, long continuity, double angleTolerance,
                                        IwTA<IwBSplineCurve*>& parts) const;
    // Prolongs the curve beyond an end by about length, continuing the end
    // span's polynomial (smooth to every order).
    IwStatus ExtendByLength(bool atEnd, double length);
    // Appends other after this curve's end (other may be reversed when
    // allowReverse); ends must meet within tolerance.
    IwStatus JoinWith(const IwBSplineCurve& other, double tolerance, bool allowReverse);

    // Internal form, for the kernel's own algorithms.
    const std::vector<iwk::Hp>& Hpoles() const { return m_cp; }

private:
    IwBSplineCurve() = default;
    friend class IwCompositeCurve;
    static IwBSplineCurve* make(long degree, std::vector<double> knots, std::vector<iwk::Hp> cp,
                                bool rational, long dimension = 3);
    // The analytic plane curve F(theta), theta0..theta1, with derivative dF,
    // in local coordinates, as a cubic in arc length within tolerance, then
    // placed; size is the curve's extent (for the tolerance floor).
    static IwStatus createAnalytic(IwContext& context, long dimension, const IwAxis2Placement& placement,
                                   const std::function<IwVector3d(double)>& F,
                                   const std::function<IwVector3d(double)>& dF, double theta0, double theta1,
                                   double tolerance, double size, bool uniformSpeed, IwBSplineCurve*& out);
    void updateRational();
    // ExtendByLength at the end of a degree-1 curve.
    IwStatus ExtendPolyline(double length);

    long m_degree = 1;
    long m_dimension = 3;
    bool m_rational = false;
    bool m_analytic = false;
    std::vector<double> m_knots;
    std::vector<iwk::Hp> m_cp;
};
