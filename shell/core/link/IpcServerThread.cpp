#include "shell/core/link/IpcServerThread.h"
#include "foundation/runtime/Version.h"
#include "shell/core/link/IpcRequestQueue.h"
#include "shell/core/link/LinkPlace.h"
#include "shell/core/link/PeerCredentials.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QtDebug>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kSliceMs = 100;     // how often the stop flag is looked at
constexpr int kReadWaitMs = 1000; // silence after which a client is dropped
constexpr int kReadBytes = 2048;

// Waits up to `ms` for the descriptor to become readable, in slices, so that
// the stop flag is seen. 1 readable, 0 timeout or stop, -1 error.
int waitReadable(int fd, int ms, const std::atomic<bool>& stop)
{
    QDeadlineTimer deadline(ms);
    while (!stop.load()) {
        const int left = int(qMin<qint64>(deadline.remainingTime(), kSliceMs));
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, left);
        if (r > 0)
            return 1;
        if (r < 0 && errno != EINTR)
            return -1;
        if (deadline.hasExpired())
            return 0;
    }
    return 0;
}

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

IpcServerThread::Claim IpcServerThread::claim()
{
    if (m_listenFd >= 0)
        return Claim::Listening;
    if (m_path.isEmpty()) {
        const ipc::LinkPlace place = ipc::linkPlace();
        if (place.socketPath.isEmpty()) {
            qDebug("ipcServer: no private place for the link: %s", qPrintable(place.problem));
            return Claim::Failed;
        }
        m_path = place.socketPath;
        m_lockPath = place.lockPath;
    }
    const QByteArray lockName = QFile::encodeName(m_lockPath);
    m_lockFd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0) {
        qDebug("ipcServer: cannot open %s: %s", lockName.constData(), systemError().constData());
        return Claim::Failed;
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        if (!busy)
            qDebug("ipcServer: cannot lock %s: %s", lockName.constData(), systemError().constData());
        ::close(m_lockFd);
        m_lockFd = -1;
        return busy ? Claim::Busy : Claim::Failed;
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
        qDebug("ipcServer: the name %s is too long for a socket", name.constData());
        return Claim::Failed;
    }
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    // Whoever holds the lock is the server; a socket file here without one
    // was left by an instance that died.
    ::unlink(name.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        qDebug("ipcServer: cannot listen on %s: %s", name.constData(), systemError().constData());
        if (fd >= 0)
            ::close(fd);
        return Claim::Failed;
    }
    // The folder keeps others out already; the socket does as well.
    if (::chmod(name.constData(), 0600) != 0 || ::listen(fd, 10) != 0) {
        qDebug("ipcServer: cannot listen on %s: %s", name.constData(), systemError().constData());
        ::close(fd);
        ::unlink(name.constData());
        return Claim::Failed;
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

    while (!m_stop.load()) {
        const int ready = waitReadable(m_listenFd, kSliceMs, m_stop);
        if (ready == 0)
            continue;
        int client = -1;
        if (ready > 0)
            client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (ready > 0 && transientAcceptError(errno)) {
                QThread::msleep(kSliceMs);
                continue;
            }
            m_stop.store(true);
            break;
        }
        const QString line = serve(client, greeting);
        if (!m_stop.load() && !line.isEmpty() && m_queue)
            m_queue->enqueue(line);
    }
    release();
    qDebug("ipcServer: server exiting.");
}

QString IpcServerThread::serve(int fd, const QByteArray& greeting)
{
    if (!peer::sameUser(fd)) {
        // Another user's process gets nothing, not even the greeting, and
        // nothing it sent is read.
        const std::optional<uid_t> uid = peer::uidOf(fd);
        qDebug("ipcServer: refused a connection from another user (%s)",
               uid ? qPrintable(QStringLiteral("uid %1").arg(*uid)) : "unknown");
        ::close(fd);
        return QString();
    }
    if (!sendAll(fd, greeting)) {
        ::close(fd);
        return QString();
    }

    ipc::LineReader reader;
    char buffer[kReadBytes];
    for (;;) {
        if (m_stop.load())
            break;
        if (waitReadable(fd, kReadWaitMs, m_stop) <= 0) {
            reader = ipc::LineReader();
            break;
        }
        ssize_t n;
        do
            n = ::recv(fd, buffer, sizeof buffer, 0);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            reader = ipc::LineReader();
            break;
        }
        const ipc::LineReader::State state = reader.feed(QByteArray(buffer, qsizetype(n)));
        if (state == ipc::LineReader::Dropped) {
            qDebug("ipcServer: dropped a connection that sent no request of ours");
            break;
        }
        if (state == ipc::LineReader::Done) {
            qDebug("ipcServer: received request: %s", qPrintable(reader.line()));
            break;
        }
    }
    ::close(fd);
    return reader.line();
}
