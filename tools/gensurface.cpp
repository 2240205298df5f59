// links: model
// Builds one generated surface from a small curve description and writes its
// relief as a grey image (black is 0, white the highest height). Prints the
// kind, the pattern's size and origin, its height range and an MD5 of its
// heights. Exit code 0, 1 when the description cannot be read, the surface
// makes no relief or the image cannot be written (the file and the reason go
// to standard error), 2 on bad usage.
//
//   gensurface <description> <image.png>
//
// The description has one item a line ('#' starts a comment):
//   kind extrude|revolve|sweep-corner|sweep-round|sweep-normal|rail
//   size W H           region size in cells (extrude, revolve)
//   at X Y             region position (revolve)
//   angle A            extrusion direction in degrees
//   depth D            map depth in cells
//   railx S            profile x that lies on the rail (sweeps)
//   scale              rails: scale each section by the rails' distance
//   region x y x y ... region outline, a polyline
//   mate x y ...       second rail (rail)
//   profile x y ...    one profile, a polyline (may repeat)
#include "curves/Polylines.h"
#include "model/board/Startup.h"
#include "model/generated/GeneratedSurfaces.h"
#include "relief/pattern/Pattern.h"
#include "tools/common/Tool.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const char* const helpText =
    "Builds one generated surface from a small curve description and writes its\n"
    "relief as a grey PNG image (black 0, white the highest height); prints the\n"
    "kind, the pattern's size and origin, its height range and an MD5 of its\n"
    "heights. The description has one item a line ('#' starts a comment):\n"
    "  kind extrude|revolve|sweep-corner|sweep-round|sweep-normal|rail\n"
    "  size W H           region size in cells (extrude, revolve)\n"
    "  at X Y             region position (revolve)\n"
    "  angle A            extrusion direction in degrees\n"
    "  depth D            map depth in cells\n"
    "  railx S            profile x that lies on the rail (sweeps)\n"
    "  scale              rails: scale each section by the rails' distance\n"
    "  region x y x y ... region outline, a polyline\n"
    "  mate x y ...       second rail (rail)\n"
    "  profile x y ...    one profile, a polyline (may repeat)\n"
    "Exit code 0; 1 when the description cannot be read, the surface makes no\n"
    "relief or the image cannot be written; 2 on bad usage.\n";

// A polyline of 2 to 1000 points from "key x y x y ...".
std::shared_ptr<SmPath> polyline(const QStringList& words, bool& ok)
{
    ok = words.size() >= 5 && (words.size() - 1) % 2 == 0 && words.size() <= 2001;
    std::vector<IwVector3d> pts;
    for (int i = 1; ok && i + 1 < words.size(); i += 2) {
        bool a = false, b = false;
        const double x = words[i].toDouble(&a), y = words[i + 1].toDouble(&b);
        ok = a && b && std::abs(x) < 1e6 && std::abs(y) < 1e6;
        pts.emplace_back(x, y, 0);
    }
    std::shared_ptr<SmPath> path = polylinePath(ok ? pts : std::vector<IwVector3d>());
    ok = ok && path->count() > 0;
    return path;
}

