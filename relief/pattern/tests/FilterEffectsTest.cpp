// Height-map effects worked out by hand on tiny maps, the Gaussian kernel
// and the histogram, and the worker-thread protocol: cancellation and
// generation-tagged results, ordered by waiting on the thread, never by time.
#include "relief/pattern/Filter.h"
#include "relief/pattern/Pattern.h"

#include <QCoreApplication>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <new>
#include <numeric>
#include <vector>

namespace {

using Map = std::vector<uint16_t>;

Map run(Filter::Effect effect, int n, const Map& source, int w, int h, const Mask& mask = Mask())
{
    Map dest = source;
    Filter::apply(effect, n, source.data(), dest.data(), w, h, mask, nullptr);
    return dest;
}

// A mask over the map selecting the samples marked '#'.
Mask maskOf(int w, int h, const char* rows)
{
    Mask m(QRect(0, 0, w, h));
    for (int i = 0; i < w * h; ++i)
        m.data->values[size_t(i)] = rows[i] == '#';
    return m;
}

// Counts the done() signals of a filter.
struct DoneCount
{
    explicit DoneCount(Filter& f) { QObject::connect(&f, &Filter::done, [this] { ++n; }); }
    int count() const { return n; }
    int n = 0;
};

struct Case
{
    const char* name;
    Filter::Effect effect;
    int n;
    int w, h;
    Map source;
    Map expected;
    const char* mask; // null: everything selected
};

const Map nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};

} // namespace

TEST(FilterEffects, HandWorkedTable)
{
    const Case cases[] = {
        {"flip h", Filter::FlipHorizontally, 0, 3, 2, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}, nullptr},
        {"flip v", Filter::FlipVertically, 0, 3, 2, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3}, nullptr},
        {"flip both ignores the mask", Filter::FlipBoth, 0, 3, 2, {1, 2, 3, 4, 5, 6},
         {6, 5, 4, 3, 2, 1}, "......"},
        {"lower by half depth", Filter::RaiseLower, -8192, 4, 1, {0, 8192, 8193, 16384},
         {0, 0, 1, 8192}, nullptr},
        {"raise clamps, background stays", Filter::RaiseLower, 100, 4, 1, {0, 16300, 5, 7},
         {0, 16384, 105, 7}, "###."},
        {"round a single sample", Filter::RoundEdges, 0, 1, 1, {7}, {1}, nullptr},
        {"round edges", Filter::RoundEdges, 0, 5, 4,
         {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 5, 5, 5, 5, 5, 5},
         {1, 1, 1, 1, 1, 1, 5, 5, 1, 1, 1, 5, 1, 0, 1, 1, 1, 1, 1, 1}, nullptr},
        {"invert", Filter::Invert, 0, 4, 1, {0, 1, 16384, 100}, {0, 16384, 1, 100}, "###."},
        {"denoise fills a plus", Filter::Denoise, 1, 3, 3, {0, 9, 0, 9, 9, 9, 0, 9, 0},
         {9, 9, 9, 9, 9, 9, 9, 9, 9}, nullptr},
        {"denoise removes a speck", Filter::Denoise, 3, 3, 3, {0, 0, 0, 0, 9, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"quantize in four levels", Filter::Quantize, 4, 4, 1, {0, 1000, 8000, 16384},
         {0, 4096, 12288, 16384}, nullptr},
        {"quantize stretches unselected", Filter::Quantize, 4, 4, 1, {0, 1000, 8000, 16384},
         {0, 4096, 8520, 16384}, "##.#"},
        {"quantize one height", Filter::Quantize, 2, 3, 1, {0, 500, 500}, {0, 8192, 8192}, nullptr},
        {"smooth 1", Filter::Smooth, 1, 3, 3, {0, 0, 0, 0, 16, 0, 0, 0, 0},
         {2, 3, 2, 3, 4, 3, 2, 3, 2}, nullptr},
        {"high pass of a plus", Filter::HighPass, 1, 3, 3, {0, 9, 0, 9, 9, 9, 0, 9, 0},
         {0, 9, 0, 9, 36, 9, 0, 9, 0}, "....#...."},
        {"average", Filter::Average, 1, 3, 3, nine, {2, 3, 4, 4, 5, 6, 6, 7, 8}, nullptr},
        {"blur is average", Filter::Blur, 1, 3, 3, nine, {2, 3, 4, 4, 5, 6, 6, 7, 8}, nullptr},
        {"median", Filter::Median, 1, 3, 3, nine, {2, 2, 3, 4, 5, 5, 7, 7, 8}, nullptr},
        {"min median", Filter::MinMedian, 1, 3, 3, nine, {2, 2, 3, 4, 4, 5, 7, 7, 8}, nullptr},
        {"max median", Filter::MaxMedian, 1, 3, 3, nine, {2, 3, 3, 5, 6, 6, 7, 8, 8}, nullptr},
        {"median of the selection only", Filter::Median, 1, 3, 3, nine,
         {1, 2, 3, 4, 5, 6, 7, 8, 8}, "........#"},
        {"trim one ring", Filter::TrimEdges, 1, 5, 5,
         {0, 0, 0, 0, 0, 0, 9, 9, 9, 0, 0, 9, 9, 9, 0, 0, 9, 9, 9, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"trim spares the unselected", Filter::TrimEdges, 2, 3, 1, {4, 4, 4}, {4, 0, 0}, ".##"},
    };
    for (const Case& c : cases) {
        const Mask mask = c.mask ? maskOf(c.w, c.h, c.mask) : Mask();
        EXPECT_EQ(run(c.effect, c.n, c.source, c.w, c.h, mask), c.expected) << c.name;
    }
}

