// links: dxf model modifiers
// Reads a drawing file (".dxf") as the import window does and prints the
// import's result code and report, the drawing's unit, and every entity
// with its kind and geometry, in the workspace's coordinates (y down, the
// drawing's smallest x and y at 0): lines with their ends, arcs with centre,
// radius, angles and direction, ellipses (circles too) with centre, major
// axis end and ratio, polylines with their members (arcs with their bulge),
// splines with degree, knots, control points and weights. With --json the
// same as one JSON object. With --board OUT it also turns the drawing into
// a project: every shape joined to its neighbours at the default threshold,
// all on one board with half-inch margins, written to OUT (never over FILE).
// Exit code 0 when the file was read (also when the report lists what was
// left out); 1 when it cannot be read or OUT cannot be written; 2 on bad
// usage.
//
//   dxftool FILE.dxf [--json] [--board OUT.mpc]
#include "dxf/convert/DXFPieceGen.h"
#include "dxf/reader/DXFParser.h"
#include "dxf/workspace/DXFModel.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/board/Startup.h"
#include "modifiers/common/ModifiersStartup.h"
#include "tools/common/Tool.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace dxf;

namespace {

const char* const helpText =
    "Reads a drawing file (.dxf) as the import window does and prints the\n"
    "import's result code and report, the drawing's unit and every entity with\n"
    "its kind and geometry, in the workspace's coordinates (y down, smallest x\n"
    "and y at 0). Angles are in degrees, counter-clockwise from +x.\n"
    "  --json         print the same as one JSON object\n"
    "  --board OUT    also join the shapes at the default threshold (0.125 of the\n"
    "                 drawing's unit), put them on one board with half-inch margins\n"
    "                 and write it as a project to OUT (never over FILE)\n"
    "Exit code 0 when the file was read; 1 when it cannot be read or OUT cannot\n"
    "be written; 2 on bad usage.\n";

// The auto-connect threshold the window starts with.
constexpr double defaultThreshold = 0.125;

double degrees(double radians) { return radians * 180 / M_PI; }

// A number as text, the same on every machine: rounding noise of the
// import's arithmetic (1e-14 for 0, -0) prints as 0.
QString num(double v)
{
    if (std::fabs(v) < 1e-9)
        v = 0;
    return QString::number(v, 'g', 10);
}

QString point(const DoublePoint& p) { return QStringLiteral("(%1, %2)").arg(num(p.x), num(p.y)); }

double clean(double v) { return std::fabs(v) < 1e-9 ? 0.0 : v; }

QJsonArray jsonPoint(const DoublePoint& p) { return QJsonArray{clean(p.x), clean(p.y)}; }

// The bulge of a polyline arc: tan of a quarter of its angle, negative for
// an arc that runs clockwise in the workspace.
double bulge(const DXFCircularArc& a)
{
    const double b = std::tan(a._angles.range() / 4);
    return a._reversed ? -b : b;
}

// One entity as text lines (members indented) and as a JSON object.
void describe(const DXFEntity* e, const QString& indent, QStringList* lines, QJsonObject* json, bool member)
{
    QJsonObject o;
    o["name"] = e->_name;
    QString line = indent + e->_name + QLatin1Char(' ');
    switch (e->_dxfEntityType) {
    case E_DXF_ENTITY_TYPE_LINE: {
        const auto* l = static_cast<const DXFLine*>(e);
        line += QStringLiteral("line from %1 to %2").arg(point(l->_startPoint), point(l->_endPoint));
        o["kind"] = "line";
        o["start"] = jsonPoint(l->_startPoint);
        o["end"] = jsonPoint(l->_endPoint);
        break;
    }
    case E_DXF_ENTITY_TYPE_CIRCULAR_ARC: {
        const auto* a = static_cast<const DXFCircularArc*>(e);
        line += QStringLiteral("arc centre %1 radius %2 from %3 to %4 degrees%5")
                    .arg(point(a->_centerPoint), num(a->_radius), num(degrees(a->_angles._startAngle)),
                         num(degrees(a->_angles._endAngle)), a->_reversed ? QStringLiteral(" reversed") : QString());
        o["kind"] = "arc";
        o["centre"] = jsonPoint(a->_centerPoint);
        o["radius"] = a->_radius;
        o["startDegrees"] = clean(degrees(a->_angles._startAngle));
        o["endDegrees"] = clean(degrees(a->_angles._endAngle));
        o["reversed"] = a->_reversed;
        if (member) {
            line += QStringLiteral(" bulge %1").arg(num(bulge(*a)));
            o["bulge"] = bulge(*a);
        }
        break;
    }
    case E_DXF_ENTITY_TYPE_ELLIPSE: {
        const auto* el = static_cast<const DXFEllipse*>(e);
        line += QStringLiteral("ellipse centre %1 major axis end %2 ratio %3 from %4 to %5 degrees")
                    .arg(point(el->_centerPoint), point(el->_majorAxisEndPoint), num(el->_ratio),
                         num(degrees(el->_angles._startAngle)), num(degrees(el->_angles._endAngle)));
        o["kind"] = "ellipse";
        o["centre"] = jsonPoint(el->_centerPoint);
        o["majorAxisEnd"] = jsonPoint(el->_majorAxisEndPoint);
        o["ratio"] = el->_ratio;
        o["startDegrees"] = clean(degrees(el->_angles._startAngle));
        o["endDegrees"] = clean(degrees(el->_angles._endAngle));
        break;
    }
    case E_DXF_ENTITY_TYPE_POLYLINE: {
        const auto* p = static_cast<const DXFPolyline*>(e);
        line += QStringLiteral("polyline of %1 members").arg(p->_entityList.size());
        o["kind"] = "polyline";
        lines->append(line);
        QJsonArray members;
        for (const DXFEntity* m : p->_entityList) {
            QJsonObject mo;
            describe(m, indent + QStringLiteral("  "), lines, &mo, true);
            members.append(mo);
        }
        o["members"] = members;
        *json = o;
        return;
    }
    case E_DXF_ENTITY_TYPE_SPLINE: {
        const auto* s = static_cast<const DXFSpline*>(e);
        QStringList knots, points;
        QJsonArray jk, jp;
        for (double k : s->_knotValueList) {
            knots << num(k);
            jk.append(k);
        }
        for (int i = 0; i < s->_controlPointList.size(); ++i) {
            const double w = s->_weightList.value(i, 1.0);
            points << point(s->_controlPointList.at(i)._point) + (w != 1.0 ? QStringLiteral(" w ") + num(w) : QString());
            QJsonObject cp;
            cp["point"] = jsonPoint(s->_controlPointList.at(i)._point);
            cp["weight"] = w;
            jp.append(cp);
        }
        line += QStringLiteral("spline degree %1 knots [%2] control points [%3]")
                    .arg(s->_degree)
                    .arg(knots.join(QLatin1String(", ")), points.join(QLatin1String(", ")));
        o["kind"] = "spline";
        o["degree"] = s->_degree;
        o["knots"] = jk;
        o["controlPoints"] = jp;
        break;
    }
    default:
        line += QStringLiteral("entity of type %1").arg(int(e->_dxfEntityType));
        o["kind"] = int(e->_dxfEntityType);
        break;
    }
    lines->append(line);
    *json = o;
}

// The drawing on one board with half-inch margins, shapes joined first,
// written as a project.
bool writeBoard(const tool::Tool& tool, const QString& in, const QString& out, DXFEntityList* list, int drawingUnits)
{
    // The window's units and starting scale.
    const int units = DXFCommon::workspaceUnits(drawingUnits);
    // The model takes the entities its shapes hold; what it hands back
    // (emptied polylines, splines whose pieces it made) stays in the list,
    // which frees it at the end.
    DXFModel model(units, list);
    if (DXFCommon::startScale(drawingUnits) != 1.0)
        model.scale(DXFCommon::startScale(drawingUnits), false);
    model.selectAll(true);
    const double margin = 0.5 * DXFCommon::s_rInstance().getMeasurementUnitConversionFactor(0, units);
    DXFPieceGen gen(units, units);
    // The board's size is checked before anything is joined or made, as the
    // window checks a board's fields: a drawing too large for the program's
    // maps would otherwise be converted at its full size first.
    const DoubleRect all = model.getSelectedItemsBoundingBox();
    if (!gen.boardSizeProblem(all._right - all._left, all._bottom - all._top, margin, margin).isNull())
        return tool.fail(in, QStringLiteral("the drawing is too large for one board (%1 by %2 %3)")
                                 .arg(num(all._right - all._left), num(all._bottom - all._top),
                                      DXFCommon::s_rInstance().getMeasurementUnitName(units)))
            == 0;
    model.autoConnectSelectedItems(defaultThreshold, nullptr);
    model.selectAll(true);
    const DoubleRect box = model.getSelectedItemsBoundingBox();
    model.addBoard(DoublePoint(box._right - box._left, box._bottom - box._top), true, margin, margin);
    QList<DXFConvertedBoard> boards = gen.convert(in, &model, nullptr);
    QString error = QStringLiteral("the drawing holds nothing to put on a board");
    QByteArray bytes;
    if (!boards.isEmpty())
        bytes = ProjectFile::encode(*boards.first().board, &error);
    for (const DXFConvertedBoard& b : boards)
        delete b.board;
    if (bytes.isEmpty())
        return tool.fail(in, error) == 0;
    if (!writeFileSafely(out, bytes, &error, {in}))
        return tool.fail(out, error) == 0;
    return true;
}

int run(tool::Tool& tool, int argc, char** argv)
{
    QString file, out;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--json")) {
            json = true;
        } else if (a == QLatin1String("--board")) {
            if (++i >= argc)
                return tool.usage(QStringLiteral("--board needs a file"));
            out = QString::fromLocal8Bit(argv[i]);
        } else if (a.startsWith(QLatin1Char('-'))) {
            return tool.usage(QStringLiteral("unknown option \"%1\"").arg(a));
        } else if (file.isEmpty()) {
            file = a;
        } else {
            return tool.usage(QStringLiteral("one drawing at a time"));
        }
    }
    if (file.isEmpty())
        return tool.usage();
    QByteArray bytes;
    if (!tool.input(file, &bytes))
        return 1;
    if (!out.isEmpty()) {
        const QString refused = SafeFile::refusal(out, {file});
        if (!refused.isNull())
            return tool.fail(out, refused);
    }

    DXFParser parser;
    DXFEntityList list;
    QString text;
    const E_DXF_IMPORT_ERROR code = parser.import(file, &list, &text);
    struct Cleanup
    {
        DXFEntityList& l;
        ~Cleanup() { l.deleteEntities(); }
    } cleanup{list};
    if (code >= E_DXF_IMPORT_ERROR_NULL_IMPORTSTRPTR && code <= E_DXF_IMPORT_ERROR_FAILED) {
        // The import's text names the file where it can say more than that
        // the reading failed.
        const QString reason = text.section(QLatin1Char('\n'), 0, 0);
        return reason.contains(file) ? tool.fail(reason) : tool.fail(file, reason);
    }

    QStringList report = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList lines;
    QJsonArray entities;
    for (const DXFEntity* e : list) {
        QJsonObject o;
        describe(e, QString(), &lines, &o, false);
        entities.append(o);
    }
    if (json) {
        QJsonObject root;
        root["file"] = file;
        root["result"] = int(code);
        root["resultName"] = parser.getImportErrorStr(code);
        root["unit"] = parser.units();
        root["unitName"] = DXFParser::getDXFMeasurementUnitsStr(parser.units());
        root["report"] = QJsonArray::fromStringList(report);
        root["entities"] = entities;
        std::fputs(QJsonDocument(root).toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        std::printf("file: %s\nresult: %d %s\nunit: %d %s\nreport:%s\n", qPrintable(file), int(code),
                    qPrintable(parser.getImportErrorStr(code)), parser.units(),
                    qPrintable(DXFParser::getDXFMeasurementUnitsStr(parser.units())), report.isEmpty() ? " none" : "");
        for (const QString& r : report)
            std::printf("  %s\n", qPrintable(r));
        std::printf("entities: %d\n", int(list.size()));
        for (const QString& l : lines)
            std::printf("  %s\n", qPrintable(l));
    }
    if (!out.isEmpty() && !writeBoard(tool, file, out, &list, parser.units()))
        return 1;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    tool::Tool tool("dxftool", "dxftool FILE.dxf [--json] [--board OUT.mpc]", helpText);
    if (tool.help(argc, argv))
        return 0;
    tool::Tool::headless();
    QGuiApplication app(argc, argv);
    initModel();
    initModifiers();
    return tool.run([&] { return run(tool, argc, argv); });
}
