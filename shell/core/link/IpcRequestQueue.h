#pragma once
// Request lines between the link's server thread and the GUI thread: the
// server appends, the GUI thread takes them in arrival order (at once when
// a line arrives, and on a 1000 ms poll) and hands each to the main window.
// A line may come with the connection of the start that sent it: that start
// hears "taken" when the window takes the line up, or "refused" when the
// queue is closed before (the program is quitting), so it never reports a
// hand-over that came to nothing as done.
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

// What the running instance does with a request; the main window.
class IpcRequestHandler
{
public:
    virtual ~IpcRequestHandler() = default;
    virtual void processIpcOpenRequest(unsigned mode, const QStringList& files) = 0;
    // Activates and raises the main window.
    virtual void userNotify() = 0;
};

class IpcRequestQueue : public QObject
{
    Q_OBJECT
public:
    explicit IpcRequestQueue(QObject* parent = nullptr);
    // Refuses what is still queued.
    ~IpcRequestQueue() override;

    // Appends a copy of a line; a null or empty line is ignored. The queue
    // takes `senderFd` (the sender's connection, -1 for none), answers on
    // it and closes it. Once the queue is closed, the line is refused at
    // once. Any thread.
    void enqueue(const QString& line, int senderFd = -1);
    int count() const;
    // The oldest line, removed, its sender told it was taken; a null string
    // when none is queued.
    QString dequeue();
    // Takes no more lines: every sender of a line still queued, or of one
    // that comes later, is told it was refused.
    void close();
    // While a quit is under way (on): every sender of a line still queued,
    // or of one that comes meanwhile, is told it was refused, as after
    // close(); off again (the quit cancelled), lines are taken as before.
    void setRefusing(bool on);

    // Starts the 1000 ms poll unless it runs already.
    void startPolling();
    bool isPolling() const { return m_timer.isActive(); }

    // The handler; requests stay queued while there is none.
    void setHandler(IpcRequestHandler* handler) { m_handler = handler; }
    // How a file name is recognised when a name with commas is joined back.
    void setFileTest(std::function<bool(const QString&)> isFile) { m_isFile = std::move(isFile); }

public slots:
    void timeout();

private:
    struct Line
    {
        QString text;
        int senderFd = -1;
    };

    mutable QMutex m_mutex;
    QTimer m_timer;
    QQueue<Line> m_lines;
    bool m_closed = false;
    bool m_refusing = false;
    IpcRequestHandler* m_handler = nullptr;
    bool m_busy = false;
    std::function<bool(const QString&)> m_isFile;
};
