// Drawings of the independent writer (python3-ezdxf, through
// tests/data/dxf/ezdxf/make_drawings.py) that ordinary drawing programs
// write too: splines with knots that are not clamped, polyline segments
// bent by float noise, the writer's standard styles with their arrow
// blocks, block references, many hatches without a boundary of their own,
// and smaller faults. What the writer computes itself (its spline points,
// its arcs) is written beside the drawings as JSON and compared here.
#include "dxf/reader/tests/ImportedDrawing.h"
#include "tests/common/StreamTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace dxf;
using dxftest::bezierAt;
using dxftest::catalogue;
using dxftest::expectPoint;
using dxftest::fileLines;
using dxftest::Imported;
using dxftest::Placement;

namespace {

QJsonDocument writerJson(const char* name)
{
    QFile f(dxftest::fixture(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QJsonDocument::fromJson(f.readAll());
}

DoublePoint jsonPoint(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    return DoublePoint(a[0].toDouble(), a[1].toDouble());
}

// The distance from p to the segment a..b.
double distanceToSegment(const DoublePoint& p, const DoublePoint& a, const DoublePoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

const QString partialHead = "Some of the entities in this file are unsupported, and were not imported.\n";
const QString invalidHead = "Invalid entities were found in this file, and were not imported.\n"
                            "The following errors were found.\n";

} // namespace

TEST(DXFIndependentWriterShapes, UnclampedSplinesAreTheCurvesTheWriterReads)
{
    // A closed periodic cubic, a uniform cubic and a uniform quadratic:
    // each piece of the import is one span of the curve between knots p
    // and n, and matches the writer's own points of that span at the same
    // parameters to within a millionth of the drawing's size.
    Imported im("ezdxf/unclamped-splines.dxf");
    ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
    EXPECT_EQ(im.text, "");
    ASSERT_EQ(im.names(), QStringList({"Spline1", "Spline2", "Spline3"}));
    const QJsonArray splines = writerJson("ezdxf/unclamped-splines.json").array();
    ASSERT_EQ(splines.size(), 3);
    // The import's box is that of the control points.
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const QJsonValue& s : splines)
        for (const QJsonValue& c : s["controlPoints"].toArray()) {
            const DoublePoint p = jsonPoint(c);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    const Placement place{-minX, maxY};
    const double tolerance = 1e-6 * std::max(maxX - minX, maxY - minY);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonArray spans = splines[i]["spans"].toArray();
        const QList<DXFBezierSpline*> pieces = im.at<DXFSpline>(i)->convertToBeziers();
        ASSERT_EQ(pieces.size(), spans.size());
        double worst = 0;
        for (int k = 0; k < spans.size(); ++k) {
            const QJsonArray points = spans[k].toArray();
            for (int j = 0; j < points.size(); ++j) {
                const DoublePoint w = jsonPoint(points[j]);
                const DoublePoint ours = bezierAt(*pieces.at(k), double(j) / (points.size() - 1));
                worst = std::max(worst, ours.distanceTo(place.at(w.x, w.y)));
            }
        }
        EXPECT_LT(worst, tolerance);
        qDeleteAll(pieces);
    }
    // The closed one closes: its last piece ends where its first starts.
    const QList<DXFBezierSpline*> loop = im.at<DXFSpline>(0)->convertToBeziers();
    ASSERT_FALSE(loop.isEmpty());
    EXPECT_LT(loop.first()->_cpts[0].distanceTo(loop.last()->_cpts[3]), 1e-9);
    qDeleteAll(loop);
}

TEST(DXFIndependentWriterShapes, KnotsThatGiveNoCurveAreRefusedByName)
{
    // Knots all 0 and all 1 leave the curve no span: both splines are
    // refused by name, the line stays.
    Imported im("ezdxf/no-length-splines.dxf");
    EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND);
    EXPECT_EQ(im.text, invalidHead + "Error: " + catalogue(DXF_ERROR_SPLINE_CURVE) + "Error: "
                           + catalogue(DXF_ERROR_SPLINE_CURVE) + "Not imported: Spline1, Spline2.\n")
        << im.text.toStdString();
    EXPECT_EQ(im.names(), QStringList{"Line1"});
}

TEST(DXFIndependentWriterShapes, SegmentsBentByFloatNoiseImportAsTheirChords)
{
    // Bulge 1e-7 on a 1000-unit chord and 2.1e-8 on a 100-unit one: their
    // arcs' radii (2.5e9, 1.2e9) are beyond what an arc may have, and
    // their middles lie within chord^2 / 8e9 of the chord, where the
    // writer puts them. Bulge 1e-5 on 100 stays an arc through the
    // writer's middle.
    Imported im("ezdxf/slight-bulges.dxf");
    ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
    ASSERT_EQ(im.names(), QStringList({"Polyline1", "Polyline2", "Polyline3"}));
    const QJsonArray writer = writerJson("ezdxf/slight-bulges.json").array();
    ASSERT_EQ(writer.size(), 3);
    // The drawing spans y 0 (the first chord, the lowest point of all as
    // the bulges turn counter-clockwise and dip below) to 20.
    const Placement p{0, 20};
    const double chords[3] = {1000, 100, 100};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(writer[i]["radius"].toDouble(), DXF_ARC_RADIUS_LIMIT);
        auto* polyline = im.at<DXFPolyline>(i);
        ASSERT_EQ(polyline->_entityList.size(), 1);
        auto* line = dynamic_cast<DXFLine*>(polyline->_entityList.at(0));
        ASSERT_TRUE(line);
        expectPoint(line->_startPoint, p.at(0, 10.0 * i).x, p.at(0, 10.0 * i).y);
        expectPoint(line->_endPoint, p.at(chords[i], 10.0 * i).x, p.at(chords[i], 10.0 * i).y);
        const DoublePoint middle = jsonPoint(writer[i]["middle"]);
        const double off = distanceToSegment(p.at(middle.x, middle.y), line->_startPoint, line->_endPoint);
        EXPECT_GT(off, 0);
        EXPECT_LE(off, chords[i] * chords[i] / (8 * DXF_ARC_RADIUS_LIMIT));
    }
    auto* arc = dynamic_cast<DXFCircularArc*>(im.at<DXFPolyline>(2)->_entityList.at(0));
    ASSERT_TRUE(arc);
    EXPECT_NEAR(arc->_radius, writer[2]["radius"].toDouble(), 1e-6 * writer[2]["radius"].toDouble());
    const DoublePoint middle = jsonPoint(writer[2]["middle"]);
    double d = 1;
    EXPECT_TRUE(arc->hit(p.at(middle.x, middle.y), &d, 1e-6)) << d;
}

