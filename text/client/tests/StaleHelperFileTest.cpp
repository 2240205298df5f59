// The file that remembers a running helper's process id is written whole or
// not at all: a full disk leaves the earlier one, never an empty file.
#include "text/client/HelperProcess.h"
#include "tests/common/FullDisk.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

TEST(StaleHelperFile, AFullDiskKeepsTheEarlierProcessId)
{
    FullDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << qPrintable(disk.reason());
    const QString pidFile = disk.path(QStringLiteral("runeloom.pid"));
    ASSERT_TRUE(StaleHelper::remember(pidFile, 4242));
    EXPECT_EQ(contents(pidFile), QByteArray("4242\n"));
    ASSERT_TRUE(disk.fill());
    EXPECT_FALSE(StaleHelper::remember(pidFile, 777));
    EXPECT_EQ(contents(pidFile), QByteArray("4242\n"));
    EXPECT_EQ(disk.names(), QStringList{QStringLiteral("runeloom.pid")});
}

} // namespace
