// Mounting with recovery, pending trace files and their sending.
#include "machine/card/TraceFileHeader.h"
#include "machine/card/tests/FirmwareImages.h"
#include "machine/card/WebCode.h"
#include "foundation/settings/Version.h"
#include "machineroads/upload/TraceSender.h"
#include "machineroads/upload/tests/RoadFixture.h"
#include "machineroads/upload/tests/StubServer.h"
#include "tests/common/Wait.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Exercises the card roads against an emulated card: mounting with recovery, offering and deleting
// trace files, posting a trace over HTTP, and comparing firmware. A test typically formats a card,
// mounts it, fills it through the flash calls, runs one road function and then compares what is
// left with what was expected. ScriptedUser supplies the answers and logs each question, so the
// log shows both which questions came and in what order. The mounted card is state shared by all
// flash calls, so the card is unmounted before its scope ends.
int putTyped(const char* name, const QByteArray& data, char type)
{
    file_info info = makeInfo(name, type);
    file_handle fh;
    int rc = flash_create(&info, &fh);
    // Empty data skips the write, so the file is created and closed with no content.
    if (rc == 0 && !data.isEmpty())
        rc = flash_write(&fh, data.constData(), int(data.size()));
    return rc != 0 ? rc : flash_close(&fh);
}

// A trace: a 176-byte header with description, project, version and
// serial, then some recorded bytes.
QByteArray trace(const char* description)
{
    QByteArray t(176, '\0');
    // No terminator is copied: the zero fill ends the text. The description has bytes 2 to 65; a
    // longer one would be overwritten by the project at 66.
    std::memcpy(t.data() + 2, description, std::strlen(description));
    std::memcpy(t.data() + 66, "proj", 4);
    std::memcpy(t.data() + 98, "3.102.00042", 11);
    // The CR and LF inside the serial are there for the sender to fold; each becomes one space in
    // the body.
    std::memcpy(t.data() + 130, "SN\r\n77", 6);
    // The value wraps modulo 256. As 13 is odd, 256 different bytes pass before the pattern
    // repeats.
    for (int i = 0; i < 300; ++i)
        t.append(char(i * 13));
    return t;
}

} // namespace

TEST(CardMount, RetryFormatAndCancel)
{
    {
        // No programmer: retry, then cancel.
        EmulatedCardScope scope(1 << 20, 4 << 10);
        FLS_setTransportFactory([] { return std::unique_ptr<HidTransport>(); });
        ScriptedUser user;
        // Answers are taken from the front: the first failure is retried and the second cancelled,
        // which gives the two log entries.
        user.mountAnswers = {CardQuestions::MountRetry, CardQuestions::MountCancel};
        // Set beforehand so that the later check proves mountCard hid the progress; the default of
        // false would pass by itself.
        user.progressVisible = true;
        EXPECT_FALSE(mountCard(user));
        EXPECT_EQ(user.log, QStringList({"mount: no device", "mount: no device"}));
        EXPECT_FALSE(user.progressVisible);
    }
    {
        // A free block-table entry that carries a sequence number (what a
        // worn cell leaves) is passed over as a dead one: the card mounts
        // without a question and its file reads.
        EmulatedCardScope scope(1 << 20, 4 << 10);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_EQ(putFile("p", pattern(100)), 0);
        // The write position is read while the card is mounted, because the byte is changed only
        // after unmounting, for the next mount to find.
        const FlashGeometry g = flash_geometry();
        flash_unmount();
        // Sector start, plus 128 to the block table, plus 6 bytes per entry, plus 4 into the
        // entry. With write sector 1 and block 3 this would be 4096 + 128 + 18 + 4 = 4246.
        scope.card->bytes()[size_t(g.writesec * (4 << 10) + 128 + 6 * g.writeblk + 4)] = 1;
        ScriptedUser user;
        // This answer must stay unused: a question would show in the log, and formatting would
        // lose the file read back below.
        user.mountAnswers = {CardQuestions::MountFormat};
        user.progressVisible = true;
        ASSERT_TRUE(mountCard(user));
        EXPECT_TRUE(user.log.isEmpty());
        EXPECT_TRUE(user.progressVisible);
        EXPECT_TRUE(flash_mounted());
        std::vector<char> back;
        ASSERT_EQ(getFile(findFile("p"), back), 0);
        EXPECT_EQ(back, pattern(100));
        flash_unmount();
    }
}

