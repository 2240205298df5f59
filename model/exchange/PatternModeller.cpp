/*
 * Runs an external program on a copy of a pattern and takes the edited copy back.
 * launchPatternEmbossa() writes the hand-over file, starts the process and records the job; the
 * process's finished signal then leads to importFromEmbossa(), which reads the result, offers it
 * to the commands and removes both files. m_jobs and m_ids share the pattern name as key and must
 * be filled and emptied together. setProgram() has to come first, since without a program no job
 * starts.
 */
#include "model/exchange/PatternModeller.h"
#include "foundation/io/SafeFile.h"
#include "model/property/CarvingCommands.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Surface.h"
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <memory>

namespace {
// The largest result file read: a full exchange map and its head.
constexpr qint64 maxResultBytes = (qint64(1) << 31);
} // namespace

PatternModeller::PatternModeller(const QString& libraryDir, CarvingCommands* commands, QObject* parent)
    : QObject(parent), m_libraryDir(libraryDir), m_commands(commands)
{
}

// Ends the jobs while the maps still exist, before the QObject base deletes any child processes.
PatternModeller::~PatternModeller() { shutdown(); }

QString PatternModeller::findProgram(const QString& configured)
{
    // A configured path that is not an executable file gives an empty string. The search path is
    // used only when nothing is configured.
    if (!configured.isEmpty()) {
        const QFileInfo info(configured);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(QString::fromLatin1(programName));
}

void PatternModeller::setProgram(const QString& program)
{
    m_program = program;
    m_folder = program.isEmpty() ? QString() : QFileInfo(program).absolutePath();
}

int PatternModeller::getNextId()
{
    // Shared by all instances, so two modellers working in one folder do not pick the same file
    // names.
    static std::atomic<int> next{1};
    return next++;
}

QString PatternModeller::toEmbossa(int id) { return QStringLiteral("toEmbossa_%1.ptr").arg(id); }
QString PatternModeller::fromEmbossa(int id) { return QStringLiteral("fromEmbossa_%1.ptr").arg(id); }

QString PatternModeller::path(const QString& file) const { return QDir(m_libraryDir).filePath(file); }

PatternModeller::Start PatternModeller::launchPatternEmbossa(const Pattern& pattern, Notice* warning)
{
    auto warn = [&](const char* title, const char* text) {
        if (warning) {
            warning->title = QString::fromLatin1(title);
            warning->text = QString::fromLatin1(text);
        }
    };
    if (pattern.isVector()) {
        warn("Can't Edit", "Editing vector patterns not yet supported");
        return Start::Refused;
    }
    const QString name = pattern.name;
    // Drawn before the checks below, so a refused start uses up a number: if id 3 is refused here,
    // the next call gets 4. Gaps are harmless, as ids only need to differ.
    const int id = getNextId();
    // This case and CannotWrite leave the notice untouched, so the caller must act on the returned
    // value.
    if (m_program.isEmpty())
        return Start::NotInstalled;
    // A job that has exited but was not taken back yet still counts.
    if (m_jobs.size() >= maxJobs) {
        warn("Too many instances", "The maximum allowed number of Embossa instances has been reached.");
        return Start::TooMany;
    }
    if (m_jobs.contains(name)) {
        warn("Already Open", "Error: The file you clicked is already being edited");
        return Start::AlreadyOpen;
    }
    const QString handOver = path(toEmbossa(id));
    const QString result = path(fromEmbossa(id));
    // A stale result under this id is never taken back.
    QFile::remove(result);
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        pattern.toPtr(out);
        // Both the encoding and the write must succeed before a process is started on the file.
        if (out.status() != QDataStream::Ok || !writeFileSafely(handOver, bytes, nullptr))
            return Start::CannotWrite;
    }
    auto* process = new QProcess(this);
    process->setObjectName(QStringLiteral("Embossa"));
    process->setWorkingDirectory(m_folder);
    process->setProgram(m_program);
    process->setArguments({handOver, result});
    process->start();
    // Blocks the calling thread for up to 5 seconds.
    if (!process->waitForStarted(5000)) {
        warn("Couldn't launch Embossa", "Error: Pattern Embossa seems to be installed, however, it failed to launch.");
        delete process;
        return Start::LaunchFailed;
    }
    // Recorded before the signal is connected, because the slot finds the job by searching m_jobs.
    m_jobs.insert(name, process);
    m_ids.insert(name, id);
    connect(process, &QProcess::finished, this, &PatternModeller::importFromEmbossa);
    return Start::Started;
}

void PatternModeller::importFromEmbossa()
{
    QString name;
    // The slot does not ask which process sent the signal; it takes the first stopped one. If two
    // have stopped, each signal takes one of them back.
    for (auto it = m_jobs.cbegin(); it != m_jobs.cend(); ++it)
        if (it.value()->state() == QProcess::NotRunning) {
            name = it.key();
            break;
        }
    if (name.isNull())
        return;
    QProcess* process = m_jobs.take(name);
    const int id = m_ids.take(name);
    // Deletion is deferred because this process may be the sender of the signal being handled.
    process->deleteLater();

    const QString result = path(fromEmbossa(id));
    QFile file(result);
    // A missing, unreadable or oversized result is skipped, but the job still ends and its files
    // are removed below.
    if (file.exists() && file.open(QIODevice::ReadOnly) && file.size() <= maxResultBytes) {
        QDataStream in(&file);
        std::unique_ptr<Pattern> p(Pattern::fromPtr(in, name));
        if (p && p->data && m_commands) {
            p->data->fix(false, 0);
            if (m_commands->savePattern(*p, name))
                m_commands->rescanPatterns();
        }
    }
    // Closed before removal, since some platforms refuse to delete an open file.
    file.close();
    QFile::remove(result);
    QFile::remove(path(toEmbossa(id)));
}

void PatternModeller::shutdown()
{
    for (auto it = m_jobs.cbegin(); it != m_jobs.cend(); ++it) {
        QProcess* p = it.value();
        // Must come before kill(): the finished signal would otherwise run importFromEmbossa(),
        // which removes entries from m_jobs during this loop.
        p->disconnect(this);
        p->kill();
        // Waits up to 3 seconds per job, so five unresponsive jobs could take 15 seconds.
        p->waitForFinished(3000);
        const int id = m_ids.value(it.key());
        QFile::remove(path(toEmbossa(id)));
        QFile::remove(path(fromEmbossa(id)));
        delete p;
    }
    m_jobs.clear();
    m_ids.clear();
}