TEST(FilterEffects, NoFilterAndPatchLeaveTheOutput)
{
    const Map source = {1, 2, 3, 4};
    for (Filter::Effect e : {Filter::NoFilter, Filter::Patch}) {
        Map dest = {9, 9, 9, 9};
        Filter::apply(e, 3, source.data(), dest.data(), 2, 2, Mask(), nullptr);
        EXPECT_EQ(dest, Map({9, 9, 9, 9}));
    }
}

TEST(FilterEffects, QuantizeStepsAndMaskOffset)
{
    // 128 levels: steps of 128; the mask is tested at the offset position.
    const Map source = {0, 100, 200, 300};
    Mask mask(QRect(10, 0, 4, 1));
    std::fill(mask.data->values.begin(), mask.data->values.end(), 1);
    mask.dx = 10;
    // lo 100, hi 300, f = 81.92: 100 -> 8192 + 128 = 8320 (k = 65).
    EXPECT_EQ(run(Filter::Quantize, 128, source, 4, 1, mask), Map({0, 8320, 16384, 16384}));
    // One level: a step of 16384, so every height goes to full depth.
    EXPECT_EQ(run(Filter::Quantize, 1, source, 4, 1), Map({0, 16384, 16384, 16384}));
}

TEST(FilterEffects, GaussianKernels)
{
    int size = 4;
    EXPECT_EQ(Filter::gaussian(0.6, size), std::vector<int>({1, 2, 1, 2, 4, 2, 1, 2, 1}));
    EXPECT_EQ(size, 3);
    size = 5;
    const std::vector<int> k = Filter::gaussian(1.0, size);
    ASSERT_EQ(k.size(), 25u);
    EXPECT_EQ(std::vector<int>(k.begin(), k.begin() + 5), std::vector<int>({1, 4, 7, 4, 1}));
    EXPECT_EQ(k[12], 54);
    EXPECT_EQ(std::accumulate(k.begin(), k.end(), 0), 330);
}

TEST(FilterEffects, Histogram)
{
    const Map samples = {1, 2, 4096, 16384, 16384, 0};
    // Bins of 4096: 1 and 2 fall in bin 1, 4096 in bin 2, 16384 is clamped
    // into bin 3; counts 0, 2, 1, 2 scaled by 3/2.
    EXPECT_EQ(Filter::histogram(samples.data(), 3, 2, 4), std::vector<int>({0, 3, 2, 3}));
    EXPECT_EQ(Filter::histogram(Map(6, 0).data(), 3, 2, 256), std::vector<int>(256, 0));
    EXPECT_TRUE(Filter::histogram(samples.data(), 3, 2, 0).empty());
}

