// Writes the materials seed of the installed library: a collection holding
// the default material, which the program copies into a user's library
// folder when the user has no materials collection yet.
//
//   libraryseed <data folder>
//
// Exit code 0 when "<data folder>/materials.src" was written, 1 when it
// could not be (the reason goes to standard error), 2 on bad usage.
#include "library/collection/MaterialsSeed.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    // Thumbnails are drawn into images: no screen is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == QLatin1String("--help")) {
        std::printf("usage: libraryseed <data folder>\n"
                    "Writes <data folder>/%s, the seed of a user's materials collection.\n",
                    library::kMaterialsSeed);
        return 0;
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: libraryseed <data folder>\n");
        return 2;
    }
    const QString folder = args[1];
    QString error;
    if (!QDir().mkpath(folder)
        || !library::writeMaterialsSeed(QDir(folder).filePath(QString::fromLatin1(library::kMaterialsSeed)), &error)) {
        std::fprintf(stderr, "libraryseed: %s\n", qPrintable(error.isEmpty() ? folder + QStringLiteral(": cannot be made") : error));
        return 1;
    }
    return 0;
}
