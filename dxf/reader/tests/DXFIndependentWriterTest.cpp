// Drawings written by an independent writer (python3-ezdxf, through
// tests/data/dxf/ezdxf/make_drawings.py): every kind the import reads, in
// four versions of the format, and the cases where the file says more than
// the plain coordinates (planes seen from below, paper space, layout blocks,
// units, rational weights, content that is left out). Expected values are
// computed here from the numbers the script writes.
#include "dxf/reader/tests/ImportedDrawing.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

using namespace dxf;
using dxftest::bezierAt;
using dxftest::catalogue;
using dxftest::expectPoint;
using dxftest::fileLines;
using dxftest::Imported;
using dxftest::lineOf;
using dxftest::Placement;
using dxftest::radians;

namespace {

const char* const versions[] = {"ezdxf/entities-r12.dxf", "ezdxf/entities-r2000.dxf", "ezdxf/entities-r2010.dxf",
                                "ezdxf/entities-r2018.dxf"};

} // namespace

TEST(DXFIndependentWriter, EveryKindInEveryVersion)
{
    for (const char* file : versions) {
        SCOPED_TRACE(file);
        Imported im(file);
        const bool r12 = QString(file).contains("r12");
        ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
        EXPECT_EQ(im.parser.units(), r12 ? DXF_UNKNOWN_UNITS : 1);
        ASSERT_EQ(im.list.size(), r12 ? 4 : 7);
        // The drawing's smallest x is 0 (the line, the polyline) and its
        // largest y 14 (the polyline's last vertex).
        const Placement p{0, 14};
        EXPECT_NEAR(im.list.getBoundingBox()._left, 0, 1e-9);
        EXPECT_NEAR(im.list.getBoundingBox()._top, 0, 1e-9);

        auto* line = im.at<DXFLine>(0);
        ASSERT_TRUE(line);
        expectPoint(line->_startPoint, p.at(0, 0).x, p.at(0, 0).y);
        expectPoint(line->_endPoint, p.at(10, 0).x, p.at(10, 0).y);

        // The arc from 30 to 120 degrees about (5, 5): mirrored in y it runs
        // counter-clockwise from -120 to -30 degrees.
        auto* arc = im.at<DXFCircularArc>(1);
        ASSERT_TRUE(arc);
        expectPoint(arc->_centerPoint, p.at(5, 5).x, p.at(5, 5).y);
        EXPECT_NEAR(arc->_radius, 2, 1e-12);
        EXPECT_NEAR(arc->_angles._startAngle, radians(240), 1e-9);
        EXPECT_NEAR(arc->_angles._endAngle, radians(330), 1e-9);

        auto* circle = im.at<DXFEllipse>(2);
        ASSERT_TRUE(circle);
        expectPoint(circle->_centerPoint, p.at(20, 5).x, p.at(20, 5).y);
        EXPECT_NEAR(circle->_centerPoint.distanceTo(circle->_majorAxisEndPoint), 3, 1e-12);
        EXPECT_EQ(circle->_ratio, 1.0);

        // The polyline: a bulge of 1 from (0, 10) to (4, 10), the half
        // circle about (2, 10), then a line up to (4, 14).
        auto* polyline = im.at<DXFPolyline>(3);
        ASSERT_TRUE(polyline);
        ASSERT_EQ(polyline->_entityList.size(), 2);
        auto* half = dynamic_cast<DXFCircularArc*>(polyline->_entityList.at(0));
        ASSERT_TRUE(half);
        expectPoint(half->_centerPoint, p.at(2, 10).x, p.at(2, 10).y);
        EXPECT_NEAR(half->_angles.range(), M_PI, 1e-12);
        // Counter-clockwise from (0, 10) to (4, 10) passes below, through (2, 8).
        double d = 1;
        EXPECT_TRUE(half->hit(p.at(2, 8), &d, 1e-9));
        expectPoint(half->getEndPoints().first, p.at(0, 10).x, p.at(0, 10).y);
        expectPoint(polyline->_entityList.at(1)->getEndPoints().second, p.at(4, 14).x, p.at(4, 14).y);
        if (r12)
            continue;

        // The ellipse about (30, 5) with the axis vector (4, 0): the stored
        // end lies opposite the vector.
        auto* ellipse = im.at<DXFEllipse>(4);
        ASSERT_TRUE(ellipse);
        expectPoint(ellipse->_majorAxisEndPoint, p.at(26, 5).x, p.at(26, 5).y);
        EXPECT_EQ(ellipse->_ratio, 0.5);

        // The clamped cubic is one Bezier piece with its own control points;
        // the quadratic is raised: inner points two thirds of the way to
        // the middle one.
        const struct
        {
            int index;
            double cpts[4][2];
        } splines[] = {
            {5, {{40, 0}, {42, 4}, {46, 4}, {48, 0}}},
            {6, {{50, 0}, {50 + 2.0 / 3 * 2, 2.0 / 3 * 4}, {54 - 2.0 / 3 * 2, 2.0 / 3 * 4}, {54, 0}}},
        };
        for (const auto& s : splines) {
            auto* spline = im.at<DXFSpline>(s.index);
            ASSERT_TRUE(spline);
            const QList<DXFBezierSpline*> pieces = spline->convertToBeziers();
            ASSERT_EQ(pieces.size(), 1);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(pieces.at(0)->_cpts[i].distanceTo(p.at(s.cpts[i][0], s.cpts[i][1])), 0, 1e-9) << i;
            qDeleteAll(pieces);
        }
    }
}

