#include "foundation/runtime/Cache.h"
#include "foundation/runtime/Util.h"
#include "foundation/runtime/Version.h"
#include "foundation/ui/WidgetMessageService.h"
#include "model/surface/GeneratedSurfaces.h"
#include "modifiers/common/ModifiersStartup.h"
#include "relief/bits/StandardBits.h"

#include <QApplication>
#include <QtDebug>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    initUtil();
    WidgetMessageService::installDefault();
    qDebug("designer %s (%s)", Version::s_fullVersion, Version::s_buildDescription);
    initCaches();
    initStandardBits();
    // Surfaces generated from curves can be read from projects and libraries.
    GeneratedSurface::registerKinds();
    // Centreline outlines get V-carve paths; vector groups, envelopes and
    // pattern trajectories are read, written, rendered and updated.
    initModifiers();
    // The main window arrives with the application shell; until then the
    // program only opens its log and reports its version.
    std::printf("designer %s\n", Version::s_fullVersion);
    closeUtil();
    return 0;
}
