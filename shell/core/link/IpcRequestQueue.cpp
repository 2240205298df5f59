#include "shell/core/link/IpcRequestQueue.h"
#include "shell/core/link/IpcProtocol.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Tells the start at the other end of `fd` what became of its request and
// lets go of the connection. A start that has gone meanwhile hears nothing.
void answer(int fd, const char* text)
{
    if (fd < 0)
        return;
    const size_t n = std::strlen(text);
    ssize_t sent;
    do
        sent = ::send(fd, text, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);
    ::close(fd);
}

} // namespace

IpcRequestQueue::IpcRequestQueue(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &IpcRequestQueue::timeout);
    m_isFile = [](const QString& path) { return QFileInfo(path).isFile(); };
}

IpcRequestQueue::~IpcRequestQueue()
{
    close();
}

void IpcRequestQueue::enqueue(const QString& line, int senderFd)
{
    bool queued = false;
    {
        QMutexLocker l(&m_mutex);
        if (!line.isEmpty() && !m_closed && !m_refusing) {
            m_lines.enqueue({QString::fromLatin1(line.toLatin1()), senderFd});
            queued = true;
        }
    }
    if (!queued) {
        answer(senderFd, ipc::refusedAnswer);
        return;
    }
    // Taken up at once on the GUI thread rather than at the next poll: the
    // start that sent it waits for the answer.
    QMetaObject::invokeMethod(this, &IpcRequestQueue::timeout, Qt::QueuedConnection);
}

int IpcRequestQueue::count() const
{
    QMutexLocker l(&m_mutex);
    return int(m_lines.size());
}

QString IpcRequestQueue::dequeue()
{
    Line line;
    {
        QMutexLocker l(&m_mutex);
        if (m_lines.isEmpty())
            return QString();
        line = m_lines.dequeue();
    }
    answer(line.senderFd, ipc::takenAnswer);
    return line.text;
}

void IpcRequestQueue::close()
{
    QQueue<Line> refused;
    {
        QMutexLocker l(&m_mutex);
        m_closed = true;
        refused.swap(m_lines);
    }
    for (const Line& line : refused)
        answer(line.senderFd, ipc::refusedAnswer);
}

void IpcRequestQueue::setRefusing(bool on)
{
    QQueue<Line> refused;
    {
        QMutexLocker l(&m_mutex);
        m_refusing = on;
        if (on)
            refused.swap(m_lines);
    }
    for (const Line& line : refused)
        answer(line.senderFd, ipc::refusedAnswer);
}

void IpcRequestQueue::startPolling()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void IpcRequestQueue::timeout()
{
    // A handler may run a nested event loop (a question box); the lines that
    // arrive meanwhile wait for the outer call, so they keep their order.
    if (!m_handler || m_busy)
        return;
    m_busy = true;
    while (count() != 0) {
        const ipc::Request r = ipc::parseRequest(dequeue(), m_isFile);
        if (r.kind == ipc::Request::Open) {
            m_handler->processIpcOpenRequest(r.mode, r.files);
            m_handler->userNotify();
        } else if (r.kind == ipc::Request::Notify) {
            m_handler->userNotify();
        }
    }
    m_busy = false;
}
