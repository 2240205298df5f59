#include "foundation/runtime/Version.h"
#include <QCoreApplication>
#include <cstdio>

// The font outline helper. It answers requests from the main program; until
// that protocol exists it only reports its version.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("runeloom %s\n", Version::s_fullVersion);
    return 0;
}
