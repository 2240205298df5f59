#pragma once
// The entities of an imported drawing: lines, circular arcs, ellipses
// (circles included), splines, cubic Bezier pieces and polylines, the list of
// one import, and the reader that restores any entity from a stream.
//
// Coordinates are in the drawing's units; after import y points down.
// Angles held in memory are radians.
#include "dxf/entity/DXFErrors.h"
#include "dxf/entity/DXFGeometry.h"
#include "foundation/math/DoubleRect.h"

#include <QList>
#include <QPair>
#include <QString>

class Fio;
class QTextStream;
struct DL_LineData;
struct DL_ArcData;
struct DL_EllipseData;
struct DL_SplineData;
struct DL_ControlPointData;

namespace dxf {

class DXFEntity
{
public:
    DXFEntity();
    explicit DXFEntity(E_DXF_ENTITY_TYPE type);
    DXFEntity(const DXFEntity& other);
    DXFEntity& operator=(const DXFEntity&) = delete;
    virtual ~DXFEntity();

    virtual void validateEntityData();
    virtual void _dump(QTextStream* out) const;
    virtual DoubleRect getBoundingBox() const;
    virtual void flipY();
    virtual void rotate(const DoublePoint& centre, double angle);
    virtual void flip(double value, DoublePoint::Axis axis);
    virtual void scale(double sx, double sy);
    virtual void translate(double dx, double dy);
    virtual QPair<DoublePoint, DoublePoint> getEndPoints() const;
    virtual void setEndPoint(bool start, DoublePoint p);
    virtual void swapEndPoints();
    virtual bool hit(DoublePoint p, double* distance, double tolerance) const;
    // A new piece from the start to the first crossing with the rectangle's
    // edge lines (or to the end); this entity keeps the rest. Null once the
    // entity is degenerate.
    virtual DXFEntity* split(DoubleRect rect);
    virtual bool save(Fio* f) const;
    virtual bool load(Fio* f);

    // A new entity of the same kind and data; null for a type without class.
    static DXFEntity* copyEntity(const DXFEntity* entity);

    void addError(E_DXF_ERROR code);
    QString getErrorStr() const { return _errorList.getErrorStr(); }

    bool _valid = true;
    E_DXF_ENTITY_TYPE _dxfEntityType = E_DXF_ENTITY_TYPE_UNINITIALIZED;
    quint32 _reserved = 0;
    QString _name;
    DXFErrorList _errorList;

protected:
    // Fields 1 to 9 of a record; *written tells whether the entity had
    // already been written to this stream (the record then ends).
    bool save(Fio* f, unsigned short magic, unsigned short version, bool* written) const;
    // Reads the base section and the kind's own head; the type read must be
    // the kind's own, so that a record cannot make one class pose as another.
    bool loadHead(Fio* f, unsigned short magic, unsigned short version, unsigned short* read = nullptr);
    // The common lines of every kind's dump.
    void dumpHead(QTextStream* out, const char* label, const char* typeName) const;
    void dumpBox(QTextStream* out) const;
};

class DXFLine : public DXFEntity
{
public:
    static constexpr double LINE_DELTA = 1e-6;

    DXFLine();
    explicit DXFLine(const DL_LineData& data);
    DXFLine(const DoublePoint& start, double startZ, const DoublePoint& end, double endZ);
    DXFLine(const DXFLine& other) = default;

    void validateEntityData() override;
    void _dump(QTextStream* out) const override;
    DoubleRect getBoundingBox() const override;
    void flipY() override;
    void rotate(const DoublePoint& centre, double angle) override;
    void flip(double value, DoublePoint::Axis axis) override;
    void scale(double sx, double sy) override;
    void translate(double dx, double dy) override;
    QPair<DoublePoint, DoublePoint> getEndPoints() const override;
    void setEndPoint(bool start, DoublePoint p) override;
    void swapEndPoints() override;
    bool hit(DoublePoint p, double* distance, double tolerance) const override;
    DXFEntity* split(DoubleRect rect) override;
    bool save(Fio* f) const override;
    bool load(Fio* f) override;

