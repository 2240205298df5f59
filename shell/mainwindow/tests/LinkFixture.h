#pragma once
// The single-instance link as the program serves it, for window tests: a
// runtime folder of the test's own, the server thread and its queue handing
// requests to the window, and later starts of the program itself handing a
// file over.
#include "shell/core/link/IpcRequestQueue.h"
#include "shell/core/link/IpcServerThread.h"
#include "shell/link/OpenRequests.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace shelltest {

// A runtime folder of the test's own, so that the link meets no other
// instance on this machine; the earlier one is put back after.
class RuntimeFolder
{
public:
    RuntimeFolder() : m_dir(QStringLiteral("/tmp/qel-run-XXXXXX")), m_old(qgetenv("XDG_RUNTIME_DIR"))
    {
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    ~RuntimeFolder()
    {
        if (m_old.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_old);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// The link as the program serves it: the server thread, its queue handing
// requests to the window, refusing them while a quit is under way.
struct Link
{
    Link()
    {
        queue.setHandler(&handler);
        queue.startPolling();
        refuseHandOversWhileQuitting(&queue);
        server.start();
    }
    ~Link()
    {
        refuseHandOversWhileQuitting(nullptr);
        server.stopServer();
        queue.close();
    }
    IpcRequestQueue queue;
    ShellRequestHandler handler;
    IpcServerThread server{&queue};
};

// A later start of the program handing `file` over; runs without blocking
// the window's events.
struct LaterStart
{
    explicit LaterStart(const QString& file)
    {
        process.setProgram(QStringLiteral(QEL_PROGRAM_DIR "/bin/designer"));
        process.setArguments({file});
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start();
    }
    bool done() const { return process.state() == QProcess::NotRunning; }
    QString said() { return QString::fromLocal8Bit(process.readAllStandardError()); }
    QProcess process;
};

} // namespace shelltest
