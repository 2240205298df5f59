// Workspace boards into project boards: a small drawing (square, arc,
// circle, spline, a group) with every vertex position worked out by hand,
// the grid scales, short pieces fitted as Beziers, and carvings that
// collapse to a point.
#include "dxf/convert/DXFPieceGen.h"
#include "dxf/workspace/DXFModel.h"

#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace dxf;

namespace {

DXFLine* line(double x1, double y1, double x2, double y2)
{
    return new DXFLine(DoublePoint(x1, y1), 0, DoublePoint(x2, y2), 0);
}

// The returned shape can be ignored: building it with the container c already places it there,
// which is how convert later finds it from the board or group.
DXFShape* shapeOn(DXFContainer* c, const QList<DXFEntity*>& entities, const QString& name)
{
    return new DXFShape(entities, c, name);
}

// The vertices of one type as "(x,y)", in outline order.
QString points(const Carving* c, Vertex::Type type = Vertex::VDimension)
{
    // The list from vertices() mixes centres with outline points, so the type filter decides what
    // is printed. arg writes a double with six significant digits, so a difference beyond the
    // sixth digit does not show in these texts.
    QStringList out;
    for (const Vertex* v : c->vertices())
        if (v->type() == type)
            out << QString("(%1,%2)").arg(v->x().value()).arg(v->y().value());
    return out.join(' ');
}

// Searches depth first in child order and returns the first match, or null when no carving has the
// name. A group of that name is not a match itself, but its children are still searched.
const Carving* carvingNamed(const CarvingGroup* g, const QString& name)
{
    for (const CarvingNode* n : g->children()) {
        // isCarving has to hold before the cast, since groups and carvings share the node type.
        if (n->name() == name && n->isCarving())
            return static_cast<const Carving*>(n);
        if (n->isGroup())
            if (const Carving* c = carvingNamed(static_cast<const CarvingGroup*>(n), name))
                return c;
    }
    return nullptr;
}

// Records the order of the calls and takes each board over. The boards die with the sink, so the
// pointers convert returns may be used only while the sink lives.
struct Sink : DXFBoardSink
{
    void startBoard(Board* board, const QString& path) override { log << "start " + path; boards.emplace_back(board); }
    void finishBoard(Board*) override { log << "finish"; }
    QStringList log;
    std::vector<std::unique_ptr<Board>> boards;
};

} // namespace

TEST(DXFPieceGen, ScaleTable)
{
    // Rows are the workspace unit and columns the target unit. An inch target has 128 cells an
    // inch, a metric one 50 a centimetre: from inches that is 50 * 2.54 = 127, and from
    // millimetres to inches 128 / 25.4 = 5.039.
    const double expected[3][3] = {{128, 127, 127}, {50.39370078740157, 50, 50}, {5.039370078740157, 5, 5}};
    for (int from = 0; from < 3; ++from)
        for (int to = 0; to < 3; ++to)
            EXPECT_NEAR(DXFPieceGen(from, to).gridScale(), expected[from][to], 1e-9) << from << " " << to;
    // The resolution follows the target alone and counts cells per centimetre for metric boards,
    // so it is 50 here although the scale for the same pair is 5 cells a millimetre.
    EXPECT_EQ(DXFPieceGen(2, 2).resolution(), 50.0);
    EXPECT_EQ(DXFPieceGen(1, 0).resolution(), 128.0);
}

