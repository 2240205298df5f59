#include "shell/core/link/IpcClient.h"
#include "shell/core/link/IpcRequestQueue.h"
#include "shell/core/link/IpcServerThread.h"
#include "shell/core/link/LinkPlace.h"
#include "shell/core/link/PeerCredentials.h"
#include "shell/core/link/tests/LinkTestUtil.h"

#include "tests/common/Fixture.h"
#include "tests/common/Wait.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

using linktest::LogCapture;
using linktest::RawClient;
using testutil::waitFor;

namespace {

constexpr uid_t kOtherUser = 65534;

class IpcServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("designer-test.sock"));
        m_server = std::make_unique<IpcServerThread>(&m_queue);
        m_server->setSocketPath(m_path);
    }
    void TearDown() override { m_server->stopServer(); }
    bool start()
    {
        m_server->start();
        return m_server->waitUntilListening();
    }
    // What another user needs to reach connect(): a way into the folder and
    // leave to write to the socket. Only the credentials check stays.
    void openToOthers()
    {
        ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0666), 0);
    }
    QByteArray path() const { return QFile::encodeName(m_path); }

    QTemporaryDir m_dir;
    QString m_path;
    IpcRequestQueue m_queue;
    std::unique_ptr<IpcServerThread> m_server;
};

// Runs `body` in a child process as another user; its exit status, or -1.
// Only plain system calls in the body: the parent has threads.
template <typename F>
int asOtherUser(F body)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)
            _exit(3);
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A child that holds the link's lock and listens on its socket, then waits
// to be killed: an instance that will die without cleaning up.
pid_t startDoomedServer(const QByteArray& socketPath, const QByteArray& lockPath)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0 || linktest::bindTo(socketPath.constData(), true) < 0)
            _exit(3);
        (void)!::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    const bool ok = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (!ok) {
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

class Recorder : public IpcRequestHandler
{
public:
    void processIpcOpenRequest(unsigned mode, const QStringList& files) override
    {
        calls << QStringLiteral("open %1 %2").arg(mode).arg(files.join(QLatin1Char('|')));
    }
    void userNotify() override { calls << QStringLiteral("notify"); }
    QStringList calls;
};

// An instance of plain system calls on its own thread, for clients on the
// test's thread: it greets each of `connections` clients, lets go of the
// first `dropped` at once, and answers each later one's line with `answer`
// (closing without one when it is empty).
class FakeInstance
{
public:
    FakeInstance(const QString& path, int dropped, const char* answer, int connections = 2)
        : m_path(path), m_answer(answer)
    {
        m_fd = linktest::bindTo(QFile::encodeName(path).constData(), true);
        m_thread = std::thread([this, dropped, connections] { serve(dropped, connections); });
    }
    ~FakeInstance() { finish(); }
    const QString& path() const { return m_path; }
    // Stops serving; what it saw stays.
    void finish()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    QList<QByteArray> lines() const
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_lines;
    }
    int connections() const { return m_connections; }

private:
    void serve(int dropped, int connections)
    {
        const QByteArray greeting = ipc::greeting(false).toLatin1();
        while (!m_stop && m_connections < connections) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                continue;
            ++m_connections;
            (void)!::send(c, greeting.constData(), size_t(greeting.size()), MSG_NOSIGNAL);
            if (m_connections > dropped) {
                QByteArray line;
                char buf[256];
                pollfd q{c, POLLIN, 0};
                while (!line.contains('\n') && ::poll(&q, 1, 5000) > 0) {
                    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                    if (n <= 0)
                        break;
                    line.append(buf, qsizetype(n));
                }
                {
                    std::lock_guard<std::mutex> l(m_mutex);
                    m_lines << line;
                }
                (void)!::send(c, m_answer, std::strlen(m_answer), MSG_NOSIGNAL);
            }
            ::close(c);
        }
    }

    QString m_path;
    const char* m_answer;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    QList<QByteArray> m_lines;
    std::thread m_thread;
};

} // namespace

