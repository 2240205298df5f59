#include "foundation/runtime/Cache.h"
#include "model/surface/GeneratedSurfaces.h"
#include "modifiers/centerline/CenterlinePointPath.h"
#include "relief/bits/StandardBits.h"
#include "shell/startup/DesignerMain.h"
#include "text/client/Runeloomerator.h"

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
        // Text patterns stored without outlines get them from the font helper.
        Runeloomerator::installGlyphGenerator();
    };
    // A helper left by an earlier run is stopped at start, ours at exit.
    services.stopFontHelper = [] { Runeloomerator::kill(); };
    return designerMain(argc, argv, services);
}
