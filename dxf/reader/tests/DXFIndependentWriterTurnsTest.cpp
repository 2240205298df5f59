// Drawings of the independent writer (python3-ezdxf, through
// tests/data/dxf/ezdxf/make_drawings.py) whose angles, knots and layers a
// reader must take as the writer does: arcs that end a full turn after
// they start, whole ellipses written with a turn offset, knots far from 0,
// and entities that every drawing program hides. What the writer reads of
// them is written beside the drawings as JSON and compared here.
#include "dxf/reader/tests/ImportedDrawing.h"
#include "dxf/reader/tests/WrittenTurns.h"
#include "tests/common/StreamTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace dxf;
using dxftest::bezierAt;
using dxftest::catalogue;
using dxftest::expectPoint;
using dxftest::Imported;
using dxftest::Placement;
using dxftest::WrittenTurn;
using dxftest::writtenTurns;

namespace {

QJsonDocument writerJson(const char* name)
{
    QFile f(dxftest::fixture(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QJsonDocument::fromJson(f.readAll());
}

// The entity as its record reads back, with the record's bytes.
std::unique_ptr<DXFEntity> fromRecord(const DXFEntity* e, QByteArray* bytes)
{
    *bytes = testutil::written([&](Fio& f) { e->save(&f); });
    testutil::Reader r(*bytes);
    return std::unique_ptr<DXFEntity>(DXFEntityLoader::load(&r.f));
}

const QString hiddenHead = "Some of the entities in this file are hidden, and were not imported.\n";
const QString paperHead = "Some of the entities in this file are in paper space, and were not imported.\n";

} // namespace

TEST(DXFIndependentWriterTurns, ArcsEndingAFullTurnAfterTheirStartAreWholeCircles)
{
    // ARCs from a to a + 360 for every whole degree a, each about
    // (6 (a mod 20), 6 (a div 20)) with radius 2: the writer reads 360
    // degrees for each, and so does the import; each arc's box is its
    // whole circle's. The drawing's size is that of all the circles.
    Imported im("ezdxf/full-turn-arcs.dxf");
    ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
    EXPECT_EQ(im.text, "");
    ASSERT_EQ(im.list.size(), 360);
    const QJsonArray writer = writerJson("ezdxf/full-turn-arcs.json").array();
    ASSERT_EQ(writer.size(), 360);
    const Placement p{2, 6 * 17 + 2};
    for (int a = 0; a < 360; ++a) {
        SCOPED_TRACE(a);
        auto* arc = im.at<DXFCircularArc>(a);
        ASSERT_TRUE(arc);
        EXPECT_EQ(writer[a].toDouble(), 360.0);
        EXPECT_TRUE(arc->_angles.isFullTurn());
        const DoublePoint c = p.at(6 * (a % 20), 6 * (a / 20));
        expectPoint(arc->_centerPoint, c.x, c.y);
        const DoubleRect box = arc->getBoundingBox();
        EXPECT_NEAR(box._left, c.x - 2, 1e-12);
        EXPECT_NEAR(box._right, c.x + 2, 1e-12);
        EXPECT_NEAR(box._top, c.y - 2, 1e-12);
        EXPECT_NEAR(box._bottom, c.y + 2, 1e-12);
    }
    const DoubleRect all = im.list.getBoundingBox();
    EXPECT_NEAR(all._right - all._left, 6 * 19 + 4, 1e-9);
    EXPECT_NEAR(all._bottom - all._top, 6 * 17 + 4, 1e-9);
    // Each reads back from its record (ten digits) a full turn still, and
    // is saved again to the same bytes.
    for (int a = 0; a < 360; ++a) {
        SCOPED_TRACE(a);
        QByteArray saved;
        std::unique_ptr<DXFEntity> back = fromRecord(im.list.at(a), &saved);
        ASSERT_TRUE(back);
        auto* arc = dynamic_cast<DXFCircularArc*>(back.get());
        ASSERT_TRUE(arc);
        EXPECT_TRUE(arc->_angles.isFullTurn());
        EXPECT_NEAR(arc->_angles._startAngle, im.at<DXFCircularArc>(a)->_angles._startAngle, 1e-9);
        EXPECT_EQ(testutil::written([&](Fio& f) { back->save(&f); }), saved);
    }
}

TEST(DXFIndependentWriterTurns, WholeEllipsesAndArcsWrittenWithATurnOffsetReadWhole)
{
    // ELLIPSE parameters 2 pi to 4 pi, -2 pi to 0, -pi to pi, pi to 3 pi
    // and an ARC of 360 to 720 degrees: the writer reads a whole turn for
    // each, and the import takes each whole without a word.
    Imported im("ezdxf/turn-offsets.dxf");
    ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
    EXPECT_EQ(im.text, "");
    ASSERT_EQ(im.names(), QStringList({"Ellipse1", "Ellipse2", "Ellipse3", "Ellipse4", "CircularArc1"}));
    const QJsonArray writer = writerJson("ezdxf/turn-offsets.json").array();
    ASSERT_EQ(writer.size(), 5);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(writer[i].toDouble(), 2 * M_PI, 1e-12);
        EXPECT_TRUE(im.at<DXFEllipse>(i)->_angles.isFullTurn());
    }
    EXPECT_NEAR(writer[4].toDouble(), 2 * M_PI, 1e-12);
    EXPECT_TRUE(im.at<DXFCircularArc>(4)->_angles.isFullTurn());
}

TEST(DXFIndependentWriterTurns, KnotsFarFromZeroAreParametersNotPlaces)
{
    // A closed periodic cubic whose knots run from 10^6 by halves (its
    // points within 60 units): taken, and each piece matches the writer's
    // own points of its span within a millionth of the drawing's size.
    Imported im("ezdxf/far-knots.dxf");
    ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
    EXPECT_EQ(im.text, "");
    ASSERT_EQ(im.names(), QStringList{"Spline1"});
    auto* spline = im.at<DXFSpline>(0);
    EXPECT_EQ(spline->_knotValueList.first(), 1e6);
    EXPECT_EQ(spline->_knotValueList.last(), 1e6 + 5.5);
    const QJsonObject writer = writerJson("ezdxf/far-knots.json").object();
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const QJsonValue& c : writer["controlPoints"].toArray()) {
        minX = std::min(minX, c[0].toDouble());
        maxX = std::max(maxX, c[0].toDouble());
        minY = std::min(minY, c[1].toDouble());
        maxY = std::max(maxY, c[1].toDouble());
    }
    const Placement place{-minX, maxY};
    const double tolerance = 1e-6 * std::max(maxX - minX, maxY - minY);
    const QJsonArray spans = writer["spans"].toArray();
    const QList<DXFBezierSpline*> pieces = spline->convertToBeziers();
    ASSERT_EQ(pieces.size(), spans.size());
    ASSERT_EQ(pieces.size(), 5);
    double worst = 0;
    for (int k = 0; k < spans.size(); ++k) {
        const QJsonArray points = spans[k].toArray();
        for (int j = 0; j < points.size(); ++j) {
            const DoublePoint w(points[j][0].toDouble(), points[j][1].toDouble());
            worst = std::max(worst, bezierAt(*pieces.at(k), double(j) / (points.size() - 1))
                                        .distanceTo(place.at(w.x, w.y)));
        }
    }
    EXPECT_LT(worst, tolerance);
    qDeleteAll(pieces);
}

