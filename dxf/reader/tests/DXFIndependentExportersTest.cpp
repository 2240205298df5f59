// Drawings that real exporters wrote once (tests/data/dxf/exporters: the
// scripts that wrote them say how): four JavaScript writers, a CAD
// program's sketch export and another CAD program's DXF export. Each
// writer was asked to draw full turns from many starts, arcs a known gap
// short of a turn, slivers of that gap and whole or nearly whole
// ellipses; the independent reader's reading of each ARC and ELLIPSE
// (witness.py) stands beside it. The import reads each as drawn.
#include "dxf/reader/tests/ImportedDrawing.h"
#include "dxf/reader/tests/WrittenTurns.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <algorithm>
#include <cmath>

using namespace dxf;
using dxftest::Imported;

namespace {

// A key of a centre, to the micrometre.
QString centreKey(double x, double y)
{
    return QStringLiteral("%1 %2").arg(std::round(x * 1000)).arg(std::round(y * 1000));
}

QString centreKey(const QJsonValue& centre)
{
    return centreKey(centre.toArray()[0].toDouble(), centre.toArray()[1].toDouble());
}

// What the writer was asked to draw at each centre.
QMap<QString, QJsonObject> drawnByCentre(const char* json)
{
    QMap<QString, QJsonObject> out;
    for (const QJsonValue& v : dxftest::writerReading(json).array())
        out.insert(centreKey(v.toObject()["centre"]), v.toObject());
    return out;
}

// The import's entity for the n-th (from 1) ARC or ELLIPSE of the file.
const DXFArcRange* rangeOf(const Imported& im, const QString& kind, int n, bool* valid)
{
    const QString name = (kind == QLatin1String("ARC") ? QStringLiteral("CircularArc%1") : QStringLiteral("Ellipse%1")).arg(n);
    for (const DXFEntity* e : im.list) {
        if (e->_name != name)
            continue;
        *valid = e->_valid;
        if (const auto* arc = dynamic_cast<const DXFCircularArc*>(e))
            return &arc->_angles;
        if (const auto* ellipse = dynamic_cast<const DXFEllipse*>(e))
            return &ellipse->_angles;
    }
    return nullptr;
}

} // namespace

TEST(DXFIndependentExporters, EveryArcAndEllipseIsWhatItsWriterWasAskedToDraw)
{
    // makerjs (each number rounded to seven decimals), dxf-writer and
    // @tarikjabiri/dxf (the shortest text of each double), dxf-doc
    // (toFixed(4), whole numbers bare: "0" to "6.2832"), FreeCAD (six
    // significant digits; its full circles, and arcs within its tolerance
    // of one, are CIRCLEs, read as whole): every turn drawn is a full turn,
    // every gap and
    // sliver keeps the span its texts give (the independent reader's), none
    // is refused, no turn is named as small. FreeCAD writes the end of a
    // whole ellipse "6.28318" (2 pi at six digits is "6.28319", and its
    // other parameters are rounded): its texts tell a gap of 5.3e-6 that six
    // digits do not leave open, and the import reads the part they tell and
    // takes the ellipse whole, with the remark that names it.
    const struct
    {
        const char* name;
        int turns; // drawn as turns and written as ARC or ELLIPSE
    } exporters[] = {{"makerjs", 21}, {"dxf-writer", 32}, {"tarikjabiri-dxf", 32}, {"dxf-doc", 32}, {"freecad", 6}};
    for (const auto& x : exporters) {
        SCOPED_TRACE(x.name);
        const QString stem = QStringLiteral("exporters/%1").arg(QLatin1String(x.name));
        Imported im((stem + QStringLiteral(".dxf")).toLatin1().constData());
        ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
        const QMap<QString, QJsonObject> drawn = drawnByCentre((stem + QStringLiteral(".json")).toLatin1().constData());
        const QJsonArray read = dxftest::writerReading((stem + QStringLiteral("-ezdxf.json")).toLatin1().constData()).array();
        ASSERT_FALSE(read.isEmpty());
        const QStringList small = dxftest::namedAsSmall(im.text) + dxftest::namedAsSlivers(im.text);
        QMap<QString, int> ordinals;
        int turns = 0, partEllipses = 0;
        for (const QJsonValue& v : read) {
            const QJsonObject r = v.toObject();
            // A CIRCLE is read as a whole ellipse, named with the ellipses.
            const QString written = r["kind"].toString();
            const QString kind = written == QLatin1String("ARC") ? written : QStringLiteral("ELLIPSE");
            const int n = ++ordinals[kind];
            const QJsonObject d = drawn.value(centreKey(r["centre"]));
            if (written == QLatin1String("CIRCLE")) {
                bool valid = false;
                const DXFArcRange* range = rangeOf(im, kind, n, &valid);
                ASSERT_TRUE(range);
                EXPECT_TRUE(valid && range->isFullTurn()) << n;
                continue;
            }
            SCOPED_TRACE(QStringLiteral("%1 %2: %3 to %4, drawn %5 (gap %6)")
                             .arg(kind)
                             .arg(n)
                             .arg(r["start"].toString(), r["end"].toString(), d["written"].toString())
                             .arg(d["gap"].toDouble())
                             .toStdString());
            ASSERT_FALSE(d.isEmpty());
            ASSERT_EQ(d["kind"].toString(), written);
            bool valid = false;
            const DXFArcRange* range = rangeOf(im, kind, n, &valid);
            ASSERT_TRUE(range);
            EXPECT_TRUE(valid);
            const bool arc = kind == QLatin1String("ARC");
            const double turn = arc ? 360.0 : 2 * M_PI;
            const double span = range->range() * (arc ? 180 / M_PI : 1.0);
            const QString name = (arc ? QStringLiteral("CircularArc%1") : QStringLiteral("Ellipse%1")).arg(n);
            if (d["written"].toString() == QLatin1String("turn")) {
                ++turns;
                EXPECT_FALSE(small.contains(name));
                if (QLatin1String(x.name) == QLatin1String("freecad") && !arc) {
                    EXPECT_EQ(r["end"].toString(), "6.28318");
                    EXPECT_FALSE(range->isFullTurn());
                    ++partEllipses;
                    continue;
                }
                EXPECT_TRUE(range->isFullTurn());
                continue;
            }
            EXPECT_FALSE(range->isFullTurn());
            EXPECT_NEAR(span, r["span"].toDouble(), 1e-9 * turn);
            partEllipses += arc ? 0 : 1;
        }
        EXPECT_EQ(turns, x.turns);
        // Only the ellipses drawn short of whole (and FreeCAD's) are named
        // as parts taken whole.
        EXPECT_EQ(int(im.text.count(QStringLiteral("is part of an ellipse only"))), partEllipses);
    }
}

