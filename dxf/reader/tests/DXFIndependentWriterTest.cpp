// Drawings written by an independent writer (python3-ezdxf, through
// tests/data/dxf/ezdxf/make_drawings.py): every kind the import reads, in
// four versions of the format, and the cases where the file says more than
// the plain coordinates (planes seen from below, paper space, layout blocks,
// units, rational weights, content that is left out). Expected values are
// computed here from the numbers the script writes.
#include "dxf/reader/tests/ImportedDrawing.h"

#include <cmath>

using namespace dxf;
using dxftest::expectPoint;
using dxftest::Imported;

namespace {

const char* const versions[] = {"ezdxf/entities-r12.dxf", "ezdxf/entities-r2000.dxf", "ezdxf/entities-r2010.dxf",
                                "ezdxf/entities-r2018.dxf"};

// The import negates y and moves the drawing by (dx, dy): a drawing point
// (x, y) lands at (x + dx, dy - y).
struct Placement
{
    double dx, dy;
    DoublePoint at(double x, double y) const { return DoublePoint(x + dx, dy - y); }
};

double radians(double degrees) { return degrees * M_PI / 180; }

// The point of a cubic Bezier at t.
DoublePoint bezierAt(const DXFBezierSpline& b, double t)
{
    const double u = 1 - t;
    const double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
    DoublePoint p(0, 0);
    for (int i = 0; i < 4; ++i) {
        p.x += w[i] * b._cpts[i].x;
        p.y += w[i] * b._cpts[i].y;
    }
    return p;
}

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
        // the paper-space flag, one in a paper-space block.
        {"ezdxf/paperspace.dxf", E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID,
         partial + "Entities in paper space not imported: 1 CIRCLE, 2 LINE.\n", {"Line1"}, 1},
        // R12 names its layout blocks with "$": nothing to report.
        {"ezdxf/r12-layouts.dxf", E_DXF_IMPORT_ERROR_NONE, "", {"Line1"}, DXF_UNKNOWN_UNITS},
        {"ezdxf/feet.dxf", E_DXF_IMPORT_ERROR_NONE, "", {"Polyline1"}, 2},
        {"ezdxf/decimetres.dxf", E_DXF_IMPORT_ERROR_NONE, "", {"Polyline1"}, 14},
        {"ezdxf/metres.dxf", E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID,
         partial + "The drawing's unit, Meters, is not one of the workspace's units: its numbers are read as inches.\n",
         {"Polyline1"}, 6},
        // A block with a circle (its circle is taken like any other) and a
        // reference to it, half an ellipse, a spline of fit points only.
        {"ezdxf/skipped.dxf", E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_INVALID_ENTITIES_FOUND,
         "Unsupported and invalid entities were found in this file, and were not imported.\n"
         "Blocks are not supported.\n"
         "Block references (INSERT) not imported: 1.\n"
         "Ellipse2 is part of an ellipse only, and is imported as the whole ellipse.\n"
         "Spline1 is given by fit points only, which cannot be imported.\n"
         "The following errors were found.\n"
         "Error: Invalid number of control points in spline. The number of control points must be greater than or "
         "equal to the degree of the spline + 1.\n"
         "Error: Invalid number of knots in spline. The number of knots should be equal to the number of control "
         "points + the degree of the spline + 1.\n"
         "Not imported: Spline1.\n",
         {"Ellipse1", "Ellipse2", "Line1"}, 1},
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
