/*
 * Registers the stl_ui resources on the first call; the static local makes later calls do nothing.
 */
#include "stl/ui/StlUiResources.h"

#include <QtGlobal>

void stlUiInitResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(stl_ui);
        return true;
    }();
    (void)done;
}