TEST(FilterEffects, Names)
{
    EXPECT_EQ(Filter::effectName(0), "No Filter");
    EXPECT_EQ(Filter::effectName(5), "Raise/Lower");
    EXPECT_EQ(Filter::effectName(14), "High Pass");
    EXPECT_EQ(Filter::effectName(19), "Invert");
    EXPECT_EQ(Filter::effectName(20), "Unknown Filter");
    EXPECT_EQ(Filter::effectName(-1), "Unknown Filter");
}

TEST(FilterEffects, JobRotation)
{
    const Map source = {5, 6, 7, 8};
    Filter::RotateInfo job;
    job.source = source.data();
    job.width = 2;
    job.height = 2;
    job.centreX = 10;
    job.centreY = 0;
    Filter::rotate(90, &job, nullptr);
    // (10, 0) turned by 90 degrees the way the samples turn (anticlockwise
    // as the rows run down the screen) lands on (0, -10).
    EXPECT_EQ(job.shiftX, -10);
    EXPECT_EQ(job.shiftY, -10);
    EXPECT_EQ(job.outputWidth, 3); // trunc(sqrt(8)) + 1
    EXPECT_EQ(job.outputHeight, 3);
    // The whole map turned a quarter anticlockwise (as the rows run down
    // the screen), about its sample (1, 1): 6 8 over 5 7, reaching a row
    // past the 3 x 3 square. Turned as the float sums turn it, the second
    // row was lost.
    EXPECT_EQ(job.bounds, QRect(1, 2, 2, 2));
    EXPECT_EQ(Map(job.output.get(), job.output.get() + 4), Map({6, 8, 5, 7}));
}

namespace {

// A map turned by quarters as the textbook turns a matrix, trimmed to its
// non-zero samples: anticlockwise for 90 degrees as the rows run down the
// screen (row r, column c of the result is the source's row c, column
// w - 1 - r), clockwise for -90.
struct Turned
{
    int w = 0, h = 0;
    Map samples;
};

Turned turnedByHand(const Map& source, int w, int h, int degrees)
{
    const int q = ((degrees / 90) % 4 + 4) % 4;
    Turned t;
    t.w = q % 2 ? h : w;
    t.h = q % 2 ? w : h;
    t.samples.resize(source.size());
    auto in = [&](int x, int y) { return source[size_t(y) * w + x]; };
    for (int r = 0; r < t.h; ++r)
        for (int c = 0; c < t.w; ++c)
            t.samples[size_t(r) * t.w + c] = q == 0   ? in(c, r)
                                             : q == 1 ? in(w - 1 - r, c)
                                             : q == 2 ? in(w - 1 - c, h - 1 - r)
                                                      : in(r, h - 1 - c);
    QRect b = findBounds(t.samples.data(), t.w, t.h);
    Turned trimmed;
    trimmed.w = b.width();
    trimmed.h = b.height();
    for (int r = b.top(); r <= b.bottom(); ++r)
        for (int c = b.left(); c <= b.right(); ++c)
            trimmed.samples.push_back(t.samples[size_t(r) * t.w + c]);
    return trimmed;
}

// The job's turn of the map: what it made, its box's size.
Turned turnedByJob(const Map& source, int w, int h, float degrees)
{
    Filter::RotateInfo job;
    job.source = source.data();
    job.width = w;
    job.height = h;
    Filter::rotate(degrees, &job, nullptr);
    Turned t;
    t.w = job.bounds.width();
    t.h = job.bounds.height();
    if (job.output)
        t.samples.assign(job.output.get(), job.output.get() + size_t(t.w) * size_t(t.h));
    return t;
}

} // namespace

