/*
 * Checks the text form of polylines and the picture drawn of carved paths. Text goes through
 * PolylineText::parse into an Input, which keeps the polylines in one flat list and, in groups,
 * how many of them belong to each group. PolylineText::outline turns that Input into splines, from
 * which CenterlinePointPath must count the same groups again. The picture test builds its outline
 * and path by hand and reads back single pixels. The tests share no state.
 */
#include "modifiers/centerline/CenterlinePointPath.h"
#include "modifiers/centerline/PolylineText.h"
#include "modifiers/centerline/VCarvePicture.h"
#include "relief/vector/SplineData.h"

#include <gtest/gtest.h>

using QelMath::Point2d;

TEST(PolylineText, ReadsPolylinesAndGroups)
{
    const QByteArray text = "# comment\n"
                            "0 0\n"
                            "10,0   # a comma works too\n"
                            "\t10  10\n"
                            "-\n"
                            "2 2\n"
                            "3 2\n"
                            "4 3\n"
                            "=\n"
                            "\n"
                            "-1.5e1 -2\n"
                            "-\n"
                            "-\n"
                            "=\n"
                            "=\n";
    PolylineText::Input in;
    QString error;
    ASSERT_TRUE(PolylineText::parse(text, &in, &error)) << error.toStdString();
    ASSERT_EQ(in.polylines.size(), 3);
    EXPECT_EQ(in.polylines[0], QVector<Point2d>({{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(in.polylines[1].size(), 3);
    EXPECT_EQ(in.polylines[2], QVector<Point2d>({{-15, -2}}));
    // These are counts, not indices: two polylines come before the first "=" and one after it. The
    // separators that end the text enclose no points, so they add neither an empty polyline nor a
    // zero count.
    EXPECT_EQ(in.groups, QVector<int>({2, 1}));

    // Text without any separator is one polyline in one group.
    ASSERT_TRUE(PolylineText::parse("1 1\n2 2\n3 1", &in, &error));
    // The same Input is parsed into again, so {1} rather than {2, 1, 1} shows that parse replaces
    // the earlier contents.
    EXPECT_EQ(in.groups, QVector<int>({1}));
    ASSERT_TRUE(PolylineText::parse("", &in, &error));
    EXPECT_TRUE(in.polylines.isEmpty());
    EXPECT_TRUE(in.groups.isEmpty());
}

TEST(PolylineText, RefusesWhatIsNotAPoint)
{
    // Blank lines count towards the reported line number, hence 4 for the nan case. 1e999 is too
    // large for a double and is refused just as inf is.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"0 0\n1\n", "line 2: expected a point \"x y\", \"-\" or \"=\""},
        {"0 0 0\n", "line 1: expected a point \"x y\", \"-\" or \"=\""},
        {"0 0\n\n\nnan 1\n", "line 4: expected a point \"x y\", \"-\" or \"=\""},
        {"inf 1\n", "line 1: expected a point \"x y\", \"-\" or \"=\""},
        {"1e999 1\n", "line 1: expected a point \"x y\", \"-\" or \"=\""},
        {"1,2,3\n", "line 1: expected a point \"x y\", \"-\" or \"=\""},
        {"0x10 1\n", "line 1: expected a point \"x y\", \"-\" or \"=\""},
        {"--\n", "line 1: expected a point \"x y\", \"-\" or \"=\""},
    };
    for (const auto& c : cases) {
        PolylineText::Input in;
        QString error;
        EXPECT_FALSE(PolylineText::parse(c.text, &in, &error)) << c.text;
        EXPECT_EQ(error.toStdString(), c.error) << c.text;
        // In the first case a valid point precedes the bad line, so a failed parse must not hand
        // over what it had already read.
        EXPECT_TRUE(in.polylines.isEmpty());
    }
}

TEST(PolylineText, DrawsClosedLoopsWithASpacerBetweenGroups)
{
    PolylineText::Input in;
    QString error;
    // A triangle given open, a square given closed (its last corner is its
    // first), a lone point in a second group.
    ASSERT_TRUE(PolylineText::parse("0 0\n4 0\n0 3\n-\n10 0\n12 0\n12 2\n10 2\n10 0\n=\n7 7\n", &in, &error));
    const auto sd = PolylineText::outline(in);
    std::vector<int> orders;
    for (const VSplineBase* s : *sd->splines())
        orders.push_back(s->order());
    // The triangle gets a third line to close it, while the square's five points already make its
    // four. The 0 is the spacer, which stands between groups and not between loops of one group.
    // The lone point still yields one line.
    EXPECT_EQ(orders, std::vector<int>({1, 1, 1, 1, 1, 1, 1, 0, 1}));
    const VSplineBase* closing = sd->splines()->at(2);
    EXPECT_EQ(closing->start, QelMath::Point3d(0, 3, 0));
    EXPECT_EQ(closing->end, QelMath::Point3d(0, 0, 0));
    // The loops between spacers are the groups again.
    EXPECT_EQ(CenterlinePointPath::initGroupCounts(sd.get()), QVector<int>({2, 1}));
}

TEST(VCarvePicture, OutlineInBlackPathsByDepthRetracesInGrey)
{
    // A square outline from 0 to 100 and one path: a deep cut along y = 20,
    // a retrace (between marks) along y = 50, a shallow cut along y = 80.
    const PointPath::Polylines outline = {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
    Path* p = new Path(1);
    for (int x = 10; x <= 90; ++x)
        p->put(x, 20, 9);
    for (int y = 21; y <= 50; ++y)
        p->put(90, y, 9);
    p->setMark(0);
    for (int x = 89; x >= 10; --x)
        p->put(x, 50, 0.5);
    p->setMark(0);
    for (int y = 51; y <= 80; ++y)
        p->put(10, y, 1);
    for (int x = 11; x <= 90; ++x)
        p->put(x, 80, 1);
    PathList paths;
    paths.append(p);
    const QImage image = VCarvePicture::draw(outline, paths, 220);
    // 100 units in 200 pixels with a 10-pixel margin.
    ASSERT_EQ(image.size(), QSize(220, 220));
    // Two pixels per unit after the margin, with y not flipped: (50, 20) is read at pixel (110,
    // 50).
    auto at = [&](double x, double y) { return QColor(image.pixel(int(10 + 2 * x), int(10 + 2 * y))); };
    EXPECT_EQ(at(50, 35), QColor(Qt::white));
    EXPECT_EQ(at(0, 50), QColor(Qt::black));
    EXPECT_EQ(at(50, 100) , QColor(Qt::black));
    EXPECT_EQ(at(50, 20), QColor(255, 0, 0));   // deepest
    // Depth 1 is pure blue although the retrace runs at 0.5, so the retrace does not stretch the
    // colour range.
    EXPECT_EQ(at(50, 80), QColor(0, 0, 255));   // shallowest
    EXPECT_EQ(at(50, 50), QColor(190, 190, 190)); // hover
    EXPECT_EQ(image.pixel(0, 0), QColor(Qt::white).rgb());
    if (const QByteArray dir = qgetenv("QEL_PICTURES"); !dir.isEmpty())
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/vcarve_picture.png"));

    // Nothing to draw: a small blank picture.
    const QImage blank = VCarvePicture::draw({}, PathList(), 300);
    // The two 10-pixel margins plus one pixel, whatever size was asked for (here 300).
    EXPECT_EQ(blank.size(), QSize(21, 21));
    EXPECT_EQ(blank.pixel(10, 10), QColor(Qt::white).rgb());
}
