// The bicubic patch's temporary model: the board's size from the carving's,
// the copy centred on it, nothing to undo, and the source left alone.
#include "modifiers/bicubic/BicubicPatch.h"

#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/board/Startup.h"
#include "model/carving/Carving.h"
#include "relief/pattern/Pattern.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

Pattern block(int w, int h)
{
    std::vector<uint16_t> cells(size_t(w) * size_t(h), 500);
    Pattern p(QStringLiteral("block"), w, h, cells.data());
    p.detach()->conform = false;
    return p;
}

} // namespace

TEST(BicubicPatch, TheBoardLeavesRoomRoundTwiceTheCarvingWithTheCopyCentred)
{
    initModel();
    struct Case
    {
        int x, y, w, h;
        int boardW, boardH;
    };
    // At least 128 cells each way, else 2 x size + 20.
    for (const Case& c : {Case{5, 7, 10, 40, 128, 128}, Case{30, 20, 100, 30, 220, 128},
                          Case{0, 0, 70, 90, 160, 200}}) {
        SCOPED_TRACE(c.w * 1000 + c.h);
        Board source(128, 400, 300, 48, Centimeters, QStringLiteral("src"));
        auto* carving = new Carving(&source, TopFace, block(c.w, c.h), Dim(c.x), Dim(c.y), Dim(c.w), Dim(c.h), Dim(0));
        const int sourceEvents = source.undoStack()->eventCount();
        BicubicPatch patch(carving);
        ASSERT_NE(patch.board(), nullptr);
        EXPECT_EQ(patch.board()->faceWidth(TopFace), c.boardW);
        EXPECT_EQ(patch.board()->faceHeight(TopFace), c.boardH);
        EXPECT_EQ(patch.board()->faceThickness(TopFace), 48);
        EXPECT_EQ(patch.board()->measureSystem, Centimeters);
        EXPECT_TRUE(patch.board()->name.isEmpty());
        ASSERT_NE(patch.copy(), nullptr);
        EXPECT_EQ(patch.copy()->board(), patch.board());
        EXPECT_FALSE(patch.copy()->selectable);
        int x = 0, y = 0, w = 0, h = 0;
        patch.copy()->dimensions(&x, &y, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(x, c.boardW / 2 - c.w / 2);
        EXPECT_EQ(y, c.boardH / 2 - c.h / 2);
        // Nothing of the building can be undone; the source is untouched.
        EXPECT_EQ(patch.board()->undoStack()->eventCount(), 0);
        EXPECT_EQ(source.undoStack()->eventCount(), sourceEvents);
        carving->dimensions(&x, &y, &w, &h);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}
