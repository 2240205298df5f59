#include "foundation/messages/QelMessageBox.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/carving/Carving.h"
#include "model/compile/DemoBoard.h"
#include "model/cut/Cut.h"
#include "machine/program/ProgramReader.h"
#include "machine/program/Script.h"
#include "model/render/RenderTasks.h"
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QImage>
#include <gtest/gtest.h>
#include "tests/common/Fixture.h"
#include "foundation/threads/OfflineTask.h"
#include "model/render/BoardRenderer.h"
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

std::vector<int16_t> depths(const Board& b, Face f)
{
    const int16_t* m = b.depthMap(f);
    return std::vector<int16_t>(m, m + size_t(b.faceWidth(f)) * b.faceHeight(f));
}

std::vector<uint16_t> owners(const Board& b, Face f)
{
    const uint16_t* m = b.ownerMap(f);
    return std::vector<uint16_t>(m, m + size_t(b.faceWidth(f)) * b.faceHeight(f));
}

QByteArray mapDigest(const Board& b)
{
    QCryptographicHash h(QCryptographicHash::Md5);
    for (int f = 0; f < faceCount; ++f) {
        h.addData(QByteArrayView(reinterpret_cast<const char*>(b.depthMap(Face(f))),
                                 qsizetype(b.faceWidth(f)) * b.faceHeight(f) * 2));
        h.addData(QByteArrayView(reinterpret_cast<const char*>(b.ownerMap(Face(f))),
                                 qsizetype(b.faceWidth(f)) * b.faceHeight(f) * 2));
    }
    return h.result().toHex();
}

// Records message boxes: the model opens none, its warnings come back as
// notices on the board.
struct Boxes : MessageService
{
    Boxes() { MessageService::install(this); }
    ~Boxes() override { MessageService::install(nullptr); }
    int show(Kind kind, QWidget*, const QString& caption, const QString& text, const QString&, const QString&,
             const QString&, int def, int) override
    {
        captions << caption;
        texts << text;
        return def;
    }
    QStringList captions, texts;
};

Carving* relief(Board* b, int x, int y, int size, double depth, Face face = TopFace)
{
    std::vector<uint16_t> cells(size_t(size) * size, 0);
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i)
            cells[size_t(j) * size + i] = uint16_t(1 + (i + j) * 10);
    Pattern p("p", size, size, cells.data());
    auto* c = new Carving(b, face, p, Dim(x), Dim(y), Dim(size), Dim(size), Dim(depth));
    c->cut->rise = Dim(100);
    return c;
}

TEST(RenderPipeline, BackgroundAndSynchronousRendersGiveIdenticalMaps)
{
    DemoBoardOptions options;
    options.cellsPerInch = 16;
    options.reliefs = 5;
    auto board = buildDemoBoard(options);
    board->render();
    board->waitTasks();
    QCoreApplication::processEvents();
    std::vector<std::vector<int16_t>> background;
    std::vector<std::vector<uint16_t>> backgroundOwners;
    for (int f = 0; f < faceCount; ++f) {
        background.push_back(depths(*board, Face(f)));
        backgroundOwners.push_back(owners(*board, Face(f)));
    }
    board->synchronousRender = true;
    board->render();
    for (int f = 0; f < faceCount; ++f) {
        EXPECT_EQ(depths(*board, Face(f)), background[size_t(f)]) << "face " << f;
        EXPECT_EQ(owners(*board, Face(f)), backgroundOwners[size_t(f)]) << "face " << f;
    }
    // The bit was applied: more cells are carved than the reliefs alone.
    int carved = 0;
    for (int16_t v : background[0])
        carved += v > 0;
    EXPECT_GT(carved, 0);
}

TEST(RenderPipeline, CompletionEventReachesTheGuiThread)
{
    Board board(16, 64, 32, 10, Inches, "event");
    int count = 0;
    QObject::connect(&board, &Board::rendered, [&] { ++count; });
    board.render();
    EXPECT_EQ(count, 1);
    board.waitTasks();
    QCoreApplication::processEvents();
    // Without a view the event is taken but rendered() is not sent again.
    EXPECT_EQ(count, 1);
}

TEST(RenderPipeline, ANewRenderCancelsTheRunningOne)
{
    DemoBoardOptions options;
    options.cellsPerInch = 32;
    options.reliefs = 8;
    auto board = buildDemoBoard(options);
    board->render();
    board->render();
    board->waitTasks();
    QCoreApplication::processEvents();
    const QByteArray twice = mapDigest(*board);
    board->synchronousRender = true;
    board->render();
    EXPECT_EQ(mapDigest(*board), twice);
}

// Holds the task pool's one worker until released.
struct Blocker : OfflineTask
{
    std::mutex m;
    std::condition_variable cv;
    bool started = false, go = false;
    bool run() override
    {
        std::unique_lock<std::mutex> lock(m);
        started = true;
        cv.notify_all();
        cv.wait(lock, [this] { return go; });
        return true;
    }
    void waitStarted()
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return started; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m);
        go = true;
        cv.notify_all();
    }
};

