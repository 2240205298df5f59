/*
 * Checks how a carving's pattern becomes what stands on the board: text laid along an outline,
 * reliefs turned and fitted to their box, glyphs moved to the carving's place. The decorated cases
 * share helpers that build a one-glyph pattern and hang it on a line of two vertices. Some cases
 * call updateCarving() or updateSelf() and look at the carving directly, others go through
 * render() and read the board's cells. The carvings are created on a board, or from a master
 * carving, and are not deleted here.
 */
#include "bits/StandardBits.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/render/BoardRenderer.h"
#include "relief/surface/Surface.h"
#include "relief/vector/SplineData.h"
#include <QFont>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using MP = QelMath::Point3d;

// A glyph like the letter O: an 8 x 8 square with a 4 x 4 hole.
SplineData ring()
{
    SplineData s;
    // Each segment starts where the one before it ended and the last returns to (x0, y0), so a box
    // is a closed contour. Both boxes run the same way round: nothing in their direction tells the
    // hole from the outer square.
    auto box = [&](double x0, double y0, double x1, double y1) {
        s.append(new VLinearSpline(MP(x0, y0, 0), MP(x1, y0, 0)));
        s.append(new VLinearSpline(MP(x1, y0, 0), MP(x1, y1, 0)));
        s.append(new VLinearSpline(MP(x1, y1, 0), MP(x0, y1, 0)));
        s.append(new VLinearSpline(MP(x0, y1, 0), MP(x0, y0, 0)));
    };
    box(0, 0, 8, 8);
    box(2, 2, 6, 6);
    return s;
}

Pattern text(Pattern::RenderMode mode)
{
    const SplineData outlines = ring();
    return Pattern(QStringLiteral("word"), QStringLiteral("O"), &outlines, {QPoint(2, 0)},
                   QFont(QStringLiteral("Sans"), 20), 1, 0, mode, true);
}

