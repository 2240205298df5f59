#include "dxf/entity/DXFEntity.h"

#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/math/BezierUtil.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QtDebug>

#include <dxflib/dl_entities.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace dxf {

namespace {

constexpr double twoPi = 2 * M_PI;

bool within(double a, double b, double delta) { return a > b - delta && a < b + delta; }

// True when every value is a finite number no farther from 0 than the
// drawing's limit (a NaN fails every comparison, so it fails here too).
bool inRange(std::initializer_list<double> values)
{
    for (double v : values)
        if (!(std::fabs(v) <= DXF_COORDINATE_LIMIT))
            return false;
    return true;
}

bool inRange(const DoubleRect& box)
{
    return inRange({box._left, box._top, box._right, box._bottom});
}

const char* const rule = "=============================================";

// Reads the base section and the kind's own head; the type read must be the
// kind's own, so that a record cannot make one class pose as another.
bool loadHead(DXFEntity* e, Fio* f, unsigned short magic, unsigned short version, unsigned short* read = nullptr)
{
    if (!e->DXFEntity::load(f))
        return false;
    const unsigned short v = f->readVerifyMagic(magic, version);
    if (!v)
        return false;
    if (read)
        *read = v;
    return true;
}

bool writeReals(Fio* f, std::initializer_list<double> values)
{
    for (double v : values)
        if (!f->writeFloat(v))
            return false;
    return true;
}

bool readReals(Fio* f, std::initializer_list<double*> values)
{
    for (double* v : values)
        if (!f->readFloat(*v))
            return false;
    return true;
}

} // namespace

// --- DXFEntity -------------------------------------------------------------

DXFEntity::DXFEntity() : _name(QCoreApplication::translate("DXFEntity", "Uninitialized")) {}

DXFEntity::DXFEntity(E_DXF_ENTITY_TYPE type)
    : _dxfEntityType(type), _name(DXFEntityStrings::s_rInstance().getEntityTypeName(type))
{
}

DXFEntity::DXFEntity(const DXFEntity& other) = default;

DXFEntity::~DXFEntity() = default;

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

bool DXFEntity::hit(DoublePoint, double* distance, double) const
{
    if (distance)
        *distance = 0.0;
    return false;
}

DXFEntity* DXFEntity::split(DoubleRect)
{
    qFatal("DXFEntity::split() should never be called");
    return nullptr;
}

void DXFEntity::addError(E_DXF_ERROR code)
{
    _errorList.addError(code);
    _valid = false;
}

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

bool DXFEntity::load(Fio* f)
{
    if (!f->readVerifyMagic(Magic::DXFEntity, 1))
        return false;
    int type = 0, valid = 0;
    unsigned int reserved = 0;
    QString name;
    if (!f->readInt(type) || !f->readString(name) || !f->readInt(reserved) || !f->readInt(valid))
        return false;
    if (type != int(_dxfEntityType)) {
        f->setError(QString::fromLatin1(badMagic) + QStringLiteral(" (entity type)"));
        return false;
    }
    _name = name;
    _reserved = reserved;
    _valid = valid != 0;
    return true;
}

void DXFEntity::dumpHead(QTextStream* out, const char* label, const char* typeName) const
{
    *out << rule << "\n" << label << _name << "\n" << rule << "\n";
    *out << "\t_dxfEntityType = E_DXF_ENTITY_TYPE_" << typeName << "\n";
}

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

