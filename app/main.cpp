#include "foundation/Cache.h"
#include "foundation/Util.h"
#include "foundation/Version.h"
#include "relief/StandardBits.h"

#include <QApplication>
#include <QtDebug>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    initUtil();
    qDebug("designer %s (%s)", Version::s_fullVersion, Version::s_buildDescription);
    initCaches();
    initStandardBits();
    // The main window arrives with the application shell; until then the
    // program only opens its log and reports its version.
    std::printf("designer %s\n", Version::s_fullVersion);
    closeUtil();
    return 0;
}
