#include "shell/core/link/IpcClient.h"
#include "foundation/runtime/Version.h"
#include "shell/core/link/PeerCredentials.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>
#include <QtDebug>

IpcClientSocket::IpcClientSocket(IpcClient* client, const QString& host, quint16 port)
    : QTcpSocket(client), m_client(client), m_port(port)
{
    connect(this, &QTcpSocket::connected, this, &IpcClientSocket::onConnected);
    connect(this, &QTcpSocket::readyRead, this, &IpcClientSocket::onReadyRead);
    connect(this, &QTcpSocket::disconnected, this, &IpcClientSocket::onDisconnected);
    connect(this, &QTcpSocket::errorOccurred, this, &IpcClientSocket::onError);
    client->m_pending++;
    connectToHost(host, port);
}

IpcClientSocket::~IpcClientSocket()
{
    // Closing in the base class emits signals; this part is gone by then.
    disconnect(this, nullptr, this, nullptr);
    if (m_client)
        m_client->socketGone(this);
}

void IpcClientSocket::drop()
{
    if (!m_client || m_dropping || m_client->m_accepted == this)
        return;
    m_dropping = true;
    deleteLater();
}

void IpcClientSocket::onConnected()
{
    IpcServerPorts::remove(m_port);
}

void IpcClientSocket::onReadyRead()
{
    if (!m_client || m_dropping || m_client->m_accepted == this)
        return;
    // Everything that came, in 2048-byte reads; a silent port never wakes
    // this again, so nothing may be left unread.
    while (bytesAvailable() > 0 && m_greeting.size() <= ipc::maxGreetingBytes)
        m_greeting += read(2048);
    if (!m_greeting.contains('\n')) {
        if (m_greeting.size() > ipc::maxGreetingBytes)
            drop();
        return;
    }
    if (!ipc::greetingAccepted(m_greeting, Version::isBeta())) {
        drop();
        return;
    }
    // The greeting names our server; make sure it runs as our user, so that
    // no other user's process can collect the names of the files we open.
    if (!peer::sameUser(peerPort(), localPort())) {
        qDebug("ipcClient: the server on port %u belongs to another user", unsigned(m_port));
        drop();
        return;
    }
    m_greeting.replace("\n", "");
    m_client->accept(this);
}

void IpcClientSocket::onDisconnected()
{
    drop();
}

void IpcClientSocket::onError(QAbstractSocket::SocketError)
{
    drop();
}

IpcClient::IpcClient(int timeoutMs, const QList<quint16>& ports, QObject* parent) : QObject(parent)
{
    for (quint16 port : ports)
        new IpcClientSocket(this, QString::fromLatin1(ipc::serverAddress), port);

    QDeadlineTimer deadline(timeoutMs);
    while (!m_accepted && m_pending != 0 && !deadline.hasExpired()) {
        // Let the sockets work, then wait a little while they keep working.
        QCoreApplication::processEvents();
        QEventLoop wait;
        QTimer::singleShot(qMin<qint64>(100, qMax<qint64>(0, deadline.remainingTime())), &wait,
                           &QEventLoop::quit);
        wait.exec();
        // Sockets given up meanwhile are deleted here, so the count is true.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (m_accepted)
        qDebug("ipcClient: connected to server on: %s :%u", qPrintable(m_accepted->peerAddress().toString()),
               unsigned(m_accepted->peerPort()));
}

IpcClient::~IpcClient()
{
    // Sockets are children: they go with the client and must not call back.
    for (IpcClientSocket* s : findChildren<IpcClientSocket*>())
        s->m_client = nullptr;
}

void IpcClient::accept(IpcClientSocket* s)
{
    if (m_accepted)
        return;
    m_accepted = s;
    if (m_pending > 0)
        m_pending--;
}

void IpcClient::socketGone(IpcClientSocket* s)
{
    if (m_accepted == s)
        m_accepted = nullptr;
    if (m_pending > 0)
        m_pending--;
}

bool IpcClient::sendRequest(const QString& word)
{
    return sendLine(ipc::shortRequest(word));
}

bool IpcClient::sendOpenRequest(unsigned mode, const QStringList& files)
{
    return sendLine(ipc::openRequest(mode, files));
}

bool IpcClient::sendLine(const QByteArray& line)
{
    IpcClientSocket* s = m_accepted;
    if (!s)
        return false;
    qint64 written = s->write(line);
    bool ok = written == line.size();
    while (ok && s->bytesToWrite() > 0)
        ok = s->waitForBytesWritten(3000);
    s->disconnectFromHost();
    if (s->state() != QAbstractSocket::UnconnectedState)
        s->waitForDisconnected(1000);
    return ok;
}
