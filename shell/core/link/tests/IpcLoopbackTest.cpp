/*
 * Exercises the loopback link between program instances: a server thread that greets and queues
 * request lines, a client that looks for such a server, and the queue that passes lines to a
 * handler. The server tests share a fixture holding a queue and an unstarted server; start() gives
 * the port, raw sockets talk to it, and results are read from the queue. The client tests mostly
 * face a bare QTcpServer instead. The uid lookup and the IpcServerPorts list outlive a single
 * test, so whoever changes them must put them back.
 */
#include "shell/core/link/IpcClient.h"
#include "shell/core/link/IpcRequestQueue.h"
#include "shell/core/link/IpcServerThread.h"
#include "shell/core/link/PeerCredentials.h"
#include "shell/core/link/tests/LinkTestUtil.h"

#include "tests/common/Fixture.h"
#include "tests/common/Wait.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>

using linktest::LogCapture;
using linktest::RawClient;
using testutil::waitFor;

namespace {

class IpcServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server is offered only the first port; the second serves tests that need an
        // alternative or a port with no listener.
        m_ports = linktest::freePorts(2);
        m_server = std::make_unique<IpcServerThread>(&m_queue);
        m_server->setPorts({m_ports[0]});
    }
    void TearDown() override
    {
        m_server->stopServer();
        // An empty lookup removes an override that would otherwise leak into the next test.
        peer::setUidLookup({});
    }
    quint16 start()
    {
        m_server->start();
        // Blocks until the thread has settled on a port; 0 means it got none.
        return m_server->waitUntilListening();
    }

    QList<quint16> m_ports;
    IpcRequestQueue m_queue;
    // Declared after m_queue so that it is destroyed first, since the server holds a pointer to
    // that queue.
    std::unique_ptr<IpcServerThread> m_server;
};

class Recorder : public IpcRequestHandler
{
public:
    void processIpcOpenRequest(unsigned mode, const QStringList& files) override
    {
        // Files are joined with a bar, so mode 0 with /a and /b is recorded as "open 0 /a|/b".
        calls << QStringLiteral("open %1 %2").arg(mode).arg(files.join(QLatin1Char('|')));
    }
    void userNotify() override { calls << QStringLiteral("notify"); }
    QStringList calls;
};

} // namespace

TEST_F(IpcServerTest, GreetsAndQueuesOneLine)
{
    LogCapture log;
    const quint16 port = start();
    ASSERT_EQ(port, m_ports[0]);
    EXPECT_TRUE(waitFor([&] {
        return log.contains(QStringLiteral("ipcServer: listening on 127.0.0.1 :%1").arg(port));
    }));

    RawClient c(port);
    ASSERT_TRUE(c.connected());
    EXPECT_TRUE(fixture::sameBytes(fixture::read("ipc", "greeting"), c.readLine()));
    ASSERT_TRUE(c.send(fixture::read("ipc", "open-two-files")));
    ASSERT_TRUE(waitFor([&] { return m_queue.count() == 1; }));
    // The line arrives whole, without its line feed; commas part the fields, and the space in the
    // second file name needs no quoting.
    EXPECT_EQ(m_queue.dequeue(), QStringLiteral("TSclient,open,0,/work/a.mpc,/work/b b.mpc"));
    // Checked once without waiting, so this relies on the request being logged before it becomes
    // visible in the queue.
    EXPECT_TRUE(log.contains(QStringLiteral("ipcServer: received request: TSclient,open,0,/work/a.mpc,/work/b b.mpc")));
    // The server closes after one line; nothing is ever sent back.
    EXPECT_TRUE(c.closedByPeer(2000));
}