TEST(DXFIndependentWriterShapes, NearlyFullBulgesBetweenVerticesAMillionthApartKeepTheirArcs)
{
    // A bulge of 8e7 from (30, 0) to (30 + 5e-7, 0): the writer reads an arc
    // of radius 10 spanning 359.9999971 degrees, between a line before and
    // one after; alone in its polyline, and closing a triangle. Each comes in
    // with the writer's segments (no segment dropped for its ends lying
    // within a line's precision, no polyline refused for vertices at one
    // place), the arc with its radius and span and its ends on the
    // vertices. A half circle (bulge 1) between vertices 1e-10 apart lies
    // within a line's precision of one place: no segment (the writer's arc
    // of radius 5e-11), and the lines on either side meet.
    Imported im("ezdxf/nearly-full-bulges.dxf");
    ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
    EXPECT_EQ(im.text, "");
    const QJsonArray writer = writerJson("ezdxf/nearly-full-bulges.json").array();
    ASSERT_EQ(im.list.size(), writer.size());
    for (int i = 0; i < writer.size(); ++i) {
        SCOPED_TRACE(i);
        QJsonArray segments;
        for (const QJsonValue& w : writer[i].toArray())
            if (w["kind"].toString() != QLatin1String("ARC") || w["radius"].toDouble() > DXFLine::LINE_DELTA)
                segments << w;
        EXPECT_EQ(segments.size(), writer[i].toArray().size() - (i == 3 ? 1 : 0));
        auto* polyline = im.at<DXFPolyline>(i);
        ASSERT_TRUE(polyline);
        ASSERT_EQ(polyline->_entityList.size(), segments.size());
        for (int k = 0; k < segments.size(); ++k) {
            const QJsonObject w = segments[k].toObject();
            const DXFEntity* e = polyline->_entityList.at(k);
            if (w["kind"].toString() == QLatin1String("LINE")) {
                EXPECT_TRUE(dynamic_cast<const DXFLine*>(e)) << k;
                if (k > 0)
                    EXPECT_LT(polyline->_entityList.at(k - 1)->getEndPoints().second.distanceTo(e->getEndPoints().first),
                              1e-9);
                continue;
            }
            auto* arc = dynamic_cast<const DXFCircularArc*>(e);
            ASSERT_TRUE(arc) << k;
            EXPECT_NEAR(arc->_radius, w["radius"].toDouble(), 1e-9);
            EXPECT_NEAR(arc->_angles.range() * 180 / M_PI, w["span"].toDouble(), 1e-7);
            EXPECT_NEAR(w["span"].toDouble(), 360 - 2.9e-6, 1e-7);
            const QPair<DoublePoint, DoublePoint> ends = arc->getEndPoints();
            EXPECT_NEAR(ends.first.distanceTo(ends.second), 5e-7, 1e-12);
            if (k > 0)
                EXPECT_LT(polyline->_entityList.at(k - 1)->getEndPoints().second.distanceTo(ends.first), 1e-9);
            // Its record (ten digits) keeps it short of a full turn.
            const QByteArray saved = testutil::written([&](Fio& f) { arc->save(&f); });
            testutil::Reader r(saved);
            std::unique_ptr<DXFEntity> back(DXFEntityLoader::load(&r.f));
            auto* again = dynamic_cast<const DXFCircularArc*>(back.get());
            ASSERT_TRUE(again);
            EXPECT_FALSE(again->_angles.isFullTurn());
            EXPECT_NEAR(again->_angles.range(), arc->_angles.range(), 1e-7);
        }
    }
}