TEST(DXFIndependentWriter, PlanesSeenFromBelow)
{
    // Extrusion (0, 0, -1): the plane's x axis is the drawing's -x. The arc
    // about (5, 5) from 0 to 90 degrees lies about (-5, 5) from 90 to 180;
    // the circle about (3, 1) lies about (-3, 1); the light polyline from
    // (1, 0) to (3, 0) with bulge 1 runs from (-1, 0) to (-3, 0) through
    // (-2, -1). The upright arc (extrusion (1, 0, 0)) is left out.
    Imported im("ezdxf/ocs.dxf");
    EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID);
    EXPECT_EQ(im.text, "Some of the entities in this file are unsupported, and were not imported.\n"
                       "Entities outside the drawing's plane not imported: 1 ARC.\n");
    ASSERT_EQ(im.names(), QStringList({"CircularArc1", "Ellipse1", "Polyline1"}));
    // Drawing x spans -7 (the arc's left end) to -1, y -1 to 7 (the arc's top).
    const Placement p{7, 7};
    auto* arc = im.at<DXFCircularArc>(0);
    expectPoint(arc->_centerPoint, p.at(-5, 5).x, p.at(-5, 5).y);
    // 90..180 mirrored in y by the import: 180..270.
    EXPECT_NEAR(arc->_angles._startAngle, radians(180), 1e-9);
    EXPECT_NEAR(arc->_angles._endAngle, radians(270), 1e-9);
    expectPoint(im.at<DXFEllipse>(1)->_centerPoint, p.at(-3, 1).x, p.at(-3, 1).y);
    auto* bulge = dynamic_cast<DXFCircularArc*>(im.at<DXFPolyline>(2)->_entityList.at(0));
    ASSERT_TRUE(bulge);
    expectPoint(bulge->_centerPoint, p.at(-2, 0).x, p.at(-2, 0).y);
    double d = 1;
    EXPECT_TRUE(bulge->hit(p.at(-2, -1), &d, 1e-9)) << d;
    expectPoint(bulge->getEndPoints().first, p.at(-1, 0).x, p.at(-1, 0).y);
    expectPoint(bulge->getEndPoints().second, p.at(-3, 0).x, p.at(-3, 0).y);
}

