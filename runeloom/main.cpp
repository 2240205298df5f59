// The font outline helper: started by the text tool's font client with the
// command file and the reply file, it writes its version on standard output
// and then answers font queries and glyph jobs until it is killed.
#include "foundation/io/SafeFile.h"
#include "runeloom/RuneloomServer.h"
#include "foundation/messages/StandardOutput.h"

#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

int refuse(const char* what, const char* why)
{
    std::fprintf(stderr, "runeloom: %s%s%s\n", what, *what ? ": " : "", why);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("Usage: runeloom COMMAND_FILE REPLY_FILE\n"
                    "Font outline helper of designer. Reads font queries and glyph jobs from\n"
                    "COMMAND_FILE as the other side appends them, writes the answers to\n"
                    "REPLY_FILE (created or emptied), and prints its version on standard\n"
                    "output first. It runs until it is killed, or until an answer cannot be\n"
                    "written (then it says why on standard error and exits with 1).\n");
        return standardOutputFailed("runeloom") ? 1 : 0;
    }
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1] != 0)
            return refuse(argv[i], "unknown option (try --help)");
    if (argc != 3)
        return refuse("", "expects a command file and a reply file (try --help)");
    // Opening the reply file empties it: it must not be the command file
    // under another name.
    const QString refused = SafeFile::refusal(QString::fromLocal8Bit(argv[2]), {QString::fromLocal8Bit(argv[1])});
    if (!refused.isNull())
        return refuse(argv[2], refused.toLocal8Bit().constData());
    // Fonts need the toolkit's GUI application, but no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    FILE* in = std::fopen(argv[1], "re");
    if (!in)
        return refuse(argv[1], std::strerror(errno));
    FILE* out = std::fopen(argv[2], "we");
    if (!out)
        return refuse(argv[2], std::strerror(errno));
    QGuiApplication app(argc, argv);
    const QString commandPath = QString::fromLocal8Bit(argv[1]);
    RuneloomThread worker(in, out, commandPath, QString::fromLocal8Bit(argv[2]));
    // The worker ends only when it cannot go on; the program ends with it.
    QObject::connect(&worker, &QThread::finished, &app, [&] { app.exit(worker.status()); });
    worker.start();
    const int status = app.exec();
    worker.wait();
    std::fclose(out);
    return status;
}
