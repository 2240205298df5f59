#include "foundation/runtime/Cache.h"
#include "model/surface/GeneratedSurfaces.h"
#include "modifiers/common/ModifiersStartup.h"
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
