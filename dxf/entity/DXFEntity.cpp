// Drawing entities: the base, lines, circular arcs and polylines, the lists
// of entities and the loader that tells a record's kind. Ellipses and
// splines are in DXFCurveEntities.cpp.
#include "dxf/entity/DXFEntity.h"
#include "dxf/entity/DXFEntityUtil.h"

#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QtDebug>

#include <dxflib/dl_entities.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace dxf {

using namespace entityutil;

namespace {

constexpr double twoPi = 2 * M_PI;

const char* const rule = "=============================================";

} // namespace

// --- DXFEntity -------------------------------------------------------------

DXFEntity::DXFEntity() : _name(QCoreApplication::translate("DXFEntity", "Uninitialized")) {}

// The type given here steers later casts and checks: copyEntity() chooses the class by it and
// load() compares it with the record. It must therefore match the class being constructed.
DXFEntity::DXFEntity(E_DXF_ENTITY_TYPE type)
    : _dxfEntityType(type), _name(DXFEntityStrings::s_rInstance().getEntityTypeName(type))
{
}

DXFEntity::DXFEntity(const DXFEntity& other) = default;

DXFEntity::~DXFEntity() = default;

// Defaults for kinds that have nothing to do for an operation. They do nothing silently, so a new
// kind that forgets to override one of them stays unchanged without any message.
void DXFEntity::validateEntityData() {}
void DXFEntity::_dump(QTextStream*) const {}
DoubleRect DXFEntity::getBoundingBox() const { return DoubleRect(); }
void DXFEntity::flipY() {}
void DXFEntity::rotate(const DoublePoint&, double) {}
void DXFEntity::flip(double, DoublePoint::Axis) {}
void DXFEntity::scale(double, double) {}
void DXFEntity::translate(double, double) {}
QPair<DoublePoint, DoublePoint> DXFEntity::getEndPoints() const { return {DoublePoint(), DoublePoint()}; }
void DXFEntity::setEndPoint(bool, DoublePoint) {}
void DXFEntity::swapEndPoints() {}

// The distance of 0 does not mean that the point lies on the entity; only the return value tells a
// hit.
bool DXFEntity::hit(DoublePoint, double* distance, double) const
{
    if (distance)
        *distance = 0.0;
    return false;
}

// Unlike the other defaults this one ends the program: a caller repeats split() until it returns
// nullptr, and a kind without its own version cannot be cut.
DXFEntity* DXFEntity::split(DoubleRect)
{
    qFatal("DXFEntity::split() should never be called");
    return nullptr;
}

// Recording an error and marking the entity invalid belong together, since removeInvalidEntities()
// looks only at _valid and not at the list of errors.
void DXFEntity::addError(E_DXF_ERROR code)
{
    _errorList.addError(code);
    _valid = false;
}

// Makes a deep copy that the caller owns. The casts are unchecked and rely on _dxfEntityType
// naming the real class; a type without a case gives nullptr. A polyline comes back here for its
// members through its copy constructor.
DXFEntity* DXFEntity::copyEntity(const DXFEntity* e)
{
    if (!e)
        return nullptr;
    switch (e->_dxfEntityType) {
    case E_DXF_ENTITY_TYPE_LINE: return new DXFLine(*static_cast<const DXFLine*>(e));
    case E_DXF_ENTITY_TYPE_CIRCULAR_ARC: return new DXFCircularArc(*static_cast<const DXFCircularArc*>(e));
    case E_DXF_ENTITY_TYPE_ELLIPSE: return new DXFEllipse(*static_cast<const DXFEllipse*>(e));
    case E_DXF_ENTITY_TYPE_POLYLINE: return new DXFPolyline(*static_cast<const DXFPolyline*>(e));
    case E_DXF_ENTITY_TYPE_SPLINE: return new DXFSpline(*static_cast<const DXFSpline*>(e));
    case E_DXF_ENTITY_TYPE_BEZIER_SPLINE: return new DXFBezierSpline(*static_cast<const DXFBezierSpline*>(e));
    default: return nullptr;
    }
}

bool DXFEntity::save(Fio* f) const
{
    bool written = false;
    return save(f, Magic::DXFEntity, 1, &written);
}

// Writes the common head: the magic of the kind, a tag for this object, then the base fields under
// their own magic. If the stream already holds the object, written is set and nothing follows the
// tag. Otherwise the derived save() goes on with its own magic and fields.
bool DXFEntity::save(Fio* f, unsigned short magic, unsigned short version, bool* written) const
{
    *written = false;
    if (!f->writeMagic(magic, version) || !f->writeTag(magic, this, *written))
        return false;
    if (*written)
        return true;
    return f->writeMagic(Magic::DXFEntity, 1) && f->writeInt(int(_dxfEntityType)) && f->writeString(_name)
        && f->writeInt(int(_reserved)) && f->writeInt(_valid ? 1 : 0);
}

