/*
 * Runs one child process with its standard output on a pipe, and stops a child left over from an
 * earlier run. After start, readLine collects output up to a line, the end or a time limit, while
 * isRunning and kill ask the system about the child and record its end through reap. These two and
 * start share the process state under m_lock; readLine and closeOutput use the pipe without it, so
 * they must not overlap. StaleHelper works from a pid file and checks the process under /proc
 * before it signals it.
 */
#include "text/client/HelperProcess.h"
#include "foundation/io/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Makes the null-terminated array that execve expects. The pointers lead into the given strings,
// which must stay alive and unchanged while the array is in use.
std::vector<char*> pointers(std::vector<QByteArray>& strings)
{
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (QByteArray& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// The system kills a child asked to die with its parent when the thread
// that forked it ends, not the process. Children are therefore forked on
// one thread that lives as long as the program, whichever thread asks.
class Launcher
{
public:
    static Launcher& instance()
    {
        static Launcher* launcher = new Launcher; // never ends before the program
        return *launcher;
    }
    pid_t fork(const std::function<pid_t()>& forkChild)
    {
        std::unique_lock<std::mutex> l(m_lock);
        m_idle.wait(l, [&] { return !m_job; });
        // Only the address is handed over. The function stays alive because this thread waits
        // below until the job pointer is null again.
        m_job = &forkChild;
        m_wake.notify_all();
        m_done.wait(l, [&] { return m_job == nullptr; });
        m_idle.notify_all();
        return m_result;
    }

private:
    Launcher()
    {
        std::thread([this] { loop(); }).detach();
    }
    void loop()
    {
        std::unique_lock<std::mutex> l(m_lock);
        for (;;) {
            m_wake.wait(l, [&] { return m_job != nullptr; });
            // The job runs with m_lock held; waiting for the next job releases it.
            m_result = (*m_job)();
            m_job = nullptr;
            m_done.notify_all();
        }
    }
    std::mutex m_lock;
    std::condition_variable m_wake, m_done, m_idle;
    const std::function<pid_t()>* m_job = nullptr;
    pid_t m_result = -1;
};

} // namespace

HelperProcess::~HelperProcess()
{
    // The child is killed and collected here, so it neither outlives this object nor stays behind
    // as a zombie.
    kill();
    closeOutput();
}

bool HelperProcess::start(const QString& program, const QStringList& arguments, bool dieWithParent,
                          QString* error)
{
    std::lock_guard<std::mutex> l(m_lock);
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        *error = QStringLiteral("%1: not an executable file").arg(program);
        return false;
    }
    // Everything the child needs is made before it exists: between fork and
    // exec only plain system calls are safe in a threaded program.
    std::vector<QByteArray> argStrings{QFile::encodeName(program)};
    for (const QString& a : arguments)
        argStrings.push_back(QFile::encodeName(a));
    std::vector<QByteArray> envStrings;
    // The inherited entry, matched by its 16 characters including the equals sign, is left out so
    // that the variable does not appear twice.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            envStrings.emplace_back(*e);
    envStrings.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> argv = pointers(argStrings), envp = pointers(envStrings);

    int pipeFds[2];
    // Both ends close on exec, but the copy that dup2 makes as standard output stays open. The
    // parent closes its own write end after the fork; otherwise readLine would never see the end
    // of the output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const pid_t parent = ::getpid();
    int forkError = 0; // errno of the thread that forked
    const std::function<pid_t()> forkChild = [&]() -> pid_t {
        const pid_t child = ::fork();
        forkError = errno;
        if (child != 0)
            return child;
        if (dieWithParent) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The parent may have ended before the death signal was set, and then no signal would
            // come. A changed parent id shows this, which is why the id is taken before the fork.
            if (::getppid() != parent)
                ::_exit(127);
        }
        ::dup2(pipeFds[1], STDOUT_FILENO);
#ifdef SYS_close_range
        ::syscall(SYS_close_range, 3u, ~0u, 0u);
#endif
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    };
    // A failed exec is not reported here, since the fork itself succeeded. The child exits with
    // 127, and readLine then meets the end of the output without a line.
    const pid_t pid = dieWithParent ? Launcher::instance().fork(forkChild) : forkChild();
    if (pid < 0) {
        *error = QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(std::strerror(forkError)));
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    ::close(pipeFds[1]);
    m_pid = pid;
    m_running = true;
    m_normalExit = false;
    m_exitCode = 0;
    m_out = pipeFds[0];
    m_pending.clear();
    return true;
}

