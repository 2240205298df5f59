#include "shell/core/link/IpcServerThread.h"
#include "foundation/settings/Version.h"
#include "shell/core/link/IpcRequestQueue.h"
#include "shell/core/link/LinkPlace.h"
#include "shell/core/link/PeerCredentials.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QtDebug>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kSliceMs = 100;  // how often the stop flag is looked at
constexpr int kReadBytes = 2048;
// Connections served at once; later ones wait in the listen queue.
constexpr size_t kMaxConnections = 16;

bool sendAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray systemError()
{
    return QByteArray(std::strerror(errno));
}

QString systemErrorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool transientAcceptError(int e)
{
    return e == EINTR || e == ECONNABORTED || e == EAGAIN || e == EWOULDBLOCK || e == EMFILE || e == ENFILE
           || e == ENOBUFS || e == ENOMEM || e == EPROTO;
}

} // namespace

IpcServerThread::IpcServerThread(IpcRequestQueue* queue, QObject* parent) : QThread(parent), m_queue(queue)
{
}

IpcServerThread::~IpcServerThread()
{
    stopServer();
}

void IpcServerThread::setSocketPath(const QString& path)
{
    m_path = path;
    m_lockPath = ipc::lockPathFor(path);
}

QString IpcServerThread::getServerTag()
{
    return ipc::serverTag(Version::isBeta());
}

QString IpcServerThread::getVersion()
{
    return ipc::greeting(Version::isBeta());
}

void IpcServerThread::stopServer()
{
    if (isRunning()) {
        m_stop.store(true);
        wait();
    }
    // Claimed but never started: the socket and the lock are let go here.
    release();
}

bool IpcServerThread::waitUntilListening(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_listening.load() && !isFinished() && !deadline.hasExpired())
        QThread::msleep(5);
    return m_listening.load();
}

IpcServerThread::Claim IpcServerThread::failed(const QString& why)
{
    // Said once: a later claim of the same process does not try again.
    m_problem = why;
    qDebug("ipcServer: %s", qPrintable(why));
    return Claim::Failed;
}

IpcServerThread::Claim IpcServerThread::claim()
{
    if (!m_problem.isNull())
        return Claim::Failed;
    if (m_listenFd >= 0)
        return Claim::Listening;
    if (m_path.isEmpty()) {
        const ipc::LinkPlace place = ipc::linkPlace();
        if (!place.skipped.isNull())
            qDebug("ipcServer: the runtime folder is not used for the link: %s", qPrintable(place.skipped));
        if (place.socketPath.isEmpty()) {
            return failed(QStringLiteral("no private place for the link: %1").arg(place.problem));
        }
        m_path = place.socketPath;
        m_lockPath = place.lockPath;
    }
    const QByteArray lockName = QFile::encodeName(m_lockPath);
    m_lockFd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0) {
        return failed(QStringLiteral("cannot open %1: %2").arg(m_lockPath, systemErrorText()));
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        const QString why = systemErrorText();
        ::close(m_lockFd);
        m_lockFd = -1;
        return busy ? Claim::Busy : failed(QStringLiteral("cannot lock %1: %2").arg(m_lockPath, why));
    }
    const Claim c = bindAndListen();
    if (c != Claim::Listening) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    return c;
}

IpcServerThread::Claim IpcServerThread::bindAndListen()
{
    const QByteArray name = QFile::encodeName(m_path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof addr.sun_path)) {
        return failed(QStringLiteral("the name %1 is too long for a socket").arg(m_path));
    }
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    // Whoever holds the lock is the server; a socket file here without one
    // was left by an instance that died.
    ::unlink(name.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const QString why = systemErrorText();
        if (fd >= 0)
            ::close(fd);
        return failed(QStringLiteral("cannot listen on %1: %2").arg(m_path, why));
    }
    // The folder keeps others out already; the socket does as well.
    if (::chmod(name.constData(), 0600) != 0 || ::listen(fd, 10) != 0) {
        const QString why = systemErrorText();
        ::close(fd);
        ::unlink(name.constData());
        return failed(QStringLiteral("cannot listen on %1: %2").arg(m_path, why));
    }
    m_listenFd = fd;
    return Claim::Listening;
}

