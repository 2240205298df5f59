#include "foundation/runtime/Cache.h"
#include "model/surface/GeneratedSurfaces.h"
#include "modifiers/centerline/CenterlinePointPath.h"
#include "relief/bits/StandardBits.h"
#include "shell/startup/DesignerMain.h"

int main(int argc, char** argv)
{
    DesignerServices services;
    services.loadStandardServices = [] {
        initCaches();
        initStandardBits();
        // Surfaces generated from curves can be read from projects and libraries.
        GeneratedSurface::registerKinds();
        // Outlines carved along their centreline get V-carve paths.
        CenterlinePointPath::install();
    };
    return designerMain(argc, argv, services);
}
