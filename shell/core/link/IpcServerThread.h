#pragma once
// The server side of the single-instance link: a thread that listens on the
// first free candidate port of the loopback address, greets each client of
// this user, reads one request line and queues it for the GUI thread. It
// ends by polling its stop flag; nothing ever terminates it.
#include "shell/core/link/IpcProtocol.h"

#include <QList>
#include <QString>
#include <QThread>
#include <atomic>

class IpcRequestQueue;

class IpcServerThread : public QThread
{
    Q_OBJECT
public:
    static constexpr const char* serverAddress = ipc::serverAddress;

    explicit IpcServerThread(IpcRequestQueue* queue, QObject* parent = nullptr);
    ~IpcServerThread() override;

    // The ports to try; IpcServerPorts::ports() unless set before start().
    void setPorts(const QList<quint16>& ports);
    // Sets the stop flag and waits for the thread to end (it notices the
    // flag within about 100 ms).
    void stopServer();
    // The port listened on; 0 until listening (or when no port was free).
    quint16 listeningPort() const { return m_port.load(); }
    // Blocks until the thread listens or has ended; the port or 0.
    quint16 waitUntilListening(int timeoutMs = 5000) const;

    static QString getServerTag();
    static QString getVersion();

protected:
    void run() override;

private:
    // One connection: the line it delivered, or a null string.
    QString serve(int fd, const QByteArray& greeting);

    IpcRequestQueue* m_queue;
    QList<quint16> m_ports;
    bool m_portsSet = false;
    std::atomic<bool> m_stop{false};
    std::atomic<quint16> m_port{0};
};