HelperProcess::LineResult HelperProcess::readLine(QByteArray* line, int ms)
{
    // The deadline is fixed once, so interrupted waits and partial reads do not extend the limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const qsizetype nl = m_pending.indexOf('\n');
        if (nl >= 0) {
            *line = m_pending.left(nl);
            m_pending.remove(0, nl + 1);
            return GotLine;
        }
        // The pipe has closed and no full line is left: the remaining bytes go out once, and a
        // further call gives an empty line.
        if (m_out < 0) {
            *line = m_pending;
            m_pending.clear();
            return Ended;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return TimedOut;
        pollfd p{m_out, POLLIN, 0};
        const int r = ::poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR)
            continue;
        // A wait that ran out comes back to the time test above, which then returns TimedOut.
        if (r <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(m_out, buf, sizeof buf);
        if (n > 0) {
            m_pending.append(buf, n);
            // A version line is short; output without a line feed is not one.
            if (m_pending.size() > 4096 && m_pending.indexOf('\n') < 0) {
                *line = m_pending.left(64);
                m_pending.clear();
                return GotLine;
            }
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // The loop goes on after closing, so that the next turn can hand out what is still
            // pending.
            closeOutput();
        }
    }
}

void HelperProcess::closeOutput()
{
    if (m_out >= 0) {
        ::close(m_out);
        // -1 marks the pipe as closed, so a second call does nothing and the descriptor number,
        // which the system may reuse, is not closed again.
        m_out = -1;
    }
}

// Called with m_lock held and a status from waitpid. A child ended by a signal has no exit code
// and gets -1.
void HelperProcess::reap(int status)
{
    m_running = false;
    m_normalExit = WIFEXITED(status);
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HelperProcess::isRunning()
{
    std::lock_guard<std::mutex> l(m_lock);
    // Once the child is collected its process id may go to another process, so it must not be
    // waited for or signalled again.
    if (!m_running)
        return false;
    int status = 0;
    // WNOHANG returns 0 at once while the child still runs, which leaves m_running as it is.
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid)
        reap(status);
    else if (r < 0 && errno == ECHILD)
        m_running = false;
    return m_running;
}

void HelperProcess::kill()
{
    std::lock_guard<std::mutex> l(m_lock);
    if (!m_running)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    pid_t r;
    do {
        // SIGKILL cannot be caught, so this wait ends once the system has taken the child down. If
        // the child had already exited by itself, its own exit status is what gets recorded.
        r = ::waitpid(m_pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r == m_pid)
        reap(status);
    else
        m_running = false;
}

namespace StaleHelper {

bool remember(const QString& pidFile, pid_t pid)
{
    return writeFileSafely(pidFile, QByteArray::number(qint64(pid)) + '\n', nullptr);
}

bool stop(const QString& pidFile, const QString& program, const QString& commandPath)
{
    QFile f(pidFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const qint64 pid = f.read(32).trimmed().toLongLong(&ok);
    f.close();
    // The file goes before the checks, so whatever they find, the same id is not tried again at
    // the next start.
    QFile::remove(pidFile);
    // For kill, 0 and negative numbers mean whole groups of processes, and 1 is the system's first
    // process.
    if (!ok || pid <= 1 || pid == qint64(::getpid()))
        return false;
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    // The same program (the kernel keeps 15 characters of its name) ...
    QFile comm(proc + QStringLiteral("comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return false;
    const QByteArray name = comm.readAll().trimmed();
    if (name != QFile::encodeName(QFileInfo(program).fileName()).left(15))
        return false;
    // ... run by this user ...
    QFileInfo owner(proc);
    if (owner.ownerId() != ::getuid())
        return false;
    // ... on these exchange files.
    QFile cmdline(proc + QStringLiteral("cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    // The kernel separates the arguments by zero bytes. The path must equal one whole argument, so
    // a longer path that merely contains it does not match.
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    if (!args.contains(QFile::encodeName(commandPath)))
        return false;
    // The process is not a child of this one, so it is signalled but cannot be collected here.
    return ::kill(pid_t(pid), SIGKILL) == 0;
}

} // namespace StaleHelper
