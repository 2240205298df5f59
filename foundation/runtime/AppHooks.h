#pragma once
// What lower libraries need of the application shell, behind an interface so
// that they never link against the main window and run headless in tests and
// on worker threads. The shell installs its implementation at start-up.
#include <QString>
#include <memory>

class QWidget;

// A progress window with a cancel button. The default one shows nothing.
class ProgressReporter
{
public:
    virtual ~ProgressReporter() = default;
    virtual void setCaption(const QString&) {}
    virtual void setLabel(const QString&) {}
    virtual void setTotal(int) {}
    virtual void setCount(int) {}
    virtual int getTotal() const { return 0; }
    virtual int getCount() const { return 0; }
    virtual void show() {}
    virtual void hide() {}
    virtual bool wasCancelled() const { return false; }
};

class AppHooks
{
public:
    virtual ~AppHooks() = default;

    // The one main window, or null while none exists (one-shot modes, tests).
    virtual QWidget* mainWindow() const { return nullptr; }
    virtual std::unique_ptr<ProgressReporter> createProgress(QWidget* parent, const char* name,
                                                             bool modal, bool display);

    // The main window follows (or stops following) the progress of a task
    // group in its status bar.
    virtual void trackTask(class OfflineTask*) {}
    virtual void untrackTask(class OfflineTask*) {}
    // Lets the events waiting on the GUI thread run, so that the window
    // stays alive during a long computation. Headless there are none to run.
    virtual void processEvents() {}

    // Opens the help page of a help topic; false when there is no help
    // viewer (the default).
    virtual bool showHelpTopic(int topic) { return false; }
    // The unit name of the active document's board, "in" or "cm", and
    // whether it is metric (written only when a board is active); an empty
    // text when no board is active.
    virtual QString boardSystem(bool* metric) const { return QString(); }

    // The installed hooks; a headless default when none was installed.
    static AppHooks* instance();
    static void install(AppHooks* hooks);

    // What model code calls. A progress window from the installed hooks,
    // over the main window; a silent one while a model pass runs on the
    // calling thread (see NoInteraction).
    static std::unique_ptr<ProgressReporter> progress(const char* name, bool modal, bool display);
    // The installed hooks' processEvents(), on the GUI thread only and never
    // while a model pass runs on it.
    static void letEventsRun();
};

// While one lives on a thread, nothing on that thread opens a message box
// or a progress window or lets pending events run: a board's render and
// compile passes hold one, so that no user event can reach the model in the
// middle of a pass. Boxes asked for meanwhile are logged and answered with
// their default button.
class NoInteraction
{
public:
    NoInteraction();
    ~NoInteraction();
    NoInteraction(const NoInteraction&) = delete;
    NoInteraction& operator=(const NoInteraction&) = delete;
    // Whether one lives on the calling thread.
    static bool active();
};

// The main window as lower code sees it; null without one.
QWidget* mainForm();
