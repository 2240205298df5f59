// The receiver of dxflib's callbacks and the builder of polylines.
#include "dxf/reader/DXFCreator.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>
#include <QtDebug>

#include <algorithm>
#include <climits>
#include <cmath>

namespace dxf {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("DXFParser", text); }

// The blocks that hold a layout rather than a drawing's part: model space
// and the paper spaces, named with "*" in newer files and "$" in R12 ones.
bool isLayoutBlock(const QString& name)
{
    static const QRegularExpression layout(QStringLiteral("^[*$](model|paper)_space\\d*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return layout.match(name).hasMatch();
}

bool isPaperSpaceBlock(const QString& name)
{
    static const QRegularExpression paper(QStringLiteral("^[*$]paper_space\\d*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return paper.match(name).hasMatch();
}

constexpr int frozenLayer = 1;
constexpr int layerOff = 2;

// "2 LINE, 1 ARC" from counts by kind.
QString kindCounts(const QMap<QString, int>& counts)
{
    QStringList parts;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        parts << QString::number(it.value()) + QLatin1Char(' ') + it.key();
    return parts.join(QLatin1String(", "));
}

// A text from the file in one short printable line.
QString printable(const QString& text)
{
    QString value = text.left(40);
    for (QChar& c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    return value;
}

// The segment from one vertex to the next is its chord when the arc of the
// bulge lies within the drawing's precision of it, or when the arc bends
// less than a half turn with a radius beyond the limit of arcs: its centre
// could not be held, and its middle lies at most chord^2 / (8 * limit) off
// the chord. A bulge beyond a half turn has an extent of about its radius,
// which is refused as out of range as it should be.
bool isChord(double chord, double bulge)
{
    const double b = std::fabs(bulge);
    if (!(b * chord / 2 > DXFCircularArc::ARC_DELTA))
        return true;
    const double radius = chord * (1 + b * b) / (4 * b);
    return b <= 1 && !(radius <= DXF_ARC_RADIUS_LIMIT);
}

// No segment from one vertex to the next: their ends lie within the
// precision of a line's ends (a line shorter than that is refused, and with
// it its whole polyline; programs that round differently write one place as
// two values a last digit apart), and so does the whole segment, its bulge
// lying within the precision of its chord. A segment a bulge carries far
// from its ends (a nearly full circle between two vertices a millionth
// apart) is an arc, however close its ends.
bool noSegment(const DL_VertexData& from, const DL_VertexData& to)
{
    const double d = DXFLine::LINE_DELTA, dx = to.x - from.x, dy = to.y - from.y;
    return std::fabs(dx) < d && std::fabs(dy) < d && isChord(std::hypot(dx, dy), from.bulge);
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
    } else if (noSegment(*_lastVertex, *v)) {
        // No segment: the chain goes on from where it is, with this
        // vertex's bulge.
        _lastVertex->bulge = v->bulge;
        ++_numVerticesRead;
        return _numVertices >= 1 && _numVerticesRead >= _numVertices;
    } else {
        const DoublePoint from(_lastVertex->x, _lastVertex->y), to(v->x, v->y);
        const double bulge = _lastVertex->bulge;
        if (isChord(from.distanceTo(to), bulge)) {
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
    // What a block definition holds is not drawn unless a reference places
    // it: its kinds say nothing about what was imported.
    if (!implemented && inBlockDefinition())
        return;
    ++(implemented ? _implemented : _unimplemented)[name];
}

bool DxfCreator::inBlockDefinition() const
{
    return _definingBlock;
}

void DxfCreator::addBlock(const DL_BlockData& data)
{
    _addCallback(QStringLiteral("addBlock"), false);
    const QString name = QString::fromStdString(data.name);
    _definingBlock = !name.isEmpty() && !isLayoutBlock(name);
    _paperSpaceBlock = isPaperSpaceBlock(name);
}

void DxfCreator::endBlock()
{
    _addCallback(QStringLiteral("endBlock"), false);
    _definingBlock = false;
    _paperSpaceBlock = false;
}

void DxfCreator::setFacts(const DXFByteCheck* check)
{
    _check = check;
    if (check && check->paperSpaceViewports > 0)
        _paperSpace[QStringLiteral("VIEWPORT")] = int(std::min<long long>(check->paperSpaceViewports, INT_MAX));
}

void DxfCreator::addLayer(const DL_LayerData& data)
{
    _addCallback(QStringLiteral("addLayer"), false);
    // A layer is off when its colour is negative (dxflib may or may not
    // have said so already), frozen with flag 1.
    int state = (data.flags & 1) ? frozenLayer : 0;
    if (data.off || getAttributes().getColor() < 0)
        state |= layerOff;
    const QString name = QString::fromStdString(data.name).toCaseFolded();
    if (state)
        _layerStates.insert(name, state);
    else
        _layerStates.remove(name);
}

DxfCreator::Placement DxfCreator::layerPlacement()
{
    if (_layerStates.isEmpty())
        return Placement::Model;
    const int state = _layerStates.value(QString::fromStdString(getAttributes().getLayer()).toCaseFolded());
    if (state & frozenLayer)
        return Placement::FrozenLayer;
    return state & layerOff ? Placement::OffLayer : Placement::Model;
}

DxfCreator::Placement DxfCreator::placement(bool planar, const DXFObjectFacts* facts)
{
    if (inBlockDefinition())
        return Placement::BlockDefinition;
    if (getAttributes().isInPaperSpace() || _paperSpaceBlock)
        return Placement::PaperSpace;
    if (facts && facts->invisible)
        return Placement::Invisible;
    if (const Placement layer = layerPlacement(); layer != Placement::Model)
        return layer;
    if (!planar || (facts && facts->badLine))
        return Placement::Model;
    // Arcs, circles and 2D polylines lie in the plane whose normal is their
    // extrusion. The drawing's plane seen from above keeps them as they
    // are; seen from below (the normal pointing down) the plane's x axis
    // is the drawing's -x, by the arbitrary-axis rule. Any other plane
    // shows them as ellipses or lines, which this import does not make.
    double n[3] = {0, 0, 1};
    getExtrusion()->getDirection(n);
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0) || !std::isfinite(length))
        return Placement::Model;
    if (std::fabs(n[0]) <= 1e-9 * length && std::fabs(n[1]) <= 1e-9 * length)
        return n[2] > 0 ? Placement::Model : Placement::Mirrored;
    return Placement::OffPlane;
}

bool DxfCreator::keep(Placement where, const char* kind)
{
    // A block definition's own entities are neither kept nor counted: they
    // are the block's, not the drawing's.
    auto named = [this](QStringList* names) {
        const QString layer = printable(QString::fromStdString(getAttributes().getLayer()));
        if (!names->contains(layer))
            names->append(layer);
    };
    switch (where) {
    case Placement::Model:
    case Placement::Mirrored: return true;
    case Placement::PaperSpace: ++_paperSpace[QLatin1String(kind)]; break;
    case Placement::OffPlane: ++_offPlane[QLatin1String(kind)]; break;
    case Placement::Invisible: ++_invisible[QLatin1String(kind)]; break;
    case Placement::OffLayer:
        ++_offLayer[QLatin1String(kind)];
        named(&_offLayerNames);
        break;
    case Placement::FrozenLayer:
        ++_frozenLayer[QLatin1String(kind)];
        named(&_frozenLayerNames);
        break;
    case Placement::BlockDefinition: break;
    }
    return false;
}

const DXFObjectFacts* DxfCreator::takeFacts(DXFByteCheck::Kind kind)
{
    // Any entity ends a polyline whose end the file does not mark.
    if (_builder)
        finishPolyline();
    const long long ordinal = _ordinals[kind]++;
    if (!_check)
        return nullptr;
    const std::vector<DXFObjectFacts>& facts = _check->facts[kind];
    size_t& i = _factIndex[kind];
    while (i < facts.size() && facts[i].ordinal < ordinal)
        ++i;
    return i < facts.size() && facts[i].ordinal == ordinal ? &facts[i] : nullptr;
}

DXFSpanRounding DxfCreator::angleRounding(DXFByteCheck::Kind kind) const
{
    if (!_check)
        return {};
    const std::vector<DXFSpanRounding>& rounding = _check->angleRounding[kind];
    const long long ordinal = _ordinals[kind] - 1;
    return ordinal >= 0 && size_t(ordinal) < rounding.size() ? rounding[size_t(ordinal)] : DXFSpanRounding();
}

void DxfCreator::refuseBadNumber(DXFEntity* entity, const DXFObjectFacts* facts)
{
    if (!facts || !facts->badLine)
        return;
    entity->addError(DXF_ERROR_NOT_A_NUMBER);
    // The text as the file has it, in one short line.
    const QString value = printable(QString::fromLatin1(facts->badText));
    _badNumbers.append({entity, tr("line %1 holds \"%2\", which is not a number.\n").arg(facts->badLine).arg(value)});
}

void DxfCreator::append(DXFEntity* entity, const DXFObjectFacts* facts)
{
    refuseBadNumber(entity, facts);
    _list->append(entity);
}

void DxfCreator::addLine(const DL_LineData& data)
{
    _addCallback(QStringLiteral("addLine"), true);
    const DXFObjectFacts* facts = takeFacts(DXFByteCheck::Line);
    if (keep(placement(false, facts), "LINE"))
        append(new DXFLine(data), facts);
}

void DxfCreator::addArc(const DL_ArcData& data)
{
    _addCallback(QStringLiteral("addArc"), true);
    const DXFObjectFacts* facts = takeFacts(DXFByteCheck::Arc);
    const Placement where = placement(true, facts);
    if (!keep(where, "ARC"))
        return;
    DL_ArcData arc = data;
    if (where == Placement::Mirrored) {
        // Mirrored in x, the counter-clockwise range a1..a2 becomes the
        // counter-clockwise range 180-a2..180-a1.
        arc.cx = -data.cx;
        arc.angle1 = 180.0 - data.angle2;
        arc.angle2 = 180.0 - data.angle1;
    }
    append(new DXFCircularArc(arc, angleRounding(DXFByteCheck::Arc)), facts);
}

void DxfCreator::addCircle(const DL_CircleData& data)
{
    _addCallback(QStringLiteral("addEllipse"), true);
    const DXFObjectFacts* facts = takeFacts(DXFByteCheck::Circle);
    const Placement where = placement(true, facts);
    if (!keep(where, "CIRCLE"))
        return;
    const double cx = where == Placement::Mirrored ? -data.cx : data.cx;
    const DL_EllipseData e(cx, data.cy, data.cz, cx + data.radius, data.cy, data.cz, 1.0, 0.0, 6.283185307179586);
    auto* circle = new DXFEllipse(e);
    // A negative radius would put the axis point on the other side, which
    // the ellipse cannot tell from a positive one.
    if (!(data.radius > 0) && !(facts && facts->badLine))
        circle->addError(DXF_ERROR_RADIUS);
    append(circle, facts);
}

void DxfCreator::addEllipse(const DL_EllipseData& data)
{
    _addCallback(QStringLiteral("addEllipse"), true);
    const DXFObjectFacts* facts = takeFacts(DXFByteCheck::Ellipse);
    if (!keep(placement(false, facts), "ELLIPSE"))
        return;
    // The entity keeps an absolute major-axis end: the one opposite the
    // record's axis vector.
    DL_EllipseData e = data;
    e.mx = data.cx - data.mx;
    e.my = data.cy - data.my;
    e.mz = data.cz - data.mz;
    append(new DXFEllipse(e, angleRounding(DXFByteCheck::Ellipse)), facts);
}

void DxfCreator::addPolyline(const DL_PolylineData& data)
{
    _addCallback(QStringLiteral("addPolyline"), true);
    const DXFObjectFacts* facts = takeFacts(DXFByteCheck::Polyline);
    // dxflib announces an old-style polyline with the count of the last
    // light one: only a light polyline's count is its own.
    const std::vector<bool>* light = _check ? &_check->lightPolylines : nullptr;
    const bool isLight = light && _polylineIndex < light->size() && (*light)[_polylineIndex];
    const bool own = !light || isLight;
    ++_polylineIndex;
    const int count = !own || data.number == 0 ? -1 : int(std::min<unsigned>(data.number, unsigned(INT_MAX)));
    _builder = std::make_unique<DXFPolylineBuilder>(count, (data.flags & 1) != 0);
    _builder->_facts = facts;
    // 3D polylines and meshes (flags 8, 16, 64) lie in the drawing's own
    // coordinates; 2D ones in their extrusion's plane.
    const Placement where = placement((data.flags & (8 | 16 | 64)) == 0, facts);
    _builder->_skip = !keep(where, isLight ? "LWPOLYLINE" : "POLYLINE");
    _builder->_mirrored = where == Placement::Mirrored;
}

void DxfCreator::addVertex(const DL_VertexData& data)
{
    _addCallback(QStringLiteral("addVertex"), true);
    if (!_builder) {
        // Named in the report by its line (the walk met the same ones in
        // the same order).
        const std::vector<long long>* lines = _check ? &_check->orphanVertexLines : nullptr;
        const qsizetype i = _orphanVertices.size();
        _orphanVertices.append(lines && size_t(i) < lines->size() ? (*lines)[size_t(i)] : 0);
        return;
    }
    DL_VertexData vertex = data;
    if (_builder->_mirrored) {
        vertex.x = -vertex.x;
        vertex.bulge = -vertex.bulge;
    }
    if (_builder->addVertex(vertex))
        finishPolyline();
}

void DxfCreator::endEntity()
{
    _addCallback(QStringLiteral("endEntity"), false);
    // dxflib ends a light polyline's vertices, and an old-style polyline's
    // run of vertices, here.
    if (_builder)
        finishPolyline();
}

void DxfCreator::endSequence()
{
    if (_builder)
        finishPolyline();
}

void DxfCreator::finishReading()
{
    if (_builder)
        finishPolyline();
}

void DxfCreator::finishPolyline()
{
    DXFPolylineBuilder& b = *_builder;
    const int read = b._numVerticesRead;
    if (b._closed && b._lastVertex && !noSegment(*b._lastVertex, *b._firstVertex))
        b.addVertex(*b._firstVertex);
    std::unique_ptr<DXFPolyline> polyline = std::move(b._polyline);
    const DXFObjectFacts* facts = b._facts;
    const bool skip = b._skip;
    _builder.reset();
    if (skip)
        return;
    // A polyline without segments is refused by name: too few vertices,
    // or all of them at one place.
    if (polyline->_entityList.isEmpty())
        polyline->addError(read <= 1 ? DXF_ERROR_TOO_FEW_VERTICES : DXF_ERROR_SAME_VERTICES);
    if (facts && facts->countsDisagree(0))
        _notes.append({polyline.get(),
                       DXFErrorList::catalogue().at(DXF_ERROR_VERTEX_COUNT)._text.trimmed()
                           + tr(" It gives %1 and has %2; the %2 it has are imported.\n")
                                 .arg(facts->announced[0])
                                 .arg(facts->found[0])});
    if (facts && facts->noSequenceEnd)
        _notes.append({polyline.get(), tr("its vertices end without their end mark (SEQEND); the %1 read are "
                                          "imported.\n")
                                           .arg(read)});
    append(polyline.release(), facts);
}

void DxfCreator::addSpline(const DL_SplineData& data)
{
    _addCallback(QStringLiteral("addSpline"), true);
    const DXFObjectFacts* facts = takeFacts(DXFByteCheck::Spline);
    _spline = nullptr;
    if (!keep(placement(false, facts), "SPLINE"))
        return;
    // dxflib is given counts of what the file holds; the spline keeps the
    // counts the file announces, so that its checks name a disagreement.
    _spline = new DXFSpline(data);
    auto announced = [&](int i, int* count) {
        if (facts && facts->announced[i] != DXFObjectFacts::notGiven)
            *count = int(std::clamp<long long>(facts->announced[i], INT_MIN, INT_MAX));
    };
    announced(0, &_spline->_numKnots);
    announced(1, &_spline->_numControlPoints);
    append(_spline, facts);
}

void DxfCreator::addInsert(const DL_InsertData& data)
{
    _addCallback(QStringLiteral("addInsert"), false);
    const Placement where = placement(false, nullptr);
    if (where == Placement::Model || where == Placement::Mirrored)
        ++_inserts[printable(QString::fromStdString(data.name))];
    else
        keep(where, "INSERT");
}

void DxfCreator::addFitPoint(const DL_FitPointData&)
{
    if (_spline && !_fitPointSplines.contains(_spline))
        _fitPointSplines.append(_spline);
}

bool DxfCreator::hasFitPointsOnly(const DXFEntity* e) const
{
    const auto* spline = dynamic_cast<const DXFSpline*>(e);
    return spline && spline->_controlPointList.isEmpty() && _fitPointSplines.contains(e);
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
    *text = unsupportedKindLines() + leftOutLines();
    return !text->isEmpty();
}

bool DxfCreator::unsupportedContent() const
{
    return !unsupportedKindLines().isEmpty() || !_inserts.isEmpty() || !_offPlane.isEmpty()
        || !_orphanVertices.isEmpty() || _truncated || _afterEofLine;
}

QString DxfCreator::hiddenCause() const
{
    const bool hidden = !_offLayer.isEmpty() || !_frozenLayer.isEmpty() || !_invisible.isEmpty();
    const bool paper = !_paperSpace.isEmpty();
    if (hidden && paper)
        return tr("hidden or in paper space");
    if (hidden)
        return tr("hidden");
    return paper ? tr("in paper space") : QString();
}

QString DxfCreator::unsupportedKindLines() const
{
    QString lines;
    bool hatching = false;
    for (auto it = _unimplemented.constBegin(); it != _unimplemented.constEnd(); ++it) {
        const QString& name = it.key();
        if (name.startsWith(QLatin1String("end")) || name.startsWith(QLatin1String("set")))
            continue;
        if (name == QLatin1String("linkImage")) {
            lines += tr("Linking images is not supported.\n");
            continue;
        }
        if (!name.startsWith(QLatin1String("add")) || name == QLatin1String("addLayer"))
            continue;
        // Blocks are told of by their references.
        if (name == QLatin1String("addBlock") || name == QLatin1String("addInsert"))
            continue;
        if (name.contains(QLatin1String("Hatch"))) {
            if (!hatching)
                lines += tr("Hatching is not supported.\n");
            hatching = true;
            continue;
        }
        if (name == QLatin1String("addImage")) {
            lines += tr("Adding images is not supported.\n");
            continue;
        }
        if (name == QLatin1String("addComment") || name.contains(QLatin1String("addDim"))
            || name.contains(QLatin1String("addLeader")))
            continue;
        lines += name.mid(3) + tr(" is not supported.\n");
    }
    return lines;
}

QString DxfCreator::leftOutLines() const
{
    QString text;
    if (!_inserts.isEmpty()) {
        QStringList blocks;
        for (auto it = _inserts.constBegin(); it != _inserts.constEnd(); ++it)
            blocks << tr("%1 of block \"%2\"").arg(it.value()).arg(it.key());
        text += tr("Block references (INSERT) not imported: %1.\n").arg(blocks.join(QLatin1String(", ")));
    }
    if (!_paperSpace.isEmpty())
        text += tr("Entities in paper space not imported: %1.\n").arg(kindCounts(_paperSpace));
    auto layers = [](const QStringList& names) {
        QStringList quoted;
        for (const QString& n : names)
            quoted << QLatin1Char('"') + n + QLatin1Char('"');
        return quoted.join(QLatin1String(", "));
    };
    if (!_offLayer.isEmpty())
        text += (_offLayerNames.size() == 1 ? tr("Entities on a layer that is off not imported: %1 (layer %2).\n")
                                            : tr("Entities on layers that are off not imported: %1 (layers %2).\n"))
                    .arg(kindCounts(_offLayer), layers(_offLayerNames));
    if (!_frozenLayer.isEmpty())
        text += (_frozenLayerNames.size() == 1 ? tr("Entities on a frozen layer not imported: %1 (layer %2).\n")
                                               : tr("Entities on frozen layers not imported: %1 (layers %2).\n"))
                    .arg(kindCounts(_frozenLayer), layers(_frozenLayerNames));
    if (!_invisible.isEmpty())
        text += tr("Entities made invisible not imported: %1.\n").arg(kindCounts(_invisible));
    if (!_offPlane.isEmpty())
        text += tr("Entities outside the drawing's plane not imported: %1.\n").arg(kindCounts(_offPlane));
    if (!_orphanVertices.isEmpty()) {
        // The first lines are enough to find them.
        QStringList lines;
        for (long long line : _orphanVertices)
            if (line > 0 && lines.size() < 10)
                lines << QString::number(line);
        const QString count = QString::number(_orphanVertices.size());
        if (lines.isEmpty())
            text += tr("Vertices (VERTEX) outside any polyline not imported: %1.\n").arg(count);
        else if (lines.size() == 1)
            text += tr("Vertices (VERTEX) outside any polyline not imported: %1 (line %2).\n").arg(count, lines[0]);
        else
            text += tr("Vertices (VERTEX) outside any polyline not imported: %1 (lines %2).\n")
                        .arg(count, lines.join(QLatin1String(", ")));
    }
    if (_truncated)
        text += tr("The file ends before its end-of-file mark: it may have been cut off, and whatever followed "
                   "the cut is missing.\n");
    if (_afterEofLine)
        text += tr("The file goes on after its end-of-file mark, from line %1: what follows the mark was not "
                   "imported.\n")
                    .arg(_afterEofLine);
    return text;
}

QString DxfCreator::entityNotes() const
{
    QString text;
    for (const Note& n : _notes)
        if (n.entity->_valid)
            text += n.entity->_name + QStringLiteral(": ") + n.text;
    return text;
}

QString DxfCreator::badNumberLines() const
{
    QString text;
    for (const Note& n : _badNumbers)
        text += n.entity->_name + QStringLiteral(": ") + n.text;
    return text;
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

} // namespace dxf