TEST_F(IpcServerTest, IncompleteSilentOrForeignClientsQueueNothing)
{
    const quint16 port = start();
    ASSERT_NE(port, 0);
    {
        // A complete request without its line feed, then the close.
        RawClient c(port);
        c.readLine();
        c.send("TSclient,notify");
    }
    {
        // Another protocol.
        RawClient c(port);
        c.readLine();
        c.send("GET / HTTP/1.0\r\n\r\n");
        EXPECT_TRUE(c.closedByPeer(2000));
    }
    {
        // A second of silence ends the connection.
        RawClient c(port);
        c.readLine();
        c.send("TSclient,no");
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(c.closedByPeer(3000));
        // The clock starts only after the send, so slightly less than the server's full second may
        // be measured; 900 leaves room for that.
        EXPECT_GE(t.elapsed(), 900);
    }
    {
        // A valid request comes last: it shows the server still serves after the bad clients, and
        // gives the wait below something that does arrive.
        RawClient c(port);
        c.readLine();
        c.send("TSclient,notify\n");
    }
    ASSERT_TRUE(waitFor([&] { return m_queue.count() == 1; }));
    EXPECT_EQ(m_queue.dequeue(), QStringLiteral("TSclient,notify"));
}

TEST_F(IpcServerTest, TakesTheFirstFreePort)
{
    linktest::PortHolder held(m_ports[0]);
    ASSERT_TRUE(held.ok());
    // Replaces the list from SetUp and has to come before start(), which is when the ports are
    // tried.
    m_server->setPorts({m_ports[0], m_ports[1]});
    EXPECT_EQ(start(), m_ports[1]);

    // With every port taken the thread ends and the program runs without one.
    linktest::PortHolder second(m_ports[1]);
    IpcRequestQueue queue;
    IpcServerThread none(&queue);
    // Its one port is occupied by the holder above, so the wait must report 0 and the thread must
    // end without stopServer().
    none.setPorts({m_ports[0]});
    none.start();
    EXPECT_EQ(none.waitUntilListening(), 0);
    EXPECT_TRUE(none.wait(2000));
}

TEST_F(IpcServerTest, RefusesAPeerOfAnotherUser)
{
    LogCapture log;
    const quint16 port = start();
    // One above our own uid is certain to differ: running as 1000, the lookup reports 1001. It is
    // set before the client connects, as the server asks on connection.
    peer::setUidLookup([](quint16, quint16) { return std::optional<quint32>(geteuid() + 1); });
    RawClient c(port);
    ASSERT_TRUE(c.connected());
    // No greeting: the connection is closed at once.
    EXPECT_EQ(c.readLine(2000), QByteArray());
    EXPECT_TRUE(c.closedByPeer(1000));
    c.send("TSclient,notify\n");
    // A request that must not arrive cannot be waited for, so the server gets a fixed time in
    // which it could wrongly queue one.
    QThread::msleep(200);
    EXPECT_EQ(m_queue.count(), 0);
    EXPECT_TRUE(waitFor([&] {
        return !log.lines().filter(QStringLiteral("ipcServer: refused a connection from another user")).isEmpty();
    }));

    // A peer that cannot be found in the socket list is refused as well.
    peer::setUidLookup([](quint16, quint16) { return std::nullopt; });
    RawClient d(port);
    EXPECT_EQ(d.readLine(2000), QByteArray());
}

