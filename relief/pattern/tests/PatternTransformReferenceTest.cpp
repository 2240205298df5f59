// The fast map transforms against plain reference versions of the same
// arithmetic (one sample at a time, every bounds test made), on random maps
// with empty regions, edges and odd sizes: the results must be identical.
#include "foundation/threads/ParallelFor.h"
#include "relief/pattern/Filter.h"
#include "relief/pattern/Pattern.h"
#include "relief/pattern/SampleBuffers.h"

#include <QRect>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Map = std::vector<uint16_t>;

Map samples(const Pattern& p)
{
    return Map(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount());
}

// Blobs of heights on a zero background, some touching the edges.
Map randomMap(std::mt19937& rng, int w, int h)
{
    Map m(size_t(w) * h, 0);
    std::uniform_int_distribution<int> px(0, std::max(w - 1, 0)), py(0, std::max(h - 1, 0));
    std::uniform_int_distribution<int> rad(0, std::max(2, std::min(w, h) / 3));
    std::uniform_int_distribution<int> height(1, Pattern::MaxHeight);
    const int blobs = 1 + int(rng() % 5);
    for (int b = 0; b < blobs; ++b) {
        const int cx = px(rng), cy = py(rng), r = rad(rng), base = height(rng);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    m[size_t(y) * w + x] = uint16_t(std::clamp(base + int(rng() % 301) - 150, 1,
                                                               int(Pattern::MaxHeight)));
    }
    return m;
}

struct Bitmap
{
    int w = 0, h = 0;
    Map m;
};

// Rotation as it was made: the map framed by zeros, rotated by the filter,
// cut to the non-zero bounds.
Bitmap referenceRotate(const Map& src, int w, int h, int degrees, bool strict)
{
    const int pw = w + 2, ph = h + 2;
    Map padded(size_t(pw) * ph, 0);
    for (int y = 0; y < h; ++y)
        std::memcpy(&padded[size_t(y + 1) * pw + 1], &src[size_t(y) * w], size_t(w) * 2);
    const int g = int(std::sqrt(double(pw) * pw + double(ph) * ph)) + 1;
    Map out(size_t(g) * g);
    const QRect b = Filter::rotate(float(degrees), padded.data(), pw, ph, out.data(), g, g, strict);
    Bitmap r;
    r.w = b.right() - b.left() + 1;
    r.h = b.bottom() - b.top() + 1;
    r.m.assign(size_t(r.w) * size_t(r.h), 0);
    for (int y = 0; y < r.h; ++y)
        std::memcpy(&r.m[size_t(y) * r.w], &out[size_t(b.top() + y) * g + b.left()],
                    size_t(r.w) * 2);
    return r;
}