TEST_F(IpcServerTest, GreetsAndQueuesOneLine)
{
    LogCapture log;
    ASSERT_TRUE(start());
    EXPECT_TRUE(waitFor([&] { return log.contains(QStringLiteral("ipcServer: listening on %1").arg(m_path)); }));
    // The socket is its user's alone.
    struct stat st{};
    ASSERT_EQ(::stat(path().constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    RawClient c(m_path);
    ASSERT_TRUE(c.connected());
    EXPECT_TRUE(fixture::sameBytes(fixture::read("ipc", "greeting"), c.readLine()));
    ASSERT_TRUE(c.send(fixture::read("ipc", "open-two-files")));
    ASSERT_TRUE(waitFor([&] { return m_queue.count() == 1; }));
    EXPECT_EQ(m_queue.dequeue(), QStringLiteral("TSclient,open,0,/work/a.mpc,/work/b b.mpc"));
    EXPECT_TRUE(log.contains(QStringLiteral("ipcServer: received request: TSclient,open,0,/work/a.mpc,/work/b b.mpc")));
    // Taken off the queue, the request is answered on its connection, which
    // then closes.
    EXPECT_EQ(c.readLine(), QByteArray(ipc::takenAnswer));
    EXPECT_TRUE(c.closedByPeer(testutil::patience));

    // Stopped, the server takes its socket away; the lock file stays.
    m_server->stopServer();
    EXPECT_FALSE(QFileInfo::exists(m_path));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("designer-test.lock"))));
    EXPECT_TRUE(log.contains(QStringLiteral("ipcServer: server exiting.")));
}

TEST_F(IpcServerTest, IncompleteSilentForeignOrOverlongClientsQueueNothing)
{
    LogCapture log;
    m_server->setPatience(1000);
    ASSERT_TRUE(start());
    {
        // A complete request without its line feed, then the close.
        RawClient c(m_path);
        c.readLine();
        c.send("TSclient,notify");
    }
    {
        // Another protocol.
        RawClient c(m_path);
        c.readLine();
        c.send("GET / HTTP/1.0\r\n\r\n");
        EXPECT_TRUE(c.closedByPeer(testutil::patience));
    }
    {
        // A request of 1 MB: dropped once past the cap, unread beyond it.
        RawClient c(m_path);
        c.readLine();
        c.send("TSclient,open,0," + QByteArray(1024 * 1024, 'a') + "\n");
        EXPECT_TRUE(c.closedByPeer(testutil::patience));
    }
    {
        // Silence past the patience ends the connection, and the log says so.
        RawClient c(m_path);
        c.readLine();
        c.send("TSclient,no");
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(c.closedByPeer(testutil::patience));
        // Not before the patience (a lower bound: load only lengthens it).
        EXPECT_GE(t.elapsed(), 900);
        EXPECT_TRUE(log.contains(QStringLiteral("ipcServer: gave up on a client that sent no request in 1000 ms")));
    }
    {
        RawClient c(m_path);
        c.readLine();
        c.send("TSclient,notify\n");
    }
    ASSERT_TRUE(waitFor([&] { return m_queue.count() == 1; }));
    EXPECT_EQ(m_queue.dequeue(), QStringLiteral("TSclient,notify"));
    EXPECT_EQ(log.lines().filter(QStringLiteral("ipcServer: dropped a connection that sent no request of ours")).size(),
              2);
    EXPECT_EQ(log.lines().filter(QStringLiteral("ipcServer: received request:")).size(), 1);
}