// The line runs from (20, 40) to (100, 40) in cells; the position checks in the tests below are
// built around these numbers. The mode decides whether the laid text replaces the carving's
// pattern (Raster) or leaves it as it was (Vector).
Carving* decoratedLine(Board* board, Pattern::RenderMode mode)
{
    auto* c = new Carving(board, TopFace, Carving::VectorOutline);
    c->addVertex(Dim(20), Dim(40), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    c->addVertex(Dim(100), Dim(40), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    c->pattern = text(mode);
    c->decorated = true;
    return c;
}

} // namespace

TEST(Decorated, RasterTextIsLaidAlongTheOutline)
{
    initStandardBits();
    Board board(16, 128, 80, 10, Inches, "decorated");
    Carving* c = decoratedLine(&board, Pattern::Raster);
    c->updateCarving(0);
    ASSERT_TRUE(c->needsRender);
    const Pattern laid = c->transformed();
    ASSERT_TRUE(laid.data && laid.data->splines);
    EXPECT_EQ(laid.name, "word");
    EXPECT_EQ(laid.data->text, "O");
    // The glyphs now stand on the line instead of at the origin, and the
    // carving keeps the laid text as its pattern.
    const QelMath::Rect2d box = laid.data->splines->getBoundingBox();
    // One cell of slack on either end of the line, 20 - 1 and 100 + 1. The straight glyph has its
    // left edge at 0, so a pattern that was never laid fails here. The two vertical checks only
    // ask that the box reaches into the band from 30 to 50 around the line's row 40.
    EXPECT_GE(box.left, 19.0);
    EXPECT_LE(box.left + box.width(), 101.0);
    EXPECT_GT(box.top + box.height(), 30.0);
    EXPECT_LT(box.top, 50.0);
    EXPECT_EQ(c->pattern.data, laid.data);

    // The render places it where its glyphs stand and carves there.
    board.synchronousRender = true;
    // Set by hand so that the render takes the carving up whatever the calls above left in the
    // flag.
    c->needsRender = true;
    board.render();
    // Read after the render, so that the rectangle is compared with the glyphs as the render left
    // them. The rectangle starts on a whole cell: a left edge of 19.7 gives 19.
    const QelMath::Rect2d placed = c->pattern.data->splines->getBoundingBox();
    EXPECT_EQ(renderDataOf(c).rect.x, int(std::trunc(placed.left)));
    EXPECT_EQ(renderDataOf(c).rect.y, int(std::trunc(placed.top)));
    int carved = 0;
    for (int j = 0; j < 80; ++j)
        for (int i = 0; i < 128; ++i)
            carved += board.depthRow(TopFace, j)[i] > 0 && board.ownerRow(TopFace, j)[i] == renderDataOf(c).index;
    EXPECT_GT(carved, 0);
}

TEST(Decorated, VectorTextIsCutAlongTheOutline)
{
    initStandardBits();
    Board board(16, 128, 80, 10, Inches, "decorated");
    board.synchronousRender = true;
    Carving* c = decoratedLine(&board, Pattern::Vector);
    c->cut->bit = st16;
    c->cut->depth = Dim(2);
    // Taken before the render, to compare the data pointer afterwards.
    const Pattern original = c->pattern;
    board.render();
    // Carved near the line, nothing where the straight glyph stood.
    int nearLine = 0, atOrigin = 0;
    for (int j = 0; j < 80; ++j)
        for (int i = 0; i < 128; ++i) {
            if (board.depthRow(TopFace, j)[i] <= 0)
                continue;
            // The line's row 40 with 15 rows to either side, from 5 columns before its start. The
            // corner window below covers the 8 x 8 glyph at the origin and shares no cell with
            // this one, so a cut counts for one place at most.
            if (j >= 25 && j <= 55 && i >= 15)
                ++nearLine;
            if (i < 10 && j < 10)
                ++atOrigin;
        }
    EXPECT_GT(nearLine, 0);
    EXPECT_EQ(atOrigin, 0);
    // The carving's own pattern keeps its straight outlines.
    EXPECT_EQ(c->pattern.data, original.data);
    const QelMath::Rect2d box = c->pattern.data->splines->getBoundingBox();
    EXPECT_DOUBLE_EQ(box.left, 0.0);
}

TEST(UpdateChain, RotateHandleShowsTheAngle)
{
    Board board(16, 128, 80, 10, Inches, "handle");
    std::vector<uint16_t> cells(size_t(20) * 10, 5);
    auto* c = new Carving(&board, TopFace, Pattern("p", 20, 10, cells.data()), Dim(10), Dim(10), Dim(20),
                          Dim(10), Dim(2));
    // Stops the test before the handle at index 4 is read from a shorter list.
    ASSERT_GE(c->vertices().size(), 5u);
    ASSERT_EQ(c->vertices()[4]->type(), Vertex::VRotate);
    struct Case
    {
        int angle;
        bool h, v;
        double x, y;
    };
    // Centre (20, 15), r = min(10, 5): the handle sits 4 cells out.
    const Case cases[] = {
        {0, false, false, 24, 15},
        {90, false, false, 20, 11},
        {0, true, false, 16, 15},
        {90, false, true, 20, 19},
        {450, false, false, 20, 11},
    };
    // One carving serves all the cases, so each sets the angle and both flips and inherits
    // nothing. The flips mirror the handle about the centre: at angle 0 it goes from 20 + 4 to 20
    // - 4, at 90 from 15 - 4 to 15 + 4. An angle of 450 lands where 90 does.
    for (const Case& k : cases) {
        c->angle = k.angle;
        c->hFlipped = k.h;
        c->vFlipped = k.v;
        c->updateSelf(0);
        const Vertex* handle = c->vertices()[4];
        EXPECT_NEAR(handle->x().value(), k.x, 1e-9) << k.angle << k.h << k.v;
        EXPECT_NEAR(handle->y().value(), k.y, 1e-9) << k.angle << k.h << k.v;
    }
}

TEST(UpdateChain, TiltIsClearedWhereItCannotApplyAndCopiesRegenerate)
{
    Board board(16, 128, 80, 10, Inches, "tilt");
    auto* line = new Carving(&board, TopFace, Carving::VectorOutline);
    line->addVertex(Dim(5), Dim(5), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    line->addVertex(Dim(50), Dim(5), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    line->hTilt = 10;
    line->vTilt = 5;
    line->updateCarving(0);
    EXPECT_EQ(line->hTilt, 0.0f);
    EXPECT_EQ(line->vTilt, 0.0f);

    std::vector<uint16_t> cells(16, 5);
    auto* master = new Carving(&board, TopFace, Pattern("p", 4, 4, cells.data()), Dim(10), Dim(10), Dim(4),
                               Dim(4), Dim(2));
    auto* copy = new Carving(master, MirrorH, D<Dim>(Dim(64), Dim(40)));
    master->surface = QelPtr<Surface>(new Surface(2));
    copy->surface = QelPtr<Surface>(new Surface(2));
    master->surface->regenerate = true;
    master->dirty = true;
    // Only the master is updated; the copy's flag has to be set through it.
    master->updateCarving(0);
    EXPECT_TRUE(copy->surface->regenerate);
    // A master that was not waiting leaves its copies' surfaces alone.
    copy->surface->regenerate = false;
    // Both flags are lowered by hand, or the copy's would still be up from the first half.
    master->surface->regenerate = false;
    master->updateCarving(0);
    EXPECT_FALSE(copy->surface->regenerate);
}

// A turned relief placed on the board: turned, fitted to its box, then
// flipped and inverted as set, its edges floored last, whatever of those
// comes between (the floor is made with the fit, or with the turn where the
// box is the turned map's size, where nothing comes between): the box the
// turn measures (a cell or two off the turned map), and the box resized to
// the turned map.
TEST(UpdateChain, ATurnedReliefIsFittedFlippedInvertedThenFloored)
{
    for (const bool resized : {false, true}) {
        Board board(64, 600, 600, 48, Inches, "floored");
        const int w = 150, h = 90;
        std::vector<uint16_t> cells(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
                // Inside the ellipse the heights run from 100 to 4099 and differ from cell to
                // cell, so a flip or a shift shows in the comparison; outside they are 0. Cell
                // (75, 45) gets 100 + (2775 + 495) % 4000 = 3370.
                cells[size_t(y) * w + x] = dx * dx + dy * dy < 1 ? uint16_t(100 + (x * 37 + y * 11) % 4000) : 0;
            }
        Pattern dome(QStringLiteral("dome"), w, h, cells.data());
        auto* c = new Carving(&board, TopFace, dome, Dim(100), Dim(100), Dim(w), Dim(h), Dim(20));
        ASSERT_TRUE(c->canFeather());
        c->floorFeather = true;
        ASSERT_TRUE(c->setAngle(33));
        // The expected map is built from the carving's own pattern, which must still be the
        // unturned one after setAngle(), or it would be turned twice.
        const Pattern turned = c->pattern.rotate(33, false);
        if (resized) {
            ASSERT_TRUE(c->setWidth(Dim(turned.data->w), false));
            ASSERT_TRUE(c->setHeight(Dim(turned.data->h), false));
        }
        int x = 0, y = 0, bw = 0, bh = 0;
        c->dimensions(&x, &y, &bw, &bh);
        // True where the turned map differs in size from the box and has to be scaled. The
        // assertion below makes sure that each pass of the outer loop really takes its own path.
        const bool fits = turned.data->w != bw || turned.data->h != bh;
        ASSERT_EQ(fits, !resized);
        for (const bool flipped : {false, true})
            for (const bool inverted : {false, true}) {
                c->hFlipped = flipped;
                c->inverted = inverted;
                Pattern want = (fits ? turned.scaleToSize(bw, bh) : turned).flip(flipped, false);
                if (inverted)
                    want = want.invert();
                want = want.floorEdges();
                const Pattern got = c->transformed();
                ASSERT_TRUE(got.data && got.data->hasSamples());
                // The sizes are settled first because the comparison reads bw * bh samples from
                // both maps.
                ASSERT_EQ(got.data->w, bw);
                ASSERT_EQ(got.data->h, bh);
                EXPECT_TRUE(std::equal(got.data->heights.get(), got.data->heights.get() + size_t(bw) * bh,
                                       want.data->heights.get()))
                    << resized << " " << flipped << " " << inverted;
            }
    }
}

TEST(Decorated, TextReliefGlyphsAreMovedToTheCarving)
{
    Board board(16, 128, 80, 10, Inches, "text");
    Pattern word = text(Pattern::Raster);
    ASSERT_TRUE(word.data && word.data->heights);
    const int w = word.data->w, h = word.data->h;
    // The box has the map's own size, so the text is moved but not scaled, and the samples can be
    // expected to match exactly.
    auto* c = new Carving(&board, TopFace, word, Dim(30), Dim(20), Dim(w), Dim(h), Dim(2));
    const Pattern t = c->transformed();
    ASSERT_TRUE(t.data && t.data->splines);
    const QelMath::Rect2d box = t.data->splines->getBoundingBox();
    EXPECT_DOUBLE_EQ(box.left, 30.0);
    EXPECT_DOUBLE_EQ(box.top, 20.0);
    EXPECT_EQ(t.data->text, "O");
    // Drawn again from the moved glyphs: the same relief.
    EXPECT_EQ(t.data->w, w);
    EXPECT_EQ(t.data->h, h);
    EXPECT_TRUE(std::equal(t.data->heights.get(), t.data->heights.get() + t.data->sampleCount(),
                           word.data->heights.get()));
}