TEST(DXFIndependentWriter, LayoutsUnitsAndWhatIsLeftOut)
{
    const QString partial = "Some of the entities in this file are unsupported, and were not imported.\n";
    struct Case
    {
        const char* file;
        E_DXF_IMPORT_ERROR code;
        QString text;
        QStringList names;
        int units;
    } cases[] = {
        // Two lines and a circle on paper layouts: one in the entities with
        // the paper-space flag, one in a paper-space block. They are not
        // unsupported, and the summary says where they are.
        {"ezdxf/paperspace.dxf", E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID,
         "Some of the entities in this file are in paper space, and were not imported.\n"
         "Entities in paper space not imported: 1 CIRCLE, 2 LINE.\n",
         {"Line1"}, 1},
        // R12 names its layout blocks with "$": nothing to report.
        {"ezdxf/r12-layouts.dxf", E_DXF_IMPORT_ERROR_NONE, "", {"Line1"}, DXF_UNKNOWN_UNITS},
        {"ezdxf/feet.dxf", E_DXF_IMPORT_ERROR_NONE, "", {"Polyline1"}, 2},
        {"ezdxf/decimetres.dxf", E_DXF_IMPORT_ERROR_NONE, "", {"Polyline1"}, 14},
        // Nothing is left out of a drawing in metres (every drawing the
        // writer makes by default): the unit is only said.
        {"ezdxf/metres.dxf", E_DXF_IMPORT_ERROR_NONE,
         "The drawing's unit, Meters, is not one of the workspace's units: its numbers are read as inches.\n",
         {"Polyline1"}, 6},
        // A block with a circle (its definition is not the drawing's) and
        // a reference to it, half an ellipse, a spline of fit points only
        // (left out for that alone: its missing control points and knots
        // are no further fault).
        {"ezdxf/skipped.dxf", E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID,
         partial + "Block references (INSERT) not imported: 1 of block \"PART\".\n"
                   "Spline1 is given by fit points only, which cannot be imported.\n"
                   "Ellipse1 is part of an ellipse only, and is imported as the whole ellipse.\n",
         {"Ellipse1", "Line1"}, 1},
        {"ezdxf/degree5.dxf", E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND,
         "Invalid entities were found in this file, and were not imported.\n"
         "The following errors were found.\n"
         "Error: Invalid spline degree. Only splines of degree 1, 2 or 3 can be imported.\n"
         "Not imported: Spline1.\n",
         {"Line1"}, 1},
    };
    for (const Case& c : cases) {
        Imported im(c.file);
        EXPECT_EQ(im.code, c.code) << c.file;
        EXPECT_EQ(im.text, c.text) << c.file << "\n" << im.text.toStdString();
        EXPECT_EQ(im.names(), c.names) << c.file;
        EXPECT_EQ(im.parser.units(), c.units) << c.file;
    }
    // The rectangle is 10 by 7 in the drawing's own numbers; the window
    // scales feet and decimetres (see the window's tests).
    Imported feet("ezdxf/feet.dxf");
    const DoubleRect box = feet.list.getBoundingBox();
    EXPECT_NEAR(box._right - box._left, 10, 1e-12);
    EXPECT_NEAR(box._bottom - box._top, 7, 1e-12);
}

TEST(DXFIndependentWriter, RationalSplineKeepsItsWeights)
{
    // The quarter of the circle of radius 10 about the origin, weights
    // 1, sqrt(1/2), 1: after the import the centre lies at (0, 10).
    Imported im("ezdxf/rational.dxf");
    ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
    auto* spline = im.at<DXFSpline>(0);
    ASSERT_TRUE(spline);
    EXPECT_TRUE(spline->isRational());
    const QList<DXFBezierSpline*> pieces = spline->convertToBeziers();
    ASSERT_FALSE(pieces.isEmpty());
    const DoublePoint centre(0, 10);
    double worst = 0;
    for (const DXFBezierSpline* b : pieces)
        for (int i = 0; i <= 50; ++i)
            worst = std::max(worst, std::fabs(bezierAt(*b, i / 50.0).distanceTo(centre) - 10));
    EXPECT_LT(worst, 1e-4);
    // The pieces join and run from (10, 0) to (0, 10) of the drawing.
    expectPoint(pieces.first()->_cpts[0], 10, 10);
    expectPoint(pieces.last()->_cpts[3], 0, 0);
    for (int i = 1; i < pieces.size(); ++i)
        expectPoint(pieces.at(i)->_cpts[0], pieces.at(i - 1)->_cpts[3].x, pieces.at(i - 1)->_cpts[3].y);
    qDeleteAll(pieces);
}

