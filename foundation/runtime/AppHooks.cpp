/*
 * Gives lower code its progress windows, event runs and main window through one installed hooks
 * object, with a headless default. A per-thread count of living NoInteraction objects gates the
 * first two.
 */
#include "foundation/runtime/AppHooks.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>

namespace {

AppHooks g_defaultHooks;
std::atomic<AppHooks*> g_hooks{nullptr};
// A count rather than a flag, so that scopes can nest: with two alive, the end of the inner one
// leaves 1 and the thread stays guarded.
thread_local int t_noInteraction = 0;

} // namespace

std::unique_ptr<ProgressReporter> AppHooks::createProgress(QWidget*, const char*, bool, bool)
{
    return std::make_unique<ProgressReporter>();
}

AppHooks* AppHooks::instance()
{
    AppHooks* h = g_hooks.load();
    return h ? h : &g_defaultHooks;
}

void AppHooks::install(AppHooks* hooks)
{
    // Ownership stays with the caller; null brings back the default hooks.
    g_hooks.store(hooks);
}

std::unique_ptr<ProgressReporter> AppHooks::progress(const char* name, bool modal, bool display)
{
    // The base reporter ignores every call and never reports a cancel, so callers need no null
    // check.
    if (NoInteraction::active())
        return std::make_unique<ProgressReporter>();
    return instance()->createProgress(mainForm(), name, modal, display);
}

void AppHooks::letEventsRun()
{
    if (NoInteraction::active())
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        instance()->processEvents();
}

NoInteraction::NoInteraction() { ++t_noInteraction; }
NoInteraction::~NoInteraction() { --t_noInteraction; }
bool NoInteraction::active() { return t_noInteraction > 0; }

QWidget* mainForm()
{
    return AppHooks::instance()->mainWindow();
}