TEST(DXFIndependentWriterShapes, BlockDefinitionsAreNotTheDrawing)
{
    // The writer's standard styles bring arrow blocks (two light polylines
    // and a solid): the panel alone is imported, at its own size, and
    // nothing is said to be left out (in metres the unit is remarked on).
    const struct
    {
        const char* file;
        double w, h;
        QString text;
    } panels[] = {
        {"ezdxf/setup-panel-mm.dxf", 600, 400, ""},
        {"ezdxf/setup-panel-m.dxf", 0.6, 0.4,
         "The drawing's unit, Meters, is not one of the workspace's units: its numbers are read as inches.\n"},
    };
    for (const auto& c : panels) {
        SCOPED_TRACE(c.file);
        Imported im(c.file);
        EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE);
        EXPECT_EQ(im.text, c.text) << im.text.toStdString();
        ASSERT_EQ(im.names(), QStringList{"Polyline1"});
        const DoubleRect box = im.list.getBoundingBox();
        EXPECT_NEAR(box._right - box._left, c.w, 1e-12);
        EXPECT_NEAR(box._bottom - box._top, c.h, 1e-12);
        EXPECT_EQ(im.at<DXFPolyline>(0)->_entityList.size(), 4);
    }
    // References in model space are named by block; a block never placed
    // and the blocks a chain of 100 definitions places in each other are
    // not the drawing's and say nothing.
    const struct
    {
        const char* file;
        QString text;
        DoublePoint end;
    } references[] = {
        {"ezdxf/block-references.dxf",
         partialHead + "Block references (INSERT) not imported: 1 of block \"BOLT\", 2 of block \"PART\".\n",
         DoublePoint(5, 0)},
        {"ezdxf/nested-blocks.dxf", partialHead + "Block references (INSERT) not imported: 1 of block \"B0\".\n",
         DoublePoint(2, 0)},
    };
    for (const auto& c : references) {
        SCOPED_TRACE(c.file);
        Imported im(c.file);
        EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID);
        EXPECT_EQ(im.text, c.text) << im.text.toStdString();
        ASSERT_EQ(im.names(), QStringList{"Line1"});
        expectPoint(im.at<DXFLine>(0)->_endPoint, c.end.x, c.end.y);
    }
}

