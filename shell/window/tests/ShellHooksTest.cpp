#include "foundation/runtime/AppHooks.h"
#include "shell/window/ShellHooks.h"

#include <QTimer>
#include <gtest/gtest.h>

// Long model work on the GUI thread (a surface filled with a progress
// window up) lets the window's events run through the installed hooks, but
// never inside a render or compile pass.
TEST(ShellHooks, LongWorkLetsTheWindowsEventsRunOutsideAPass)
{
    ShellHooks hooks;
    AppHooks* before = AppHooks::instance();
    AppHooks::install(&hooks);
    int ran = 0;
    QTimer::singleShot(0, [&] { ++ran; });
    {
        NoInteraction pass;
        AppHooks::letEventsRun();
    }
    EXPECT_EQ(ran, 0);
    AppHooks::letEventsRun();
    EXPECT_EQ(ran, 1);
    AppHooks::install(before);
}
