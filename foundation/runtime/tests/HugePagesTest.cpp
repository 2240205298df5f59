/*
 * Checks when a process should restart itself with the glibc huge-page tunable, and that such a
 * restart really works. The decision is tested as a pure function of the kernel's mode text and
 * the current tunables. The restart is tested by running a probe program, whose key=value output
 * probe() turns into a Probed for comparison.
 */
#include "foundation/runtime/FreeMemory.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

TEST(HugePages, TunableIsAddedOnlyWhereTheSystemGivesThemOnRequest)
{
    // Brackets in `mode` mark the active setting. Null `tunables` stands for an unset variable; an
    // empty `expected` means no restart, otherwise it is the whole new value, with earlier entries
    // kept in front.
    struct Case
    {
        const char* mode;
        const char* tunables;
        std::string expected;
    } cases[] = {
        {"always madvise [never]\n", nullptr, ""},
        {"[always] madvise never\n", nullptr, ""},
        {"always [madvise] never\n", nullptr, "glibc.malloc.hugetlb=1"},
        {"always [madvise] never\n", "", "glibc.malloc.hugetlb=1"},
        {"always [madvise] never\n", "glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        // The user's own choice holds, whichever it is.
        {"always [madvise] never\n", "glibc.malloc.hugetlb=0", ""},
        {"always [madvise] never\n", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", ""},
        // No settings file (another system): no new start.
        {"", nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hugePageTunables(c.mode, c.tunables), c.expected) << c.mode << " / " << (c.tunables ? c.tunables : "-");
}

// The -1 defaults show that the probe printed no such line, as distinct from a reported 0.
struct Probed
{
    QStringList args;
    QString tunables;
    long hugeKib = -1;
    int eligible = -1;
    QString name;
};

Probed probe(const QStringList& args, const QString& tunables = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed first so that a value inherited from the test's own environment cannot decide the
    // result. A null `tunables` leaves the variable unset, while an empty one would set it to
    // nothing.
    env.remove(QStringLiteral("GLIBC_TUNABLES"));
    if (!tunables.isNull())
        env.insert(QStringLiteral("GLIBC_TUNABLES"), tunables);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HUGEPAGES_PROBE_PATH), args);
    Probed out;
    // Allows two minutes. ADD_FAILURE is used because the ASSERT macros cannot return from a
    // function with a result.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "the probe did not run: " << p.readAllStandardError().toStdString();
        return out;
    }
    // Each mid() skips exactly its prefix, for instance 4 characters for "arg=". Arguments come
    // one per line, in order, so a test argument must not contain a line break.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("arg=")))
            out.args << line.mid(4);
        else if (line.startsWith(QLatin1String("tunables=")))
            out.tunables = line.mid(9);
        else if (line.startsWith(QLatin1String("huge_kib=")))
            out.hugeKib = line.mid(9).toLong();
        else if (line.startsWith(QLatin1String("eligible=")))
            out.eligible = line.mid(9).toInt();
        else if (line.startsWith(QLatin1String("name=")))
            out.name = line.mid(5);
    }
    return out;
}

// The process started again keeps its arguments and its name (process lists
// and the link's socket owner show it); its large blocks ask for huge pages,
// which without the tunable they do not. (Whether they got them depends on
// the machine's free memory: logged, not checked.)
TEST(HugePages, TheProcessStartsAgainWithItsArgumentsAndItsLargeBlocksAskForHugePages)
{
    // A space, leading dashes and a non-ASCII letter would each show up a restart that splits,
    // interprets or re-encodes arguments.
    const QStringList args{QStringLiteral("two words"), QStringLiteral("--x=1"), QString::fromUtf8("fl\xc3\xbc")};
    QFile modeFile(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    const QByteArray mode = modeFile.open(QIODevice::ReadOnly) ? modeFile.readAll() : QByteArray();
    const Probed started = probe(args);
    EXPECT_EQ(started.args, args);
    EXPECT_EQ(started.name, QStringLiteral("hugepages_probe"));
    // An unreadable mode file gives an empty text and also ends here, after checking that no
    // tunable was added.
    if (!mode.contains("[madvise]")) {
        EXPECT_EQ(started.tunables, QString());
        GTEST_SKIP() << "this system gives huge pages " << (mode.isEmpty() ? "not at all" : mode.trimmed().constData());
    }
    EXPECT_EQ(started.tunables, QStringLiteral("glibc.malloc.hugetlb=1"));
    EXPECT_EQ(started.eligible, 1);
    std::printf("huge pages in use: %ld KiB\n", started.hugeKib);

    // With the user's own 0 in place the value must survive unchanged, and the large blocks must
    // neither ask for huge pages nor get them.
    const Probed declined = probe(args, QStringLiteral("glibc.malloc.hugetlb=0"));
    EXPECT_EQ(declined.args, args);
    EXPECT_EQ(declined.tunables, QStringLiteral("glibc.malloc.hugetlb=0"));
    EXPECT_EQ(declined.eligible, 0);
    EXPECT_EQ(declined.hugeKib, 0);
}

} // namespace