TEST(DXFIndependentWriterShapes, HatchesWithoutBoundaryDoNotRepeatTheLastOne)
{
    // One hatch of 2003 edges, then 2000 hatches without a loop group: the
    // reader hands the edges over once (not once more for each of those),
    // reports the hatching and goes on to the line after them.
    Imported im("ezdxf/stale-hatches.dxf");
    EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID);
    EXPECT_EQ(im.text, partialHead + "Hatching is not supported.\n");
    ASSERT_EQ(im.names(), QStringList{"Line1"});
    expectPoint(im.at<DXFLine>(0)->_startPoint, 0, 4);
    expectPoint(im.at<DXFLine>(0)->_endPoint, 3, 0);
    const auto& calls = im.parser.creator()->unimplementedCalls();
    EXPECT_EQ(calls.value("addHatch"), 2001u);
    EXPECT_EQ(calls.value("addHatchEdge"), 2003u);
}

TEST(DXFIndependentWriterShapes, SmallerFaults)
{
    // Extrusions whose x and y are not numbers ("0.5abc", "0.25,1"): read
    // leniently they would tilt the plane, but the entities are refused for
    // the value, by line, like any other.
    Imported plain("ezdxf/extrusions.dxf");
    EXPECT_EQ(plain.code, E_DXF_IMPORT_ERROR_NONE);
    EXPECT_EQ(plain.names(), QStringList({"CircularArc1", "Ellipse1", "Line1"}));
    Imported tilted("ezdxf/extrusion-not-numbers.dxf");
    const QStringList lines = fileLines("ezdxf/extrusion-not-numbers.dxf");
    EXPECT_EQ(tilted.code, E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND);
    EXPECT_EQ(tilted.text, invalidHead + "Error: " + catalogue(DXF_ERROR_NOT_A_NUMBER) + "Error: "
                               + catalogue(DXF_ERROR_NOT_A_NUMBER)
                               + QStringLiteral("CircularArc1: line %1 holds \"0.5abc\", which is not a number.\n"
                                                "Ellipse1: line %2 holds \"0.25,1\", which is not a number.\n")
                                     .arg(dxftest::lineOf(lines, "0.5abc"))
                                     .arg(dxftest::lineOf(lines, "0.25,1"))
                               + "Not imported: CircularArc1, Ellipse1.\n")
        << tilted.text.toStdString();
    EXPECT_EQ(tilted.names(), QStringList{"Line1"});

    // Half an ellipse whose ratio takes it beyond the limit is refused and
    // not also said to be imported whole; a thin ellipse (ratio 1e7 on a
    // 0.01 axis, 1e5 across) is in range and kept.
    Imported ellipses("ezdxf/ellipse-ratios.dxf");
    EXPECT_EQ(ellipses.code, E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND);
    EXPECT_EQ(ellipses.text, invalidHead + "Error: " + catalogue(DXF_ERROR_OUT_OF_RANGE) + "Not imported: Ellipse1.\n")
        << ellipses.text.toStdString();
    ASSERT_EQ(ellipses.names(), QStringList({"Ellipse2", "Line1"}));
    const DoubleRect thin = ellipses.at<DXFEllipse>(0)->getBoundingBox();
    EXPECT_NEAR(thin._bottom - thin._top, 2e5, 1e-6 * 2e5);
    EXPECT_NEAR(thin._right - thin._left, 0.02, 1e-12);

    // Vertices whose polyline is gone are named by their lines, and the
    // lines around them are imported.
    Imported orphans("ezdxf/orphan-vertices.dxf");
    const QStringList orphanLines = fileLines("ezdxf/orphan-vertices.dxf");
    QStringList vertexLines;
    for (int i = 0; i < orphanLines.size(); ++i)
        if (orphanLines[i] == "VERTEX")
            vertexLines << QString::number(i + 1);
    ASSERT_EQ(vertexLines.size(), 3);
    EXPECT_EQ(orphans.code, E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID);
    EXPECT_EQ(orphans.text, partialHead + "Vertices (VERTEX) outside any polyline not imported: 3 (lines "
                                + vertexLines.join(", ") + ").\n")
        << orphans.text.toStdString();
    EXPECT_EQ(orphans.names(), QStringList({"Line1", "Line2"}));
}
