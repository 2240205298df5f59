/*
 * Holds the current window, which is not owned and must be unset before it dies, and the one
 * listener told of quits.
 */
#include "shell/window/ShellWindow.h"

namespace {

ShellWindow* g_window = nullptr;
ShellWindow::QuitListener g_quitListener;

} // namespace

ShellWindow* ShellWindow::instance()
{
    return g_window;
}

void ShellWindow::setInstance(ShellWindow* window)
{
    g_window = window;
}

void ShellWindow::setQuitListener(QuitListener listener)
{
    g_quitListener = std::move(listener);
}

void ShellWindow::quitUnderWay(bool underWay)
{
    if (g_quitListener)
        g_quitListener(underWay);
}
