// The profile board kept inside a surface: its record written into the
// surface's bytes and read back to the same bytes, bytes that are no board
// refused (the editor then starts afresh), and the box of the profiles
// wherever they lie, beyond a thousand cells and left of zero included.
#include "modifiers/profile/ProfileBoard.h"

#include "model/board/Board.h"
#include "model/board/Startup.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"

#include <gtest/gtest.h>
#include <cmath>

TEST(ProfileBoard, TheRecordReadsBackToTheSameBytesAndGarbageIsRefused)
{
    initModel();
    Board board(128, 300, 64, 64, Inches, QString(), false, true, false, false);
    testoutline::polyline(&board, TopFace, {{10, 5}, {120, 40}, {200, 12}});
    QByteArray data("left over");
    ASSERT_TRUE(ProfileBoard::save(board, data));
    ASSERT_GT(data.size(), 8);
    QString error;
    std::unique_ptr<Board> back = ProfileBoard::load(data, &error);
    ASSERT_TRUE(back) << qPrintable(error);
    EXPECT_EQ(back->faceWidth(TopFace), 300);
    EXPECT_EQ(back->nodes(TopFace).size(), 1);
    QByteArray again;
    ASSERT_TRUE(ProfileBoard::save(*back, again));
    EXPECT_EQ(again, data);

    for (const QByteArray& bad : {QByteArray(), QByteArray("not a board at all"), data.left(data.size() / 2)}) {
        error.clear();
        EXPECT_FALSE(ProfileBoard::load(bad, &error)) << bad.size();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ProfileBoard, TheBoxTakesEveryPositionRoundedHalfAwayFromZero)
{
    initModel();
    Board board(128, 3000, 200, 64, Inches, QString(), false, true, false, false);
    double x0, y0, x1, y1;
    EXPECT_FALSE(ProfileBoard::profileBox({}, x0, y0, x1, y1));
    EXPECT_TRUE(std::isinf(x0) && x0 > 0);
    EXPECT_TRUE(std::isinf(x1) && x1 < 0);

    struct Case
    {
        double ax, ay, bx, by;
        double xMin, yMin, xMax, yMax;
    };
    // Beyond 1000 cells (a minimum seeded with 1000 would stay 1000) and
    // left of and above zero (a maximum seeded with 0 would stay 0).
    for (const Case& c : {Case{1200.4, 20.5, 1500.5, 60.2, 1200, 21, 1501, 60},
                          Case{-50.5, -30.2, -10.4, -2.5, -51, -30, -10, -3}}) {
        SCOPED_TRACE(c.ax);
        Carving* p = testoutline::polyline(&board, TopFace, {{c.ax, c.ay}, {c.bx, c.by}});
        ASSERT_TRUE(ProfileBoard::profileBox({p}, x0, y0, x1, y1));
        EXPECT_EQ(x0, c.xMin);
        EXPECT_EQ(y0, c.yMin);
        EXPECT_EQ(x1, c.xMax);
        EXPECT_EQ(y1, c.yMax);
    }
}
