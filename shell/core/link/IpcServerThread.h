#pragma once
// The server side of the single-instance link: a thread that listens on a
// Unix domain socket in the user's private runtime folder, greets each
// client of this user, reads one request line and queues it for the GUI
// thread with the client's connection, on which the queue answers. Clients are served side by side: one that is slow to send its
// line is waited for while its process runs (up to a limit, logged when it
// is given up) and holds up nobody else. A lock file beside the socket
// makes it the one server of its user and session. It ends by polling its
// stop flag; nothing ever terminates it.
#include "shell/core/link/IpcProtocol.h"

#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <atomic>
#include <sys/types.h>
#include <vector>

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
    // A claim that failed (not one found busy) is logged once and not
    // tried again.
    Claim claim();
    // Why the claim failed, for the user; null unless it did.
    const QString& problem() const { return m_problem; }
    // Sets the stop flag and waits for the thread to end (it notices the
    // flag within about 100 ms); the socket file goes, the lock is let go.
    void stopServer();
    bool isListening() const { return m_listening.load(); }
    // Blocks until the thread listens or has ended; whether it listens.
    bool waitUntilListening(int timeoutMs = 5000) const;

    // How long a client that was greeted may take to send its line while
    // its process runs (30 s unless set).
    void setPatience(int ms) { m_patienceMs.store(ms); }

    static QString getServerTag();
    static QString getVersion();

protected:
    void run() override;

private:
    struct Connection
    {
        int fd = -1;
        pid_t pid = 0;
        QElapsedTimer since;
        ipc::LineReader reader;
    };
    // Takes the next client into `open` after greeting it; false when the
    // listening socket failed for good.
    bool acceptOne(const QByteArray& greeting, std::vector<Connection>& open);
    // Reads what a client sent; false when its connection is done with
    // (its line queued with the connection, refused, or closed).
    bool read(Connection& k);
    // Whether a client that sent nothing more is still waited for.
    bool keepWaiting(const Connection& k) const;
    Claim bindAndListen();
    Claim failed(const QString& why);
    void release();

    IpcRequestQueue* m_queue;
    QString m_path;
    QString m_lockPath;
    int m_listenFd = -1;
    int m_lockFd = -1;
    QString m_problem;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_listening{false};
    std::atomic<int> m_patienceMs{30000};
};
