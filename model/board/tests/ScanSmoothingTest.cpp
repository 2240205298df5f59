// Smoothing of scans: the in-place sweep (against a plain convolution), the
// edges, and what the smoothed pattern keeps of the scan.
#include "model/board/ScanSmoothing.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<uint16_t> smoothed(std::vector<uint16_t> map, int w, int h, int passes)
{
    smoothHeights(map.data(), w, h, passes);
    return map;
}

std::vector<uint16_t> samples(const Pattern& p)
{
    return std::vector<uint16_t>(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount());
}

Pattern scanOf(const std::vector<uint16_t>& map, int w, int h, float rise)
{
    Pattern p(QStringLiteral("scan source"), w, h, map.data());
    p.setRise(rise);
    return p;
}

} // namespace

TEST(ScanSmoothing, SweepsInPlace)
{
    using Map = std::vector<uint16_t>;
    // The west and north neighbours are read after their own smoothing: a
    // plain convolution would give 1 2 1 / 2 4 2 / 1 2 1 here.
    EXPECT_EQ(smoothed(Map{0, 0, 0, 0, 16, 0, 0, 0, 0}, 3, 3, 1), (Map{1, 2, 1, 2, 4, 0, 0, 0, 0}));
    EXPECT_EQ(smoothed(Map{0, 0, 0, 0, 160, 0, 0, 0, 0}, 3, 3, 1), (Map{10, 21, 12, 22, 46, 8, 5, 8, 4}));
    EXPECT_EQ(smoothed(Map{0, 0, 0, 0, 160, 0, 0, 0, 0}, 3, 3, 3), (Map{16, 18, 14, 17, 14, 11, 9, 10, 7}));
    // Outside the map counts as the centre: constant maps and single
    // samples never change.
    EXPECT_EQ(smoothed(Map(12, 700), 4, 3, 9), Map(12, 700));
    EXPECT_EQ(smoothed(Map{16384}, 1, 1, 5), Map{16384});
    EXPECT_EQ(smoothed(Map{5, 7}, 2, 1, 0), (Map{5, 7}));
    // The full range: no sample rises above the largest input.
    Map peaks{16384, 0, 16384, 0, 16384, 0};
    for (uint16_t v : smoothed(peaks, 3, 2, 4))
        EXPECT_LE(v, 16384);
    smoothHeights(nullptr, 3, 3, 1); // nothing to do
}

TEST(ScanSmoothing, EachCallStartsFromTheScan)
{
    const std::vector<uint16_t> map{0, 0, 0, 0, 160, 0, 0, 0, 0};
    const Pattern scan = scanOf(map, 3, 3, 0.75f);

    const Pattern none = smoothScan(scan, 0);
    EXPECT_EQ(none.name, QStringLiteral("scan"));
    EXPECT_EQ(samples(none), map);
    EXPECT_FLOAT_EQ(none.data->rise, 0.75f);
    EXPECT_NE(none.data, scan.data); // a copy: the scan itself is never touched

    const Pattern two = smoothScan(scan, 2);
    const Pattern three = smoothScan(scan, 3);
    EXPECT_EQ(samples(three), smoothed(map, 3, 3, 3));
    EXPECT_NE(samples(three), smoothed(samples(two), 3, 3, 3)); // not three more on top of two
    EXPECT_EQ(samples(scan), map);

    const Pattern empty = smoothScan(Pattern(QStringLiteral("nothing")), 4);
    EXPECT_EQ(empty.name, QStringLiteral("scan"));
    ASSERT_TRUE(empty.data);
    EXPECT_EQ(empty.data->w, 0);
    EXPECT_EQ(empty.data->h, 0);
    EXPECT_FLOAT_EQ(empty.data->rise, 0.0f);
}
