/*
 * Tests the interval limits, the round trip of the options through the dialog, and the two ways to
 * its help. edit() gets a lambda in place of exec(), which sees the preloaded widgets, changes
 * them and returns the dialog's result. Help requests are caught by a RecordingHooks object, which
 * has to exist before help is asked for.
 */
#include "dialogs/property/SnapIntervalDlg.h"
#include "foundation/ui/LengthField.h"
#include "tests/common/DialogTestUtil.h"
#include "model/board/Board.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

TEST(SnapIntervalDlg, LimitsPreloadAndAnswers)
{
    // 24 by 6 inches at 128 cells an inch: from 1/128 to 6 inches.
    Board board(128, 24 * 128, 6 * 128, 128, Inches, "snap");
    EXPECT_DOUBLE_EQ(SnapIntervalDlg::minimum(board), 1.0 / 128);
    EXPECT_DOUBLE_EQ(SnapIntervalDlg::maximum(board), 6.0);
    // 6.5 inches wide: still 6 whole inches.
    Board wider(128, 24 * 128, 6 * 128 + 64, 128, Inches, "snap");
    EXPECT_DOUBLE_EQ(SnapIntervalDlg::maximum(wider), 6.0);

    SnapIntervalDlg::Options o;
    o.interval = 0.25;
    o.viewGrid = o.snapEdges = true;
    // Starts as true, so the later check passes only if the lambda ran and found the box hidden.
    bool labelShown = true;
    const bool accepted = SnapIntervalDlg::edit(board, &o, [&](SnapIntervalDlg& d) {
        EXPECT_EQ(d.snapInterval->text(), "0.250");
        EXPECT_TRUE(d.viewGrid_ckBox->isChecked());
        EXPECT_TRUE(d.snapToEdges_ckBox->isChecked());
        EXPECT_FALSE(d.snapToGrid_ckBox->isChecked());
        dialogtest::picture(d, "snap-interval");
        labelShown = d.labelGrid_ckBox->isVisible();
        d.snapInterval->setText("0.5");
        d.snapToGrid_ckBox->setChecked(true);
        d.viewGrid_ckBox->setChecked(false);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(labelShown) << "the Label Grid box is never shown";
    EXPECT_DOUBLE_EQ(o.interval, 0.5);
    EXPECT_TRUE(o.snapGrid);
    EXPECT_FALSE(o.viewGrid);
    // The lambda never touched this box, so its preloaded state must come back unchanged.
    EXPECT_TRUE(o.snapEdges);

    // Cancelled: the options stay as they were.
    const SnapIntervalDlg::Options before = o;
    EXPECT_FALSE(SnapIntervalDlg::edit(board, &o, [](SnapIntervalDlg& d) {
        // Two inches lies within the limits of 1/128 to 6, so only the rejection can keep it out
        // of the options.
        d.snapInterval->setText("2");
        return int(QDialog::Rejected);
    }));
    EXPECT_DOUBLE_EQ(o.interval, before.interval);

    // Help opens its topic.
    dialogtest::RecordingHooks hooks;
    SnapIntervalDlg d;
    d.helpButton->click();
    // Comparing the whole list also proves that one click asks for help just once.
    EXPECT_EQ(hooks.topics, QList<int>{8});
}

// F1 on the shown dialog opens its help, as the Help button does.
TEST(SnapIntervalDlg, F1OpensHelp)
{
    dialogtest::RecordingHooks hooks;
    SnapIntervalDlg d;
    d.show();
    d.activateWindow();
    // Qt delivers shortcuts only in the active window, so the key must wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // The key goes to the focused widget, as a real key press would, or to the dialog if nothing
    // has focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_F1);
    // A button's shortcut clicks it after its short press animation.
    QTest::qWaitFor([&] { return !hooks.topics.isEmpty(); }, testutil::patience);
    EXPECT_EQ(hooks.topics, QList<int>{8});
    // Giving the button a shortcut must not alter its visible text.
    EXPECT_EQ(d.helpButton->text(), QStringLiteral("Help"));
}

} // namespace