namespace {

// Every entity's kind and box, members too, to compare two readings.
QStringList shapesOf(const DXFEntityList& list)
{
    QStringList out;
    std::function<void(const DXFEntity*)> add = [&](const DXFEntity* e) {
        const DoubleRect b = e->getBoundingBox();
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(e->_name)
                   .arg(b._left, 0, 'g', 12)
                   .arg(b._top, 0, 'g', 12)
                   .arg(b._right, 0, 'g', 12)
                   .arg(b._bottom, 0, 'g', 12);
        if (auto* p = dynamic_cast<const DXFPolyline*>(e))
            for (const DXFEntity* m : p->_entityList)
                add(m);
    };
    for (const DXFEntity* e : list)
        add(e);
    return out;
}

} // namespace

TEST(DXFIndependentWriter, ValuesThatAreNotNumbersDropTheirEntityByName)
{
    // The same drawing as written imports whole; with one value of each
    // spoiled ("nan" as a line's x, "NaN" as a circle's radius, "-nan" as an
    // ellipse's ratio, "inf" as a bulge, "abc" as an arc's angle, "Infinity"
    // as a knot) each of those entities is left out by name and line, for
    // that cause alone, and the good line stays where it was.
    Imported whole("ezdxf/numbers.dxf");
    EXPECT_EQ(whole.code, E_DXF_IMPORT_ERROR_NONE) << whole.text.toStdString();
    EXPECT_EQ(whole.names(), QStringList({"Line1", "Line2", "Ellipse1", "Ellipse2", "Polyline1", "CircularArc1",
                                          "Spline1"}));

    Imported im("ezdxf/not-numbers.dxf");
    const QStringList lines = fileLines("ezdxf/not-numbers.dxf");
    const struct
    {
        const char* name;
        const char* text;
    } spoiled[] = {{"Line2", "nan"},      {"Ellipse1", "NaN"},    {"Ellipse2", "-nan"},
                   {"Polyline1", "inf"}, {"CircularArc1", "abc"}, {"Spline1", "Infinity"}};
    QString expected = "Invalid entities were found in this file, and were not imported.\n"
                       "The following errors were found.\n";
    for (int i = 0; i < 6; ++i)
        expected += "Error: " + catalogue(DXF_ERROR_NOT_A_NUMBER);
    for (const auto& s : spoiled) {
        const int line = lineOf(lines, s.text);
        ASSERT_GT(line, 0) << s.text;
        expected += QStringLiteral("%1: line %2 holds \"%3\", which is not a number.\n").arg(s.name).arg(line).arg(s.text);
    }
    expected += "Not imported: Line2, Ellipse1, Ellipse2, Polyline1, CircularArc1, Spline1.\n";
    EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND);
    EXPECT_EQ(im.text, expected) << im.text.toStdString();
    ASSERT_EQ(im.names(), QStringList{"Line1"});
    expectPoint(im.at<DXFLine>(0)->_startPoint, 0, 0);
    expectPoint(im.at<DXFLine>(0)->_endPoint, 10, 0);
}

