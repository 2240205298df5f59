#include "stl/car/CarBoard.h"

#include "bits/StandardBits.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"

#include <gtest/gtest.h>

using namespace stl::car;
using stl::StlShape;

namespace {

// A relief w x h, every cell at height 100.
Pattern block(int w, int h)
{
    const std::vector<uint16_t> cells(size_t(w) * size_t(h), 100);
    return Pattern(QStringLiteral("half"), w, h, cells.data());
}

// A 40 x 20 slab map of body with two 3 x 3 holes, box columns 5..7 and
// 30..32, rows 8..10.
Pattern slabWithTwoHoles()
{
    std::vector<uint16_t> cells(40 * 20, 9);
    for (int y = 8; y <= 10; ++y)
        for (int x : {5, 6, 7, 30, 31, 32})
            cells[size_t(y * 40 + x)] = 0;
    return Pattern(QStringLiteral("slab"), 40, 20, cells.data());
}

QList<Carving*> ofType(Board& b, stl::car::Face f, int type)
{
    QList<Carving*> out;
    for (CarvingNode* n : b.nodes(f == Top ? TopFace : ::Face(3)))
        if (auto* c = dynamic_cast<Carving*>(n); c && c->type == type)
            out.prepend(c); // the newest node comes first
    return out;
}

QPoint firstVertex(const Carving* c)
{
    return QPoint(int(c->vertices().first()->x()), int(c->vertices().first()->y()));
}

using P = Point3d<double>;

// An axis-aligned box from lo to hi appended to a mesh as twelve facets.
void addBox(StlShape& mesh, P lo, P hi)
{
    auto quad = [&](P a, P b, P c, P d) {
        stl::StlFile::Facet f;
        f.corner1 = a, f.corner2 = b, f.corner3 = c;
        mesh.append(f);
        f.corner2 = c, f.corner3 = d;
        mesh.append(f);
    };
    const double x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    quad(P(x0, y0, z1), P(x1, y0, z1), P(x1, y1, z1), P(x0, y1, z1));
    quad(P(x0, y0, z0), P(x0, y1, z0), P(x1, y1, z0), P(x1, y0, z0));
    quad(P(x1, y0, z0), P(x1, y1, z0), P(x1, y1, z1), P(x1, y0, z1));
    quad(P(x0, y0, z0), P(x0, y0, z1), P(x0, y1, z1), P(x0, y1, z0));
    quad(P(x0, y1, z0), P(x0, y1, z1), P(x1, y1, z1), P(x1, y1, z0));
    quad(P(x0, y0, z0), P(x1, y0, z0), P(x1, y0, z1), P(x0, y0, z1));
}

} // namespace

TEST(CarBoard, TheBoardHoldsEveryCarvingOfBothFaces)
{
    CarBoardInput in;
    in.modelName = QStringLiteral("Dragster");
    in.front = block(1400, 300);
    in.back = block(1400, 280);
    in.frontOffset = 4;
    in.backOffset = -4;
    in.axleSlab = slabWithTwoHoles();
    CarBoard car = buildCarBoard(in);
    ASSERT_TRUE(car.board);
    Board& b = *car.board;
    EXPECT_EQ(b.faceWidth(TopFace), 1536);
    EXPECT_EQ(b.faceHeight(TopFace), 352);
    EXPECT_EQ(b.patternBit, bn8);
    EXPECT_TRUE(car.warning.isEmpty());

    // Drills from the hole centres: (1536 + 6 - 1400, 352 + 9 - 300).
    const QList<Carving*> drills = ofType(b, Top, Carving::DrillHole);
    ASSERT_EQ(drills.size(), 2);
    EXPECT_EQ(firstVertex(drills[0]), QPoint(142, 61));
    EXPECT_EQ(firstVertex(drills[1]), QPoint(167, 61));
    EXPECT_DOUBLE_EQ(drills[0]->cut->depth, 118.4);
    EXPECT_DOUBLE_EQ(drills[0]->cut->diameter, 16);
    EXPECT_TRUE(ofType(b, Back, Carving::DrillHole).isEmpty());

    // Per face: nose tab and negative space (vectors), outline region, band,
    // car relief and keep-out (patterns).
    for (stl::car::Face f : {Top, Back}) {
        const QList<Carving*> vectors = ofType(b, f, Carving::VectorOutline);
        ASSERT_EQ(vectors.size(), 2) << f;
        EXPECT_EQ(vectors[0]->mergeType(), 10);
        EXPECT_DOUBLE_EQ(vectors[0]->cut->depth, 0);
        EXPECT_EQ(firstVertex(vectors[0]), noseTab(f, 1400).at(0));
        EXPECT_DOUBLE_EQ(vectors[1]->cut->depth, 109.16 - (f == Top ? 4 : -4));
        for (Carving* c : vectors)
            EXPECT_FALSE(c->selectable);
    }
    ASSERT_EQ(car.regions.size(), 2);
    EXPECT_DOUBLE_EQ(car.regions[0]->cut->depth, 105.16);
    EXPECT_DOUBLE_EQ(car.regions[1]->cut->depth, 113.16);

    // Finish: a drill under every top drill, so the holes run through.
    EXPECT_EQ(addThroughDrills(b), 2);
    const QList<Carving*> back = ofType(b, Back, Carving::DrillHole);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(firstVertex(back[0]), QPoint(142, 351 - 61));
    EXPECT_EQ(firstVertex(back[1]), QPoint(167, 351 - 61));
}

