// links: modifiers
// Carves closed polylines along their centreline with a V-bit: reads the
// polylines (the text form of modifiers/centerline/PolylineText.h), samples
// them as any outline is sampled, runs the centreline engine and prints a
// summary of the tool paths; with --output it writes every path's grid
// points, with --picture a PNG of the paths over the sampled outline (both
// written in full before either replaces its file, never over the input).
// Exit code 0; 1 when the input cannot be read or holds no polylines, is
// too long to sample, the engine gives no paths or an output cannot be
// written (the file and the reason go to standard error); 2 on bad usage.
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
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "modifiers/centerline/CenterlinePointPath.h"
#include "modifiers/centerline/PathTools.h"
#include "modifiers/centerline/PolylineText.h"
#include "modifiers/centerline/VCarvePicture.h"
#include "relief/vector/SplineData.h"

#include "tools/common/Tool.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char* const helpText =
    "Carves closed polylines along their centreline with a V-bit and prints a\n"
    "summary of the tool paths.\n"
    "  --bit NAME          a standard bit by name, as \"60 V-Groove\" (default\n"
    "                      \"90 V-Groove\")\n"
    "  --vbit WIDTH ANGLE  a V-groove bit WIDTH inches across, ANGLE degrees\n"
    "  --scale N           grid cells per outline unit (1 to 256; default 1)\n"
    "  --output FILE       the paths' grid points, as text\n"
    "  --picture FILE      a PNG picture of the paths over the outline\n"
    "  --size PIXELS       the picture's largest side (32 to 8192; default 800)\n"
    "Exit code 0; 1 when the input cannot be read or holds no polylines, is too\n"
    "long to sample, the engine gives no paths or an output cannot be written;\n"
    "2 on bad usage.\n";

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

// The engine logs why it gave no paths; the tool reports that itself.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

int carve(tool::Tool& tool, int argc, char** argv)
{
    QString bitName = QStringLiteral("90 V-Groove"), input, output, picture;
    double vbitWidth = 0, vbitAngle = 0, scaleValue = 1, sizeValue = 800;
    bool customBit = false, namedBit = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const QString arg = QString::fromLocal8Bit(a);
        const int values = !std::strcmp(a, "--vbit") ? 2
            : !std::strcmp(a, "--bit") || !std::strcmp(a, "--scale") || !std::strcmp(a, "--size")
                || !std::strcmp(a, "--output") || !std::strcmp(a, "--picture")
            ? 1
            : 0;
        if (values > 0 && i + values >= argc)
            return tool.usage(QStringLiteral("%1 needs %2").arg(arg, values == 2 ? "two values" : "a value"));
        if (!std::strcmp(a, "--bit")) {
            bitName = QString::fromLocal8Bit(argv[++i]);
            namedBit = true;
        } else if (!std::strcmp(a, "--vbit")) {
            if (!number(argv[i + 1], &vbitWidth) || !number(argv[i + 2], &vbitAngle) || !(vbitWidth > 0) ||
                !(vbitAngle > 0 && vbitAngle < 180))
                return tool.usage(QStringLiteral("--vbit takes a width above 0 and an angle between 0 and 180"));
            customBit = true;
            i += 2;
        } else if (!std::strcmp(a, "--scale")) {
            if (!number(argv[++i], &scaleValue) || scaleValue != std::floor(scaleValue) || scaleValue < 1 ||
                scaleValue > 256)
                return tool.usage(QStringLiteral("the scale is a whole number from 1 to 256"));
        } else if (!std::strcmp(a, "--size")) {
            if (!number(argv[++i], &sizeValue) || sizeValue != std::floor(sizeValue) || sizeValue < 32 ||
                sizeValue > 8192)
                return tool.usage(QStringLiteral("the size is a whole number from 32 to 8192"));
        } else if (!std::strcmp(a, "--output")) {
            output = QString::fromLocal8Bit(argv[++i]);
        } else if (!std::strcmp(a, "--picture")) {
            picture = QString::fromLocal8Bit(argv[++i]);
        } else if (a[0] == '-' && a[1] != 0) {
            return tool.usage(QStringLiteral("unknown option \"%1\"").arg(arg));
        } else if (input.isEmpty()) {
            input = arg;
        } else {
            return tool.usage(QStringLiteral("one polyline file at a time"));
        }
    }
    if (input.isEmpty())
        return tool.usage();
    if (customBit && namedBit)
        return tool.usage(QStringLiteral("--bit and --vbit cannot both be given"));
    // Outputs never name the input, nor each other.
    for (const QString& out : {output, picture}) {
        const QString refused = out.isEmpty() ? QString() : SafeFile::refusal(out, {input});
        if (!refused.isNull())
            return tool.fail(out, refused);
    }
    if (!output.isEmpty() && !picture.isEmpty() && !SafeFile::refusal(picture, {output}).isNull())
        return tool.fail(picture, QStringLiteral("the paths and the picture cannot be one file"));
    const int scale = int(scaleValue);

    initStandardBits();
    std::unique_ptr<Bit> ownBit;
    Bit* bit = nullptr;
    if (customBit) {
        ownBit = std::make_unique<Bit>(QStringLiteral("V-Groove"), Bit::VGroove, float(vbitWidth), int(std::lround(vbitAngle)));
        bit = ownBit.get();
    } else if (!(bit = standardBit(bitName))) {
        return tool.fail(QStringLiteral("no bit named \"%1\"").arg(bitName));
    }

    QByteArray text;
    if (!tool.input(input, &text, PolylineText::maxBytes))
        return 1;
    PolylineText::Input in;
    QString error;
    if (!PolylineText::parse(text, &in, &error))
        return tool.fail(input, error);
    // An empty or comment-only file is more likely the wrong file (or one cut
    // short) than a wish to carve nothing.
    if (in.polylines.isEmpty())
        return tool.fail(input, QStringLiteral("no polylines: not a polyline file"));

    const std::unique_ptr<SplineData> outline = PolylineText::outline(in);
    CenterlinePointPath engine(outline.get(), bit);
    if (!engine.isComplete())
        return tool.fail(input, QStringLiteral("the outline is too long to sample; nothing carved"));
    const PathList paths = engine.getPaths(scale);
    if (!engine.warning().isEmpty())
        return tool.fail(input, QStringLiteral("no paths: %1").arg(engine.warning()));

    // Both outputs are written in full before either replaces its file.
    SafeFile pathsFile(output, {input}), pictureFile(picture, {input});
    if (!output.isEmpty()
        && !(pathsFile.open() && pathsFile.write(pathText(paths, scale)) && pathsFile.finish()))
        return tool.fail(pathsFile);
    if (!picture.isEmpty()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!VCarvePicture::draw(engine.polylines(), paths, int(sizeValue)).save(&buffer, "PNG"))
            return tool.fail(picture, QStringLiteral("the picture could not be encoded"));
        if (!(pictureFile.open() && pictureFile.write(png) && pictureFile.finish()))
            return tool.fail(pictureFile);
    }
    if (!output.isEmpty() && !pathsFile.commit())
        return tool.fail(pathsFile);
    if (!picture.isEmpty() && !pictureFile.commit())
        return tool.fail(pictureFile);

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

} // namespace

int main(int argc, char** argv)
{
    tool::Tool tool("vcarve",
                    "vcarve [--bit NAME | --vbit WIDTH ANGLE] [--scale N] [--output FILE] [--picture FILE] "
                    "[--size PIXELS] POLYLINES",
                    helpText);
    if (tool.help(argc, argv))
        return 0;
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    return tool.run([&] { return carve(tool, argc, argv); });
}
