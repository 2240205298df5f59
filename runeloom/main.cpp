// The font outline helper: started by the text tool's font client with the
// command file and the reply file, it writes its version on standard output
// and then answers font queries and glyph jobs until it is killed.
#include "runeloom/RuneloomServer.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("Usage: runeloom COMMAND_FILE REPLY_FILE\n"
                    "Font outline helper of designer. Reads font queries and glyph jobs from\n"
                    "COMMAND_FILE as the other side appends them, writes the answers to\n"
                    "REPLY_FILE (created or emptied), and prints its version on standard\n"
                    "output first. It runs until it is killed.\n");
        return 0;
    }
    if (argc != 3)
        return 1;
    // Fonts need the toolkit's GUI application, but no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    FILE* in = std::fopen(argv[1], "re");
    if (!in)
        return 1;
    FILE* out = std::fopen(argv[2], "we");
    if (!out)
        return 1;
    QGuiApplication app(argc, argv);
    const QString commandPath = QString::fromLocal8Bit(argv[1]);
    RuneloomThread worker(in, out, commandPath);
    worker.start();
    const int status = app.exec();
    std::fclose(out);
    return status;
}