// Every non-zero sample on the border, or beside a zero across or down,
// becomes 1.
Map referenceFloor(const Map& m, int w, int h)
{
    Map r = m;
    auto at = [&](int x, int y) { return m[size_t(y) * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            if (at(x, y) && (border || !at(x - 1, y) || !at(x + 1, y) || !at(x, y - 1) || !at(x, y + 1)))
                r[size_t(y) * w + x] = 1;
        }
    return r;
}

Map referenceScale(const Map& src, int sw, int sh, int width, int height, bool twoLevel)
{
    Map t(size_t(width) * height, 0);
    auto at = [&](int c, int row) -> float { return float(src[size_t(row) * sw + c]); };
    const float stepX = float(sw) / width, stepY = float(sh) / height;
    float sy = 0;
    for (int j = 0; j < height; ++j, sy += stepY) {
        const int row = std::min(int(sy), sh - 1);
        const float fy = sy - row;
        float sx = 0;
        for (int i = 0; i < width; ++i, sx += stepX) {
            const int c = std::min(int(sx), sw - 1);
            const float fx = sx - c;
            const float a = at(c, row);
            int value;
            if (c == sw - 1 && row == sh - 1) {
                value = int(a);
            } else if (c == sw - 1) {
                const float b = at(c, row + 1);
                value = a == 0 ? int(b) : b == 0 ? int(a) : int((b - a) * fy + a + 0.5f);
            } else if (row == sh - 1) {
                const float p = at(c + 1, row);
                value = a == 0 ? int(p) : p == 0 ? int(a) : int((p - a) * fx + a + 0.5f);
            } else {
                const float b = at(c, row + 1), p = at(c + 1, row), q = at(c + 1, row + 1);
                const float left = a == 0 ? b : b == 0 ? a : a + (b - a) * fy;
                const float right = p == 0 ? q : q == 0 ? p : p + (q - p) * fy;
                value = left == 0    ? int(right)
                        : right == 0 ? int(left)
                                     : int(left * (1 - fx) + right * fx + 0.5f);
            }
            if (twoLevel && value)
                value = value < 8192 ? 1 : Pattern::MaxHeight;
            t[size_t(j) * width + i] = uint16_t(value);
        }
    }
    return t;
}

Map referenceTilt(Map s, int w, int h, int depth, float rise, int resolution, double angleX,
                  double angleY, bool clip)
{
    const double tx = std::tan(M_PI * angleX / 180), ty = std::tan(M_PI * angleY / 180);
    const double k = (rise > 0 && resolution > 0) ? depth / double(rise) / resolution : 0.0;
    auto offset = [&](int x, int y) {
        if (clip)
            return (x - (-tx > 0 ? w : 0)) * -tx + (y - (ty > 0 ? h : 0)) * ty;
        return (x - w / 2) * -tx + (y - h / 2) * ty;
    };
    double minD = Pattern::MaxHeight, maxD = 0, maxE = 0, minE = Pattern::MaxHeight;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = s[size_t(y) * w + x];
            if (!v)
                continue;
            const double e = k * offset(x, y) + v;
            minD = std::min<double>(minD, v);
            maxD = std::max<double>(maxD, v);
            maxE = std::max(maxE, e);
            minE = std::min(minE, e);
        }
    const double low = clip ? minD : minE;
    const double range = maxE - low;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t& v = s[size_t(y) * w + x];
            if (!v)
                continue;
            const double e = k * offset(x, y) + v;
            if (clip && e < minD)
                v = 0;
            else if (range <= 0)
                v = Pattern::MaxHeight;
            else
                v = uint16_t(std::min(int((e - low) / range * 16383 + 1.5), int(Pattern::MaxHeight)));
        }
    return s;
}

QRect referenceBounds(const Map& m, int w, int h)
{
    int left = w, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (m[size_t(y) * w + x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                if (top < 0)
                    top = y;
                bottom = y;
            }
    return top < 0 ? QRect(0, 0, 1, 1) : QRect(QPoint(left, top), QPoint(right, bottom));
}

const int sizes[][2] = {{1, 1}, {1, 7}, {9, 1}, {2, 2}, {3, 5}, {17, 11}, {40, 23}, {64, 64}, {97, 31}};

} // namespace

TEST(PatternTransformReference, RotateMatchesTheFramedFilter)
{
    std::mt19937 rng(21);
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (int trial = 0; trial < 3; ++trial) {
            const Map m = randomMap(rng, w, h);
            Pattern p(QStringLiteral("r"), w, h, m.data());
            for (int degrees : {0, 1, 15, 30, 45, 89, 90, 91, 135, 180, 217, 270, 300, -75, 359}) {
                for (bool strict : {false, true}) {
                    const Bitmap want = referenceRotate(m, w, h, degrees, strict);
                    if (renderCache) // the cache keys rotations by angle only
                        renderCache->clear();
                    const Pattern got = p.rotate(degrees, strict);
                    ASSERT_EQ(got.data->w, want.w) << w << "x" << h << " " << degrees;
                    ASSERT_EQ(got.data->h, want.h) << w << "x" << h << " " << degrees;
                    ASSERT_EQ(samples(got), want.m) << w << "x" << h << " " << degrees << " "
                                                    << strict;
                }
            }
        }
    }
}

