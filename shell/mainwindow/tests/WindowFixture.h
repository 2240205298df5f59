#pragma once
// The main window as the window tests use it: a private home folder, a
// recorder answering its message boxes, and the window itself.
#include "shell/mainwindow/MainForm.h"
#include "shell/widgets/tests/ShellTestUtil.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace shelltest {

struct Window
{
    PrivateHome home;
    BoxRecorder boxes;
    MainForm w{false};
};

} // namespace shelltest

// Board canvases are OpenGL widgets: tests holding document windows run on
// a (virtual) X server and skip elsewhere.
#define SKIP_WITHOUT_X()                                                                        \
    do {                                                                                         \
        if (QGuiApplication::platformName() != QLatin1String("xcb"))                            \
            GTEST_SKIP() << "document windows hold OpenGL views (run under xvfb-run)";           \
    } while (0)