int generate(tool::Tool& tool, int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1] != 0)
            return tool.usage(QStringLiteral("unknown option \"%1\"").arg(QString::fromLocal8Bit(argv[i])));
    if (argc != 3)
        return tool.usage();
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    QByteArray text;
    if (!tool.input(input, &text, 1 << 20))
        return 1;
    QString reason;
    const QString refused = SafeFile::refusal(output, {input});
    if (!refused.isNull())
        return tool.fail(output, refused);

    QString kind;
    double angle = 0, railX = 0;
    int depth = 0;
    bool scale = false;
    PathRegion region, mate;
    region.board[0] = region.board[1] = 4000;
    region.board[2] = 0;
    QList<ProfilePtr> profiles;
    QTextStream in(&text);
    int lineNo = 0;
    while (!in.atEnd()) {
        ++lineNo;
        const QString line = in.readLine().section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = true;
        auto number = [&](int i) {
            bool good = false;
            const double v = i < w.size() ? w[i].toDouble(&good) : 0.0;
            ok = ok && good && std::abs(v) < 1e6;
            return v;
        };
        const QString key = w[0];
        if (key == QLatin1String("kind") && w.size() == 2) {
            kind = w[1];
        } else if (key == QLatin1String("size")) {
            region.w = int(number(1));
            region.h = int(number(2));
            ok = ok && region.w > 0 && region.h > 0 && region.w <= 4000 && region.h <= 4000;
        } else if (key == QLatin1String("at")) {
            region.x = int(number(1));
            region.y = int(number(2));
        } else if (key == QLatin1String("angle")) {
            angle = number(1);
            ok = ok && angle >= 0 && angle < 180;
        } else if (key == QLatin1String("depth")) {
            depth = int(number(1));
            ok = ok && depth > 0 && depth <= 16384;
        } else if (key == QLatin1String("railx")) {
            railX = number(1);
        } else if (key == QLatin1String("scale")) {
            scale = true;
        } else if (key == QLatin1String("region")) {
            region.outline = polyline(w, ok);
        } else if (key == QLatin1String("mate")) {
            mate.outline = polyline(w, ok);
        } else if (key == QLatin1String("profile")) {
            profiles.append(makeProfile(*polyline(w, ok)));
        } else {
            ok = false;
        }
        if (!ok) {
            const bool text = std::all_of(line.begin(), line.end(),
                [](QChar c) { return c.isPrint() && c != QChar::ReplacementCharacter; });
            return tool.fail(input, text ? QStringLiteral("line %1: cannot read \"%2\"").arg(lineNo).arg(line.left(80))
                                         : QStringLiteral("line %1 is not text: not a surface description").arg(lineNo));
        }
    }

    std::unique_ptr<GeneratedSurface> surface;
    if (kind == QLatin1String("extrude")) {
        auto* s = new ExtrudeSurface;
        s->angle = angle;
        surface.reset(s);
    } else if (kind == QLatin1String("revolve")) {
        surface.reset(new RevolveSurface);
    } else if (kind == QLatin1String("sweep-corner") || kind == QLatin1String("sweep-round")
        || kind == QLatin1String("sweep-normal")) {
        auto* s = new SweepSurface(
            kind == QLatin1String("sweep-round") ? Surface::SweepRound : Surface::SweepCorner);
        s->railX = railX;
        region.pathCarving = kind == QLatin1String("sweep-normal");
        surface.reset(s);
    } else if (kind == QLatin1String("rail")) {
        auto* s = static_cast<SweepRailSurface*>(Surface::create(Surface::SweepRail));
        s->sweepMate = &mate;
        s->scaleByWidth = scale;
        region.board[2] = depth;
        surface.reset(s);
    } else {
        return tool.fail(input, kind.isEmpty() ? QStringLiteral("no \"kind\" line: not a surface description") : QStringLiteral("unknown kind \"%1\"").arg(kind.left(40)));
    }
    surface->mapDepth = depth;
    surface->profiles = profiles;
    surface->setRegion(&region, true);
    int x = region.x, y = region.y;
    Pattern* p = surface->fill(100.0f, region.w, region.h, &x, &y);
    if (!p || !p->data || !p->data->hasSamples())
        return tool.fail(input, QStringLiteral("the surface makes no relief"));
    const int w = p->data->w, h = p->data->h;
    const uint16_t* v = p->data->heights.get();
    uint16_t lo = 65535, hi = 0;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
    }
    QByteArray raw;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        raw.append(char(v[i] >> 8));
        raw.append(char(v[i] & 0xff));
    }
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            image.scanLine(r)[c] = uchar(hi > 0 ? (v[size_t(c) + size_t(r) * w] * 255 + hi / 2) / hi : 0);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return tool.fail(output, QStringLiteral("the image could not be encoded"));
    if (!writeFileSafely(output, png, &reason, {input}))
        return tool.fail(output, reason);
    std::printf("%s %s: pattern %dx%d at %d,%d heights %u..%u md5 %s\n", qPrintable(kind),
        qPrintable(p->name), w, h, x, y, unsigned(lo), unsigned(hi),
        QCryptographicHash::hash(raw, QCryptographicHash::Md5).toHex().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    tool::Tool tool("gensurface", "gensurface <description> <image.png>", helpText);
    if (tool.help(argc, argv))
        return 0;
    QCoreApplication app(argc, argv);
    initModel();
    return tool.run([&] { return generate(tool, argc, argv); });
}