TEST(DXFIndependentWriterTurns, HiddenEntitiesAreNamedAndLeftOut)
{
    // A line and a circle on a layer that is off, a line on a frozen one,
    // one made invisible: what the writer reads as hidden is left out and
    // named by cause (and layer), and the summary says they are hidden (not
    // unsupported); the lines on a locked layer and on layer 0 are
    // imported. Without the invisible mark its line is taken.
    Imported im("ezdxf/hidden.dxf");
    EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID);
    EXPECT_EQ(im.text, hiddenHead + "Entities on a layer that is off not imported: 1 CIRCLE, 1 LINE (layer \"HIDDEN\").\n"
                                     "Entities on a frozen layer not imported: 1 LINE (layer \"COLD\").\n"
                                     "Entities made invisible not imported: 1 LINE.\n")
        << im.text.toStdString();
    ASSERT_EQ(im.names(), QStringList({"Line1", "Line2"}));
    QStringList shown;
    for (const QJsonValue& e : writerJson("ezdxf/hidden.json").array())
        if (!e["hidden"].toBool())
            shown << e["layer"].toString();
    EXPECT_EQ(shown, QStringList({"FIXED", "0"}));
    // The kept lines lie at y 2 and 4 of a drawing from y 2 to 4.
    const Placement p{0, 4};
    expectPoint(im.at<DXFLine>(0)->_startPoint, p.at(0, 2).x, p.at(0, 2).y);
    expectPoint(im.at<DXFLine>(1)->_startPoint, p.at(0, 4).x, p.at(0, 4).y);

    Imported plain("ezdxf/layers.dxf");
    EXPECT_EQ(plain.text, hiddenHead + "Entities on a layer that is off not imported: 1 CIRCLE, 1 LINE (layer \"HIDDEN\").\n"
                                        "Entities on a frozen layer not imported: 1 LINE (layer \"COLD\").\n");
    EXPECT_EQ(plain.names(), QStringList({"Line1", "Line2", "Line3"}));

    // Hidden lines alone: nothing left, for that cause; beside a line of no
    // length, each cause in the summary.
    Imported all("ezdxf/all-hidden.dxf");
    EXPECT_EQ(all.code, E_DXF_IMPORT_ERROR_NO_ENTITIES_AFTER_PARTIAL_IMPORT);
    EXPECT_EQ(all.text, "After leaving out the entities that are hidden, there are no entities left to import.\n"
                        "Entities on a layer that is off not imported: 1 LINE (layer \"HIDDEN\").\n");
    Imported invalid("ezdxf/hidden-and-invalid.dxf");
    EXPECT_EQ(invalid.code, E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_INVALID_ENTITIES_FOUND);
    EXPECT_EQ(invalid.text, "Invalid entities were found in this file, and were not imported; others are hidden, "
                            "and were left out.\n"
                            "Entities on a layer that is off not imported: 1 LINE (layer \"HIDDEN\").\n"
                            "The following errors were found.\n"
                            "Error: " + catalogue(1) + "Not imported: Line2.\n")
        << invalid.text.toStdString();
    EXPECT_EQ(invalid.names(), QStringList{"Line1"});

    // A light polyline and a viewport on a paper layout are named as such.
    Imported paper("ezdxf/paper-viewport.dxf");
    EXPECT_EQ(paper.code, E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID);
    EXPECT_EQ(paper.text, paperHead + "Entities in paper space not imported: 1 LWPOLYLINE, 1 VIEWPORT.\n")
        << paper.text.toStdString();
    EXPECT_EQ(paper.names(), QStringList{"Line1"});
}

