// The free-form entities: ellipses, Bezier splines and the splines a
// drawing gives by knots and control points.
#include "dxf/entity/DXFEntity.h"
#include "dxf/entity/DXFEntityUtil.h"

#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/math/BezierUtil.h"

#include <QTextStream>
#include <QtDebug>

#include <dxflib/dl_entities.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace dxf {

using namespace entityutil;

// --- DXFEllipse --------------------------------------------------------------

DXFEllipse::DXFEllipse() : DXFEntity(E_DXF_ENTITY_TYPE_ELLIPSE) {}

// Ellipse angles arrive in radians, hence true here, where the circular arc's constructor passes
// false for degrees. Both go through the range's set() rather than into its fields, so that the
// pair is brought into the form the range keeps.
DXFEllipse::DXFEllipse(const DL_EllipseData& d, DXFSpanRounding rounding)
    : DXFEntity(E_DXF_ENTITY_TYPE_ELLIPSE), _centerPoint(d.cx, d.cy), _centerPointZ(d.cz),
      _majorAxisEndPoint(d.mx, d.my), _majorAxisEndPointZ(d.mz), _ratio(d.ratio)
{
    _angles.set(d.angle1, d.angle2, true, rounding);
}

// The checks do not stop at the first fault: addError() records a code and marks the entity
// invalid, so one ellipse can carry several codes at once.
void DXFEllipse::validateEntityData()
{
    // The whole curve must lie within the limit: with a ratio above 1 the
    // minor axis is the longer one. The ratio is no length: a thin ellipse
    // may have a large one and a small extent.
    if (!inRange({_centerPoint.x, _centerPoint.y, _centerPointZ, _majorAxisEndPoint.x, _majorAxisEndPoint.y,
                  _majorAxisEndPointZ, _angles._startAngle, _angles._endAngle})
        || !std::isfinite(_ratio) || !inRange(getBoundingBox()))
        addError(DXF_ERROR_OUT_OF_RANGE);
    // A major axis without length gives no direction for the rotation angle, and scale() and hit()
    // divide by its length. X and Y are compared with a tolerance, Z exactly, so a difference in Z
    // alone is enough to escape this code.
    if (within(_centerPoint.x, _majorAxisEndPoint.x, 1e-6) && within(_centerPoint.y, _majorAxisEndPoint.y, 1e-6)
        && _centerPointZ == _majorAxisEndPointZ)
        addError(13);
    // With a ratio of 0 the minor half-axis b = ratio * a is 0 as well, and the ellipse falls flat
    // onto its major axis.
    if (_ratio == 0.0)
        addError(14);
    if (_angles.range() == 0.0)
        addError(15);
}

void DXFEllipse::_dump(QTextStream* out) const
{
    dumpHead(out, "DXFEllipse: ", "ELLIPSE");
    *out << "\t_centerPoint.x() = " << _centerPoint.x << "\n\t_centerPoint.y() = " << _centerPoint.y
         << "\n\t_centerPointZ = " << _centerPointZ << "\n\t_majorAxisEndPoint.x() = " << _majorAxisEndPoint.x
         << "\n\t_majorAxisEndPoint.y() = " << _majorAxisEndPoint.y
         << "\n\t_majorAxisEndPointZ = " << _majorAxisEndPointZ << "\n\t_ratio = " << _ratio << "\n\t_angles = ["
         << _angles._startAngle << ", " << _angles._endAngle << "]\n";
    dumpBox(out);
}

// The direction is taken from the axis end towards the centre: centre (0, 0) and end (1, 0) give
// pi, not 0. An ellipse looks the same after half a turn, so getBoundingBox() is not affected, but
// code that needs the direction of the axis end itself must compute it the other way round, as
// hit() does.
double DXFEllipse::getRotationAngleInRadians() const
{
    return std::atan2(_centerPoint.y - _majorAxisEndPoint.y, _centerPoint.x - _majorAxisEndPoint.x);
}

// An exact comparison of the Y values alone. An axis from (0, 0) to (-5, 0) counts as not rotated,
// just like one to (5, 0).
bool DXFEllipse::isRotated() const { return _majorAxisEndPoint.y != _centerPoint.y; }