TEST(RenderPipeline, ABoardGoesAwayWhileItsRenderRuns)
{
    // Either with its bit work waiting behind another task, or running: the
    // destructor stops the board's tasks before the maps are freed (the
    // address sanitizer build sees a task that writes them afterwards), no
    // completion reaches the dead board, and the pool goes on serving.
    DemoBoardOptions options;
    options.cellsPerInch = 64;
    options.reliefs = 12;
    for (bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "queued" : "running");
        Blocker* blocker = nullptr;
        if (queued) {
            blocker = new Blocker;
            blocker->submit();
            blocker->waitStarted();
        }
        auto board = buildDemoBoard(options);
        int rendered = 0;
        QObject::connect(board.get(), &Board::rendered, [&] { ++rendered; });
        board->render();
        const int renderedBefore = rendered;
        unsigned done = 0, total = 0;
        board->renderer().tasks().progress(&done, &total, nullptr);
        EXPECT_GT(total, 0u) << "the render left bit work to the pool";
        if (queued) {
            EXPECT_LT(done, total) << "the bit work waits behind the blocker";
        }
        board.reset();
        if (blocker) {
            blocker->release();
            blocker->wait();
            blocker->remove();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(rendered, renderedBefore);

        // The pool serves the next board: its background render matches a
        // synchronous one.
        DemoBoardOptions small;
        small.cellsPerInch = 16;
        small.reliefs = 3;
        auto next = buildDemoBoard(small);
        next->render();
        next->waitTasks();
        QCoreApplication::processEvents();
        const QByteArray background = mapDigest(*next);
        next->synchronousRender = true;
        next->render();
        EXPECT_EQ(mapDigest(*next), background);
    }
}

TEST(RenderPipeline, FixtureBoardRendersAndCompilesToFixedChecksums)
{
    DemoBoardOptions options;
    options.cellsPerInch = 16;
    options.reliefs = 4;
    auto board = buildDemoBoard(options);
    board->synchronousRender = true;
    board->authorId = board->ownerId = Base32(0x1234u);
    board->render();
    EXPECT_EQ(mapDigest(*board), QByteArray("2eb3f90cf90232aaf779f0653584d46d"));
    QString error;
    QByteArray program = board->compile(false, &error);
    EXPECT_TRUE(error.isNull()) << error.toStdString();
    ASSERT_FALSE(program.isEmpty());
    // The metadata block carries times; checksum the program before it.
    const int meta = Script::getMetaDataOffset(program);
    QByteArray body = meta > 0 ? program.left(meta) : program;
    EXPECT_EQ(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex(), QByteArray("959a76f6cc21fbce4e10815fea59a941"));
    // After compiling the board shows the interactive render again.
    EXPECT_EQ(mapDigest(*board), QByteArray("2eb3f90cf90232aaf779f0653584d46d"));
}