TEST(DXFIndependentWriter, CountsThatDisagreeKeepWhatTheFileHolds)
{
    // Three closed triangles (0,0) (4,0) (2,3), shifted by 10 and 20; the
    // first two announce 5 and 2 vertices. All three keep their three
    // sides, as the writer's own reading has them, and the two are named.
    Imported plain("ezdxf/triangles.dxf");
    Imported im("ezdxf/vertex-count.dxf");
    EXPECT_EQ(plain.code, E_DXF_IMPORT_ERROR_NONE);
    EXPECT_EQ(plain.text, "");
    EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE);
    const QString mismatch = catalogue(DXF_ERROR_VERTEX_COUNT).trimmed();
    EXPECT_EQ(im.text, "Polyline1: " + mismatch + " It gives 5 and has 3; the 3 it has are imported.\n"
                       "Polyline2: " + mismatch + " It gives 2 and has 3; the 3 it has are imported.\n")
        << im.text.toStdString();
    EXPECT_EQ(shapesOf(im.list), shapesOf(plain.list));
    ASSERT_EQ(im.list.size(), 3);
    const Placement p{0, 3};
    for (int i = 0; i < 3; ++i) {
        const auto* triangle = im.at<DXFPolyline>(i);
        ASSERT_EQ(triangle->_entityList.size(), 3) << i;
        const double x = 10.0 * i;
        const DoublePoint corners[] = {p.at(x, 0), p.at(x + 4, 0), p.at(x + 2, 3)};
        for (int k = 0; k < 3; ++k) {
            expectPoint(triangle->_entityList.at(k)->getEndPoints().first, corners[k].x, corners[k].y);
            expectPoint(triangle->_entityList.at(k)->getEndPoints().second, corners[(k + 1) % 3].x,
                        corners[(k + 1) % 3].y);
        }
    }

    // A closed square whose vertices lack their end mark: kept whole and
    // named; the line after it is read too.
    Imported square("ezdxf/no-seqend.dxf");
    EXPECT_EQ(square.code, E_DXF_IMPORT_ERROR_NONE);
    EXPECT_EQ(square.text, "Polyline1: its vertices end without their end mark (SEQEND); the 4 read are imported.\n");
    EXPECT_EQ(square.names(), QStringList({"Polyline1", "Line1"}));
    EXPECT_EQ(square.at<DXFPolyline>(0)->_entityList.size(), 4);

    // An old-style polyline announces no count: the five vertices after a
    // light polyline of two make four sides, not one.
    Imported mixed("ezdxf/old-after-light.dxf");
    EXPECT_EQ(mixed.code, E_DXF_IMPORT_ERROR_NONE) << mixed.text.toStdString();
    ASSERT_EQ(mixed.names(), QStringList({"Polyline1", "Polyline2"}));
    EXPECT_EQ(mixed.at<DXFPolyline>(0)->_entityList.size(), 1);
    EXPECT_EQ(mixed.at<DXFPolyline>(1)->_entityList.size(), 4);

    // Splines announcing 6 control points (with 4) and 3 knots (with 8) are
    // left out by name; their lists hold only what the file holds.
    Imported splines("ezdxf/spline-counts.dxf");
    EXPECT_EQ(splines.code, E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND);
    EXPECT_EQ(splines.text, "Invalid entities were found in this file, and were not imported.\n"
                            "The following errors were found.\n"
                            "Error: " + catalogue(2) + "Error: " + catalogue(5) + "Error: " + catalogue(4)
                                + "Error: " + catalogue(5) + "Not imported: Spline1, Spline2.\n")
        << splines.text.toStdString();
    EXPECT_EQ(splines.names(), QStringList{"Spline3"});

    // Polylines of one vertex and of three at one place are named too.
    Imported degenerate("ezdxf/degenerate-polylines.dxf");
    EXPECT_EQ(degenerate.code, E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND);
    EXPECT_EQ(degenerate.text, "Invalid entities were found in this file, and were not imported.\n"
                               "The following errors were found.\n"
                               "Error: " + catalogue(DXF_ERROR_TOO_FEW_VERTICES) + "Error: "
                                   + catalogue(DXF_ERROR_SAME_VERTICES) + "Not imported: Polyline1, Polyline2.\n");
    EXPECT_EQ(degenerate.names(), QStringList{"Polyline3"});
}

