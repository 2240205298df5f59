// The dialogs' arithmetic without widgets: the depth curve (node range,
// percentage, histogram picture) and the stretch it applies, the canvas
// size command, the diagnostics table, the tilted levelling plane and a
// levelling of a hand-made 8 x 8 map.
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "patterneditor/settings/DepthCurve.h"
#include "patterneditor/settings/LevelingPlane.h"
#include "patterneditor/settings/PatternDiagnostics.h"
#include "patterneditor/settings/PatternSettings.h"
#include "patterneditor/settings/tests/LevelingExpect.h"
#include "relief/pattern/Filter.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace canvastest;
using namespace depthcurve;

namespace {

// 8 x 8 heights with no empty sample, none repeated on a row.
int hills(int x, int y)
{
    // The lowest height is 300 at (0, 0) and the highest 300 + 679 + 287 + 52 = 1318 at (7, 7).
    return 300 + 97 * x + 41 * y + (x * y % 5) * 13;
}

} // namespace

// Walks every whole position of the node's range and compares the percentage with the same formula
// computed in another order, so that a rounding difference at a single pixel would show.
TEST(DepthCurve, NodeHeightGivesThePercentageAndTheMaximumDepth)
{
    // 256 / 2 + 40 = 168, and 256 + 40 - 1 = 295.
    EXPECT_EQ(nodeMinY(), 168.0);
    EXPECT_EQ(nodeMaxY(), 295.0);
    for (int y = int(nodeMinY()); y <= int(nodeMaxY()); ++y)
        ASSERT_EQ(percentAt(y), int(std::floor((y - 40) * 100.0 / 255.0))) << y;
    // 128 of 255 steps is 50.2 percent, truncated to 50; the last row is 255 of 255.
    EXPECT_EQ(percentAt(nodeMinY()), 50);
    EXPECT_EQ(percentAt(nodeMaxY()), 100);
    EXPECT_DOUBLE_EQ(maxDepth(0.4, 50), 0.8);
    EXPECT_DOUBLE_EQ(maxDepth(0.4, 100), 0.4);
    EXPECT_DOUBLE_EQ(maxDepth(0.4, 0), 0.4); // an empty pattern: no division by zero
}

// The cases stand in pairs around each limit: 200 - 32 reaches 168 and is kept, 200 - 33 gives 167
// and is dropped; 290 + 5 reaches 295, 290 + 6 passes it.
TEST(DepthCurve, AMoveLeavingTheRangeIsDroppedNotClamped)
{
    const struct
    {
        double y, dy, step;
    } cases[] = {{200, 10, 10}, {200, -32, -32}, {200, -33, 0}, {290, 5, 5}, {290, 6, 0}, {168, -1, 0}, {295, 0.5, 0.5}};
    for (const auto& c : cases)
        EXPECT_EQ(nodeStep(c.y, c.dy, nodeMinY(), nodeMaxY()), c.step) << c.y << " " << c.dy;
}

// Compares the picture's indices with the histogram it was made from, then the colour table with
// the hue formula written in another form.
TEST(DepthCurve, HistogramPictureHasABarPerLevelInItsColour)
{
    const Pattern p = makePattern(8, 8, hills);
    const std::vector<int> h = Filter::histogram(p.data->heights.get(), 8, 8, 256);
    // 64 samples cannot give a count of 255, so the bars are scaled counts, the longest reaching
    // the last column.
    EXPECT_EQ(bottomLevel(h), 255);
    EXPECT_EQ(bottomLevel(std::vector<int>(256, 0)), 0);
    const QImage image = histogramImage(h);
    ASSERT_EQ(image.size(), QSize(256, 256));
    // Every row is checked but only each fifth column. A level with a bar of 0 still has its pixel
    // in column 0, while row 0 holds index 0 throughout.
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; c += 5)
            ASSERT_EQ(image.pixelIndex(c, r), r > 0 && c <= h[size_t(r)] ? r : 0) << r << "," << c;
    EXPECT_EQ(qAlpha(image.color(0)), 0);
    // The levels lie on both sides of 100, where the hue starts: 100 is step 0, 99 wraps to step
    // 255 and 1 to step 157.
    for (int k : {1, 99, 100, 101, 200, 255}) {
        const double b = ((k - 100 + 256) % 256) * 1.2 * 3.14159265358979 / 180;
        const QRgb c = image.color(k);
        // cos(b) stands for the code's sin(b + 90 degrees) and -sin(b) for its sin(b - 180
        // degrees).
        EXPECT_EQ(qGreen(c), int((std::cos(b) * 0.5 + 0.5) * 255)) << k;
        // A tolerance of 1, because the code truncates to a whole number and this side does not.
        EXPECT_NEAR(qBlue(c), (-std::sin(b) * 0.5 + 0.5) * 255, 1) << k;
        EXPECT_EQ(qRed(c), 0);
        EXPECT_EQ(qAlpha(c), 255);
    }
}