// Reads the base fields only. The magic of the kind and the tag in front of them were already
// consumed by DXFEntityLoader::load(), which needs them to choose the class.
bool DXFEntity::load(Fio* f)
{
    if (!f->readVerifyMagic(Magic::DXFEntity, 1))
        return false;
    // The values go into locals first, so the members keep their old state when a read fails or
    // the type does not match.
    int type = 0, valid = 0;
    unsigned int reserved = 0;
    QString name;
    if (!f->readInt(type) || !f->readString(name) || !f->readInt(reserved) || !f->readInt(valid))
        return false;
    // The class was chosen by the magic, and the type inside the record must agree with it.
    // Otherwise copyEntity() would later cast to the wrong class.
    if (type != int(_dxfEntityType)) {
        f->setError(QString::fromLatin1(badMagic) + QStringLiteral(" (entity type)"));
        return false;
    }
    _name = name;
    _reserved = reserved;
    _valid = valid != 0;
    return true;
}

// The counterpart of the protected save(): the base fields, then the second magic of the kind,
// after which the derived load() reads its own fields. The version found in the stream goes to
// read, for kinds such as the circular arc whose fields changed meaning between versions.
bool DXFEntity::loadHead(Fio* f, unsigned short magic, unsigned short version, unsigned short* read)
{
    if (!DXFEntity::load(f))
        return false;
    const unsigned short v = f->readVerifyMagic(magic, version);
    if (!v)
        return false;
    if (read)
        *read = v;
    return true;
}

void DXFEntity::dumpHead(QTextStream* out, const char* label, const char* typeName) const
{
    *out << rule << "\n" << label << _name << "\n" << rule << "\n";
    *out << "\t_dxfEntityType = E_DXF_ENTITY_TYPE_" << typeName << "\n";
}

// The box comes from the override of the kind, so the dump shows the extent as the rest of the
// program computes it.
void DXFEntity::dumpBox(QTextStream* out) const
{
    const DoubleRect b = getBoundingBox();
    *out << "\tbounding box = (" << b._left << ", " << b._top << ") (" << b._right << ", " << b._bottom << ")\n";
    *out << "\tbounding box width/height = (" << b._right - b._left << ", " << b._bottom - b._top << ")\n";
}

// --- DXFLine ---------------------------------------------------------------

DXFLine::DXFLine() : DXFEntity(E_DXF_ENTITY_TYPE_LINE) {}

DXFLine::DXFLine(const DL_LineData& d)
    : DXFEntity(E_DXF_ENTITY_TYPE_LINE), _startPoint(d.x1, d.y1), _startPointZ(d.z1), _endPoint(d.x2, d.y2),
      _endPointZ(d.z2)
{
}

DXFLine::DXFLine(const DoublePoint& start, double startZ, const DoublePoint& end, double endZ)
    : DXFEntity(E_DXF_ENTITY_TYPE_LINE), _startPoint(start), _startPointZ(startZ), _endPoint(end), _endPointZ(endZ)
{
}

void DXFLine::validateEntityData()
{
    if (!inRange({_startPoint.x, _startPoint.y, _startPointZ, _endPoint.x, _endPoint.y, _endPointZ}))
        addError(DXF_ERROR_OUT_OF_RANGE);
    // Z is compared exactly. A line from (1, 1, 0) to (1, 1, 5) has no length in the plane but
    // passes this check, since its ends differ in Z.
    if (within(_startPoint.x, _endPoint.x, LINE_DELTA) && within(_startPoint.y, _endPoint.y, LINE_DELTA)
        && _startPointZ == _endPointZ)
        addError(1);
}

void DXFLine::_dump(QTextStream* out) const
{
    dumpHead(out, "DXFLine: ", "LINE");
    *out << "\t_startPoint.x() = " << _startPoint.x << "\n\t_startPoint.y() = " << _startPoint.y
         << "\n\t_startPointZ = " << _startPointZ << "\n\t_endPoint.x() = " << _endPoint.x
         << "\n\t_endPoint.y() = " << _endPoint.y << "\n\t_endPointZ = " << _endPointZ << "\n";
    dumpBox(out);
}

DoubleRect DXFLine::getBoundingBox() const { return DoubleRect(_startPoint, _endPoint); }

void DXFLine::flipY()
{
    _startPoint.y = -_startPoint.y;
    _endPoint.y = -_endPoint.y;
}

void DXFLine::rotate(const DoublePoint& centre, double angle)
{
    _startPoint.rotate(centre, angle);
    _endPoint.rotate(centre, angle);
}

void DXFLine::flip(double value, DoublePoint::Axis axis)
{
    _startPoint.flip(value, axis);
    _endPoint.flip(value, axis);
}

void DXFLine::scale(double sx, double sy)
{
    _startPoint.scale(sx, sy);
    _endPoint.scale(sx, sy);
}

void DXFLine::translate(double dx, double dy)
{
    _startPoint.x += dx;
    _startPoint.y += dy;
    _endPoint.x += dx;
    _endPoint.y += dy;
}

