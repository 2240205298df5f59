#pragma once
// The client side of the single-instance link: a starting process connects
// to the link's socket of its user and session, waits up to 3000 ms for a
// greeting of this build's server (run by this user), hands it one request
// line and waits for the answer: taken up by the instance's window, or
// refused because it quits.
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

    // How long a start waits for the instance to take its request up.
    static constexpr int answerPatienceMs = 60000;

    // Each sends one line and returns true when every byte went out; false
    // at once when no server was found. The connection stays open for the
    // answer.
    bool sendRequest(const QString& word);
    bool sendOpenRequest(unsigned mode, const QStringList& files);
    bool sendLine(const QByteArray& line);
    // Waits up to `timeoutMs` for the answer to the line sent, then closes
    // the connection. None: closed without an answer, or none in time.
    ipc::Answer awaitAnswer(int timeoutMs = answerPatienceMs);

    enum class HandOver {
        NotSent,  // no server took the line
        Taken,    // the instance took the request up
        NotTaken, // refused (the instance quit first), or no answer
    };
    // Sends the line and waits for the answer; when the line does not go
    // through (the server let go of the connection first), looks for the
    // server once more and sends it again.
    HandOver handOver(const QByteArray& line, int answerTimeoutMs = answerPatienceMs);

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