TEST(DXFIndependentWriter, CountsBeyondTheFileAreRefusedBeforeDxflibSizesAnything)
{
    // 200 splines whose control point counts each claim a hundredth of the
    // file's lines: together twice what the file could hold. The line named
    // is the count that takes the sum of counts (in splines) beyond the
    // file's groups.
    Imported plain("ezdxf/many-splines.dxf");
    EXPECT_EQ(plain.code, E_DXF_IMPORT_ERROR_NONE);
    EXPECT_EQ(plain.list.size(), 200);

    Imported im("ezdxf/overstated-counts.dxf");
    const QStringList lines = fileLines("ezdxf/overstated-counts.dxf");
    const long long groups = lines.size() / 2;
    long long sum = 0;
    int crossing = 0;
    QString type;
    for (int i = 0; i + 1 < lines.size() && !crossing; i += 2) {
        const int code = lines[i].trimmed().toInt();
        if (code == 0)
            type = lines[i + 1];
        else if (type == "SPLINE" && (code == 72 || code == 73 || code == 74)) {
            sum += lines[i + 1].toLongLong();
            if (sum > groups)
                crossing = i + 2;
        }
    }
    ASSERT_GT(crossing, 0);
    EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_FAILED);
    EXPECT_EQ(im.text, QStringLiteral("The DXF file '%1' cannot be imported: the count on line %2 is larger than the "
                                      "file could hold.\n")
                           .arg(dxftest::fixture("ezdxf/overstated-counts.dxf"))
                           .arg(crossing));
    EXPECT_TRUE(im.list.isEmpty());
}

TEST(DXFIndependentWriter, ASlightBulgeIsTheArcTheWriterReads)
{
    // From (0,0) to (100,0) with bulge 1e-5: an arc of radius 2,500,000
    // whose middle lies bulge * 50 = 0.0005 below the chord, where the
    // writer's own geometry (slight-bulge.json) puts it. From (100,0) to
    // (200,0) with bulge 1e-12 (its middle 5e-11 off the chord, below the
    // drawing's precision): a line.
    Imported im("ezdxf/slight-bulge.dxf");
    ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
    const QJsonDocument reading = dxftest::writerReading("ezdxf/slight-bulge.json");
    ASSERT_TRUE(reading.isObject());
    const QJsonObject writer = reading.object();
    auto* polyline = im.at<DXFPolyline>(0);
    ASSERT_TRUE(polyline);
    ASSERT_EQ(polyline->_entityList.size(), 2);
    auto* arc = dynamic_cast<DXFCircularArc*>(polyline->_entityList.at(0));
    ASSERT_TRUE(arc);
    // The drawing's top is y = 0 (the arc dips below): (x, y) lands at (x, -y).
    const Placement p{0, 0};
    const QJsonArray centre = writer["centre"].toArray();
    const DoublePoint c = p.at(centre[0].toDouble(), centre[1].toDouble());
    EXPECT_NEAR(arc->_centerPoint.x, c.x, 1e-6);
    EXPECT_NEAR(arc->_centerPoint.y, c.y, 1e-6 * 2.5e6);
    EXPECT_NEAR(arc->_radius, writer["radius"].toDouble(), 1e-6 * 2.5e6);
    // Mirrored in y, the range from start to end becomes -end to -start.
    EXPECT_NEAR(arc->_angles.range(), writer["end"].toDouble() - writer["start"].toDouble(), 1e-12);
    expectPoint(arc->getEndPoints().first, 0, 0);
    expectPoint(arc->getEndPoints().second, 100, 0);
    double d = 1;
    EXPECT_TRUE(arc->hit(p.at(50, -0.0005), &d, 1e-6)) << d;
    auto* line = dynamic_cast<DXFLine*>(polyline->_entityList.at(1));
    ASSERT_TRUE(line);
    expectPoint(line->_startPoint, 100, 0);
    expectPoint(line->_endPoint, 200, 0);
}