QPair<DoublePoint, DoublePoint> DXFLine::getEndPoints() const { return {_startPoint, _endPoint}; }

void DXFLine::setEndPoint(bool start, DoublePoint p) { (start ? _startPoint : _endPoint).setPoint(p); }

void DXFLine::swapEndPoints()
{
    const DoublePoint s = _startPoint;
    _startPoint.setPoint(_endPoint);
    _endPoint.setPoint(s);
}

bool DXFLine::hit(DoublePoint p, double* distance, double tolerance) const
{
    if (!distance)
        return false;
    *distance = DXFGeometry::distanceToLine(_startPoint, _endPoint, p);
    return *distance < tolerance;
}

// Looks for the crossing with the rectangle's edges that lies nearest the start point. crossing is
// written only when there is one.
bool DXFLine::findFirstIntersection(DoubleRect rect, DoublePoint* crossing) const
{
    const double x1 = _startPoint.x, y1 = _startPoint.y, x2 = _endPoint.x, y2 = _endPoint.y;
    // Strictly between leaves out an edge that merely touches an end of the line. After a split
    // the start lies on an edge, and it must not be found again. It also ensures that y2 - y1 or
    // x2 - x1 is not 0 in the divisions below.
    auto strictlyBetween = [](double v, double a, double b) { return (a < v && v < b) || (b < v && v < a); };
    bool found = false;
    double best = 0.0;
    auto consider = [&](double x, double y) {
        // The squared distance serves for the comparison alone, so no root is needed.
        const double d = (x - x1) * (x - x1) + (y - y1) * (y - y1);
        if (!found || d < best) {
            found = true;
            best = d;
            crossing->x = x;
            crossing->y = y;
        }
    };
    for (double v : {rect._top, rect._bottom})
        if (strictlyBetween(v, y1, y2)) {
            const double x = x1 + (x2 - x1) * (v - y1) / (y2 - y1);
            if (rect._left < x && x < rect._right)
                consider(x, v);
        }
    for (double v : {rect._left, rect._right})
        if (strictlyBetween(v, x1, x2)) {
            const double y = y1 + (y2 - y1) * (v - x1) / (x2 - x1);
            if (rect._top < y && y < rect._bottom)
                consider(v, y);
        }
    return found;
}

// Cuts off the part up to the first crossing and keeps the rest here. A line from (0, 0) to (10,
// 0) and a rectangle from x = 2 to x = 6 around it give (0, 0)-(2, 0), then (2, 0)-(6, 0), then
// (6, 0)-(10, 0), and then nullptr. The caller owns the pieces.
DXFEntity* DXFLine::split(DoubleRect rect)
{
    if (std::fabs(_startPoint.x - _endPoint.x) <= LINE_DELTA && std::fabs(_startPoint.y - _endPoint.y) <= LINE_DELTA)
        return nullptr;
    auto* piece = new DXFLine(*this);
    DoublePoint p;
    // Without a crossing the line is cut at its end: the piece is the whole line, and this one
    // shrinks to a point, which ends the caller's loop at the next call.
    if (!findFirstIntersection(rect, &p))
        p = _endPoint;
    _startPoint.setPoint(p);
    piece->_endPoint.setPoint(p);
    return piece;
}

bool DXFLine::save(Fio* f) const
{
    bool written = false;
    if (!DXFEntity::save(f, Magic::DXFLine, 1, &written))
        return false;
    if (written)
        return true;
    return f->writeMagic(Magic::DXFLine, 1)
        && writeReals(f, {_startPoint.x, _startPoint.y, _startPointZ, _endPoint.x, _endPoint.y, _endPointZ});
}

bool DXFLine::load(Fio* f)
{
    return loadHead(f, Magic::DXFLine, 1)
        && readReals(f, {&_startPoint.x, &_startPoint.y, &_startPointZ, &_endPoint.x, &_endPoint.y, &_endPointZ});
}

// --- DXFCircularArc ----------------------------------------------------------

DXFCircularArc::DXFCircularArc() : DXFEntity(E_DXF_ENTITY_TYPE_CIRCULAR_ARC) {}

// Arc angles arrive in degrees, hence false for the third argument of set(); the range itself
// holds radians.
DXFCircularArc::DXFCircularArc(const DL_ArcData& d, DXFSpanRounding rounding)
    : DXFEntity(E_DXF_ENTITY_TYPE_CIRCULAR_ARC), _centerPoint(d.cx, d.cy), _centerPointZ(d.cz), _radius(d.radius)
{
    _angles.set(d.angle1, d.angle2, false, rounding);
}

DXFCircularArc::DXFCircularArc(const DoublePoint& centre, double centreZ, double radius, double startDegrees,
                               double endDegrees)
    : DXFEntity(E_DXF_ENTITY_TYPE_CIRCULAR_ARC), _centerPoint(centre), _centerPointZ(centreZ), _radius(radius)
{
    _angles.set(startDegrees, endDegrees, false);
}

