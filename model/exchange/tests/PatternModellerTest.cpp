/*
 * Runs the pattern modeller exchange end to end, with shell scripts in place of the external
 * program and temporary folders for the exchange files. A launch writes a hand-over file named by
 * a job id and starts the script; once the script has ended, the event loop takes the job back,
 * offers a result to the Library stub and removes the files. The tests therefore go through
 * waitTakenBack before checking results, or call shutdown to end jobs early.
 */
#include "model/exchange/PatternModeller.h"
#include "model/property/CarvingCommands.h"
#include "relief/pattern/Pattern.h"
#include "tests/common/FullDisk.h"
#include "tests/common/Wait.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The window's side: records what it was offered.
struct Library : CarvingCommands
{
    std::vector<Pattern> saved;
    QStringList names;
    bool accept = true;
    int rescans = 0;
    bool savePattern(const Pattern& p, const QString& name) override
    {
        // The name is recorded before accept is looked at, so a refused offer still shows in
        // names, and an empty list proves that no offer was made.
        names.append(name);
        if (accept)
            saved.push_back(p);
        return accept;
    }
    void rescanPatterns() override { ++rescans; }
};

// A modeller script: `body` runs with $1 the hand-over file and $2 the
// result file.
QString script(const QTemporaryDir& dir, const char* name, const QString& body)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    // Closing flushes the text and drops the write handle; Linux refuses to execute a file that is
    // still open for writing.
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

Pattern relief(const char* name, uint16_t level)
{
    std::vector<uint16_t> samples(12, level);
    samples[0] = 1;
    return Pattern(QString::fromLatin1(name), 4, 3, samples.data());
}

// Runs the event loop until `n` more jobs were taken back (a minute at
// most).
void waitTakenBack(PatternModeller& m, int n)
{
    // The target is fixed at the call, so the n jobs must still be counted then: one job and n of
    // 1 wait for 0, but a job already gone would give -1, which is never reached. A failed ASSERT
    // leaves only this helper, and the caller runs on.
    const int left = m.jobCount() - n;
    ASSERT_TRUE(testutil::waitFor([&] { return m.jobCount() <= left; }, 60000));
}

TEST(PatternModeller, TheFakeModellersResultLandsAsAPattern)
{
    QTemporaryDir lib, bin;
    // The modeller works in its own folder and gets the two full paths.
    const QString program = script(bin, "modeller", "[ \"$(pwd)\" = \"" + bin.path() + "\" ] || exit 3\ncp \"$1\" \"$2\"");
    // Declared before the modeller that is given its address, so it is destroyed after it.
    Library ui;
    PatternModeller m(lib.path(), &ui);
    m.setProgram(PatternModeller::findProgram(program));
    ASSERT_EQ(m.folder(), bin.path());
    Notice warning;
    ASSERT_EQ(m.launchPatternEmbossa(relief("leaf", 500), &warning), PatternModeller::Start::Started);
    EXPECT_TRUE(m.isEditing("leaf"));
    const int id = m.jobId("leaf");
    EXPECT_TRUE(QFile::exists(lib.filePath(PatternModeller::toEmbossa(id))));
    waitTakenBack(m, 1);
    ASSERT_EQ(ui.saved.size(), 1u);
    EXPECT_EQ(ui.names, QStringList{"leaf"});
    EXPECT_EQ(ui.saved[0].name, "leaf");
    ASSERT_NE(ui.saved[0].data, nullptr);
    EXPECT_EQ(ui.saved[0].data->w, 4);
    EXPECT_EQ(ui.rescans, 1);
    EXPECT_EQ(m.jobCount(), 0);
    EXPECT_TRUE(QDir(lib.path()).entryList(QDir::Files).isEmpty()) << "both exchange files removed";
}

