// Reading drawing files: result codes and user texts, the entities
// collected with their geometry after the import's flip, and units.
#include "dxf/reader/DXFCommon.h"
#include "dxf/reader/DXFParser.h"
#include "dxf/reader/tests/ImportedDrawing.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include <cmath>

using namespace dxf;

using dxftest::expectPoint;
using dxftest::fixture;
using dxftest::Imported;

TEST(DXFParser, ResultCodesAndReports)
{
    const QString partialHead = "Some of the entities in this file are unsupported, and were not imported.\n";
    struct Case
    {
        const char* file;
        E_DXF_IMPORT_ERROR code;
        QString text;
        QStringList names;
        int units;
    } cases[] = {
        {"lines.dxf", E_DXF_IMPORT_ERROR_NONE, "", {"Line1", "Line2"}, 4},
        {"mixed.dxf",
         E_DXF_IMPORT_ERROR_NONE,
         "",
         {"Line1", "Line2", "CircularArc1", "Line3", "Ellipse1", "Ellipse2"},
         DXF_UNKNOWN_UNITS},
        {"text.dxf",
         E_DXF_IMPORT_ERROR_NO_ENTITIES_AFTER_PARTIAL_IMPORT,
         "After excluding unsupported entities, there are no entities left to import.\nText is not supported.\n",
         {},
         DXF_UNKNOWN_UNITS},
        // What block definitions hold is not the drawing's: only the line
        // of the entities is imported, and the reference is named.
        {"blocks.dxf", E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID,
         partialHead + "Block references (INSERT) not imported: 1 of block \"Part\".\n", {"Line1"},
         DXF_UNKNOWN_UNITS},
        {"modelspace.dxf", E_DXF_IMPORT_ERROR_NONE, "", {"Line1"}, DXF_UNKNOWN_UNITS},
        {"degenerate.dxf",
         E_DXF_IMPORT_ERROR_NO_ENTITIES_AFTER_VALIDATION,
         "After removing invalid entities, there are no entities left to import.\n"
         "The following errors were found.\n"
         "Error: The start and end points of a line must not be equal.\n"
         "Not imported: Line1.\n",
         {},
         DXF_UNKNOWN_UNITS},
        {"splines.dxf",
         E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND,
         "Invalid entities were found in this file, and were not imported.\n"
         "The following errors were found.\n"
         "Error: Invalid knot multiple found. The number of interior knots (knots with a value other than zero or "
         "one), with the same value must be less than or equal to the degree of the spline + 1.\n"
         "Not imported: Spline2.\n",
         {"Spline1", "Line1"},
         DXF_UNKNOWN_UNITS},
        {"unsupported.dxf",
         E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_INVALID_ENTITIES_FOUND,
         "Unsupported and invalid entities were found in this file, and were not imported.\n"
         "Point is not supported.\nText is not supported.\nXLine is not supported.\n"
         "The following errors were found.\n"
         "Error: The start and end angles must not be equal.\n"
         "Not imported: CircularArc1.\n",
         {"Line1"},
         DXF_UNKNOWN_UNITS},
        {"polylines.dxf", E_DXF_IMPORT_ERROR_NONE, "", {"Polyline1", "Polyline2", "Polyline3"}, DXF_UNKNOWN_UNITS},
    };
    for (const Case& c : cases) {
        Imported im(c.file);
        EXPECT_EQ(im.code, c.code) << c.file;
        EXPECT_EQ(im.text, c.text) << c.file;
        EXPECT_EQ(im.names(), c.names) << c.file;
        EXPECT_EQ(im.parser.units(), c.units) << c.file;
        // Whatever is left lies with its smallest x and y at the origin.
        if (!im.list.isEmpty()) {
            EXPECT_NEAR(im.list.getBoundingBox()._left, 0.0, 1e-12) << c.file;
            EXPECT_NEAR(im.list.getBoundingBox()._top, 0.0, 1e-12) << c.file;
        }
    }
}

TEST(DXFParser, CallbackTables)
{
    Imported mixed("mixed.dxf");
    const auto& calls = mixed.parser.creator()->implementedCalls();
    EXPECT_EQ(calls.value("addLine"), 3u);
    EXPECT_EQ(calls.value("addArc"), 1u);
    // Circles count as ellipses.
    EXPECT_EQ(calls.value("addEllipse"), 2u);
    EXPECT_FALSE(calls.contains("addCircle"));
    Imported blocks("blocks.dxf");
    EXPECT_EQ(blocks.parser.creator()->unimplementedCalls().value("addBlock"), 4u);
    EXPECT_EQ(blocks.parser.creator()->unimplementedCalls().value("addInsert"), 1u);
}

