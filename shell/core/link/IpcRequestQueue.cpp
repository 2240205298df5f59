#include "shell/core/link/IpcRequestQueue.h"
#include "shell/core/link/IpcProtocol.h"

#include <QFileInfo>
#include <QMutexLocker>

IpcRequestQueue::IpcRequestQueue(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &IpcRequestQueue::timeout);
    m_isFile = [](const QString& path) { return QFileInfo(path).isFile(); };
}

IpcRequestQueue::~IpcRequestQueue() = default;

void IpcRequestQueue::enqueue(const QString& line)
{
    if (line.isEmpty())
        return;
    QMutexLocker l(&m_mutex);
    m_lines.enqueue(QString::fromLatin1(line.toLatin1()));
}

int IpcRequestQueue::count() const
{
    QMutexLocker l(&m_mutex);
    return int(m_lines.size());
}

QString IpcRequestQueue::dequeue()
{
    QMutexLocker l(&m_mutex);
    return m_lines.isEmpty() ? QString() : m_lines.dequeue();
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