void DXFCircularArc::validateEntityData()
{
    // The arc itself must lie within the limit; the centre of a nearly
    // straight one may lie farther out, up to the radius limit.
    const bool finite = std::isfinite(_centerPoint.x) && std::isfinite(_centerPoint.y) && std::isfinite(_radius)
        && std::isfinite(_angles._startAngle) && std::isfinite(_angles._endAngle);
    // Written as a negated comparison after the test for finite values, so a radius of 0 or below
    // gets its own code and a NaN falls into the branch below. The bounding box is computed only
    // once the values are known to be finite, and at most one of the two codes is added.
    if (finite && !(_radius > 0))
        addError(DXF_ERROR_RADIUS);
    else if (!finite || !(_radius <= DXF_ARC_RADIUS_LIMIT) || !inRange({_centerPointZ}) || !inRange(getBoundingBox()))
        addError(DXF_ERROR_OUT_OF_RANGE);
    // Angles within rounding of each other were made equal by the range;
    // a whole turn apart, a full turn.
    if (_angles.range() == 0.0)
        addError(18);
}

void DXFCircularArc::_dump(QTextStream* out) const
{
    dumpHead(out, "DXFCircularArc: ", "CIRCULAR_ARC");
    *out << "\t_centerPoint.x() = " << _centerPoint.x << "\n\t_centerPoint.y() = " << _centerPoint.y
         << "\n\t_centerPointZ = " << _centerPointZ << "\n\t_radius = " << _radius << "\n\t_angles = ["
         << _angles._startAngle << ", " << _angles._endAngle << "]\n";
    dumpBox(out);
}

// The extremes of an arc are its two ends and those of the circle's rightmost, top, leftmost and
// bottom points that it passes. A half circle of radius 1 about (0, 0) from 0 to pi has its ends
// at (1, 0) and (-1, 0); the quarter point (0, 1) gives the box its height.
DoubleRect DXFCircularArc::getBoundingBox() const
{
    DoubleRect box(_angles.startPoint(_radius, _centerPoint), _angles.endPoint(_radius, _centerPoint));
    // Quarters 0 and 4 are the same point of the circle, tested under both of its angles, 0 and 2
    // pi.
    for (int quarter = 0; quarter <= 4; ++quarter) {
        const double a = quarter * M_PI / 2;
        if (_angles.contains(a, true))
            box.unionRect(DoublePoint(_centerPoint.x + _radius * std::cos(a), _centerPoint.y + _radius * std::sin(a)));
    }
    return box;
}

void DXFCircularArc::flipY()
{
    _centerPoint.y = -_centerPoint.y;
    _angles.flip(DoublePoint::AxisY);
}

void DXFCircularArc::rotate(const DoublePoint& centre, double angle)
{
    _centerPoint.rotate(centre, angle);
    _angles.rotate(angle);
}

// Mirroring turns a counter-clockwise arc into a clockwise one. The range stays counter-clockwise,
// so its two ends change roles; toggling the direction makes getEndPoints() still name the image
// of the former first end first.
void DXFCircularArc::flip(double value, DoublePoint::Axis axis)
{
    _centerPoint.flip(value, axis);
    swapEndPoints();
    _angles.flip(axis);
}

// The arc stays circular: with factors 2 and -3 a radius of 5 becomes 15, the larger magnitude.
// Taking magnitudes keeps the radius positive for negative factors.
void DXFCircularArc::scale(double sx, double sy)
{
    _centerPoint.scale(sx, sy);
    _radius *= std::max(std::fabs(sx), std::fabs(sy));
}

void DXFCircularArc::translate(double dx, double dy)
{
    _centerPoint.x += dx;
    _centerPoint.y += dy;
}

// The ends come in the direction of travel. The range runs counter-clockwise, so for a reversed
// arc the first end is the one at _endAngle.
QPair<DoublePoint, DoublePoint> DXFCircularArc::getEndPoints() const
{
    const DoublePoint s = _angles.startPoint(_radius, _centerPoint);
    const DoublePoint e = _angles.endPoint(_radius, _centerPoint);
    return _reversed ? qMakePair(e, s) : qMakePair(s, e);
}

