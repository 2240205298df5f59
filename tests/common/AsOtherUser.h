#pragma once
// Runs one test of the current test program again as another user, for the
// checks that permission bits do not bite for the super-user: the child is
// the same program under `setpriv` as user and group 65534, with the given
// environment added and a filter that selects the one test.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testutil {

// Why the test cannot be run as another user here; a null string when it can.
inline QString otherUserUnavailable()
{
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("no setpriv to run the checks as another user");
    return QString();
}

// The child's exit status, or -1 when it did not end by itself within
// `timeoutMs`. Its output goes where this program's goes.
inline int runTestAsOtherUser(const QString& filter, const QProcessEnvironment& extra, int timeoutMs = 60000)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                            QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                                            QStringLiteral("--gtest_filter=") + filter});
    if (!child.waitForFinished(timeoutMs) || child.exitStatus() != QProcess::NormalExit)
        return -1;
    return child.exitCode();
}

} // namespace testutil