// Applies three percentages in turn to the same heights and works out each sample anew. Every
// round ends with an undo, so the next one starts from the untouched samples.
TEST(DepthCurve, PercentStretchesTheUsedHeightsAsOneUndoStep)
{
    TestCanvas s(8, 8, hills);
    const std::vector<uint16_t> before = s.samples();
    int lo = 16384, hi = 0;
    for (uint16_t v : before)
        lo = std::min<int>(lo, v), hi = std::max<int>(hi, v);
    for (double y : {168.0, 213.0, 295.0}) {
        // The positions give 50, 67 (from 67.8) and 100 percent.
        const int percent = int((y - 40) / 255 * 100);
        ASSERT_TRUE(s.canvas.applySettings(1, 1, percent));
        for (int i = 0; i < 64; ++i) {
            const int v = before[size_t(i)];
            // The lowest height becomes 1, not 0, as 0 would make it an empty sample. The others
            // are spread in proportion: at 50 percent the highest, 1318, becomes 16383 x 0.5 =
            // 8191.5, truncated to 8191.
            const int expected = v == lo ? 1 : std::min(int((v - lo) * (16383.0 / (hi - lo)) * (percent / 100.0)), 16384);
            ASSERT_EQ(s.samples()[size_t(i)], expected) << "y " << y << " sample " << i;
        }
        EXPECT_EQ(s.canvas.undoStack().lastCheckPoint(), QStringLiteral("Pattern Settings"));
        ASSERT_TRUE(s.canvas.editUndo());
        EXPECT_EQ(s.samples(), before);
    }
    EXPECT_FALSE(s.canvas.applySettings(1, 1, 0)); // untouched histogram: no change
}

// Goes through the dialog's whole round: read, change the values, apply against the values first
// read, and read again.
TEST(PatternSettingsValues, ReadFromTheCanvasAndAppliedBack)
{
    // A relief of 32 x 16 samples inside a 64 x 32 layer, so that the relief's extent and the
    // layer's size cannot be mistaken for each other.
    TestCanvas s(64, 32, [](int x, int y) { return x >= 8 && x < 40 && y >= 4 && y < 20 ? 900 + x : 0; });
    s.canvas.name = QStringLiteral("leaf");
    PatternSettings read;
    ASSERT_TRUE(readSettings(s.canvas, read));
    EXPECT_EQ(read.name, QStringLiteral("leaf"));
    EXPECT_DOUBLE_EQ(read.width, 0.25);  // 32 samples at 128 per inch
    EXPECT_DOUBLE_EQ(read.height, 0.125); // 16 rows
    ASSERT_EQ(read.histogram.size(), 256u);

    PatternSettings accepted = read;
    accepted.name = QStringLiteral("oak leaf");
    accepted.description = QStringLiteral("for the door");
    accepted.width = 0.2504; // the same at three decimals
    // False speaks of the samples only: the name and description checked next have been taken over
    // all the same.
    EXPECT_FALSE(applySettings(s.canvas, read, accepted, 0));
    EXPECT_EQ(s.canvas.name, QStringLiteral("oak leaf"));
    EXPECT_EQ(s.canvas.description, QStringLiteral("for the door"));
    EXPECT_EQ(s.layer->width(), 64);

    // The relief twice as wide, 0.5 in as asked; the empty sides of the
    // layer around it as they were (32 samples in all).
    accepted.width = 0.5;
    // The factor is 0.5 / 0.25 = 2. The height was copied from the values read, so its factor is 1
    // and the rows stay.
    ASSERT_TRUE(applySettings(s.canvas, read, accepted, 0));
    // 8 empty columns, 64 of relief and 24 empty ones.
    EXPECT_EQ(s.layer->width(), 96);
    EXPECT_EQ(s.layer->height(), 32);
    PatternSettings again;
    ASSERT_TRUE(readSettings(s.canvas, again));
    EXPECT_DOUBLE_EQ(again.width, 0.5);
    EXPECT_DOUBLE_EQ(again.height, 0.125);
}

