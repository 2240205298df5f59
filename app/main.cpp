#include "foundation/Version.h"
#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::printf("designer %s\n", Version::s_fullVersion);
    return 0;
}
