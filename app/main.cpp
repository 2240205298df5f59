#include "foundation/runtime/Cache.h"
#include "model/board/Startup.h"
#include "modifiers/common/ModifiersStartup.h"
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
        // Centreline outlines get V-carve paths; vector groups, envelopes and
        // pattern trajectories are read, written, rendered and updated.
        initModifiers();
        // Text patterns stored without outlines get them from the font helper.
        Runeloomerator::installGlyphGenerator();
    };
    // A helper left by an earlier run is stopped at start, ours at exit.
    services.stopFontHelper = [] { Runeloomerator::kill(); };
    return designerMain(argc, argv, services);
}