DoubleRect DXFEllipse::getBoundingBox() const
{
    // The whole ellipse's extremes: with the axes a and b turned by phi the
    // half-width is sqrt((a cos phi)^2 + (b sin phi)^2), the half-height
    // sqrt((a sin phi)^2 + (b cos phi)^2); finite for every finite ellipse,
    // a collapsed one included.
    const double phi = getRotationAngleInRadians();
    const double a = _centerPoint.distanceTo(_majorAxisEndPoint);
    const double b = _ratio * a;
    const double c = std::cos(phi), s = std::sin(phi);
    // Turned by a quarter, a = 2 and b = 1 give hx = 1 and hy = 2. hypot() takes the root of the
    // sum of squares without the squares overflowing on the way, and the signs of its arguments do
    // not matter.
    const double hx = std::hypot(a * c, b * s), hy = std::hypot(a * s, b * c);
    DoubleRect box;
    box._left = _centerPoint.x - hx;
    box._right = _centerPoint.x + hx;
    box._top = _centerPoint.y - hy;
    box._bottom = _centerPoint.y + hy;
    return box;
}

void DXFEllipse::flipY()
{
    _centerPoint.y = -_centerPoint.y;
    _majorAxisEndPoint.y = -_majorAxisEndPoint.y;
}

void DXFEllipse::rotate(const DoublePoint& centre, double angle)
{
    _centerPoint.rotate(centre, angle);
    _majorAxisEndPoint.rotate(centre, angle);
    _angles.rotate(angle);
}

void DXFEllipse::flip(double value, DoublePoint::Axis axis)
{
    _centerPoint.flip(value, axis);
    _majorAxisEndPoint.flip(value, axis);
    _angles.flip(axis);
}

void DXFEllipse::scale(double sx, double sy)
{
    // c and m are references to the members, not copies, so q must be computed before the members
    // are scaled. q is the end of the minor axis: the major axis turned by a quarter and
    // multiplied by the ratio.
    const DoublePoint& c = _centerPoint;
    const DoublePoint& m = _majorAxisEndPoint;
    DoublePoint q(c.x + _ratio * (m.y - c.y), c.y + _ratio * (c.x - m.x));
    _centerPoint.scale(sx, sy);
    _majorAxisEndPoint.scale(sx, sy);
    q.scale(sx, sy);
    // The new ratio is the scaled minor half-axis over the scaled major one. With centre (0, 0),
    // end (2, 0) and ratio 0.5, q is (0, -1); factors 1 and 3 move it to (0, -3), the major
    // half-axis stays 2 and the ratio becomes 1.5. A ratio above 1 is therefore a normal result,
    // and the axes are not exchanged.
    _ratio = q.distanceTo(_centerPoint) / _majorAxisEndPoint.distanceTo(_centerPoint);
}

void DXFEllipse::translate(double dx, double dy)
{
    _centerPoint.x += dx;
    _centerPoint.y += dy;
    _majorAxisEndPoint.x += dx;
    _majorAxisEndPoint.y += dy;
}

// The distance is measured along the ray from the centre through p: the difference between p's
// distance from the centre and the radius of the ellipse in that direction. It equals the shortest
// distance on the axes and approximates it elsewhere.
bool DXFEllipse::hit(DoublePoint p, double* distance, double tolerance) const
{
    if (!distance)
        return false;
    const double cx = _centerPoint.x, cy = _centerPoint.y;
    // Adding half a turn to a negative angle changes nothing in the result, since only the square
    // of cos(theta - phi) is used below.
    double phi = std::atan2(_majorAxisEndPoint.y - cy, _majorAxisEndPoint.x - cx);
    if (phi < 0)
        phi += M_PI;
    const double A = _centerPoint.distanceTo(_majorAxisEndPoint);
    const double B = _ratio * A;
    const double e2 = 1 - B * B / (A * A);
    const double theta = std::atan2(p.y - cy, p.x - cx);
    const double c = std::cos(theta - phi);
    // The polar form of an ellipse about its centre. For A = 2 and B = 1, e2 is 0.75: along the
    // major axis c is 1 and r is sqrt(1 / 0.25) = 2, across it c is 0 and r is 1. A ratio above 1
    // makes e2 negative, and the formula still holds.
    const double r = std::sqrt(B * B / (1 - e2 * c * c));
    *distance = std::fabs(p.distanceTo(_centerPoint) - r);
    return *distance < tolerance;
}

