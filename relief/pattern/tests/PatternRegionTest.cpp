#include "relief/pattern/Pattern.h"
#include "relief/surface/Surface.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Map = std::vector<uint16_t>;

Map samples(const Pattern& p)
{
    return Map(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount());
}

class PatternRegion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initCaches();
        renderCache->clear();
    }
    // A 4 x 3 area with a hole and a zero rim on the right.
    const Map area{5, 9, 3, 0, 1, 0, 7, 0, 2, 2, 2, 0};
    Pattern source{QStringLiteral("area"), 4, 3, area.data()};
};

} // namespace

TEST_F(PatternRegion, InvalidSurfaceGivesAFlatArea)
{
    QelPtr<Surface> none(new Surface());
    int x = 0, y = 0;
    const Pattern r = source.region(none, 128.0f, x, y);
    EXPECT_EQ(samples(r), (Map{1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0}));
    EXPECT_EQ(r.data->depth, Pattern::MaxHeight);
    EXPECT_FLOAT_EQ(r.data->rise, 0.1f);
    EXPECT_EQ(r.data->resolution, source.data->resolution);
    EXPECT_TRUE(none->thumbnail.isNull());
    const Pattern risen = source.region(none, 128.0f, x, y, 0.5f);
    EXPECT_FLOAT_EQ(risen.data->rise, 0.5f);
    EXPECT_EQ(samples(source), area); // the source is untouched
}

TEST_F(PatternRegion, ValidSurfaceFillsInsideTheArea)
{
    QelPtr<Surface> texture(new Surface(3));
    ASSERT_TRUE(texture->isValid());
    int x = 7, y = -2;
    const Pattern r = source.region(texture, 64.0f, x, y);
    // The same fill the surface makes for that window, masked by the area.
    Map direct(area.size());
    texture->fill(direct.data(), 4, 3, 64.0f, 7, -2, area.data());
    EXPECT_EQ(samples(r), direct);
    for (size_t k = 0; k < area.size(); ++k)
        EXPECT_EQ(r.data->heights[k] == 0, area[k] == 0) << k;
    EXPECT_EQ(texture->thumbnail.size(), QSize(128, 128));

    // Cached under the texture, the rounded scale, the origin and the rise.
    const QString op = QStringLiteral("rgn3.64.7.-2.0");
    EXPECT_EQ(PatOpCache::find(op, source).data, r.data);
    EXPECT_EQ(source.region(texture, 64.0f, x, y).data, r.data);
    int x2 = 8;
    EXPECT_NE(source.region(texture, 64.0f, x2, y).data, r.data);

    // A surface waiting for regeneration is computed every time.
    texture->regenerate = true;
    const Pattern again = source.region(texture, 64.0f, x, y);
    EXPECT_NE(again.data, r.data);
    EXPECT_EQ(samples(again), direct);
    EXPECT_EQ(PatOpCache::find(op, source).data, again.data);
}

TEST_F(PatternRegion, SourcesWithoutSamplesReturnThemselves)
{
    QelPtr<Surface> texture(new Surface(1));
    int x = 0, y = 0;
    const Pattern empty;
    EXPECT_EQ(empty.region(texture, 128.0f, x, y).data, nullptr);
}
