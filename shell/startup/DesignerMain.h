#pragma once
// The start-up and shutdown of the program `designer`: the installation
// check, the log, the command line, the hand-off to a running instance, the
// one-shot jobs (collection install, firmware, compile) and the interactive
// program with its splash and main window.
#include <functional>

class ShellWindow;

struct DesignerServices
{
    // Loads what every document needs (render cache, standard bits, the
    // generated surface kinds); run once before the main window is made.
    std::function<void()> loadStandardServices;
    // Makes the main window; the stand-in window when not set.
    std::function<ShellWindow*(bool noFiles)> createMainWindow;
    // Stops a font helper program (one left from an earlier run at start,
    // ours at exit); the preview builder's start and end.
    std::function<void()> stopFontHelper;
    std::function<void()> startPreviewBuilder;
    std::function<void()> stopPreviewBuilder;
};

// Exit statuses of a one-shot compile ("-t"): the program was written, or
// the compile was refused because the program already runs (0: nothing was
// written).
inline constexpr int kExitCompileWritten = 1;
inline constexpr int kExitCompileRefused = 2;

// The whole run; the process's exit status (255 after an installation or
// OpenGL error; 1 after a hand-over the running instance did not take).
int designerMain(int& argc, char** argv, const DesignerServices& services);

// Stops the single-instance server thread of this process, if it runs.
void stopIpcServer();