TEST(PendingTraces, DeleteAllAskOnceSendDeletesEachSent)
{
    struct Case
    {
        const char* what;
        CardQuestions::TraceAnswer answer;
        bool sendSecond;
        QStringList log;
        // The names expected afterwards, in sorted order. The project file "p" is in each list,
        // since only trace files may be deleted.
        std::vector<std::string> left;
    } cases[] = {
        {"ignore", CardQuestions::TracesIgnore, true, {"traces found"}, {"p", "t1", "t2"}},
        {"delete all", CardQuestions::TracesDeleteAll, true, {"traces found"}, {"p"}},
        {"send both", CardQuestions::TracesSend, true, {"traces found", "trace list", "send t1", "send t2"}, {"p"}},
        {"second send cancelled", CardQuestions::TracesSend, false,
         {"traces found", "trace list", "send t1", "send t2"}, {"p", "t2"}},
    };
    for (const Case& c : cases) {
        FormattedCard card;
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_EQ(putTyped("p", "abc", FLASH_TYPE_PROJECT), 0);
        ASSERT_EQ(putTyped("t1", trace("one"), FLASH_TYPE_TRACE), 0);
        ASSERT_EQ(putTyped("t2", trace("two"), FLASH_TYPE_TRACE), 0);
        ScriptedUser user;
        user.traceAnswer = c.answer;
        // Returning false for t2 plays a cancelled send: t1 is already gone by then, and t2 must
        // stay on the card.
        user.send = [&](int, const file_info& info) { return c.sendSecond || std::string(info.name) != "t2"; };
        checkForTraceFiles(user);
        EXPECT_EQ(user.log, c.log) << c.what;
        auto left = listFiles();
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left) << c.what;
        flash_unmount();
    }
}

TEST(TraceSender, PostsTheBodyAndReportsTheServersAnswer)
{
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    // The line break tries to start a second DESC line. The sender's description keeps it as
    // stored, while the posted body must fold it into a space.
    const QByteArray t = trace("Bit broke\nDESC=forged");
    ASSERT_EQ(putTyped("t1", t, FLASH_TYPE_TRACE), 0);
    const int address = findFile("t1");
    StubServer server;
    for (int status : {200, 404}) {
        server.status = status;
        TraceSender sender;
        sender.setUrl(QUrl(server.url()));
        sender.setFile(address);
        // The outer blanks are trimmed and the CR LF becomes two spaces, giving "line one  line
        // two".
        sender.setNotes("  line one\r\nline two  ");
        sender.start();
        ASSERT_TRUE(testutil::waitFor([&] { return sender.finished(); })) << status;
        // An HTTP status other than success is passed on unchanged as the error, here 404.
        EXPECT_EQ(sender.error(), status == 200 ? 0 : 404);
        EXPECT_EQ(sender.sent(), status == 200);
        EXPECT_EQ(sender.description(), "Bit broke\nDESC=forged");
    }
    ASSERT_EQ(server.bodies.size(), 2);
    EXPECT_EQ(server.paths.value(0), "/cgi-bin/macherror.cgi");
    // The body: the WebCode text of the compressed trace in 72-character
    // lines, then the identifying lines with every line break folded.
    const QByteArray body = server.bodies[0];
    const qsizetype dash = body.indexOf("--\n");
    ASSERT_GT(dash, 0);
    const QByteArray text = body.left(dash);
    for (const QByteArray& line : text.split('\n'))
        EXPECT_LE(line.size(), 72);
    // qUncompress expects a four-byte length ahead of the zlib data, so the decoded text must
    // carry that prefix too.
    EXPECT_EQ(qUncompress(WebCode::decode(text)), t);
    EXPECT_EQ(body.mid(dash), QByteArray("--\nSN=SN  77\nFW=3.102.00042\nDESC=Bit broke DESC=forged\nGUI=")
                                  + QByteArray::number(Version::s_majorRevision) + "."
                                  + QString("%1").arg(Version::s_minorRevision, 3, 10, QChar('0')).toLatin1()
                                  + "\nNOTE=line one  line two\n");
    flash_unmount();
}

