// Full turns on the board: arcs of a whole turn, written by an independent
// writer (python3-ezdxf), become the circles the same CIRCLE entities
// become, through the conversion the command-line tool runs (shapes
// joined, one board, half-inch margins); whole ellipses written with a turn
// offset reach the board whole; a full turn inside an outline is carved
// as two half turns.
#include "dxf/convert/DXFPieceGen.h"
#include "dxf/reader/tests/ImportedDrawing.h"
#include "dxf/reader/tests/WrittenTurns.h"
#include "dxf/workspace/DXFModel.h"

#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace dxf;
using dxftest::Imported;

namespace {

// Every carving of the board's top face, groups gone through.
void eachCarving(const Board& board, const std::function<void(const Carving*)>& take)
{
    std::function<void(const CarvingNode*)> walk = [&](const CarvingNode* n) {
        if (!n->isGroup()) {
            take(static_cast<const Carving*>(n));
            return;
        }
        for (const CarvingNode* c : static_cast<const CarvingGroup*>(n)->children())
            walk(c);
    };
    for (const CarvingNode* n : board.nodes(TopFace))
        walk(n);
}

// Every carving of the board as its type and its vertices ("c" for the
// centre), sorted.
std::vector<std::string> carvingsOf(const Board& board)
{
    std::vector<std::string> out;
    eachCarving(board, [&](const Carving* carving) {
        QStringList v;
        for (const Vertex* p : carving->vertices())
            v << QStringLiteral("%1(%2,%3)")
                     .arg(p->type() == Vertex::VCenter ? "c" : "")
                     .arg(p->x().value(), 0, 'f', 3)
                     .arg(p->y().value(), 0, 'f', 3);
        out.push_back(QStringLiteral("%1: %2").arg(int(carving->type)).arg(v.join(' ')).toStdString());
    });
    std::sort(out.begin(), out.end());
    return out;
}

// The drawing on one board as the command-line tool makes it: every shape
// joined at the default threshold, half-inch margins.
struct OnBoard
{
    Imported im;
    std::unique_ptr<DXFModel> model;
    std::unique_ptr<Board> board;
    QList<Carving*> degenerate;
    double scale = 0;

    explicit OnBoard(const char* name) : im(name)
    {
        const int units = DXFCommon::workspaceUnits(im.parser.units());
        model = std::make_unique<DXFModel>(units, &im.list);
        model->selectAll(true);
        model->autoConnectSelectedItems(0.125, nullptr);
        model->selectAll(true);
        const DoubleRect box = model->getSelectedItemsBoundingBox();
        model->addBoard(DoublePoint(box._right - box._left, box._bottom - box._top), true, 0.5, 0.5);
        DXFPieceGen gen(units, units);
        const QList<DXFConvertedBoard> boards = gen.convert(QStringLiteral("drawing.dxf"), model.get(), nullptr);
        EXPECT_EQ(boards.size(), 1);
        if (!boards.isEmpty())
            board.reset(boards.first().board);
        degenerate = gen.degenerateCarvings();
        scale = gen.gridScale();
    }
};

} // namespace

TEST(DXFFullTurnBoard, FullTurnArcsBecomeTheCirclesCircleEntitiesBecome)
{
    // 360 ARCs from a to a + 360 degrees, and the same circles as CIRCLE
    // entities (radius 2 mm): the same carvings, vertex for vertex, each a
    // circle of a centre and four points 2 mm from it.
    OnBoard arcs("ezdxf/full-turn-arcs.dxf");
    OnBoard circles("ezdxf/full-turn-circles.dxf");
    ASSERT_TRUE(arcs.board && circles.board);
    EXPECT_TRUE(arcs.degenerate.isEmpty());
    const std::vector<std::string> fromArcs = carvingsOf(*arcs.board);
    ASSERT_EQ(fromArcs.size(), 360);
    EXPECT_EQ(fromArcs, carvingsOf(*circles.board));
    for (const std::string& c : fromArcs)
        ASSERT_EQ(c.rfind(std::to_string(int(Carving::Circle)) + ": c(", 0), 0u) << c;
    // Every carving: a centre and four points 2 mm from it, at the grid's
    // scale.
    eachCarving(*arcs.board, [&](const Carving* carving) {
        const Vertex* centre = carving->first(Vertex::VCenter);
        ASSERT_TRUE(centre);
        int rim = 0;
        for (const Vertex* v : carving->vertices())
            if (v->type() == Vertex::VDimension) {
                ++rim;
                EXPECT_NEAR(std::hypot(v->x().value() - centre->x().value(), v->y().value() - centre->y().value()),
                            2 * arcs.scale, 1e-6);
            }
        EXPECT_EQ(rim, 4);
    });
}