bool DXFEllipse::save(Fio* f) const
{
    bool written = false;
    // The base writes the head of the record. It sets written when the stream already holds this
    // object; the tag then stands for the whole entity and no fields may follow.
    if (!DXFEntity::save(f, Magic::DXFEllipse, 1, &written))
        return false;
    if (written)
        return true;
    return f->writeMagic(Magic::DXFEllipse, 1)
        && writeReals(f, {_centerPoint.x, _centerPoint.y, _centerPointZ, _majorAxisEndPoint.x, _majorAxisEndPoint.y,
                          _majorAxisEndPointZ, _ratio, _angles._startAngle, _angles.recordEnd()});
}

bool DXFEllipse::load(Fio* f)
{
    // The angles are read into locals because they have to pass through set() as a pair. The order
    // of the reals must stay that of save().
    double start = 0, end = 0;
    if (!loadHead(f, Magic::DXFEllipse, 1)
        || !readReals(f, {&_centerPoint.x, &_centerPoint.y, &_centerPointZ, &_majorAxisEndPoint.x,
                          &_majorAxisEndPoint.y, &_majorAxisEndPointZ, &_ratio, &start, &end}))
        return false;
    _angles.set(start, end, true, DXFArcRange::recordRounding(start, end));
    return true;
}

// --- DXFBezierSpline ---------------------------------------------------------

DXFBezierSpline::DXFBezierSpline() : DXFEntity(E_DXF_ENTITY_TYPE_BEZIER_SPLINE) {}

// Pieces made from a knot spline are checked by DXFSpline::validateEntityData(), which tests their
// points directly. A call here only warns and leaves the entity as valid as it was.
void DXFBezierSpline::validateEntityData() { qWarning("DXFBezierSpline::validateEntityData() should never be called."); }

void DXFBezierSpline::_dump(QTextStream* out) const
{
    dumpHead(out, "DXFBezierSpline: ", "SPLINE");
    *out << "\t_controlPointList:\n";
    for (int i = 0; i < 4; ++i)
        *out << "\t\t_cpts[" << i << "] = (" << _cpts[i].x << ", " << _cpts[i].y << ")\n";
    dumpBox(out);
}

DoubleRect DXFBezierSpline::getBoundingBox() const
{
    DoubleRect box;
    QelMath::cubicBounds(_cpts, &box._left, &box._top, &box._right, &box._bottom);
    return box;
}

// Only a warning: the points stay where they are. DXFSpline::flipY() does the flipping on the
// control points of the knot spline.
void DXFBezierSpline::flipY() { qWarning("DXFBezierSpline::flipY() should never be called."); }

// A Bezier curve follows its control points under rotation, mirroring, scaling and shifting, so it
// is enough to transform the four points here and in the three methods below.
void DXFBezierSpline::rotate(const DoublePoint& centre, double angle)
{
    for (DoublePoint& p : _cpts)
        p.rotate(centre, angle);
}

void DXFBezierSpline::flip(double value, DoublePoint::Axis axis)
{
    for (DoublePoint& p : _cpts)
        p.flip(value, axis);
}

void DXFBezierSpline::scale(double sx, double sy)
{
    for (DoublePoint& p : _cpts)
        p.scale(sx, sy);
}

void DXFBezierSpline::translate(double dx, double dy)
{
    for (DoublePoint& p : _cpts) {
        p.x += dx;
        p.y += dy;
    }
}

QPair<DoublePoint, DoublePoint> DXFBezierSpline::getEndPoints() const { return {_cpts[0], _cpts[3]}; }

void DXFBezierSpline::setEndPoint(bool start, DoublePoint p) { _cpts[start ? 0 : 3].setPoint(p); }

// Both pairs must be exchanged. Reversing all four points keeps the shape and only turns the
// direction; exchanging the ends alone would give another curve.
void DXFBezierSpline::swapEndPoints()
{
    std::swap(_cpts[0], _cpts[3]);
    std::swap(_cpts[1], _cpts[2]);
}

bool DXFBezierSpline::hit(DoublePoint p, double* distance, double tolerance) const
{
    if (!distance)
        return false;
    // The search starts from the tolerance, so distance receives the tolerance itself on a miss,
    // not the real distance. Only a sample strictly closer counts as a hit.
    double best = tolerance;
    double t = 0.0;
    for (int i = 0; i < 100; ++i, t += 0.01) {
        const DoublePoint q = QelMath::cubicEval(_cpts, t);
        best = std::min(best, q.distanceTo(p));
    }
    *distance = best;
    return best < tolerance;
}

