#pragma once
// Helpers of the link tests (and of others that talk to a local peer): free
// loopback ports, a plain POSIX client of the link's socket, and a capture
// of the log lines the link writes.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <arpa/inet.h>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace linktest {

// Loopback ports nobody listens on right now: bound to port 0 and let go.
inline QList<quint16> freePorts(int n)
{
    QList<int> fds;
    QList<quint16> ports;
    for (int i = 0; i < n; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ports << ntohs(a.sin_port);
        fds << fd;
    }
    for (int fd : fds)
        ::close(fd);
    return ports;
}

// The address of a Unix domain socket at `path`.
inline sockaddr_un unixAddress(const char* path)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path, sizeof a.sun_path - 1);
    return a;
}

// Binds a new Unix domain socket to `path` and, when asked, listens on it;
// the descriptor or -1. Plain system calls only, so that a forked child
// may use it (as may the helpers below).
inline int bindTo(const char* path, bool listening)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un a = unixAddress(path);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0
        && (!listening || ::listen(fd, 1) == 0))
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Connects a Unix domain socket to `path`; the descriptor or -1.
inline int connectTo(const char* path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un a = unixAddress(path);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// A blocking client of the link's socket.
class RawClient
{
public:
    explicit RawClient(const QString& path)
    {
        m_fd = connectTo(QFile::encodeName(path).constData());
    }
    ~RawClient() { close(); }
    bool connected() const { return m_fd >= 0; }

    // Reads until a line feed, the end of the stream or the time-out.
    QByteArray readLine(int timeoutMs = 60000)
    {
        QByteArray got;
        QDeadlineTimer deadline(timeoutMs);
        while (!got.contains('\n') && !deadline.hasExpired()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
                break;
            char buf[256];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0) {
                m_eof = true;
                break;
            }
            got.append(buf, qsizetype(n));
        }
        return got;
    }
    // True when the server closed the connection within the time.
    bool closedByPeer(int timeoutMs)
    {
        if (m_eof)
            return true;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        char c;
        return ::recv(m_fd, &c, 1, 0) <= 0;
    }
    // Sends all bytes; false when the server closed the connection first.
    bool send(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    bool m_eof = false;
};

// Collects toolkit messages for the length of a test.
class LogCapture
{
public:
    LogCapture()
    {
        std::lock_guard<std::mutex> l(mutex());
        linesRef().clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const
    {
        std::lock_guard<std::mutex> l(mutex());
        return linesRef();
    }
    bool contains(const QString& line) const { return lines().contains(line); }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& linesRef()
    {
        static QStringList l;
        return l;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        std::lock_guard<std::mutex> l(mutex());
        linesRef() << text;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace linktest