// Large maps: the positions along a row pass through several float binades
// and the rows span many tiles and bands, made on one thread, on three
// (bands shared unevenly) and on one per core.
TEST(PatternTransformReference, RotateMatchesTheFramedFilterOnLargeMaps)
{
    std::mt19937 rng(42);
    for (auto [w, h] : {std::pair{1100, 700}, {530, 1210}, {1500, 37}}) {
        const Map m = randomMap(rng, w, h);
        Pattern p(QStringLiteral("r"), w, h, m.data());
        for (int degrees : {0, 30, -75, 7, 90, 123, 180, 271, 359}) {
            for (bool strict : {false, true}) {
                const Bitmap want = referenceRotate(m, w, h, degrees, strict);
                for (int threads : {1, 3, 0}) {
                    QelParallel::setThreads(threads);
                    if (renderCache)
                        renderCache->clear();
                    const Pattern got = p.rotate(degrees, strict);
                    QelParallel::setThreads(0);
                    ASSERT_EQ(got.data->w, want.w) << w << "x" << h << " " << degrees;
                    ASSERT_EQ(got.data->h, want.h) << w << "x" << h << " " << degrees;
                    ASSERT_EQ(samples(got), want.m)
                        << w << "x" << h << " " << degrees << " " << strict << " " << threads;
                }
            }
        }
    }
}

// Maps whose every 2 x 2 window holds a zero, so that the strict blend makes
// nothing of them however many of their cells are set: the rotation cannot
// close in on its non-zero cells cheaply, and must still cut to them.
TEST(PatternTransformReference, RotateCutsToCellsThatAreHardToFind)
{
    struct Case
    {
        int w, h;
        bool rows;    // zero rows as well as zero columns
        bool blob;    // a solid square in the middle, which the strict blend keeps
    };
    for (const Case& c : {Case{300, 200, false, true}, Case{257, 311, true, true},
                          Case{300, 200, false, false}, Case{90, 400, true, false}}) {
        Map m(size_t(c.w) * c.h, 0);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const bool open = x % 2 == 1 || (c.rows && y % 2 == 1);
                const bool inBlob = c.blob && std::abs(x - c.w / 2) < 20 && std::abs(y - c.h / 2) < 20;
                if (inBlob || !open)
                    m[size_t(y) * c.w + x] = uint16_t(1000 + (x * 7 + y * 13) % 9000);
            }
        Pattern p(QStringLiteral("r"), c.w, c.h, m.data());
        for (int degrees : {0, 30, -75, 90, 200}) {
            for (bool strict : {false, true}) {
                const Bitmap want = referenceRotate(m, c.w, c.h, degrees, strict);
                if (renderCache)
                    renderCache->clear();
                const Pattern got = p.rotate(degrees, strict);
                ASSERT_EQ(got.data->w, want.w) << c.w << "x" << c.h << " " << degrees << " " << strict;
                ASSERT_EQ(got.data->h, want.h) << c.w << "x" << c.h << " " << degrees << " " << strict;
                ASSERT_EQ(samples(got), want.m) << c.w << "x" << c.h << " " << degrees << " " << strict;
            }
        }
    }
}

// A wide sweep, run on demand (QEL_ROTATION_SWEEP=<cases>): random sizes
// up to 900 cells a side, any whole angle, both blends, any thread count.
TEST(PatternTransformReference, RotateSweepOnDemand)
{
    const int cases = qEnvironmentVariableIntValue("QEL_ROTATION_SWEEP");
    if (cases <= 0)
        GTEST_SKIP() << "set QEL_ROTATION_SWEEP to the number of cases";
    std::mt19937 rng(2026);
    std::uniform_int_distribution<int> side(1, 900), angle(-360, 360), threads(0, 4);
    for (int i = 0; i < cases; ++i) {
        const int w = side(rng), h = side(rng) / (1 + int(rng() % 4)) + 1;
        const int degrees = i % 5 == 0 ? 90 * int(rng() % 4) : angle(rng);
        const bool strict = rng() % 2;
        const Map m = randomMap(rng, w, h);
        Pattern p(QStringLiteral("r"), w, h, m.data());
        const Bitmap want = referenceRotate(m, w, h, degrees, strict);
        QelParallel::setThreads(threads(rng));
        if (renderCache)
            renderCache->clear();
        const Pattern got = p.rotate(degrees, strict);
        QelParallel::setThreads(0);
        ASSERT_EQ(got.data->w, want.w) << i << ": " << w << "x" << h << " " << degrees;
        ASSERT_EQ(got.data->h, want.h) << i << ": " << w << "x" << h << " " << degrees;
        ASSERT_EQ(samples(got), want.m) << i << ": " << w << "x" << h << " " << degrees << " " << strict;
    }
}

