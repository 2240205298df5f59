// The board canvas on a recorder: the placement of each face, the fitted
// view's centre on the top face's centre cell, what a screen point maps to
// and says in the status bar, the options record and how applying it
// treats zoom and pan, and the rotary view.
#include "../../gl/tests/RecordingView.h"
#include "curves/SmCompositeCurve.h"
#include "curves/SmCurve.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/document/DocumentController.h"
#include "model/render/BoardRenderer.h"
#include "bits/StandardBits.h"
#include "relief/vector/SplineData.h"
#include "tests/common/Fixture.h"
#include "views/board/BoardInput.h"
#include "views/board/BoardWin.h"
#include "views/gl/GLFont.h"
#include "views/board/RotaryBoardWin.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QVector3D>
#include <cstring>
#include <gtest/gtest.h>

namespace {

struct Host : CanvasHost
{
    QString status = QStringLiteral("unset");
    int tool = 0;
    bool labels = false;
    void setStatus(const QString& text) override { status = text; }
    bool labelsOn() const override { return labels; }
    void clearStatus() override { status.clear(); }
    int currentTool() const override { return tool; }
};

// A canvas on a recorder in a shown container of 400 x 300.
struct Canvas
{
    ViewArea area{nullptr, "area"};
    BoardWin* view;
    Host host;
    explicit Canvas(Board* board)
    {
        view = new BoardWin(&area, "board", {}, std::make_unique<GlRecorder>());
        area.allowHBar(false);
        area.allowVBar(false);
        area.resize(400, 300);
        area.setChild(view, view);
        view->setHost(&host);
        view->setBoard(board);
        area.show();
        view->resize(400, 300);
        if (board)
            view->document()->renderNow();
        area.scale();
        view->updateGL();
    }
    ~Canvas() { GLWin::doingRender = false; }
};

std::unique_ptr<Board> loadSample()
{
    QString error;
    std::unique_ptr<Board> b = ProjectFile::load(fixture::path("project", "sample.mpc"), &error);
    EXPECT_TRUE(b) << qPrintable(error);
    return b;
}

// Where the face matrix puts a face point.
QVector3D place(const GlMat& m, double x, double y, double z)
{
    return QVector3D(float(m[0] * x + m[4] * y + m[8] * z + m[12]), float(m[1] * x + m[5] * y + m[9] * z + m[13]),
                     float(m[2] * x + m[6] * y + m[10] * z + m[14]));
}

// The lines a recorded draw left: each as its two end points.
std::vector<std::pair<QPointF, QPointF>> recordedLines(const GlRecorder& rec)
{
    std::vector<std::pair<QPointF, QPointF>> out;
    for (const GlRecorder::Primitive& p : rec.primitives()) {
        if (p.mode == GL_LINES) {
            for (size_t i = 0; i + 1 < p.vertices.size(); i += 2)
                out.emplace_back(QPointF(p.vertices[i].x, p.vertices[i].y),
                                 QPointF(p.vertices[i + 1].x, p.vertices[i + 1].y));
        } else if (p.mode == GL_LINE_STRIP) {
            for (size_t i = 0; i + 1 < p.vertices.size(); ++i)
                out.emplace_back(QPointF(p.vertices[i].x, p.vertices[i].y),
                                 QPointF(p.vertices[i + 1].x, p.vertices[i + 1].y));
        }
    }
    return out;
}

// Length of the horizontal lines at row y drawn within [from, to].
double coveredAlong(const std::vector<std::pair<QPointF, QPointF>>& lines, double y, double from, double to)
{
    double sum = 0;
    for (const auto& [a, b] : lines) {
        if (std::abs(a.y() - y) > 0.5 || std::abs(b.y() - y) > 0.5)
            continue;
        const double lo = std::max(std::min(a.x(), b.x()), from), hi = std::min(std::max(a.x(), b.x()), to);
        sum += std::max(0.0, hi - lo);
    }
    return sum;
}

} // namespace

TEST(BoardWinGeometry, FacesAreCentredOnTheBoardWithRowsRunningDown)
{
    Board board(32, 128, 64, 16, Inches, QStringLiteral("b"));
    // The top face: cell (x, y, z) at ((1 - W)/2 + x, (H - 1)/2 - y, (D - 1)/2 + z).
    const int W = board.faceWidth(0), H = board.faceHeight(0), D = board.faceThickness(0);
    const GlMat top = BoardWin::calcFaceMatrix(&board, 0, 0, 0, 0, Quat());
    EXPECT_EQ(place(top, 0, 0, 0), QVector3D((1 - W) / 2.0f, (H - 1) / 2.0f, (D - 1) / 2.0f));
    EXPECT_EQ(place(top, 10, 20, -3), QVector3D((1 - W) / 2.0f + 10, (H - 1) / 2.0f - 20, (D - 1) / 2.0f - 3));
    // The back face is the top face turned half about x: its surface lies
    // at minus half the depth, its rows run upward.
    const GlMat back = BoardWin::calcFaceMatrix(&board, 3, 0, 0, 0, Quat());
    const int W3 = board.faceWidth(3), H3 = board.faceHeight(3), D3 = board.faceThickness(3);
    EXPECT_EQ(W3, W);
    EXPECT_EQ(place(back, 10, 20, 0), QVector3D((1 - W3) / 2.0f + 10, -((H3 - 1) / 2.0f - 20), -(D3 - 1) / 2.0f));
    // Every face's corner cells lie on the board's box (within a cell).
    for (int f = 0; f < faceCount; ++f) {
        const GlMat m = BoardWin::calcFaceMatrix(&board, f, 0, 0, 0, Quat());
        for (QVector3D p : {place(m, 0, 0, 0), place(m, board.faceWidth(f) - 1, board.faceHeight(f) - 1, 0)}) {
            EXPECT_LE(std::abs(p.x()), W / 2.0f + 1) << f;
            EXPECT_LE(std::abs(p.y()), H / 2.0f + 1) << f;
            EXPECT_LE(std::abs(p.z()), D / 2.0f + 1) << f;
        }
    }
    // An offset moves the whole face.
    const GlMat moved = BoardWin::calcFaceMatrix(&board, 0, 5, -6, 7, Quat());
    EXPECT_EQ(place(moved, 3, 4, 0), place(top, 3, 4, 0) + QVector3D(5, -6, 7));
}

