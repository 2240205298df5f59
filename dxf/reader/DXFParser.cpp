#include "dxf/reader/DXFParser.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QtDebug>

#include <dxflib/dl_dxf.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace dxf {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("DXFParser", text); }

const char* const unitNames[DXF_UNKNOWN_UNITS + 1] = {
    QT_TRANSLATE_NOOP("DXFParser", "Unitless"),
    QT_TRANSLATE_NOOP("DXFParser", "Inches"),
    QT_TRANSLATE_NOOP("DXFParser", "Feet"),
    QT_TRANSLATE_NOOP("DXFParser", "Miles"),
    QT_TRANSLATE_NOOP("DXFParser", "Millimeters"),
    QT_TRANSLATE_NOOP("DXFParser", "Centimeters"),
    QT_TRANSLATE_NOOP("DXFParser", "Meters"),
    QT_TRANSLATE_NOOP("DXFParser", "Kilometers"),
    QT_TRANSLATE_NOOP("DXFParser", "Microinches"),
    QT_TRANSLATE_NOOP("DXFParser", "Mils"),
    QT_TRANSLATE_NOOP("DXFParser", "Yards"),
    QT_TRANSLATE_NOOP("DXFParser", "Angstroms"),
    QT_TRANSLATE_NOOP("DXFParser", "Nanometers"),
    QT_TRANSLATE_NOOP("DXFParser", "Microns"),
    QT_TRANSLATE_NOOP("DXFParser", "Decimeters"),
    QT_TRANSLATE_NOOP("DXFParser", "Decameters"),
    QT_TRANSLATE_NOOP("DXFParser", "Hectometers"),
    QT_TRANSLATE_NOOP("DXFParser", "Gigameters"),
    QT_TRANSLATE_NOOP("DXFParser", "Astronomical units"),
    QT_TRANSLATE_NOOP("DXFParser", "Light years"),
    QT_TRANSLATE_NOOP("DXFParser", "Parsecs"),
    QT_TRANSLATE_NOOP("DXFParser", "Unknown units"),
};

QString internalError() { return tr("The DXF file could not be imported due to an internal error.\n"); }

// dxflib sizes some arrays from counts in the file before reading what they
// count (spline knots, control and fit points, light polyline vertices,
// leader vertices): a crafted count takes gigabytes. A count larger than the
// file's number of lines cannot be honest, and such a file is not read. The
// file is walked in the same code and value line pairs that dxflib reads.
bool countsFit(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    const long long limit = lines.size();
    QByteArray entity;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        // Codes and counts are read as dxflib reads them: the leading
        // digits, so "72J8" is code 72 and a line without digits is code 0.
        const long long code = std::strtoll(lines.at(i).trimmed().constData(), nullptr, 10);
        const QByteArray value = lines.at(i + 1).trimmed();
        if (code == 0) {
            // Compared without regard to case: a file that dxflib may take
            // for one of these entities is checked all the same.
            entity = value.toUpper();
            continue;
        }
        const bool counted = (entity == "SPLINE" && (code == 72 || code == 73 || code == 74))
            || (entity == "LWPOLYLINE" && code == 90) || (entity == "LEADER" && code == 76);
        if (!counted)
            continue;
        // dxflib reads the leading digits (strtol and atoi alike).
        const long long n = std::strtoll(value.constData(), nullptr, 10);
        if (n < 0 || n > limit)
            return false;
    }
    return true;
}

} // namespace

// --- DXFPolylineBuilder --------------------------------------------------------

DXFPolylineBuilder::DXFPolylineBuilder(int count, bool closed)
    : _numVertices(count), _closed(closed), _polyline(std::make_unique<DXFPolyline>())
{
}