bool DXFLine::findFirstIntersection(DoubleRect rect, DoublePoint* crossing) const
{
    const double x1 = _startPoint.x, y1 = _startPoint.y, x2 = _endPoint.x, y2 = _endPoint.y;
    auto strictlyBetween = [](double v, double a, double b) { return (a < v && v < b) || (b < v && v < a); };
    bool found = false;
    double best = 0.0;
    auto consider = [&](double x, double y) {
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

DXFEntity* DXFLine::split(DoubleRect rect)
{
    if (std::fabs(_startPoint.x - _endPoint.x) <= LINE_DELTA && std::fabs(_startPoint.y - _endPoint.y) <= LINE_DELTA)
        return nullptr;
    auto* piece = new DXFLine(*this);
    DoublePoint p;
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
    return loadHead(this, f, Magic::DXFLine, 1)
        && readReals(f, {&_startPoint.x, &_startPoint.y, &_startPointZ, &_endPoint.x, &_endPoint.y, &_endPointZ});
}

// --- DXFCircularArc ----------------------------------------------------------

DXFCircularArc::DXFCircularArc() : DXFEntity(E_DXF_ENTITY_TYPE_CIRCULAR_ARC) {}

DXFCircularArc::DXFCircularArc(const DL_ArcData& d)
    : DXFEntity(E_DXF_ENTITY_TYPE_CIRCULAR_ARC), _centerPoint(d.cx, d.cy), _centerPointZ(d.cz), _radius(d.radius)
{
    _angles.set(d.angle1, d.angle2, false);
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
    if (finite && !(_radius > 0))
        addError(DXF_ERROR_RADIUS);
    else if (!finite || !(_radius <= DXF_ARC_RADIUS_LIMIT) || !inRange({_centerPointZ}) || !inRange(getBoundingBox()))
        addError(DXF_ERROR_OUT_OF_RANGE);
    if (_angles._endAngle - _angles._startAngle == 0.0)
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

DoubleRect DXFCircularArc::getBoundingBox() const
{
    DoubleRect box(_angles.startPoint(_radius, _centerPoint), _angles.endPoint(_radius, _centerPoint));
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

void DXFCircularArc::flip(double value, DoublePoint::Axis axis)
{
    _centerPoint.flip(value, axis);
    swapEndPoints();
    _angles.flip(axis);
}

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

QPair<DoublePoint, DoublePoint> DXFCircularArc::getEndPoints() const
{
    const DoublePoint s = _angles.startPoint(_radius, _centerPoint);
    const DoublePoint e = _angles.endPoint(_radius, _centerPoint);
    return _reversed ? qMakePair(e, s) : qMakePair(s, e);
}

void DXFCircularArc::setEndPoint(bool start, DoublePoint p)
{
    const QPair<DoublePoint, DoublePoint> ends = getEndPoints();
    const double b = std::tan(_angles.range() / 4);
    DoublePoint a, c;
    if (!_reversed) {
        a = start ? p : ends.first;
        c = start ? ends.second : p;
    } else {
        a = start ? _angles.startPoint(_radius, _centerPoint) : p;
        c = start ? p : _angles.endPoint(_radius, _centerPoint);
    }
    DXFGeometry::calculateCircularArcData(a, b, c, &_centerPoint, &_centerPointZ, &_radius, &_angles);
}

void DXFCircularArc::swapEndPoints() { _reversed = !_reversed; }

bool DXFCircularArc::hit(DoublePoint p, double* distance, double tolerance) const
{
    if (!distance)
        return false;
    *distance = DXFGeometry::distanceToArc(_centerPoint, _radius, _angles, p);
    return *distance < tolerance;
}

bool DXFCircularArc::findFirstIntersection(DoubleRect rect, double* angle) const
{
    const double cx = _centerPoint.x, cy = _centerPoint.y, r = _radius;
    double cand[8];
    int n = 0;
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
    double best = _reversed ? start : end;
    bool found = false;
    auto take = [&](double a) {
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
        if (!take(a))
            take(a + twoPi);
    }
    if (found)
        *angle = best;
    return found;
}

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
        if (a >= _angles._endAngle)
            collapseAt(a);
        else
            _angles.setStart(a, true);
        piece->_angles.setEnd(a, true);
    } else {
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
    return f->writeMagic(Magic::DXFCircularArc, 2)
        && writeReals(f, {_centerPoint.x, _centerPoint.y, _centerPointZ, _radius, _angles._startAngle,
                          _angles._endAngle})
        && f->writeInt(_reversed ? 1 : 0);
}

bool DXFCircularArc::load(Fio* f)
{
    unsigned short version = 0;
    double start = 0, end = 0;
    int reversed = 0;
    if (!loadHead(this, f, Magic::DXFCircularArc, 2, &version)
        || !readReals(f, {&_centerPoint.x, &_centerPoint.y, &_centerPointZ, &_radius, &start, &end})
        || !f->readInt(reversed))
        return false;
    // The first version stored degrees.
    _angles.set(start, end, version >= 2);
    _reversed = reversed != 0;
    return true;
}

// --- DXFEllipse --------------------------------------------------------------

DXFEllipse::DXFEllipse() : DXFEntity(E_DXF_ENTITY_TYPE_ELLIPSE) {}

DXFEllipse::DXFEllipse(const DL_EllipseData& d)
    : DXFEntity(E_DXF_ENTITY_TYPE_ELLIPSE), _centerPoint(d.cx, d.cy), _centerPointZ(d.cz),
      _majorAxisEndPoint(d.mx, d.my), _majorAxisEndPointZ(d.mz), _ratio(d.ratio)
{
    _angles.set(d.angle1, d.angle2, true);
}

void DXFEllipse::validateEntityData()
{
    // The whole curve must lie within the limit: with a ratio above 1 the
    // minor axis is the longer one.
    if (!inRange({_centerPoint.x, _centerPoint.y, _centerPointZ, _majorAxisEndPoint.x, _majorAxisEndPoint.y,
                  _majorAxisEndPointZ, _ratio, _angles._startAngle, _angles._endAngle})
        || !inRange(getBoundingBox()))
        addError(DXF_ERROR_OUT_OF_RANGE);
    if (within(_centerPoint.x, _majorAxisEndPoint.x, 1e-6) && within(_centerPoint.y, _majorAxisEndPoint.y, 1e-6)
        && _centerPointZ == _majorAxisEndPointZ)
        addError(13);
    if (_ratio == 0.0)
        addError(14);
    if (_angles._endAngle - _angles._startAngle == 0.0)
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

double DXFEllipse::getRotationAngleInRadians() const
{
    return std::atan2(_centerPoint.y - _majorAxisEndPoint.y, _centerPoint.x - _majorAxisEndPoint.x);
}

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
    const DoublePoint& c = _centerPoint;
    const DoublePoint& m = _majorAxisEndPoint;
    DoublePoint q(c.x + _ratio * (m.y - c.y), c.y + _ratio * (c.x - m.x));
    _centerPoint.scale(sx, sy);
    _majorAxisEndPoint.scale(sx, sy);
    q.scale(sx, sy);
    _ratio = q.distanceTo(_centerPoint) / _majorAxisEndPoint.distanceTo(_centerPoint);
}

void DXFEllipse::translate(double dx, double dy)
{
    _centerPoint.x += dx;
    _centerPoint.y += dy;
    _majorAxisEndPoint.x += dx;
    _majorAxisEndPoint.y += dy;
}

bool DXFEllipse::hit(DoublePoint p, double* distance, double tolerance) const
{
    if (!distance)
        return false;
    const double cx = _centerPoint.x, cy = _centerPoint.y;
    double phi = std::atan2(_majorAxisEndPoint.y - cy, _majorAxisEndPoint.x - cx);
    if (phi < 0)
        phi += M_PI;
    const double A = _centerPoint.distanceTo(_majorAxisEndPoint);
    const double B = _ratio * A;
    const double e2 = 1 - B * B / (A * A);
    const double theta = std::atan2(p.y - cy, p.x - cx);
    const double c = std::cos(theta - phi);
    const double r = std::sqrt(B * B / (1 - e2 * c * c));
    *distance = std::fabs(p.distanceTo(_centerPoint) - r);
    return *distance < tolerance;
}

bool DXFEllipse::save(Fio* f) const
{
    bool written = false;
    if (!DXFEntity::save(f, Magic::DXFEllipse, 1, &written))
        return false;
    if (written)
        return true;
    return f->writeMagic(Magic::DXFEllipse, 1)
        && writeReals(f, {_centerPoint.x, _centerPoint.y, _centerPointZ, _majorAxisEndPoint.x, _majorAxisEndPoint.y,
                          _majorAxisEndPointZ, _ratio, _angles._startAngle, _angles._endAngle});
}

bool DXFEllipse::load(Fio* f)
{
    double start = 0, end = 0;
    if (!loadHead(this, f, Magic::DXFEllipse, 1)
        || !readReals(f, {&_centerPoint.x, &_centerPoint.y, &_centerPointZ, &_majorAxisEndPoint.x,
                          &_majorAxisEndPoint.y, &_majorAxisEndPointZ, &_ratio, &start, &end}))
        return false;
    _angles.set(start, end, true);
    return true;
}

// --- DXFBezierSpline ---------------------------------------------------------

DXFBezierSpline::DXFBezierSpline() : DXFEntity(E_DXF_ENTITY_TYPE_BEZIER_SPLINE) {}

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

void DXFBezierSpline::flipY() { qWarning("DXFBezierSpline::flipY() should never be called."); }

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

void DXFBezierSpline::swapEndPoints()
{
    std::swap(_cpts[0], _cpts[3]);
    std::swap(_cpts[1], _cpts[2]);
}

bool DXFBezierSpline::hit(DoublePoint p, double* distance, double tolerance) const
{
    if (!distance)
        return false;
    double best = tolerance;
    double t = 0.0;
    for (int i = 0; i < 100; ++i, t += 0.01) {
        const DoublePoint q = QelMath::cubicEval(_cpts, t);
        best = std::min(best, q.distanceTo(p));
    }
    *distance = best;
    return best < tolerance;
}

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
            if (u == 0.0)
                continue;
            const DoublePoint q = QelMath::cubicEval(_cpts, u);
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

DXFEntity* DXFBezierSpline::split(DoubleRect rect)
{
    if (std::fabs(_cpts[0].x - _cpts[3].x) <= BEZIER_DELTA && std::fabs(_cpts[0].y - _cpts[3].y) <= BEZIER_DELTA)
        return nullptr;
    auto* piece = new DXFBezierSpline(*this);
    double t = 0.0;
    if (findFirstIntersection(rect, &t)) {
        const DoublePoint whole[4] = {_cpts[0], _cpts[1], _cpts[2], _cpts[3]};
        QelMath::cubicSplit(whole, t, piece->_cpts, _cpts);
    } else {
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
    if (!loadHead(this, f, Magic::DXFBezierSpline, 1))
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

DXFSpline::DXFSpline(const DL_SplineData& d)
    : DXFEntity(E_DXF_ENTITY_TYPE_SPLINE), _degree(int(d.degree)), _flags(d.flags), _numKnots(int(d.nKnots)),
      _numControlPoints(int(d.nControl))
{
}

void DXFSpline::addControlPoint(const DL_ControlPointData& d)
{
    _controlPointList.append(DXFControlPoint(d.x, d.y, d.z));
    _weightList.append(d.w);
}

bool DXFSpline::isRational() const
{
    for (double w : _weightList)
        if (w != 1.0)
            return true;
    return false;
}

void DXFSpline::validateEntityData()
{
    if (_degree < 1 || _degree > 3)
        addError(DXF_ERROR_SPLINE_DEGREE);
    bool finite = true;
    for (const DXFControlPoint& p : _controlPointList)
        finite = finite && inRange({p._point.x, p._point.y, p._z});
    for (double k : _knotValueList)
        finite = finite && inRange({k});
    for (double w : _weightList)
        finite = finite && std::isfinite(w) && w > 0 && w <= DXF_COORDINATE_LIMIT;
    if (!finite)
        addError(DXF_ERROR_OUT_OF_RANGE);
    if (_controlPointList.size() != _numControlPoints)
        addError(2);
    if (qint64(_numControlPoints) < qint64(_degree) + 1)
        addError(3);
    if (_knotValueList.size() != _numKnots)
        addError(4);
    if (qint64(_numKnots) != qint64(_numControlPoints) + _degree + 1)
        addError(5);
    int multiplicity = 1;
    for (int i = 0; i < _knotValueList.size(); ++i) {
        const double k = _knotValueList.at(i);
        if (i > 0 && k < _knotValueList.at(i - 1))
            addError(6);
        if (i == 0 || k == 0.0 || k == 1.0 || k != _knotValueList.at(i - 1))
            multiplicity = 1;
        else
            ++multiplicity;
        if (qint64(multiplicity) > qint64(_degree) + 1)
            addError(7);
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

DoubleRect DXFSpline::getBoundingBox() const
{
    if (_controlPointList.isEmpty())
        return DoubleRect();
    DoubleRect box = _controlPointList.first().getBoundingBox();
    for (const DXFControlPoint& p : _controlPointList)
        box.unionRect(p._point);
    return box;
}

void DXFSpline::flipY()
{
    for (DXFControlPoint& p : _controlPointList)
        p.flipY();
}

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

bool DXFSpline::load(Fio* f)
{
    if (!loadHead(this, f, Magic::DXFSpline, 1) || !f->readInt(_degree) || !f->readInt(_flags)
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
        _controlPointList.append(*p);
    }
    return true;
}

// --- DXFPolyline -------------------------------------------------------------

DXFPolyline::DXFPolyline() : DXFEntity(E_DXF_ENTITY_TYPE_POLYLINE) {}

DXFPolyline::DXFPolyline(const DXFPolyline& other) : DXFEntity(other)
{
    for (const DXFEntity* e : other._entityList)
        if (DXFEntity* copy = copyEntity(e))
            _entityList.append(copy);
}

DXFPolyline::~DXFPolyline() { qDeleteAll(_entityList); }

void DXFPolyline::validateEntityData()
{
    for (DXFEntity* e : _entityList)
        e->validateEntityData();
}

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
    DoubleRect box = entities.first()->getBoundingBox();
    for (int i = 1; i < entities.size(); ++i)
        box.unionRect(entities.at(i)->getBoundingBox());
    return box;
}

void DXFEntityList::numberEntities()
{
    quint64 counters[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    for (DXFEntity* e : *this) {
        const int type = int(e->_dxfEntityType);
        if (type < 0 || type > 7)
            continue;
        e->_name = e->_name + QString::number(counters[type]++);
    }
}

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

void DXFEntityList::flipAndTranslate()
{
    for (DXFEntity* e : *this)
        e->flipY();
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
    out.flush();
    qDebug("%s\n", qPrintable(text));
}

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
    if (earlier)
        return static_cast<DXFEntityList*>(earlier);
    int count = 0;
    if (!f->readInt(count) || !f->checkCount(count, 8))
        return nullptr;
    auto* list = new DXFEntityList;
    int id = 0;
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
    if (earlier)
        return static_cast<DXFEntity*>(earlier);
    int id = 0;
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
