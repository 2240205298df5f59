#include "foundation/runtime/Cache.h"
#include "foundation/runtime/Util.h"
#include "foundation/runtime/Version.h"
#include "foundation/ui/WidgetMessageService.h"
#include "model/board/Startup.h"
#include "modifiers/centerline/CenterlinePointPath.h"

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
    // The standard bits and the surfaces generated from curves, before the
    // first project is read.
    initModel();
    // Outlines carved along their centreline get V-carve paths.
    CenterlinePointPath::install();
    // The main window arrives with the application shell; until then the
    // program only opens its log and reports its version.
    std::printf("designer %s\n", Version::s_fullVersion);
    closeUtil();
    return 0;
}