// A start that is slow to send its line (a loaded machine, a slow disk) is
// waited for while its process runs, and holds up nobody else meanwhile;
// one whose process has ended is let go at once.
TEST_F(IpcServerTest, ASlowClientIsWaitedForAndHoldsUpNobody)
{
    LogCapture log;
    ASSERT_TRUE(start());
    RawClient slow(m_path);
    ASSERT_FALSE(slow.readLine().isEmpty());
    ASSERT_TRUE(slow.send("TSclient,open,0,/work/sl"));
    {
        // The quick client's request comes through while the slow one's
        // line is still unfinished: it did not wait behind it.
        RawClient quick(m_path);
        ASSERT_FALSE(quick.readLine().isEmpty());
        ASSERT_TRUE(quick.send("TSclient,notify\n"));
        ASSERT_TRUE(waitFor([&] { return m_queue.count() == 1; })) << "the quick client waited behind the slow one";
        EXPECT_EQ(m_queue.dequeue(), QStringLiteral("TSclient,notify"));
    }
    // Well past the one second the server used to give a client (time let
    // pass on purpose: a busy machine only lets more pass).
    QThread::msleep(2500);
    ASSERT_TRUE(slow.send("ow.mpc\n"));
    ASSERT_TRUE(waitFor([&] { return m_queue.count() == 1; }));
    EXPECT_EQ(m_queue.dequeue(), QStringLiteral("TSclient,open,0,/work/slow.mpc"));
    EXPECT_EQ(slow.readLine(), QByteArray(ipc::takenAnswer));
    EXPECT_TRUE(slow.closedByPeer(testutil::patience));

    // A connection whose process is gone (a child kept it open) is let go.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const QByteArray socketPath = path();
    const pid_t starter = fork();
    if (starter == 0) {
        const int fd = linktest::connectTo(socketPath.constData());
        char buf[64];
        if (fd < 0 || ::recv(fd, buf, sizeof buf, 0) <= 0)
            _exit(3);
        if (fork() == 0) { // keeps the connection open after the starter ended
            ::close(ready[0]);
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, testutil::patience); // until the server lets go
            _exit(0);
        }
        (void)!::write(ready[1], "r", 1);
        _exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(::waitpid(starter, nullptr, 0), starter);
    EXPECT_TRUE(waitFor([&] {
        return log.contains(QStringLiteral("ipcServer: dropped a client whose process ended before its request"));
    }));
    EXPECT_EQ(m_queue.count(), 0);
}

TEST_F(IpcServerTest, OneOfTwoServersListensAndTheOtherTakesOverLater)
{
    IpcRequestQueue queue;
    IpcServerThread second(&queue);
    second.setSocketPath(m_path);
    m_server->start();
    second.start();
    ASSERT_TRUE(waitFor([&] { return (m_server->isListening() || m_server->isFinished())
                                     && (second.isListening() || second.isFinished()); }));
    EXPECT_NE(m_server->isListening(), second.isListening());
    IpcServerThread& winner = m_server->isListening() ? *m_server : second;
    IpcServerThread& loser = m_server->isListening() ? second : *m_server;
    EXPECT_TRUE(loser.wait(2000));
    EXPECT_EQ(loser.claim(), IpcServerThread::Claim::Busy);

    // Once the first has gone, the link is free for the other.
    winner.stopServer();
    EXPECT_EQ(loser.claim(), IpcServerThread::Claim::Listening);
    RawClient c(m_path);
    EXPECT_TRUE(c.connected());
    loser.stopServer();
}

TEST_F(IpcServerTest, ReplacesTheSocketOfAnInstanceKilledOutright)
{
    const pid_t doomed = startDoomedServer(path(), QFile::encodeName(ipc::lockPathFor(m_path)));
    ASSERT_GT(doomed, 0);
    // While it lives, it is the server.
    EXPECT_EQ(m_server->claim(), IpcServerThread::Claim::Busy);
    ::kill(doomed, SIGKILL);
    ::waitpid(doomed, nullptr, 0);
    // Its socket file is left behind and refuses connections.
    EXPECT_TRUE(QFileInfo::exists(m_path));
    EXPECT_FALSE(RawClient(m_path).connected());

    ASSERT_TRUE(start());
    IpcClient client(testutil::patience, m_path);
    ASSERT_TRUE(client.found());
    EXPECT_TRUE(client.sendRequest(QStringLiteral("notify")));
    ASSERT_TRUE(waitFor([&] { return m_queue.count() == 1; }));
}

