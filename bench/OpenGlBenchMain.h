#pragma once
// The main of a benchmark that draws with OpenGL: on the X platform (unless
// the caller chose another), refused with a note where there is no X server
// with OpenGL. `beforeExit` runs while the application still exists (to
// free what needs it). The process's memory is set up as the program's is.
#include "foundation/runtime/FreeMemory.h"
#include "views/gl/GLWin.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>

inline int runOpenGlBenchmarks(int argc, char** argv, const char* name,
                               const std::function<void()>& beforeExit = {})
{
    restartWithHugePages(argv);
    setUpHeap();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    GLWin::initHardwareAcceleration(GLWin::HWDefault);
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !GLWin::hasOpenGL()) {
        std::fprintf(stderr, "%s needs an X server with OpenGL (run it under xvfb-run -a)\n", name);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit)
        beforeExit();
    return 0;
}