// Checks the size report first, then two requests that must do nothing, then one that pads the
// layer, and last that a single undo takes all of it back.
TEST(CanvasSize, PadsToALargerCanvasWithTheOldOneCentredAsOneStep)
{
    TestCanvas s(64, 32, [](int x, int y) { return x >= 8 && x < 40 && y >= 4 && y < 20 ? 900 + x : 0; });
    CanvasEdit::SizeInches size;
    ASSERT_TRUE(s.canvas.sizeInches(size));
    EXPECT_EQ(size.resolution, 128);
    EXPECT_DOUBLE_EQ(size.patternWidth, 0.25);
    EXPECT_DOUBLE_EQ(size.patternHeight, 0.125);
    EXPECT_DOUBLE_EQ(size.canvasWidth, 0.5);
    EXPECT_DOUBLE_EQ(size.canvasHeight, 0.25);

    const std::vector<uint16_t> before = s.samples();
    EXPECT_FALSE(s.canvas.editSize(0.4, 0.2)); // never shrinks
    // The size the canvas already has counts as no change either.
    EXPECT_FALSE(s.canvas.editSize(0.5, 0.25));
    // 1.0 x 128 gives 128 columns; 0.3 x 128 = 38.4 gives 38 rows.
    ASSERT_TRUE(s.canvas.editSize(1.0, 0.3)); // 64 more columns, 6 more rows
    ASSERT_EQ(s.layer->width(), 128);
    ASSERT_EQ(s.layer->height(), 38);
    for (int y = 0; y < 38; ++y)
        for (int x = 0; x < 128; ++x) {
            // Half of the added columns and rows lie before the old canvas: (128 - 64) / 2 = 32
            // and (38 - 32) / 2 = 3.
            const int ox = x - 32, oy = y - 3;
            const int expected = ox >= 0 && ox < 64 && oy >= 0 && oy < 32 ? before[size_t(oy) * 64 + ox] : 0;
            ASSERT_EQ(s.at(x, y), expected) << x << "," << y;
        }
    EXPECT_TRUE(s.canvas.undoStack().isModified());
    ASSERT_TRUE(s.canvas.editUndo());
    EXPECT_EQ(s.samples(), before);
    EXPECT_EQ(s.layer->width(), 64);
}

