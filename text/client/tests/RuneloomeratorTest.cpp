// The font client against the test helper: exchanges byte for byte, the
// assembled outline, aborts, and every way a helper can fail.
#include "relief/pattern/GlyphGenerator.h"
#include "relief/pattern/Pattern.h"
#include "tests/common/Fixture.h"
#include "tests/common/StreamTestUtil.h"
#include "text/client/HelperProcess.h"
#include "text/client/tests/ClientTestUtil.h"
#include "text/client/tests/OutlineText.h"

#include <QDir>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <csignal>
#include <thread>

using namespace clienttest;

namespace {

class FontClient : public ClientFixture
{
};

// The x of a result's last line-end marker: 10 per character of the last
// line with the test helper's glyphs.
double lastLineEnd(const SplineData& s)
{
    double x = -1;
    for (VSplineBase* seg : *s.splines())
        if (SplineData::asMarkerSpline(seg))
            x = seg->start.x;
    return x;
}

} // namespace

TEST_F(FontClient, AsynchronousJobGivesOneEventWithTheOutline)
{
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    ASSERT_TRUE(c->helperAvailable()) << c->lastError().toStdString();
    Receiver r(c);
    job(c, &r, QStringLiteral("AB"));
    ASSERT_TRUE(waitUntil([&] { return r.results > 0; }));
    settle(100);
    EXPECT_EQ(r.results, 1);
    EXPECT_EQ(r.errors, 0);
    ASSERT_TRUE(r.taken);
    // The test helper's two open squares, closed, spaced and marked.
    const QStringList expected{
        "M 0,0",       "L 0,0 8,0",   "L 8,0 8,8", "L 8,8 0,8",   "S", "L 0,8 0,0",
        "L 10,0 18,0", "L 18,0 18,8", "M 20,0",    "L 18,8 10,8", "S", "L 10,8 10,0"};
    EXPECT_EQ(outlinetext::describe(*r.taken), expected);
    EXPECT_EQ(c->fontSplines(), nullptr); // taken
    Runeloomerator::unlockInstance();
}

TEST_F(FontClient, TheExchangeByteForByteWithEscapedPayloads)
{
    // "GEOLOGY" holds the end marker, the second line an abort token: both
    // go escaped and come back whole (the helper's line ends are at 10 per
    // character of what it decoded).
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    Receiver r(c);
    c->genFontGlyphs(&r, QStringLiteral("GEOLOGY\n\nQEL_ABORT x"), {{1, 0}, {2, 3}},
                     QStringLiteral("DejaVu Sans"), 40, 75, QString(), true, true, 49, -30);
    ASSERT_TRUE(waitUntil([&] { return r.results > 0; })) << c->lastError().toStdString();
    ASSERT_TRUE(r.taken);
    EXPECT_EQ(outlinetext::count(*r.taken, QStringLiteral("M ")), 4);
    EXPECT_EQ(lastLineEnd(*r.taken), 110);
    EXPECT_TRUE(outlinetext::describe(*r.taken).contains(QStringLiteral("M 70,0")));
    EXPECT_EQ(outlinetext::count(*r.taken, QStringLiteral("S")), 18);
    EXPECT_TRUE(fixture::sameBytes(
        fixture::read(QStringLiteral("runeloom"), QStringLiteral("client-job-commands.txt")), commands()));
    Runeloomerator::unlockInstance();
}

TEST_F(FontClient, TwoRapidJobsGiveOneEventWithTheNewestText)
{
    qputenv("FAKE_RUNELOOM_MODE", "slow");
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    Receiver r(c);
    job(c, &r, QStringLiteral("first"));
    job(c, &r, QStringLiteral("second!")); // aborts the first through the handshake
    ASSERT_TRUE(waitUntil([&] { return r.results > 0; })) << c->lastError().toStdString();
    settle(600);
    EXPECT_EQ(r.results, 1);
    EXPECT_EQ(r.errors, 0);
    ASSERT_TRUE(r.taken);
    EXPECT_EQ(lastLineEnd(*r.taken), 70);
    const QByteArray sent = commands();
    EXPECT_EQ(sent.count("QEL_ABORTEOL\n"), 1);
    EXPECT_EQ(sent.count("QEL_RESTARTEOL\n"), 1);
    EXPECT_EQ(sent.count("queryFont"), 1); // the font did not change
    Runeloomerator::unlockInstance();
}