TEST(DXFFullTurnBoard, WholeEllipsesWithATurnOffsetReachTheBoardWhole)
{
    // Ellipses with parameters 2 pi to 4 pi, -2 pi to 0, -pi to pi and pi
    // to 3 pi (axis 4, ratio 0.5), and an ARC of 360 to 720 (radius 2):
    // five whole figures of a centre and four points, none collapsed.
    OnBoard offsets("ezdxf/turn-offsets.dxf");
    ASSERT_TRUE(offsets.board);
    EXPECT_TRUE(offsets.degenerate.isEmpty());
    const std::vector<std::string> carvings = carvingsOf(*offsets.board);
    std::vector<std::string> expected;
    ASSERT_EQ(carvings.size(), 5);
    // The drawing spans x from -4 to 42 and y from -2 to 2: centres at
    // (10 i + 4.5, 2.5) inches with the margin; half-axes 4 and 2 inches.
    // The points run from the end of the minor axis a quarter turn on from
    // the major axis point, which is the ellipse's far end (opposite its
    // axis vector) and the circle's near one.
    auto text = [](double x, double y) { return QStringLiteral("(%1,%2)").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3); };
    for (int i = 0; i < 5; ++i) {
        const double cx = (10 * i + 4.5) * 128, cy = 2.5 * 128;
        const bool ellipse = i < 4;
        const double a = ellipse ? 4 * 128 : 2 * 128, b = 2 * 128, s = ellipse ? 1 : -1;
        const QString rim = QStringList{text(cx, cy + s * b), text(cx - s * a, cy), text(cx, cy - s * b),
                                        text(cx + s * a, cy)}
                                .join(' ');
        expected.push_back(
            QStringLiteral("%1: c%2 %3").arg(int(Carving::Circle)).arg(text(cx, cy), rim).toStdString());
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(carvings, expected);
}

TEST(DXFFullTurnBoard, AFullTurnInsideAnOutlineIsTwoHalfTurns)
{
    // A full turn about (2, 2) of radius 1 from (3, 2), then a line on to
    // (5, 2): at 128 cells an inch the outline runs (384, 256), half round
    // to (128, 256), back to (384, 256), then to (640, 256); both arc
    // vertices turn about (256, 256). Reversed, the same points in turn.
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        Board board(128, 1000, 1000, 96, Inches, QString());
        DXFPieceGen gen(0, 0);
        auto* arc = new DXFCircularArc(DoublePoint(2, 2), 0, 1, 0, 360);
        if (reversed)
            arc->swapEndPoints();
        DXFShape shape({arc, new DXFLine(DoublePoint(3, 2), 0, DoublePoint(5, 2), 0)}, nullptr, "s");
        auto* c = new Carving(&board, TopFace, Carving::VectorOutline);
        gen.addComposite(&shape, c);
        QStringList points;
        for (const Vertex* v : c->vertices())
            if (v->type() == Vertex::VDimension)
                points << QStringLiteral("(%1,%2)").arg(v->x().value()).arg(v->y().value());
        EXPECT_EQ(points.join(' ').toStdString(), "(384,256) (128,256) (384,256) (640,256)");
        const Vertex* first = c->first(Vertex::VDimension);
        for (const Vertex* v : {first, static_cast<const Vertex*>(first->next(Vertex::VDimension))}) {
            EXPECT_EQ(v->form(), Vertex::ArcForm);
            EXPECT_EQ(v->center().x.value(), 256.0);
            EXPECT_EQ(v->center().y.value(), 256.0);
        }
    }
}

