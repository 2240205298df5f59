#pragma once
// A child process started and watched from any thread: the font helper.
// Its standard output comes back through a pipe (read with a time limit),
// its standard error is the parent's. Whether it still runs, and its end,
// are asked of the system directly, so a worker thread notices a helper
// that died while the thread that started it is busy. Only this child is
// ever signalled, by its process id.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <mutex>
#include <sys/types.h>

class HelperProcess
{
public:
    HelperProcess() = default;
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Starts `program` with `arguments`; its environment is the parent's
    // with QT_QPA_PLATFORM set to "offscreen" (the helper shows no window).
    // With `dieWithParent` the child is killed when the program ends,
    // whichever thread starts it.
    bool start(const QString& program, const QStringList& arguments, bool dieWithParent,
               QString* error);

    enum LineResult { GotLine, Ended, TimedOut };
    // The first line of standard output (without its line feed), waiting
    // at most `ms`: Ended when the output closed first (the line then holds
    // what came), TimedOut when the time passed.
    LineResult readLine(QByteArray* line, int ms);
    // Stops reading standard output.
    void closeOutput();

    bool isRunning();
    // After the end: whether it exited by itself (not by a signal).
    bool exitedNormally() const { return m_normalExit; }
    int exitCode() const { return m_exitCode; }
    pid_t pid() const { return m_pid; }
    // Kills the child (if it runs) and collects it.
    void kill();

private:
    void reap(int status);

    std::mutex m_lock;
    pid_t m_pid = -1;
    bool m_running = false;
    bool m_normalExit = false;
    int m_exitCode = 0;
    int m_out = -1;
    QByteArray m_pending;
};

// The font helper left running by an earlier run of the program: its
// process id is kept in a file; only a process that still runs that very
// program for this user with these exchange files is killed.
namespace StaleHelper {
// Writes `pid` to the file; false when it cannot be written.
bool remember(const QString& pidFile, pid_t pid);
// Kills the remembered process when it is ours and removes the file.
// Returns whether a process was killed.
bool stop(const QString& pidFile, const QString& program, const QString& commandPath);
} // namespace StaleHelper
