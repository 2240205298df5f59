/*
 * Keeps one process-wide pointer to the host, which is not owned.
 */
#include "library/ui/browser/LibraryHost.h"

namespace {
LibraryHost* g_host = nullptr;
}

LibraryHost* LibraryHost::instance()
{
    return g_host;
}

void LibraryHost::install(LibraryHost* host)
{
    g_host = host;
}