TEST(DXFPieceGen, ADrawingBecomesABoard)
{
    // Inches to inches, 128 grid units per inch; the work area runs from
    // (0, 0) to (10, 5) with half-inch margins, so every point moves by
    // (64, 64) onto a board of 1408 by 768 units.
    DXFModel model(0, nullptr);
    // The dot in the name is there for the file path check below, where it has to turn into an
    // underscore.
    auto* b1 = new DXFBoard(nullptr, "Side.1", DoubleRect(DoublePoint(0, 0), DoublePoint(10, 5)), 0.5, 0.5);
    // Holds no items, so convert has to pass over it without a warning: one board comes back from
    // two.
    auto* empty = new DXFBoard(nullptr, "Empty", DoubleRect(DoublePoint(0, 5), DoublePoint(10, 10)), 0.5, 0.5);
    model.createBoard(b1, 0xFFFFFFFFu);
    model.createBoard(empty, 0xFFFFFFFFu);
    // Each line starts where the one before ends and the last returns to the start, so the outline
    // can close. With the margin, (1, 1) becomes 1 * 128 + 64 = 192 on both axes.
    shapeOn(b1, {line(1, 1, 3, 1), line(3, 1, 3, 3), line(3, 3, 1, 3), line(1, 3, 1, 1)}, "square");
    auto* arc = new DXFCircularArc;
    arc->_centerPoint = DoublePoint(6, 2);
    arc->_radius = 1;
    // The last argument tells radians from degrees: false here for 0 to 90 degrees, true for the
    // ellipses, whose full turn is given as 2 pi.
    arc->_angles.set(0, 90, false);
    shapeOn(b1, {arc}, "arc");
    auto* group = new DXFGroup(b1, "G1");
    auto* circle = new DXFEllipse;
    circle->_centerPoint = DoublePoint(8, 2.5);
    // The axis end is a point of the drawing, not an offset from the centre: (9, 2.5) lies 1 from
    // (8, 2.5), so the radius is 128 cells.
    circle->_majorAxisEndPoint = DoublePoint(9, 2.5);
    circle->_ratio = 1;
    circle->_angles.set(0, 6.283185307179586, true);
    shapeOn(group, {circle}, "circle");
    auto* bez = new DXFBezierSpline;
    bez->_cpts[0] = DoublePoint(0.5, 4);
    bez->_cpts[1] = DoublePoint(1, 4.5);
    bez->_cpts[2] = DoublePoint(2, 3.5);
    bez->_cpts[3] = DoublePoint(2.5, 4);
    shapeOn(b1, {bez}, "spline");

    DXFPieceGen gen(0, 0);
    Sink sink;
    const QList<DXFConvertedBoard> boards = gen.convert("/a/b.c/plan.dxf", &model, nullptr, &sink);
    ASSERT_EQ(boards.size(), 1);
    // The path joins the drawing's path and the board's name with an underscore, and dots become
    // underscores throughout, in the folder b.c as well.
    EXPECT_EQ(boards.first().filePath, "/a/b_c/plan_dxf_Side_1");
    EXPECT_EQ(sink.log, QStringList({"start /a/b_c/plan_dxf_Side_1", "finish"}));
    Board* board = boards.first().board;
    EXPECT_EQ(board->faceWidth(TopFace), 1408);
    EXPECT_EQ(board->faceHeight(TopFace), 768);
    EXPECT_EQ(board->faceThickness(TopFace), 96);
    EXPECT_EQ(board->measureSystem, Inches);
    EXPECT_TRUE(gen.warnings().isEmpty());
    EXPECT_TRUE(gen.degenerateCarvings().isEmpty());

    // One top group named after the file, holding everything.
    ASSERT_EQ(board->nodes(TopFace).size(), 1);
    ASSERT_TRUE(board->nodes(TopFace).first()->isGroup());
    const auto* top = static_cast<const CarvingGroup*>(board->nodes(TopFace).first());
    EXPECT_EQ(top->name(), "plan.dxf");
    // Square, arc, spline and the group G1; the circle counts inside G1, not here.
    EXPECT_EQ(top->children().size(), 4);

    const Carving* square = carvingNamed(top, "square");
    ASSERT_TRUE(square);
    EXPECT_EQ(square->type, Carving::VectorOutline);
    // The closing vertex is joined onto the first.
    EXPECT_EQ(points(square).toStdString(), "(192,192) (448,192) (448,448) (192,448)");
    EXPECT_TRUE(square->isSelected());

    const Carving* a = carvingNamed(top, "arc");
    ASSERT_TRUE(a);
    EXPECT_EQ(points(a).toStdString(), "(960,320) (832,448)");
    // A vertex describes the piece that leaves it, so the arc's form and centre are on its start
    // point. The start at 0 degrees is (7, 2), that is 7 * 128 + 64 = 960 and 2 * 128 + 64 = 320.
    const Vertex* start = a->first(Vertex::VDimension);
    EXPECT_EQ(start->form(), Vertex::ArcForm);
    EXPECT_EQ(start->center().x.value(), 832.0);
    EXPECT_EQ(start->center().y.value(), 320.0);

    // The circle sits in the group made for G1, inside the top group.
    const CarvingGroup* g1 = nullptr;
    // carvingNamed returns carvings only, so the group has to be looked up by hand.
    for (const CarvingNode* n : top->children())
        if (n->isGroup() && n->name() == "G1")
            g1 = static_cast<const CarvingGroup*>(n);
    ASSERT_TRUE(g1);
    const Carving* c = carvingNamed(g1, "circle");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->type, Carving::Circle);
    EXPECT_EQ(points(c, Vertex::VCenter).toStdString(), "(1088,384)");
    EXPECT_EQ(points(c).toStdString(), "(1088,256) (1216,384) (1088,512) (960,384)");

    const Carving* s = carvingNamed(top, "spline");
    ASSERT_TRUE(s);
    EXPECT_EQ(points(s).toStdString(), "(128,576) (384,576)");
    double x = 0, y = 0;
    // The one piece keeps its control points on both ends: the second, (1, 4.5), as the first
    // vertex's next one at (192, 640), and the third as the last vertex's previous one.
    ASSERT_TRUE(s->first(Vertex::VDimension)->getNextBezierControlPoint(x, y));
    EXPECT_DOUBLE_EQ(x, 192);
    EXPECT_DOUBLE_EQ(y, 640);
    ASSERT_TRUE(s->last(Vertex::VDimension)->getPrevBezierControlPoint(x, y));
    EXPECT_DOUBLE_EQ(x, 320);
    EXPECT_DOUBLE_EQ(y, 512);
}

