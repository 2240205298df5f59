#include "shell/core/startup/SampleCopy.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray get(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Only whole extensions of the four kinds are copied; what the user has
// stays as it is; the target folder is made on first use.
TEST(SampleCopy, CopiesMissingSamplesOfTheFourKindsOnly)
{
    QTemporaryDir dir;
    const QString from = dir.filePath("samples"), to = dir.filePath("library/samples");
    QDir().mkpath(from);
    struct
    {
        const char* name;
        bool copied;
    } cases[] = {
        {"chair.mpc", true},
        {"sign.mpj", true},
        {"wall.mpw", true},
        {"art.bmp", true},
        {"a.b.mpc", false},
        {"Big.MPC", false},
        {"notes.txt", false},
        {"kept.mpc", false},
    };
    for (const auto& k : cases)
        put(from + "/" + k.name, QByteArray("shipped ") + k.name);
    QDir().mkpath(to);
    put(to + "/kept.mpc", "the user's own");

    const SampleCopy r = copySamples(from, to);
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(r.copied.contains(k.name), k.copied);
        if (k.copied)
            EXPECT_EQ(get(to + "/" + k.name), QByteArray("shipped ") + k.name);
    }
    EXPECT_EQ(get(to + "/kept.mpc"), "the user's own");
    EXPECT_FALSE(QFile::exists(to + "/a.b.mpc"));

    // A second request copies nothing; a fresh folder is made and gets all
    // five.
    EXPECT_TRUE(copySamples(from, to).copied.isEmpty());
    EXPECT_EQ(copySamples(from, dir.filePath("new/deeper")).copied.size(), 5);
}

// A sample that cannot be written (here: the library holds a dangling
// link under its name, into a folder that does not exist) is reported and
// leaves nothing behind; the others are still copied.
TEST(SampleCopy, AFailedCopyLeavesNothingAndTheRestGoOn)
{
    QTemporaryDir dir;
    const QString from = dir.filePath("samples"), to = dir.filePath("lib");
    QDir().mkpath(from);
    QDir().mkpath(to);
    put(from + "/good.mpc", "good");
    put(from + "/blocked.mpj", "blocked");
    ASSERT_TRUE(QFile::link(dir.filePath("missing/folder/blocked.mpj"), to + "/blocked.mpj"));
    const SampleCopy r = copySamples(from, to);
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors[0].contains("blocked.mpj")) << r.errors[0].toStdString();
    EXPECT_EQ(r.copied, QStringList{"good.mpc"});
    EXPECT_EQ(QDir(to).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"blocked.mpj", "good.mpc"}))
        << "no temporary file left";
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
}

} // namespace