// Checks the rows by position as well as by name, since the table is an ordered list and the text
// rows shift what follows them.
TEST(PatternDiagnostics, RowsOfRasterTextAndEmptyPatterns)
{
    Pattern raster = makePattern(20, 10, [](int x, int y) { return x >= 3 && x < 9 && y >= 2 && y < 7 ? 100 : 0; });
    raster.name = QStringLiteral("dots");
    raster.data->rise = 0.375f;
    raster.data->depth = 100;
    raster.data->recordVersion = 7;
    const DiagnosticRows rows = patternDiagnostics(raster);
    const QStringList names = {"Name", "Render Mode", "Data Version", "Pixel Depth", "Rise (units)", "UPI",
                               "Width (pixels)", "Height (pixels)", "Bounds Rectangle", "Unique ID"};
    ASSERT_EQ(rows.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(rows[i].first, names[i]);
    // 0.375 is exact in a float, so its text needs no rounding. The rectangle is left, top, width
    // and height: columns 3 to 8 and rows 2 to 6.
    const QStringList values = {"dots", "Raster", "7", "100", "0.375", "128", "20", "10", "(3, 2, 6, 5)",
                                QString::number(raster.data->uniqueId)};
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(rows[i].second, values[i]) << names[i].toStdString();

    // This pattern has data whose samples are all zero, whereas the next line's has no data at
    // all; index 8 is the bounds row.
    const Pattern empty = makePattern(4, 4, [](int, int) { return 0; });
    EXPECT_EQ(patternDiagnostics(empty)[8].second, QStringLiteral("(0, 0, 0, 0)"));
    EXPECT_EQ(patternDiagnostics(Pattern()).size(), 10);

    Pattern text = raster;
    text.detach();
    text.data->text = QStringLiteral("Oak");
    text.data->font = QFont(QStringLiteral("Sans"));
    text.data->alignment = 2;
    text.data->arcDegrees = 45;
    text.data->renderMode = Pattern::Vector;
    const DiagnosticRows t = patternDiagnostics(text);
    // The ten rows of a raster pattern and the four text rows at index 2 to 5.
    ASSERT_EQ(t.size(), 14);
    EXPECT_EQ(t[1].second, QStringLiteral("Outline"));
    EXPECT_EQ(t[2], qMakePair(QStringLiteral("Text"), QStringLiteral("Oak")));
    EXPECT_EQ(t[3].first, QStringLiteral("Font"));
    EXPECT_EQ(t[4].second, QStringLiteral("2"));
    EXPECT_EQ(t[5].second, QStringLiteral("45"));
    EXPECT_EQ(t[6].first, QStringLiteral("Data Version"));
    // The text and font are still set; the render mode alone decides whether their rows appear.
    text.data->renderMode = Pattern::Raster; // a text drawn as a bitmap
    EXPECT_EQ(patternDiagnostics(text).size(), 10);

    // Nothing that makes a pattern may come between these two, as the test expects consecutive
    // ids.
    const Pattern a = makePattern(2, 2, hills), b = makePattern(2, 2, hills);
    EXPECT_EQ(patternDiagnostics(b)[9].second.toLongLong() - patternDiagnostics(a)[9].second.toLongLong(), 1);
}

// Checks the slope against the separate formula in LevelingExpect.h, then the sense and size of a
// tilt about the picked point and about the corner.
TEST(LevelingPlane, SlopesAndTilts)
{
    const struct
    {
        int length;
        double degrees, depth;
        // Besides plain slopes the cases cover a negative length, a negative angle, a level slope
        // and a missing resolution.
        int upi;
    } slopes[] = {{100, 1.0, 0.5, 100}, {-37, 0.5, 0.25, 128}, {7, -2.5, 1.0, 16}, {50, 0, 0.5, 100}, {50, 3, 0.5, 0}};
    for (const auto& c : slopes)
        EXPECT_EQ(angle2Pixel(c.length, c.degrees, c.depth, c.upi),
                  c.upi ? levelexpect::slope(c.length, c.degrees, c.depth, c.upi) : 0)
            << c.length << " " << c.degrees;
    EXPECT_EQ(angle2Pixel(100, 1.0, 0.5, 100), 571); // 32768 x tan(1 degree) = 571.97

    LevelingTilt t;
    t.plane = Plane3d(Point3d<double>(10, 5, 3000), Point3d<double>(60, 5, 3000), Point3d<double>(10, 40, 3000));
    // Columns 2 to 60 and rows 1 to 40, so the corner (2, 1) differs from the picked point (10,
    // 5).
    t.bounds = QRect(2, 1, 59, 40);
    t.patternDepth = 0.5;
    t.upi = 100;
    // Solves a x + b y + c z + d = 0 for z.
    auto heightAt = [](const Plane3d& p, double x, double y) { return -(p.a * x + p.b * y + p.d) / p.c; };
    for (bool pivot : {false, true}) {
        t.axisPivot = pivot;
        // Cleared in each round, as the first one leaves yTenths at 5.
        t.xTenths = t.yTenths = 0;
        const Plane3d level = tiltedPlane(t);
        EXPECT_NEAR(heightAt(level, 0, 0), 3000, 1e-9) << pivot;
        EXPECT_NEAR(heightAt(level, 55, 33), 3000, 1e-9) << pivot;
        t.yTenths = 5; // half a degree: the tenths count
        const Plane3d tilted = tiltedPlane(t);
        // The right edge on the row of the turning point: without the
        // pivot the lever p0.x - p1.x is negative and the edge rises; about
        // the corner the lever is positive and it falls.
        const double row = pivot ? 1 : 5, from = pivot ? 2 : 10;
        const double rise = heightAt(tilted, 60, row) - heightAt(tilted, from, row);
        EXPECT_EQ(rise > 0, !pivot) << rise;
        // About the picked point the lever is -50 and the slope 32768 x tan(0.5 degrees) x 0.5 =
        // 142.98, so 142 units; about the corner it is 60 and gives 171.
        EXPECT_NEAR(std::fabs(rise), std::abs(levelexpect::slope(pivot ? 60 : -50, 0.5, 0.5, 100)), 1e-6);
    }
}

// Runs a levelling from the pick to its end, taking the plane, bounds and resolution from the
// canvas's signal as a dialog would.
TEST(LevelingPlane, LevelsAHandMadeMap)
{
    TestCanvas s(8, 8, hills);
    // The resolution and the rise set here must match the 16 and 0.5 handed to the expectation
    // further down.
    s.canvas.resolution = 16;
    s.layer->pattern().data->rise = 0.5f;
    const std::vector<uint16_t> before = s.samples();
    Plane3d picked;
    QRect bounds;
    int upi = 0;
    // The lambda writes to locals by reference, so they have to outlive every emission of the
    // signal within this test.
    QObject::connect(&s.canvas, &CanvasEdit::levelingRequested, [&](const Plane3d& p, const QRect& b, int r, int) {
        picked = p;
        bounds = b;
        upi = r;
    });
    s.canvas.doLeveling(QPoint(2, 3));
    ASSERT_TRUE(s.canvas.levelingActive());
    EXPECT_EQ(bounds, QRect(0, 0, 8, 8));
    const struct
    {
        int xTenths, yTenths, offset;
    } cases[] = {{5, 0, 0}, {0, -30, 0}, {17, 12, 4}, {-100, 100, -10}};
    // Each case is compared with the samples from before the levelling, so a result must not build
    // on the previous case.
    for (const auto& c : cases) {
        LevelingTilt t;
        t.plane = picked;
        t.xTenths = c.xTenths;
        t.yTenths = c.yTenths;
        t.offset = c.offset;
        t.bounds = bounds;
        t.patternDepth = 0.5;
        t.upi = upi;
        CanvasEdit::Leveling values;
        values.plane = tiltedPlane(t);
        // The offset is already in the tilted plane too. In the expectation that part cancels
        // against z0, so a sample at the picked point ends up higher by the offset once.
        values.offset = c.offset;
        s.canvas.applyLeveling(values, false);
        double stretch = 0;
        const std::vector<double> expected =
            levelexpect::levelled(before, 2, 3, c.xTenths, c.yTenths, c.offset, 0.5, 16, &stretch);
        // One step of the stretch plus one unit is allowed, since a truncation before the stretch
        // is magnified by it.
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR(s.samples()[size_t(i)], expected[size_t(i)], stretch + 1)
                << "case " << c.xTenths << "/" << c.yTenths << " sample " << i;
    }
    CanvasEdit::Leveling last;
    last.cancelled = true;
    s.canvas.applyLeveling(last, true);
    EXPECT_FALSE(s.canvas.levelingActive());
}