namespace {

// The point a fraction t of the arc's length from its start, in its
// direction.
DoublePoint pointAlong(const DXFCircularArc& a, double t)
{
    const DXFArcRange& r = a._angles;
    // A reversed arc starts at the end of its range and runs back. From 0 to pi, t = 0.25 gives pi
    // / 4 forwards and 3 pi / 4 reversed.
    const double angle = a._reversed ? r._endAngle - t * r.range() : r._startAngle + t * r.range();
    return DoublePoint(a._centerPoint.x + a._radius * std::cos(angle), a._centerPoint.y + a._radius * std::sin(angle));
}

// How far apart two arcs lie: the largest distance between their points at
// the same fraction of their lengths (33 of them). Not a number when either
// is not.
double arcDistance(const DXFCircularArc& a, const DXFCircularArc& b)
{
    double most = 0.0;
    for (int i = 0; i <= 32; ++i) {
        const double d = pointAlong(a, i / 32.0).distanceTo(pointAlong(b, i / 32.0));
        // std::max(most, d) would return most for a NaN and so hide it. Returning the NaN makes
        // the caller's test against the allowed distance fail.
        if (std::isnan(d))
            return d;
        most = std::max(most, d);
    }
    return most;
}

// The counter-clockwise arc from a to b on the circle through both whose
// centre lies nearest the given one; false when a and b are one point.
bool nearestCircle(const DoublePoint& a, const DoublePoint& b, const DoublePoint& near, DXFCircularArc* arc)
{
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    // Negated so that a NaN length is refused along with a length of 0; the square of the length
    // is a divisor below.
    if (!(length > 0))
        return false;
    // The centre lies on the perpendicular bisector of a-b: the old centre
    // moved along a-b onto it.
    const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    // How far the old centre lies from the bisector, as a fraction of a-b. For a = (0, 0), b = (2,
    // 0) and near = (1.5, 1) it is 0.5 * 2 / 4 = 0.25, and the centre moves by 0.25 * 2 to (1, 1),
    // equally far from both points.
    const double along = ((near.x - mx) * dx + (near.y - my) * dy) / (length * length);
    arc->_centerPoint = DoublePoint(near.x - along * dx, near.y - along * dy);
    arc->_centerPointZ = 0.0;
    arc->_radius = arc->_centerPoint.distanceTo(a);
    const DoublePoint& c = arc->_centerPoint;
    arc->_angles.set(std::atan2(a.y - c.y, a.x - c.x), std::atan2(b.y - c.y, b.x - c.x), true);
    return true;
}

} // namespace

// Moves one end, named in the direction of travel, and fits a new arc through it and the other
// end. The result is taken over only if the arc stays close to its old shape; otherwise the arc
// remains unchanged, and the caller is not told. Whoever needs to know must compare getEndPoints()
// afterwards.
void DXFCircularArc::setEndPoint(bool start, DoublePoint p)
{
    const QPair<DoublePoint, DoublePoint> ends = getEndPoints();
    const double moved = (start ? ends.first : ends.second).distanceTo(p);
    // An end that does not move leaves the arc alone, and so does a distance that is not a number.
    if (!(moved > 0))
        return;
    // The counter-clockwise pair of ends: the unchanged one and p.
    DoublePoint a, c;
    if (!_reversed) {
        a = start ? p : ends.first;
        c = start ? ends.second : p;
    } else {
        // For a reversed arc the travel starts at the end of the range. Its first end is therefore
        // c, the counter-clockwise end, and its last end is a.
        a = start ? _angles.startPoint(_radius, _centerPoint) : p;
        c = start ? p : _angles.endPoint(_radius, _centerPoint);
    }
    // An end moved a little moves the arc a little: the refit may change
    // the arc by about the distance moved. Keeping the included angle does
    // for most arcs; for an arc near a full turn, whose ends lie close
    // together, it would blow the arc up (its radius grows with the moved
    // distance over the gap), and the circle through both ends nearest the
    // old one serves. An arc that neither keeps close (an end moved across
    // the gap of a nearly closed arc) stays as it is: its shape bridges the
    // gap.
    const double allowed = 2 * moved + 1e-12 * (std::fabs(_centerPoint.x) + std::fabs(_centerPoint.y) + _radius);
    // The trial arc is a copy, so it has the same direction as this one; arcDistance() would
    // otherwise compare points from opposite ends. This arc is not touched until a fit has been
    // accepted.
    DXFCircularArc refit(*this);
    // The tangent of a quarter of the included angle is the bulge of the arc: 1 for a half circle,
    // about 0.414 for a quarter. Passing the old bulge with the new ends keeps the included angle.
    DXFGeometry::calculateCircularArcData(a, std::tan(_angles.range() / 4), c, &refit._centerPoint,
                                          &refit._centerPointZ, &refit._radius, &refit._angles);
    // The second fit overwrites the first in refit, so it may run only after the first was
    // refused. Testing for "not within" rather than "beyond" also refuses a distance that is not a
    // number.
    if (!(arcDistance(*this, refit) <= allowed)
        && !(nearestCircle(a, c, _centerPoint, &refit) && arcDistance(*this, refit) <= allowed))
        return;
    _centerPoint = refit._centerPoint;
    _centerPointZ = refit._centerPointZ;
    _radius = refit._radius;
    _angles = refit._angles;
}

// Only the direction of travel changes. Centre, radius and range stay as they are, and a second
// call restores the first state.
void DXFCircularArc::swapEndPoints() { _reversed = !_reversed; }

bool DXFCircularArc::hit(DoublePoint p, double* distance, double tolerance) const
{
    if (!distance)
        return false;
    *distance = DXFGeometry::distanceToArc(_centerPoint, _radius, _angles, p);
    return *distance < tolerance;
}