TEST(PatternTransformReference, ScaleMatchesSampleBySample)
{
    std::mt19937 rng(7);
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        const Map m = randomMap(rng, w, h);
        const Pattern p(QStringLiteral("s"), w, h, m.data());
        // Fits a cell or two off the map's own size read most columns
        // one after another, the few others apart.
        for (auto [tw, th] : {std::pair{1, 1}, {w, h}, {2 * w + 1, h}, {w / 2 + 1, 3 * h},
                              {13, 7}, {w * 3, h * 3 / 2 + 1}, {w + 1, h}, {w + 2, h - 1},
                              {std::max(1, w - 1), h + 1}})
            for (bool twoLevel : {false, true})
                ASSERT_EQ(samples(p.scale2(tw, th, twoLevel)),
                          referenceScale(m, w, h, tw, th, twoLevel))
                    << w << "x" << h << " to " << tw << "x" << th;
    }
}

// A fit with its edges floored in the same pass: the fit of the reference,
// then its floor; with a band's first and last rows (whose neighbours are
// another band's) on several threads.
TEST(PatternTransformReference, FloorMadeWithTheFitMatchesTheFitThenTheFloor)
{
    std::mt19937 rng(5);
    auto check = [&](const Map& m, int w, int h, int tw, int th) {
        const Pattern p(QStringLiteral("f"), w, h, m.data());
        ASSERT_EQ(samples(p.scaleToSizeFloored(tw, th)), referenceFloor(referenceScale(m, w, h, tw, th, false), tw, th))
            << w << "x" << h << " to " << tw << "x" << th;
    };
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        const Map m = randomMap(rng, w, h);
        for (auto [tw, th] : {std::pair{1, 1}, {w + 1, h}, {2 * w + 1, h + 2}, {w / 2 + 1, 3 * h}, {1, 5}, {6, 1}})
            check(m, w, h, tw, th);
    }
    const int w = 900, h = 500;
    const Map m = randomMap(rng, w, h);
    for (int threads : {1, 3, 0}) {
        QelParallel::setThreads(threads);
        check(m, w, h, w + 1, h - 1);
        QelParallel::setThreads(0);
    }
}

// A turn fitted to a box as the turned map is read: the reference turn,
// then the reference fit (and floor), on one thread, on three and on one
// per core; null where the turn measures to the box.
TEST(PatternTransformReference, TurnFittedAsItIsReadMatchesTheTurnThenTheFit)
{
    std::mt19937 rng(11);
    auto check = [&](const Map& m, int w, int h, int degrees, bool strict) {
        Pattern p(QStringLiteral("t"), w, h, m.data());
        p.setRise(0.3f);
        const Bitmap turned = referenceRotate(m, w, h, degrees, strict);
        for (auto [tw, th] : {std::pair{turned.w + 1, turned.h}, {turned.w - 1, turned.h + 2}, {turned.w / 2 + 1, 2 * turned.h},
                              {1, 1}, {turned.w, turned.h}})
            for (bool floored : {false, true}) {
                if (tw <= 0 || th <= 0)
                    continue;
                if (renderCache)
                    renderCache->clear();
                const Pattern got = p.rotateFitted(degrees, strict, tw, th, floored);
                if (!got.data) { // the turn measured to the box: rotate() alone
                    EXPECT_FALSE(floored);
                    EXPECT_EQ(p.rotateDim(degrees), QSize(tw, th)) << w << "x" << h << " " << degrees;
                    continue;
                }
                ASSERT_EQ(got.data->w, tw);
                ASSERT_EQ(got.data->h, th);
                // The turned map itself when it is the box's size after all
                // (a strict turn's blend leaves fewer cells than measured).
                Map want = turned.w == tw && turned.h == th ? turned.m
                           : turned.w > 0                   ? referenceScale(turned.m, turned.w, turned.h, tw, th, false)
                                                            : Map(size_t(tw) * th, 0);
                if (floored)
                    want = referenceFloor(want, tw, th);
                ASSERT_EQ(samples(got), want) << w << "x" << h << " " << degrees << " " << strict << " to "
                                              << tw << "x" << th << " " << floored;
                // Depth, rise and resolution as the fit of the turned map gives them.
                if (renderCache)
                    renderCache->clear();
                Pattern plain = p.rotate(degrees, strict);
                if (plain.data->w != tw || plain.data->h != th)
                    plain = plain.scaleToSize(tw, th);
                EXPECT_EQ(got.data->rise, plain.data->rise);
                EXPECT_EQ(got.data->depth, plain.data->depth);
                EXPECT_EQ(got.data->resolution, plain.data->resolution);
                EXPECT_EQ(got.name, plain.name);
            }
    };
    for (const auto& size : sizes) {
        const Map m = randomMap(rng, size[0], size[1]);
        for (int degrees : {7, 30, 90, 91, 200, -75})
            for (bool strict : {false, true})
                check(m, size[0], size[1], degrees, strict);
    }
    check(Map(size_t(40) * 30, 0), 40, 30, 30, false); // nothing to turn
    const int w = 1100, h = 700;
    const Map m = randomMap(rng, w, h);
    for (int threads : {1, 3, 0}) {
        QelParallel::setThreads(threads);
        check(m, w, h, 33, false);
        QelParallel::setThreads(0);
    }
}