TEST(DXFPieceGen, ShortPiecesAreFittedLongOnesKept)
{
    // A 0.1 inch line (12.8 units, under 32) then a 2 inch line: the first
    // is sampled and fitted, the second continues as a line vertex.
    Board board(128, 1000, 1000, 96, Inches, QString());
    DXFPieceGen gen(0, 0);
    DXFShape shape({line(0, 0, 0.1, 0), line(0.1, 0, 2.1, 0)}, nullptr, "s");
    auto* c = new Carving(&board, TopFace, Carving::VectorOutline);
    // Called directly, addComposite scales without any board offset, so the end at 2.1 inches is
    // 2.1 * 128 = 268.8.
    gen.addComposite(&shape, c);
    const Vertex* last = c->last(Vertex::VDimension);
    ASSERT_TRUE(last);
    EXPECT_DOUBLE_EQ(last->x().value(), 268.8);
    // The last vertex has no piece leaving it, so the long line's form is read from the vertex
    // before it, at 12.8.
    EXPECT_EQ(last->prev(Vertex::VDimension)->form(), Vertex::LineForm);
    EXPECT_DOUBLE_EQ(last->prev(Vertex::VDimension)->x().value(), 12.8);
    EXPECT_EQ(c->first(Vertex::VDimension)->form(), Vertex::BezierForm);
}

TEST(DXFPieceGen, CarvingsThatCollapseAreListed)
{
    // Both answers change the board, so each run builds its own model and board.
    for (const bool keep : {true, false}) {
        DXFModel model(2, nullptr);
        auto* b = new DXFBoard(nullptr, "B", DoubleRect(DoublePoint(0, 0), DoublePoint(100, 100)), 0, 0);
        model.createBoard(b, 0);
        // A kind that has no converter leaves an empty carving.
        shapeOn(b, {new DXFSpline}, "odd");
        DXFPieceGen gen(2, 2);
        const QList<DXFConvertedBoard> boards = gen.convert("x.dxf", &model, nullptr);
        ASSERT_EQ(boards.size(), 1);
        // Without a sink the caller owns the board, so it is held here until the checks are done.
        std::unique_ptr<Board> board(boards.first().board);
        EXPECT_EQ(board->measureSystem, Centimeters);
        EXPECT_EQ(board->faceWidth(TopFace), 500);
        // An entity that cannot be converted gives a warning but does not stop the conversion: the
        // board is still returned and the empty carving is listed as collapsed.
        EXPECT_EQ(gen.warnings(), QStringList({"Invalid entity type in DXFPieceGen::convertModelItem()."}));
        ASSERT_EQ(gen.degenerateCarvings().size(), 1);
        EXPECT_TRUE(gen.degenerateText().contains(":\nodd\n\nYou may still"));
        // Taken before the answer is applied and read again after it, in the removing run too, so
        // the check relies on a removed carving not being deleted at once.
        Carving* odd = gen.degenerateCarvings().first();
        int refreshed = 0;
        gen.resolveDegenerates(keep, [&](CarvingNode*) { ++refreshed; });
        EXPECT_EQ(refreshed, 1);
        EXPECT_FALSE(odd->isSelected());
        const auto* top = static_cast<const CarvingGroup*>(board->nodes(TopFace).first());
        if (keep) {
            EXPECT_EQ(odd->name(), "POINT_odd");
            EXPECT_EQ(carvingNamed(top, "POINT_odd"), odd);
        } else {
            EXPECT_FALSE(carvingNamed(top, "odd"));
        }
    }
}