// Finds the first angle in the direction of travel at which the circle meets the line of an edge.
// The edges count as endless lines here, so an angle may also be reported where the arc passes
// outside the rectangle; split() then cuts there as well.
bool DXFCircularArc::findFirstIntersection(DoubleRect rect, double* angle) const
{
    const double cx = _centerPoint.x, cy = _centerPoint.y, r = _radius;
    // Four edges with at most two angles each fill eight places.
    double cand[8];
    int n = 0;
    // The strict comparison leaves out edges that only touch the circle and keeps the argument of
    // asin() and acos() between -1 and 1. It also means that a radius of 0 never reaches the
    // division.
    for (double v : {rect._top, rect._bottom})
        if (cy - r < v && v < cy + r) {
            const double t = std::asin((v - cy) / r);
            cand[n++] = t;
            cand[n++] = M_PI - t;
        }
    for (double v : {rect._left, rect._right})
        if (cx - r < v && v < cx + r) {
            const double t = std::acos((v - cx) / r);
            cand[n++] = t;
            cand[n++] = -t;
        }
    const double start = _angles._startAngle, end = _angles._endAngle;
    // best starts at the far end of the travel, so the first comparison in take() also refuses
    // angles beyond the arc.
    double best = _reversed ? start : end;
    bool found = false;
    auto take = [&](double a) {
        // An angle within ARC_DELTA of the starting end is refused: after a split that end lies on
        // an edge and would be found again. For an arc from 0 to pi with radius 1 and an edge at y
        // = 0.5 above its centre, travel forwards gives pi / 6 and reversed travel 5 pi / 6.
        if (!_reversed ? (a > start + ARC_DELTA && a <= best) : (a < end - ARC_DELTA && a >= best)) {
            best = a;
            found = true;
            return true;
        }
        return false;
    };
    for (int i = 0; i < n; ++i) {
        double a = cand[i];
        if (a < 0)
            a += twoPi;
        // The range may run past a whole turn. In one from 270 to 450 degrees a candidate at 30
        // degrees is refused as it stands, but is found as 390.
        if (!take(a))
            take(a + twoPi);
    }
    if (found)
        *angle = best;
    return found;
}

// Returns the part up to the first crossing in the direction of travel and keeps the rest here.
// Repeated calls hand out the arc piece by piece until the rest is no longer than ARC_DELTA and
// nullptr follows. The caller owns the pieces.
DXFEntity* DXFCircularArc::split(DoubleRect rect)
{
    if (!(_angles.range() > ARC_DELTA))
        return nullptr;
    auto* piece = new DXFCircularArc(*this);
    // An empty range at one angle; normalising two equal angles of a whole
    // turn apart would give a full turn instead.
    auto collapseAt = [this](double a) {
        a = std::fmod(a, twoPi);
        if (a < 0)
            a += twoPi;
        _angles._startAngle = a;
        _angles._endAngle = a;
    };
    double a = 0.0;
    if (!findFirstIntersection(rect, &a)) {
        // Nothing crosses: the piece is the whole arc (a full turn too).
        collapseAt(_reversed ? _angles._startAngle : _angles._endAngle);
        return piece;
    }
    if (!_reversed) {
        // A crossing at the very end leaves nothing behind it, so the rest becomes empty, while
        // the piece still takes everything up to a.
        if (a >= _angles._endAngle)
            collapseAt(a);
        else
            _angles.setStart(a, true);
        piece->_angles.setEnd(a, true);
    } else {
        // The mirror image for a reversed arc: travel begins at _endAngle, so the piece takes the
        // range from a to the end and the rest keeps the range from the start to a.
        if (a <= _angles._startAngle)
            collapseAt(a);
        else
            _angles.setEnd(a, true);
        piece->_angles.setStart(a, true);
    }
    return piece;
}

bool DXFCircularArc::save(Fio* f) const
{
    bool written = false;
    if (!DXFEntity::save(f, Magic::DXFCircularArc, 2, &written))
        return false;
    if (written)
        return true;
    // Version 2 means angles in radians. The same number was given to the base above, and load()
    // decides on the unit by the one written here.
    return f->writeMagic(Magic::DXFCircularArc, 2)
        && writeReals(f, {_centerPoint.x, _centerPoint.y, _centerPointZ, _radius, _angles._startAngle,
                          _angles.recordEnd()})
        && f->writeInt(_reversed ? 1 : 0);
}

bool DXFCircularArc::load(Fio* f)
{
    unsigned short version = 0;
    double start = 0, end = 0;
    int reversed = 0;
    if (!loadHead(f, Magic::DXFCircularArc, 2, &version)
        || !readReals(f, {&_centerPoint.x, &_centerPoint.y, &_centerPointZ, &_radius, &start, &end})
        || !f->readInt(reversed))
        return false;
    // The first version stored degrees.
    _angles.set(start, end, version >= 2, DXFArcRange::recordRounding(start, end));
    // The direction is set last, directly from the record; set() works on the range alone and
    // knows nothing of it.
    _reversed = reversed != 0;
    return true;
}

// --- DXFPolyline -------------------------------------------------------------