TEST_F(FontClient, SynchronousJobsAndTextsWithoutGlyphs)
{
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    std::unique_ptr<SplineData> s(c->genFontGlyphs(QStringLiteral("AB"), {}, QStringLiteral("DejaVu Sans"), 20, 50,
                                                   QString(), false, false, 48, 0));
    ASSERT_TRUE(s);
    EXPECT_EQ(outlinetext::count(*s, QStringLiteral("L ")), 8);
    const QByteArray before = commands();
    // No job for an empty text: nothing is written, nothing comes back.
    EXPECT_EQ(c->genFontGlyphs(QString(), {}, QStringLiteral("DejaVu Sans"), 20, 50, QString(), false, false, 48, 0),
              nullptr);
    EXPECT_EQ(commands(), before);
    // Blanks only give markers and nothing drawn: no result.
    Receiver r(c);
    c->genFontGlyphs(&r, QStringLiteral("\n"), {}, QStringLiteral("DejaVu Sans"), 20, 50, QString(), false, false,
                     48, 0);
    c->stop();
    settle(100);
    EXPECT_EQ(r.results, 0);
    // The same family and style are not asked about again.
    EXPECT_EQ(commands().count("queryFont"), 1);
    Runeloomerator::unlockInstance();
}

TEST_F(FontClient, OldTextPatternsSendTheirAlignmentAsTheHelpersCode)
{
    // Text patterns keep the toolkit's flags; the helper right-aligns any
    // code but 48 and 50, so the flags must not reach it as they stand.
    Runeloomerator::installGlyphGenerator();
    const struct
    {
        int flags;
        QByteArray sent;
    } cases[] = {{1, "QEL_CMD_PREFIX alignment 48EOL\n"},
                 {2, "QEL_CMD_PREFIX alignment 49EOL\n"},
                 {68, "QEL_CMD_PREFIX alignment 50EOL\n"},
                 {4, "QEL_CMD_PREFIX alignment 48EOL\n"}};
    for (const auto& c : cases) {
        const QByteArray bytes = testutil::written([&](Fio& f) {
            const Pattern p(QStringLiteral("words"), QStringLiteral("Hi\nthere"), nullptr, {},
                            QFont(QStringLiteral("DejaVu Sans"), 24), c.flags, 0, Pattern::Vector, true);
            ASSERT_TRUE(p.save(&f, nullptr, 7));
        });
        testutil::Reader in(bytes);
        const Pattern p = Pattern::load(&in.f);
        ASSERT_NE(p.data, nullptr) << in.f.errorText().toStdString();
        ASSERT_NE(p.data->splines, nullptr) << c.flags;
        EXPECT_EQ(p.data->alignment, c.flags); // the pattern keeps its own
        const QByteArray sent = commands();
        EXPECT_EQ(sent.mid(sent.lastIndexOf("QEL_CMD_PREFIX alignment")).left(c.sent.size()), c.sent)
            << c.flags;
    }
    GlyphGenerator::install(nullptr);
}

TEST_F(FontClient, StyleWordsInTheFamilyBecomeStyleAndWeight)
{
    qputenv("FAKE_RUNELOOM_FAMILY", "DejaVu Sans");
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    Receiver r(c);
    job(c, &r, QStringLiteral("A"), QStringLiteral("Arial Bold Italic"));
    ASSERT_TRUE(waitUntil([&] { return r.results == 1; }));
    QByteArray sent = commands();
    EXPECT_TRUE(sent.contains("QEL_CMD_PREFIX family Arial  EOL\n")) << sent.constData();
    EXPECT_TRUE(sent.contains("QEL_CMD_PREFIX fontStyle ItalicEOL\n"));
    EXPECT_TRUE(sent.contains("QEL_CMD_PREFIX fontWeight 75EOL\n"));
    // The next job of that family keeps what was resolved, without asking.
    job(c, &r, QStringLiteral("B"), QStringLiteral("Arial Bold Italic"), 50);
    ASSERT_TRUE(waitUntil([&] { return r.results == 2; }));
    sent = commands();
    EXPECT_EQ(sent.count("queryFont"), 1);
    EXPECT_EQ(sent.count("QEL_CMD_PREFIX fontWeight 75EOL\n"), 2);
    Runeloomerator::unlockInstance();
}