namespace {

// The board's carvings by name.
QMap<QString, const Carving*> carvingsByName(const Board& board)
{
    QMap<QString, const Carving*> out;
    eachCarving(board, [&](const Carving* carving) { out.insert(carving->name(), carving); });
    return out;
}

int outlinePoints(const Carving* c)
{
    int n = 0;
    for (const Vertex* v : c->vertices())
        n += v->type() == Vertex::VDimension ? 1 : 0;
    return n;
}

} // namespace

TEST(DXFFullTurnBoard, TurnsWrittenWithFewDigitsReachTheBoardAsTheirTextsTellThem)
{
    // The independent writer's circles written as ARCs with their angles
    // rounded to 6 to 17 digits, or every number printed again with 6 to 17
    // digits or decimals (radii 10^-3 to 5 mm), and arcs short of a turn:
    // every circle written, and every arc whose texts cannot tell it from a
    // turn, is a circle carving of a centre and four points; every arc the
    // texts tell from a turn is an outline of arc points, also where its
    // ends lie closer than the board can tell apart. An arc that comes to
    // the board as a single point is one the report names as smaller than
    // a cell.
    for (const dxftest::TurnDrawing& d : dxftest::turnDrawings) {
        SCOPED_TRACE(d.drawing);
        OnBoard drawing(d.drawing);
        ASSERT_TRUE(drawing.board);
        const QList<dxftest::WrittenTurn> writer = dxftest::writtenTurns(d.json);
        const QMap<QString, const Carving*> carvings = carvingsByName(*drawing.board);
        ASSERT_EQ(carvings.size(), writer.size());
        const QStringList small = dxftest::namedAsSmall(drawing.im.text) + dxftest::namedAsSlivers(drawing.im.text);
        for (int i = 0; i < writer.size(); ++i) {
            const dxftest::WrittenTurn& w = writer[i];
            SCOPED_TRACE(w.trace(i).toStdString());
            const Carving* c = carvings.value(QStringLiteral("CircularArc%1").arg(i + 1));
            ASSERT_TRUE(c);
            if (w.full()) {
                EXPECT_EQ(c->type, Carving::Circle);
                EXPECT_EQ(outlinePoints(c), 4);
                const Vertex* centre = c->first(Vertex::VCenter);
                ASSERT_TRUE(centre);
                QList<double> radii;
                for (const Vertex* v : c->vertices())
                    if (v->type() == Vertex::VDimension)
                        radii << std::hypot(v->x().value() - centre->x().value(),
                                            v->y().value() - centre->y().value());
                for (double r : radii)
                    EXPECT_NEAR(r, radii.first(), 1e-6);
            } else {
                EXPECT_EQ(c->type, Carving::VectorOutline);
                if (!drawing.degenerate.contains(const_cast<Carving*>(c)))
                    EXPECT_GE(outlinePoints(c), 2);
            }
        }
        for (const Carving* point : drawing.degenerate)
            EXPECT_TRUE(small.contains(point->name())) << point->name().toStdString();
    }
}

