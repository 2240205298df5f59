#include "bits/StandardBits.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/runtime/AppHooks.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/carving/CarvingRegion.h"
#include "model/cut/Cut.h"
#include "model/render/BoardRenderer.h"
#include "relief/surface/Surface.h"
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A generated surface whose fill is a fixed ramp of the asked size, placed
// two cells right of where it was asked for; it counts its fills.
class RampSurface : public Surface
{
public:
    RampSurface() : Surface(Extrude) { cutDepth = 3; }
    Pattern* fill(float, int w, int h, int* x, int* y) override
    {
        ++fills;
        asked = {w, h};
        std::vector<uint16_t> cells(size_t(w) * h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                cells[size_t(j) * w + i] = uint16_t(1 + 1000 * i);
        *pattern = Pattern("ramp", w, h, cells.data());
        pattern->setDepth(1 + 1000 * (w - 1));
        *x += 2;
        regenerate = false;
        return pattern;
    }
    int fills = 0;
    QSize asked;
};

struct RegionBoard
{
    RegionBoard() : board(16, 64, 48, 10, Inches, "regions")
    {
        initStandardBits();
        board.synchronousRender = true;
    }
    Carving* region(int x, int y, int w, int h)
    {
        std::vector<uint16_t> cells(size_t(w) * h, 1);
        auto* c = new Carving(&board, TopFace, Pattern("area", w, h, cells.data()), Dim(x), Dim(y), Dim(w),
                              Dim(h), Dim(2));
        c->region = true;
        c->cut->rise = Dim(100);
        // No bit search and no feather: the merged relief stays as it is.
        c->optLevel = 0;
        c->feather = 0;
        return c;
    }
    int depth(int x, int y) const { return board.depthRow(TopFace, y)[x]; }
    int owner(int x, int y) const { return board.ownerRow(TopFace, y)[x]; }
    Board board;
};

} // namespace

TEST(GeneratedRegions, TheSurfaceIsFilledOnceAndPlacedWhereItReports)
{
    RegionBoard b;
    Carving* c = b.region(10, 8, 6, 4);
    auto* ramp = new RampSurface();
    ramp->regenerate = true;
    c->surface = QelPtr<Surface>(ramp);
    b.board.render();
    EXPECT_EQ(ramp->fills, 1);
    EXPECT_EQ(ramp->asked, QSize(6, 4));
    EXPECT_FALSE(ramp->regenerate);
    EXPECT_EQ(ramp->region, c->surfaceRegion());
    // The surface's depth becomes the cut's, and the relief lands at the
    // position the fill reported: two cells right of the carving.
    EXPECT_DOUBLE_EQ(c->cut->depth.value(), 3.0);
    EXPECT_EQ(renderDataOf(c).rect.x, 12);
    EXPECT_EQ(renderDataOf(c).rect.y, 8);
    EXPECT_EQ(b.owner(11, 9), 0);
    EXPECT_EQ(b.owner(12, 9), renderDataOf(c).index);
    EXPECT_EQ(b.owner(17, 9), renderDataOf(c).index);
    EXPECT_EQ(b.owner(18, 9), 0);
    // A ramp rising to the right: the carved depth falls from base - 1.
    EXPECT_EQ(b.depth(12, 9), 16 * 3 - 1);
    EXPECT_LT(b.depth(17, 9), b.depth(12, 9));
    EXPECT_TRUE(b.board.undoStack()->isModified());

    // A current surface is not filled again; its kept relief is reused at
    // the carving's place.
    b.board.render();
    EXPECT_EQ(ramp->fills, 1);
    EXPECT_EQ(renderDataOf(c).rect.x, 10);
    EXPECT_EQ(b.owner(10, 9), renderDataOf(c).index);
}

namespace {

// A surface that, while it fills, asks for everything that would let a user
// event run: a box, a progress window, pending events.
class NosySurface : public RampSurface
{
public:
    Pattern* fill(float upi, int w, int h, int* x, int* y) override
    {
        quiet = quiet && NoInteraction::active();
        QelMessageBox::question(nullptr, "Mid-pass", "Go on?", "No", "Yes", QString(), 1, 0);
        std::unique_ptr<ProgressReporter> progress = AppHooks::progress("Fill", true, true);
        progress->show();
        AppHooks::letEventsRun();
        return RampSurface::fill(upi, w, h, x, y);
    }
    bool quiet = true;
};

// Counts what reaches the window.
struct Window : MessageService, AppHooks
{
    Window()
    {
        MessageService::install(this);
        AppHooks::install(this);
    }
    ~Window() override
    {
        MessageService::install(nullptr);
        AppHooks::install(nullptr);
    }
    int show(Kind, QWidget*, const QString&, const QString&, const QString&, const QString&, const QString&,
             int def, int) override
    {
        ++boxes;
        return def;
    }
    std::unique_ptr<ProgressReporter> createProgress(QWidget*, const char*, bool, bool) override
    {
        ++progressWindows;
        return std::make_unique<ProgressReporter>();
    }
    void processEvents() override { ++eventRuns; }
    int boxes = 0, progressWindows = 0, eventRuns = 0;
};

} // namespace

