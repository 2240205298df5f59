#pragma once
// Request lines between the link's server thread and the GUI thread: the
// server appends, a timer on the GUI thread takes them in arrival order and
// hands each to the main window.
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
    ~IpcRequestQueue() override;

    // Appends a copy of a line; a null or empty line is ignored. Any thread.
    void enqueue(const QString& line);
    int count() const;
    // The oldest line, removed; a null string when none is queued.
    QString dequeue();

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
    mutable QMutex m_mutex;
    QTimer m_timer;
    QQueue<QString> m_lines;
    IpcRequestHandler* m_handler = nullptr;
    bool m_busy = false;
    std::function<bool(const QString&)> m_isFile;
};