    bool findFirstIntersection(DoubleRect rect, DoublePoint* crossing) const;

    DoublePoint _startPoint;
    double _startPointZ = 0.0;
    DoublePoint _endPoint;
    double _endPointZ = 0.0;
};

class DXFCircularArc : public DXFEntity
{
public:
    static constexpr double ARC_DELTA = 1e-6;

    DXFCircularArc();
    // rounding: how far the texts of the two angles may have moved their
    // span, in degrees (none: exact).
    explicit DXFCircularArc(const DL_ArcData& data, DXFSpanRounding rounding = {});
    // Angles in degrees.
    DXFCircularArc(const DoublePoint& centre, double centreZ, double radius, double startDegrees, double endDegrees);
    DXFCircularArc(const DXFCircularArc& other) = default;

    void validateEntityData() override;
    void _dump(QTextStream* out) const override;
    DoubleRect getBoundingBox() const override;
    void flipY() override;
    void rotate(const DoublePoint& centre, double angle) override;
    void flip(double value, DoublePoint::Axis axis) override;
    void scale(double sx, double sy) override;
    void translate(double dx, double dy) override;
    QPair<DoublePoint, DoublePoint> getEndPoints() const override;
    void setEndPoint(bool start, DoublePoint p) override;
    void swapEndPoints() override;
    bool hit(DoublePoint p, double* distance, double tolerance) const override;
    DXFEntity* split(DoubleRect rect) override;
    bool save(Fio* f) const override;
    bool load(Fio* f) override;

    bool findFirstIntersection(DoubleRect rect, double* angle) const;

    DoublePoint _centerPoint;
    double _centerPointZ = 0.0;
    double _radius = 0.0;
    DXFArcRange _angles;
    bool _reversed = false;
};

class DXFEllipse : public DXFEntity
{
public:
    DXFEllipse();
    // The record's major-axis point is taken as an absolute point; rounding
    // is how far the texts of the two parameters may have moved their span
    // (none: exact).
    explicit DXFEllipse(const DL_EllipseData& data, DXFSpanRounding rounding = {});
    DXFEllipse(const DXFEllipse& other) = default;

    void validateEntityData() override;
    void _dump(QTextStream* out) const override;
    DoubleRect getBoundingBox() const override;
    void flipY() override;
    void rotate(const DoublePoint& centre, double angle) override;
    void flip(double value, DoublePoint::Axis axis) override;
    void scale(double sx, double sy) override;
    void translate(double dx, double dy) override;
    bool hit(DoublePoint p, double* distance, double tolerance) const override;
    bool save(Fio* f) const override;
    bool load(Fio* f) override;

    // The direction from the stored major-axis end to the centre.
    double getRotationAngleInRadians() const;
    bool isRotated() const;

    DoublePoint _centerPoint;
    double _centerPointZ = 0.0;
    DoublePoint _majorAxisEndPoint;
    double _majorAxisEndPointZ = 0.0;
    double _ratio = 0.0;
    DXFArcRange _angles;
};

class DXFBezierSpline : public DXFEntity
{
public:
    static constexpr double BEZIER_DELTA = 1e-6;

    DXFBezierSpline();
    DXFBezierSpline(const DXFBezierSpline& other) = default;

    void validateEntityData() override;
    void _dump(QTextStream* out) const override;
    DoubleRect getBoundingBox() const override;
    void flipY() override;
    void rotate(const DoublePoint& centre, double angle) override;
    void flip(double value, DoublePoint::Axis axis) override;
    void scale(double sx, double sy) override;
    void translate(double dx, double dy) override;
    QPair<DoublePoint, DoublePoint> getEndPoints() const override;
    void setEndPoint(bool start, DoublePoint p) override;
    void swapEndPoints() override;
    bool hit(DoublePoint p, double* distance, double tolerance) const override;
    DXFEntity* split(DoubleRect rect) override;
    bool save(Fio* f) const override;
    bool load(Fio* f) override;

    bool findFirstIntersection(DoubleRect rect, double* t) const;