TEST(DXFParser, GeometryAfterTheFlip)
{
    {
        // The drawing spans x 10..30 and y 20..50: y is negated, then moved
        // by (-10, 50).
        Imported im("lines.dxf");
        ASSERT_EQ(im.list.size(), 2);
        expectPoint(im.at<DXFLine>(0)->_startPoint, 0, 30);
        expectPoint(im.at<DXFLine>(0)->_endPoint, 20, 0);
        expectPoint(im.at<DXFLine>(1)->_startPoint, 0, 0);
        expectPoint(im.at<DXFLine>(1)->_endPoint, 20, 30);
        // Lengths survive the move: sqrt(20^2 + 30^2).
        EXPECT_NEAR(im.at<DXFLine>(0)->_startPoint.distanceTo(im.at<DXFLine>(0)->_endPoint), std::sqrt(1300.0), 1e-12);
    }
    {
        // Box of the drawing: x -3..15 (the ellipse, the circle), y -1.5..25:
        // moved by (3, 25) after the flip.
        Imported im("mixed.dxf");
        ASSERT_EQ(im.list.size(), 6);
        expectPoint(im.at<DXFLine>(0)->_startPoint, 3, 25);
        expectPoint(im.at<DXFLine>(0)->_endPoint, 7, 25);
        // The arc of radius 2 from 0 to 90 degrees now runs from (0, -2) to
        // (2, 0) about its centre: its start is the mirror of its old end.
        auto* arc = im.at<DXFCircularArc>(2);
        expectPoint(arc->_centerPoint, 3, 25);
        EXPECT_NEAR(arc->_angles._startAngle, 1.5 * M_PI, 1e-12);
        EXPECT_NEAR(arc->_angles._endAngle, 2 * M_PI, 1e-12);
        expectPoint(arc->getEndPoints().first, 3, 23);
        expectPoint(arc->getEndPoints().second, 5, 25);
        // The circle of radius 5 at (10, 20): major-axis end 5 to its right.
        auto* circle = im.at<DXFEllipse>(4);
        expectPoint(circle->_centerPoint, 13, 5);
        expectPoint(circle->_majorAxisEndPoint, 18, 5);
        EXPECT_EQ(circle->_ratio, 1.0);
        EXPECT_EQ(circle->_angles._startAngle, 0.0);
        EXPECT_NEAR(circle->_angles._endAngle, 2 * M_PI, 1e-15);
        // Axis vector (3, 0) about the origin: the stored end is (-3, 0).
        auto* ellipse = im.at<DXFEllipse>(5);
        expectPoint(ellipse->_centerPoint, 3, 25);
        expectPoint(ellipse->_majorAxisEndPoint, 0, 25);
        EXPECT_EQ(ellipse->_ratio, 0.5);
        const DoubleRect all = im.list.getBoundingBox();
        EXPECT_NEAR(all._right, 18, 1e-12);
        EXPECT_NEAR(all._bottom, 26.5, 1e-12);
    }
}

TEST(DXFParser, PolylinesBecomeChainedMembers)
{
    Imported im("polylines.dxf");
    ASSERT_EQ(im.list.size(), 3);
    // Drawing y spans -1 (the bulge arc's lowest point) to 6: moved by 6.
    auto* rectangle = im.at<DXFPolyline>(0);
    ASSERT_EQ(rectangle->_entityList.size(), 4);
    auto* closing = dynamic_cast<DXFLine*>(rectangle->_entityList.at(3));
    ASSERT_TRUE(closing);
    expectPoint(closing->_startPoint, 0, 5);
    expectPoint(closing->_endPoint, 0, 6);

    // A bulge of 1 from (0, 0) to (2, 0), a repeated vertex and a line up to
    // (2, 2): the half circle about (1, 0) and one line.
    auto* bulged = im.at<DXFPolyline>(1);
    ASSERT_EQ(bulged->_entityList.size(), 2);
    auto* arc = dynamic_cast<DXFCircularArc*>(bulged->_entityList.at(0));
    ASSERT_TRUE(arc);
    expectPoint(arc->_centerPoint, 1, 6);
    EXPECT_NEAR(arc->_radius, 1, 1e-12);
    EXPECT_NEAR(arc->_angles.range(), M_PI, 1e-12);
    double d = 1;
    EXPECT_TRUE(arc->hit(DoublePoint(1, 7), &d, 1e-9));

    // Closed with its last vertex on its first: no extra segment.
    auto* triangle = im.at<DXFPolyline>(2);
    EXPECT_EQ(triangle->_entityList.size(), 3);

    // Every member runs from the earlier vertex to the later one.
    for (const DXFEntity* p : im.list) {
        const auto& members = static_cast<const DXFPolyline*>(p)->_entityList;
        for (int i = 1; i < members.size(); ++i)
            expectPoint(members.at(i)->getEndPoints().first, members.at(i - 1)->getEndPoints().second.x,
                        members.at(i - 1)->getEndPoints().second.y);
    }
    expectPoint(arc->getEndPoints().first, 0, 6);
    expectPoint(arc->getEndPoints().second, 2, 6);
}

