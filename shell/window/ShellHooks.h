#pragma once
// The shell's side of what lower libraries ask of the application: the main
// window, progress windows and the help pages of the dialogs.
#include "foundation/runtime/AppHooks.h"

class ShellHooks : public AppHooks
{
public:
    QWidget* mainWindow() const override;
    std::unique_ptr<ProgressReporter> createProgress(QWidget* parent, const char* name, bool modal,
                                                     bool display) override;
    void trackTask(OfflineTask* task) override;
    void untrackTask(OfflineTask* task) override;
    // Long work on the GUI thread lets the window's events run (a progress
    // window's Cancel among them).
    void processEvents() override;
    bool showHelpTopic(int topic) override;
    // The active document's unit, for the dialogs that show lengths.
    QString boardSystem(bool* metric) const override;
    // A loaded text relief's font: warns when missing or not scalable.

    // Installs one process-wide instance.
    static void installDefault();
};
