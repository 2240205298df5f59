#include "shell/core/link/IpcProtocol.h"
#include "shell/core/link/QuitHandler.h"

#include "tests/common/Fixture.h"
#include "tests/common/TestUtil.h"
#include <QSet>
#include <gtest/gtest.h>

TEST(IpcProtocol, LinesAreTheFixtureBytes)
{
    EXPECT_TRUE(fixture::sameBytes(fixture::read("ipc", "greeting"), ipc::greeting(false).toLatin1()));
    EXPECT_TRUE(fixture::sameBytes(fixture::read("ipc", "notify"), ipc::shortRequest(QStringLiteral("notify"))));
    EXPECT_TRUE(fixture::sameBytes(fixture::read("ipc", "open-two-files"),
                                   ipc::openRequest(0, {QStringLiteral("/work/a.mpc"), QStringLiteral("/work/b b.mpc")})));
    EXPECT_TRUE(fixture::sameBytes(fixture::read("ipc", "open-firmware-no-file"), ipc::openRequest(3, {})));
    // File names travel as the file system's bytes (UTF-8 here).
    EXPECT_TRUE(fixture::sameBytes(fixture::read("ipc", "open-non-ascii"),
                                   ipc::openRequest(0, {QStringLiteral("/w/M\u00f6bel.mpc")})));
    // The same texts spelt out by hand.
    EXPECT_EQ(ipc::greeting(false).toLatin1(), QByteArray("Tessellan 3.102 (TSserver 1.0)\n"));
    EXPECT_EQ(ipc::greeting(true).toLatin1(), QByteArray("Tessellan 3.102 (TSserver Beta 1.0)\n"));
    EXPECT_EQ(testutil::toHex(ipc::shortRequest(QStringLiteral("notify"))),
              "54 53 63 6C 69 65 6E 74 2C 6E 6F 74 69 66 79 0A");
}

