// links: modifiers
// The Voronoi generator of the centreline engine beside Boost.Polygon's
// Voronoi builder, both on the same sites in the same run: 10^4, 10^5 and
// 10^6 outline samples (random star-shaped outlines sampled every 0.4 units,
// on the generator's 1/100 grid). BM_Voronoi reports "x_boost", its time
// over Boost's on the same sites, "x_copy", over a plain copy of the sites,
// and "ns_per_nlogn", its time over n·log2(n), which stays flat for n log n
// growth. Ours includes what Boost's builder does not: the finishing passes
// that keep, prune and chain the edges into centreline chains.
//
// BM_VoronoiKinds runs both builders on some 10^5 sites of each of five
// kinds (random, star outlines, glyph samples on the engine's own 0.1 grid,
// a spiral, collinear rows) and reports "x_boost" for each.
//
// BM_VCarveText carves a long line of text (glyph outlines of some three
// thousand segments) end to end at the compile scale of 32 cells per unit: sampling,
// masks, Voronoi chains, shaping and ordering. It reports "x_boost_sites",
// its time over Boost's diagram of the same samples.
//
// BM_VCarveCircle carves a circle of radius 3000 to 5000 units (sampled
// every 0.4) end to end at 32 cells per unit, as BM_VCarveText does, and
// reports "x_boost_sites" beside Boost's diagram of its samples and
// "x_copy", its time over a copy of the samples; the region mask that keeps
// the chains inside the outline costs about the same at every size, so both
// ratios stay level over the sizes.
#include "bits/StandardBits.h"
#include "modifiers/centerline/CenterlinePointPath.h"
#include "modifiers/voronoi/VoronoiGenerator.h"
#include "relief/vector/SplineData.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <boost/polygon/voronoi.hpp>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <vector>

namespace {

typedef boost::polygon::point_data<int> BoostPoint;

// The thread's processor time, so that other programs sharing the machine
// change the ratios as little as possible.
double now()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

struct Sites
{
    QVector<QelMath::Point2d> points; // on the 1/100 grid
    std::vector<BoostPoint> grid;     // the same, in hundredths
};

// Sites in hundredths, each once.
Sites makeSites(std::vector<BoostPoint> grid)
{
    std::sort(grid.begin(), grid.end(), [](const BoostPoint& a, const BoostPoint& b) {
        return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x());
    });
    grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    // Back into random order: neither builder should be handed sorted input.
    std::shuffle(grid.begin(), grid.end(), std::mt19937(7));
    Sites s;
    s.grid = grid;
    s.points.reserve(qsizetype(grid.size()));
    for (const BoostPoint& p : grid)
        s.points.append(QelMath::Point2d(p.x() / 100.0, p.y() / 100.0));
    return s;
}

// Star-shaped outlines in cells of 100 units, sampled every 0.4, until n
// samples.
const Sites& outlineSamples(int n)
{
    static std::map<int, Sites> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<BoostPoint> grid;
    const int perRow = std::max(1, int(std::sqrt(n / 400.0)) + 1);
    for (int cell = 0; int(grid.size()) < n; ++cell) {
        const double cx = 50 + 100 * (cell % perRow), cy = 50 + 100 * (cell / perRow);
        const int corners = 5 + int(unit(rng) * 10);
        std::vector<double> angles;
        for (int i = 0; i < corners; ++i)
            angles.push_back(unit(rng) * 2 * M_PI);
        std::sort(angles.begin(), angles.end());
        std::vector<QelMath::Point2d> poly;
        for (double a : angles) {
            const double r = 15 + 30 * unit(rng);
            poly.push_back(QelMath::Point2d(cx + r * std::cos(a), cy + r * std::sin(a)));
        }
        for (size_t i = 0; i < poly.size() && int(grid.size()) < n; ++i) {
            const QelMath::Point2d a = poly[i], b = poly[(i + 1) % poly.size()];
            const int steps = std::max(1, int(a.distanceTo(b) / 0.4));
            for (int k = 0; k < steps && int(grid.size()) < n; ++k)
                grid.push_back(BoostPoint(int(std::lround(100 * (a.x + (b.x - a.x) * k / steps))),
                                          int(std::lround(100 * (a.y + (b.y - a.y) * k / steps)))));
        }
    }
    return made.emplace(n, makeSites(grid)).first->second;
}

template <class F>
double fastest(int runs, F f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double t0 = now();
        f();
        best = std::min(best, now() - t0);
    }
    return best;
}

double boostSeconds(const Sites& s, int runs)
{
    return fastest(runs, [&] {
        boost::polygon::voronoi_diagram<double> vd;
        boost::polygon::construct_voronoi(s.grid.begin(), s.grid.end(), &vd);
        benchmark::DoNotOptimize(vd.num_vertices());
    });
}

