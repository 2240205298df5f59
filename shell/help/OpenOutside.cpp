#include "shell/help/OpenOutside.h"

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QPointer>
#include <QProcess>

namespace outside {
namespace {

// One opening: the commands left to try, the one running.
class Opening : public QObject
{
public:
    // The commands run in the environment of the moment they were asked
    // for, each of them.
    Opening(const QList<QStringList>& commands, Failed failed, Opened opened)
        : QObject(QCoreApplication::instance()), m_left(commands), m_failed(std::move(failed)),
          m_opened(std::move(opened)), m_environment(QProcessEnvironment::systemEnvironment())
    {
    }
    ~Opening() override
    {
        // Only the shell around the command goes: what it started stays.
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished();
        }
    }

    void next()
    {
        if (m_left.isEmpty()) {
            if (m_failed)
                m_failed(m_tried);
            deleteLater();
            return;
        }
        const QStringList command = m_left.takeFirst();
        m_tried << command.first();
        if (m_process) {
            // Ended (this runs from its own signal): deleted once back.
            m_process->disconnect(this);
            m_process->deleteLater();
        }
        m_process = new QProcess(this);
        m_process->setStandardInputFile(QProcess::nullDevice());
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(QProcess::nullDevice());
        m_process->setWorkingDirectory(m_workingFolder);
        m_process->setProcessEnvironment(m_environment);
        connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            if (status == QProcess::NormalExit && code == 0) {
                if (m_opened)
                    m_opened();
                deleteLater();
                return;
            }
            next();
        });
        connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                QMetaObject::invokeMethod(
                    this, [this] { next(); }, Qt::QueuedConnection);
        });
        // sh -c '"$@" & wait $!' sh <command>: the command's own status,
        // 127 when it cannot be started, and the command outlives the shell.
        m_process->start(QStringLiteral("/bin/sh"),
            QStringList {QStringLiteral("-c"), QStringLiteral("\"$@\" & wait $!"), QStringLiteral("sh")}
                + command);
    }

private:
    QList<QStringList> m_left;
    QStringList m_tried;
    Failed m_failed;
    Opened m_opened;
    QProcessEnvironment m_environment;
    QString m_workingFolder = QDir::currentPath();
    QPointer<QProcess> m_process;
};

} // namespace

void open(const QList<QStringList>& commands, Failed failed, Opened opened)
{
    auto* opening = new Opening(commands, std::move(failed), std::move(opened));
    opening->next();
}

} // namespace outside