TEST(TraceSender, TransferFailuresAndShortTraces)
{
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    // Four bytes cannot hold the 176-byte header, so the trace is still sent, but with "Unknown"
    // and "None" for its fields.
    ASSERT_EQ(putTyped("short", "tiny", FLASH_TYPE_TRACE), 0);
    StubServer server;
    TraceSender sender;
    sender.setUrl(QUrl(server.url()));
    sender.setFile(findFile("short"));
    sender.start();
    ASSERT_TRUE(testutil::waitFor([&] { return sender.finished(); }));
    EXPECT_EQ(sender.error(), 0);
    ASSERT_EQ(server.bodies.size(), 1);
    EXPECT_TRUE(server.bodies[0].contains("--\nSN=Unknown\nFW=Unknown\nDESC=None\nGUI="));
    // No notes were set, and then the NOTE line is left out altogether.
    EXPECT_FALSE(server.bodies[0].contains("NOTE="));

    // Nobody listens on the port any more: connection refused.
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Its number has to be read before close(), since a
    // server that is not listening reports 0.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    TraceSender refused;
    refused.setUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)));
    refused.setFile(findFile("short"));
    refused.start();
    ASSERT_TRUE(testutil::waitFor([&] { return refused.finished(); }));
    // The code lies outside the HTTP status range, so it cannot be confused with a server's
    // answer.
    EXPECT_EQ(refused.error(), 903);
    flash_unmount();
}

TEST(FirmwareCheck, BurnsWhenTheCardHasNoneOffersWhenNewerElseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("control.duz");
    // The first word packs the version: 0x0366 is 3 and 0x66 = 102, so build 200 reads
    // 3.102.00200. The file is closed when the lambda returns, before anything reads it.
    auto writeDefault = [&](std::uint16_t build) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(duzFile(makeImage(60000, 0x0366, build)));
    };
    auto burnCard = [](std::uint16_t w1, std::uint16_t w2) {
        const auto img = makeImage(60000, w1, w2);
        ASSERT_EQ(firmware_burn(img.data(), int(img.size())), 0);
    };
    struct Case
    {
        const char* what;
        std::function<void()> card;
        QStringList log;
    } cases[] = {
        {"a new card: burned without a question", [] {}, {"burn control.duz"}},
        {"an older image: offered", [&] { burnCard(0x0366, 100); }, {"offer 3.102.00100 -> 3.102.00200"}},
        {"the same version: nothing", [&] { burnCard(0x0366, 200); }, {}},
        {"a newer image: nothing", [&] { burnCard(0x0366, 300); }, {}},
        {"a short version form compares as such", [&] { burnCard(3, 101); }, {"offer 3.101.00000 -> 3.102.00200"}},
    };
    writeDefault(200);
    for (const Case& c : cases) {
        FormattedCard card;
        ASSERT_EQ(flash_mount(), 0);
        // Runs after the mount because burning writes to the mounted card.
        c.card();
        ScriptedUser user;
        // ScriptedUser declines offers by default, so an offered update logs no burn after it.
        checkFirmware(user, path);
        EXPECT_EQ(user.log, c.log) << c.what;
        EXPECT_TRUE(user.progressVisible) << c.what;
        flash_unmount();
    }
    // No default installed: nothing.
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    ScriptedUser user;
    // The card is new and would be burned without a question if the file existed, so the empty log
    // comes from the missing default.
    checkFirmware(user, dir.filePath("missing.duz"));
    EXPECT_TRUE(user.log.isEmpty());
    flash_unmount();
}