void IpcServerThread::release()
{
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(QFile::encodeName(m_path).constData());
    }
    m_listenFd = -1;
    m_listening.store(false);
    // The lock file stays: removing it would let a later start lock a new
    // file while a third one still waits on the old.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

void IpcServerThread::run()
{
    const QByteArray greeting = getVersion().toLatin1();
    const Claim c = claim();
    if (c == Claim::Busy)
        qDebug("ipcServer: another instance holds the link at %s", qPrintable(m_path));
    if (c != Claim::Listening)
        return;
    qDebug("ipcServer: listening on %s", qPrintable(m_path));
    m_listening.store(true);

    std::vector<Connection> open;
    std::vector<pollfd> fds;
    while (!m_stop.load()) {
        // The listening socket first (while there is room), then every
        // connection: a client that is slow to send holds up nobody else.
        fds.clear();
        const bool room = open.size() < kMaxConnections;
        fds.push_back({room ? m_listenFd : -1, POLLIN, 0});
        for (const Connection& k : open)
            fds.push_back({k.fd, POLLIN, 0});
        const int r = ::poll(fds.data(), nfds_t(fds.size()), kSliceMs);
        if (r < 0 && errno != EINTR) {
            qDebug("ipcServer: cannot wait for clients: %s", systemError().constData());
            break;
        }
        for (size_t i = open.size(); i-- > 0;) {
            const short events = fds[i + 1].revents;
            if (r > 0 && events != 0 ? read(open[i]) : keepWaiting(open[i]))
                continue;
            if (open[i].fd >= 0)
                ::close(open[i].fd);
            open.erase(open.begin() + qsizetype(i));
        }
        if (r > 0 && (fds[0].revents & POLLIN) && !acceptOne(greeting, open))
            break;
    }
    for (const Connection& k : open)
        ::close(k.fd);
    release();
    qDebug("ipcServer: server exiting.");
}

bool IpcServerThread::acceptOne(const QByteArray& greeting, std::vector<Connection>& open)
{
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        if (transientAcceptError(errno)) {
            QThread::msleep(kSliceMs);
            return true;
        }
        qDebug("ipcServer: cannot accept clients: %s", systemError().constData());
        return false;
    }
    if (!peer::sameUser(fd)) {
        // Another user's process gets nothing, not even the greeting, and
        // nothing it sent is read.
        const std::optional<uid_t> uid = peer::uidOf(fd);
        qDebug("ipcServer: refused a connection from another user (%s)",
               uid ? qPrintable(QStringLiteral("uid %1").arg(*uid)) : "unknown");
        ::close(fd);
        return true;
    }
    if (!sendAll(fd, greeting)) {
        ::close(fd);
        return true;
    }
    Connection k;
    k.fd = fd;
    k.pid = peer::pidOf(fd);
    k.since.start();
    open.push_back(std::move(k));
    return true;
}

bool IpcServerThread::read(Connection& k)
{
    char buffer[kReadBytes];
    ssize_t n;
    do
        n = ::recv(k.fd, buffer, sizeof buffer, 0);
    while (n < 0 && errno == EINTR);
    // Closed before its line feed, or broken: nothing is queued.
    if (n <= 0)
        return false;
    const ipc::LineReader::State state = k.reader.feed(QByteArray(buffer, qsizetype(n)));
    if (state == ipc::LineReader::Dropped) {
        qDebug("ipcServer: dropped a connection that sent no request of ours");
        return false;
    }
    if (state == ipc::LineReader::Done) {
        qDebug("ipcServer: received request: %s", qPrintable(k.reader.line()));
        // The queue answers the start on its connection once the request is
        // taken up or refused.
        if (m_queue) {
            m_queue->enqueue(k.reader.line(), k.fd);
            k.fd = -1;
        }
        return false;
    }
    return true;
}

bool IpcServerThread::keepWaiting(const Connection& k) const
{
    // A starting process may be slow to send (a loaded machine, a slow
    // disk); it is waited for as long as it runs, up to a limit.
    if (k.pid > 0 && ::kill(k.pid, 0) != 0 && errno == ESRCH) {
        qDebug("ipcServer: dropped a client whose process ended before its request");
        return false;
    }
    if (k.since.hasExpired(m_patienceMs.load())) {
        qDebug("ipcServer: gave up on a client that sent no request in %d ms", m_patienceMs.load());
        return false;
    }
    return true;
}