// A quarter turn moves every sample exactly, and the turned relief is the
// map's size transposed, on odd and even sizes, square and long; its box
// is the one the job measures before it turns. Before, the float sums'
// drift read past the source's edge: Rotate 90 CW of 2000 x 2000 set 1,019
// samples of the first row to 0, a 20,000 x 100 strip lost 39, and 2449 x
// 2449 turned to 2449 x 2450.
TEST(FilterEffects, AQuarterTurnMovesEverySampleExactly)
{
    const QSize sizes[] = {{1, 1}, {2, 2}, {3, 2}, {2, 3}, {5, 8}, {7, 7}, {300, 2}, {2000, 2000}, {20000, 100},
                           {2449, 2449}};
    for (const QSize size : sizes) {
        const int w = size.width(), h = size.height();
        Map source(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                source[size_t(y) * w + x] = uint16_t(1 + (x * 7919 + y * 104729) % 16383);
        const bool large = size_t(w) * h > 100000;
        const std::vector<int> angles = large ? std::vector<int>{-90, 90, 180}
                                              : std::vector<int>{0, 90, -90, 180, 270, -180, -270, 360, 450};
        for (const int degrees : angles) {
            const Turned job = turnedByJob(source, w, h, float(degrees));
            const Turned hand = turnedByHand(source, w, h, degrees);
            ASSERT_EQ(QSize(job.w, job.h), QSize(hand.w, hand.h)) << w << " x " << h << " by " << degrees;
            EXPECT_EQ(QSize(job.w, job.h), degrees % 180 ? size.transposed() : size);
            EXPECT_TRUE(job.samples == hand.samples) << w << " x " << h << " by " << degrees;
            Filter::RotateInfo measured;
            measured.source = source.data();
            measured.width = w;
            measured.height = h;
            measured.measure(float(degrees));
            EXPECT_EQ(measured.bounds.size(), QSize(job.w, job.h)) << w << " x " << h << " by " << degrees;
        }
    }
    // Other angles are no quarter turns; an empty map turns to nothing.
    for (const float degrees : {45.0f, 89.9f, 1.0f, -0.5f, std::numeric_limits<float>::infinity()})
        EXPECT_EQ(Filter::quarterTurns(degrees), -1) << degrees;
    EXPECT_EQ(Filter::quarterTurns(-90), 3);
    EXPECT_EQ(Filter::quarterTurns(720), 0);
    const Map empty(12, 0);
    EXPECT_TRUE(turnedByJob(empty, 4, 3, 90).samples.empty());
}

// A long thin map turned by any angle: the bounds' samples the job makes
// are those of the whole turned square, which it never makes (it would be
// 150 times the map here).
TEST(FilterEffects, JobRotationMakesOnlyTheBoundsOfTheSquare)
{
    const int w = 300, h = 2;
    Map source(size_t(w) * h);
    for (int i = 0; i < w * h; ++i)
        source[size_t(i)] = uint16_t(i % 7 == 0 ? 0 : 100 + i);
    const int side = int(std::sqrt(double(w) * w + double(h) * h)) + 1;
    // (Quarter turns move the samples exactly, as the test above shows;
    // these angles interpolate.)
    for (const float degrees : {45.0f, 33.3f, 1.0f, -89.5f, 179.0f}) {
        Filter::RotateInfo job;
        job.source = source.data();
        job.width = w;
        job.height = h;
        job.centreX = 7;
        job.centreY = -3;
        Filter::rotate(degrees, &job, nullptr);
        Map square(size_t(side) * side);
        ASSERT_EQ(job.bounds, Filter::rotate(degrees, source.data(), w, h, square.data(), side, side, false))
            << degrees;
        EXPECT_EQ(job.outputWidth, side);
        const QRect b = job.bounds;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                ASSERT_EQ(job.output[size_t(y) * b.width() + x], square[size_t(y + b.top()) * side + x + b.left()])
                    << degrees << " at " << x << "," << y;
    }
}

TEST(FilterThread, CancelledRunStopsAfterItsRowAndPostsNothing)
{
    Filter filter;
    DoneCount done(filter);
    filter.stop(); // leaves the cancel flag set, as a stop in a running effect would
    ASSERT_TRUE(filter.cancelled());
    const Map source = {1, 2, 3, 4, 5, 6};
    Map dest = source;
    Filter::apply(Filter::Invert, 0, source.data(), dest.data(), 3, 2, Mask(), &filter);
    EXPECT_EQ(dest, Map({16384, 16383, 16382, 4, 5, 6})); // the first row only
    EXPECT_EQ(filter.progressTotal(), 2);
    EXPECT_EQ(filter.progressDone(), 1);
    QCoreApplication::sendPostedEvents(&filter);
    EXPECT_EQ(done.count(), 0);
}

TEST(FilterThread, OnlyTheCurrentGenerationReportsDone)
{
    Filter filter;
    DoneCount done(filter);
    const Map source = {0, 10, 20, 30};
    Map first(4), second(4);
    const int start = filter.generation();
    filter.thread()->apply(Filter::Invert, 0, source.data(), first.data(), 2, 2, Mask());
    filter.thread()->apply(Filter::RaiseLower, 5, source.data(), second.data(), 2, 2, Mask());
    filter.thread()->wait();
    EXPECT_EQ(filter.generation(), start + 2);
    EXPECT_EQ(second, Map({0, 15, 25, 35}));
    QCoreApplication::sendPostedEvents(&filter);
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(filter.progressDone(), filter.progressTotal());

    // A result tagged with an older generation is dropped.
    QCoreApplication::postEvent(&filter, new Filter::ResultEvent(filter.generation() - 1));
    QCoreApplication::sendPostedEvents(&filter);
    EXPECT_EQ(done.count(), 1);

    // A run stopped before its result arrives never reports.
    filter.thread()->apply(Filter::Invert, 0, source.data(), first.data(), 2, 2, Mask());
    filter.thread()->wait();
    filter.stop();
    QCoreApplication::sendPostedEvents(&filter);
    EXPECT_EQ(done.count(), 1);
}

// Memory running out on the worker: the run still reports (failed), so its
// caller can put its samples back; the next run starts clear. Before, the
// std::bad_alloc left the worker and ended the program.
TEST(FilterThread, AWorkerThatRunsOutOfMemoryReportsFailed)
{
    Filter filter;
    DoneCount done(filter);
    const Map source = {0, 10, 20, 30};
    Map dest = source;
    Filter::beforeRun() = [] { throw std::bad_alloc(); };
    filter.thread()->apply(Filter::Invert, 0, source.data(), dest.data(), 2, 2, Mask());
    filter.thread()->wait();
    Filter::beforeRun() = nullptr;
    QCoreApplication::sendPostedEvents(&filter);
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(filter.failed());
    EXPECT_EQ(dest, source);
    filter.thread()->apply(Filter::Invert, 0, source.data(), dest.data(), 2, 2, Mask());
    filter.thread()->wait();
    QCoreApplication::sendPostedEvents(&filter);
    EXPECT_EQ(done.count(), 2);
    EXPECT_FALSE(filter.failed());
    EXPECT_EQ(dest, Map({0, 16375, 16365, 16355}));
}

TEST(FilterThread, RotationJobOnTheWorker)
{
    Filter filter;
    DoneCount done(filter);
    const Map source = {5, 6, 7, 8};
    Filter::RotateInfo job;
    job.source = source.data();
    job.width = job.height = 2;
    filter.thread()->rotate(0, &job);
    filter.thread()->wait();
    QCoreApplication::sendPostedEvents(&filter);
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(job.outputWidth, 3);
    EXPECT_EQ(job.shiftX, 0);
    EXPECT_FALSE(job.bounds.isEmpty());
}

TEST(FilterThread, SelectionIsCopiedForTheRun)
{
    // The run works on its own copy of the selection: clearing the caller's
    // mask afterwards changes nothing of a run already started.
    Filter filter;
    const Map source = {1, 2};
    Map dest = source;
    Mask mask(QRect(0, 0, 2, 1));
    mask.data->values = {1, 0};
    filter.thread()->apply(Filter::Invert, 0, source.data(), dest.data(), 2, 1, mask);
    mask.data->values = {0, 1};
    filter.thread()->wait();
    EXPECT_EQ(dest, Map({16384, 2}));
}