TEST(DXFPieceGen, ATurnedEllipseBecomesFittedBeziersAndAnEmptyGroupStays)
{
    DXFModel model(0, nullptr);
    auto* b = new DXFBoard(nullptr, "B", DoubleRect(DoublePoint(0, 0), DoublePoint(10, 10)), 0, 0);
    model.createBoard(b, 0);
    new DXFGroup(b, "Empty");
    auto* e = new DXFEllipse;
    e->_centerPoint = DoublePoint(5, 5);
    // Half-axis 2 turned by 30 degrees (0.5236 radians), which puts the axis end near (6.732, 6).
    // The ratio 0.5 makes the other half-axis 1.
    e->_majorAxisEndPoint = DoublePoint(5 + 2 * std::cos(0.5235987755982988), 5 + 2 * std::sin(0.5235987755982988));
    e->_ratio = 0.5;
    e->_angles.set(0, 6.283185307179586, true);
    shapeOn(b, {e}, "turned");
    DXFPieceGen gen(0, 0);
    const QList<DXFConvertedBoard> boards = gen.convert("t.dxf", &model, nullptr);
    ASSERT_EQ(boards.size(), 1);
    std::unique_ptr<Board> board(boards.first().board);
    const auto* top = static_cast<const CarvingGroup*>(board->nodes(TopFace).first());
    ASSERT_EQ(top->children().size(), 2);
    const Carving* c = carvingNamed(top, "turned");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->type, Carving::VectorOutline);
    EXPECT_TRUE(c->isSelected());
    EXPECT_GT(c->vertices().size(), 4);
    for (const Vertex* v : c->vertices()) {
        if (v->type() == Vertex::VDimension) {
            EXPECT_EQ(v->form(), Vertex::BezierForm);
        }
    }
    // Every outline point lies on the ellipse (2 by 1 units, turned 30
    // degrees, 128 units per inch).
    for (const Vertex* v : c->vertices()) {
        if (v->type() != Vertex::VDimension)
            continue;
        // Undoes the conversion: cells back to inches, then relative to the centre. There is no
        // margin to take off, as the board was made with margins of 0.
        const double x = v->x().value() / 128 - 5, y = v->y().value() / 128 - 5;
        // Turns the point back by 30 degrees, so u runs along the major axis and w along the
        // minor. The axis end (1.732, 1) gives u = 2, w = 0 and 4 / 4 + 0 = 1. The tolerance of
        // 0.02 leaves room for the curve fitting.
        const double u = x * std::cos(0.5235987755982988) + y * std::sin(0.5235987755982988);
        const double w = -x * std::sin(0.5235987755982988) + y * std::cos(0.5235987755982988);
        EXPECT_NEAR(u * u / 4 + w * w, 1.0, 0.02);
    }
    const CarvingNode* empty = nullptr;
    for (const CarvingNode* n : top->children())
        if (n->isGroup())
            empty = n;
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->name(), "Empty");
}

TEST(DXFPieceGen, ABoardTooLargeForTheMapsIsRefusedBeforeAnythingIsMade)
{
    // At 128 grid units per inch the maps hold 2^28 cells of a board 96
    // thick: 10 by 5 inches with half-inch margins (1408 by 768) fits; an
    // arc of radius 400000 inches does not, nor does a width beyond the
    // integers of the grid; no board is made for it.
    DXFPieceGen gen(0, 0);
    EXPECT_TRUE(gen.boardSizeProblem(10, 5, 0.5, 0.5).isNull());
    // Each side is (400000 + 2 * 0.5) * 128 = 51200128 cells.
    EXPECT_EQ(gen.boardSizeProblem(400000, 400000, 0.5, 0.5),
              "Board size 51200128 x 51200128 cells outside 0..200000 cells");
    EXPECT_EQ(gen.boardSizeProblem(1e300, 1, 0, 0).left(11), "Board size ");
    // Each side of 128000 cells is within the 200000 allowed, but together they make about 1.6e10
    // cells, far over 2^28. The next check makes sure that the two equal texts are not both null.
    EXPECT_EQ(gen.boardSizeProblem(1000, 1000, 0, 0), Board::checkSize(128, 128000, 128000, 96));
    EXPECT_FALSE(Board::checkSize(128, 128000, 128000, 96).isNull());

    DXFModel model(0, nullptr);
    auto* huge = new DXFBoard(nullptr, "Huge", DoubleRect(DoublePoint(0, 0), DoublePoint(400000, 400000)), 0.5, 0.5);
    model.createBoard(huge, 0);
    // The quarter arc from (0, 0) to (400000, 400000) gives the board an item; without one it
    // would be passed over as empty and no warning would come.
    shapeOn(huge, {new DXFCircularArc(DoublePoint(0, 400000), 0, 400000, 270, 360)}, "Arc");
    Sink sink;
    EXPECT_TRUE(gen.convert("/tmp/huge.dxf", &model, nullptr, &sink).isEmpty());
    // An empty log shows that the size is checked before startBoard, so no window is opened for a
    // refused board.
    EXPECT_TRUE(sink.log.isEmpty());
    ASSERT_EQ(gen.warnings().size(), 1);
    EXPECT_TRUE(gen.warnings().first().contains("Huge")) << gen.warnings().first().toStdString();
}
