#pragma once
// The client side of the single-instance link: a starting process connects
// to the link's socket of its user and session, waits up to 3000 ms for a
// greeting of this build's server (run by this user), and hands it one
// request line.
#include "shell/core/link/IpcProtocol.h"

#include <QByteArray>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QStringList>

class IpcClient;
class QEventLoop;

class IpcClientSocket : public QLocalSocket
{
    Q_OBJECT
public:
    IpcClientSocket(IpcClient* client, const QString& path);
    ~IpcClientSocket() override;

private slots:
    void onReadyRead();
    void onDisconnected();
    void onError(QLocalSocket::LocalSocketError);

private:
    friend class IpcClient;
    void drop();

    IpcClient* m_client;
    QByteArray m_greeting;
    bool m_dropping = false;
};

class IpcClient : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* clientTag = ipc::clientTag;

    // Searches at once: on return, socket() is the server's connection or
    // null. An empty path stands for ipc::linkPlace()'s.
    explicit IpcClient(int timeoutMs = 3000, const QString& socketPath = QString(), QObject* parent = nullptr);
    ~IpcClient() override;

    IpcClientSocket* socket() const { return m_accepted; }
    bool found() const { return m_accepted != nullptr; }
    // Whether the search ended at its time limit with a server still
    // unanswered (rather than as soon as every socket answered or failed).
    bool timedOut() const { return m_timedOut; }

    // Both send one line, close the connection and return true when every
    // byte went out; false at once when no server was found.
    bool sendRequest(const QString& word);
    bool sendOpenRequest(unsigned mode, const QStringList& files);
    bool sendLine(const QByteArray& line);
    // Sends the line; when it does not go through (the server let go of
    // the connection first), looks for the server once more and sends it
    // again. Whether it went out.
    bool handOver(const QByteArray& line);

private:
    friend class IpcClientSocket;
    void accept(IpcClientSocket* s);
    void socketGone(IpcClientSocket* s);
    // Ends the search's wait: a socket answered or was given up.
    void wake();

    QString m_path;
    int m_timeoutMs;
    QPointer<IpcClientSocket> m_accepted;
    int m_pending = 0;
    bool m_timedOut = false;
    QEventLoop* m_wait = nullptr;
};
