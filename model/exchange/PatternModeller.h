#pragma once
// Handing a relief to the external pattern modeller and taking the edited
// relief back when it exits. Each job has an exchange id and two raw-pattern
// files in the library folder: "toEmbossa_<id>.ptr" (handed over) and
// "fromEmbossa_<id>.ptr" (the result the modeller writes before it exits).
// At most five jobs run at once, and a pattern name is in one job at most.
//
// The modeller is run only from the program configured in the settings or,
// failing that, the one of its name found on the search path; it is started
// with an argument list (never a shell line), in its own folder. Warnings
// come back as notices for the window to show; the result is offered for the
// pattern library through the window's commands.
#include "foundation/messages/Notice.h"
#include <QMap>
#include <QObject>
#include <QString>

class CarvingCommands;
class Pattern;
class QProcess;

class PatternModeller : public QObject
{
    Q_OBJECT
public:
    // The settings key of the configured program, and the name looked for
    // on the search path without one.
    static constexpr const char* settingKey = "modellerPath";
    static constexpr const char* programName = "embossa";
    static constexpr int maxJobs = 5;

    enum class Start { Started, Refused, NotInstalled, TooMany, AlreadyOpen, CannotWrite, LaunchFailed };

    // libraryDir: the folder of the exchange files. commands: where results
    // are offered (may be null: results are dropped).
    PatternModeller(const QString& libraryDir, CarvingCommands* commands, QObject* parent = nullptr);
    ~PatternModeller() override;

    // The program to run: `configured` when it names an executable file,
    // else the program of our name on the search path; empty when none.
    static QString findProgram(const QString& configured);
    // Uses that program (empty: the modeller is not installed). Its folder
    // is the working folder of the jobs.
    void setProgram(const QString& program);
    const QString& program() const { return m_program; }
    const QString& folder() const { return m_folder; }

    // The next exchange id: 1 first, then one more per call, never reused
    // within a run.
    static int getNextId();
    static QString toEmbossa(int id);
    static QString fromEmbossa(int id);

    // Starts a job on the pattern; `warning` gets what to show when the
    // start is refused with a message.
    Start launchPatternEmbossa(const Pattern& pattern, Notice* warning);
    int jobCount() const { return int(m_jobs.size()); }
    bool isEditing(const QString& name) const { return m_jobs.contains(name); }
    int jobId(const QString& name) const { return m_ids.value(name, 0); }

    // Ends every running job and removes its exchange files (at exit).
    void shutdown();

public slots:
    // Takes back the first finished job (in name order): its result, when
    // one was written and reads, is offered for the library; both exchange
    // files are removed.
    void importFromEmbossa();

private:
    QString path(const QString& file) const;

    QString m_libraryDir;
    CarvingCommands* m_commands;
    QString m_program;
    QString m_folder;
    QMap<QString, QProcess*> m_jobs;
    QMap<QString, int> m_ids;
};