TEST_F(IpcServerTest, RefusesAClientOfAnotherUserBeforeReadingAnything)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    LogCapture log;
    ASSERT_TRUE(start());
    const QByteArray socketPath = path();
    const char* p = socketPath.constData();
    // The folder and the socket keep every other user out.
    EXPECT_EQ(asOtherUser([p] { return linktest::connectTo(p) < 0 ? 0 : 1; }), 0);

    openToOthers();
    // A client that waits for the greeting gets none and is closed.
    EXPECT_EQ(asOtherUser([p] {
                  const int fd = linktest::connectTo(p);
                  if (fd < 0)
                      return 4;
                  pollfd pf{fd, POLLIN, 0};
                  char buf[64];
                  const bool greeted = ::poll(&pf, 1, 2000) > 0 && ::recv(fd, buf, sizeof buf, 0) > 0;
                  return greeted ? 1 : 0;
              }),
              0)
        << "1: greeted; 3: could not change user; 4: no connection";
    // One that sends its line and closes at once is judged by the
    // credentials of its connection, which outlive it.
    EXPECT_EQ(asOtherUser([p] {
                  const int fd = linktest::connectTo(p);
                  if (fd < 0)
                      return 4;
                  const char line[] = "TSclient,open,0,/tmp/theirs.mpc\n";
                  (void)!::send(fd, line, sizeof line - 1, MSG_NOSIGNAL);
                  ::close(fd);
                  return 0;
              }),
              0);
    const QString refused = QStringLiteral("ipcServer: refused a connection from another user (uid %1)").arg(kOtherUser);
    EXPECT_TRUE(waitFor([&] { return log.lines().count(refused) == 2; }));

    // Our own user is still served, and only our line comes through.
    RawClient mine(m_path);
    EXPECT_FALSE(mine.readLine().isEmpty());
    ASSERT_TRUE(mine.send("TSclient,notify\n"));
    ASSERT_TRUE(waitFor([&] { return m_queue.count() > 0; }));
    EXPECT_EQ(m_queue.dequeue(), QStringLiteral("TSclient,notify"));
    EXPECT_EQ(m_queue.count(), 0);
    EXPECT_EQ(log.lines().filter(QStringLiteral("ipcServer: received request")).size(), 1);
}

TEST_F(IpcServerTest, StopsWithinAFewPollsEvenWithAClientConnected)
{
    ASSERT_TRUE(start());
    RawClient c(m_path);
    c.readLine();
    c.send("TSclient,"); // then silence
    m_server->stopServer();
    EXPECT_TRUE(m_server->isFinished());
    EXPECT_EQ(m_queue.count(), 0);
}

TEST_F(IpcServerTest, ClientFindsTheServerAndHandsItALine)
{
    LogCapture log;
    ASSERT_TRUE(start());
    IpcClient client(testutil::patience, m_path);
    ASSERT_TRUE(client.found());
    EXPECT_TRUE(log.contains(QStringLiteral("ipcClient: connected to server on: %1").arg(m_path)));
    EXPECT_TRUE(client.sendRequest(QStringLiteral("notify")));
    ASSERT_TRUE(waitFor([&] { return m_queue.count() == 1; }));
    EXPECT_EQ(m_queue.dequeue(), QStringLiteral("TSclient,notify"));
}

TEST(IpcClient, MissingOrStaleSocketsComeBackQuickly)
{
    QTemporaryDir dir;
    const QString stale = dir.filePath(QStringLiteral("stale.sock"));
    {
        // A socket file nobody listens on any more.
        const int fd = linktest::bindTo(QFile::encodeName(stale).constData(), false);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // The search ends as soon as the socket fails, not at its time limit.
    for (const QString& path : {dir.filePath(QStringLiteral("missing.sock")), stale}) {
        IpcClient client(testutil::patience, path);
        EXPECT_FALSE(client.found());
        EXPECT_FALSE(client.timedOut());
        EXPECT_FALSE(client.sendRequest(QStringLiteral("notify")));
    }
}

TEST(IpcClient, TakesOnlyAServerOfThisBuild)
{
    struct Case
    {
        QByteArray greeting;
        bool found;
    };
    const Case cases[] = {
        {"Tessellan 3.102 (TSserver 1.0)\n", true},
        {"Tessellan 3.102 (TSserver Beta 1.0)\n", false},
        {"SSH-2.0-OpenSSH_9.2\r\n", false},
        {"Tessellan 3.102 (TSserver 1.0)", false}, // never completes its line
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.greeting.constData());
        QLocalServer fake;
        ASSERT_TRUE(fake.listen(dir.filePath(QStringLiteral("fake.sock"))));
        QObject::connect(&fake, &QLocalServer::newConnection, [&] {
            QLocalSocket* s = fake.nextPendingConnection();
            s->write(c.greeting);
        });
        // A greeting that never completes its line is waited for until the
        // time limit; every other one is judged once its line is in.
        const bool wholeLine = c.greeting.endsWith('\n');
        IpcClient client(wholeLine ? testutil::patience : 800, fake.fullServerName());
        EXPECT_EQ(client.found(), c.found);
        EXPECT_EQ(client.timedOut(), !wholeLine);
    }
}