TEST(PatternTransformReference, TiltMatchesSampleBySample)
{
    std::mt19937 rng(3);
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        const Map m = randomMap(rng, w, h);
        Pattern p(QStringLiteral("t"), w, h, m.data());
        p.setRise(0.3f);
        for (auto [ax, ay] : {std::pair{0.0, 0.0}, {10.0, 5.0}, {-30.0, 12.5}, {45.0, -45.0}})
            for (bool clip : {false, true}) {
                const Map want = referenceTilt(m, w, h, p.data->depth, p.data->rise,
                                               p.data->resolution, ax, ay, clip);
                ASSERT_EQ(samples(p.tilt(ax, ay, clip, nullptr)), want)
                    << w << "x" << h << " " << ax << "," << ay << " " << clip;
            }
    }
}

// Two-level scaling at the middle level: below 8192 a sample becomes 1, from
// it on full height; an empty sample takes its neighbour's value, and stays
// empty between empty ones.
TEST(PatternTransformReference, TwoLevelScaleSplitsAtTheMiddleLevel)
{
    const Map row{0, 0, 1, 8190, 8191, 8192, 8193, 16383, 16384};
    const int w = int(row.size()), h = 3;
    Map m;
    for (int y = 0; y < h; ++y)
        m.insert(m.end(), row.begin(), row.end());
    const Pattern p(QStringLiteral("m"), w, h, m.data());
    const Map same = samples(p.scale2(w, h, true));
    EXPECT_EQ(Map(same.begin(), same.begin() + w), (Map{0, 1, 1, 1, 1, 16384, 16384, 16384, 16384}));
    for (auto [tw, th] : {std::pair{w, h}, {2 * w, h}, {w - 3, 2 * h}})
        EXPECT_EQ(samples(p.scale2(tw, th, true)), referenceScale(m, w, h, tw, th, true)) << tw << "x" << th;
}

// Scaling and tilting maps large enough to be shared out in bands of rows,
// on one thread, on three and on one per core: every sample as the plain
// loops make it, with a band boundary falling inside a source row's blend.
TEST(PatternTransformReference, ScaleAndTiltMatchOnLargeMapsOnAnyThreads)
{
    std::mt19937 rng(11);
    for (auto [w, h] : {std::pair{1100, 700}, {530, 1210}}) {
        const Map m = randomMap(rng, w, h);
        Pattern p(QStringLiteral("l"), w, h, m.data());
        p.setRise(0.3f);
        const Map scaled = referenceScale(m, w, h, w + 37, h * 2 - 3, false);
        const Map fitted = referenceScale(m, w, h, w + 1, h - 1, false);
        const Map scaledTwo = referenceScale(m, w, h, w / 2 + 1, h + 5, true);
        const Map tilted = referenceTilt(m, w, h, p.data->depth, p.data->rise, p.data->resolution, 10, 5, false);
        const Map clipped =
            referenceTilt(m, w, h, p.data->depth, p.data->rise, p.data->resolution, -30, 12.5, true);
        for (int threads : {1, 3, 0}) {
            QelParallel::setThreads(threads);
            const Map gotScaled = samples(p.scale2(w + 37, h * 2 - 3, false));
            const Map gotFitted = samples(p.scale2(w + 1, h - 1, false));
            const Map gotScaledTwo = samples(p.scale2(w / 2 + 1, h + 5, true));
            const Map gotTilted = samples(p.tilt(10, 5, false, nullptr));
            const Map gotClipped = samples(p.tilt(-30, 12.5, true, nullptr));
            QelParallel::setThreads(0);
            ASSERT_EQ(gotScaled, scaled) << w << "x" << h << " on " << threads;
            ASSERT_EQ(gotFitted, fitted) << w << "x" << h << " on " << threads;
            ASSERT_EQ(gotScaledTwo, scaledTwo) << w << "x" << h << " on " << threads;
            ASSERT_EQ(gotTilted, tilted) << w << "x" << h << " on " << threads;
            ASSERT_EQ(gotClipped, clipped) << w << "x" << h << " on " << threads;
        }
    }
}