TEST_F(FontClient, AVersionMismatchIsReportedAndNothingEnds)
{
    qputenv("FAKE_RUNELOOM_MODE", "version");
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    EXPECT_FALSE(c->helperAvailable());
    EXPECT_EQ(c->lastError(), QStringLiteral("Runeloom version mismatch: got 0.0.1, s.b. 3.102.12440"));
    ASSERT_EQ(boxes.captions, QStringList{QStringLiteral("Version Mismatch")});
    EXPECT_EQ(boxes.texts[0], QStringLiteral("Error: Font Generator version does not match Vedaravi version\n"
                                             " Got: 0.0.1 s.b. 3.102.12440\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("runeloom.pid"))));
    // Jobs report the helper unavailable at once, and it is not retried.
    Receiver r(c);
    job(c, &r, QStringLiteral("AB"));
    ASSERT_TRUE(waitUntil([&] { return r.errors > 0; }));
    EXPECT_EQ(r.errorText, QStringLiteral("The font helper is unavailable: Runeloom version mismatch: got 0.0.1, "
                                          "s.b. 3.102.12440"));
    EXPECT_EQ(r.results, 0);
    EXPECT_EQ(c->genFontGlyphs(QStringLiteral("AB"), {}, QStringLiteral("DejaVu Sans"), 20, 50, QString(), false,
                               false, 48, 0),
              nullptr);
    EXPECT_EQ(boxes.captions.size(), 1);
    Runeloomerator::unlockInstance();
}

TEST_F(FontClient, AHelperThatDoesNotStartIsReportedWithinTheLimit)
{
    const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder"));
    const struct
    {
        const char* mode;
        QString program;
        QString folder;
        int startMs; // the limit on the version line
        QString error;
    } cases[] = {
        {"exit", QStringLiteral(FAKE_RUNELOOM_PATH), dir.path(), 20000,
         QStringLiteral("Error starting RuneloomProc. (exit code 3)")},
        {"silent", QStringLiteral(FAKE_RUNELOOM_PATH), dir.path(), 700,
         QStringLiteral("Error starting RuneloomProc. (no version line within 700 ms)")},
        {"", dir.filePath(QStringLiteral("no-such-helper")), dir.path(), 700,
         QStringLiteral("Error starting RuneloomProc. (")},
        {"", QStringLiteral(FAKE_RUNELOOM_PATH), missingFolder, 700,
         QStringLiteral("Open failed on ") + missingFolder + QStringLiteral("/guitoruneloom.txt")},
    };
    for (const auto& c : cases) {
        Runeloomerator::kill();
        qputenv("FAKE_RUNELOOM_MODE", c.mode);
        Runeloomerator::Config config;
        config.program = c.program;
        config.folder = c.folder;
        config.limits = {c.startMs, testutil::patience, testutil::patience};
        Runeloomerator::setConfig(config);
        // The error says which limit or fault ended the start.
        Runeloomerator* client = Runeloomerator::getAndLockInstance();
        EXPECT_FALSE(client->helperAvailable()) << c.mode;
        EXPECT_TRUE(client->lastError().startsWith(c.error)) << client->lastError().toStdString();
        Receiver r(client);
        job(client, &r, QStringLiteral("A"));
        EXPECT_TRUE(waitUntil([&] { return r.errors > 0; })) << c.mode;
        // The user is told why, as the log has it.
        EXPECT_TRUE(r.errorText.startsWith(QStringLiteral("The font helper is unavailable: ") + c.error))
            << r.errorText.toStdString();
        Runeloomerator::unlockInstance();
    }
    EXPECT_TRUE(boxes.captions.isEmpty());
}

TEST_F(FontClient, AHelperThatDiesIsReportedAndStartedAfresh)
{
    qputenv("FAKE_RUNELOOM_MODE", "die");
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    const qint64 first = c->helperPid();
    Receiver r(c);
    job(c, &r, QStringLiteral("dying"));
    ASSERT_TRUE(waitUntil([&] { return r.errors > 0; }));
    EXPECT_EQ(r.errorText, QStringLiteral("The font helper stopped (the font helper died); it is started afresh "
                                          "for the next change"));
    EXPECT_EQ(c->lastError(), QStringLiteral("Glyph job: the font helper died"));
    EXPECT_EQ(r.results, 0);
    // The next job starts a new helper.
    qputenv("FAKE_RUNELOOM_MODE", "");
    job(c, &r, QStringLiteral("alive"));
    ASSERT_TRUE(waitUntil([&] { return r.results > 0; })) << c->lastError().toStdString();
    EXPECT_NE(c->helperPid(), first);
    EXPECT_FALSE(processRuns(first));
    Runeloomerator::unlockInstance();
}

TEST_F(FontClient, AHelperThatHangsIsStoppedAtTheLimit)
{
    configure(QStringLiteral(FAKE_RUNELOOM_PATH), testutil::patience, 600, 600);
    qputenv("FAKE_RUNELOOM_MODE", "hang");
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    const qint64 pid = c->helperPid();
    Receiver r(c);
    QElapsedTimer t;
    t.start();
    job(c, &r, QStringLiteral("A"));
    ASSERT_TRUE(waitUntil([&] { return r.errors > 0; }));
    // Not before the limit (a lower bound: a busy machine only makes it
    // later); the error names the limit that stopped it.
    EXPECT_GE(t.elapsed(), 550);
    EXPECT_EQ(c->lastError(), QStringLiteral("Glyph job: no answer from the font helper within 600 ms"));
    EXPECT_FALSE(processRuns(pid));
    Runeloomerator::unlockInstance();
}

TEST_F(FontClient, RepliesThatCannotBeReadDropTheJob)
{
    const struct
    {
        const char* mode;
        const char* error;
        bool sameHelper; // resynchronised through an abort
        const char* told; // what the user is told
    } cases[] = {
        {"badcode", "Glyph job dropped: Undefined Glyph Type! (47)", true,
         "The font helper sent outlines that cannot be read (Undefined Glyph Type! (47))"},
        {"fivepoints", "Glyph job dropped:  MainForm::genFontGlyphs - Too many Control Points!", true,
         "The font helper sent outlines that cannot be read ( MainForm::genFontGlyphs - Too many Control Points!)"},
        {"overflow", "Glyph job: an unreadable reply from the font helper", false,
         "The font helper stopped (an unreadable reply from the font helper); it is started afresh for the next "
         "change"},
    };
    for (const auto& k : cases) {
        Runeloomerator::kill();
        qputenv("FAKE_RUNELOOM_MODE", k.mode);
        Runeloomerator* c = Runeloomerator::getAndLockInstance();
        const qint64 pid = c->helperPid();
        Receiver r(c);
        job(c, &r, QStringLiteral("AB"));
        ASSERT_TRUE(waitUntil([&] { return r.errors > 0; })) << k.mode;
        c->stop();
        EXPECT_EQ(c->lastError(), QLatin1String(k.error)) << k.mode;
        EXPECT_EQ(r.errorText, QLatin1String(k.told)) << k.mode;
        EXPECT_EQ(r.results, 0) << k.mode;
        EXPECT_EQ(processRuns(pid), k.sameHelper) << k.mode;
        if (k.sameHelper) {
            // In step again: a font query on the same helper works.
            EXPECT_TRUE(commands().endsWith("QEL_RESTARTEOL\n")) << k.mode;
            c->genFontGlyphs(&r, QStringLiteral("B"), {}, QStringLiteral("Other"), 20, 50, QString(), false, false,
                             48, 0);
            c->stop();
            EXPECT_TRUE(commands().contains("QEL_CMD_PREFIX family OtherEOL")) << k.mode;
            EXPECT_EQ(c->helperPid(), pid) << k.mode;
        }
        Runeloomerator::unlockInstance();
    }
}

TEST_F(FontClient, ATextOfTooManySegmentsIsDroppedAndSaysSo)
{
    // Two letters of the test helper make twelve segments with their line
    // markers and spacers, one letter seven; the client here takes seven.
    Runeloomerator::Config config = Runeloomerator::config();
    config.limits.segments = 7;
    Runeloomerator::setConfig(config);
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    Receiver r(c);
    job(c, &r, QStringLiteral("AB"));
    ASSERT_TRUE(waitUntil([&] { return r.errors > 0; }));
    c->stop();
    EXPECT_EQ(r.results, 0);
    EXPECT_EQ(c->lastError(), QStringLiteral("Glyph job dropped: Too many outline segments"));
    EXPECT_EQ(r.errorText, QStringLiteral("The text has too many outline segments to carve: use fewer letters or a "
                                          "smaller size"));
    // One letter fits.
    job(c, &r, QStringLiteral("A"));
    ASSERT_TRUE(waitUntil([&] { return r.results > 0; })) << c->lastError().toStdString();
    Runeloomerator::unlockInstance();
}

TEST_F(FontClient, MadeOnceAndLockedByOneUserAtATime)
{
    std::atomic<Runeloomerator*> seen[6] = {};
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back([&s] {
            s = Runeloomerator::getAndLockInstance();
            Runeloomerator::unlockInstance();
        });
    for (auto& t : threads)
        t.join();
    for (auto& s : seen)
        EXPECT_EQ(s.load(), seen[0].load());
    // While one user holds it, another can only try, and gives up in time.
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    Runeloomerator* other = nullptr;
    std::thread t([&] { other = Runeloomerator::tryLockInstance(50); });
    t.join();
    EXPECT_EQ(other, nullptr);
    Runeloomerator::unlockInstance();
    EXPECT_EQ(Runeloomerator::tryLockInstance(0), c);
    Runeloomerator::unlockInstance();
}

TEST_F(FontClient, KillStopsTheHelperAndAStaleOneFromAnEarlierRun)
{
    Runeloomerator* c = Runeloomerator::getAndLockInstance();
    const qint64 pid = c->helperPid();
    Runeloomerator::unlockInstance();
    ASSERT_TRUE(processRuns(pid));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("runeloom.pid"))));
    Runeloomerator::kill();
    EXPECT_FALSE(processRuns(pid));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("runeloom.pid"))));

    // A helper left by an earlier run: stopped only when it is that helper.
    const QString cmd = dir.filePath(QStringLiteral("guitoruneloom.txt"));
    const QString pidFile = dir.filePath(QStringLiteral("runeloom.pid"));
    QFile(cmd).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("elsewhere.txt"))).open(QIODevice::WriteOnly);
    HelperProcess stale, other;
    QString why;
    ASSERT_TRUE(stale.start(QStringLiteral(FAKE_RUNELOOM_PATH), {cmd, dir.filePath(QStringLiteral("r.txt"))}, false, &why));
    ASSERT_TRUE(other.start(QStringLiteral(FAKE_RUNELOOM_PATH),
                            {dir.filePath(QStringLiteral("elsewhere.txt")), dir.filePath(QStringLiteral("r2.txt"))}, false,
                            &why));
    // Both helpers run the helper program on their files (the fork comes
    // back before the exec).
    const auto runsOn = [](qint64 pid, const QString& file) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        return cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(QFile::encodeName(file));
    };
    ASSERT_TRUE(waitUntil([&] {
        return runsOn(stale.pid(), cmd) && runsOn(other.pid(), dir.filePath(QStringLiteral("elsewhere.txt")));
    }));
    // Another instance's helper (other exchange files) is left alone ...
    ASSERT_TRUE(StaleHelper::remember(pidFile, other.pid()));
    Runeloomerator::cleanup();
    EXPECT_TRUE(other.isRunning());
    EXPECT_FALSE(QFile::exists(pidFile));
    // ... and so is a process of another program.
    ASSERT_TRUE(StaleHelper::remember(pidFile, QCoreApplication::applicationPid()));
    Runeloomerator::cleanup();
    // Ours goes.
    ASSERT_TRUE(StaleHelper::remember(pidFile, stale.pid()));
    Runeloomerator::cleanup();
    EXPECT_TRUE(waitUntil([&] { return !stale.isRunning(); }));
    EXPECT_TRUE(other.isRunning());
}

TEST_F(FontClient, AHelperStartedOnAWorkerThreadLivesAsLongAsTheProgram)
{
    // The parent starts the helper on a thread that ends at once; the helper
    // goes on serving until the parent itself ends, and then ends too.
    QFile(dir.filePath(QStringLiteral("c.txt"))).open(QIODevice::WriteOnly); // the helper reads it
    QProcess parent;
    parent.start(QStringLiteral(HELPER_PARENT_PATH),
                 {QStringLiteral(FAKE_RUNELOOM_PATH), dir.filePath(QStringLiteral("c.txt")),
                  dir.filePath(QStringLiteral("r.txt"))});
    ASSERT_TRUE(parent.waitForStarted(testutil::patience));
    ASSERT_TRUE(waitUntil([&] { return parent.canReadLine(); }));
    const qint64 helper = parent.readLine().trimmed().toLongLong();
    ASSERT_GT(helper, 0);
    settle(200);
    EXPECT_TRUE(processRuns(helper)) << "the helper ended with the thread that started it";
    parent.closeWriteChannel();
    ASSERT_TRUE(parent.waitForFinished(testutil::patience));
    EXPECT_EQ(parent.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return !processRuns(helper); })) << "the helper outlived its program";
}