TEST(IpcClient, RefusesAServerOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a server as another user";
    LogCapture log;
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("theirs.sock")));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Another user's server greeting as ours does.
        if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)
            _exit(3);
        ::umask(0);
        const int fd = linktest::bindTo(path.constData(), true);
        if (fd < 0)
            _exit(4);
        (void)!::write(ready[1], "r", 1);
        const int c = ::accept(fd, nullptr, nullptr);
        const char greeting[] = "Tessellan 3.102 (TSserver 1.0)\n";
        (void)!::send(c, greeting, sizeof greeting - 1, MSG_NOSIGNAL);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    ::close(ready[0]);
    {
        IpcClient client(testutil::patience, QFile::decodeName(path));
        EXPECT_FALSE(client.found());
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(log.contains(
        QStringLiteral("ipcClient: the server at %1 belongs to another user").arg(QFile::decodeName(path))));
}

TEST(PeerCredentials, TheKernelNamesThePeer)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(peer::uidOf(pair[0]), std::optional<uid_t>(geteuid()));
    EXPECT_TRUE(peer::sameUser(pair[1]));
    ::close(pair[0]);
    ::close(pair[1]);
    // Neither an unconnected socket nor a pipe has a peer to name.
    const int lone = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(peer::uidOf(lone), std::nullopt);
    EXPECT_FALSE(peer::sameUser(lone));
    ::close(lone);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    EXPECT_EQ(peer::uidOf(pipeFds[0]), std::nullopt);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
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
    EXPECT_EQ(queue.count(), 5);

    // Without a main window the lines wait.
    queue.timeout();
    EXPECT_EQ(queue.count(), 5);

    queue.setHandler(&rec);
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
    queue.startPolling();
    EXPECT_TRUE(queue.isPolling());
    std::vector<std::unique_ptr<QThread>> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back(QThread::create([&queue, w] {
            for (int i = 0; i < 50; ++i)
                queue.enqueue(QStringLiteral("TSclient,open,0,/w%1-%2").arg(w).arg(i));
        }));
        writers.back()->start();
    }
    for (auto& t : writers)
        t->wait();
    ASSERT_TRUE(waitFor([&] { return rec.calls.size() == 400; }));
    // Each writer's lines keep their order.
    for (int w = 0; w < 4; ++w) {
        const QStringList mine = rec.calls.filter(QStringLiteral("/w%1-").arg(w));
        ASSERT_EQ(mine.size(), 50);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(mine[i], QStringLiteral("open 0 /w%1-%2").arg(w).arg(i));
    }
}

TEST(IpcClient, GoingAwayClosesConnectionsStillOpen)
{
    // A server that takes the connection but never greets.
    QTemporaryDir dir;
    QLocalServer mute;
    ASSERT_TRUE(mute.listen(dir.filePath(QStringLiteral("mute.sock"))));
    auto client = std::make_unique<IpcClient>(200, mute.fullServerName());
    EXPECT_FALSE(client->found());
    ASSERT_TRUE(waitFor([&] { return mute.hasPendingConnections(); }));
    QLocalSocket* theirs = mute.nextPendingConnection();
    EXPECT_EQ(theirs->state(), QLocalSocket::ConnectedState);
    client.reset();
    EXPECT_TRUE(waitFor([&] {
        theirs->waitForReadyRead(10);
        return theirs->state() == QLocalSocket::UnconnectedState;
    }));
}

