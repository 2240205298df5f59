// Draws the relief patterns the program ships in its library, one ".ptn"
// file each, into the folder given:
//
//   patternmaker FOLDER
//
// Each is a height map of 384 x 384 cells (3 inches at a new board's 128
// cells per inch), drawn from a formula, so that the files are made anew by
// every build and never kept in the source tree.
#include "relief/pattern/Pattern.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kSide = 384;
constexpr double kTop = 12000; // the highest sample, of Pattern::MaxHeight

// A height in 0..1 at (x, y) in -1..1 (y down); 0 is the flat board.
typedef std::function<double(double x, double y)> Shape;

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// A dome with eight ripples round its rim.
double rosette(double x, double y)
{
    const double r = std::hypot(x, y) / 0.95, a = std::atan2(y, x);
    return r >= 1 ? 0 : (1 - r * r) * (0.8 + 0.2 * std::cos(8 * a) * r);
}

// A scallop shell: ribs fanning out from the hinge at the bottom, each
// rounded, the whole shell rising towards its middle.
double shell(double x, double y)
{
    const double hx = x, hy = y - 0.8; // from the hinge
    const double r = std::hypot(hx, hy), a = std::atan2(hx, -hy); // 0 straight up
    if (r > 1.5 || std::fabs(a) > 1.1 || hy > 0)
        return 0;
    const double edge = clamp01((1.5 - r) / 0.12) * clamp01((1.1 - std::fabs(a)) / 0.1);
    const double ribs = 0.75 + 0.25 * std::fabs(std::cos(a * 6.5));
    const double body = std::sin(std::min(1.0, r / 1.5) * M_PI) * 0.6 + 0.4 * (r / 1.5);
    return edge * ribs * body;
}

// A five-pointed star whose faces slope from a ridge along each arm.
double star(double x, double y)
{
    const double r = std::hypot(x, y), a = std::atan2(x, -y);
    const double sector = 2 * M_PI / 5;
    const double local = std::fabs(std::remainder(a, sector)) / (sector / 2); // 0 on an arm, 1 between
    const double reach = 0.95 - 0.58 * local; // the outline's radius at this angle
    if (r >= reach)
        return 0;
    return (1 - r / reach) * (1 - 0.45 * local);
}

// A leaf: an almond, raised, its midrib and veins cut in.
double leaf(double x, double y)
{
    const double u = y / 0.92; // along the leaf, tip at the top
    if (std::fabs(u) >= 1)
        return 0;
    const double halfWidth = 0.45 * std::cos(u * M_PI / 2) * (1 - 0.25 * u);
    if (std::fabs(x) >= halfWidth)
        return 0;
    const double across = std::fabs(x) / halfWidth;
    double h = std::sqrt(1 - across * across) * std::sqrt(1 - u * u);
    const double rib = std::exp(-std::pow(x / 0.02, 2));
    const double vein = std::exp(-std::pow(std::remainder(y + 1.4 * std::fabs(x), 0.22) / 0.018, 2)) * across;
    h *= 1 - 0.35 * rib - 0.25 * vein * (1 - across);
    return std::max(0.0, h);
}

// A heart, pillowed.
double heart(double x, double y)
{
    const double u = x * 1.15, v = -(y * 1.15 + 0.15);
    const double f = std::pow(u * u + v * v - 0.6, 3) - u * u * v * v * v;
    if (f >= 0)
        return 0;
    return std::pow(clamp01(-f / 0.12), 0.35);
}

bool write(const QString& folder, const char* name, const Shape& shape)
{
    std::vector<uint16_t> heights(size_t(kSide) * kSide);
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            const double x = (i + 0.5) / kSide * 2 - 1, y = (j + 0.5) / kSide * 2 - 1;
            heights[size_t(j) * kSide + size_t(i)] = uint16_t(std::lround(clamp01(shape(x, y)) * kTop));
        }
    const Pattern p(QString::fromLatin1(name), kSide, kSide, heights.data());
    const QString path = QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".ptn"));
    if (!p.save(path)) {
        std::fprintf(stderr, "patternmaker: %s could not be written\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h"))) {
        std::printf("usage: patternmaker FOLDER\n");
        return 0;
    }
    if (args.size() != 2 || !QDir().mkpath(args[1])) {
        std::fprintf(stderr, "usage: patternmaker FOLDER\n");
        return 2;
    }
    const struct
    {
        const char* name;
        double (*shape)(double, double);
    } patterns[] = {{"Rosette", rosette}, {"Shell", shell}, {"Star", star}, {"Oak Leaf", leaf}, {"Heart", heart}};
    bool ok = true;
    for (const auto& p : patterns)
        ok = write(args[1], p.name, p.shape) && ok;
    return ok ? 0 : 1;
}