double copySeconds(const Sites& s)
{
    std::vector<QelMath::Point2d> out(size_t(s.points.size()));
    return fastest(20, [&] {
        std::memcpy(out.data(), s.points.constData(), out.size() * sizeof(QelMath::Point2d));
        benchmark::DoNotOptimize(out.data());
    });
}

// The generator's fastest time on the sites over the benchmark's
// iterations, with the number of chains it made.
double generatorSeconds(benchmark::State& state, const Sites& s, size_t* chains)
{
    double best = 1e30;
    for (auto _ : state) {
        const double t0 = now();
        Voronoi::VoronoiGenerator g(s.points);
        const Voronoi::ChainList result = g.generate(0.8, false);
        best = std::min(best, now() - t0);
        *chains = result.size();
    }
    return best;
}

void BM_Voronoi(benchmark::State& state)
{
    const int n = int(state.range(0));
    const Sites& s = outlineSamples(n);
    const int runs = n >= 1000000 ? 2 : 5;
    const double boost = boostSeconds(s, runs);
    size_t chains = 0;
    const double best = generatorSeconds(state, s, &chains);
    state.counters["sites"] = double(s.points.size());
    state.counters["chains"] = double(chains);
    state.counters["ms"] = best * 1e3;
    state.counters["boost_ms"] = boost * 1e3;
    state.counters["x_boost"] = best / boost;
    state.counters["x_copy"] = best / copySeconds(s);
    state.counters["ns_per_nlogn"] = best * 1e9 / (double(n) * std::log2(double(n)));
}
BENCHMARK(BM_Voronoi)->Arg(10000)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Voronoi)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_BoostVoronoi(benchmark::State& state)
{
    const Sites& s = outlineSamples(int(state.range(0)));
    for (auto _ : state) {
        boost::polygon::voronoi_diagram<double> vd;
        boost::polygon::construct_voronoi(s.grid.begin(), s.grid.end(), &vd);
        benchmark::DoNotOptimize(vd.num_vertices());
    }
}
BENCHMARK(BM_BoostVoronoi)->Arg(10000)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostVoronoi)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);

// A line of text, one glyph a group, 1 inch (128 units) tall, from its
// font's curves: lines and cubic segments.
SplineData* textOutline(int* segments)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(128);
    const QString text = QStringLiteral("Carved by hand in English oak in the year 1887 by Thomas Whitlock & Sons, "
                                        "joiners and cabinet makers of Quay Street: \"Measure twice, cut once\" "
                                        "(their motto), set above the door of the old workshop by the river.");
    const QFontMetricsF metrics(font);
    auto* sd = new SplineData;
    double x = 64;
    *segments = 0;
    for (const QChar c : text) {
        QPainterPath glyph;
        glyph.addText(x, 160, font, QString(c));
        x += metrics.horizontalAdvance(c);
        if (glyph.isEmpty())
            continue;
        sd->append(new VSpacerSpline);
        QelMath::Point3d at, start;
        for (int i = 0; i < glyph.elementCount(); ++i) {
            const QPainterPath::Element e = glyph.elementAt(i);
            const QelMath::Point3d p(e.x, e.y, 0);
            if (e.isMoveTo()) {
                if (at != start)
                    sd->append(new VLinearSpline(at, start)), ++*segments;
                at = start = p;
            } else if (e.isLineTo()) {
                sd->append(new VLinearSpline(at, p)), ++*segments;
                at = p;
            } else if (e.type == QPainterPath::CurveToElement) {
                const QPainterPath::Element c2 = glyph.elementAt(i + 1), to = glyph.elementAt(i + 2);
                const QelMath::Point3d q(c2.x, c2.y, 0), end(to.x, to.y, 0);
                sd->append(new VCubicSpline(at, p, q, end)), ++*segments;
                at = end;
                i += 2;
            }
        }
        if (at != start)
            sd->append(new VLinearSpline(at, start)), ++*segments;
    }
    return sd;
}

// Outline samples as the centreline engine takes them for sites (on the
// tenth), in hundredths.
void appendSites(const QVector<QelMath::Point2d>& line, std::vector<BoostPoint>* out)
{
    for (const QelMath::Point2d& p : line)
        out->push_back(BoostPoint(int(std::lround(10 * std::round(10 * p.x))), int(std::lround(10 * std::round(10 * p.y)))));
}

