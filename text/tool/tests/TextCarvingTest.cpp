#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "machine/program/ProgramReader.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "text/tool/TextCarving.h"

#include <gtest/gtest.h>

namespace {

using MP = QelMath::Point3d;

// A glyph like the letter O, 64 pixels across: a square with a square hole.
std::unique_ptr<SplineData> ring()
{
    auto s = std::make_unique<SplineData>();
    auto box = [&](double x0, double y0, double x1, double y1) {
        s->append(new VLinearSpline(MP(x0, y0, 0), MP(x1, y0, 0)));
        s->append(new VLinearSpline(MP(x1, y0, 0), MP(x1, y1, 0)));
        s->append(new VLinearSpline(MP(x1, y1, 0), MP(x0, y1, 0)));
        s->append(new VLinearSpline(MP(x0, y1, 0), MP(x0, y0, 0)));
    };
    box(0, -64, 64, 0);
    box(16, -48, 48, -16);
    return s;
}

TextToolResult result(Pattern::RenderMode mode)
{
    TextToolResult r;
    r.text = QStringLiteral("O");
    r.font = QFont(QStringLiteral("DejaVu Sans"), 96);
    r.spacing = {QPoint(0, 0)};
    r.mode = mode;
    r.outlines = ring();
    return r;
}

} // namespace

TEST(TextCarving, TheTextPattern)
{
    const Pattern raster = makeTextPattern(result(Pattern::Raster));
    EXPECT_EQ(raster.name, QStringLiteral("Vector Text"));
    ASSERT_TRUE(raster.data);
    EXPECT_EQ(raster.data->text, QStringLiteral("O"));
    EXPECT_EQ(raster.data->font.pointSize(), 96);
    EXPECT_EQ(raster.data->alignment, 68);
    EXPECT_TRUE(raster.data->hasSamples());
    const Pattern vector = makeTextPattern(result(Pattern::Vector));
    EXPECT_EQ(vector.name, QStringLiteral("Rasterized Vector Text"));
    EXPECT_FALSE(vector.data->hasSamples());
    EXPECT_EQ(vector.data->width(), 64);
}

TEST(TextCarving, PlacedCentredOnTheClickRenderedAndCompiled)
{
    initStandardBits();
    // The default relief bit comes back for the tests after this one.
    struct Restore
    {
        Bit* bit = prefs.patternBit;
        ~Restore() { prefs.patternBit = bit; }
    } restore;
    for (Pattern::RenderMode mode : {Pattern::Raster, Pattern::Vector}) {
        // 8 x 4 inches at 32 cells per inch; the text is half an inch (16
        // cells) across at the pattern's 128 samples per inch.
        Board board(32, 256, 128, 24, Inches, QStringLiteral("text"));
        board.synchronousRender = true;
        // Raster text is carved as it is, without a relief bit widening it.
        board.setPatternBit(nullptr);
        prefs.patternBit = nullptr;
        Carving* c = addTextCarving(board, TopFace, 100, 60, result(mode));
        ASSERT_NE(c, nullptr) << mode;
        EXPECT_EQ(c->name(), QStringLiteral("O"));
        EXPECT_TRUE(c->isSelected());
        EXPECT_EQ(board.nodes(TopFace).size(), 1);
        if (mode == Pattern::Vector) {
            EXPECT_EQ(c->cut->bit, vg90);
            EXPECT_EQ(double(c->cut->depth), 0.0625 * 32);
        }
        board.render();
        // Carved cells: centred on the click. The outlines are 16 cells
        // across (64 pixels at 128 per inch, on 32 cells per inch); a raster
        // relief also slopes out by its feather and its map is drawn with a
        // margin of a few cells, so its centre is only near the click.
        int n = 0, left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
        double sx = 0, sy = 0;
        for (int j = 0; j < 128; ++j)
            for (int i = 0; i < 256; ++i)
                if (board.depthRow(TopFace, j)[i] > 0) {
                    ++n;
                    sx += i;
                    sy += j;
                    left = std::min(left, i);
                    right = std::max(right, i);
                    top = std::min(top, j);
                    bottom = std::max(bottom, j);
                }
        ASSERT_GT(n, 20) << mode;
        const double near = mode == Pattern::Raster ? 4.0 : 1.0;
        EXPECT_NEAR(sx / n, 100, near) << mode;
        EXPECT_NEAR(sy / n, 60, near) << mode;
        if (mode == Pattern::Vector) {
            EXPECT_NEAR(right - left, 16, 2);
            EXPECT_NEAR(bottom - top, 16, 2);
        } else {
            EXPECT_LE(right - left, 16 + 2 * 8 + 2);
        }

        QString error;
        const QByteArray program = board.compile(false, &error);
        ASSERT_FALSE(program.isEmpty()) << error.toStdString();
        cutprogram::Program read;
        ASSERT_TRUE(cutprogram::readProgram(program, &read, &error)) << error.toStdString();
        int cuts = 0;
        for (const cutprogram::Command& cmd : read.commands)
            cuts += cmd.kind == (mode == Pattern::Raster ? cutprogram::Kind::RasterCut
                                                         : cutprogram::Kind::CarvingVectorCut);
        EXPECT_GE(cuts, 1) << mode;

        // One undo step takes it away again.
        ASSERT_TRUE(board.undoStack()->undo());
        EXPECT_TRUE(board.nodes(TopFace).isEmpty());
    }
    // Nothing to place: nothing changes.
    Board board(32, 256, 128, 24, Inches, QStringLiteral("empty"));
    TextToolResult none = result(Pattern::Raster);
    none.outlines.reset();
    EXPECT_EQ(addTextCarving(board, TopFace, 10, 10, none), nullptr);
    EXPECT_TRUE(board.nodes(TopFace).isEmpty());
}