DXFPolyline::DXFPolyline() : DXFEntity(E_DXF_ENTITY_TYPE_POLYLINE) {}

// The copy owns copies of the members. Sharing the pointers would delete them twice, as the
// destructor deletes what the list holds.
DXFPolyline::DXFPolyline(const DXFPolyline& other) : DXFEntity(other)
{
    for (const DXFEntity* e : other._entityList)
        if (DXFEntity* copy = copyEntity(e))
            _entityList.append(copy);
}

DXFPolyline::~DXFPolyline() { qDeleteAll(_entityList); }

// Checks the members only, and the errors stay with them. The polyline itself becomes invalid only
// through takeMemberErrors(), which must therefore run afterwards.
void DXFPolyline::validateEntityData()
{
    for (DXFEntity* e : _entityList)
        e->validateEntityData();
}

// Because addError() also clears _valid, a single faulty member makes removeInvalidEntities() drop
// the whole polyline.
void DXFPolyline::takeMemberErrors()
{
    for (const DXFEntity* e : _entityList)
        for (E_DXF_ERROR code : e->_errorList.errors())
            addError(code);
}

DoubleRect DXFPolyline::getBoundingBox() const { return unionOfBoxes(_entityList); }

void DXFPolyline::flipY()
{
    for (DXFEntity* e : _entityList)
        e->flipY();
}

void DXFPolyline::translate(double dx, double dy)
{
    for (DXFEntity* e : _entityList)
        e->translate(dx, dy);
}

// As a whole a polyline can be checked, measured, flipped in Y and translated, which is what
// flipAndTranslate() needs. The operations from here on end the program instead.
void DXFPolyline::rotate(const DoublePoint&, double) { qFatal("DXFPolyline::rotate() Should not be called."); }
void DXFPolyline::flip(double, DoublePoint::Axis) { qFatal("DXFPolyline::flip() Should not be called."); }
void DXFPolyline::scale(double, double) { qFatal("DXFPolyline::scale() Should not be called."); }

QPair<DoublePoint, DoublePoint> DXFPolyline::getEndPoints() const
{
    qFatal("DXFPolyline::getEndPoints() Should not be called.");
    return {DoublePoint(), DoublePoint()};
}

void DXFPolyline::setEndPoint(bool, DoublePoint) { qFatal("DXFPolyline::setEndPoint() Should not be called."); }
void DXFPolyline::swapEndPoints() { qFatal("DXFPolyline::swapEndPoints() Should not be called."); }

bool DXFPolyline::hit(DoublePoint, double*, double) const
{
    qFatal("DXFPolyline::hit() Should not be called.");
    return false;
}

// Sets an error on the stream and fails, so an entity list that still holds a polyline cannot be
// saved.
bool DXFPolyline::save(Fio* f) const
{
    qWarning("DXFPolyline::save() should not be called.");
    f->setError(QStringLiteral("DXFPolyline::save() should not be called."));
    return false;
}

bool DXFPolyline::load(Fio* f)
{
    qWarning("DXFPolyline::load() should not be called.");
    f->setError(QStringLiteral("DXFPolyline::load() should not be called."));
    return false;
}

// --- DXFEntityList -----------------------------------------------------------

DoubleRect unionOfBoxes(const QList<DXFEntity*>& entities)
{
    if (entities.isEmpty())
        return DoubleRect();
    // The union starts from the first entity's box and not from a default one, which would itself
    // become part of the result.
    DoubleRect box = entities.first()->getBoundingBox();
    for (int i = 1; i < entities.size(); ++i)
        box.unionRect(entities.at(i)->getBoundingBox());
    return box;
}

