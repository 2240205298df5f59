// links: modifiers
// Carves closed polylines along their centreline with a V-bit: reads the
// polylines (the text form of modifiers/centerline/PolylineText.h), samples
// them as any outline is sampled, runs the centreline engine and prints a
// summary of the tool paths; with --output it writes every path's grid
// points, with --picture a PNG of the paths over the sampled outline. Exit code 0, 1 when the input cannot be read,
// the engine gives no paths or an output cannot be written, 2 on bad usage.
//
//   vcarve [options] POLYLINES
//     --bit NAME          a standard bit by name, as "60 V-Groove" (default
//                         "90 V-Groove")
//     --vbit WIDTH ANGLE  a V-groove bit WIDTH inches across, ANGLE degrees
//     --scale N           grid cells per outline unit (default 1)
//     --output FILE       the paths' grid points, as text
//     --picture FILE      a PNG picture of the paths over the outline
//     --size PIXELS       the picture's largest side (default 800)
//
// The output file holds "scale N", then for each path "path K", its points
// "x y z" in grid cells, its marks "mark STEP VALUE" and "end".
#include "modifiers/centerline/CenterlinePointPath.h"
#include "modifiers/centerline/PathTools.h"
#include "modifiers/centerline/PolylineText.h"
#include "modifiers/centerline/VCarvePicture.h"
#include "relief/bits/Bit.h"
#include "relief/bits/StandardBits.h"
#include "relief/outline/SplineData.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char* usageText = "usage: vcarve [--bit NAME | --vbit WIDTH ANGLE] [--scale N] [--output FILE]\n"
                        "              [--picture FILE] [--size PIXELS] POLYLINES\n";

int usage()
{
    std::fputs(usageText, stderr);
    return 2;
}

int fail(const QString& text)
{
    std::fprintf(stderr, "vcarve: %s\n", qPrintable(text));
    return 1;
}

bool number(const char* text, double* out)
{
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end && end != text && *end == 0 && std::isfinite(*out);
}