namespace {

QStringList messages;

void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    messages << text;
}

} // namespace

TEST(DXFIndependentWriterTurns, RefusedSplinesAreToldInTheReportAlone)
{
    // Splines refused for their degree, for knots that give no curve and
    // for fit points only: each is named in the report, none writes to
    // standard error.
    messages.clear();
    const QtMessageHandler before = qInstallMessageHandler(collect);
    {
        Imported degree("ezdxf/degree5.dxf");
        Imported noLength("ezdxf/no-length-splines.dxf");
        Imported fit("ezdxf/skipped.dxf");
        EXPECT_EQ(degree.code, E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND);
        EXPECT_EQ(noLength.code, E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND);
        EXPECT_EQ(fit.code, E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID);
    }
    qInstallMessageHandler(before);
    EXPECT_EQ(messages, QStringList());
}

TEST(DXFIndependentWriterTurns, ArcsAreFullTurnsByTheDigitsTheirAnglesWereWrittenWith)
{
    // Circles written as ARCs from a to a + 360, and arcs short of a turn,
    // with few digits: rounded before the writer wrote them (6 decimals, 6
    // to 17 significant digits; arcs short by 0.1 to 0.0001 degrees), and
    // every number of the ARC printed again after it wrote them (6 to 17
    // significant digits and 6 to 17 decimals; starts up to 10^7 degrees,
    // radii 10^-3 to 5 mm; arcs short by 10^-3 to 10^-8 degrees and a
    // 359-degree arc from far out). Every circle written is a full turn, and
    // so is every arc whose two texts cannot tell its span from a turn
    // (worked out exactly by the writer's script); every arc whose texts
    // tell it from a turn keeps the span they give, however close. Each
    // reads back from its record of the same kind. At six to nine digits
    // the writer reads fewer circles than were written (as slivers or arcs
    // a last digit short); the import reads all of them.
    for (const dxftest::TurnDrawing& d : dxftest::turnDrawings) {
        SCOPED_TRACE(d.drawing);
        Imported im(d.drawing);
        ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
        const QList<WrittenTurn> writer = writtenTurns(d.json);
        ASSERT_EQ(im.list.size(), writer.size());
        QMap<QString, int> circles, read, writerRead;
        for (int i = 0; i < writer.size(); ++i) {
            const WrittenTurn& w = writer[i];
            SCOPED_TRACE(w.trace(i).toStdString());
            auto* arc = im.at<DXFCircularArc>(i);
            ASSERT_TRUE(arc);
            const bool whole = arc->_angles.isFullTurn();
            EXPECT_EQ(whole, w.full());
            if (!whole)
                EXPECT_NEAR(arc->_angles.range() * 180 / M_PI, w.textSpanInTurn(), 2e-9);
            circles[w.format] += w.circle ? 1 : 0;
            read[w.format] += w.circle && whole ? 1 : 0;
            writerRead[w.format] += w.circle && w.span == 360.0 ? 1 : 0;
            QByteArray saved;
            std::unique_ptr<DXFEntity> back = fromRecord(arc, &saved);
            auto* again = dynamic_cast<DXFCircularArc*>(back.get());
            ASSERT_TRUE(again);
            EXPECT_EQ(again->_angles.isFullTurn(), whole);
            EXPECT_NEAR(again->_angles.range(), arc->_angles.range(), 1e-7);
        }
        EXPECT_EQ(read, circles);
        EXPECT_LT(writerRead["%.6g"], circles["%.6g"]);
        EXPECT_LT(writerRead["%.8g"], circles["%.8g"]);
    }
}

