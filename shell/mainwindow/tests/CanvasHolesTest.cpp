// The window's answer when the board canvas's drill or keyhole tool asks
// for a new hole: its dialogs, started for a new hole, accepted or
// cancelled.
#include "bits/StandardBits.h"
#include "model/board/Board.h"
#include "shell/mainwindow/tests/WindowFixture.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// Accepts or cancels the next modal dialog once it is shown.
void answerNextDialog(bool accept)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, accept] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        timer->deleteLater();
        timer->stop();
        if (accept)
            d->accept();
        else
            d->reject();
    });
    timer->start();
}

} // namespace

TEST(CanvasHoles, TheDrillAndKeyholeDialogsAnswerTheCanvas)
{
    initStandardBits();
    Window t;
    // 10 x 5 inches, 3/4 inch thick, 128 units per inch.
    Board board(128, 1280, 640, 96, Inches, QStringLiteral("b"));

    // A new hole: the 1/8 inch bit and diameter, through, no maximum pass.
    CanvasHost::DrillChoice d;
    answerNextDialog(true);
    ASSERT_TRUE(t.w.chooseDrill(&board, 0, &d, false));
    EXPECT_DOUBLE_EQ(d.diameter, 16);
    EXPECT_EQ(d.bit, st8);
    EXPECT_EQ(d.maxPassDepth, 65535);
    answerNextDialog(false);
    EXPECT_FALSE(t.w.chooseDrill(&board, 0, &d, false));

    // A new keyhole: the keyhole bit's depth, running up 3/4 inch.
    CanvasHost::KeyholeChoice k;
    answerNextDialog(true);
    ASSERT_TRUE(t.w.chooseKeyhole(&board, 0, &k, false));
    EXPECT_NEAR(k.depth, 0.325 * 128, 1e-3);
    EXPECT_EQ(k.slotX, 0);
    EXPECT_NEAR(k.slotY, -96, 1e-3);
    answerNextDialog(false);
    EXPECT_FALSE(t.w.chooseKeyhole(&board, 0, &k, false));

    // Existing ones come back as they were when accepted unchanged.
    d = {64, 48, st3_16, 16};
    answerNextDialog(true);
    ASSERT_TRUE(t.w.chooseDrill(&board, 0, &d, true));
    EXPECT_DOUBLE_EQ(d.depth, 64);
    EXPECT_DOUBLE_EQ(d.diameter, 48);
    EXPECT_EQ(d.bit, st3_16);
    EXPECT_DOUBLE_EQ(d.maxPassDepth, 16);
    d = {0, 32, st8, 65535};
    answerNextDialog(true);
    ASSERT_TRUE(t.w.chooseDrill(&board, 0, &d, true));
    EXPECT_EQ(d.depth, 0);
    EXPECT_EQ(d.maxPassDepth, 65535);
    k = {32, 64, 0};
    answerNextDialog(true);
    ASSERT_TRUE(t.w.chooseKeyhole(&board, 0, &k, true));
    EXPECT_NEAR(k.depth, 32, 1e-3);
    EXPECT_NEAR(k.slotX, 64, 1e-3);
    EXPECT_NEAR(k.slotY, 0, 1e-3);
    EXPECT_TRUE(t.boxes.boxes.isEmpty());
}