TEST(DXFFullTurnBoard, TextsOnTheEdgeOfWhatTheirDigitsTellReachTheBoardAsTheyTellThem)
{
    // The eight-digit circle (848.99138 to 1208.9914) and the one from "0"
    // to "360" are circle carvings; the 359-degree arc at 10^9 degrees and
    // the arcs a last digit short of a turn are outlines; the sliver of
    // 0.0005 degrees of a circle of radius 2 is named in the report as
    // shorter than a cell for its angles (not as smaller than a cell: its
    // circle is not), and is the only carving that may be a point.
    OnBoard drawing("ezdxf/few-digit-turns.dxf");
    ASSERT_TRUE(drawing.board);
    const QMap<QString, const Carving*> carvings = carvingsByName(*drawing.board);
    ASSERT_EQ(carvings.size(), 7);
    for (int i = 1; i <= 7; ++i) {
        const Carving* c = carvings.value(QStringLiteral("CircularArc%1").arg(i));
        ASSERT_TRUE(c) << i;
        EXPECT_EQ(c->type, i == 1 || i == 6 ? Carving::Circle : Carving::VectorOutline) << i;
    }
    EXPECT_EQ(dxftest::namedAsSmall(drawing.im.text), QStringList());
    EXPECT_EQ(dxftest::namedAsSlivers(drawing.im.text), QStringList{"CircularArc7"});
    for (const Carving* point : drawing.degenerate)
        EXPECT_EQ(point->name(), "CircularArc7");
}

TEST(DXFFullTurnBoard, ANearlyFullBulgeBetweenVerticesAMillionthApartIsItsCircle)
{
    // A line of 30 mm, a bulge of 8e7 to a vertex 5e-7 mm on (a circle of
    // radius 10 all but 2.9e-6 degrees), a line of 30 mm: one outline of
    // five points, the circle's two halves turning 20 mm from the line (300
    // cells across and 100 down at 5 cells a millimetre); the bulge
    // alone is the circle's two halves, closed (its ends are one point to
    // the board); the triangle closed by such a bulge keeps it too, its last
    // half closing the outline. A half circle between vertices 1e-10 apart
    // is no segment: its lines meet. None is a point.
    OnBoard drawing("ezdxf/nearly-full-bulges.dxf");
    ASSERT_TRUE(drawing.board);
    EXPECT_TRUE(drawing.degenerate.isEmpty());
    const QMap<QString, const Carving*> carvings = carvingsByName(*drawing.board);
    ASSERT_EQ(carvings.size(), 4);
    const struct
    {
        const char* name;
        int points;
        bool closed;
        double width, height;
    } expected[] = {{"Polyline1", 5, false, 60, 20},
                    {"Polyline2", 2, true, 0, 20},
                    {"Polyline3", 5, true, 20, 40},
                    {"Polyline4", 3, false, 20, 0}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const Carving* c = carvings.value(e.name);
        ASSERT_TRUE(c);
        EXPECT_EQ(outlinePoints(c), e.points);
        EXPECT_EQ(c->outlineClosed(), e.closed);
        double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
        for (const Vertex* v : c->vertices()) {
            if (v->type() != Vertex::VDimension)
                continue;
            minX = std::min(minX, v->x().value());
            maxX = std::max(maxX, v->x().value());
            minY = std::min(minY, v->y().value());
            maxY = std::max(maxY, v->y().value());
        }
        EXPECT_NEAR(maxX - minX, e.width * drawing.scale, 0.01);
        EXPECT_NEAR(maxY - minY, e.height * drawing.scale, 0.01);
    }
}

TEST(DXFFullTurnBoard, AQuarterTurnedCircleWrittenToTenDigitsIsACircleCarving)
{
    // A circle whose ellipse axis was turned a quarter by a rotation written
    // to ten digits (x -7e-10) is the circle carving a CIRCLE becomes,
    // radius 4 inches.
    OnBoard last("ezdxf/last-digits.dxf");
    ASSERT_TRUE(last.board);
    const Carving* circle = carvingsByName(*last.board).value("Ellipse2");
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->type, Carving::Circle);
    const Vertex* centre = circle->first(Vertex::VCenter);
    ASSERT_TRUE(centre);
    for (const Vertex* v : circle->vertices()) {
        if (v->type() == Vertex::VDimension) {
            EXPECT_NEAR(std::hypot(v->x().value() - centre->x().value(), v->y().value() - centre->y().value()),
                        4 * last.scale, 1e-6);
        }
    }
}