Bit* standardBit(const QString& name)
{
    const QString wanted = name.simplified();
    for (Bit* b : Bit::bits())
        if (!b->hidden && b->name.simplified().compare(wanted, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

// Writes through a temporary file renamed over the target, so that a
// failed write leaves any earlier file as it was. Refuses a target that is
// one of the inputs or is not a regular file.
bool writeFile(const QString& path, const QByteArray& bytes, const QStringList& inputs, QString* error)
{
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        *error = QStringLiteral("%1: not a regular file").arg(path);
        return false;
    }
    for (const QString& in : inputs)
        if (target.exists() && QFileInfo(in).canonicalFilePath() == target.canonicalFilePath()) {
            *error = QStringLiteral("%1: is one of the inputs").arg(path);
            return false;
        }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

QByteArray pathText(const PathList& paths, int scale)
{
    QByteArray out = "scale " + QByteArray::number(scale) + '\n';
    for (int i = 0; i < paths.count(); ++i) {
        const Path* p = paths.at(i);
        out += "path " + QByteArray::number(i + 1) + '\n';
        PathIterator it(p);
        int x, y;
        double rx, ry, rz;
        for (bool ok = it.first(rx, ry, rz); ok; ok = it.next(rx, ry, rz)) {
            x = int(std::lround(rx * scale));
            y = int(std::lround(ry * scale));
            out += QByteArray::number(x) + ' ' + QByteArray::number(y) + ' ' +
                   QByteArray::number(int(std::lround(rz * scale))) + '\n';
        }
        for (const auto& m : p->marks())
            out += "mark " + QByteArray::number(m.first) + ' ' + QByteArray::number(m.second) + '\n';
        out += "end\n";
    }
    return out;
}

} // namespace

// The engine logs why it gave no paths; the tool reports that itself.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QString bitName = QStringLiteral("90 V-Groove"), input, output, picture;
    double vbitWidth = 0, vbitAngle = 0, scaleValue = 1, sizeValue = 800;
    bool customBit = false, namedBit = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--help")) {
            std::fputs(usageText, stdout);
            return 0;
        }
        if (!std::strcmp(a, "--bit") && i + 1 < argc) {
            bitName = QString::fromLocal8Bit(argv[++i]);
            namedBit = true;
        } else if (!std::strcmp(a, "--vbit") && i + 2 < argc) {
            if (!number(argv[i + 1], &vbitWidth) || !number(argv[i + 2], &vbitAngle) || !(vbitWidth > 0) ||
                !(vbitAngle > 0 && vbitAngle < 180))
                return usage();
            customBit = true;
            i += 2;
        } else if (!std::strcmp(a, "--scale") && i + 1 < argc) {
            if (!number(argv[++i], &scaleValue) || scaleValue != std::floor(scaleValue) || scaleValue < 1 ||
                scaleValue > 256)
                return usage();
        } else if (!std::strcmp(a, "--size") && i + 1 < argc) {
            if (!number(argv[++i], &sizeValue) || sizeValue != std::floor(sizeValue) || sizeValue < 32 ||
                sizeValue > 8192)
                return usage();
        } else if (!std::strcmp(a, "--output") && i + 1 < argc) {
            output = QString::fromLocal8Bit(argv[++i]);
        } else if (!std::strcmp(a, "--picture") && i + 1 < argc) {
            picture = QString::fromLocal8Bit(argv[++i]);
        } else if (a[0] == '-' && a[1] != 0) {
            return usage();
        } else if (input.isEmpty()) {
            input = QString::fromLocal8Bit(a);
        } else {
            return usage();
        }
    }
    if (input.isEmpty() || (customBit && namedBit))
        return usage();
    if (!output.isEmpty() && !picture.isEmpty() && QFileInfo(output).absoluteFilePath() == QFileInfo(picture).absoluteFilePath())
        return fail(QStringLiteral("%1: named for both outputs").arg(output));
    const int scale = int(scaleValue);

    initStandardBits();
    std::unique_ptr<Bit> ownBit;
    Bit* bit = nullptr;
    if (customBit) {
        ownBit = std::make_unique<Bit>(QStringLiteral("V-Groove"), Bit::VGroove, float(vbitWidth), int(std::lround(vbitAngle)));
        bit = ownBit.get();
    } else if (!(bit = standardBit(bitName))) {
        return fail(QStringLiteral("no bit named \"%1\"").arg(bitName));
    }

    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(input, file.errorString()));
    if (file.size() > PolylineText::maxBytes)
        return fail(QStringLiteral("%1: larger than %2 MB").arg(input).arg(PolylineText::maxBytes / (1024 * 1024)));
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("%1: %2").arg(input, file.errorString()));
    PolylineText::Input in;
    QString error;
    if (!PolylineText::parse(text, &in, &error))
        return fail(QStringLiteral("%1: %2").arg(input, error));

    const std::unique_ptr<SplineData> outline = PolylineText::outline(in);
    CenterlinePointPath engine(outline.get(), bit);
    const PathList paths = engine.getPaths(scale);
    if (!engine.warning().isEmpty())
        return fail(QStringLiteral("no paths: %1").arg(engine.warning()));

    if (!output.isEmpty() && !writeFile(output, pathText(paths, scale), {input}, &error))
        return fail(error);
    if (!picture.isEmpty()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!VCarvePicture::draw(engine.polylines(), paths, int(sizeValue)).save(&buffer, "PNG"))
            return fail(QStringLiteral("%1: the picture could not be encoded").arg(picture));
        if (!writeFile(picture, png, {input, output}, &error))
            return fail(error);
    }

    int points = 0, retraces = 0;
    for (int i = 0; i < paths.count(); ++i) {
        PathIterator it(paths.at(i));
        double x, y, z;
        for (bool ok = it.first(x, y, z); ok; ok = it.next(x, y, z))
            ++points;
        retraces += int(paths.at(i)->marks().size()) / 2;
    }
    std::printf("input: %d polylines in %d groups\n", int(in.polylines.size()), int(in.groups.size()));
    std::printf("bit: %s, %g in, %d degrees\n", qPrintable(bit->name.simplified()), double(bit->width()), bit->angle);
    std::printf("paths: %d, points %d, hover retraces %d\n", paths.count(), points, retraces);
    for (int i = 0; i < paths.count(); ++i) {
        const Path* p = paths.at(i);
        if (p->isEmpty()) {
            std::printf("path %d: empty\n", i + 1);
            continue;
        }
        double sx, sy, sz, ex, ey, ez;
        PathIterator(p).first(sx, sy, sz);
        PathIterator(p).last(ex, ey, ez);
        std::printf("path %d: from (%.2f, %.2f) to (%.2f, %.2f), depth %.2f to %.2f\n", i + 1, sx, sy, ex, ey,
                    p->minZ(), p->maxZ());
    }
    return 0;
}
