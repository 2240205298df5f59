#include "shell/core/link/LinkPlace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

QString ownName(const char* token, bool beta = false)
{
    return QStringLiteral("designer-%1-%2%3.sock").arg(geteuid()).arg(QLatin1String(token),
                                                                      beta ? QStringLiteral("-beta") : QString());
}

} // namespace

TEST(LinkPlace, SessionTokensAreSafeAndApart)
{
    struct Case
    {
        QByteArray platform, wayland, x11;
        QByteArray token;
    };
    const Case cases[] = {
        // An X display, with or without its screen number, is one session.
        {"xcb", "", ":0", "x_3A0"},
        {"xcb", "", ":0.1", "x_3A0"},
        {"xcb", "", "host:10.0", "xhost_3A10"},
        {"xcb", "", ":1", "x_3A1"},
        // Windows on X go to the X display, even with a Wayland one about.
        {"xcb", "wayland-0", ":0", "x_3A0"},
        {"wayland", "wayland-0", ":0", "wwayland-0"},
        {"offscreen", "wayland-1", "", "wwayland-1"},
        {"offscreen", "", ":5", "x_3A5"},
        {"", "", "", "none"},
        // What is no letter, digit, dot or dash is spelt in hex, "_" too,
        // so that no two names meet and none leaves the folder.
        {"wayland", "../x/y_z", "", "w.._2Fx_2Fy_5Fz"},
        {"xcb", "", "a b\n\xff", "xa_20b_0A_FF"},
        // A long name keeps its start and gains a hash of the whole.
        {"wayland", QByteArray(60, 'w'), "", "wwwwwwwwwwwwwwwwwwwwwww_c1a35cf85870ab5c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.platform + " " + c.wayland + " " + c.x11).constData());
        EXPECT_EQ(ipc::sessionToken(c.platform, c.wayland, c.x11), c.token);
    }
}

TEST(LinkPlace, OnlyAPrivateFolderOfOursWillDo)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    ASSERT_TRUE(QDir(base).mkdir(QStringLiteral("private")));
    ASSERT_TRUE(QDir(base).mkdir(QStringLiteral("open")));
    ::chmod(local(base + QStringLiteral("/private")).constData(), 0700);
    ::chmod(local(base + QStringLiteral("/open")).constData(), 0711);
    ASSERT_EQ(::symlink(local(base + QStringLiteral("/private")).constData(),
                        local(base + QStringLiteral("/link")).constData()),
              0);
    QFile file(base + QStringLiteral("/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_TRUE(ipc::privateFolderRefusal(base + QStringLiteral("/private")).isNull());
    struct Case
    {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"/open", "others may enter it"},
        {"/link", "it is a link"},
        {"/file", "it is no folder"},
        {"/missing", "No such file or directory"},
    };
    for (const Case& c : cases) {
        const QString folder = base + QLatin1String(c.name);
        EXPECT_EQ(ipc::privateFolderRefusal(folder), folder + QStringLiteral(": ") + QLatin1String(c.reason));
    }
    if (geteuid() == 0) {
        ASSERT_EQ(::chown(local(base + QStringLiteral("/private")).constData(), 65534, 65534), 0);
        EXPECT_EQ(ipc::privateFolderRefusal(base + QStringLiteral("/private")),
                  base + QStringLiteral("/private: it belongs to user 65534"));
    }
}

TEST(LinkPlace, RuntimeFolderFirstThenAPrivateOneOfOurOwn)
{
    QTemporaryDir dir;
    const QString runtime = dir.filePath(QStringLiteral("run"));
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(runtime) && QDir().mkpath(tmp));
    ::chmod(local(runtime).constData(), 0700);

    ipc::LinkPlace p = ipc::linkPlace(runtime, tmp, "x_3A0", false);
    EXPECT_EQ(p.socketPath, runtime + QLatin1Char('/') + ownName("x_3A0"));
    EXPECT_EQ(p.lockPath, runtime + QStringLiteral("/designer-%1-x_3A0.lock").arg(geteuid()));
    EXPECT_EQ(ipc::linkPlace(runtime, tmp, "x_3A0", true).socketPath,
              runtime + QLatin1Char('/') + ownName("x_3A0", true));

    // A runtime folder that is unset, relative, open to others or too deep
    // for a socket's address gives way to "<tmp>/designer-<uid>", made
    // private.
    const QString fallback = tmp + QStringLiteral("/designer-%1").arg(geteuid());
    QString deep = runtime;
    while (local(deep).size() < 100)
        deep += QStringLiteral("/deeper");
    ASSERT_TRUE(QDir().mkpath(deep));
    ::chmod(local(deep).constData(), 0700);
    const struct
    {
        QString runtime;
        QString skipped; // why it was passed over
    } passed[] = {
        {QString(), QString()},
        {QStringLiteral("run"), QStringLiteral("run: not an absolute path")},
        {deep, deep + QLatin1Char('/') + ownName("none") + QStringLiteral(": the name is too long for a socket")},
    };
    for (const auto& [r, skipped] : passed) {
        SCOPED_TRACE(qPrintable(r));
        p = ipc::linkPlace(r, tmp, "none", false);
        EXPECT_EQ(p.socketPath, fallback + QLatin1Char('/') + ownName("none"));
        EXPECT_EQ(p.skipped, skipped);
        struct stat st{};
        ASSERT_EQ(::lstat(local(fallback).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    ::chmod(local(runtime).constData(), 0755);
    p = ipc::linkPlace(runtime, tmp, "none", false);
    EXPECT_EQ(p.socketPath, fallback + QLatin1Char('/') + ownName("none"));
    EXPECT_EQ(p.skipped, runtime + QStringLiteral(": others may enter it"));
    if (::geteuid() == 0) {
        // One that belongs to another user is said so.
        ::chmod(local(runtime).constData(), 0700);
        ASSERT_EQ(::chown(local(runtime).constData(), 65534, 65534), 0);
        p = ipc::linkPlace(runtime, tmp, "none", false);
        EXPECT_EQ(p.socketPath, fallback + QLatin1Char('/') + ownName("none"));
        EXPECT_EQ(p.skipped, runtime + QStringLiteral(": it belongs to user 65534"));
        ASSERT_EQ(::chown(local(runtime).constData(), 0, 0), 0);
    }

    // Somebody else's folder of that name, or a link there, is not used.
    ASSERT_TRUE(QDir(fallback).removeRecursively());
    ASSERT_EQ(::symlink(local(runtime).constData(), local(fallback).constData()), 0);
    p = ipc::linkPlace(QString(), tmp, "none", false);
    EXPECT_TRUE(p.socketPath.isEmpty());
    EXPECT_EQ(p.problem, fallback + QStringLiteral(": it is a link"));
}
