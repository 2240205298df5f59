#include "foundation/runtime/AppHooks.h"

#include <atomic>

namespace {

AppHooks g_defaultHooks;
std::atomic<AppHooks*> g_hooks{nullptr};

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
    g_hooks.store(hooks);
}

QWidget* mainForm()
{
    return AppHooks::instance()->mainWindow();
}