TEST(DXFIndependentExporters, SketchArcsExportedInQuartersAddUpToWhatWasDrawn)
{
    // SolveSpace's export of a sketch of circles, arcs a gap short of a
    // turn and slivers writes each as ARCs of a quarter turn at most (the
    // smallest slivers as SPLINEs): no quarter is a turn or refused, each
    // keeps the span the independent reader reads, and the quarters at a
    // centre add up to what was drawn there.
    Imported im("exporters/solvespace.dxf");
    ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
    const QMap<QString, QJsonObject> drawn = drawnByCentre("exporters/solvespace.json");
    const QJsonArray read = dxftest::writerReading("exporters/solvespace-ezdxf.json").array();
    ASSERT_FALSE(read.isEmpty());
    QMap<QString, double> sums;
    int n = 0;
    for (const QJsonValue& v : read) {
        const QJsonObject r = v.toObject();
        ASSERT_EQ(r["kind"].toString(), "ARC");
        SCOPED_TRACE(QStringLiteral("ARC %1: %2 to %3").arg(n + 1).arg(r["start"].toString(), r["end"].toString()).toStdString());
        bool valid = false;
        const DXFArcRange* range = rangeOf(im, QStringLiteral("ARC"), ++n, &valid);
        ASSERT_TRUE(range);
        EXPECT_TRUE(valid);
        EXPECT_FALSE(range->isFullTurn());
        const double span = range->range() * 180 / M_PI;
        EXPECT_NEAR(span, r["span"].toDouble(), 1e-9 * 360);
        EXPECT_LE(span, 90 + 1e-9);
        sums[centreKey(r["centre"])] += span;
    }
    int turns = 0;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        const QJsonObject d = drawn.value(it.key());
        ASSERT_FALSE(d.isEmpty()) << it.key().toStdString();
        const QString written = d["written"].toString();
        const double gap = d["gap"].toDouble();
        turns += written == QLatin1String("turn") ? 1 : 0;
        EXPECT_NEAR(it.value(), written == QLatin1String("turn") ? 360 : written == QLatin1String("gap") ? 360 - gap : gap,
                    1e-6)
            << written.toStdString() << " " << gap;
    }
    // 16 arcs whose ends are one point and 20 circles.
    EXPECT_EQ(turns, 36);
}