TEST(IpcClient, AServerGoneBeforeTheRequestIsAFailedHandOff)
{
    QTemporaryDir dir;
    QLocalServer fake;
    ASSERT_TRUE(fake.listen(dir.filePath(QStringLiteral("fake.sock"))));
    QObject::connect(&fake, &QLocalServer::newConnection, [&] {
        QLocalSocket* s = fake.nextPendingConnection();
        s->write("Tessellan 3.102 (TSserver 1.0)\n");
        s->flush();
        s->disconnectFromServer();
    });
    IpcClient client(testutil::patience, fake.fullServerName());
    ASSERT_TRUE(client.found());
    ASSERT_TRUE(waitFor([&] { return client.socket()->state() == QLocalSocket::UnconnectedState; }));
    EXPECT_FALSE(client.sendRequest(QStringLiteral("notify")));
}

// A hand-over that does not go through (the server let go of the
// connection before the line) is tried once more on a new connection.
TEST(IpcClient, AHandOverThatDoesNotGoThroughIsTriedOnceMore)
{
    for (const int dropped : {1, 2}) {
        SCOPED_TRACE(dropped);
        QTemporaryDir dir;
        FakeInstance fake(dir.filePath(QStringLiteral("fake.sock")), dropped, ipc::takenAnswer);
        IpcClient client(testutil::patience, fake.path());
        ASSERT_TRUE(client.found());
        ASSERT_TRUE(waitFor([&] { return client.socket()->state() == QLocalSocket::UnconnectedState; }));
        const IpcClient::HandOver result = client.handOver("TSclient,notify\n");
        fake.finish();
        if (dropped == 1) {
            EXPECT_EQ(result, IpcClient::HandOver::Taken);
            EXPECT_EQ(fake.lines(), QList<QByteArray> {"TSclient,notify\n"});
        } else {
            // The second drop may come before the line is written (not sent)
            // or just after it left (sent, never answered): a failed
            // hand-over either way.
            EXPECT_NE(result, IpcClient::HandOver::Taken);
            EXPECT_TRUE(fake.lines().isEmpty());
        }
        EXPECT_EQ(fake.connections(), 2) << "tried once more, not again and again";
    }
}

// A start counts its hand-over done only on the instance's "taken": a
// refusal, a connection closed without an answer, or anything else is not.
TEST(IpcClient, OnlyTakenIsAHandOverDone)
{
    struct Case
    {
        const char* answer;
        IpcClient::HandOver result;
    };
    const Case cases[] = {
        {"taken\n", IpcClient::HandOver::Taken},
        {"refused\n", IpcClient::HandOver::NotTaken},
        {"", IpcClient::HandOver::NotTaken}, // closed unanswered
        {"taken", IpcClient::HandOver::NotTaken}, // no line end before the close
        {"TAKEN\n", IpcClient::HandOver::NotTaken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        QTemporaryDir dir;
        FakeInstance fake(dir.filePath(QStringLiteral("fake.sock")), 0, c.answer);
        IpcClient client(testutil::patience, fake.path());
        ASSERT_TRUE(client.found());
        EXPECT_EQ(client.handOver(ipc::openRequest(0, {QStringLiteral("/work/a.mpc")})), c.result);
        fake.finish();
        EXPECT_EQ(fake.lines(), QList<QByteArray> {"TSclient,open,0,/work/a.mpc\n"});
    }
}

// The instance quits right after its server accepted a hand-over: it stops
// taking requests, then refuses what is queued, as the program does on
// quitting. Each start either had its request taken up (the window was
// handed the file) or hears that it was not; never "taken" for a file
// nobody opened. Odd rounds let the window take the request before the
// quit, even ones quit before it runs.
TEST(IpcLink, AHandOverRightBeforeQuittingIsTakenOrRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("designer-test.sock"));
    int taken = 0, refused = 0;
    for (int round = 1; round <= 40; ++round) {
        SCOPED_TRACE(round);
        IpcRequestQueue queue;
        Recorder rec;
        queue.setHandler(&rec);
        IpcServerThread server(&queue);
        server.setSocketPath(path);
        server.start();
        ASSERT_TRUE(server.waitUntilListening());
        const QString file = QStringLiteral("/work/r%1.mpc").arg(round);
        std::atomic<int> result{-1};
        std::unique_ptr<QThread> start(QThread::create([&] {
            IpcClient client(3000, path);
            result = client.found() ? int(client.handOver(ipc::openRequest(0, {file}), 30000)) : -2;
        }));
        start->start();
        if (round % 2)
            ASSERT_TRUE(waitFor([&] { return !rec.calls.isEmpty(); }, 30000));
        else // no events run: the window never sees it
            ASSERT_TRUE(waitFor([&] { return queue.count() == 1; }, 30000, false));
        server.stopServer();
        queue.setHandler(nullptr);
        queue.close();
        ASSERT_TRUE(start->wait(60000));
        const bool opened = rec.calls.contains(QStringLiteral("open 0 %1").arg(file));
        if (round % 2) {
            EXPECT_TRUE(opened);
            EXPECT_EQ(result.load(), int(IpcClient::HandOver::Taken));
            ++taken;
        } else {
            EXPECT_FALSE(opened);
            EXPECT_EQ(result.load(), int(IpcClient::HandOver::NotTaken));
            ++refused;
        }
    }
    EXPECT_EQ(taken, 20);
    EXPECT_EQ(refused, 20);
}