TEST(PatternTransformReference, BoundsMatchACellByCellScan)
{
    std::mt19937 rng(5);
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (int trial = 0; trial < 4; ++trial) {
            Map m = randomMap(rng, w, h);
            if (trial == 3)
                std::fill(m.begin(), m.end(), 0);
            EXPECT_EQ(findBounds(m.data(), w, h), referenceBounds(m, w, h)) << w << "x" << h;
        }
        // Single cells anywhere, including both ends of long rows.
        for (int i : {0, w * h - 1, (w * h) / 2}) {
            Map m(size_t(w) * h, 0);
            m[size_t(i)] = 5;
            EXPECT_EQ(findBounds(m.data(), w, h), referenceBounds(m, w, h)) << i;
        }
    }
    // The widest columns on rows between the first and last non-zero ones,
    // with empty rows around them.
    const int w = 40, h = 30;
    for (const auto& cells : {std::vector<std::pair<int, int>>{{20, 3}, {0, 10}, {39, 17}, {21, 25}},
                              std::vector<std::pair<int, int>>{{5, 1}, {6, 28}, {38, 12}, {1, 20}},
                              std::vector<std::pair<int, int>>{{10, 0}, {12, 29}}}) {
        Map m(size_t(w) * h, 0);
        for (auto [x, y] : cells)
            m[size_t(y) * w + x] = 7;
        EXPECT_EQ(findBounds(m.data(), w, h), referenceBounds(m, w, h)) << cells.size();
    }
}

namespace {

// Leaves blocks of the given sizes in the process's pool, every byte 0xff,
// as maps that were made and dropped leave theirs.
void leaveDirtyBlocks(std::initializer_list<size_t> counts)
{
    std::vector<Samples> blocks;
    for (size_t n : counts) {
        blocks.push_back(takeSamples(n, false));
        std::fill(blocks.back().get(), blocks.back().get() + n, uint16_t(0xffff));
    }
}

struct Made
{
    int w, h;
    Map m;
};

Made made(const Pattern& p)
{
    return Made{p.data->w, p.data->h, samples(p)};
}

} // namespace

