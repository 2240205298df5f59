// links: model
// Builds one generated surface from a small curve description and writes its
// relief as a grey image (black is 0, white the highest height). Prints the
// kind, the pattern's size and origin, its height range and an MD5 of its
// heights. Exit code 0, 1 when the description cannot be read or the surface
// makes no relief, 2 on bad usage.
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
#include "curves/kernel/IwThreadedContext.h"
#include "model/surface/GeneratedSurfaces.h"
#include "relief/pattern/Pattern.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <memory>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: gensurface <description> <image.png>\n");
    return 2;
}

std::shared_ptr<SmPath> polyline(const QStringList& words, bool& ok)
{
    auto path = std::make_shared<SmPath>();
    ok = words.size() >= 5 && (words.size() - 1) % 2 == 0 && words.size() <= 2001;
    std::vector<IwVector3d> pts;
    for (int i = 1; ok && i + 1 < words.size(); i += 2) {
        bool a = false, b = false;
        const double x = words[i].toDouble(&a), y = words[i + 1].toDouble(&b);
        ok = a && b && std::abs(x) < 1e6 && std::abs(y) < 1e6;
        pts.emplace_back(x, y, 0);
    }
    for (size_t i = 1; ok && i < pts.size(); ++i) {
        if (pts[i] == pts[i - 1])
            continue;
        IwTA<IwVector3d> two;
        two.Add(pts[i - 1]);
        two.Add(pts[i]);
        IwBSplineCurve* c = nullptr;
        IwBSplineCurve::InterpolatePoints(*IwThreadedContext::getContext(), two, 1, nullptr, nullptr, c);
        auto* s = new SmCurve;
        s->setCurve(c);
        path->append(s);
    }
    ok = ok && path->count() > 0;
    return path;
}

class Region : public CurveRegion
{
public:
    int regionWidth() const override { return w; }
    int regionHeight() const override { return h; }
    int regionX() const override { return x; }
    int regionY() const override { return y; }
    Pattern areaRelief() const override { return Pattern(); }
    bool outlineCurves(SmPath& out) const override
    {
        if (!outline)
            return false;
        out = *outline;
        return true;
    }
    bool isPathCarving() const override { return pathCarving; }
    int boardWidth() const override { return 4000; }
    int boardHeight() const override { return 4000; }
    int boardThickness() const override { return thickness; }

    std::shared_ptr<SmPath> outline;
    int w = 0, h = 0, x = 0, y = 0, thickness = 0;
    bool pathCarving = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return usage();
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > (1 << 20)) {
        std::fprintf(stderr, "gensurface: cannot read %s\n", argv[1]);
        return 1;
    }
    QString kind;
    double angle = 0, railX = 0;
    int depth = 0;
    bool scale = false;
    Region region, mate;
    QList<ProfilePtr> profiles;
    QTextStream in(&file);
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
            std::fprintf(stderr, "gensurface: line %d: cannot read \"%s\"\n", lineNo, qPrintable(line));
            return 1;
        }
    }

    GeneratedSurface::registerKinds();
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
        region.thickness = depth;
        surface.reset(s);
    } else {
        std::fprintf(stderr, "gensurface: no kind or an unknown kind\n");
        return 1;
    }
    surface->mapDepth = depth;
    surface->profiles = profiles;
    surface->setRegion(&region, true);
    int x = region.x, y = region.y;
    Pattern* p = surface->fill(100.0f, region.w, region.h, &x, &y);
    if (!p || !p->data || !p->data->hasSamples()) {
        std::fprintf(stderr, "gensurface: the surface made no relief\n");
        return 1;
    }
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
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "gensurface: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s %s: pattern %dx%d at %d,%d heights %u..%u md5 %s\n", qPrintable(kind),
        qPrintable(p->name), w, h, x, y, unsigned(lo), unsigned(hi),
        QCryptographicHash::hash(raw, QCryptographicHash::Md5).toHex().constData());
    return 0;
}