// Intersects the curve with the line through each edge of the rectangle and keeps the smallest
// parameter whose point lies on the rectangle. On false, t is left untouched.
bool DXFBezierSpline::findFirstIntersection(DoubleRect rect, double* t) const
{
    bool found = false;
    double best = 0.0;
    const struct
    {
        int axis;
        double value;
    } edges[4] = {{1, rect._top}, {1, rect._bottom}, {0, rect._left}, {0, rect._right}};
    for (const auto& edge : edges) {
        double roots[3];
        if (!QelMath::cubicAxisRoots(edge.axis, edge.value, _cpts, roots))
            continue;
        for (double u : roots) {
            // Parameter 0 is the start of the curve. After a split the start lies on an edge, and
            // taking it again would cut off an empty piece without getting any further.
            if (u == 0.0)
                continue;
            const DoublePoint q = QelMath::cubicEval(_cpts, u);
            // The point is computed from a root and may miss the edge it belongs to by a rounding
            // error; the margin of 1e-6 keeps such a crossing.
            if (rect._left - 1e-6 <= q.x && q.x <= rect._right + 1e-6 && rect._top - 1e-6 <= q.y
                && q.y <= rect._bottom + 1e-6 && (!found || u < best)) {
                best = u;
                found = true;
            }
        }
    }
    if (found)
        *t = best;
    return found;
}

// Cuts off the part up to the first crossing and returns it; this object keeps the rest. Called
// repeatedly, it hands out the curve piece by piece until the rest has both ends in one place and
// nullptr ends the loop. The caller owns the pieces.
DXFEntity* DXFBezierSpline::split(DoubleRect rect)
{
    if (std::fabs(_cpts[0].x - _cpts[3].x) <= BEZIER_DELTA && std::fabs(_cpts[0].y - _cpts[3].y) <= BEZIER_DELTA)
        return nullptr;
    auto* piece = new DXFBezierSpline(*this);
    double t = 0.0;
    if (findFirstIntersection(rect, &t)) {
        // The points are copied first because _cpts is also one of the two outputs of
        // cubicSplit().
        const DoublePoint whole[4] = {_cpts[0], _cpts[1], _cpts[2], _cpts[3]};
        QelMath::cubicSplit(whole, t, piece->_cpts, _cpts);
    } else {
        // Nothing crosses, so the piece is the whole remaining curve. Moving the start onto the
        // end makes the next call return nullptr; the inner control points may stay, as only the
        // ends are tested.
        _cpts[0].setPoint(_cpts[3]);
    }
    return piece;
}

bool DXFBezierSpline::save(Fio* f) const
{
    bool written = false;
    if (!DXFEntity::save(f, Magic::DXFBezierSpline, 1, &written))
        return false;
    if (written)
        return true;
    if (!f->writeMagic(Magic::DXFBezierSpline, 1))
        return false;
    for (const DoublePoint& p : _cpts)
        if (!writeReals(f, {p.x, p.y}))
            return false;
    return true;
}

bool DXFBezierSpline::load(Fio* f)
{
    if (!loadHead(f, Magic::DXFBezierSpline, 1))
        return false;
    for (DoublePoint& p : _cpts)
        if (!readReals(f, {&p.x, &p.y}))
            return false;
    return true;
}

// --- DXFSpline ---------------------------------------------------------------

void DXFSpline::DXFControlPoint::_dump(QTextStream* out) const
{
    *out << "(" << _point.x << ", " << _point.y << ", " << _z << ")";
}

bool DXFSpline::DXFControlPoint::save(Fio* f) const
{
    return f->writeMagic(Magic::DXFControlPoint, 1) && writeReals(f, {_point.x, _point.y, _z});
}

// Returns a new control point that the caller owns, or nullptr when the magic or a number cannot
// be read; a half-read point is freed on the way out.
DXFSpline::DXFControlPoint* DXFSpline::DXFControlPoint::load(Fio* f)
{
    if (!f->readVerifyMagic(Magic::DXFControlPoint, 1))
        return nullptr;
    auto p = std::make_unique<DXFControlPoint>();
    if (!readReals(f, {&p->_point.x, &p->_point.y, &p->_z}))
        return nullptr;
    return p.release();
}

DXFSpline::DXFSpline() : DXFEntity(E_DXF_ENTITY_TYPE_SPLINE) {}

// Takes over only the degree, the flags and the announced counts. Knots and control points are
// added later, and validateEntityData() compares the lists with these counts.
DXFSpline::DXFSpline(const DL_SplineData& d)
    : DXFEntity(E_DXF_ENTITY_TYPE_SPLINE), _degree(int(d.degree)), _flags(d.flags), _numKnots(int(d.nKnots)),
      _numControlPoints(int(d.nControl))
{
}

