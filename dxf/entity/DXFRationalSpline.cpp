// A rational spline as cubic Bezier pieces. The curve engine's splines
// carry no weights, so each span of the rational curve is followed by
// cubics that match its ends and end tangents, halved until every piece
// lies within the Bezier tolerance of the curve.
#include "dxf/entity/DXFRationalSpline.h"

#include <cmath>

namespace dxf {

namespace {

// A control point in homogeneous form: x and y times the weight, and the weight.
struct Homogeneous
{
    double x = 0, y = 0, w = 0;
};

class RationalCurve
{
public:
    RationalCurve(const DXFSpline& s) : _p(s._degree), _knots(s._knotValueList)
    {
        for (int i = 0; i < s._controlPointList.size(); ++i) {
            const double w = s._weightList.value(i, 1.0);
            const DoublePoint& c = s._controlPointList.at(i)._point;
            _points.append({c.x * w, c.y * w, w});
        }
        for (int i = 0; i + 1 < _points.size(); ++i) {
            const double span = _knots.at(i + _p + 1) - _knots.at(i + 1);
            const double f = span > 0 ? _p / span : 0.0;
            _derivative.append({f * (_points.at(i + 1).x - _points.at(i).x), f * (_points.at(i + 1).y - _points.at(i).y),
                                f * (_points.at(i + 1).w - _points.at(i).w)});
        }
    }

    int degree() const { return _p; }
    double knot(int i) const { return _knots.at(i); }
    int numPoints() const { return int(_points.size()); }

    // The point and the first derivative at u, evaluated in span k
    // (knot(k) <= u <= knot(k + 1)), so that a span's end is its own.
    bool at(int k, double u, DoublePoint* point, DoublePoint* tangent) const
    {
        const Homogeneous a = deBoor(_points, _knots, 0, _p, k, u);
        const Homogeneous d = _p > 0 ? deBoor(_derivative, _knots, 1, _p - 1, k - 1, u) : Homogeneous();
        if (!(a.w > 0))
            return false;
        point->x = a.x / a.w;
        point->y = a.y / a.w;
        tangent->x = (d.x - d.w * point->x) / a.w;
        tangent->y = (d.y - d.w * point->y) / a.w;
        return std::isfinite(point->x) && std::isfinite(point->y) && std::isfinite(tangent->x)
            && std::isfinite(tangent->y);
    }

private:
    // de Boor's construction on the points of degree p whose knots start at
    // knots[shift], in span k of those knots.
    static Homogeneous deBoor(const QList<Homogeneous>& pts, const QList<double>& knots, int shift, int p, int k,
                              double u)
    {
        QList<Homogeneous> d;
        for (int j = 0; j <= p; ++j)
            d.append(pts.value(j + k - p));
        for (int r = 1; r <= p; ++r)
            for (int j = p; j >= r; --j) {
                const double lo = knots.at(shift + j + k - p), hi = knots.at(shift + j + 1 + k - r);
                const double alpha = hi > lo ? (u - lo) / (hi - lo) : 0.0;
                d[j] = {(1 - alpha) * d[j - 1].x + alpha * d[j].x, (1 - alpha) * d[j - 1].y + alpha * d[j].y,
                        (1 - alpha) * d[j - 1].w + alpha * d[j].w};
            }
        return d.value(p);
    }

    int _p;
    QList<double> _knots;
    QList<Homogeneous> _points;
    QList<Homogeneous> _derivative;
};

constexpr int maxDepth = 10;
// More pieces than this make no drawing of a board; such a spline is refused.
constexpr qsizetype maxPieces = 100000;

// Appends the pieces for u0..u1 of span k; false when the curve cannot be
// evaluated there.
bool fitSpan(const RationalCurve& c, int k, double u0, double u1, int depth, QList<DXFBezierSpline*>* out)
{
    DoublePoint p0, t0, p3, t3;
    if (!c.at(k, u0, &p0, &t0) || !c.at(k, u1, &p3, &t3))
        return false;
    auto bezier = std::make_unique<DXFBezierSpline>();
    const double h = (u1 - u0) / 3;
    bezier->_cpts[0] = p0;
    bezier->_cpts[1] = DoublePoint(p0.x + h * t0.x, p0.y + h * t0.y);
    bezier->_cpts[2] = DoublePoint(p3.x - h * t3.x, p3.y - h * t3.y);
    bezier->_cpts[3] = p3;
    double worst = 0;
    for (int i = 1; i < 8; ++i) {
        const double t = i / 8.0, s = 1 - t;
        DoublePoint q, unused;
        if (!c.at(k, u0 + t * (u1 - u0), &q, &unused))
            return false;
        const double w[4] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
        double x = 0, y = 0;
        for (int j = 0; j < 4; ++j) {
            x += w[j] * bezier->_cpts[j].x;
            y += w[j] * bezier->_cpts[j].y;
        }
        worst = std::max(worst, std::hypot(x - q.x, y - q.y));
    }
    if (worst <= DXFBezierSpline::BEZIER_DELTA || depth >= maxDepth) {
        out->append(bezier.release());
        return out->size() <= maxPieces;
    }
    const double mid = (u0 + u1) / 2;
    return fitSpan(c, k, u0, mid, depth + 1, out) && fitSpan(c, k, mid, u1, depth + 1, out);
}

} // namespace

QList<DXFBezierSpline*> rationalToBeziers(const DXFSpline& spline)
{
    QList<DXFBezierSpline*> pieces;
    const int p = spline._degree;
    const qsizetype n = spline._controlPointList.size();
    if (p < 1 || n <= p || spline._knotValueList.size() != n + p + 1)
        return pieces;
    const RationalCurve curve(spline);
    // The curve runs over knots p to n; each span of positive length is
    // followed on its own, as the curve may bend sharply at a knot.
    bool ok = true;
    for (int k = p; ok && k < n; ++k)
        if (curve.knot(k + 1) > curve.knot(k))
            ok = fitSpan(curve, k, curve.knot(k), curve.knot(k + 1), 0, &pieces);
    if (!ok) {
        qDeleteAll(pieces);
        pieces.clear();
    }
    return pieces;
}

} // namespace dxf
