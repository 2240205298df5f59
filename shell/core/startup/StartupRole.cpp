/*
 * Turns the command line into a StartupState, and that state, together with whether a running
 * instance answered, into the role this start plays. parseCommandLine has to run first, since
 * decideStartup reads the counters and the file list it fills. decideStartup itself sends nothing:
 * it returns the role and, for a hand-off, the request line. Separate helpers look for the
 * installed files, changing the process's current folder as they go, and compose the first lines
 * of the log.
 */
#include "shell/core/startup/StartupRole.h"
#include "foundation/settings/Version.h"
#include "shell/core/link/IpcProtocol.h"

#include <QDir>
#include <QFileInfo>

void parseCommandLine(StartupState& s, const QStringList& args, const QString& startDir)
{
    const QDir start(startDir);
    for (const QString& arg : args) {
        if (arg.startsWith(QLatin1Char('-'))) {
            if (arg == QLatin1String("-t")) {
                // operation stays 0 here, so "-t" without a file leads to "notify" and not to a
                // refused compile while an instance runs.
                s.testMode++;
            } else if (arg == QLatin1String("-install")) {
                s.installMode++;
                s.operation = 1;
            } else if (arg == QLatin1String("-firmware")) {
                s.firmwareMode++;
                s.operation = 1;
            }
            continue;
        }
        if (arg.isEmpty())
            continue; // an empty argument names no file
        s.filesToOpen << QDir::cleanPath(start.absoluteFilePath(arg));
    }
    if (s.filesToOpen.isEmpty())
        return;
    s.operation = 1;
    // Files already in the list before this call count too, so the first one need not come from
    // `args`.
    const QString& first = s.filesToOpen.first();
    if (first.endsWith(QLatin1String(".mpn"), Qt::CaseInsensitive))
        s.installMode++;
    else if (first.endsWith(QLatin1String(".duz"), Qt::CaseInsensitive))
        s.firmwareMode++;
}

StartupDecision decideStartup(const StartupState& s, bool serverAnswered)
{
    StartupDecision d;
    d.files = s.filesToOpen;
    if (serverAnswered) {
        // A collection or a firmware image still goes to the instance with
        // "-t" (a start without one also takes them before a compile).
        if (s.operation == 1 && s.testMode && !s.installMode && !s.firmwareMode) {
            d.role = StartupRole::CompileRefused;
            return d;
        }
        d.role = StartupRole::HandOff;
        if (s.operation == 1) {
            // A collection import travels as an ordinary open request.
            d.mode = unsigned(s.firmwareMode ? IpcMode::Firmware : IpcMode::Open);
            d.request = ipc::openRequest(d.mode, s.filesToOpen);
        } else {
            d.request = ipc::shortRequest(QStringLiteral("notify"));
        }
        return d;
    }
    // The order is the precedence: "-t c.duz" sets both testMode and firmwareMode and becomes
    // Firmware.
    if (s.installMode)
        d.role = StartupRole::Install;
    else if (s.firmwareMode)
        d.role = StartupRole::Firmware;
    else if (s.testMode)
        d.role = StartupRole::Compile;
    else
        d.role = StartupRole::Interactive;
    return d;
}

bool validateDir(const QString& folder)
{
    static const char* const required[] = {"/data/surfaces.mpn", "/woods1/Pine_Natural.jpg",
                                           "/forms/StartupWizard.html"};
    for (const char* r : required)
        if (!QFileInfo(folder + QLatin1String(r)).isFile())
            return false;
    return true;
}

bool findInstallation(const QString& programFolder)
{
    if (!QDir::setCurrent(programFolder))
        return false;
    if (validateDir(QStringLiteral(".")))
        return true;
    // ".." is taken from programFolder, which is current by now: "/opt/app/bin" leads to
    // "/opt/app". A false result does not bring the previous folder back.
    return QDir::setCurrent(QStringLiteral("..")) && validateDir(QStringLiteral("."));
}

QByteArray versionLogText(bool beta)
{
    QByteArray text = QByteArray("Tessellan Version ") + Version::s_version + (beta ? " Beta" : "");
    if (Version::s_devFlag)
        text += QByteArray(" DEV:") + Version::s_developer;
    text += " Build " + QByteArray::number(Version::s_buildNumber) + '\n' + Version::s_buildDescription + '\n';
    return text;
}
