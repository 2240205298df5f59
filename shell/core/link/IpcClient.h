#pragma once
// The client side of the single-instance link: a starting process looks for
// a running instance on every candidate port at once, for up to 3000 ms,
// and hands the first one that greets it as this build's server (and runs
// as this user) one request line.
#include "shell/core/link/IpcProtocol.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpSocket>

class IpcClient;

class IpcClientSocket : public QTcpSocket
{
    Q_OBJECT
public:
    IpcClientSocket(IpcClient* client, const QString& host, quint16 port);
    ~IpcClientSocket() override;

    quint16 port() const { return m_port; }

private slots:
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError);

private:
    friend class IpcClient;
    void drop();

    IpcClient* m_client;
    quint16 m_port;
    QByteArray m_greeting;
    bool m_dropping = false;
};

class IpcClient : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* clientTag = ipc::clientTag;

    // Searches at once: on return, socket() is the server's connection or null.
    explicit IpcClient(int timeoutMs = 3000, const QList<quint16>& ports = IpcServerPorts::ports(),
                       QObject* parent = nullptr);
    ~IpcClient() override;

    IpcClientSocket* socket() const { return m_accepted; }
    bool found() const { return m_accepted != nullptr; }

    // Both send one line, close the connection and return true when every
    // byte went out; false at once when no server was found.
    bool sendRequest(const QString& word);
    bool sendOpenRequest(unsigned mode, const QStringList& files);
    bool sendLine(const QByteArray& line);

private:
    friend class IpcClientSocket;
    void accept(IpcClientSocket* s);
    void socketGone(IpcClientSocket* s);

    QPointer<IpcClientSocket> m_accepted;
    int m_pending = 0;
};