TEST(DXFIndependentWriterTurns, TextsOnTheEdgeOfWhatTheirDigitsTell)
{
    // Arcs whose texts are on the edge of what they can tell (worked out by
    // hand), with the writer's readings:
    // - 848.99138 to 1208.9914, a circle an eight-digit writer wrote
    //   (360.00002 degrees; the writer reads a sliver of 0.00002): the
    //   texts leave 0.000005 + 0.00005 open, a full turn;
    // - 1000000000.5 to 1000000359.5 of radius 50: a tenth of a degree each
    //   leaves 0.1 open, 359 degrees as the writer reads them;
    // - 0.0 to 359.99, 0.0 to 359.9 and 110.55 to 470.54: a last digit short
    //   of a turn, which their texts tell (the zero says nothing, and the
    //   last digits at most a half unit each): arcs of that span;
    // - 0 to 360: a full turn;
    // - 10.55 to 370.5505 of radius 2: 0.0005 degrees over a turn, which
    //   texts of seven digits (5e-6 and 5e-5 open) tell; a sliver 0.017
    //   micrometres long, named in the report with its span as an arc
    //   shorter than a cell for its angles (its circle is not smaller).
    Imported im("ezdxf/few-digit-turns.dxf");
    ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
    EXPECT_EQ(im.text, "Arcs whose two angles lie so close that the arc is shorter than a cell of a board (0.2 mm), "
                       "which may come to a board as single points: CircularArc7 (0.0005 degrees of a circle of "
                       "radius 2).\n");
    const QJsonDocument reading = dxftest::writerReading("ezdxf/few-digit-turns.json");
    ASSERT_TRUE(reading.isArray());
    const QJsonArray writer = reading.array();
    const struct
    {
        double writerSpan, span;
    } arcs[] = {{0.00002, 360}, {359, 359}, {359.99, 359.99}, {359.9, 359.9}, {359.99, 359.99}, {360, 360},
                {0.0005, 0.0005}};
    ASSERT_EQ(im.list.size(), std::size(arcs));
    ASSERT_EQ(writer.size(), qsizetype(std::size(arcs)));
    for (int i = 0; i < writer.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_NEAR(writer[i].toDouble(), arcs[i].writerSpan, 1e-9);
        auto* arc = im.at<DXFCircularArc>(i);
        ASSERT_TRUE(arc);
        EXPECT_NEAR(arc->_angles.range() * 180 / M_PI, arcs[i].span, 1e-6);
        EXPECT_EQ(arc->_angles.isFullTurn(), arcs[i].span == 360);
    }
}