TEST(GeneratedRegions, RenderAndCompilePassesLetNoUserEventIn)
{
    Window window;
    RegionBoard b;
    Carving* c = b.region(10, 8, 6, 4);
    auto* nosy = new NosySurface();
    nosy->regenerate = true;
    c->surface = QelPtr<Surface>(nosy);
    b.board.render();
    nosy->regenerate = true;
    QString error;
    b.board.compile(false, &error);
    EXPECT_EQ(nosy->fills, 2) << "filled in the render and in the compile pass";
    EXPECT_TRUE(nosy->quiet);
    EXPECT_EQ(window.boxes, 0);
    EXPECT_EQ(window.progressWindows, 0);
    EXPECT_EQ(window.eventRuns, 0);
}

TEST(GeneratedRegions, WaitingSurfaceShowsAPlaceholderUntilRendered)
{
    RegionBoard b;
    auto* c = new Carving(&b.board, TopFace, Carving::VectorOutline);
    for (auto [x, y] : {std::pair{5, 5}, {15, 5}, {15, 12}, {5, 12}})
        c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    c->autoClose = true;
    c->region = true;
    auto* ramp = new RampSurface();
    ramp->regenerate = true;
    c->surface = QelPtr<Surface>(ramp);
    c->updateSelf(0);
    ASSERT_TRUE(c->pattern.data);
    EXPECT_EQ(c->pattern.data->w, 1);
    EXPECT_EQ(c->pattern.data->h, 1);
    EXPECT_EQ(c->pattern.data->heights[0], 0);
    EXPECT_EQ(c->pattern.name, c->name());
    // Without a surface the region's pattern is its flat area.
    RegionBoard b2;
    auto* plain = new Carving(&b2.board, TopFace, Carving::VectorOutline);
    for (auto [x, y] : {std::pair{5, 5}, {15, 5}, {15, 12}, {5, 12}})
        plain->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    plain->autoClose = true;
    plain->region = true;
    plain->updateSelf(0);
    ASSERT_TRUE(plain->pattern.data);
    EXPECT_GT(plain->pattern.data->w, 5);
}

TEST(GeneratedRegions, ARegionOfATextureIsFilledInsideItsArea)
{
    RegionBoard b;
    Carving* c = b.region(4, 4, 8, 8);
    c->surface = QelPtr<Surface>(new Surface(2));
    const Pattern t = c->transformed();
    ASSERT_TRUE(t.data && t.data->heights);
    EXPECT_EQ(t.data->w, 8);
    EXPECT_FLOAT_EQ(t.data->rise, 10.0f / 16.0f * 0.1f);
    // Without a valid surface a relief region is a flat area.
    c->surface = QelPtr<Surface>(new Surface());
    const Pattern flat = c->transformed();
    ASSERT_TRUE(flat.data && flat.data->heights);
    for (size_t k = 0; k < flat.data->sampleCount(); ++k)
        EXPECT_EQ(flat.data->heights[k], 1);
}

TEST(SetSurface, TheFamilyFollowsAndUndoRestores)
{
    RegionBoard b;
    Carving* c = b.region(4, 4, 8, 8);
    auto* copy = new Carving(c, MirrorH, D<Dim>(Dim(64), Dim(24)));
    ASSERT_EQ(copy->master, c);
    Undo* undo = b.board.undoStack();
    undo->checkPoint("Surface");
    const int before = undo->eventCount();
    QelPtr<Surface> texture(new Surface(5));
    // A copy handed a valid surface gives it to its master.
    EXPECT_TRUE(copy->setSurface(texture));
    EXPECT_EQ(c->surface.data(), texture.data());
    ASSERT_TRUE(copy->surface);
    EXPECT_NE(copy->surface.data(), texture.data()); // a clone of its own
    EXPECT_EQ(copy->surface->textureNumber, 5);
    EXPECT_DOUBLE_EQ(c->cut->rise.value(), 100.0);
    EXPECT_TRUE(c->dirty);
    const int after = undo->eventCount();
    EXPECT_GT(after, before);
    // The same surface again records nothing.
    EXPECT_TRUE(c->setSurface(QelPtr<Surface>(new Surface(5))));
    EXPECT_EQ(undo->eventCount(), after);

    undo->undo();
    EXPECT_EQ(c->surface->type, Surface::None);
    EXPECT_EQ(copy->surface->type, Surface::None);
    undo->redo();
    EXPECT_EQ(c->surface.data(), texture.data());
    EXPECT_EQ(copy->surface->textureNumber, 5);

    // An invalid surface clears the cut's rise.
    EXPECT_TRUE(c->setSurface(QelPtr<Surface>(new Surface())));
    EXPECT_DOUBLE_EQ(c->cut->rise.value(), 0.0);
}

TEST(SetSurface, ARegionOutlivedByItsSurfaceIsForgotten)
{
    RegionBoard b;
    Carving* c = b.region(4, 4, 8, 8);
    QelPtr<Surface> held(new RampSurface());
    held->regenerate = true;
    c->surface = held;
    b.board.render();
    ASSERT_EQ(held->region, c->surfaceRegion());
    EXPECT_EQ(CarvingRegion::carvingOf(held->region), c);
    EXPECT_EQ(held->region->regionWidth(), 8);
    b.board.undoStack()->clear();
    c->remove(false);
    delete c;
    EXPECT_EQ(held->region, nullptr);
}