// The transforms over blocks that earlier maps left their values in: the
// pool hands each transform such blocks (of its maps' sizes, larger ones it
// cuts down, smaller ones it extends), and every result is still the plain
// reference's, byte for byte: no value of an earlier map shows through, not
// from the result's block nor from the rotation's store, whose unwritten
// parts keep what they held. Each transform is checked to have been given
// reused blocks only.
TEST(PatternTransformReference, TransformsOverReusedBlocksMatchTheReference)
{
    std::mt19937 rng(90);
    const int w = 1100, h = 700;
    // Blobs and small squares in its corners, so that every result is as
    // large as the map, with wide empty stretches in between.
    Map m = randomMap(rng, w, h);
    for (int y : {0, 1, 2, h - 3, h - 2, h - 1})
        for (int x : {0, 1, 2, w - 3, w - 2, w - 1})
            m[size_t(y) * w + x] = uint16_t(9000 + x % 7 + y % 5);
    Pattern p(QStringLiteral("r"), w, h, m.data());
    p.setRise(0.3f);
    const int g = int(std::sqrt(double(w + 2) * (w + 2) + double(h + 2) * (h + 2))) + 1;
    const size_t store = size_t(g) * g;
    struct Case
    {
        const char* name;
        std::function<Made()> want;
        std::function<Pattern()> got;
        bool rotation; // also takes a store
    };
    auto rotated = [&](int degrees, bool strict) {
        const Bitmap b = referenceRotate(m, w, h, degrees, strict);
        return Made{b.w, b.h, b.m};
    };
    const Case cases[] = {
        {"rotate 30", [&] { return rotated(30, false); }, [&] { return p.rotate(30, false); }, true},
        {"rotate -75 strict", [&] { return rotated(-75, true); }, [&] { return p.rotate(-75, true); }, true},
        {"rotate 90", [&] { return rotated(90, false); }, [&] { return p.rotate(90, false); }, true},
        {"scale", [&] { return Made{w + 37, h * 2 - 3, referenceScale(m, w, h, w + 37, h * 2 - 3, false)}; },
         [&] { return p.scale2(w + 37, h * 2 - 3, false); }, false},
        {"scale two levels", [&] { return Made{w, h, referenceScale(m, w, h, w, h, true)}; },
         [&] { return p.scale2(w, h, true); }, false},
        {"tilt", [&] { return Made{w, h, referenceTilt(m, w, h, p.data->depth, p.data->rise, p.data->resolution, 10, 5, false)}; },
         [&] { return p.tilt(10, 5, false, nullptr); }, false},
        {"tilt clipped", [&] { return Made{w, h, referenceTilt(m, w, h, p.data->depth, p.data->rise, p.data->resolution, -30, 12.5, true)}; },
         [&] { return p.tilt(-30, 12.5, true, nullptr); }, false},
        {"new empty map", [&] { return Made{w, h, Map(size_t(w) * h, 0)}; },
         [&] { return Pattern(QStringLiteral("e"), w, h, nullptr); }, false},
    };
    for (const Case& c : cases) {
        const Made want = c.want();
        const size_t result = size_t(want.w) * want.h;
        ASSERT_GE(result * sizeof(uint16_t), SamplePool::MinBytes) << c.name;
        for (double f : {1.0, 1.4, 0.75}) {
            for (int threads : {1, 0}) {
                if (renderCache)
                    renderCache->clear();
                if (c.rotation)
                    leaveDirtyBlocks({size_t(store * f), size_t(result * f)});
                else
                    leaveDirtyBlocks({size_t(result * f)});
                const SamplePool::Figures before = samplePool().figures();
                QelParallel::setThreads(threads);
                const Pattern got = c.got();
                QelParallel::setThreads(0);
                const SamplePool::Figures after = samplePool().figures();
                if (mapsFromPool) {
                    EXPECT_EQ(after.reused - before.reused, c.rotation ? 2 : 1) << c.name << " " << f;
                    EXPECT_EQ(after.taken - before.taken, c.rotation ? 2 : 1) << c.name << " " << f;
                }
                ASSERT_EQ(got.data->w, want.w) << c.name;
                ASSERT_EQ(got.data->h, want.h) << c.name;
                ASSERT_EQ(samples(got), want.m) << c.name << " over blocks " << f << " of its size on " << threads;
            }
        }
    }
}

// A transform made again takes every block it needs from those its last
// call gave back: it maps no fresh memory, which would cost a page fault
// and a zeroed page for every page it writes.
TEST(PatternTransformReference, TransformsMadeAgainMapNoFreshMemory)
{
    if (!mapsFromPool)
        GTEST_SKIP() << "maps come from the heap in this build";
    std::mt19937 rng(91);
    const int w = 1100, h = 700;
    const Map m = randomMap(rng, w, h);
    Pattern p(QStringLiteral("r"), w, h, m.data());
    const std::function<Pattern()> transforms[] = {
        [&] { return p.rotate(30, false); },
        [&] { return p.scale2(w * 4 / 5, h * 6 / 5, false); },
        [&] { return p.tilt(10, 5, false, nullptr); },
    };
    for (const auto& transform : transforms) {
        for (int round = 0; round < 3; ++round) {
            if (renderCache)
                renderCache->clear();
            const SamplePool::Figures before = samplePool().figures();
            const Made result = made(transform());
            if (renderCache)
                renderCache->clear();
            const SamplePool::Figures after = samplePool().figures();
            EXPECT_GT(after.taken, before.taken);
            if (round > 0) {
                EXPECT_EQ(after.taken - before.taken, after.reused - before.reused) << round;
            }
            // Every block it took is given back once the result is dropped.
            EXPECT_EQ(after.liveBytes, before.liveBytes) << round;
            ASSERT_EQ(result.m.size(), size_t(result.w) * result.h);
        }
    }
}
