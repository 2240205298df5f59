#include "foundation/runtime/Cache.h"
#include "model/board/Startup.h"
#include "modifiers/centerline/CenterlinePointPath.h"
#include "shell/startup/DesignerMain.h"

int main(int argc, char** argv)
{
    DesignerServices services;
    services.loadStandardServices = [] {
        initCaches();
        // The standard bits and the surfaces generated from curves, before
        // the first project is read.
        initModel();
        // Outlines carved along their centreline get V-carve paths.
        CenterlinePointPath::install();
    };
    return designerMain(argc, argv, services);
}
