#include "foundation/runtime/Cache.h"
#include "model/board/Startup.h"
#include "modifiers/centerline/CenterlinePointPath.h"
#include "shell/startup/DesignerMain.h"
#include "text/client/Runeloomerator.h"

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
        // Text patterns stored without outlines get them from the font helper.
        Runeloomerator::installGlyphGenerator();
    };
    // A helper left by an earlier run is stopped at start, ours at exit.
    services.stopFontHelper = [] { Runeloomerator::kill(); };
    return designerMain(argc, argv, services);
}