TEST(DXFParser, ArgumentAndFileErrors)
{
    DXFParser parser;
    DXFEntityList list;
    QString text = "stale";
    EXPECT_EQ(parser.import(fixture("lines.dxf"), &list, nullptr), E_DXF_IMPORT_ERROR_NULL_IMPORTSTRPTR);
    const QString internal = "The DXF file could not be imported due to an internal error.\n";
    EXPECT_EQ(parser.import(fixture("lines.dxf"), nullptr, &text), E_DXF_IMPORT_ERROR_NULL_DXFSHAPEDATALISTPTR);
    EXPECT_EQ(text, internal);
    EXPECT_EQ(parser.import(QString(), &list, &text), E_DXF_IMPORT_ERROR_EMPTY_FILE_NAME);
    EXPECT_EQ(text, internal);
    const QString missing = fixture("no-such-drawing.dxf");
    EXPECT_EQ(parser.import(missing, &list, &text), E_DXF_IMPORT_ERROR_DXF_FILE_NOT_EXIST);
    EXPECT_EQ(text, "The DXF file '" + missing + "' does not exist.");
    EXPECT_TRUE(list.isEmpty());

    // A count that no file of this size can hold is not handed to dxflib,
    // which would size its arrays from it.
    EXPECT_EQ(parser.import(fixture("huge-count.dxf"), &list, &text), E_DXF_IMPORT_ERROR_FAILED);
    EXPECT_TRUE(text.startsWith("The DXF file '" + fixture("huge-count.dxf") + "' cannot be imported: the count on line "))
        << text.toStdString();
    list.deleteEntities();

    // A folder and a device exist but are no drawings: refused by name,
    // the device before a byte of it is read.
    QTemporaryDir dir;
    const struct
    {
        QString path;
        const char* reason;
    } notFiles[] = {{dir.path(), "it is a folder"},
                    {"/dev/zero", "it is not a regular file (a device, pipe or socket)"}};
    for (const auto& c : notFiles) {
        EXPECT_EQ(parser.import(c.path, &list, &text), E_DXF_IMPORT_ERROR_FAILED);
        EXPECT_EQ(text, "The DXF file '" + c.path + "' cannot be read: " + c.reason + ".\n");
        EXPECT_TRUE(list.isEmpty());
    }
}

TEST(DXFParser, NamesAndUnits)
{
    DXFParser parser;
    EXPECT_EQ(parser.getImportErrorStr(0), "E_DXF_IMPORT_ERROR_NONE");
    EXPECT_EQ(parser.getImportErrorStr(10), "E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND");
    EXPECT_EQ(parser.getImportErrorStr(11), "");
    for (int bad : {12, -1})
        EXPECT_EQ(parser.getImportErrorStr(bad), "Invalid error value passed to DXFParser::getReturnValueStr().");
    EXPECT_EQ(DXFParser::getDXFMeasurementUnitsStr(4), "Millimeters");
    EXPECT_EQ(DXFParser::getDXFMeasurementUnitsStr(20), "Parsecs");
    for (int bad : {21, 22, -1})
        EXPECT_EQ(DXFParser::getDXFMeasurementUnitsStr(bad), "Unknown units");

    const DXFCommon& c = DXFCommon::s_rInstance();
    EXPECT_EQ(c.getMeasurementUnitConversionFactor(0, 2), 25.4);
    EXPECT_EQ(c.getMeasurementUnitConversionFactor(2, 1), 0.1);
    EXPECT_EQ(c.getMeasurementUnitConversionFactor(1, 0), 1 / 2.54);
    // Each factor undoes its reverse.
    for (int from = 0; from < 3; ++from)
        for (int to = 0; to < 3; ++to)
            EXPECT_NEAR(c.getMeasurementUnitConversionFactor(from, to) * c.getMeasurementUnitConversionFactor(to, from),
                        1.0, 1e-15);
    EXPECT_EQ(c.getMeasurementUnitConversionFactor(3, 0), 1.0);
    EXPECT_EQ(c.getMeasurementUnitName(1), "cm");
    EXPECT_EQ(c.getMeasurementUnitName(-1), "Bad Unit");
}
