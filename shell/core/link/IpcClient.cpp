#include "shell/core/link/IpcClient.h"
#include "foundation/settings/Version.h"
#include "shell/core/link/LinkPlace.h"
#include "shell/core/link/PeerCredentials.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtDebug>

#include <algorithm>

IpcClientSocket::IpcClientSocket(IpcClient* client, const QString& path) : QLocalSocket(client), m_client(client)
{
    connect(this, &QLocalSocket::readyRead, this, &IpcClientSocket::onReadyRead);
    connect(this, &QLocalSocket::disconnected, this, &IpcClientSocket::onDisconnected);
    connect(this, &QLocalSocket::errorOccurred, this, &IpcClientSocket::onError);
    client->m_pending++;
    connectToServer(path);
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
    m_client->wake();
}

void IpcClientSocket::onReadyRead()
{
    if (!m_client || m_dropping || m_client->m_accepted == this)
        return;
    // Everything that came, in 2048-byte reads; a silent server never wakes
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
    if (!peer::sameUser(int(socketDescriptor()))) {
        qDebug("ipcClient: the server at %s belongs to another user", qPrintable(fullServerName()));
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

void IpcClientSocket::onError(QLocalSocket::LocalSocketError)
{
    drop();
}

IpcClient::IpcClient(int timeoutMs, const QString& socketPath, QObject* parent)
    : QObject(parent), m_path(socketPath), m_timeoutMs(timeoutMs)
{
    const QString path = socketPath.isEmpty() ? ipc::linkPlace().socketPath : socketPath;
    if (path.isEmpty())
        return;
    new IpcClientSocket(this, path);

    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Let the socket work; one given up meanwhile is deleted here, so
        // the count is true. With no server to answer (the usual first
        // start) the socket fails at once, and the search ends without a
        // wait.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_accepted || m_pending == 0)
            break;
        if (deadline.hasExpired()) {
            m_timedOut = true;
            break;
        }
        // Then wait while it keeps working, until it answers or gives up.
        QEventLoop wait;
        m_wait = &wait;
        QTimer::singleShot(qMin<qint64>(100, qMax<qint64>(0, deadline.remainingTime())), &wait,
                           &QEventLoop::quit);
        wait.exec();
        m_wait = nullptr;
    }
    if (m_accepted)
        qDebug("ipcClient: connected to server on: %s", qPrintable(path));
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
    wake();
}

void IpcClient::wake()
{
    if (m_wait)
        m_wait->quit();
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

IpcClient::HandOver IpcClient::handOver(const QByteArray& line, int answerTimeoutMs)
{
    if (sendLine(line))
        return awaitAnswer(answerTimeoutMs) == ipc::Answer::Taken ? HandOver::Taken : HandOver::NotTaken;
    qDebug("ipcClient: the request did not go through; looking for the instance once more");
    IpcClient again(m_timeoutMs, m_path);
    if (!again.found() || !again.sendLine(line))
        return HandOver::NotSent;
    return again.awaitAnswer(answerTimeoutMs) == ipc::Answer::Taken ? HandOver::Taken : HandOver::NotTaken;
}

bool IpcClient::sendLine(const QByteArray& line)
{
    IpcClientSocket* s = m_accepted;
    if (!s || s->state() != QLocalSocket::ConnectedState)
        return false;
    qint64 written = s->write(line);
    bool ok = written == line.size();
    while (ok && s->bytesToWrite() > 0)
        ok = s->waitForBytesWritten(3000);
    return ok;
}

ipc::Answer IpcClient::awaitAnswer(int timeoutMs)
{
    IpcClientSocket* s = m_accepted;
    if (!s)
        return ipc::Answer::None;
    QByteArray got;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        got += s->readAll();
        // An answer is one short line; anything longer is none.
        if (got.contains('\n') || got.size() > 64 || s->state() != QLocalSocket::ConnectedState
            || deadline.hasExpired())
            break;
        s->waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000)));
    }
    const ipc::Answer answer = ipc::readAnswer(got);
    s->disconnectFromServer();
    if (s->state() != QLocalSocket::UnconnectedState)
        s->waitForDisconnected(1000);
    return answer;
}
