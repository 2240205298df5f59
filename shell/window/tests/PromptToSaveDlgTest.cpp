/*
 * Runs the save prompt as a modal dialog and checks the number each way of leaving it returns,
 * then its texts, button order and least size. The caller tells the answers apart by exec()'s
 * result: 1 saves, 2 goes on without saving, 0 cancels.
 */
#include "widgets/PromptToSaveDlg.h"
#include "shell/window/tests/ShellTestUtil.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Runs the prompt and acts on it once it shows.
int runWith(PromptToSaveDlg& d, const std::function<void()>& act)
{
    // Queued before exec() blocks, so the action runs in the dialog's own event loop. Passing the
    // dialog as context drops the action if the dialog is destroyed first.
    QTimer::singleShot(0, &d, act);
    return d.exec();
}

} // namespace

TEST(PromptToSaveDlg, ThreeAnswers)
{
    struct Case
    {
        const char* button;
        int result;
    };
    const Case cases[] = {{"buttonOk", 1}, {"buttonNo", 2}, {"buttonCancel", 0}};
    for (const Case& c : cases) {
        PromptToSaveDlg d(QStringLiteral("Save changes to <b>shelf.mpc</b>?"), QStringLiteral("Save Project"));
        const int r = runWith(d, [&] {
            // The buttons are found by object name, so those names must stay as they are.
            QTest::mouseClick(d.findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
        });
        EXPECT_EQ(r, c.result) << c.button;
    }
    // Escape and Return: Cancel and the default Save.
    PromptToSaveDlg esc(QStringLiteral("m"), QStringLiteral("c"));
    EXPECT_EQ(runWith(esc, [&] { QTest::keyClick(&esc, Qt::Key_Escape); }), 0);
    PromptToSaveDlg ret(QStringLiteral("m"), QStringLiteral("c"));
    EXPECT_EQ(runWith(ret, [&] { QTest::keyClick(&ret, Qt::Key_Return); }), 1);
    // Closing the window counts as Cancel, so it never discards changes.
    PromptToSaveDlg closed(QStringLiteral("m"), QStringLiteral("c"));
    EXPECT_EQ(runWith(closed, [&] { closed.close(); }), 0);
}

TEST(PromptToSaveDlg, LooksAsSpecified)
{
    PromptToSaveDlg d(QStringLiteral("The project <b>shelf.mpc</b> has changed.<br>Save the changes?"),
                      QStringLiteral("Save Project"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Save Project"));
    EXPECT_EQ(d.save_label->text(),
              QStringLiteral("<p align=\"center\">The project <b>shelf.mpc</b> has changed.<br>Save the changes?</p>"));
    EXPECT_EQ(d.save_label->textFormat(), Qt::RichText);
    EXPECT_EQ(d.buttonOk->text(), QStringLiteral("Save"));
    EXPECT_EQ(d.buttonNo->text(), QStringLiteral("Don't Save"));
    EXPECT_EQ(d.buttonCancel->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(d.buttonOk->isDefault());
    // Not modal when built; exec() makes it so while it runs.
    EXPECT_FALSE(d.isModal());
    // The layout places the buttons on showing, so their x positions are compared only after this.
    d.show();
    EXPECT_LT(d.buttonOk->x(), d.buttonNo->x());
    EXPECT_LT(d.buttonNo->x(), d.buttonCancel->x());
    EXPECT_GE(d.width(), 284);
    EXPECT_GE(d.height(), 126);
    shelltest::screenshot(&d, QStringLiteral("save-prompt"));

    PromptToSaveDlg plain;
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("Save Progress"));
}
