// A drawing spline as cubic Bezier pieces, through the curve engine.
#include "dxf/entity/DXFEntity.h"
#include "dxf/entity/DXFRationalSpline.h"

#include "curves/SmCurve.h"
#include "curves/SmPointArray.h"

#include <algorithm>
#include <vector>

namespace dxf {

namespace {

// A non-rational spline's lists, to be clamped.
struct PlainSpline
{
    int degree = 0;
    std::vector<double> knots;
    std::vector<DXFSpline::DXFControlPoint> points;

    qsizetype multiplicity(double t) const { return std::count(knots.begin(), knots.end(), t); }

    // Inserts the knot t once without changing the curve (Boehm): t lies
    // in span k (knots[k] <= t < knots[k + 1], p <= k), where it already
    // stands s times.
    void insert(double t)
    {
        const int p = degree;
        const qsizetype k = qsizetype(std::upper_bound(knots.begin(), knots.end(), t) - knots.begin()) - 1;
        const qsizetype s = multiplicity(t);
        std::vector<DXFSpline::DXFControlPoint> q(points.size() + 1);
        for (qsizetype i = 0; i < qsizetype(q.size()); ++i) {
            if (i <= k - p) {
                q[size_t(i)] = points[size_t(i)];
            } else if (i > k - s) {
                q[size_t(i)] = points[size_t(i - 1)];
            } else {
                const double a = (t - knots[size_t(i)]) / (knots[size_t(i + p)] - knots[size_t(i)]);
                const DXFSpline::DXFControlPoint& p0 = points[size_t(i - 1)];
                const DXFSpline::DXFControlPoint& p1 = points[size_t(i)];
                q[size_t(i)] = DXFSpline::DXFControlPoint((1 - a) * p0._point.x + a * p1._point.x,
                                                          (1 - a) * p0._point.y + a * p1._point.y,
                                                          (1 - a) * p0._z + a * p1._z);
            }
        }
        knots.insert(knots.begin() + k + 1, t);
        points = std::move(q);
    }

    // The same curve with knots that start and end with degree + 1 equal
    // values (a closed periodic or uniform spline runs between knots p and
    // n only): its ends are stood on by inserting knots, and what lies
    // outside them dropped. False when the knots give the curve no length.
    bool clamp()
    {
        const int p = degree;
        const qsizetype n = qsizetype(points.size());
        if (p < 1 || n <= p || qsizetype(knots.size()) != n + p + 1)
            return false;
        const double a = knots[size_t(p)], b = knots[size_t(n)];
        if (!(a < b))
            return false;
        while (multiplicity(a) < p + 1)
            insert(a);
        const qsizetype front =
            qsizetype(std::upper_bound(knots.begin(), knots.end(), a) - knots.begin()) - 1 - p;
        knots.erase(knots.begin(), knots.begin() + front);
        points.erase(points.begin(), points.begin() + front);
        while (multiplicity(b) < p + 1)
            insert(b);
        const qsizetype last = qsizetype(std::lower_bound(knots.begin(), knots.end(), b) - knots.begin());
        knots.resize(size_t(last + p + 1));
        points.resize(size_t(last));
        return true;
    }
};

} // namespace

QList<DXFBezierSpline*> DXFSpline::convertToBeziers() const
{
    QList<DXFBezierSpline*> pieces;
    // Pieces are handed out four control points at a time, so the curve must
    // be cubic: degrees 1 and 2 are raised to 3. Higher degrees have no exact
    // cubic form and are refused. A rational spline (some weight not 1) is
    // followed by cubics within the Bezier tolerance, span by span; the
    // curve engine takes clamped knots only, so a plain spline's are
    // clamped first. A spline that gives no pieces says nothing itself:
    // its check names it in the import's report.
    if (_degree < 1 || _degree > 3)
        return pieces;
    if (isRational())
        return rationalToBeziers(*this);
    PlainSpline plain{_degree, std::vector<double>(_knotValueList.begin(), _knotValueList.end()),
                      std::vector<DXFControlPoint>(_controlPointList.begin(), _controlPointList.end())};
    if (!plain.clamp())
        return pieces;
    SmControlPointArray points;
    for (const DXFControlPoint& p : plain.points)
        points.addPoint(p._point.x, p._point.y, p._z);
    SmKnotArray knots;
    for (double k : plain.knots)
        knots.addKnot(k);
    SmCurve curve;
    bool made = curve.createCurve(points, knots, (unsigned long)_degree);
    if (made && _degree == 1) {
        IwBSplineCurve* spline = curve.getCurve() ? curve.getCurve()->AsBSpline() : nullptr;
        made = spline && spline->RaiseDegree(3) == IW_SUCCESS;
    }
    if (!made)
        return pieces;
    SmControlPointArray out;
    curve.getBezierControlPoints(&out);
    const unsigned long n = out.getNumberOfPoints();
    if (n % 4 != 0)
        return pieces;
    for (unsigned long i = 0; i < n; i += 4) {
        auto* bezier = new DXFBezierSpline;
        for (int j = 0; j < 4; ++j)
            out.getPoint(long(i) + j, bezier->_cpts[j].x, bezier->_cpts[j].y);
        pieces.append(bezier);
    }
    return pieces;
}

} // namespace dxf