TEST(CarBoard, SendingHidesTheNegativeSpacesAndDrillsThrough)
{
    CarBoardInput in;
    in.front = block(1400, 300);
    in.back = block(1400, 300);
    CarBoard car = buildCarBoard(in);
    int uploads = 0;
    sendCarBoard(car, [&](Board& b) {
        ++uploads;
        EXPECT_EQ(&b, car.board.get());
        for (Carving* c : car.regions)
            EXPECT_TRUE(c->isHidden());
        EXPECT_EQ(ofType(b, Back, Carving::DrillHole).size(), 2);
    });
    EXPECT_EQ(uploads, 1);
    for (Carving* c : car.regions)
        EXPECT_FALSE(c->isHidden());
}

TEST(CarBoard, WithoutHolesTheDrillsGoToTheirDefaultPlaces)
{
    CarBoardInput in;
    in.front = block(1400, 300);
    in.back = block(1400, 300);
    CarBoard car = buildCarBoard(in);
    const QList<Carving*> drills = ofType(*car.board, Top, Carving::DrillHole);
    ASSERT_EQ(drills.size(), 2);
    EXPECT_EQ(firstVertex(drills[0]), QPoint(416, 304));
    EXPECT_EQ(firstVertex(drills[1]), QPoint(1116, 272));
    EXPECT_TRUE(car.warning.startsWith("No Axle holes were found during import\n"));
}

// A box body 10 x 2 x 1 inches centred on the origin: each half is 0.5 inch
// thick; the plane at mid-height gives offsets 0.
TEST(CarBoard, HalvesOfTheBodyMeetAtThePlane)
{
    StlShape box;
    addBox(box, P(-5, -1, -0.5), P(5, 1, 0.5));
    box.updateExtents();
    double front = -1, back = -1;
    const Pattern top = halfPattern(box, Top, 0, 1, nullptr, &front);
    const Pattern bottom = halfPattern(box, Back, 0, 1, nullptr, &back);
    EXPECT_NEAR(front, 0, 1e-9);
    EXPECT_NEAR(back, 0, 1e-9);
    ASSERT_TRUE(top.data);
    ASSERT_TRUE(bottom.data);
    // 10 x 2 inches at 128 cells per inch (give or take the rim cell).
    EXPECT_NEAR(top.data->w, 1280, 2);
    EXPECT_NEAR(top.data->h, 256, 2);
    EXPECT_NEAR(bottom.data->w, 1280, 2);
    // A quarter inch up: the top half is thinner and the offsets say so.
    halfPattern(box, Top, 0.25, 1, nullptr, &front);
    EXPECT_NEAR(front, 32, 1e-9);
}

