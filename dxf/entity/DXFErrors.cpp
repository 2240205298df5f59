/*
 * Turns drawing-import error codes, entity kinds and flag words into translated text for the user.
 * A static catalogue indexed by code is filled when the first DXFErrorList is constructed; each
 * list then stores bare codes and looks up their texts when its report is built. Names of kinds
 * and flags live in a separate singleton made on first use. Both translate their texts once, at
 * that moment, so a translator installed later leaves them as they are.
 */
#include "dxf/entity/DXFErrors.h"

#include <QCoreApplication>
#include <QMutex>
#include <QStringList>

namespace dxf {

namespace {
// The context must match the one in the QT_TRANSLATE_NOOP marks of the table below, or the lookup
// misses. Qt then gives back the source text.
QString tr(const char* text) { return QCoreApplication::translate("DXFErrorList", text); }
QString trs(const char* text) { return QCoreApplication::translate("DXFEntityStrings", text); }
} // namespace

// The position of an entry is its code, so entries may only be added in code order. Empty until
// the first list is constructed.
QList<DXFError> DXFErrorList::_dxfErrorList;

// Code, severity and entity type equal those of catalogue entry 0; only the text tells a default
// error from "No errors found".
DXFError::DXFError()
    : _code(0), _severity(0), _entityType(E_DXF_ENTITY_TYPE_UNINITIALIZED),
      _text(QStringLiteral("unintialized error description"))
{
}

DXFError::DXFError(E_DXF_ERROR code, E_DXF_ERROR_SEVERITY severity, E_DXF_ENTITY_TYPE entityType,
                   const QString& text)
    : _code(code), _severity(severity), _entityType(entityType), _text(text)
{
}

DXFErrorList::DXFErrorList()
{
    // Two threads making their first lists at once would otherwise both find the catalogue empty
    // and fill it twice. getErrorStr() takes no lock, which relies on nothing changing the
    // catalogue once it is filled.
    static QMutex lock;
    QMutexLocker locker(&lock);
    // Being non-empty is the mark that the catalogue is filled.
    if (!_dxfErrorList.isEmpty())
        return;
    struct Entry
    {
        // 0 for no error, 1 for unsupported polyline flags, 2 for all the others.
        int severity;
        E_DXF_ENTITY_TYPE type;
        const char* text;
    };
    // The order is the code: the entry at index 19 must be the DXF_ERROR_OUT_OF_RANGE text, the
    // one at 23 DXF_ERROR_SPLINE_CURVE. A new code goes at the end, with DXF_ERROR_COUNT raised.
    // Too many entries fail to compile, but too few do not: the rest would be zeroed, with a null
    // text. The macro only marks a literal for extraction and leaves it untranslated.
    static const Entry entries[DXF_ERROR_COUNT] = {
        {0, E_DXF_ENTITY_TYPE_UNINITIALIZED, QT_TRANSLATE_NOOP("DXFErrorList", "No errors found.\n")},
        {2, E_DXF_ENTITY_TYPE_LINE,
         QT_TRANSLATE_NOOP("DXFErrorList", "The start and end points of a line must not be equal.\n")},
        {2, E_DXF_ENTITY_TYPE_SPLINE,
         QT_TRANSLATE_NOOP("DXFErrorList",
                           "The number of DXF Control Point Entities in the dxf file is not equal to the number of "
                           "control points value in the DXF Spline Entity.\n")},
        {2, E_DXF_ENTITY_TYPE_SPLINE,
         QT_TRANSLATE_NOOP("DXFErrorList",
                           "Invalid number of control points in spline. The number of control points must be greater "
                           "than or equal to the degree of the spline + 1.\n")},
        {2, E_DXF_ENTITY_TYPE_SPLINE,
         QT_TRANSLATE_NOOP("DXFErrorList",
                           "The number of DXF Knot Entities in the dxf file is not equal to the number of knots value "
                           "in the DXF Spline Entity.\n")},
        {2, E_DXF_ENTITY_TYPE_SPLINE,
         QT_TRANSLATE_NOOP("DXFErrorList",
                           "Invalid number of knots in spline. The number of knots should be equal to the number of "
                           "control points + the degree of the spline + 1.\n")},
        {2, E_DXF_ENTITY_TYPE_SPLINE,
         QT_TRANSLATE_NOOP("DXFErrorList", "Invalid knot value. Knot values must be in ascending order.\n")},
        {2, E_DXF_ENTITY_TYPE_SPLINE,
         QT_TRANSLATE_NOOP("DXFErrorList",
                           "Invalid knot multiple found. The number of interior knots (knots with a value other than "
                           "zero or one), with the same value must be less than or equal to the degree of the spline + "
                           "1.\n")},
        {1, E_DXF_ENTITY_TYPE_POLYLINE,
         QT_TRANSLATE_NOOP("DXFErrorList",
                           "One or more DXF Polyline Entity flag bits were set, but are not supported.\n")},
        {2, E_DXF_ENTITY_TYPE_POLYLINE,
         QT_TRANSLATE_NOOP("DXFErrorList",
                           "The number of vertices found for this polyline in the dxf file was zero or one. This is "
                           "not enough to define a polyline.\n")},
        {2, E_DXF_ENTITY_TYPE_POLYLINE,
         QT_TRANSLATE_NOOP("DXFErrorList",
                           "The number of vertices given by the DXF Polyline Entity is not equal to the number of DXF "
                           "Vertex Entities found for this polyline in the dxf file.\n")},
        {2, E_DXF_ENTITY_TYPE_POLYLINE,
         QT_TRANSLATE_NOOP("DXFErrorList", "Two consecutive polyline vertices must not be at the same location.\n")},
        {2, E_DXF_ENTITY_TYPE_POLYLINE,
         QT_TRANSLATE_NOOP("DXFErrorList",
                           "One or more circular arc segments of the DXF Polyline Entity is not valid.\n")},
        {2, E_DXF_ENTITY_TYPE_ELLIPSE,
         QT_TRANSLATE_NOOP("DXFErrorList", "The Major Radius Point must not be equal to the center point.\n")},
        {2, E_DXF_ENTITY_TYPE_ELLIPSE,
         QT_TRANSLATE_NOOP("DXFErrorList",
                           "The ratio of the minor axis to the major axis must not be equal to zero.\n")},
        {2, E_DXF_ENTITY_TYPE_ELLIPSE, QT_TRANSLATE_NOOP("DXFErrorList", "The start and end angles must not be equal.\n")},
        {2, E_DXF_ENTITY_TYPE_ELLIPSE,
         QT_TRANSLATE_NOOP("DXFErrorList", "The start angle must be in the range 0 degrees to 360 degrees.\n")},
        {2, E_DXF_ENTITY_TYPE_ELLIPSE,
         QT_TRANSLATE_NOOP("DXFErrorList", "The end angle must be in the range 0 degrees to 360 degrees.\n")},
        {2, E_DXF_ENTITY_TYPE_CIRCULAR_ARC,
         QT_TRANSLATE_NOOP("DXFErrorList", "The start and end angles must not be equal.\n")},
        {2, E_DXF_ENTITY_TYPE_UNINITIALIZED,
         QT_TRANSLATE_NOOP("DXFErrorList",
                           "A coordinate, length, angle, knot or weight is not a finite number, or lies beyond "
                           "1000000 drawing units from the origin.\n")},
        {2, E_DXF_ENTITY_TYPE_SPLINE,
         QT_TRANSLATE_NOOP("DXFErrorList", "Invalid spline degree. Only splines of degree 1, 2 or 3 can be imported.\n")},
        {2, E_DXF_ENTITY_TYPE_UNINITIALIZED,
         QT_TRANSLATE_NOOP("DXFErrorList",
                           "A value that should be a number is not one (such as \"nan\", \"inf\" or text).\n")},
        {2, E_DXF_ENTITY_TYPE_UNINITIALIZED, QT_TRANSLATE_NOOP("DXFErrorList", "The radius must be larger than 0.\n")},
        {2, E_DXF_ENTITY_TYPE_SPLINE,
         QT_TRANSLATE_NOOP("DXFErrorList",
                           "The spline's knots give its curve no length, or its curve cannot be turned into Bezier "
                           "pieces.\n")},
    };
    // The loop index becomes the stored code, which keeps code and position equal for the lookup
    // in getErrorStr().
    for (int code = 0; code < DXF_ERROR_COUNT; ++code)
        _dxfErrorList.append(DXFError(code, entries[code].severity, entries[code].type, tr(entries[code].text)));
}

const QList<DXFError>& DXFErrorList::catalogue()
{
    // Constructed only for its side effect: it fills the catalogue if no list has existed yet.
    DXFErrorList fill;
    return _dxfErrorList;
}

// Neither checks the range nor drops duplicates: a code added twice is reported twice.
void DXFErrorList::addError(E_DXF_ERROR code) { _errors.append(code); }

// No separator is added because each catalogue text ends in its own line break. Codes 1 and 22
// thus give two lines, and a list without codes gives an empty string, not the text of code 0.
QString DXFErrorList::getErrorStr() const
{
    QString text;
    for (E_DXF_ERROR code : _errors) {
        // Codes come only from the entities' own checks; an unknown one still
        // reports rather than reading outside the catalogue.
        const QString entry = code >= 0 && code < _dxfErrorList.size() ? _dxfErrorList.at(code)._text : QString();
        text += QStringLiteral("Error: ") + entry;
    }
    return text;
}

const DXFEntityStrings& DXFEntityStrings::s_rInstance()
{
    // Built on the first call; the language guarantees a single construction even when threads
    // race to it.
    static const DXFEntityStrings instance;
    return instance;
}

DXFEntityStrings::DXFEntityStrings()
{
    // Index n names the bit of value 1 << n, so "Rational" at index 2 stands for 4. Reordering
    // either flag table would mislabel flags.
    _splineFlags = {trs("Closed"), trs("Periodic"), trs("Rational"), trs("Planar"), trs("Linear")};
    _polylineFlags = {
        trs("This is a closed polyline (or a polygon mesh closed in the M direction)."),
        trs("Curve-fit vertices have been added."),
        trs("Spline-fit vertices have been added."),
        trs("This is a 3D polyline."),
        trs("This is a 3D polygon mesh."),
        trs("The polygon mesh is closed in the N direction."),
        trs("The polyline is a polyface mesh."),
        trs("The linetype pattern is generated continuously around the vertices of this polyline."),
    };
    // Indexed by E_DXF_ENTITY_TYPE, from 0 to 7, so a new kind needs its name at the same
    // position.
    _entityTypeNames = {trs("Uninitialized"), trs("Line"),   trs("CircularArc"), trs("Ellipse"),
                        trs("Polyline"),      trs("Vertex"), trs("Spline"),      trs("BezierSpline")};
    _polylineEntityTypeNames = {trs("Uninitialized"), trs("POLYLINE"), trs("LWPOLYLINE")};
}

QString DXFEntityStrings::getEntityTypeName(int type) const
{
    // The type is a plain int, so any value can arrive; one outside the table yields a fixed,
    // untranslated message instead of an invalid index.
    if (type < 0 || type >= _entityTypeNames.size())
        return QStringLiteral("Invalid entityType passed to DXFConsts::getEntityTypeName");
    return _entityTypeNames.at(type);
}

QString DXFEntityStrings::getPolylineEntityTypeStr(int type) const
{
    if (type < 0 || type >= _polylineEntityTypeNames.size())
        return QStringLiteral("Invalid polylineEntityType passed to DXFConsts::getPolylineEntityTypeStr().");
    return _polylineEntityTypeNames.at(type);
}

// Spline flags of 9 (1 + 8) give the lines "Closed" and "Planar". Bits beyond the table are
// skipped, so spline flags of 32 alone give an empty string, while 0 gives the "No flags set."
// sentence.
QString DXFEntityStrings::flagLines(const QStringList& table, int flags)
{
    if (flags == 0)
        return QStringLiteral("No flags set.");
    QString text;
    for (int bit = 0; bit < table.size(); ++bit)
        if (flags & (1 << bit))
            text += QStringLiteral("\t\t") + table.at(bit) + QStringLiteral("\n");
    return text;
}

QString DXFEntityStrings::getSplineFlagStr(int flags) const { return flagLines(_splineFlags, flags); }

QString DXFEntityStrings::getPolylineFlagStr(int flags) const { return flagLines(_polylineFlags, flags); }

} // namespace dxf