TEST(DXFIndependentWriter, ExtentsBeyondTheLimitAndRadiiBelowZeroAreRefusedByName)
{
    // An ellipse of ratio 1e6 about a 1e5 axis reaches 1e11: it is left out
    // and the lines keep their places (with ratio 0.5 it stays).
    Imported fine("ezdxf/ellipse.dxf");
    EXPECT_EQ(fine.code, E_DXF_IMPORT_ERROR_NONE);
    EXPECT_EQ(fine.names(), QStringList({"Line1", "Ellipse1", "Line2"}));
    Imported im("ezdxf/extreme-ellipse.dxf");
    EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND);
    EXPECT_EQ(im.text, "Invalid entities were found in this file, and were not imported.\n"
                       "The following errors were found.\n"
                       "Error: " + catalogue(DXF_ERROR_OUT_OF_RANGE) + "Not imported: Ellipse1.\n");
    ASSERT_EQ(im.names(), QStringList({"Line1", "Line2"}));
    // Drawing x spans 0..10, y 0..5.
    const Placement p{0, 5};
    expectPoint(im.at<DXFLine>(0)->_startPoint, p.at(0, 0).x, p.at(0, 0).y);
    expectPoint(im.at<DXFLine>(1)->_endPoint, p.at(10, 5).x, p.at(10, 5).y);

    // An arc of radius -2 and a circle of radius -3, as the writer keeps them.
    Imported negative("ezdxf/negative-radius.dxf");
    EXPECT_EQ(negative.code, E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND);
    EXPECT_EQ(negative.text, "Invalid entities were found in this file, and were not imported.\n"
                             "The following errors were found.\n"
                             "Error: " + catalogue(DXF_ERROR_RADIUS) + "Error: " + catalogue(DXF_ERROR_RADIUS)
                                 + "Not imported: CircularArc1, Ellipse1.\n");
    EXPECT_EQ(negative.names(), QStringList{"Line1"});
}

TEST(DXFIndependentWriter, LineEndsEndMarksAndEncodings)
{
    // The every-kind drawing with carriage returns alone, and with blank
    // lines after its end mark, reads as written; a line after the end mark
    // is named and left out; UTF-16 and an empty file say so.
    Imported original("ezdxf/entities-r2000.dxf");
    ASSERT_EQ(original.code, E_DXF_IMPORT_ERROR_NONE);
    for (const char* file : {"ezdxf/cr-only.dxf", "ezdxf/eof-blank.dxf"}) {
        Imported im(file);
        EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << file;
        EXPECT_EQ(im.text, "") << file;
        EXPECT_EQ(shapesOf(im.list), shapesOf(original.list)) << file;
    }
    Imported after("ezdxf/after-eof.dxf");
    const QStringList lines = fileLines("ezdxf/after-eof.dxf");
    const int line = lineOf(lines, "EOF") + 1;
    EXPECT_EQ(lines.value(line - 1), "  0");
    EXPECT_EQ(after.code, E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID);
    EXPECT_EQ(after.text, QStringLiteral("Some of the entities in this file are unsupported, and were not imported.\n"
                                         "The file goes on after its end-of-file mark, from line %1: what follows the "
                                         "mark was not imported.\n")
                              .arg(line));
    EXPECT_EQ(shapesOf(after.list), shapesOf(original.list));

    Imported wide("ezdxf/utf16.dxf");
    EXPECT_EQ(wide.code, E_DXF_IMPORT_ERROR_FAILED);
    EXPECT_EQ(wide.text, "The DXF file '" + dxftest::fixture("ezdxf/utf16.dxf")
                             + "' is a UTF-16 text file, which cannot be imported. Save the drawing as a DXF file in "
                               "UTF-8 or ANSI text and import that.\n");
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.dxf");
    QFile(empty).open(QIODevice::WriteOnly);
    Imported none(empty);
    EXPECT_EQ(none.code, E_DXF_IMPORT_ERROR_FAILED);
    EXPECT_EQ(none.text, "The DXF file '" + empty + "' is empty: it holds no drawing.\n");

    // The writer's default drawing is in metres: nothing is left out.
    Imported metres("ezdxf/default.dxf");
    EXPECT_EQ(metres.code, E_DXF_IMPORT_ERROR_NONE);
    EXPECT_EQ(metres.parser.units(), 6);
    EXPECT_EQ(metres.text, "The drawing's unit, Meters, is not one of the workspace's units: its numbers are read "
                           "as inches.\n");
    EXPECT_EQ(metres.names(), QStringList{"Line1"});
}