bool DXFPolylineBuilder::addVertex(const DL_VertexData& vertex)
{
    auto v = std::make_unique<DL_VertexData>(vertex);
    if (!_firstVertex) {
        _firstVertex = std::make_unique<DL_VertexData>(vertex);
    } else if (v->x != _lastVertex->x || v->y != _lastVertex->y) {
        const DoublePoint from(_lastVertex->x, _lastVertex->y), to(v->x, v->y);
        const double bulge = _lastVertex->bulge;
        if (bulge == 0.0) {
            _polyline->_entityList.append(new DXFLine(from, 0.0, to, 0.0));
        } else {
            DoublePoint centre;
            double z = 0, radius = 0;
            DXFArcRange range;
            DXFGeometry::calculateCircularArcData(from, bulge, to, &centre, &z, &radius, &range);
            auto* arc = new DXFCircularArc(centre, z, radius, range._startAngle * 180 / M_PI,
                                           range._endAngle * 180 / M_PI);
            // Run from the later vertex to the earlier one, so that after the
            // import's y flip every member runs from the earlier vertex on.
            if (bulge > 0)
                arc->swapEndPoints();
            _polyline->_entityList.append(arc);
        }
    }
    _lastVertex = std::move(v);
    ++_numVerticesRead;
    return _numVertices >= 1 && _numVerticesRead >= _numVertices;
}

// --- DxfCreator ----------------------------------------------------------------

DxfCreator::DxfCreator(DXFEntityList* list, int* units) : _list(list), _units(units) {}

DxfCreator::~DxfCreator() = default;

void DxfCreator::_addCallback(const QString& name, bool implemented)
{
    ++(implemented ? _implemented : _unimplemented)[name];
}

void DxfCreator::addBlock(const DL_BlockData& data)
{
    _addCallback(QStringLiteral("addBlock"), false);
    _blockNames.append(QString::fromStdString(data.name));
}

void DxfCreator::addLine(const DL_LineData& data)
{
    _addCallback(QStringLiteral("addLine"), true);
    _list->append(new DXFLine(data));
}

void DxfCreator::addArc(const DL_ArcData& data)
{
    _addCallback(QStringLiteral("addArc"), true);
    _list->append(new DXFCircularArc(data));
}

void DxfCreator::addCircle(const DL_CircleData& data)
{
    _addCallback(QStringLiteral("addEllipse"), true);
    const DL_EllipseData e(data.cx, data.cy, data.cz, data.cx + data.radius, data.cy, data.cz, 1.0, 0.0,
                           6.283185307179586);
    _list->append(new DXFEllipse(e));
}

void DxfCreator::addEllipse(const DL_EllipseData& data)
{
    _addCallback(QStringLiteral("addEllipse"), true);
    // The entity keeps an absolute major-axis end: the one opposite the
    // record's axis vector.
    DL_EllipseData e = data;
    e.mx = data.cx - data.mx;
    e.my = data.cy - data.my;
    e.mz = data.cz - data.mz;
    _list->append(new DXFEllipse(e));
}

void DxfCreator::addPolyline(const DL_PolylineData& data)
{
    _addCallback(QStringLiteral("addPolyline"), true);
    if (_builder)
        finishPolyline(false);
    const int count = data.number == 0 ? -1 : int(std::min<unsigned>(data.number, unsigned(INT_MAX)));
    _builder = std::make_unique<DXFPolylineBuilder>(count, (data.flags & 1) != 0);
}

void DxfCreator::addVertex(const DL_VertexData& data)
{
    _addCallback(QStringLiteral("addVertex"), true);
    if (!_builder) {
        qWarning("Vertex seen outside of DXFPolyline definition in DXFCreator::addVertex().");
        return;
    }
    if (_builder->addVertex(data))
        finishPolyline(true);
}

void DxfCreator::endSequence()
{
    if (_builder)
        finishPolyline(true);
}

void DxfCreator::finishPolyline(bool close)
{
    DXFPolylineBuilder& b = *_builder;
    if (close && b._closed && b._lastVertex
        && (b._lastVertex->x != b._firstVertex->x || b._lastVertex->y != b._firstVertex->y))
        b.addVertex(*b._firstVertex);
    if (!b._polyline->_entityList.isEmpty())
        _list->append(b._polyline.release());
    else
        qWarning("Empty Polyline");
    _builder.reset();
}

void DxfCreator::addSpline(const DL_SplineData& data)
{
    _addCallback(QStringLiteral("addSpline"), true);
    _spline = new DXFSpline(data);
    _list->append(_spline);
}

void DxfCreator::addControlPoint(const DL_ControlPointData& data)
{
    if (_spline)
        _spline->addControlPoint(data);
}