// With the plane at the mid-height both offsets are 0: the reliefs cut
// 105.6 from each side (211.2 in all, through the 211-cell blank) and the
// outline regions and bands 109.16; the keep-outs always 105.6.
TEST(CarBoard, AtMidHeightReliefsAndRegionsCutTheirFullDepths)
{
    CarBoardInput in;
    in.front = block(1400, 300);
    in.back = block(1400, 280);
    CarBoard car = buildCarBoard(in);
    for (stl::car::Face f : {Top, Back}) {
        QStringList seen;
        for (Carving* c : ofType(*car.board, f, Carving::ReliefPattern)) {
            const QString name = c->pattern.name;
            seen << name;
            EXPECT_FALSE(c->selectable) << qPrintable(name);
            if (name.endsWith("region") || name.endsWith("region 2")) {
                EXPECT_TRUE(c->region) << qPrintable(name);
                EXPECT_DOUBLE_EQ(c->cut->depth, 109.16) << qPrintable(name);
            } else {
                EXPECT_DOUBLE_EQ(c->cut->depth, 105.6) << qPrintable(name);
            }
        }
        const QString side = f == Top ? "Front" : "Back";
        EXPECT_EQ(seen.mid(0, 3), QStringList({side + " region", side + " region 2", "half"})) << f;
        EXPECT_EQ(seen.size(), 4) << f; // and the cartridge keep-out
    }
    const QList<Carving*> top = ofType(*car.board, Top, Carving::ReliefPattern);
    EXPECT_EQ(top[2]->optLevel, 100);
}

// A body 10 x 2 x 1 inches (centred) with two square holes, 32 cells a
// side, straight through it at x -3 and 3 inches: the drills go to the
// holes' centres on the top face, and through to the back at Finish.
TEST(CarBoard, TwoHolesInTheBodyGiveTwoDrillsThroughIt)
{
    StlShape body;
    const double a = 0.25; // the holes' side
    const double z0 = -0.5, z1 = 0.5, yl = -a / 2, yh = a / 2;
    addBox(body, P(-5, -1, z0), P(-3, 1, z1));
    addBox(body, P(-3 + a, -1, z0), P(3, 1, z1));
    addBox(body, P(3 + a, -1, z0), P(5, 1, z1));
    for (double x : {-3.0, 3.0}) {
        addBox(body, P(x, -1, z0), P(x + a, yl, z1));
        addBox(body, P(x, yh, z0), P(x + a, 1, z1));
    }
    body.updateExtents();
    CarBoardInput in;
    double offset = 0;
    in.front = halfPattern(body, Top, 0, 1, nullptr, &offset);
    in.back = halfPattern(body, Back, 0, 1, nullptr, &offset);
    in.axleSlab = axleSlab(body, 1);
    ASSERT_TRUE(in.front.data);
    CarBoard car = buildCarBoard(in);
    EXPECT_TRUE(car.warning.isEmpty()) << qPrintable(car.warning);
    const QList<Carving*> top = ofType(*car.board, Top, Carving::DrillHole);
    ASSERT_EQ(top.size(), 2);
    // The relief lies against the board's right and top edges: a hole
    // centre (hx, 0) in inches sits at 1536 - 640 + 128 (hx + 0.125) across
    // and at the relief's mid-height, 352 - 128, down (a cell either way
    // for the rims and the rounding).
    const int width = in.front.data->w, height = in.front.data->h;
    const QPoint expected[2] = {QPoint(1536 - width / 2 + 128 * -3 + 16, 352 - height / 2),
                                QPoint(1536 - width / 2 + 128 * 3 + 16, 352 - height / 2)};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(firstVertex(top[i]).x(), expected[i].x(), 2) << i;
        EXPECT_NEAR(firstVertex(top[i]).y(), expected[i].y(), 2) << i;
    }
    sendCarBoard(car, nullptr);
    const QList<Carving*> back = ofType(*car.board, Back, Carving::DrillHole);
    ASSERT_EQ(back.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(firstVertex(back[i]), QPoint(firstVertex(top[i]).x(), 351 - firstVertex(top[i]).y())) << i;
}
