/*
 * Checks the constraint dump against a stored fixture, in both directions, and then its refusals
 * and write failures. The constraint list is process-wide, so the fixture class empties it around
 * each test. makeList() builds the list whose dump must equal the fixture byte for byte, which
 * ties the writing tests to the reading ones.
 */
#include "model/exchange/ConstraintDump.h"
#include "geometry/solver/ConsVar.h"
#include "geometry/solver/Constraint.h"
#include "tests/common/FullDisk.h"
#include "tests/common/TestUtil.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testutil::hex;
using testutil::toHex;

class ConstraintDumpTest : public ::testing::Test
{
protected:
    // Clears on entry as well, so constraints left by other tests in the same process cannot end
    // up in a dump.
    void SetUp() override { Constraint::clearAll(); }
    void TearDown() override { Constraint::clearAll(); }

    // One active distance constraint (and an inactive one, never written).
    static void makeList()
    {
        ConsPoint* a = ConsPoint::global(0, 0, false);
        ConsPoint* b = ConsPoint::global(3, 0, false);
        ConsValue* c = ConsValue::global(3, true);
        // The points lie 3 apart in X and the value is 3, so the constraint already holds when it
        // is activated. ASSERT_TRUE leaves only makeList() on failure, not the calling test.
        ASSERT_TRUE((new DistanceCons(a, b, c, Constraint::X, nullptr))->activate(SolveFull, nullptr));
        new DistanceCons(a, b, c, Constraint::Both, nullptr);
    }

    static QByteArray fixture()
    {
        QFile f(QStringLiteral(QEL_TEST_DATA "/exchange/constraints.mcn"));
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
        // form.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

TEST_F(ConstraintDumpTest, SavedFileMatchesTheHandCheckedBytes)
{
    makeList();
    QTemporaryDir dir;
    const QString path = dir.filePath("dump.mcn");
    QString error;
    ASSERT_TRUE(ConstraintDump::save(path, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The head, spelled out: magic, version, the zero value's tag, one
    // constraint.
    EXPECT_EQ(toHex(bytes.left(12)), toHex(hex("4A 88 00 01 00 00 00 00 00 00 00 01")));
    EXPECT_EQ(toHex(bytes), toHex(fixture()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"dump.mcn"}) << "no temporary left";
}

TEST_F(ConstraintDumpTest, ReadsTheFixtureAndRefusesWhatIsNotOneList)
{
    const QByteArray good = fixture();
    QString error;
    EXPECT_EQ(ConstraintDump::decode(good, &error), 1) << error.toStdString();
    ASSERT_EQ(Constraint::constraints().size(), 1);
    EXPECT_EQ(Constraint::constraints().first()->kind, Constraint::Distance);
    // The refusal cases below check for an empty list, so the constraint just read has to go
    // first.
    Constraint::clearAll();

    QByteArray hugeCount = good;
    // Byte 8 is the high byte of the big-endian count: 00 00 00 01 becomes 7F 00 00 01, which is
    // 2,130,706,433.
    hugeCount[8] = char(0x7F); // 2 billion constraints in 96 bytes
    // In order: one byte short of the 12-byte head, the last byte cut off, one byte too many, the
    // huge count, and a wrong second magic byte with a count of zero.
    const QByteArray cases[] = {good.left(11), good.left(good.size() - 1), good + char(0), hugeCount,
                                hex("4A 89 00 01 00 00 00 00 00 00 00 00")};
    for (const QByteArray& bad : cases) {
        SCOPED_TRACE(toHex(bad.left(16)));
        // Cleared so that each case has to set a message of its own.
        error.clear();
        EXPECT_EQ(ConstraintDump::decode(bad, &error), -1);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(Constraint::constraints().isEmpty()) << "nothing left behind";
    }
}

TEST_F(ConstraintDumpTest, NamesAndFailures)
{
    EXPECT_EQ(ConstraintDump::targetName("a/b"), "a/b.mcn");
    EXPECT_EQ(ConstraintDump::targetName("a/b.txt"), "a/b.txt");
    QTemporaryDir dir;
    QString error;
    // A folder in the way: the save fails, naming the file, and the folder
    // stays.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.mcn"));
    // The list is empty here, which still encodes, so the failure comes from writing and not from
    // encode().
    EXPECT_FALSE(ConstraintDump::save(dir.filePath("taken.mcn"), &error));
    EXPECT_TRUE(error.startsWith(dir.filePath("taken.mcn") + ": ")) << error.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath("taken.mcn")).isDir());
    EXPECT_EQ(ConstraintDump::load(dir.filePath("missing.mcn"), &error), -1);
}

TEST_F(ConstraintDumpTest, AFullDiskKeepsTheEarlierDump)
{
    FullDisk disk;
    // The test needs a small disk that it can fill; where none can be mounted it is skipped with
    // the reason.
    if (!disk.mounted())
        GTEST_SKIP() << qPrintable(disk.reason());
    makeList();
    const QString path = disk.path(QStringLiteral("dump.mcn"));
    QString error;
    ASSERT_TRUE(ConstraintDump::save(path, &error)) << error.toStdString();
    // Filled only after the first save, which has to succeed to leave an earlier dump to protect.
    ASSERT_TRUE(disk.fill());
    new DistanceCons(ConsPoint::global(0, 0, false), ConsPoint::global(0, 5, false), ConsValue::global(5, true),
                     Constraint::Y, nullptr);
    EXPECT_FALSE(ConstraintDump::save(path, &error));
    // The full text is compared: the path, a colon and the system's own reason.
    EXPECT_EQ(error, path + QStringLiteral(": No space left on device"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(toHex(f.readAll()), toHex(fixture())) << "the earlier dump stays whole";
    // The failed save must also remove its temporary file, so only the dump remains.
    EXPECT_EQ(disk.names(), QStringList{"dump.mcn"});
}

} // namespace