TEST(IpcProtocol, AnswersAreTheFixtureBytesAndReadWhole)
{
    EXPECT_TRUE(fixture::sameBytes(fixture::read("ipc", "answer-taken"), ipc::takenAnswer));
    EXPECT_TRUE(fixture::sameBytes(fixture::read("ipc", "answer-refused"), ipc::refusedAnswer));
    EXPECT_EQ(testutil::toHex(ipc::takenAnswer), "74 61 6B 65 6E 0A");
    struct Case
    {
        QByteArray bytes;
        ipc::Answer answer;
    };
    const Case cases[] = {
        {"taken\n", ipc::Answer::Taken},
        {"refused\n", ipc::Answer::Refused},
        {"taken\nrefused\n", ipc::Answer::Taken}, // the first line counts
        {"taken", ipc::Answer::None},              // not whole yet
        {"", ipc::Answer::None},
        {"taken\r\n", ipc::Answer::None},
        {"Taken\n", ipc::Answer::None},
        {"takenx\n", ipc::Answer::None},
        {QByteArray("tak\0en\n", 7), ipc::Answer::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ipc::readAnswer(c.bytes), c.answer) << c.bytes.toHex().constData();
}

TEST(IpcProtocol, GreetingNeedsOwnTagAndLineEnd)
{
    const QByteArray release = fixture::read("ipc", "greeting");
    EXPECT_TRUE(ipc::greetingAccepted(release, false));
    EXPECT_FALSE(ipc::greetingAccepted(release.chopped(1), false)); // no line feed yet
    // A release build and a beta build never hand requests to each other.
    EXPECT_FALSE(ipc::greetingAccepted(release, true));
    EXPECT_FALSE(ipc::greetingAccepted(ipc::greeting(true).toLatin1(), false));
    EXPECT_FALSE(ipc::greetingAccepted("SSH-2.0-OpenSSH_9.2\r\n", false));
    // The version numbers are not compared.
    EXPECT_TRUE(ipc::greetingAccepted("Tessellan 3.101 (TSserver 1.0)\n", false));
}

TEST(IpcProtocol, LineReaderFramesOneRequest)
{
    struct Case
    {
        QList<QByteArray> chunks;
        ipc::LineReader::State state;
        QString line;
    };
    const Case cases[] = {
        {{"TSclient,notify\n"}, ipc::LineReader::Done, "TSclient,notify"},
        // Bytes trickle in; whatever follows the line feed in the same read
        // joins the line, without its line feeds.
        {{"TS", "client,no", "tify\nmore\n"}, ipc::LineReader::Done, "TSclient,notifymore"},
        // The tag is tested as soon as enough bytes are there.
        {{"TSclienX,notify\n"}, ipc::LineReader::Dropped, ""},
        {{"GET / HTTP"}, ipc::LineReader::Dropped, ""},
        // No line feed yet: nothing to deliver.
        {{"TSclient,notify"}, ipc::LineReader::More, ""},
        // Past the cap the connection is dropped, whatever follows.
        {{"TSclient,open,0,", QByteArray(ipc::maxRequestBytes, 'a'), "\n"}, ipc::LineReader::Dropped, ""},
    };
    for (const Case& c : cases) {
        ipc::LineReader r;
        ipc::LineReader::State s = ipc::LineReader::More;
        for (const QByteArray& chunk : c.chunks)
            s = r.feed(chunk);
        EXPECT_EQ(s, c.state) << c.chunks.first().left(30).constData();
        EXPECT_EQ(r.line(), c.line);
    }
}

TEST(IpcProtocol, RequestsAreReadLikeTheQueueDoes)
{
    struct Case
    {
        const char* line;
        ipc::Request::Kind kind;
        unsigned mode;
        QStringList files;
    };
    const Case cases[] = {
        {"TSclient,notify", ipc::Request::Notify, 0, {}},
        {"TSclient,open,0,/a.mpc,/b.mpc", ipc::Request::Open, 0, {"/a.mpc", "/b.mpc"}},
        {"TSclient,open,7,/a.mpc", ipc::Request::Open, 7, {"/a.mpc"}},
        // A mode that is no number reads as 0, so every named file is opened.
        {"TSclient,open,x,/a.mpc", ipc::Request::Open, 0, {"/a.mpc"}},
        // Empty fields are dropped.
        {"TSclient,,open,,2,/a.mpn,", ipc::Request::Open, 2, {"/a.mpn"}},
        {"TSclient,open,3,", ipc::Request::Open, 3, {}},
        // Without a mode, with only the tag, or with another command: ignored.
        {"TSclient,open", ipc::Request::Ignored, 0, {}},
        {"TSclient", ipc::Request::Ignored, 0, {}},
        {"TSclient,quit", ipc::Request::Ignored, 0, {}},
        {"", ipc::Request::Ignored, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ipc::Request r = ipc::parseRequest(QString::fromLatin1(c.line));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.files, c.files);
    }
}

TEST(IpcProtocol, NamesComeBackAsTheyWereSent)
{
    // Non-Latin-1 names survive the trip: the line is read as Latin-1 text
    // and each name turned back into the file system's bytes.
    const QString name = QStringLiteral("/w/\u6728\u5de5 M\u00f6bel.mpc");
    QByteArray line = ipc::openRequest(0, {name});
    line.chop(1);
    const ipc::Request r = ipc::parseRequest(QString::fromLatin1(line));
    EXPECT_EQ(r.files, QStringList{name});

    // A name with commas arrives in pieces and is joined back where the
    // pieces name no file and the joined name does.
    const QSet<QString> files{QStringLiteral("/w/a,b,c.mpc"), QStringLiteral("/w/d.mpc"), QStringLiteral("/w/x")};
    auto isFile = [&](const QString& p) { return files.contains(p); };
    const ipc::Request joined = ipc::parseRequest(
        QStringLiteral("TSclient,open,0,/w/d.mpc,/w/a,b,c.mpc,/w/x,/w/missing"), isFile);
    EXPECT_EQ(joined.files, (QStringList{"/w/d.mpc", "/w/a,b,c.mpc", "/w/x", "/w/missing"}));
}

namespace {
int g_quits = 0;
void countQuit()
{
    ++g_quits;
}
} // namespace

TEST(QuitHandler, CallsItsFunctionOncePerSignal)
{
    g_quits = 0;
    {
        QObject sender;
        QuitHandler handler(countQuit);
        QObject::connect(&sender, &QObject::objectNameChanged, &handler, &QuitHandler::quit);
        sender.setObjectName(QStringLiteral("a"));
        sender.setObjectName(QStringLiteral("b"));
        EXPECT_EQ(g_quits, 2);
        EXPECT_STREQ(handler.metaObject()->className(), "QuitHandler");
    }
    EXPECT_EQ(g_quits, 2); // going away calls nothing
}