namespace {

// One end of a socket pair handed to the queue as a sender's connection.
struct Peer
{
    int mine = -1, theirs = -1;
    Peer()
    {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0) {
            mine = pair[0];
            theirs = pair[1];
        }
    }
    ~Peer() { ::close(mine); }
    // Everything up to the queue's close of its end.
    QByteArray heard() const
    {
        QByteArray got;
        char buf[64];
        pollfd p{mine, POLLIN, 0};
        while (::poll(&p, 1, 5000) > 0) {
            const ssize_t n = ::recv(mine, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.append(buf, qsizetype(n));
        }
        return got;
    }
};

} // namespace

// Every line handed to the queue with its sender's connection is answered
// there exactly once: "taken" when it is taken off the queue, "refused" when
// the queue closes first or the line comes after it closed, or when the
// queue goes.
TEST(IpcRequestQueue, EverySenderHearsTakenOrRefused)
{
    Peer a, b, c, d, e;
    {
        IpcRequestQueue queue;
        queue.enqueue(QStringLiteral("TSclient,notify"), a.theirs);
        queue.enqueue(QStringLiteral("TSclient,open,0,/b.mpc"), b.theirs);
        queue.enqueue(QString(), e.theirs); // no line: nothing to take
        EXPECT_EQ(queue.dequeue(), QStringLiteral("TSclient,notify"));
        EXPECT_EQ(a.heard(), QByteArray("taken\n"));
        queue.close();
        EXPECT_EQ(b.heard(), QByteArray("refused\n"));
        EXPECT_EQ(e.heard(), QByteArray("refused\n"));
        queue.enqueue(QStringLiteral("TSclient,notify"), c.theirs);
        EXPECT_EQ(queue.count(), 0);
        EXPECT_EQ(c.heard(), QByteArray("refused\n"));
    }
    {
        IpcRequestQueue queue;
        queue.enqueue(QStringLiteral("TSclient,notify"), d.theirs);
    }
    EXPECT_EQ(d.heard(), QByteArray("refused\n"));
}

// While a quit is under way the queue refuses what it holds and what comes
// meanwhile; the quit cancelled, it takes lines again.
TEST(IpcRequestQueue, RefusesWhileAQuitIsUnderWayAndTakesLinesAgainAfter)
{
    Peer before, during, after;
    IpcRequestQueue queue;
    queue.enqueue(QStringLiteral("TSclient,open,0,/before.mpc"), before.theirs);
    queue.setRefusing(true);
    EXPECT_EQ(queue.count(), 0);
    EXPECT_EQ(before.heard(), QByteArray("refused\n"));
    queue.enqueue(QStringLiteral("TSclient,open,0,/during.mpc"), during.theirs);
    EXPECT_EQ(queue.count(), 0);
    EXPECT_EQ(during.heard(), QByteArray("refused\n"));
    queue.setRefusing(false);
    queue.enqueue(QStringLiteral("TSclient,open,0,/after.mpc"), after.theirs);
    EXPECT_EQ(queue.dequeue(), QStringLiteral("TSclient,open,0,/after.mpc"));
    EXPECT_EQ(after.heard(), QByteArray("taken\n"));
}