// Each control point brings its weight, so both lists grow together and share their indices.
void DXFSpline::addControlPoint(const DL_ControlPointData& d)
{
    _controlPointList.append(DXFControlPoint(d.x, d.y, d.z));
    _weightList.append(d.w);
}

// Weights that are all exactly 1 have no effect on the curve, so such a spline is not rational.
// Neither is one with an empty weight list.
bool DXFSpline::isRational() const
{
    for (double w : _weightList)
        if (w != 1.0)
            return true;
    return false;
}

// This check also changes data: knots that fall back by no more than the precision of the text are
// set to the knot before them, and the trial conversion at the end works with the corrected list.
void DXFSpline::validateEntityData()
{
    if (_degree < 1 || _degree > 3)
        addError(DXF_ERROR_SPLINE_DEGREE);
    bool finite = true;
    for (const DXFControlPoint& p : _controlPointList)
        finite = finite && inRange({p._point.x, p._point.y, p._z});
    // Knots are parameters, not places: any finite values (chord-length
    // knots of a long spline pass the coordinate limit); their order is
    // checked below.
    for (double k : _knotValueList)
        finite = finite && std::isfinite(k);
    for (double w : _weightList)
        finite = finite && std::isfinite(w) && w > 0 && w <= DXF_COORDINATE_LIMIT;
    if (!finite)
        addError(DXF_ERROR_OUT_OF_RANGE);
    if (_controlPointList.size() != _numControlPoints)
        addError(2);
    // Computed in 64 bits, since adding 1 to the largest int would overflow. A cubic needs at
    // least 4 control points.
    if (qint64(_numControlPoints) < qint64(_degree) + 1)
        addError(3);
    if (_knotValueList.size() != _numKnots)
        addError(4);
    // The usual relation of a knot vector: a cubic with 5 control points has 5 + 3 + 1 = 9 knots.
    if (qint64(_numKnots) != qint64(_numControlPoints) + _degree + 1)
        addError(5);
    // Each fault of the knots is told once, however many knots show it.
    int multiplicity = 1;
    bool descending = false, tooMany = false;
    for (int i = 0; i < _knotValueList.size(); ++i) {
        double k = _knotValueList.at(i);
        // The first knot is compared with itself, so it can be neither descending nor a
        // repetition.
        const double before = i > 0 ? _knotValueList.at(i - 1) : k;
        // A knot below the one before by no more than the text carries is
        // that knot written another way: it is the same knot.
        if (k < before && before - k <= textPrecision * std::max(std::fabs(k), std::fabs(before)))
            _knotValueList[i] = k = before;
        descending = descending || k < before;
        // Knots of exactly 0 or 1 are not counted as repetitions. At any other value a cubic may
        // have 4 equal knots in a row; the fifth sets tooMany. Since a corrected knot was written
        // back, it counts as equal here.
        if (i == 0 || k == 0.0 || k == 1.0 || k != before)
            multiplicity = 1;
        else
            ++multiplicity;
        tooMany = tooMany || qint64(multiplicity) > qint64(_degree) + 1;
    }
    if (descending)
        addError(6);
    if (tooMany)
        addError(7);
    // A spline that passed every check still needs a curve: knots that give
    // it no span of positive length have none, and one that cannot be made
    // into pieces would import as nothing.
    // Pieces of a spline whose control points are in range lie within
    // them; any that does not (knots too far apart for their differences
    // to be numbers) is no curve either.
    if (_valid) {
        // The conversion only runs on a spline without errors, whose counts and knot order have
        // been checked above. The pieces belong to this function and are deleted after the test.
        const QList<DXFBezierSpline*> pieces = convertToBeziers();
        bool inside = !pieces.isEmpty();
        for (const DXFBezierSpline* b : pieces)
            for (const DoublePoint& p : b->_cpts)
                inside = inside && inRange({p.x, p.y});
        if (!inside)
            addError(DXF_ERROR_SPLINE_CURVE);
        qDeleteAll(pieces);
    }
}

