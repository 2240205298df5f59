#include "shell/core/link/IpcServerThread.h"
#include "foundation/runtime/Version.h"
#include "shell/core/link/IpcRequestQueue.h"
#include "shell/core/link/PeerCredentials.h"

#include <QDeadlineTimer>
#include <QtDebug>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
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

quint16 portOf(const sockaddr_in& a)
{
    return ntohs(a.sin_port);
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

void IpcServerThread::setPorts(const QList<quint16>& ports)
{
    m_ports = ports;
    m_portsSet = true;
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
    if (!isRunning())
        return;
    m_stop.store(true);
    wait();
}

quint16 IpcServerThread::waitUntilListening(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_port.load() == 0 && !isFinished() && !deadline.hasExpired())
        QThread::msleep(5);
    return m_port.load();
}

void IpcServerThread::run()
{
    const QByteArray greeting = getVersion().toLatin1();
    const QList<quint16> ports = m_portsSet ? m_ports : IpcServerPorts::ports();

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, serverAddress, &addr.sin_addr);
    bool bound = false;
    for (quint16 port : ports) {
        addr.sin_port = htons(port);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            bound = true;
            break;
        }
    }
    if (!bound || ::listen(fd, 10) != 0) {
        ::close(fd);
        return;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const quint16 port = portOf(addr);
    qDebug("ipcServer: listening on %s :%u", serverAddress, unsigned(port));
    m_port.store(port);

    while (!m_stop.load()) {
        const int ready = waitReadable(fd, kSliceMs, m_stop);
        if (ready == 0)
            continue;
        int client = -1;
        if (ready > 0)
            client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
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
    ::close(fd);
    qDebug("ipcServer: server exiting.");
}

QString IpcServerThread::serve(int fd, const QByteArray& greeting)
{
    sockaddr_in peerAddr{}, ourAddr{};
    socklen_t a = sizeof peerAddr, b = sizeof ourAddr;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peerAddr), &a) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&ourAddr), &b) != 0
        || !peer::sameUser(portOf(peerAddr), portOf(ourAddr))) {
        // Another user's process gets nothing, not even the greeting, so its
        // own start goes on to run an instance of its own.
        qDebug("ipcServer: refused a connection from another user (port %u)", unsigned(portOf(peerAddr)));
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