TEST(DXFIndependentWriterTurns, WholeEllipsesWrittenWithFewDigitsAreWholeWithoutAWord)
{
    // Two whole ellipses (p to p + 2 pi) and a part of one (p to p + 3) per
    // format, every number printed again with 6 to 17 significant digits or
    // decimals: the whole ones, which the texts cannot tell from whole ones,
    // come in whole without a word (the writer reads some of them as a
    // sliver or a last digit short of whole); each part is named as taken
    // whole, a remark: the result says nothing was left out.
    Imported im("ezdxf/reprinted-ellipses.dxf");
    ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
    const QJsonDocument reading = dxftest::writerReading("ezdxf/reprinted-ellipses.json");
    ASSERT_TRUE(reading.isArray());
    const QJsonArray writer = reading.array();
    ASSERT_EQ(im.list.size(), writer.size());
    QString parts;
    int writerWhole = 0, importWhole = 0;
    for (int i = 0; i < writer.size(); ++i) {
        const QJsonObject w = writer[i].toObject();
        SCOPED_TRACE(QStringLiteral("Ellipse%1 (%2)").arg(i + 1).arg(w["format"].toString()).toStdString());
        const bool whole = w["written"].toString() == QLatin1String("whole");
        EXPECT_EQ(whole, w["textFull"].toBool());
        writerWhole += std::fabs(w["span"].toDouble() - 2 * M_PI) < 1e-12 ? 1 : 0;
        importWhole += im.at<DXFEllipse>(i)->_angles.isFullTurn() ? 1 : 0;
        EXPECT_EQ(im.at<DXFEllipse>(i)->_angles.isFullTurn(), whole);
        if (!whole)
            parts += QStringLiteral("Ellipse%1 is part of an ellipse only, and is imported as the whole ellipse.\n")
                         .arg(i + 1);
    }
    EXPECT_EQ(im.text, parts);
    EXPECT_EQ(importWhole, 48);
    EXPECT_LT(writerWhole, importWhole);
}

TEST(DXFIndependentWriterTurns, ValuesALastDigitOffAreWhatTheyStandFor)
{
    // A whole ellipse with parameters 4.1 to 10.38318531 (4.1 + 2 pi to ten
    // digits) is whole, as the writer reads it, without a word of a part of
    // an ellipse; a circle whose axis was turned a quarter by a rotation
    // written to ten digits comes in; a closed triangle whose last vertex repeats its first 1e-12
    // off, and a polyline with two vertices 1e-10 apart, come in with the
    // segments they have (no segment of no length that would refuse them);
    // a cubic with the knots 0.1 + 0.2 and then 0.3 comes in.
    Imported im("ezdxf/last-digits.dxf");
    ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
    EXPECT_EQ(im.text, "");
    ASSERT_EQ(im.names(), QStringList({"Ellipse1", "Ellipse2", "Polyline1", "Polyline2", "Spline1"}));
    const QJsonArray writer = writerJson("ezdxf/last-digits.json").array();
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(writer[i].toDouble(), 2 * M_PI, 1e-12);
        EXPECT_TRUE(im.at<DXFEllipse>(i)->_angles.isFullTurn()) << i;
    }
    auto* triangle = im.at<DXFPolyline>(2);
    ASSERT_EQ(triangle->_entityList.size(), 3);
    EXPECT_LT(triangle->_entityList.first()->getEndPoints().first.distanceTo(
                  triangle->_entityList.last()->getEndPoints().second),
              1e-9);
    auto* corner = im.at<DXFPolyline>(3);
    ASSERT_EQ(corner->_entityList.size(), 2);
    EXPECT_LT(corner->_entityList.at(0)->getEndPoints().second.distanceTo(
                  corner->_entityList.at(1)->getEndPoints().first),
              1e-9);
}

TEST(DXFIndependentWriterTurns, KnotsWrongSeveralTimesOverAreToldOnce)
{
    // A cubic whose knots fall five times and one with nine equal interior
    // knots: both refused, each fault told in one line; the line comes in.
    Imported im("ezdxf/falling-knots.dxf");
    EXPECT_EQ(im.code, E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND);
    EXPECT_EQ(im.text, "Invalid entities were found in this file, and were not imported.\n"
                       "The following errors were found.\n"
                       "Error: " + catalogue(6) + "Error: " + catalogue(7) + "Not imported: Spline1, Spline2.\n")
        << im.text.toStdString();
    EXPECT_EQ(im.names(), QStringList{"Line1"});
}