// Counts each type separately from 1 and appends the number to the name. It must run only once per
// list: a first entity named A becomes A1, and a second call would make it A11.
void DXFEntityList::numberEntities()
{
    quint64 counters[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    for (DXFEntity* e : *this) {
        const int type = int(e->_dxfEntityType);
        // Types without a counter keep their names; the check also keeps the index inside the
        // array.
        if (type < 0 || type > 7)
            continue;
        e->_name = e->_name + QString::number(counters[type]++);
    }
}

// Deletes the invalid entities and keeps the others in their order. Pointers to a deleted entity
// held elsewhere are dangling after this.
void DXFEntityList::removeInvalidEntities()
{
    DXFEntityList kept;
    for (DXFEntity* e : *this) {
        if (e->_valid)
            kept.append(e);
        else
            delete e;
    }
    swap(kept);
}

void DXFEntityList::deleteEntities()
{
    qDeleteAll(*this);
    clear();
}

DoubleRect DXFEntityList::getBoundingBox() const { return unionOfBoxes(*this); }

// Turns the Y axis over and moves the drawing so that its box starts at (0, 0). A single line from
// (2, 3) to (5, 7) is flipped to (2, -3)-(5, -7), its box starts at (2, -7), and the shift by (-2,
// 7) gives (0, 4)-(3, 0).
void DXFEntityList::flipAndTranslate()
{
    for (DXFEntity* e : *this)
        e->flipY();
    // Measured after the flip, since flipping changes the top edge. One box serves for the whole
    // list, so the entities keep their places relative to each other.
    const DoubleRect box = getBoundingBox();
    for (DXFEntity* e : *this)
        e->translate(-box._left, -box._top);
}

void DXFEntityList::_dump(const QString& title) const
{
    qDebug("\n################################");
    qDebug("Entity List - %s", qPrintable(title));
    qDebug("################################");
    QString text;
    QTextStream out(&text);
    for (const DXFEntity* e : *this)
        e->_dump(&out);
    // The stream buffers its output; without the flush, text could still be incomplete when it is
    // printed.
    out.flush();
    qDebug("%s\n", qPrintable(text));
}

// The list has a tag of its own, written before its entities. A list saved a second time is
// written as a reference, without a count or entities.
bool DXFEntityList::save(Fio* f) const
{
    bool written = false;
    if (!f->writeMagic(Magic::DXFEntityList, 1) || !f->writeTag(Magic::DXFEntityList, this, written))
        return false;
    if (written)
        return true;
    if (!f->writeInt(int(size())))
        return false;
    for (const DXFEntity* e : *this)
        if (!e->save(f))
            return false;
    return true;
}

DXFEntityList* DXFEntityList::load(Fio* f)
{
    if (!f->readVerifyMagic(Magic::DXFEntityList, 1))
        return nullptr;
    void* earlier = nullptr;
    if (!f->readTag(Magic::DXFEntityList, earlier))
        return nullptr;
    // The list was already read from this stream, so the caller receives the same object again and
    // not a copy.
    if (earlier)
        return static_cast<DXFEntityList*>(earlier);
    int count = 0;
    // The count is checked against the stream before anything is created, so a damaged number
    // cannot start a huge loop.
    if (!f->readInt(count) || !f->checkCount(count, 8))
        return nullptr;
    auto* list = new DXFEntityList;
    int id = 0;
    // The list must be registered before its entities are read, because save() gives it its tag
    // before theirs.
    if (!f->setTag(Magic::DXFEntityList, list, id)) {
        delete list;
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        bool isNew = false;
        DXFEntity* e = DXFEntityLoader::load(f, &isNew);
        // The list owns its entities: one read earlier in the stream belongs
        // to something else, and one listed twice would be deleted twice.
        if (e && !isNew)
            f->setError(QString::fromLatin1(badMagic) + QStringLiteral(" (entity listed twice)"));
        if (!e || !isNew) {
            // Tags may still name the list and what it took until the stream
            // closes, so the stream keeps them alive till then.
            for (DXFEntity* taken : *list)
                f->own(std::shared_ptr<DXFEntity>(taken));
            // The entities were just handed to the stream one by one, so the list lets go of them
            // before it is handed over itself.
            list->clear();
            f->own(std::shared_ptr<DXFEntityList>(list));
            return nullptr;
        }
        list->append(e);
    }
    return list;
}

// --- DXFEntityLoader ---------------------------------------------------------

DXFEntity* DXFEntityLoader::load(Fio* f, bool* isNew)
{
    if (isNew)
        *isNew = false;
    unsigned short magic = 0, version = 0;
    if (!f->readMagic(magic, version))
        return nullptr;
    void* earlier = nullptr;
    if (!f->readTag(magic, earlier))
        return nullptr;
    std::unique_ptr<DXFEntity> e;
    // The kind is checked before an earlier object is returned, so even a reference with an
    // unknown magic is refused. In that case the object created here is unused and is freed by e.
    switch (magic) {
    case Magic::DXFBezierSpline: e = std::make_unique<DXFBezierSpline>(); break;
    case Magic::DXFCircularArc: e = std::make_unique<DXFCircularArc>(); break;
    case Magic::DXFEllipse: e = std::make_unique<DXFEllipse>(); break;
    case Magic::DXFLine: e = std::make_unique<DXFLine>(); break;
    case Magic::DXFPolyline: e = std::make_unique<DXFPolyline>(); break;
    case Magic::DXFSpline: e = std::make_unique<DXFSpline>(); break;
    default:
        qWarning("DXFEntityLoader::load() Unhandled magic %x", unsigned(magic));
        f->setError(QString::fromLatin1(badMagic));
        return nullptr;
    }
    // The tag stores a plain void pointer made from a DXFEntity pointer, so it must be cast back
    // to exactly that type. Registering a pointer to a derived class instead would break this.
    if (earlier)
        return static_cast<DXFEntity*>(earlier);
    int id = 0;
    // Registered before its fields are read, in the same order in which saving gives out the tags.
    if (!f->setTag(magic, e.get(), id))
        return nullptr;
    if (!e->load(f)) {
        // The tag names the entity until the stream closes: keep it alive
        // with the stream rather than leave the tag dangling.
        f->own(std::shared_ptr<DXFEntity>(e.release()));
        return nullptr;
    }
    if (isNew)
        *isNew = true;
    return e.release();
}

} // namespace dxf