void DxfCreator::addKnot(const DL_KnotData& data)
{
    if (_spline)
        _spline->addKnot(data.k);
}

void DxfCreator::setVariableInt(const std::string& key, int value, int)
{
    if (key == "$INSUNITS")
        *_units = value >= 0 && value <= 20 ? value : DXF_UNKNOWN_UNITS;
}

bool DxfCreator::partialImport(QString* text) const
{
    text->clear();
    if (_unimplemented.isEmpty())
        return false;
    bool hatching = false;
    for (auto it = _unimplemented.constBegin(); it != _unimplemented.constEnd(); ++it) {
        const QString& name = it.key();
        if (name.startsWith(QLatin1String("end")) || name.startsWith(QLatin1String("set")))
            continue;
        if (name == QLatin1String("linkImage")) {
            *text += tr("Linking images is not supported.\n");
            continue;
        }
        if (!name.startsWith(QLatin1String("add")) || name == QLatin1String("addLayer"))
            continue;
        if (name == QLatin1String("addBlock")) {
            for (const QString& block : _blockNames)
                if (block != QLatin1String("*Model_Space") && block != QLatin1String("*Paper_Space")
                    && block != QLatin1String("*Paper_Space0")) {
                    *text += tr("Blocks are not supported.\n");
                    break;
                }
            continue;
        }
        if (name == QLatin1String("addInsert"))
            continue;
        if (name.contains(QLatin1String("Hatch"))) {
            if (!hatching)
                *text += tr("Hatching is not supported.\n");
            hatching = true;
            continue;
        }
        if (name == QLatin1String("addImage")) {
            *text += tr("Adding images is not supported.\n");
            continue;
        }
        if (name == QLatin1String("addComment") || name.contains(QLatin1String("addDim"))
            || name.contains(QLatin1String("addLeader")))
            continue;
        *text += name.mid(3) + tr(" is not supported.\n");
    }
    return !text->isEmpty();
}

void DxfCreator::_dump(QTextStream* out) const
{
    const QString rule(45, QLatin1Char('='));
    *out << "\n";
    auto block = [&](const QMap<QString, unsigned int>& table, const char* title) {
        if (table.isEmpty())
            return;
        *out << rule << "\n" << title << "\n" << rule << "\n";
        for (auto it = table.constBegin(); it != table.constEnd(); ++it)
            *out << it.key() << " was called " << it.value() << (it.value() == 1 ? " time." : " times.") << "\n";
        *out << "\n";
    };
    block(_implemented, "Implemented DXF callback function calls.");
    block(_unimplemented, "Unimplemented DXF callback function calls.");
    *out << "\n";
}

// --- DXFParser -----------------------------------------------------------------

