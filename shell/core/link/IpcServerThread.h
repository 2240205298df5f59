#pragma once
// The server side of the single-instance link: a thread that listens on a
// Unix domain socket in the user's private runtime folder, greets each
// client of this user, reads one request line and queues it for the GUI
// thread. A lock file beside the socket makes it the one server of its
// user and session. It ends by polling its stop flag; nothing ever
// terminates it.
#include "shell/core/link/IpcProtocol.h"

#include <QString>
#include <QThread>
#include <atomic>

class IpcRequestQueue;

class IpcServerThread : public QThread
{
    Q_OBJECT
public:
    enum class Claim {
        Listening, // this process is the server
        Busy,      // another process holds the link's lock
        Failed,    // no private place, or the socket could not be made
    };

    explicit IpcServerThread(IpcRequestQueue* queue, QObject* parent = nullptr);
    ~IpcServerThread() override;

    // The socket to listen on, its lock file beside it; ipc::linkPlace()
    // unless set before claim() or start().
    void setSocketPath(const QString& path);
    QString socketPath() const { return m_path; }

    // Takes the lock, replaces a socket left by a process that died, binds
    // and listens, at once on the calling thread; run() does it otherwise.
    Claim claim();
    // Sets the stop flag and waits for the thread to end (it notices the
    // flag within about 100 ms); the socket file goes, the lock is let go.
    void stopServer();
    bool isListening() const { return m_listening.load(); }
    // Blocks until the thread listens or has ended; whether it listens.
    bool waitUntilListening(int timeoutMs = 5000) const;

    static QString getServerTag();
    static QString getVersion();

protected:
    void run() override;

private:
    // One connection: the line it delivered, or a null string.
    QString serve(int fd, const QByteArray& greeting);
    Claim bindAndListen();
    void release();

    IpcRequestQueue* m_queue;
    QString m_path;
    QString m_lockPath;
    int m_listenFd = -1;
    int m_lockFd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_listening{false};
};