    DoublePoint _cpts[4];
};

class DXFSpline : public DXFEntity
{
public:
    class DXFControlPoint
    {
    public:
        DXFControlPoint() = default;
        DXFControlPoint(double x, double y, double z) : _point(x, y), _z(z) {}
        void flipY() { _point.y = -_point.y; }
        void translate(double dx, double dy)
        {
            _point.x += dx;
            _point.y += dy;
        }
        DoubleRect getBoundingBox() const { return DoubleRect(_point, _point); }
        void _dump(QTextStream* out) const;
        bool save(Fio* f) const;
        // A new control point, or null when the record is not one.
        static DXFControlPoint* load(Fio* f);

        DoublePoint _point;
        double _z = 0.0;
    };

    DXFSpline();
    explicit DXFSpline(const DL_SplineData& data);
    DXFSpline(const DXFSpline& other) = default;

    void addKnot(double k) { _knotValueList.append(k); }
    void addControlPoint(const DL_ControlPointData& data);

    void validateEntityData() override;
    void _dump(QTextStream* out) const override;
    DoubleRect getBoundingBox() const override;
    void flipY() override;
    void rotate(const DoublePoint& centre, double angle) override;
    void flip(double value, DoublePoint::Axis axis) override;
    void scale(double sx, double sy) override;
    void translate(double dx, double dy) override;
    QPair<DoublePoint, DoublePoint> getEndPoints() const override;
    void setEndPoint(bool start, DoublePoint p) override;
    void swapEndPoints() override;
    bool save(Fio* f) const override;
    bool load(Fio* f) override;

    // The cubic Bezier pieces of the spline, new entities the caller takes
    // over; empty (with a warning) when the spline cannot be converted.
    QList<DXFBezierSpline*> convertToBeziers() const;

    int _degree = 0;
    int _flags = 0;
    int _numKnots = 0;
    int _numControlPoints = 0;
    QList<double> _knotValueList;
    QList<DXFControlPoint> _controlPointList;
    // The weight of each control point as read (1 for a plain spline); not
    // part of the record, which only ever holds splines of the import.
    QList<double> _weightList;

    // True when some weight is not 1.
    bool isRational() const;
};

class DXFPolyline : public DXFEntity
{
public:
    DXFPolyline();
    DXFPolyline(const DXFPolyline& other);
    ~DXFPolyline() override;

    void validateEntityData() override;
    DoubleRect getBoundingBox() const override;
    void flipY() override;
    void rotate(const DoublePoint& centre, double angle) override;
    void flip(double value, DoublePoint::Axis axis) override;
    void scale(double sx, double sy) override;
    void translate(double dx, double dy) override;
    QPair<DoublePoint, DoublePoint> getEndPoints() const override;
    void setEndPoint(bool start, DoublePoint p) override;
    void swapEndPoints() override;
    bool hit(DoublePoint p, double* distance, double tolerance) const override;
    bool save(Fio* f) const override;
    bool load(Fio* f) override;

    // Gives the polyline every error of its members (after validation), so
    // that one bad segment takes the whole polyline out of an import.
    void takeMemberErrors();

    // The members, owned by the polyline, in vertex order.
    QList<DXFEntity*> _entityList;
};

// The entities of one import in file order. The list does not delete its
// entities by itself.
class DXFEntityList : public QList<DXFEntity*>
{
public:
    DXFEntityList() = default;

    void numberEntities();
    void removeInvalidEntities();
    void deleteEntities();
    DoubleRect getBoundingBox() const;
    void flipAndTranslate();
    void _dump(const QString& title) const;
    bool save(Fio* f) const;
    // A new list, or the list already read under the same tag, or null.
    static DXFEntityList* load(Fio* f);
};

class DXFEntityLoader
{
public:
    // One entity record of any kind: a new entity the caller owns, the
    // entity already read under the same tag, or null on failure.
    // isNew (when given) tells a new entity from one read earlier.
    static DXFEntity* load(Fio* f, bool* isNew = nullptr);
};

// The union of the boxes of the entities; the zero rectangle for none.
DoubleRect unionOfBoxes(const QList<DXFEntity*>& entities);

} // namespace dxf