TEST(DXFIndependentWriterTurns, ShortTextsAreExactAtTheirWriterSPrecision)
{
    // Arcs and ellipses whose angle texts are short but exact at their
    // writer's precision (the writer's own "100.0" to "99.95", "-270.0" to
    // "89.95"; "%g" texts "100" to "99.5", "-300" to "59.5" in a file of
    // six-digit numbers), and circles near 10^6 degrees printed with
    // "%.16g", "%.11f" and "%.12f": each spans what the writer reads of it
    // (359.95, 359.5, a sliver of 0.5, a turn), none refused, no circle
    // named as smaller than a cell of a board.
    const QJsonObject readings = dxftest::writerReading("ezdxf/writer-precision.json").object();
    const char* drawings[] = {"writer-precision-ezdxf", "writer-precision-g", "writer-precision-turns"};
    for (const char* name : drawings) {
        SCOPED_TRACE(name);
        Imported im(QStringLiteral("ezdxf/%1.dxf").arg(QLatin1String(name)).toLatin1().constData());
        ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
        const QJsonArray writer = readings[QLatin1String(name)].toArray();
        ASSERT_GE(im.list.size(), writer.size());
        const QStringList small = dxftest::namedAsSmall(im.text) + dxftest::namedAsSlivers(im.text);
        for (int i = 0; i < writer.size(); ++i) {
            const DXFEntity* e = im.list.at(i);
            SCOPED_TRACE(e->_name.toStdString());
            const auto* arc = dynamic_cast<const DXFCircularArc*>(e);
            const auto* ellipse = dynamic_cast<const DXFEllipse*>(e);
            ASSERT_TRUE(arc || ellipse);
            const DXFArcRange& range = arc ? arc->_angles : ellipse->_angles;
            const double turn = arc ? 360.0 : 2 * M_PI;
            const double span = range.range() * (arc ? 180 / M_PI : 1.0);
            EXPECT_NEAR(span, writer[i].toDouble(), 1e-9 * turn);
            EXPECT_EQ(range.isFullTurn(), writer[i].toDouble() == turn);
            if (range.isFullTurn())
                EXPECT_FALSE(small.contains(e->_name));
        }
    }
}

TEST(DXFIndependentWriterTurns, CirclesWhoseAnglesAnotherRoutinePrintedAreCircles)
{
    // The writer's circles (ARCs from a to a + 360, whole ELLIPSEs) printed
    // again: "%g" angles beside "%.6f" coordinates; a "%g" drawing under a
    // header whose $DIMSCALE and date show more digits; Python's
    // str(round(x, 9)); every number a single-precision float. Each is the
    // turn it was drawn as, with no remark; the arc of 359.5 degrees in
    // each keeps its span; nothing is named as smaller than a cell.
    const QJsonObject drawn = dxftest::writerReading("ezdxf/routines.json").object();
    ASSERT_EQ(drawn.size(), 4);
    for (auto it = drawn.begin(); it != drawn.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        Imported im(QStringLiteral("ezdxf/%1.dxf").arg(it.key()).toLatin1().constData());
        ASSERT_EQ(im.code, E_DXF_IMPORT_ERROR_NONE) << im.text.toStdString();
        EXPECT_EQ(im.text, QString());
        const QJsonArray spans = it.value().toArray();
        ASSERT_EQ(im.list.size(), spans.size());
        for (int i = 0; i < spans.size(); ++i) {
            const DXFEntity* e = im.list.at(i);
            SCOPED_TRACE(e->_name.toStdString());
            const auto* arc = dynamic_cast<const DXFCircularArc*>(e);
            const auto* ellipse = dynamic_cast<const DXFEllipse*>(e);
            ASSERT_TRUE(arc || ellipse);
            ASSERT_TRUE(e->_valid);
            const DXFArcRange& range = arc ? arc->_angles : ellipse->_angles;
            const double turn = arc ? 360.0 : 2 * M_PI;
            EXPECT_EQ(range.isFullTurn(), spans[i].toDouble() == turn);
            EXPECT_NEAR(range.range() * (arc ? 180 / M_PI : 1.0), spans[i].toDouble(), 1e-9 * turn);
        }
    }
}