void DXFSpline::_dump(QTextStream* out) const
{
    dumpHead(out, "DXFSpline: ", "SPLINE");
    *out << "\t_degree = " << _degree << "\n\t_flags = 0x" << QString::number(_flags, 16) << "\n"
         << DXFEntityStrings::s_rInstance().getSplineFlagStr(_flags) << "\n\t_controlPointList:\n"
         << "\t\t#control points in _controlPointList = " << _controlPointList.size() << "\n";
    for (int i = 0; i < _controlPointList.size(); ++i) {
        *out << "\t\t_controlPointList[" << i << "] = ";
        _controlPointList.at(i)._dump(out);
        *out << "\n";
    }
    *out << "\t_knotValueList:\n\t\t#knots in _knotValueList = " << _knotValueList.size() << "\n";
    for (int i = 0; i < _knotValueList.size(); ++i)
        *out << "\t\t_knotValueList[" << i << "] = " << _knotValueList.at(i) << "\n";
    dumpBox(out);
}

// The box of the control points, which encloses the curve but may be larger: a quadratic with
// points (0, 0), (1, 2) and (2, 0) gets a box of height 2, though the curve rises only to 1.
DoubleRect DXFSpline::getBoundingBox() const
{
    if (_controlPointList.isEmpty())
        return DoubleRect();
    DoubleRect box = _controlPointList.first().getBoundingBox();
    for (const DXFControlPoint& p : _controlPointList)
        box.unionRect(p._point);
    return box;
}

// Knots and weights do not depend on position, so flipping or shifting the control points is
// enough to flip or shift the curve.
void DXFSpline::flipY()
{
    for (DXFControlPoint& p : _controlPointList)
        p.flipY();
}

// These three end the program through qFatal(), while the end point methods further down only warn
// and go on.
void DXFSpline::rotate(const DoublePoint&, double) { qFatal("DXFSpline::rotate() Should not be called."); }
void DXFSpline::flip(double, DoublePoint::Axis) { qFatal("DXFSpline::flip() Should not be called."); }
void DXFSpline::scale(double, double) { qFatal("DXFSpline::scale() Should not be called."); }

void DXFSpline::translate(double dx, double dy)
{
    for (DXFControlPoint& p : _controlPointList)
        p.translate(dx, dy);
}

QPair<DoublePoint, DoublePoint> DXFSpline::getEndPoints() const
{
    qWarning("DXFSpline::getEndPoint() should never be called.");
    return {DoublePoint(), DoublePoint()};
}

void DXFSpline::setEndPoint(bool, DoublePoint) { qWarning("DXFSpline::setEndPoint() should never be called."); }
void DXFSpline::swapEndPoints() { qWarning("DXFSpline::swapEndPoints() should never be called."); }

bool DXFSpline::save(Fio* f) const
{
    bool written = false;
    if (!DXFEntity::save(f, Magic::DXFSpline, 1, &written))
        return false;
    if (written)
        return true;
    if (!f->writeMagic(Magic::DXFSpline, 1) || !f->writeInt(_degree) || !f->writeInt(_flags)
        || !f->writeInt(_numKnots) || !f->writeInt(_numControlPoints))
        return false;
    // A spline that failed validation may hold other counts than it
    // announces; the record keeps the announced ones and pads with zeros.
    for (int i = 0; i < _numKnots; ++i)
        if (!f->writeFloat(i < _knotValueList.size() ? _knotValueList.at(i) : 0.0))
            return false;
    for (int i = 0; i < _numControlPoints; ++i)
        if (!(i < _controlPointList.size() ? _controlPointList.at(i) : DXFControlPoint()).save(f))
            return false;
    return true;
}

// Knots and control points are appended, so the object must be a fresh one with empty lists, as
// DXFEntityLoader::load() provides.
bool DXFSpline::load(Fio* f)
{
    if (!loadHead(f, Magic::DXFSpline, 1) || !f->readInt(_degree) || !f->readInt(_flags)
        || !f->readInt(_numKnots) || !f->readInt(_numControlPoints))
        return false;
    // Each real takes at least its two length bytes, each control point
    // record more: counts beyond what is left cannot be real.
    if (!f->checkCount(_numKnots, 2) || !f->checkCount(_numControlPoints, 2))
        return false;
    for (int i = 0; i < _numKnots; ++i) {
        double k = 0;
        if (!f->readFloat(k))
            return false;
        _knotValueList.append(k);
    }
    for (int i = 0; i < _numControlPoints; ++i) {
        std::unique_ptr<DXFControlPoint> p(DXFControlPoint::load(f));
        if (!p)
            return false;
        // The list stores a copy; the loaded point itself is freed when p goes out of scope.
        _controlPointList.append(*p);
    }
    return true;
}

} // namespace dxf