TEST(BoardWinMapping, TheFittedViewsCentrePixelIsTheTopFacesCentreCell)
{
    std::unique_ptr<Board> owned = loadSample();
    ASSERT_TRUE(owned);
    Board* board = owned.release();
    Canvas c(board);
    const QRect r = c.view->objectRect(c.area.scale(), c.area.panX, c.area.panY);
    ASSERT_TRUE(r.isValid());
    // Fitted: the board takes two thirds of the window's width or height,
    // centred.
    EXPECT_NEAR(r.center().x(), 200, 2);
    EXPECT_NEAR(r.center().y(), 150, 2);
    EXPECT_TRUE(std::abs(r.width() - 267) <= 2 || std::abs(r.height() - 200) <= 2) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " scale " << c.area.scale();
    EXPECT_TRUE(c.view->faceVisible(0));
    EXPECT_FALSE(c.view->faceVisible(3));

    const BoardPixel centre = c.view->mapCoord(200, 150);
    EXPECT_EQ(centre.board, board);
    EXPECT_EQ(centre.face, 0);
    EXPECT_NEAR(centre.x.value(), board->faceWidth(0) / 2, 1.0);
    EXPECT_NEAR(centre.y.value(), board->faceHeight(0) / 2, 1.0);
    EXPECT_EQ(c.view->objectCoord(200, 150).part, 0);
    // The status bar says where: the sample is 1000 x 500 cells at 100 per
    // inch, uncarved at its centre.
    EXPECT_TRUE(c.host.status.startsWith(QStringLiteral("sample Front Face: 4.99"))) << qPrintable(c.host.status);
    // It is a rotary board, 50 cells thick at 100 per inch: one inch across.
    EXPECT_TRUE(board->rotary);
    EXPECT_TRUE(c.host.status.endsWith(QStringLiteral(" : Dia. 1.000\"  Req. Dia.: 1.000\"")))
        << qPrintable(c.host.status);

    // Outside the board: nothing, and the status bar is cleared.
    const BoardPixel corner = c.view->mapCoord(1, 1);
    EXPECT_EQ(corner.face, -1);
    EXPECT_EQ(corner.pickIndex, -1);
    EXPECT_EQ(c.host.status, QString());
    EXPECT_FALSE(c.view->objectCoord(1, 1).valid);
}

TEST(BoardWinMapping, StatusTextsSpelledOut)
{
    Board board(16, 64, 32, 8, Inches, QStringLiteral("oak"));
    BoardPixel at;
    at.board = &board;
    at.face = 0;
    at.x = 16;
    at.y = 8;
    board.depthRow(Face(0), 8)[16] = 64; // 4 cells deep = 0.25 in
    EXPECT_EQ(BoardWin::statusText(&board, at).toStdString(), "oak Front Face: 1.000\" x 0.500\" x 0.250\" ");
    at.face = 3;
    EXPECT_EQ(BoardWin::statusText(&board, at).toStdString(), "oak Rear Face: 1.000\" x 0.500\" x 0.000\" ");
    Board metric(10, 40, 20, 10, Centimeters, QString());
    at.board = &metric;
    at.face = 5;
    at.x = 5;
    at.y = 15;
    EXPECT_EQ(BoardWin::statusText(&metric, at).toStdString(), " Right Edge: 0.500 cm x 1.500 cm x 0.000 cm ");
    at.face = -1;
    EXPECT_TRUE(BoardWin::statusText(&metric, at).isEmpty());
}