TEST_F(IpcServerTest, RefusesARealProcessOfAnotherUser)
{
    // Only root may switch the child to another uid.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    const quint16 port = start();
    // The real owner lookup of our own client finds us.
    {
        RawClient mine(port);
        EXPECT_FALSE(mine.readLine().isEmpty());
    }
    // The child gets a copy of the calling thread only; the server thread goes on in the parent,
    // which is where the child connects. It must leave through _exit so that no test or Qt cleanup
    // runs twice.
    const pid_t child = fork();
    if (child == 0) {
        // Only plain system calls in the child.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            _exit(4);
        pollfd p{fd, POLLIN, 0};
        char buf[64];
        // poll also wakes when the peer closes, but recv then returns 0, or -1 on a reset, so only
        // real bytes count as a greeting.
        const bool greeted = ::poll(&p, 1, 2000) > 0 && ::recv(fd, buf, sizeof buf, 0) > 0;
        // Sent even after a refusal, so the parent can check that nothing is queued. The size
        // drops the terminating null, and MSG_NOSIGNAL prevents a SIGPIPE that would kill the
        // child and fail the WIFEXITED check.
        const char line[] = "TSclient,notify\n";
        (void)!::send(fd, line, sizeof line - 1, MSG_NOSIGNAL);
        _exit(greeted ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: greeted; 3: could not change user; 4: no connection";
    QThread::msleep(200);
    EXPECT_EQ(m_queue.count(), 0);
}

TEST_F(IpcServerTest, StopsWithinAFewPollsEvenWithAClientConnected)
{
    const quint16 port = start();
    RawClient c(port);
    c.readLine();
    c.send("TSclient,"); // then silence
    QThread::msleep(50);
    QElapsedTimer t;
    t.start();
    m_server->stopServer();
    // Together with the 50 ms pause this stays below the one second silence limit, so the stop
    // cannot be passing merely because the client timed out. TearDown calls stopServer() again,
    // which a finished thread has to tolerate.
    EXPECT_LT(t.elapsed(), 600);
    EXPECT_TRUE(m_server->isFinished());
    EXPECT_EQ(m_queue.count(), 0);
}

TEST_F(IpcServerTest, ClientFindsTheServerAndHandsItALine)
{
    LogCapture log;
    const quint16 port = start();
    IpcServerPorts::set({port, m_ports[1]});
    // The port without a listener is listed first, so the client has to get past a refusal to find
    // the server.
    IpcClient client(3000, {m_ports[1], port});
    ASSERT_TRUE(client.found());
    EXPECT_TRUE(log.contains(QStringLiteral("ipcClient: connected to server on: 127.0.0.1 :%1").arg(port)));
    // The port that answered is no longer a candidate for a server of ours.
    EXPECT_EQ(IpcServerPorts::ports(), QList<quint16>{m_ports[1]});
    IpcServerPorts::reset();
    // The caller passes only the command; the client adds the "TSclient," prefix and the line end.
    EXPECT_TRUE(client.sendRequest(QStringLiteral("notify")));
    ASSERT_TRUE(waitFor([&] { return m_queue.count() == 1; }));
    EXPECT_EQ(m_queue.dequeue(), QStringLiteral("TSclient,notify"));
}

TEST(IpcClient, RefusedPortsComeBackQuickly)
{
    const QList<quint16> ports = linktest::freePorts(5);
    QElapsedTimer t;
    t.start();
    IpcClient client(3000, ports);
    EXPECT_FALSE(client.found());
    EXPECT_FALSE(client.sendRequest(QStringLiteral("notify")));
    // Every port refuses at once: the search ends at its first 100 ms wait.
    EXPECT_LT(t.elapsed(), 600);
}

TEST(IpcClient, TakesOnlyAServerOfThisBuildAndUser)
{
    struct Case
    {
        QByteArray greeting;
        bool otherUser;
        bool found;
    };
    // The second greeting differs from the accepted one by a single word, so matching its
    // beginning is not enough. The last repeats the accepted text, leaving the owner's uid as the
    // only reason to reject it.
    const Case cases[] = {
        {"Tessellan 3.102 (TSserver 1.0)\n", false, true},
        {"Tessellan 3.102 (TSserver Beta 1.0)\n", false, false},
        {"SSH-2.0-OpenSSH_9.2\r\n", false, false},
        {"Tessellan 3.102 (TSserver 1.0)", false, false}, // never completes its line
        {"Tessellan 3.102 (TSserver 1.0)\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.greeting.constData());
        if (c.otherUser)
            peer::setUidLookup([](quint16, quint16) { return std::optional<quint32>(geteuid() + 1); });
        QTcpServer fake;
        ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, 0));
        // The fake server lives in this thread, so it can answer only if the IpcClient constructor
        // lets events run while it searches.
        QObject::connect(&fake, &QTcpServer::newConnection, [&] {
            QTcpSocket* s = fake.nextPendingConnection();
            s->write(c.greeting);
        });
        QElapsedTimer t;
        t.start();
        IpcClient client(800, {fake.serverPort()});
        EXPECT_EQ(client.found(), c.found);
        // The unfinished greeting can only end at the 800 ms limit; the rest up to 1500 is slack.
        EXPECT_LT(t.elapsed(), 1500);
        peer::setUidLookup({});
    }
}

TEST(IpcRequestQueue, HandsLinesOverInArrivalOrder)
{
    IpcRequestQueue queue;
    Recorder rec;
    queue.enqueue(QStringLiteral("TSclient,open,0,/a.mpc"));
    queue.enqueue(QString());
    queue.enqueue(QStringLiteral(""));
    queue.enqueue(QStringLiteral("TSclient,notify"));
    queue.enqueue(QStringLiteral("TSclient,open"));
    queue.enqueue(QStringLiteral("TSclient"));
    queue.enqueue(QStringLiteral("TSclient,open,7,/b.mpc"));
    // Seven calls leave five lines, because the null and the empty string are not queued. The two
    // incomplete requests do count; they are dropped only on handing over.
    EXPECT_EQ(queue.count(), 5);

    // Without a main window the lines wait.
    queue.timeout();
    EXPECT_EQ(queue.count(), 5);

    queue.setHandler(&rec);
    // One call drains the whole queue. The five lines give 2 + 1 + 0 + 0 + 2 calls, and mode 7 is
    // passed on unchanged.
    queue.timeout();
    EXPECT_EQ(queue.count(), 0);
    // Every open request also raises the window; ignored lines do nothing.
    EXPECT_EQ(rec.calls, (QStringList{"open 0 /a.mpc", "notify", "notify", "open 7 /b.mpc", "notify"}));
}

TEST(IpcRequestQueue, PollsOnceASecondAndTakesLinesFromAnyThread)
{
    IpcRequestQueue queue;
    Recorder rec;
    queue.setHandler(&rec);
    queue.startPolling();
    // A repeated start is allowed and leaves polling on.
    queue.startPolling();
    EXPECT_TRUE(queue.isPolling());
    std::vector<std::unique_ptr<QThread>> writers;
    for (int w = 0; w < 4; ++w) {
        // w is copied because the loop changes it, while queue is shared by reference and must
        // outlive the threads.
        writers.emplace_back(QThread::create([&queue, w] {
            for (int i = 0; i < 50; ++i)
                queue.enqueue(QStringLiteral("TSclient,open,0,/w%1-%2").arg(w).arg(i));
        }));
        writers.back()->start();
    }
    // Joined before going on, as destroying a QThread that still runs aborts the program.
    for (auto& t : writers)
        t->wait();
    // 4 writers with 50 lines each make 200 open requests, and each records an open and a notify:
    // 400 calls.
    ASSERT_TRUE(waitFor([&] { return rec.calls.size() == 400; }, 3000));
    // Each writer's lines keep their order.
    for (int w = 0; w < 4; ++w) {
        // The filter drops the notify entries and the other writers' lines; how the writers
        // interleave is left open.
        const QStringList mine = rec.calls.filter(QStringLiteral("/w%1-").arg(w));
        ASSERT_EQ(mine.size(), 50);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(mine[i], QStringLiteral("open 0 /w%1-%2").arg(w).arg(i));
    }
}

TEST(IpcClient, GoingAwayClosesConnectionsStillOpen)
{
    // A port that takes the connection but never greets.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, 0));
    auto client = std::make_unique<IpcClient>(200, QList<quint16>{mute.serverPort()});
    EXPECT_FALSE(client->found());
    ASSERT_TRUE(waitFor([&] { return mute.hasPendingConnections(); }));
    QTcpSocket* theirs = mute.nextPendingConnection();
    EXPECT_EQ(theirs->state(), QAbstractSocket::ConnectedState);
    // Destroying the client must close the socket it was still holding after the failed search;
    // the other end learns of it through events, hence the wait.
    client.reset();
    EXPECT_TRUE(waitFor([&] { return theirs->state() == QAbstractSocket::UnconnectedState; }));
}

TEST(IpcClient, AServerGoneBeforeTheRequestIsAFailedHandOff)
{
    QTcpServer fake;
    ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&fake, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = fake.nextPendingConnection();
        s->write("Tessellan 3.102 (TSserver 1.0)\n");
        s->flush();
        // Qt writes out pending data before it disconnects, so the greeting still reaches the
        // client.
        s->disconnectFromHost();
    });
    IpcClient client(2000, {fake.serverPort()});
    ASSERT_TRUE(client.found());
    // The client's socket must have noticed the close first; otherwise the request could go into a
    // local buffer and look as if it had been sent.
    ASSERT_TRUE(waitFor([&] { return client.socket()->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(client.sendRequest(QStringLiteral("notify")));
}