TEST(PatternModeller, RefusalsAndIds)
{
    QTemporaryDir lib, bin;
    Library ui;
    PatternModeller m(lib.path(), &ui);
    Notice w;
    // Not installed: no message, and the id is still drawn.
    const int before = PatternModeller::getNextId();
    EXPECT_EQ(m.launchPatternEmbossa(relief("a", 9), &w), PatternModeller::Start::NotInstalled);
    // Each draw moves the counter by one: if before is 7, the refused launch took 8 and this call
    // returns 9.
    EXPECT_EQ(PatternModeller::getNextId(), before + 2);
    EXPECT_TRUE(w.title.isEmpty());

    // A stale result with the id a job will take is removed first.
    const QString program = script(bin, "slow", "read line");
    // The script blocks reading its standard input, so its jobs stay open and count towards
    // maxJobs.
    m.setProgram(program);
    // This draw uses up an id itself, so the launch gets the one after it.
    const int next = PatternModeller::getNextId() + 1;
    QFile stale(lib.filePath(PatternModeller::fromEmbossa(next)));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    ASSERT_EQ(m.launchPatternEmbossa(relief("p0", 9), &w), PatternModeller::Start::Started);
    EXPECT_EQ(m.jobId("p0"), next);
    EXPECT_FALSE(stale.exists());
    // p0 already runs, so counting from 1 brings the total to exactly maxJobs.
    for (int i = 1; i < PatternModeller::maxJobs; ++i)
        ASSERT_EQ(m.launchPatternEmbossa(relief(qPrintable(QString("p%1").arg(i)), 9), &w),
                  PatternModeller::Start::Started);
    EXPECT_EQ(m.launchPatternEmbossa(relief("p9", 9), &w), PatternModeller::Start::TooMany);
    EXPECT_EQ(w.title, "Too many instances");
    m.shutdown();
    EXPECT_EQ(m.jobCount(), 0);
    EXPECT_TRUE(QDir(lib.path()).entryList(QDir::Files).isEmpty());

    ASSERT_EQ(m.launchPatternEmbossa(relief("same", 9), &w), PatternModeller::Start::Started);
    // The name decides: the samples differ (20 against 9), yet the launch is refused.
    EXPECT_EQ(m.launchPatternEmbossa(relief("same", 20), &w), PatternModeller::Start::AlreadyOpen);
    EXPECT_EQ(w.text, "Error: The file you clicked is already being edited");
    m.shutdown();

    Pattern vector = relief("vec", 9);
    vector.detach()->renderMode = Pattern::Vector;
    EXPECT_EQ(m.launchPatternEmbossa(vector, &w), PatternModeller::Start::Refused);
    EXPECT_EQ(w.title, "Can't Edit");

    // Only an executable named by the setting runs; a plain file is no
    // program.
    QFile plain(bin.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_TRUE(PatternModeller::findProgram(plain.fileName()).isEmpty());
}

TEST(PatternModeller, AHandOverThatDoesNotFitStartsNothing)
{
    FullDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << qPrintable(disk.reason());
    QTemporaryDir bin;
    Library ui;
    PatternModeller m(disk.folder(), &ui);
    // The script lives in bin, away from the disk that is filled below, so the hand-over file is
    // what runs out of room.
    m.setProgram(script(bin, "modeller", "cp \"$1\" \"$2\""));
    ASSERT_TRUE(disk.fill());
    Notice w;
    EXPECT_EQ(m.launchPatternEmbossa(relief("full", 9), &w), PatternModeller::Start::CannotWrite);
    EXPECT_EQ(m.jobCount(), 0);
    EXPECT_EQ(disk.names(), QStringList()) << "no empty hand-over file, no temporary";
}

TEST(PatternModeller, AModellerThatWritesNothingSavesNothing)
{
    QTemporaryDir lib, bin;
    Library ui;
    PatternModeller m(lib.path(), &ui);
    // The shell kills itself, $$ being its own process id, so it ends without writing a result.
    m.setProgram(script(bin, "crash", "kill -9 $$"));
    Notice w;
    ASSERT_EQ(m.launchPatternEmbossa(relief("gone", 9), &w), PatternModeller::Start::Started);
    waitTakenBack(m, 1);
    EXPECT_TRUE(ui.names.isEmpty());
    EXPECT_TRUE(QDir(lib.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