TEST(BoardWinOptions, RecordBytesAndApplying)
{
    // Eleven flags, then the quality as a 32-bit integer at byte 12.
    BoardWin::Options o;
    unsigned char bytes[sizeof o];
    std::memset(bytes, 0xAA, sizeof bytes);
    auto* placed = new (bytes) BoardWin::Options();
    placed->renderQuality = BoardWin::Low;
    const unsigned char expected[] = {0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
    std::int32_t quality;
    std::memcpy(&quality, bytes + 12, 4);
    EXPECT_EQ(quality, 3);

    Canvas c(nullptr);
    BoardWin::Options set;
    set.texture = false;
    set.grid = true;
    set.snapEdge = true;
    set.labels = false;
    set.refine = false;
    set.renderQuality = BoardWin::High;
    c.area.panX = 7;
    c.view->setOptions(set);
    const BoardWin::Options got = c.view->getOptions();
    EXPECT_EQ(std::memcmp(&got, &set, 11), 0);
    EXPECT_EQ(got.renderQuality, BoardWin::High);
    EXPECT_EQ(c.view->fastStep(), 2);
    EXPECT_EQ(c.view->goodStep(), 1);
    EXPECT_EQ(c.area.panX, 7); // only the projection refits
    c.area.defScale = 1.5f;
    set.perspective = true;
    c.view->setOptions(set);
    EXPECT_FALSE(c.view->isOrtho());
    EXPECT_NE(c.area.defScale, 1.5f);

    // The window's drop-down lists normal, low, high, best.
    const int steps[] = {3, 5, 2, 1};
    for (int entry = 0; entry < 4; ++entry)
        EXPECT_EQ(BoardWin::fastStepFor(BoardWin::qualityForEntry(entry)), steps[entry]);
}

TEST(BoardWinOptions, ACanvasWithoutBoardHasNothingToShow)
{
    Canvas c(nullptr);
    EXPECT_FALSE(c.view->objectRect(1, 0, 0).isValid());
    EXPECT_EQ(c.view->mapCoord(200, 150).face, -1);
    Board* b = nullptr;
    int f = 0;
    EXPECT_FALSE(c.view->topFace(&b, &f));
    // Attaching the board it already shows keeps it.
    auto* board = new Board(16, 64, 32, 8, Inches, QStringLiteral("kept"));
    c.view->setBoard(board);
    c.view->setBoard(board);
    EXPECT_EQ(c.view->board(), board);
    EXPECT_EQ(c.view->board()->name, QStringLiteral("kept"));
    EXPECT_TRUE(c.view->topFace(&b, &f));
    EXPECT_EQ(f, 0);
}

TEST(RotaryBoardWin, DrawsTheTopFaceAroundItsAxisAndLeavesTheBoardAlone)
{
    Board first(16, 64, 100, 20, Inches, QStringLiteral("first"));
    Board second(16, 64, 100, 20, Inches, QStringLiteral("second"));
    // A depth of 40 (2.5 cells) everywhere, and one cut-through cell.
    for (int y = 0; y < first.faceHeight(0); ++y)
        std::fill_n(first.depthRow(Face(0), y), first.faceWidth(0), int16_t(40));
    first.depthRow(Face(0), 3)[3] = -1;
    // Thickness less the smallest depth, in whole cells (40 / 16 -> 2).
    EXPECT_EQ(RotaryBoardWin::endRadius(&first), first.faceThickness(0) - 2);
    EXPECT_EQ(RotaryBoardWin::endRadius(&second), second.faceThickness(0));

    ViewArea area(nullptr, "area");
    auto* view = new RotaryBoardWin(&area, "rotary", {}, std::make_unique<GlRecorder>());
    EXPECT_TRUE(view->isReadOnly());
    view->setBoard(&first);
    view->setBoard(&second);
    EXPECT_EQ(view->board(), &second);
    EXPECT_EQ(first.name, QStringLiteral("first")); // still alive
    // Any face asked for draws the top face: a radial surface and two discs.
    auto& rec = static_cast<GlRecorder&>(view->gl());
    rec.clear();
    EXPECT_TRUE(view->drawBoard(&first, 3, 4, 4, false, 0, 0, 0, Quat()));
    EXPECT_GT(rec.count(GlRecorder::DrawArrays) + rec.count(GlRecorder::Begin), 2);
    delete view;
    EXPECT_EQ(second.name, QStringLiteral("second"));
}

TEST(BoardWinDrawing, TheBackFacesPictureIsMirroredAlongItsRows)
{
    auto* board = new Board(16, 64, 32, 8, Inches, QStringLiteral("pictured"));
    Canvas c(board);
    auto& rec = static_cast<GlRecorder&>(c.view->gl());
    const auto textureLoads = [&] {
        std::vector<std::array<double, 16>> out;
        for (const GlRecorder::Call& call : rec.calls())
            if (call.op == GlRecorder::LoadMatrix && call.a == GL_TEXTURE)
                out.push_back(call.m);
        return out;
    };
    // Without a picture the texture matrix is left alone.
    rec.clear();
    ASSERT_TRUE(c.view->drawBoard(board, 0, 4, 4, false, 0, 0, 0, Quat()));
    EXPECT_TRUE(textureLoads().empty());
    // With one, each face starts from the identity; the back face (3)
    // turns its rows around.
    board->hasTracingImage = true;
    rec.clear();
    ASSERT_TRUE(c.view->drawBoard(board, 0, 4, 4, false, 0, 0, 0, Quat()));
    const std::vector<std::array<double, 16>> loads = textureLoads();
    ASSERT_EQ(loads.size(), size_t(faceCount));
    const std::array<double, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<double, 16> mirrored = identity;
    mirrored[5] = -1;
    for (int f = 0; f < faceCount; ++f)
        EXPECT_EQ(loads[size_t(f)], f == 3 ? mirrored : identity) << "face " << f;
}

// An open line on the top face from (0, 100) to (1000, 100) with a point
// placed half way along (500, 100) that carries a cut of its own: from
// there that cut decides how the tool path is drawn.
TEST(BoardWinDrawing, ToolPathsFollowTheCutInForceAlongThePath)
{
    initStandardBits();
    struct Case
    {
        const char* name;
        bool selected;
        bool carvingBit, pointBit; // whether each cut has a bit
        bool pointCutIsCurrent;    // the carving's current cut is the point's
        // How the halves before and after the point are drawn.
        enum Look { None, Dashed, Solid } before, after;
    };
    const Case cases[] = {
        {"unselected, bits on both", false, true, true, false, Case::None, Case::None},
        {"unselected, the point's cut has no bit", false, true, false, false, Case::None, Case::Dashed},
        {"unselected, the carving's cut has no bit", false, false, true, false, Case::Dashed, Case::None},
        {"selected, the carving's cut current", true, true, true, false, Case::Solid, Case::Dashed},
        {"selected, the point's cut current", true, true, true, true, Case::Dashed, Case::Solid},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto* board = new Board(100, 1000, 500, 50, Inches, QStringLiteral("paths"));
        auto* line = new Carving(board, TopFace, Carving::VectorOutline);
        line->addVertex(0, 100, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        line->addVertex(1000, 100, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        Vertex* placed = line->addVertex(Vertex::VSegment, 5000);
        ASSERT_NE(placed, nullptr);
        ASSERT_EQ(placed->x().value(), 500);
        ASSERT_EQ(placed->y().value(), 100);
        auto* own = new Cut(line, k.pointBit ? bn8 : nullptr, 0, 0, 0);
        placed->setCut(own);
        ASSERT_TRUE(line->cut->setBit(k.carvingBit ? bn8 : nullptr) || (line->cut->bit != nullptr) == k.carvingBit);
        line->selectedCut = k.pointCutIsCurrent ? own : line->cut;
        line->setSelected(k.selected, false);

        Canvas c(board);
        c.host.tool = 17; // the rout tool shows tool paths
        auto& rec = static_cast<GlRecorder&>(c.view->gl());
        rec.clear();
        c.view->drawPath(line);
        c.view->endDraw();
        const auto lines = recordedLines(rec);
        const auto look = [&](double from, double to) {
            const double covered = coveredAlong(lines, 100, from, to);
            return covered >= (to - from) - 2 ? Case::Solid : covered > 0 ? Case::Dashed : Case::None;
        };
        EXPECT_EQ(look(0, 495), k.before);
        EXPECT_EQ(look(505, 1000), k.after);
        placed->setCut(nullptr);
    }
}

// A relief whose pattern is a vector outline has no curve of its own: it is
// outlined by the outline of the pattern its render placed on the face.
TEST(BoardWinDrawing, AVectorPatternIsOutlinedWhereTheRenderPlacedIt)
{
    auto* board = new Board(100, 1000, 500, 50, Inches, QStringLiteral("vector"));
    auto* corner = new SplineData;
    corner->append(new VLinearSpline(QelMath::Point3d(0, 0, 0), QelMath::Point3d(40, 0, 0)));
    corner->append(new VLinearSpline(QelMath::Point3d(40, 0, 0), QelMath::Point3d(40, 30, 0)));
    Pattern p(QStringLiteral("outline"), 40, 30, nullptr);
    p.setVdata(corner);
    p.setRenderMode(Pattern::Vector);
    ASSERT_TRUE(p.isVector());
    auto* relief = new Carving(board, TopFace, p, 200, 100, 40, 30, 0);

    Canvas c(board);
    ASSERT_EQ(relief->getSmPath(), nullptr);
    renderDataOf(relief).working = relief->transformed();
    auto& rec = static_cast<GlRecorder&>(c.view->gl());
    rec.clear();
    c.view->drawPath(relief);
    c.view->endDraw();
    // White strips along the two sides where the carving lies on the face.
    bool bottom = false, right = false;
    const auto strips = rec.primitives();
    for (const GlRecorder::Primitive& prim : strips) {
        for (size_t i = 0; i < prim.vertices.size(); ++i) {
            const Point3d<float>& v = prim.vertices[i];
            EXPECT_EQ(prim.colours[i], (std::array<float, 4>{1, 1, 1, 1}));
            EXPECT_TRUE(v.x > 199.5 && v.x < 240.5 && v.y > 99.5 && v.y < 130.5) << v.x << "," << v.y;
            bottom = bottom || (std::abs(v.y - 100) < 0.01 && v.x > 201 && v.x < 239);
            right = right || (std::abs(v.x - 240) < 0.01 && v.y > 101 && v.y < 129);
        }
    }
    EXPECT_TRUE(bottom);
    EXPECT_TRUE(right);
    // Before its first render there is nothing to outline.
    renderDataOf(relief).working = Pattern();
    rec.clear();
    c.view->drawPath(relief);
    c.view->endDraw();
    EXPECT_TRUE(rec.primitives().empty());
}

// ---------------------------------------------------------------- edit marks

namespace {

using Colour = std::array<float, 4>;
const Colour white{1, 1, 1, 1}, yellow{0.8f, 0.8f, 0, 1}, black{0, 0, 0, 1}, red{0.8f, 0.2f, 0, 1};

// The recorded lines drawn in one colour.
std::vector<std::pair<QPointF, QPointF>> linesIn(const GlRecorder& rec, const Colour& colour)
{
    std::vector<std::pair<QPointF, QPointF>> out;
    for (const GlRecorder::Primitive& p : rec.primitives()) {
        const auto at = [&](size_t i) { return QPointF(p.vertices[i].x, p.vertices[i].y); };
        if (p.mode == GL_LINES) {
            for (size_t i = 0; i + 1 < p.vertices.size(); i += 2)
                if (p.colours[i] == colour)
                    out.emplace_back(at(i), at(i + 1));
        } else if (p.mode == GL_LINE_STRIP) {
            for (size_t i = 0; i + 1 < p.vertices.size(); ++i)
                if (p.colours[i] == colour)
                    out.emplace_back(at(i), at(i + 1));
        }
    }
    return out;
}

bool hasLine(const std::vector<std::pair<QPointF, QPointF>>& lines, QPointF a, QPointF b)
{
    const auto near = [](QPointF p, QPointF q) { return std::abs(p.x() - q.x()) < 0.01 && std::abs(p.y() - q.y()) < 0.01; };
    for (const auto& [p, q] : lines)
        if ((near(p, a) && near(q, b)) || (near(p, b) && near(q, a)))
            return true;
    return false;
}

const GLDrawing::Label* labelOf(const BoardWin* view, int kind, const void* data, const QString& text)
{
    for (const GLDrawing::Label& l : view->labels())
        if (l.pickId == kind && l.data == data && l.text == text)
            return &l;
    return nullptr;
}

bool picked(const BoardWin* view, int kind, const void* data)
{
    for (const GLDrawing::PickRecord& r : view->picks())
        if (r.id == kind && r.data == data)
            return true;
    return false;
}

// A selected open outline of straight segments through the points.
Carving* polyline(Board* board, std::initializer_list<std::pair<int, int>> points)
{
    auto* c = new Carving(board, TopFace, Carving::VectorOutline);
    for (const auto& [x, y] : points)
        c->addVertex(x, y, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    c->setSelected(true, false);
    return c;
}

} // namespace

// A selected outline shows a bar beside each level or upright segment, the
// length of each segment (the fixed value of a length tie in yellow with its
// name) and the angle of each corner.
TEST(BoardWinDrawing, SelectedSegmentsShowBarsLengthsAndCornerAngles)
{
    auto* board = new Board(100, 1000, 500, 50, Inches, QStringLiteral("marks"));
    Carving* line = polyline(board, {{100, 100}, {300, 100}, {300, 250}});
    const VertexList vs = line->vertices();
    ASSERT_GE(vs.size(), 3);
    Vertex *p0 = line->first(Vertex::VDimension), *p1 = p0->next(Vertex::VDimension), *p2 = p1->next(Vertex::VDimension);
    auto* side = new DistanceCons(p1, p2, ConsValue::global(QStringLiteral("side"), 150.0, true), Constraint::Both, nullptr);
    ASSERT_TRUE(side->activate(SolveFull, nullptr));

    Canvas c(board);
    c.host.labels = true;
    auto& rec = static_cast<GlRecorder&>(c.view->gl());
    rec.clear();
    c.view->updateGL();
    const double s = c.view->glScale();
    const int half = BoardWinUtil::roundAway(10 / s), off = std::min(BoardWinUtil::roundAway(25 / s), 25);
    ASSERT_EQ(off, 25); // a zoomed-out view: the bar stays 25 cells off
    const auto whites = linesIn(rec, white);
    // (100,100) -> (300,100) runs towards larger x: its bar is below it.
    EXPECT_TRUE(hasLine(whites, QPointF(200 - half, 75), QPointF(200 + half, 75)));
    // (300,100) -> (300,250) runs towards larger y: its bar is to its right.
    EXPECT_TRUE(hasLine(whites, QPointF(325, 175 - half), QPointF(325, 175 + half)));

    const GLDrawing::Label* free = labelOf(c.view, BoardWin::PickLengthLabel, p0, QStringLiteral("2.0"));
    ASSERT_TRUE(free);
    EXPECT_EQ(free->color, QColor(Qt::blue));
    const GLDrawing::Label* tied = labelOf(c.view, BoardWin::PickLengthLabel, p1, QStringLiteral("side=1.5"));
    ASSERT_TRUE(tied);
    EXPECT_EQ(tied->color, QColor(Qt::yellow));
    // The corner at (300,100): a right angle, measured inside.
    const GLDrawing::Label* corner = labelOf(c.view, BoardWin::PickAngleLabel, p1, QStringLiteral("90.0"));
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->color, QColor(Qt::green));
    EXPECT_FALSE(labelOf(c.view, BoardWin::PickAngleLabel, p0, QStringLiteral("90.0"))) << "an end has no corner";

    // Without labels no angle is drawn.
    c.host.labels = false;
    c.view->updateGL();
    for (const GLDrawing::Label& l : c.view->labels())
        EXPECT_NE(l.pickId, int(BoardWin::PickAngleLabel));
    side->remove(nullptr);
}

// The first frame makes the dimension labels' glyphs, which measure the
// span labels: the digits, point, minus and space, and nothing else.
TEST(BoardWinDrawing, TheFirstFrameMakesTheLabelGlyphs)
{
    Canvas c(new Board(100, 1000, 500, 50, Inches, QStringLiteral("glyphs")));
    c.view->updateGL();
    const GLFont* font = c.view->labelMeasureFont();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->characters(), QStringLiteral(" 0123456789.-"));
    const float one = font->width(QChar(u'1'), 1);
    EXPECT_GT(one, 0);
    EXPECT_FLOAT_EQ(font->width(QStringLiteral("1.1"), 1), 2 * one + font->width(QChar(u'.'), 1));
    EXPECT_EQ(font->width(QChar(u'x'), 1), 0) << "a letter is not in the set";
    EXPECT_TRUE(font->texture());
    // Made once.
    c.view->updateGL();
    EXPECT_EQ(c.view->labelMeasureFont(), font);
}

// The handles the editing code works with: Bezier control points, the box
// of a sine segment, chevrons at the snap target, the spans of fixed
// attachments and of an attachment being placed.
TEST(BoardWinDrawing, ControlPointsBoxesChevronsAndAttachments)
{
    auto* board = new Board(100, 1000, 500, 50, Inches, QStringLiteral("handles"));
    auto* curve = new Carving(board, TopFace, Carving::VectorOutline);
    Vertex* b0 = curve->addVertex(100, 300, Vertex::VDimension, Vertex::FBezier, Vertex::ICorner, nullptr);
    Vertex* b1 = curve->addVertex(300, 300, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    ASSERT_TRUE(b0 && b1);
    b0->setNextBezierControlPoint(150, 380, nullptr);
    b1->setPrevBezierControlPoint(260, 390, nullptr);
    curve->setSelected(true, false);
    auto* wave = new Carving(board, TopFace, Carving::VectorOutline);
    Vertex* w0 = wave->addVertex(500, 200, Vertex::VDimension, Vertex::FSine, Vertex::ICorner, nullptr);
    wave->addVertex(800, 200, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    wave->setSelected(true, false);
    // A point of the first outline held 1 inch right of a fixed point.
    ConsPoint* edge = ConsPoint::global(0, 300, true);
    auto* held = new DistanceCons(edge, b0, ConsValue::global(QStringLiteral("inset"), 100.0, true), Constraint::X,
                                  nullptr);
    ASSERT_TRUE(held->activate(SolveFull, nullptr));

    Canvas c(board);
    c.host.labels = true;
    c.view->setSnapTarget(b1);
    ConsPoint* below = ConsPoint::global(100, 150, true);
    c.view->setAttachPreview({curve, b0, below, 2});
    auto& rec = static_cast<GlRecorder&>(c.view->gl());
    rec.clear();
    c.view->updateGL();
    // Control points: where the vertices put them, with a dotted black line
    // from the vertex.
    double nx, ny, px, py;
    b0->getNextBezierControlPoint(nx, ny);
    b1->getPrevBezierControlPoint(px, py);
    EXPECT_NEAR(nx, 150, 1);
    EXPECT_NEAR(py, 390, 1);
    EXPECT_TRUE(picked(c.view, BoardWin::PickNextControl, b0));
    EXPECT_TRUE(picked(c.view, BoardWin::PickPrevControl, b1));
    const auto blacks = linesIn(rec, black);
    EXPECT_TRUE(hasLine(blacks, QPointF(100, 300), QPointF(BoardWinUtil::roundAway(nx), BoardWinUtil::roundAway(ny))));
    EXPECT_TRUE(hasLine(blacks, QPointF(300, 300), QPointF(BoardWinUtil::roundAway(px), BoardWinUtil::roundAway(py))));

    // The sine segment's box: four yellow edges on its path's bounds, each
    // a pick line of its own kind.
    double x0, y0, x1, y1;
    ASSERT_TRUE(w0->path() && w0->path()->bounds(&x0, &y0, &x1, &y1));
    const int l = BoardWinUtil::roundAway(x0), r = BoardWinUtil::roundAway(x1), b = BoardWinUtil::roundAway(y0),
              t = BoardWinUtil::roundAway(y1);
    EXPECT_LT(b, 200);
    EXPECT_GT(t, 200);
    const auto yellows = linesIn(rec, yellow);
    EXPECT_TRUE(hasLine(yellows, QPointF(l, b), QPointF(r, b)));
    EXPECT_TRUE(hasLine(yellows, QPointF(r, b), QPointF(r, t)));
    EXPECT_TRUE(hasLine(yellows, QPointF(l, t), QPointF(l, b)));
    for (int kind : {BoardWin::PickBoxBottom, BoardWin::PickBoxTop, BoardWin::PickBoxLeft, BoardWin::PickBoxRight})
        EXPECT_TRUE(picked(c.view, kind, w0)) << kind;

    // Chevrons at the snap target in its vertex colour (red for an outline
    // point): four arrowheads, c = trunc(5/s + 0.5) from the point.
    const int k = int(5 / c.view->glScale() + 0.5);
    const auto reds = linesIn(rec, red);
    EXPECT_TRUE(hasLine(reds, QPointF(300 + 2 * k, 300 - k), QPointF(300 + k, 300)));
    EXPECT_TRUE(hasLine(reds, QPointF(300 - k, 300 + 2 * k), QPointF(300, 300 + k)));

    // The fixed, named attachment: its span along x with the name and value.
    const GLDrawing::Label* inset = labelOf(c.view, BoardWin::PickAttachLabel, held, QStringLiteral("inset=1.0"));
    ASSERT_TRUE(inset);
    EXPECT_EQ(inset->color, QColor(Qt::yellow));
    EXPECT_TRUE(hasLine(linesIn(rec, yellow), QPointF(100, 300), QPointF(0, 300)));
    // The attachment being placed: along y from the point to the target's
    // level, labelled with the distance (1.5 inches, made positive).
    EXPECT_TRUE(labelOf(c.view, BoardWin::PickLabel, nullptr, QStringLiteral("1.5")));
    EXPECT_TRUE(hasLine(linesIn(rec, yellow), QPointF(100, 300), QPointF(100, 150)));

    // A selected carving that can tilt shows its tilted plane when the
    // tilt panel asks for it: a quad over its box, raised by the slope.
    Carving* plate = polyline(board, {{600, 350}, {800, 350}, {800, 450}, {600, 450}});
    plate->region = true;
    plate->hTilt = 20;
    ASSERT_TRUE(plate->canTilt());
    int px0, py0, pw, ph;
    plate->dimensions(&px0, &py0, &pw, &ph);
    const auto tiltQuad = [&]() -> const GlRecorder::Primitive* {
        static std::vector<GlRecorder::Primitive> prims;
        prims = rec.primitives();
        for (const GlRecorder::Primitive& p : prims)
            if (p.mode == GL_QUADS && p.vertices.size() == 4 && std::abs(p.vertices[0].x - px0) < 0.01
                && std::abs(p.vertices[0].y - py0) < 0.01 && std::abs(p.vertices[2].x - (px0 + pw)) < 0.01)
                return &p;
        return nullptr;
    };
    rec.clear();
    c.view->updateGL();
    EXPECT_FALSE(tiltQuad());
    c.view->setShowTilt(true);
    rec.clear();
    c.view->updateGL();
    const GlRecorder::Primitive* quad = tiltQuad();
    ASSERT_TRUE(quad);
    // Tilted about y by 20 degrees: the left edge up by tan(20) * w/2.
    EXPECT_NEAR(quad->vertices[0].z, 1 + std::tan(20 * M_PI / 180) * pw / 2, 0.01);
    EXPECT_NEAR(quad->vertices[1].z, 1 - std::tan(20 * M_PI / 180) * pw / 2, 0.01);
    c.view->setShowTilt(false);

    // Cleared marks leave nothing behind.
    c.view->setSnapTarget(nullptr);
    c.view->setAttachPreview({});
    rec.clear();
    c.view->updateGL();
    EXPECT_FALSE(hasLine(linesIn(rec, red), QPointF(300 + 2 * k, 300 - k), QPointF(300 + k, 300)));
    EXPECT_FALSE(labelOf(c.view, BoardWin::PickLabel, nullptr, QStringLiteral("1.5")));
    // Marks point into the board: another board drops them.
    c.view->setSnapTarget(b1);
    c.view->setAttachPreview({curve, b0, below, 2});
    held->remove(nullptr);
    c.view->setBoard(new Board(100, 400, 200, 50, Inches, QStringLiteral("next")));
    EXPECT_EQ(c.view->snapTarget(), nullptr);
    EXPECT_EQ(c.view->attachPreview().carving, nullptr);
    EXPECT_EQ(c.view->advancedAttachment(curve, 2).vertex, nullptr);
}

// What the tools would add follows the mouse: rectangles and squares from
// the first corner, circles and ovals about it, a line for the others.
TEST(BoardWinDrawing, ToolPreviewsFollowTheMouse)
{
    struct Row
    {
        const char* name;
        int tool;
    };
    for (const Row& row : {Row{"rectangle", 12}, Row{"square", 11}, Row{"circle", 13}, Row{"oval", 14},
                           Row{"lines", 6}}) {
        SCOPED_TRACE(row.name);
        auto* board = new Board(100, 1000, 500, 50, Inches, QStringLiteral("preview"));
        Canvas c(board);
        c.host.tool = row.tool;
        // Pixels of two face points, from the view's own mapping.
        const BoardPixel a = c.view->mapCoord(100, 100, board, 0), z = c.view->mapCoord(300, 200, board, 0);
        const double sx = 200 / (z.x.value() - a.x.value()), sy = 100 / (z.y.value() - a.y.value());
        const auto pixel = [&](double x, double y) {
            return QPoint(int(std::lround(100 + (x - a.x.value()) * sx)), int(std::lround(100 + (y - a.y.value()) * sy)));
        };
        // Sent straight to the canvas: no event loop runs meanwhile.
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent e(type, QPointF(at), QPointF(c.view->mapToGlobal(at)), button, held, Qt::NoModifier);
            QCoreApplication::sendEvent(c.view, &e);
        };
        send(QEvent::MouseButtonPress, pixel(300, 200), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, pixel(300, 200), Qt::LeftButton, Qt::NoButton);
        Carving* figure = c.view->input()->figure();
        ASSERT_TRUE(figure);
        send(QEvent::MouseMove, pixel(450, 300), Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseMove, pixel(500, 320), Qt::NoButton, Qt::NoButton);
        const BoardPixel m = c.view->input()->hoverPixel();
        // The first corner, or (circles and ovals) the centre.
        Vertex* v = figure->first(Vertex::VDimension) ? figure->first(Vertex::VDimension) : figure->vertices().value(0);
        ASSERT_TRUE(v);
        figure->setSelected(true, false);
        auto& rec = static_cast<GlRecorder&>(c.view->gl());
        rec.clear();
        c.view->updateGL();
        const auto whites = linesIn(rec, white);
        const int vx = BoardWinUtil::roundAway(v->x().value()), vy = BoardWinUtil::roundAway(v->y().value());
        const int mx = BoardWinUtil::roundAway(m.x.value()), my = BoardWinUtil::roundAway(m.y.value());
        int dx = mx - vx, dy = my - vy;
        ASSERT_GT(std::abs(dx), 50);
        ASSERT_GT(std::abs(dy), 50);
        ASSERT_NE(std::abs(dx), std::abs(dy));
        switch (row.tool) {
        case 11:
        case 12:
            if (row.tool == 11)
                dx = dy = std::max(std::abs(dx), std::abs(dy)); // both towards larger x and y here
            EXPECT_TRUE(hasLine(whites, QPointF(vx, vy), QPointF(vx + dx, vy)));
            EXPECT_TRUE(hasLine(whites, QPointF(vx + dx, vy), QPointF(vx + dx, vy + dy)));
            EXPECT_TRUE(hasLine(whites, QPointF(vx, vy + dy), QPointF(vx, vy)));
            break;
        case 13:
        case 14: {
            const double rx = row.tool == 13 ? std::round(std::hypot(dx, dy)) : std::abs(dx);
            const double ry = row.tool == 13 ? rx : std::abs(dy);
            int on = 0;
            for (const auto& [p, q] : whites) {
                const double ex = (p.x() - vx) / rx, ey = (p.y() - vy) / ry;
                if (std::abs(ex * ex + ey * ey - 1) < 0.01)
                    ++on;
            }
            EXPECT_GT(on, 20);
            break;
        }
        default:
            EXPECT_TRUE(hasLine(whites, QPointF(vx, vy), QPointF(mx, my)));
            break;
        }
        c.view->input()->cancelLineCarving();
    }
}

// Over one face, the editors' reference curves in their four colours, and
// the text tool's preview outline on the face its text goes on.
TEST(BoardWinDrawing, ReferenceCurvesAndTheTextPreview)
{
    struct TextHost : Host
    {
        SplineData preview;
        Board* board = nullptr;
        int face = 0;
        const SplineData* textPreview(Board** b, int* f) const override
        {
            *b = board;
            *f = face;
            return &preview;
        }
    };
    auto* board = new Board(100, 1000, 500, 50, Inches, QStringLiteral("ref"));
    Canvas c(board);
    std::vector<std::unique_ptr<SmCompositeCurve>> curves;
    for (int i = 0; i < 2; ++i) {
        SmCurve line;
        ASSERT_TRUE(line.makeLine(100, 100 + 100 * i, 0, 400, 100 + 100 * i, 0));
        curves.push_back(std::make_unique<SmCompositeCurve>());
        curves.back()->addCurve(line.getCurve());
    }
    c.view->setReferenceCurves(0, std::move(curves));
    auto& rec = static_cast<GlRecorder&>(c.view->gl());
    rec.clear();
    c.view->updateGL();
    // A piece of line at row y between x0 and x1.
    const auto along = [&](const Colour& colour, double y, double x0 = 100, double x1 = 400) {
        for (const auto& [p, q] : linesIn(rec, colour))
            if (std::abs(p.y() - y) < 0.5 && std::abs(q.y() - y) < 0.5 && std::min(p.x(), q.x()) >= x0 - 0.5
                && std::max(p.x(), q.x()) <= x1 + 0.5 && p.x() != q.x())
                return true;
        return false;
    };
    EXPECT_TRUE(along(red, 100));
    EXPECT_TRUE(along(Colour{0, 0.8f, 0.2f, 1}, 200)); // the second in green
    // On another face, or none: not drawn.
    c.view->setReferenceCurves(3, {});
    rec.clear();
    c.view->updateGL();
    EXPECT_FALSE(along(red, 100));

    TextHost host;
    host.board = board;
    host.preview.append(new VLinearSpline(QelMath::Point3d(600, 50, 0), QelMath::Point3d(700, 50, 0)));
    c.view->setHost(&host);
    rec.clear();
    c.view->updateGL();
    EXPECT_TRUE(along(white, 50, 600, 700));
    // Drawn through the face's own matrix: the back face's for text on it.
    const auto matrixOfText = [&] {
        for (const GlRecorder::Primitive& p : rec.primitives())
            if (p.mode == GL_LINE_STRIP && !p.vertices.empty() && p.colours[0] == white
                && std::abs(p.vertices[0].y - 50) < 0.5 && p.vertices[0].x >= 599.5)
                return p.modelview;
        return std::array<double, 16>{};
    };
    const std::array<double, 16> front = matrixOfText();
    host.face = 3;
    rec.clear();
    c.view->updateGL();
    const std::array<double, 16> back = matrixOfText();
    EXPECT_NE(back, (std::array<double, 16>{}));
    EXPECT_NE(back, front);
    // Text on another board: not here.
    host.board = nullptr;
    rec.clear();
    c.view->updateGL();
    EXPECT_FALSE(along(white, 50, 600, 700));
    c.view->setHost(&c.host);
}

// A selected carving shows how far it is from the nearest reference line
// of its face along x and along y (the face's edges and centre lines): from
// its point nearest to one (of equally near ones the first, a midpoint
// before an outline point); an attachment
// that fixes it along an axis replaces that span.
TEST(BoardWinDrawing, SpansToTheNearestReferenceLines)
{
    auto* board = new Board(100, 1000, 500, 50, Inches, QStringLiteral("edges"));
    ConsPoint* origin = board->anchor(TopFace, Board::Origin);
    ConsPoint* centre = board->anchor(TopFace, Board::Centre);
    ASSERT_EQ(centre->x.value(), 500);
    ASSERT_EQ(centre->y.value(), 250);
    Carving* shape = polyline(board, {{100, 300}, {300, 300}, {300, 450}});
    Vertex* p0 = shape->first(Vertex::VDimension);

    Canvas c(board);
    c.host.labels = true;
    auto& rec = static_cast<GlRecorder&>(c.view->gl());
    rec.clear();
    c.view->updateGL();
    // Along x: (100, 300) is 1 inch from the left edge.
    const BoardWin::AdvAttach x = c.view->advancedAttachment(shape, 1);
    EXPECT_EQ(x.vertex, p0);
    EXPECT_EQ(x.edge, origin);
    const GLDrawing::Label* alongX = labelOf(c.view, BoardWin::PickAdvAttachX, shape, QStringLiteral("1.0"));
    ASSERT_TRUE(alongX);
    EXPECT_EQ(alongX->color, QColor(Qt::green));
    EXPECT_TRUE(hasLine(linesIn(rec, Colour{0, 0.8f, 0.2f, 1}), QPointF(100, 300), QPointF(0, 300)));
    // Along y: every point is half an inch from a line (the centre line or
    // the far edge); of equally near points the first outline point gives
    // way to the first midpoint, (200, 300).
    const BoardWin::AdvAttach y = c.view->advancedAttachment(shape, 2);
    ASSERT_TRUE(y.vertex);
    EXPECT_EQ(y.vertex->type(), Vertex::Midpoint);
    EXPECT_EQ(y.vertex->x().value(), 200);
    EXPECT_EQ(y.edge, centre);
    EXPECT_TRUE(labelOf(c.view, BoardWin::PickAdvAttachY, shape, QStringLiteral("0.5")));
    EXPECT_TRUE(hasLine(linesIn(rec, Colour{0, 0.8f, 0.2f, 1}), QPointF(200, 300), QPointF(200, 250)));

    // Fixed 1 inch from the left edge: that attachment's span instead.
    auto* held = new DistanceCons(origin, p0, ConsValue::global(100.0, true), Constraint::X, nullptr);
    ASSERT_TRUE(held->activate(SolveFull, nullptr));
    rec.clear();
    c.view->updateGL();
    EXPECT_TRUE(labelOf(c.view, BoardWin::PickAttachLabel, held, QStringLiteral("1.0")));
    for (const GLDrawing::Label& l : c.view->labels())
        EXPECT_NE(l.pickId, int(BoardWin::PickAdvAttachX));
    EXPECT_TRUE(labelOf(c.view, BoardWin::PickAdvAttachY, shape, QStringLiteral("0.5")));
    held->remove(nullptr);
}