DXFParser::DXFParser()
    : _importErrorNames{QStringLiteral("E_DXF_IMPORT_ERROR_NONE"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_NULL_IMPORTSTRPTR"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_NULL_DXFSHAPEDATALISTPTR"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_EMPTY_FILE_NAME"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_DXF_FILE_NOT_EXIST"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_FAILED"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_NO_ENTITIES_AFTER_PARTIAL_IMPORT"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_NO_ENTITIES_AFTER_VALIDATION"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_INVALID_ENTITIES_FOUND"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND"),
                        QStringLiteral("")}
{
}

DXFParser::~DXFParser() = default;

bool DXFParser::readDrawing(const QByteArray& bytes)
{
    if (!countsFit(bytes))
        return false;
    std::istringstream stream(std::string(bytes.constData(), size_t(bytes.size())));
    DL_Dxf reader;
    // dxflib reports trouble by exceptions from the standard library
    // (allocation, conversions); any of them fails the import.
    try {
        return reader.in(stream, _creator.get());
    } catch (...) {
        return false;
    }
}

E_DXF_IMPORT_ERROR DXFParser::import(const QString& fileName, DXFEntityList* list, QString* text)
{
    if (!text)
        return E_DXF_IMPORT_ERROR_NULL_IMPORTSTRPTR;
    *text = QString();
    if (!list) {
        *text = internalError();
        return E_DXF_IMPORT_ERROR_NULL_DXFSHAPEDATALISTPTR;
    }
    _list = list;
    _list->clear();
    if (fileName.isEmpty()) {
        *text = internalError();
        return E_DXF_IMPORT_ERROR_EMPTY_FILE_NAME;
    }
    if (!QFileInfo::exists(fileName)) {
        *text = tr("The DXF file '") + fileName + tr("' does not exist.");
        return E_DXF_IMPORT_ERROR_DXF_FILE_NOT_EXIST;
    }
    _fileName = fileName;
    _creator = std::make_unique<DxfCreator>(_list, &_units);
    bool read = false;
    {
        // The file is read here and handed to dxflib as a stream: dxflib's
        // own file reading never ends on a folder or a device, so only a
        // regular file is read at all.
        QFile file(fileName);
        if (QFileInfo(fileName).isFile() && file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (file.error() == QFileDevice::NoError)
                read = readDrawing(bytes);
        }
    }
    if (!read) {
        *text = internalError();
        _creator.reset();
        return E_DXF_IMPORT_ERROR_FAILED;
    }
    _list->numberEntities();
    QString partialText;
    const bool partial = _creator->partialImport(&partialText);
    if (partial)
        *text += partialText;
    if (_list->isEmpty()) {
        text->prepend(tr("After excluding unsupported entities, there are no entities left to import.\n"));
        return E_DXF_IMPORT_ERROR_NO_ENTITIES_AFTER_PARTIAL_IMPORT;
    }
    QString validation;
    const bool invalid = !validate(&validation);
    if (invalid)
        *text += validation;
    removeInvalidEntities();
    if (_list->isEmpty()) {
        text->prepend(tr("After removing invalid entities, there are no entities left to import.\n"));
        return E_DXF_IMPORT_ERROR_NO_ENTITIES_AFTER_VALIDATION;
    }
    _list->flipAndTranslate();
    if (partial && invalid) {
        text->prepend(tr("Unsupported and invalid entities were found in this file, and were not imported.\n"));
        return E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_INVALID_ENTITIES_FOUND;
    }
    if (partial) {
        text->prepend(tr("Some of the entities in this file are unsupported, and were not imported.\n"));
        return E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID;
    }
    if (invalid) {
        text->prepend(tr("Invalid entities were found in this file, and were not imported.\n"));
        return E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND;
    }
    return E_DXF_IMPORT_ERROR_NONE;
}

bool DXFParser::validate(QString* text)
{
    bool valid = true;
    if (_list)
        for (DXFEntity* e : *_list) {
            e->validateEntityData();
            valid = valid && e->_valid;
        }
    if (valid) {
        *text = tr("There were no errors.");
        return true;
    }
    *text = tr("The following errors were found.\n") + getErrorStr();
    return false;
}

QString DXFParser::getErrorStr() const
{
    QString text;
    if (_list)
        for (const DXFEntity* e : *_list) {
            if (!e->_valid)
                text += e->getErrorStr();
        }
    return text;
}

void DXFParser::removeInvalidEntities()
{
    if (_list)
        _list->removeInvalidEntities();
}

QString DXFParser::getImportErrorStr(int code) const
{
    if (code < 0 || code >= _importErrorNames.size())
        return QStringLiteral("Invalid error value passed to DXFParser::getReturnValueStr().");
    return _importErrorNames.at(code);
}

QString DXFParser::getDXFMeasurementUnitsStr(E_DXF_MEASUREMENT_UNITS units)
{
    if (units < 0 || units > DXF_UNKNOWN_UNITS)
        units = DXF_UNKNOWN_UNITS;
    return QCoreApplication::translate("DXFParser", unitNames[units]);
}

void DXFParser::_dump(QTextStream* out) const
{
    *out << _fileName << "\n\n";
    if (_creator) {
        _creator->_dump(out);
        *out << "\n";
    }
    const qsizetype count = _list ? _list->size() : 0;
    if (_list)
        for (const DXFEntity* e : *_list) {
            e->_dump(out);
            *out << "\n";
        }
    *out << "Total number of DXFEntity objects = " << count << "\n";
    *out << "Total DXFEntity Memory Allocated = " << 24 * count << "\n\n";
}

} // namespace dxf
