// One entry point for every test binary. Core libraries' tests run under a
// QGuiApplication (images, fonts, raster painting), GUI libraries' tests
// under a QApplication; both on the offscreen platform unless a test run
// chose another.
#ifdef QEL_GUI_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include "foundation/runtime/FreeMemory.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Memory is measured in some tests as the program spends it.
    setUpHeap();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every test process gets a home folder of its own, so that nothing a
    // test saves (the library's collections, settings, caches) lands in the
    // user's real folders or changes what a later run of another test sees.
    QTemporaryDir home;
    if (home.isValid()) {
        const QByteArray path = QFile::encodeName(home.path());
        qputenv("HOME", path);
        qputenv("XDG_CONFIG_HOME", path + "/.config");
        qputenv("XDG_DATA_HOME", path + "/.local/share");
        qputenv("XDG_CACHE_HOME", path + "/.cache");
    }
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
