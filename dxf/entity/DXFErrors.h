#pragma once
// The vocabulary of drawing-import problems: the catalogue of error codes
// with their user texts, the per-entity list of codes, and the display texts
// of entity kinds and of polyline and spline flags.
#include <QList>
#include <QString>

namespace dxf {

enum E_DXF_ENTITY_TYPE : int {
    E_DXF_ENTITY_TYPE_UNINITIALIZED = 0,
    E_DXF_ENTITY_TYPE_LINE = 1,
    E_DXF_ENTITY_TYPE_CIRCULAR_ARC = 2,
    E_DXF_ENTITY_TYPE_ELLIPSE = 3,
    E_DXF_ENTITY_TYPE_POLYLINE = 4,
    E_DXF_ENTITY_TYPE_VERTEX = 5,
    E_DXF_ENTITY_TYPE_SPLINE = 6,
    E_DXF_ENTITY_TYPE_BEZIER_SPLINE = 7,
};

typedef int E_DXF_ERROR;
typedef int E_DXF_ERROR_SEVERITY;
typedef int E_DXF_POLYLINE_ENTITY_TYPE;

// Number of codes in the catalogue (0 to 23). Codes 19 to 23 keep numbers
// that no drawing can hold (not finite, or too large for a board's grid),
// spline degrees without a cubic form, values that are not numbers at all,
// radii that are not positive and splines that give no curve out of the
// workspace.
inline constexpr int DXF_ERROR_COUNT = 24;
inline constexpr E_DXF_ERROR DXF_ERROR_OUT_OF_RANGE = 19;
inline constexpr E_DXF_ERROR DXF_ERROR_SPLINE_DEGREE = 20;
inline constexpr E_DXF_ERROR DXF_ERROR_NOT_A_NUMBER = 21;
inline constexpr E_DXF_ERROR DXF_ERROR_RADIUS = 22;
inline constexpr E_DXF_ERROR DXF_ERROR_SPLINE_CURVE = 23;
// The codes the polyline reader names: too few vertices, vertices that all
// lie at one place, and a vertex count that disagrees with the file's.
inline constexpr E_DXF_ERROR DXF_ERROR_TOO_FEW_VERTICES = 9;
inline constexpr E_DXF_ERROR DXF_ERROR_VERTEX_COUNT = 10;
inline constexpr E_DXF_ERROR DXF_ERROR_SAME_VERTICES = 11;
// The largest distance from the origin of any coordinate or length read
// from a drawing: beyond it the board grid's integers would overflow.
inline constexpr double DXF_COORDINATE_LIMIT = 1e6;
// The largest radius of an arc: a nearly straight one lies within the
// limit while its centre may not; beyond this its points would lose the
// precision of the drawing.
inline constexpr double DXF_ARC_RADIUS_LIMIT = 1e9;

class DXFError
{
public:
    DXFError();
    DXFError(E_DXF_ERROR code, E_DXF_ERROR_SEVERITY severity, E_DXF_ENTITY_TYPE entityType, const QString& text);

    E_DXF_ERROR _code;
    E_DXF_ERROR_SEVERITY _severity;
    E_DXF_ENTITY_TYPE _entityType;
    QString _text;
};

class DXFErrorList
{
public:
    DXFErrorList();

    void addError(E_DXF_ERROR code);
    // One line per code: "Error: " and the catalogue text.
    QString getErrorStr() const;
    const QList<E_DXF_ERROR>& errors() const { return _errors; }

    // The catalogue, filled by the first list constructed in the process.
    static const QList<DXFError>& catalogue();

private:
    QList<E_DXF_ERROR> _errors;
    static QList<DXFError> _dxfErrorList;
};

class DXFEntityStrings
{
public:
    static const DXFEntityStrings& s_rInstance();

    QString getEntityTypeName(int type) const;
    QString getPolylineEntityTypeStr(int type) const;
    QString getSplineFlagStr(int flags) const;
    QString getPolylineFlagStr(int flags) const;

private:
    DXFEntityStrings();
    static QString flagLines(const QStringList& table, int flags);

    QStringList _splineFlags;
    QStringList _polylineFlags;
    QStringList _entityTypeNames;
    QStringList _polylineEntityTypeNames;
};

} // namespace dxf
