#pragma once
// The shell's side of what lower libraries ask of the application: the main
// window and progress windows.
#include "foundation/runtime/AppHooks.h"

class ShellHooks : public AppHooks
{
public:
    QWidget* mainWindow() const override;
    std::unique_ptr<ProgressReporter> createProgress(QWidget* parent, const char* name, bool modal,
                                                     bool display) override;

    // Installs one process-wide instance.
    static void installDefault();
};