TEST(RenderPipeline, CompileReturnsNothingWhenTheEmitterFails)
{
    Board board(16, 64, 32, 10, Inches, "fail");
    board.synchronousRender = true;
    // A groove cut with a bit the machine has no code for.
    Bit odd("odd", Bit::VGroove, 0.25f, 45);
    auto* groove = new Carving(&board, TopFace, Carving::VectorOutline);
    for (auto p : {std::pair{10.0, 8.0}, {30.0, 8.0}, {30.0, 24.0}, {10.0, 24.0}})
        groove->addVertex(Dim(p.first), Dim(p.second), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    groove->setAutoClose(true);
    groove->cut->bit = &odd;
    groove->cut->depth = Dim(2);
    groove->setDirty();
    QString error;
    QByteArray program = board.compile(false, &error);
    EXPECT_TRUE(program.isEmpty());
    EXPECT_EQ(error, "Unsupported bit type used");
}

TEST(RenderPipeline, ACutTheProgramCannotHoldNamesAndSelectsItsCarving)
{
    // At the default 128 cells per inch a depth byte holds 255 cells (about
    // two inches): a groove 2.5 inches deep on a 3 inch board cannot be
    // written. The error names the groove and says what to change, and the
    // groove alone is selected.
    initStandardBits();
    Board board(128, 512, 256, 384, Inches, "deep");
    board.synchronousRender = true;
    auto groove = [&](const char* name, double y, double depth) {
        auto* c = new Carving(&board, TopFace, Carving::VectorOutline);
        c->setName(QString::fromLatin1(name));
        c->addVertex(Dim(40), Dim(y), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        c->addVertex(Dim(400), Dim(y), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        c->cut->bit = bn8;
        c->cut->depth = Dim(depth);
        c->setDirty();
        return c;
    };
    Carving* shallow = groove("shallow", 60, 16);
    Carving* deep = groove("deep", 180, 2.5 * 128);
    shallow->setSelected(true, false);
    QString error;
    EXPECT_TRUE(board.compile(false, &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("Data overflow: the carving \"deep\" cuts deeper below the surface than a cut "
                                    "program can hold (255 cells). Make it shallower."));
    EXPECT_TRUE(deep->isSelected());
    EXPECT_FALSE(shallow->isSelected());
    // Made shallow enough, it compiles.
    deep->cut->depth = Dim(255);
    deep->setDirty();
    EXPECT_FALSE(board.compile(false, &error).isEmpty()) << error.toStdString();
}

TEST(RenderPipeline, CutThroughsAreSharedByTopAndBack)
{
    // Two reliefs 3 cells deep on a board 4 cells thick, one on the back
    // right under the other (back row 31 - j lies under top row j): where
    // their depths add up to the thickness the cell is cut through on both
    // faces. Each face rendered alone gives the depths that are added.
    auto render = [](bool top, bool back) {
        auto board = std::make_unique<Board>(16, 64, 32, 4, Inches, "through");
        board->synchronousRender = true;
        board->setPatternBit(nullptr);
        prefs.patternBit = nullptr;
        if (top)
            relief(board.get(), 10, 10, 6, 3);
        if (back)
            relief(board.get(), 10, 32 - 16, 6, 3, BackFace);
        board->render();
        return board;
    };
    const auto both = render(true, true), topOnly = render(true, false), backOnly = render(false, true);
    const int full = 16 * 4;
    int through = 0, predicted = 0, deepAlone = 0;
    for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 64; ++i) {
            const int t = both->depthRow(TopFace, j)[i], b = both->depthRow(BackFace, 31 - j)[i];
            const int t1 = topOnly->depthRow(TopFace, j)[i], b1 = backOnly->depthRow(BackFace, 31 - j)[i];
            ASSERT_GE(t1, 0);
            ASSERT_GE(b1, 0);
            const bool expectThrough = t1 + b1 >= full;
            predicted += expectThrough;
            deepAlone += t1 > 0 && b1 > 0 && !expectThrough;
            EXPECT_EQ(t == -1, expectThrough) << i << ", " << j;
            EXPECT_EQ(b == -1, expectThrough) << i << ", " << j;
            through += t == -1;
        }
    EXPECT_GT(predicted, 0);
    EXPECT_EQ(through, predicted);
    EXPECT_GT(deepAlone, 0) << "cells carved from both faces without meeting stay apart";
}

TEST(RenderPipeline, RimAroundACutThroughBecomesAWall)
{
    Board board(16, 20, 20, 10, Inches, "rim");
    board.depthRow(TopFace, 5)[5] = -1;
    board.depthRow(BackFace, 20 - 1 - 5)[5] = -1;
    board.depthRow(TopFace, 5)[6] = 40;
    board.depthRow(TopFace, 9)[9] = 40; // no cut-through beside it
    board.renderEnd(nullptr);
    EXPECT_EQ(board.depthRow(TopFace, 5)[6], 160);
    EXPECT_EQ(board.depthRow(BackFace, 14)[6], 120);
    EXPECT_EQ(board.depthRow(TopFace, 9)[9], 40);
    QCoreApplication::processEvents();
}

TEST(RenderPipeline, RisingReliefInAClusterIsRescaled)
{
    // A subtractive relief over bare board with four times its rise reaches
    // above the surface (its depth less its rise is below 0). The cluster is
    // scaled back into range: its highest point lands on the surface, its
    // shallowest cells keep their depth (one less than the relief's 4 cells,
    // 64 sixteenths), and in between the depths stay in proportion to the
    // pattern's heights, which grow by 20 per step of i + j inside its rim.
    Board board(16, 64, 32, 10, Inches, "rescale");
    board.synchronousRender = true;
    Carving* c = relief(&board, 10, 10, 8, 4);
    c->setMergeType(5);
    c->cut->rise = Dim(400);
    board.render(TopFace, true, nullptr);
    auto at = [&](int i, int j) { return int(board.depthRow(TopFace, 10 + j)[10 + i]); };
    int lowest = 1 << 20;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            lowest = std::min(lowest, at(i, j));
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(at(6, 6), 0) << "the highest point of the pattern";
    EXPECT_EQ(at(0, 0), 63);
    EXPECT_EQ(at(1, 1), 53); // regression pin
    // In proportion: (1, 1) to (6, 6) is 10 steps of i + j.
    const double step = (at(1, 1) - at(6, 6)) / 10.0;
    for (int j = 1; j < 7; ++j)
        for (int i = 1; i < 7; ++i)
            EXPECT_NEAR(at(i, j), at(6, 6) + step * (12 - i - j), 1.0) << i << ", " << j;
}

TEST(RenderPipeline, AGrooveThatFollowsTheSurfaceCutsFromTheMergedRelief)
{
    initStandardBits();
    auto run = [](bool follow) {
        Board board(16, 64, 32, 20, Inches, "conform");
        board.synchronousRender = true;
        relief(&board, 10, 8, 16, 4);
        auto* groove = new Carving(&board, TopFace, Carving::VectorOutline);
        groove->addVertex(Dim(4), Dim(16), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        groove->addVertex(Dim(40), Dim(16), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        groove->cut->bit = bn8;
        groove->cut->depth = Dim(1);
        groove->cut->conform = follow;
        groove->setDirty();
        board.render(TopFace, true, nullptr);
        return depths(board, TopFace);
    };
    const std::vector<int16_t> flat = run(false), following = run(true);
    // Over the relief the following groove sinks below the flat one; on
    // bare board they agree.
    const int W = 64;
    EXPECT_GT(following[size_t(16) * W + 20], flat[size_t(16) * W + 20]);
    EXPECT_EQ(following[size_t(16) * W + 5], flat[size_t(16) * W + 5]);
}

TEST(RenderPipeline, ConformingGroovesCompileAtEveryResolution)
{
    // A groove that follows the surface, 1/16 inch deep, over bare board
    // and over a relief, at 16 to 256 cells per inch. Its program always
    // compiles: every point's surface depth lies in 0 to 255 cells (never
    // above the board's top), and surface plus depth below it is the
    // groove's own depth plus the surface the point follows.
    initStandardBits();
    for (int res : {16, 32, 128, 256}) {
        SCOPED_TRACE(res);
        Board board(res, 4 * res, 2 * res, res / 2, Inches, "conform");
        board.synchronousRender = true;
        relief(&board, 2 * res, res / 2, res, 0.125 * res);
        auto* groove = new Carving(&board, TopFace, Carving::VectorOutline);
        groove->addVertex(Dim(res / 4), Dim(res), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        groove->addVertex(Dim(3.75 * res), Dim(res), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner,
                          nullptr);
        groove->cut->bit = bn8;
        groove->cut->depth = Dim(res / 16.0);
        groove->cut->conform = true;
        groove->setDirty();
        board.render();
        QString error;
        const QByteArray program = board.compile(false, &error);
        ASSERT_FALSE(program.isEmpty()) << error.toStdString();
        cutprogram::Program read;
        ASSERT_TRUE(cutprogram::readProgram(program, &read, &error)) << error.toStdString();
        int points = 0, onRelief = 0;
        for (const cutprogram::VectorBlock& b : read.vectors)
            for (const cutprogram::VectorPoint& v : b.points) {
                if (v.control || !b.carving)
                    continue;
                ++points;
                EXPECT_GE(v.surface, 0);
                EXPECT_GE(v.below, res / 16);
                onRelief += v.surface > 0;
            }
        EXPECT_GT(points, 1);
        if (res >= 128) {
            EXPECT_GT(onRelief, 0) << "the groove follows the relief where it crosses it";
        }
    }
}

TEST(RenderPipeline, HiddenCarvingsKeepTheirRenderIndex)
{
    Board board(16, 64, 32, 10, Inches, "hidden");
    board.synchronousRender = true;
    Carving* second = relief(&board, 30, 10, 8, 4);
    Carving* first = relief(&board, 10, 10, 8, 4); // placed first in the list
    first->hide(true, false);
    board.render(TopFace, true, nullptr);
    EXPECT_EQ(renderDataOf(first).index, 1);
    EXPECT_EQ(renderDataOf(second).index, 2);
    EXPECT_EQ(board.ownerRow(TopFace, 12)[32], 2);
    EXPECT_EQ(board.ownerRow(TopFace, 12)[12], 0);
}

TEST(EdgeFaces, PlainEdgeColumnFollowsTopAndBack)
{
    Board board(16, 20, 12, 10, Inches, "edge");
    // Face 4 runs along the top face's last row.
    board.depthRow(TopFace, 11)[3] = 32;
    board.depthRow(TopFace, 11)[4] = -1;
    board.renderEdge(LongEdge2, 0, 11, 0, 0);
    std::vector<int> col;
    for (int n = 0; n < 10; ++n)
        col.push_back(board.depthRow(LongEdge2, n)[3]);
    EXPECT_EQ(col, (std::vector<int>{-1, -1, 0, 0, 0, 0, 0, 0, 0, 0}));
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(board.depthRow(LongEdge2, n)[4], -1);
}

TEST(EdgeFaces, CarScanStopsAtTheFaceEdge)
{
    // A CO2 car narrower than the 127-cell scan: the scan must end at the
    // far edge of the top face (the address sanitizer sees any overrun).
    Board board(16, 40, 20, 8, Inches, "car", true);
    board.renderEdge(LongEdge1, 1, 0, 1, 19);
    board.renderEdge(EndEdge2, 3, 39, 2, 39);
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(board.depthRow(LongEdge1, n)[0], 0);
}

TEST(EdgeFaces, ExtrudedProfileLowersWholeRowsAndColumns)
{
    Board board(16, 20, 12, 10, Inches, "extrude");
    board.extrudeLine(EndEdge1, 3, 48);
    board.extrudeLine(LongEdge1, 2, 32);
    board.extrudeLine(EndEdge1, 99, 48);
    for (int i = 0; i < 20; ++i)
        EXPECT_GE(board.depthRow(TopFace, 3)[i], 32);
    EXPECT_EQ(board.depthRow(TopFace, 3)[0], 48);
    for (int j = 0; j < 12; ++j)
        EXPECT_GE(board.depthRow(TopFace, j)[17], 32);
}

TEST(Finishing, DraftLevelZeroAndSubCellRadiusChangeNothing)
{
    Board board(5, 40, 40, 10, Inches, "draft");
    Carving* c = relief(&board, 10, 10, 8, 4);
    board.render(TopFace, true, nullptr);
    renderDataOf(c).working = c->transformed();
    const std::vector<int16_t> before = depths(board, TopFace);
    board.doDraft(c, 0);
    // At 5 cells an inch the level-1 radius rounds to 0 cells.
    board.doDraft(c, 1);
    EXPECT_EQ(depths(board, TopFace), before);
}

TEST(Finishing, HidePieceRemovesTheInsideOfASquare)
{
    Board board(16, 64, 32, 10, Inches, "piece");
    auto* sq = new Carving(&board, TopFace, Carving::VectorOutline);
    for (auto p : {std::pair{10.0, 8.0}, {30.0, 8.0}, {30.0, 24.0}, {10.0, 24.0}})
        sq->addVertex(Dim(p.first), Dim(p.second), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    sq->setAutoClose(true);
    sq->setDirty();
    renderDataOf(sq).index = 1;
    board.hidePiece(sq, true);
    EXPECT_EQ(board.depthRow(TopFace, 16)[20], -1);
    EXPECT_EQ(board.depthRow(BackFace, 31 - 16)[20], -1);
    EXPECT_EQ(board.depthRow(TopFace, 2)[40], 0);
    Board outer(16, 64, 32, 10, Inches, "piece2");
    auto* sq2 = new Carving(&outer, TopFace, Carving::VectorOutline);
    for (auto p : {std::pair{10.0, 8.0}, {30.0, 8.0}, {30.0, 24.0}, {10.0, 24.0}})
        sq2->addVertex(Dim(p.first), Dim(p.second), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    sq2->setAutoClose(true);
    sq2->setDirty();
    outer.hidePiece(sq2, false);
    EXPECT_EQ(outer.depthRow(TopFace, 16)[20], 0);
    EXPECT_EQ(outer.depthRow(TopFace, 2)[40], -1);
}

TEST(Finishing, AnOpenOutlineAcrossTheWidthRemovesOneSide)
{
    // An open outline from the left edge to the right edge, clear of the top
    // and bottom: with the inner flag every row above it goes, without it
    // every row below it.
    for (bool inner : {true, false}) {
        SCOPED_TRACE(inner ? "inner" : "outer");
        Board board(16, 64, 32, 10, Inches, "span");
        auto* line = new Carving(&board, TopFace, Carving::VectorOutline);
        line->addVertex(Dim(0), Dim(12), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        line->addVertex(Dim(64), Dim(20), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        line->setDirty();
        renderDataOf(line).index = 3;
        board.hidePiece(line, inner);
        for (int col : {0, 30, 63}) {
            EXPECT_EQ(board.depthRow(TopFace, 2)[col], inner ? -1 : 0) << "above, column " << col;
            EXPECT_EQ(board.depthRow(TopFace, 28)[col], inner ? 0 : -1) << "below, column " << col;
            EXPECT_EQ(board.depthRow(BackFace, 31 - 2)[col], inner ? -1 : 0) << "under the row above";
        }
    }
}

TEST(Finishing, ALevelTwoDraftSlopesSixCellsAroundAPitAtSixteenCellsAnInch)
{
    // One owned pit of depth 0 in a deep face: a level-2 draft has radius
    // trunc(16 x 0.375 + 0.5) = 6 cells; each cell within it becomes at
    // most trunc(16 T d / 6 + 1) - 1 at distance d, T = 16 cells thick.
    Board board(16, 40, 40, 16, Inches, "draft");
    ASSERT_EQ(board.faceThickness(TopFace), 16);
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i)
            board.depthRow(TopFace, j)[i] = 30000;
    auto* c = new Carving(&board, TopFace, Carving::VectorOutline);
    renderDataOf(c).index = 5;
    renderDataOf(c).rect.x = 20;
    renderDataOf(c).rect.y = 20;
    const uint16_t one = 1;
    renderDataOf(c).working = Pattern("pit", 1, 1, &one);
    board.depthRow(TopFace, 20)[20] = 0;
    board.ownerRow(TopFace, 20)[20] = 5;
    board.doDraft(c, 2);
    auto cone = [](double d) { return int(std::trunc(16.0 * 16 * d / 6 + 1)) - 1; };
    EXPECT_EQ(board.depthRow(TopFace, 20)[23], cone(3));
    EXPECT_EQ(board.depthRow(TopFace, 20)[23], 128);
    EXPECT_EQ(board.depthRow(TopFace, 20)[26], cone(6));
    EXPECT_EQ(board.depthRow(TopFace, 24)[24], cone(std::sqrt(32.0)));
    EXPECT_EQ(board.ownerRow(TopFace, 20)[26], 5);
    EXPECT_EQ(board.depthRow(TopFace, 20)[27], 30000) << "outside the radius";
    EXPECT_EQ(board.depthRow(TopFace, 25)[25], 30000) << "outside the radius";
}

TEST(Validation, TooThickIsAnnouncedOncePerThickness)
{
    Boxes boxes;
    Board board(100, 200, 100, 102, Inches, "thick");
    EXPECT_TRUE(board.tooThickToCut(false));
    EXPECT_TRUE(board.tooThickToCut(false));
    Notices notices = board.takeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].kind, MessageService::Information);
    EXPECT_EQ(notices[0].title, "Board Too Thick To Cut");
    EXPECT_EQ(notices[0].text,
              "<p>This board is too thick for the machine to cut.  The cutting bit is limited to a one-inch depth.</p>");
    EXPECT_TRUE(board.tooThickToCut(true));
    EXPECT_EQ(board.takeNotices().size(), 1);
    Board thin(100, 200, 100, 101, Inches, "thin");
    EXPECT_FALSE(thin.tooThickToCut(true));
    EXPECT_TRUE(thin.takeNotices().isEmpty());
    EXPECT_TRUE(boxes.captions.isEmpty());
}

TEST(Validation, JigWarningLinesByFlag)
{
    const QString head = "The carvings in this project are arranged in a way that may\ninterfere with the machine's "
                         "mechanics, requiring a manual or\nautomatic jig.  Specifically:\n\n";
    EXPECT_EQ(Board::jigWarning(1), head + "    * Wide cuts across the width of the board may interfere\n"
                                           "       with the compression rollers.\n");
    EXPECT_EQ(Board::jigWarning(4), head + "    * Cut-throughs on the top edge will not be completed in\n"
                                           "       order to avoid interference with the aux roller.\n");
    EXPECT_EQ(Board::jigWarning(8), head + "    * Carvings on the rear face will interfere with the aux\n       roller.\n");
    EXPECT_EQ(Board::jigWarning(16), head + "    * Cut-throughs along the far left edge may break cutting\n"
                                            "       bits due to the board leaving the aux roller.\n");
    EXPECT_TRUE(Board::jigWarning(2 | 16).endsWith("aux roller.\n"));
}

TEST(Validation, CheckJigFlagsAndCarBoards)
{
    Board board(16, 64, 200, 10, Inches, "jig");
    EXPECT_EQ(board.checkJig(), 0);
    // A cut across the whole width near the top edge.
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 50; ++j)
            board.depthRow(TopFace, j)[i] = 16;
    board.depthRow(TopFace, 1)[5] = -1;
    int flags = board.checkJig();
    EXPECT_TRUE(flags & 1);
    EXPECT_TRUE(flags & 4);
    Board car(16, 64, 200, 10, Inches, "car", true);
    for (int i = 0; i < 64; ++i)
        car.depthRow(TopFace, 0)[i] = -1;
    EXPECT_EQ(car.checkJig(), 0);
    // Compiling warns about the jig with the maps it starts from, as a
    // notice: no box opens in the middle of the pass.
    Boxes boxes;
    auto carveAcross = [&] {
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 50; ++j)
                board.depthRow(TopFace, j)[i] = 16;
        board.depthRow(TopFace, 1)[5] = -1;
    };
    board.synchronousRender = true;
    QString error;
    board.compile(false, &error);
    Notices notices = board.takeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].kind, MessageService::Warning);
    EXPECT_EQ(notices[0].title, "Auto-Jig");
    EXPECT_EQ(notices[0].text, Board::jigWarning(flags));
    // The compile render of a rotary board never warns.
    carveAcross();
    board.rotary = true;
    board.compile(false, &error);
    EXPECT_TRUE(board.takeNotices().isEmpty());
    EXPECT_TRUE(boxes.captions.isEmpty());
}

TEST(Validation, ThruCutsTooDeepForTheBitAreReported)
{
    // A drill hole of depth 0 goes through the board; its cut-out bit (1/16 in
    // ballnose) reaches one inch. Through 4 in it cannot, through 1/2 in it
    // can.
    initStandardBits();
    ASSERT_TRUE(bn16);
    struct Case
    {
        float thickness;
        bool ok;
    };
    for (const Case k : {Case{4.0f, false}, Case{0.5f, true}}) {
        SCOPED_TRACE(k.thickness);
        Boxes boxes;
        Board board(16, 64, 32, 16, Inches, "thru");
        board.synchronousRender = true;
        auto* drill = new Carving(&board, TopFace, Carving::DrillHole);
        drill->addVertex(Dim(10), Dim(10), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        drill->cut->cutBit = bn16;
        drill->cut->depth = Dim(0);
        drill->cut->diameter = Dim(4);
        drill->setName("Hole");
        ASSERT_TRUE(drill->isCutThru());
        EXPECT_EQ(board.validateThruCuts(k.thickness, bn16), k.ok);
        const Notices notices = board.takeNotices();
        EXPECT_EQ(drill->isSelected(), !k.ok);
        if (!k.ok) {
            ASSERT_EQ(notices.size(), 1);
            EXPECT_EQ(notices[0].kind, MessageService::Warning);
            EXPECT_EQ(notices[0].title, "Too Thick for Bit");
            EXPECT_EQ(notices[0].text, "The board has one or more thru cuts, drill holes or pierced carvings\nthat can not "
                                       "be carved at this depth with the selected bit.\nThe problem areas have been "
                                       "highlighted.");
        } else {
            EXPECT_TRUE(notices.isEmpty());
        }
        EXPECT_TRUE(boxes.captions.isEmpty());
        // A rotary board passes at once.
        board.rotary = true;
        EXPECT_TRUE(board.validateThruCuts(k.thickness, bn16));
    }
}

TEST(Validation, TheBoardsOwnPatternBitCountsAsNoBit)
{
    // A full-depth relief through a board 1.5 in thick: a long ballnose
    // reaches 2.125 in, a short one 1 in. A bit handed in wins over the cut's
    // bit, which wins over the board's pattern bit; handing in the board's
    // own pattern bit is handing in none.
    Bit shortBall("ball", Bit::Ballnose, 0.25f, 0), longBall("Long ball", Bit::Ballnose, 0.25f, 0);
    struct Case
    {
        const char* name;
        Bit* patternBit;
        Bit* cutBit;
        Bit* given; // nullptr, or the board's pattern bit when patternBit is given
        bool ok;
    };
    const Case cases[] = {
        {"own pattern bit given, long cut bit", &shortBall, &longBall, &shortBall, true},
        {"long bit given, short cut bit", &shortBall, &shortBall, &longBall, true},
        {"short bit given, long cut bit", &longBall, &longBall, &shortBall, false},
        {"no bit, no cut bit, short pattern bit", &shortBall, nullptr, nullptr, false},
        {"no bit, no cut bit, long pattern bit", &longBall, nullptr, nullptr, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Boxes boxes;
        Board board(16, 64, 32, 16, Inches, "pattern bit");
        board.synchronousRender = true;
        board.setPatternBit(k.patternBit);
        Carving* c = relief(&board, 10, 10, 8, 4);
        c->cut->bit = k.cutBit;
        c->cut->fullDepth = true;
        ASSERT_TRUE(c->hasFullDepth());
        ASSERT_TRUE(c->isCutThru());
        EXPECT_EQ(board.validateThruCuts(1.5f, k.given), k.ok);
        EXPECT_EQ(c->isSelected(), !k.ok);
        board.takeNotices();
    }
}

TEST(Validation, JigFlagEightIsACarvedRearRowNearTheEnd)
{
    // At 16 cells an inch e = 0.5 + 6 = 6.5: on a board 200 rows long the
    // rows after 193.5 count, and only when the back face holds carvings.
    struct Case
    {
        int row;
        bool backNode;
        bool flagged;
    };
    for (const Case k : {Case{194, true, true}, Case{199, true, true}, Case{193, true, false}, Case{0, true, false},
                         Case{194, false, false}}) {
        SCOPED_TRACE(testing::Message() << "row " << k.row << (k.backNode ? " with" : " without") << " a back node");
        Board board(16, 64, 200, 10, Inches, "jig");
        if (k.backNode)
            new Carving(&board, BackFace, Carving::VectorOutline);
        board.depthRow(BackFace, k.row)[30] = 5;
        EXPECT_EQ((board.checkJig() & 8) != 0, k.flagged);
    }
}

TEST(Validation, JigFlagSixteenComparesTheUnroundedLeftEdge)
{
    // At 100 cells an inch a cut-out must start at 107 cells or further in;
    // 106.6 would round up to 107.
    for (const auto& [left, flagged] : {std::pair{106.6, true}, std::pair{107.2, false}}) {
        SCOPED_TRACE(left);
        Board board(100, 1000, 1000, 50, Inches, "jig");
        auto* c = new Carving(&board, TopFace, Carving::VectorOutline);
        for (auto [x, y] : {std::pair{left, 300.0}, {left + 200, 300.0}, {left + 200, 500.0}})
            c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        ASSERT_TRUE(c->setAutoClose(true));
        ASSERT_TRUE(c->setCutOut(true));
        Dim x;
        c->dimensions(&x, nullptr, nullptr, nullptr);
        ASSERT_NEAR(x.value(), left, 0.01);
        EXPECT_EQ((board.checkJig() & 16) != 0, flagged);
    }
}

TEST(RenderPipeline, OnlyATrajectorysBoardUpdatesItsCarvingsWhenShownAsDrawn)
{
    struct Case
    {
        const char* kind;
        bool Board::*role;
        bool updated;
    };
    for (const Case& k : {Case{"profile", &Board::profileBoard, false}, Case{"envelope", &Board::envelopeBoard, false},
                          Case{"trajectory", &Board::trajectoryBoard, true}}) {
        SCOPED_TRACE(k.kind);
        Board board(16, 64, 32, 10, Inches, "editor");
        board.*k.role = true;
        board.synchronousRender = true;
        auto* c = new Carving(&board, TopFace, Carving::VectorOutline);
        c->addVertex(Dim(10), Dim(10), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        c->addVertex(Dim(40), Dim(20), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        c->setDirty();
        board.render();
        EXPECT_EQ(c->dirty, !k.updated);
    }
}

TEST(Validation, HiddenAndDepthlessCarvingsAreNamed)
{
    initStandardBits();
    Board board(16, 64, 32, 10, Inches, "hidden");
    board.synchronousRender = true;
    auto named = [&](Carving* c, const char* name) {
        c->setName(name);
        return c;
    };
    auto* line = [&](const char* name) {
        auto* c = new Carving(&board, TopFace, Carving::VectorOutline);
        c->addVertex(Dim(10), Dim(10), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        c->addVertex(Dim(40), Dim(20), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        return named(c, name);
    }("Flat");
    line->cut->depth = Dim(0);
    named(relief(&board, 10, 10, 8, 4), "Shown");
    Carving* hidden = named(relief(&board, 30, 10, 8, 4, BackFace), "Hidden");
    hidden->hide(true, false);
    Carving* drill = named(new Carving(&board, TopFace, Carving::DrillHole), "Drill");
    drill->cut->depth = Dim(0);
    Carving* piece = named(new Carving(&board, TopFace, Carving::VectorOutline), "Piece");
    piece->cutOut = true;
    piece->cut->depth = Dim(0);
    hidden->setSelected(true, false);
    QStringList names;
    EXPECT_FALSE(board.checkHiddenCarvings(names));
    EXPECT_EQ(names, QStringList({"Flat", "Hidden"}));
    EXPECT_FALSE(hidden->isSelected()) << "the selection is cleared and nothing selected";
    EXPECT_FALSE(line->isSelected());
    line->cut->depth = Dim(2);
    hidden->hide(false, false);
    names.clear();
    EXPECT_TRUE(board.checkHiddenCarvings(names));
    EXPECT_TRUE(names.isEmpty());
}

TEST(Validation, ABoardThatMustNotBeScaledSaysSoInItsProgram)
{
    // The board header's flags word sits at offset 59 (big-endian); bit 9
    // tells the machine not to scale the piece.
    auto flags = [](bool noScale) {
        DemoBoardOptions options;
        options.cellsPerInch = 16;
        options.reliefs = 1;
        auto board = buildDemoBoard(options);
        board->synchronousRender = true;
        board->noScale = noScale;
        QString error;
        const QByteArray program = board->compile(false, &error);
        EXPECT_GT(program.size(), 61) << error.toStdString();
        return program.size() > 61 ? (uint8_t(program[59]) << 8) | uint8_t(program[60]) : -1;
    };
    const int plain = flags(false);
    EXPECT_EQ(plain & 0x200, 0);
    EXPECT_EQ(flags(true), plain | 0x200);
}

TEST(Validation, ConformAndCarveDepthNameTheirCarvings)
{
    Board board(16, 64, 32, 10, Inches, "names");
    board.synchronousRender = true;
    Carving* c = relief(&board, 10, 10, 8, 4);
    c->setName("Deep");
    renderDataOf(c).tooDeep = true;
    QStringList names;
    EXPECT_FALSE(board.checkConform(names));
    EXPECT_EQ(names, QStringList{"Deep"});
    EXPECT_TRUE(c->isSelected());
    QStringList depthNames;
    EXPECT_TRUE(board.validateCarveDepth(depthNames));
    EXPECT_TRUE(depthNames.isEmpty());
}

// The stored picture the picture check compares boardrender's top face of
// the sample project with, checked against the project's own records: a
// 16-bit picture of the face's cells, each the carved depth in 1/16 cell;
// across the groove of the outline "shape", the section of a ball.
TEST(StoredPictures, TheSampleTopFaceShowsItsGrooveAtTheCutDepth)
{
    initStandardBits();
    QString error;
    std::unique_ptr<Board> board = ProjectFile::load(fixture::path("project", "sample.mpc"), &error);
    ASSERT_TRUE(board) << error.toStdString();
    Carving* shape = nullptr;
    for (CarvingNode* n : board->nodes(TopFace))
        if (n->isCarving() && n->name() == "shape")
            shape = static_cast<Carving*>(n);
    ASSERT_TRUE(shape);
    // The outline is cut from its first point on with the cut of the
    // segment vertex standing there.
    const Cut* cut = nullptr;
    for (Vertex* v : shape->vertices())
        if (v->type() == Vertex::VSegment && v->cut && v->x().value() == 100 && v->y().value() == 100)
            cut = v->cut;
    ASSERT_TRUE(cut && cut->bit);
    ASSERT_EQ(cut->bit->type, Bit::Ballnose);
    const QImage picture(fixture::path("project", "pictures/sample-face0.png"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.format(), QImage::Format_Grayscale16);
    EXPECT_EQ(picture.size(), QSize(board->faceWidth(TopFace), board->faceHeight(TopFace)));
    auto at = [&](int x, int y) { return int(reinterpret_cast<const quint16*>(picture.constScanLine(y))[x]); };
    // The outline's top side runs along row 100 from column 100 to 140; a
    // ball of radius e leaves depth - (e - sqrt(e^2 - d^2)) d cells beside
    // the line it follows.
    const double depth = cut->depth.value();
    const double e = cut->bit->size * board->unitsPerInch / 2;
    const int r = int(std::trunc(e - 0.01));
    for (int d = -r; d <= r; ++d) {
        const double want = 16 * (depth - (e - std::sqrt(e * e - double(d) * d)));
        EXPECT_NEAR(at(120, 100 + d), want, 1.0) << "d = " << d;
    }
    EXPECT_EQ(at(120, 100 - r - 1), 0);
    EXPECT_EQ(at(120, 115), 0); // inside the outline: untouched
}

} // namespace
