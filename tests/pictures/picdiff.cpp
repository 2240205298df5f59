// Compares a picture with the stored one it should match.
//
//   picdiff [--tolerance N] [--share F] EXPECTED.png ACTUAL.png
//
// Passes (status 0) when the two have the same size and at most the share F
// of their cells (default 0.001) differ by more than N (default 16, one
// cell of depth in a 16-bit depth picture). Prints what differs; status 1
// when the pictures differ, 2 on bad usage or an unreadable picture.
#include "tests/common/PictureCheck.h"
#include <QCoreApplication>
#include <QImage>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int tolerance = 16;
    double share = 0.001;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == "--help") {
            std::printf("usage: picdiff [--tolerance N] [--share F] EXPECTED.png ACTUAL.png\n");
            return 0;
        } else if (args[i] == "--tolerance" && i + 1 < args.size()) {
            tolerance = args[++i].toInt(&ok);
            ok = ok && tolerance >= 0;
        } else if (args[i] == "--share" && i + 1 < args.size()) {
            share = args[++i].toDouble(&ok);
            ok = ok && share >= 0 && share <= 1;
        } else if (args[i].startsWith("--")) {
            ok = false;
        } else {
            files << args[i];
        }
        if (!ok) {
            std::fprintf(stderr, "usage: picdiff [--tolerance N] [--share F] EXPECTED.png ACTUAL.png\n");
            return 2;
        }
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: picdiff [--tolerance N] [--share F] EXPECTED.png ACTUAL.png\n");
        return 2;
    }
    QImage images[2];
    for (int k = 0; k < 2; ++k) {
        if (!images[k].load(files[k])) {
            std::fprintf(stderr, "picdiff: cannot read %s\n", qPrintable(files[k]));
            return 2;
        }
    }
    const PictureDifference d = comparePictures(images[0], images[1], tolerance);
    const bool ok = withinTolerance(d, share);
    std::printf("%s: %s\n", qPrintable(files[1]), qPrintable(describe(d, tolerance)));
    return ok ? 0 : 1;
}