TEST(RotaryFlattening, UnrolledReliefOrSwitchedOff)
{
    Board board(16, 64, 40, 20, Inches, "rotary");
    board.rotary = true;
    std::vector<uint16_t> cells(size_t(16) * 4, 100);
    auto* c = new Carving(&board, TopFace, Pattern("p", 16, 4, cells.data()), Dim(4), Dim(4), Dim(16),
                          Dim(4), Dim(4));
    c->flattened = true;
    const int faceW = board.faceWidth(TopFace);
    ASSERT_GE(faceW, 32);
    const Pattern f = c->transformed();
    ASSERT_TRUE(f.data && f.data->heights);
    EXPECT_EQ(f.name, "Flattened");
    EXPECT_EQ(f.data->w, 16);
    EXPECT_EQ(renderDataOf(c).rect.depth, 4);
    // A flat relief unrolled from the cylinder stands highest at its edges.
    const uint16_t* row = f.data->heights.get();
    EXPECT_GE(row[0], row[8]);
    EXPECT_GE(row[15], row[8]);
    EXPECT_TRUE(c->flattened);

    // A relief wider than half the face is not flattened.
    std::vector<uint16_t> wide(size_t(faceW) * 2, 100);
    auto* w = new Carving(&board, TopFace, Pattern("w", faceW, 2, wide.data()), Dim(0), Dim(20),
                          Dim(faceW), Dim(2), Dim(4));
    w->flattened = true;
    const Pattern kept = w->transformed();
    EXPECT_FALSE(w->flattened);
    EXPECT_NE(kept.name, "Flattened");
}

TEST(Diagnostics, PushAndPopPutOwnedCellsBackOntoTheLowestDepth)
{
    Board board(16, 8, 6, 10, Inches, "diag");
    auto d = [&](int x, int y) -> int16_t& { return board.depthRow(TopFace, y)[x]; };
    auto o = [&](int x, int y) -> uint16_t& { return board.ownerRow(TopFace, y)[x]; };
    d(1, 1) = 10;
    o(1, 1) = 2;
    d(2, 1) = 20;
    o(2, 1) = 2;
    board.pushData(TopFace, 0, 0, 4, 3, 5);
    // Something else is carved over the window meanwhile.
    d(1, 1) = 40;
    d(2, 1) = 30;
    o(2, 1) = 0;
    d(3, 2) = 7;
    int c = 0;
    board.popData(TopFace, 0, 0, 4, 3, c);
    // Only (1, 1) was owned then and now: c = 40 - 5.
    EXPECT_EQ(c, 35);
    EXPECT_EQ(d(1, 1), 45);
    EXPECT_EQ(d(2, 1), 55);
    EXPECT_EQ(o(2, 1), 2);
    EXPECT_EQ(d(3, 2), 7); // not owned when saved: left alone
    // Nothing owned now: c is lowered by base; a second pop has nothing.
    board.pushData(TopFace, 0, 0, 2, 2, 4);
    o(1, 1) = 0;
    c = 10;
    board.popData(TopFace, 0, 0, 2, 2, c);
    EXPECT_EQ(c, 6);
    int untouched = 3;
    board.popData(TopFace, 0, 0, 2, 2, untouched);
    EXPECT_EQ(untouched, 3);
}

TEST(Diagnostics, DumpImageWritesANumberedIndexedPng)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int16_t values[] = {0, 1, 255, 100, 10, 50, 9, 9};
    const QString base = dir.filePath("map");
    const QString first = Board::dumpImage(base, 0, 0, 4, 2, 4, values);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.startsWith(base));
    EXPECT_TRUE(first.endsWith(".png"));
    const QString second = Board::dumpImage(base, 1, 0, 3, 1, 4, values);
    EXPECT_NE(first, second);
    QImage image(first);
    ASSERT_EQ(image.size(), QSize(4, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(2, 0), qRgb(0, 0, 255));
    // min 0, max 255: 100 maps to 254 - 100 * 252 / 255 = 156.
    EXPECT_EQ(image.pixel(3, 0), qRgb(156, 156, 156));
}

namespace {
QStringList logged;
void keep(QtMsgType, const QMessageLogContext&, const QString& text)
{
    logged << text;
}
} // namespace

TEST(Diagnostics, ShowDataDrawsTheWindowAsLetters)
{
    Board board(16, 8, 6, 10, Inches, "show");
    board.depthRow(TopFace, 1)[3] = 8;
    board.depthRow(TopFace, 2)[1] = 16;
    board.depthRow(TopFace, 2)[3] = 4;
    logged.clear();
    QtMessageHandler previous = qInstallMessageHandler(keep);
    board.showData("win", TopFace, 1, 1, 3, 2);
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged, (QStringList{"=== win === z: 0 .. 16\n", "  n", "z g"}));
}