void BM_VCarveText(benchmark::State& state)
{
    initStandardBits();
    int segments = 0;
    std::unique_ptr<SplineData> outline(textOutline(&segments));
    double best = 1e30;
    int paths = 0;
    std::vector<BoostPoint> samples;
    for (auto _ : state) {
        const double t0 = now();
        CenterlinePointPath pp(outline.get(), vg90);
        const PathList result = pp.getPaths(32);
        best = std::min(best, now() - t0);
        paths = result.count();
        if (!pp.warning().isEmpty()) {
            state.SkipWithError(qPrintable(pp.warning()));
            return;
        }
        if (samples.empty())
            for (const auto& line : pp.polylines())
                appendSites(line, &samples);
    }
    const Sites s = makeSites(samples);
    const double boost = boostSeconds(s, 5);
    state.counters["segments"] = segments;
    state.counters["samples"] = double(s.points.size());
    state.counters["paths"] = paths;
    state.counters["ms"] = best * 1e3;
    state.counters["x_boost_sites"] = best / boost;
}
BENCHMARK(BM_VCarveText)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_VCarveCircle(benchmark::State& state)
{
    initStandardBits();
    const double radius = double(state.range(0));
    QVector<QelMath::Point2d> circle;
    const int n = int(std::ceil(2 * M_PI * radius / 0.4));
    for (int i = 0; i < n; ++i)
        circle.append(QelMath::Point2d(radius + 10 + radius * std::cos(2 * M_PI * i / n),
                                       radius + 10 + radius * std::sin(2 * M_PI * i / n)));
    double best = 1e30;
    int paths = 0;
    for (auto _ : state) {
        const double t0 = now();
        CenterlinePointPath pp(PointPath::Polylines{circle}, vg90);
        const PathList result = pp.getPaths(32);
        best = std::min(best, now() - t0);
        paths = result.count();
        if (!pp.warning().isEmpty()) {
            state.SkipWithError(qPrintable(pp.warning()));
            return;
        }
    }
    std::vector<BoostPoint> samples;
    appendSites(circle, &samples);
    const Sites s = makeSites(samples);
    state.counters["samples"] = double(s.points.size());
    state.counters["paths"] = paths;
    state.counters["ms"] = best * 1e3;
    state.counters["x_boost_sites"] = best / boostSeconds(s, 3);
    state.counters["x_copy"] = best / copySeconds(s);
}
BENCHMARK(BM_VCarveCircle)
    ->Arg(3000)->Arg(3500)->Arg(4000)->Arg(4100)->Arg(4500)->Arg(5000)
    ->Iterations(2)->Unit(benchmark::kMillisecond);

// About 10^5 sites of one kind, on the 1/100 grid:
//   0 random     uniform in a square
//   1 star       the star-shaped outline samples above
//   2 glyph      a line of text sampled as outlines are, on the engine's
//                0.1 grid (its own input)
//   3 spiral     one spiral outline of 10^5 vertices, 0.4 apart
//   4 collinear  rows of samples 0.4 apart along 100 horizontal lines
const Sites& sitesOfKind(int kind)
{
    static std::map<int, Sites> made;
    auto it = made.find(kind);
    if (it != made.end())
        return it->second;
    const int n = 100000;
    std::vector<BoostPoint> grid;
    std::mt19937 rng(1234);
    switch (kind) {
    case 0: {
        std::uniform_int_distribution<int> coord(0, 2000000);
        for (int i = 0; i < n; ++i)
            grid.push_back(BoostPoint(coord(rng), coord(rng)));
        break;
    }
    case 1:
        return made.emplace(kind, outlineSamples(n)).first->second;
    case 2: {
        int segments = 0;
        std::unique_ptr<SplineData> outline(textOutline(&segments));
        for (const auto& line : PointPath::initPoints(outline.get()))
            for (const QelMath::Point2d& p : line)
                grid.push_back(BoostPoint(int(std::lround(10 * std::round(10 * p.x))),
                                          int(std::lround(10 * std::round(10 * p.y)))));
        break;
    }
    case 3: {
        // r = 2 + 0.05·θ: arms 0.3 apart, samples 0.4 along it.
        double theta = 0;
        for (int i = 0; i < n; ++i) {
            const double r = 2 + 0.3 / (2 * M_PI) * theta;
            grid.push_back(BoostPoint(int(std::lround(100 * (5000 + r * std::cos(theta)))),
                                      int(std::lround(100 * (5000 + r * std::sin(theta))))));
            theta += 0.4 / r;
        }
        break;
    }
    default:
        for (int i = 0; i < n; ++i)
            grid.push_back(BoostPoint(40 * (i % 1000), 1000 * (i / 1000)));
        break;
    }
    return made.emplace(kind, makeSites(grid)).first->second;
}

void BM_VoronoiKinds(benchmark::State& state)
{
    static const char* const names[] = {"random", "star", "glyph", "spiral", "collinear"};
    const Sites& s = sitesOfKind(int(state.range(0)));
    const double boost = boostSeconds(s, 5);
    size_t chains = 0;
    const double best = generatorSeconds(state, s, &chains);
    state.SetLabel(names[state.range(0)]);
    state.counters["sites"] = double(s.points.size());
    state.counters["ms"] = best * 1e3;
    state.counters["boost_ms"] = boost * 1e3;
    state.counters["x_boost"] = best / boost;
}
BENCHMARK(BM_VoronoiKinds)->DenseRange(0, 4)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Fonts need an application; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
