#include "shell/window/ShellWindow.h"

namespace {

ShellWindow* g_window = nullptr;

} // namespace

ShellWindow* ShellWindow::instance()
{
    return g_window;
}

void ShellWindow::setInstance(ShellWindow* window)
{
    g_window = window;
}
