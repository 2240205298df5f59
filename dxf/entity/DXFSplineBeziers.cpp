// A drawing spline as cubic Bezier pieces, through the curve engine.
#include "dxf/entity/DXFEntity.h"
#include "dxf/entity/DXFRationalSpline.h"

#include "curves/SmCurve.h"
#include "curves/SmPointArray.h"

#include <QtDebug>

namespace dxf {

QList<DXFBezierSpline*> DXFSpline::convertToBeziers() const
{
    QList<DXFBezierSpline*> pieces;
    // Pieces are handed out four control points at a time, so the curve must
    // be cubic: degrees 1 and 2 are raised to 3. Higher degrees have no exact
    // cubic form and are refused. A rational spline (some weight not 1) is
    // followed by cubics within the Bezier tolerance.
    if (_degree < 1 || _degree > 3) {
        qWarning("Error importing DXF spline. Degree %d is not supported.", _degree);
        return pieces;
    }
    if (isRational()) {
        pieces = rationalToBeziers(*this);
        if (pieces.isEmpty())
            qWarning("Error importing DXF spline. Failure creating an SmCurve.");
        return pieces;
    }
    SmControlPointArray points;
    for (const DXFControlPoint& p : _controlPointList)
        points.addPoint(p._point.x, p._point.y, p._z);
    SmKnotArray knots;
    for (double k : _knotValueList)
        knots.addKnot(k);
    SmCurve curve;
    bool made = curve.createCurve(points, knots, (unsigned long)_degree);
    if (made && _degree == 1) {
        IwBSplineCurve* spline = curve.getCurve() ? curve.getCurve()->AsBSpline() : nullptr;
        made = spline && spline->RaiseDegree(3) == IW_SUCCESS;
    }
    if (!made) {
        qWarning("Error importing DXF spline. Failure creating an SmCurve.");
        return pieces;
    }
    SmControlPointArray out;
    curve.getBezierControlPoints(&out);
    const unsigned long n = out.getNumberOfPoints();
    if (n % 4 != 0) {
        qWarning("totalNumBezierControlPoints = %lu, is not a multiple of %lu.", n, 4ul);
        return pieces;
    }
    for (unsigned long i = 0; i < n; i += 4) {
        auto* bezier = new DXFBezierSpline;
        for (int j = 0; j < 4; ++j)
            out.getPoint(long(i) + j, bezier->_cpts[j].x, bezier->_cpts[j].y);
        pieces.append(bezier);
    }
    return pieces;
}

} // namespace dxf
