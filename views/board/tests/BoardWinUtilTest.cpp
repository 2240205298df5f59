// Label texts and the placement of dimension spans, worked out by hand.
#include "views/board/BoardWinUtil.h"

#include "geometry/solver/ConsVar.h"

#include <gtest/gtest.h>

using namespace BoardWinUtil;

TEST(BoardWinUtil, FmtFloatStripsZerosOnlyAfterThePoint)
{
    const struct
    {
        double value;
        int precision;
        const char* text;
    } cases[] = {
        {1.5, 3, "1.5"},   {2.0, 3, "2.0"},   {1.0, 3, "1.0"},     {0.125, 3, "0.125"}, {-2.25, 3, "-2.25"},
        {10.0, 1, "10.0"}, {1.25, 1, "1.2"},  {99.999, 2, "100.0"},
        // Without a point nothing is stripped: 100 stays 100.
        {100.0, 0, "100"}, {50.0, 0, "50"},   {0.0, 0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmtFloat(c.value, c.precision).toStdString(), c.text) << c.value << " at " << c.precision;
}

TEST(BoardWinUtil, FmtLabelNamesAValueOfAtMost55Characters)
{
    EXPECT_EQ(fmtLabel(QStringLiteral("width"), 2.5, 3).toStdString(), "width=2.5");
    EXPECT_EQ(fmtLabel(QString(), 2.5, 3).toStdString(), "2.5");
    EXPECT_EQ(fmtLabel(QString(55, QLatin1Char('n')), 1, 3), QString(55, QLatin1Char('n')) + QStringLiteral("=1.0"));
    EXPECT_EQ(fmtLabel(QString(56, QLatin1Char('n')), 1, 3).toStdString(), "1.0");
    ConsValue named(Dim(2.5));
    named.name = QStringLiteral("depth");
    EXPECT_EQ(fmtLabel(&named, 0.75, 3).toStdString(), "depth=0.75");
    EXPECT_EQ(fmtLabel(static_cast<const ConsValue*>(nullptr), 0.75, 3).toStdString(), "0.75");
}

TEST(BoardWinUtil, VertexColoursByType)
{
    const struct
    {
        Vertex::Type type;
        Vertex::Intersect join;
        GLDrawing::Color colour;
    } cases[] = {
        {Vertex::Outline, Vertex::Corner, GLDrawing::Red},    {Vertex::Outline, Vertex::Tangent, GLDrawing::Magenta},
        {Vertex::Handle, Vertex::Corner, GLDrawing::Green},   {Vertex::Placed, Vertex::Tangent, GLDrawing::Green},
        {Vertex::Midpoint, Vertex::Corner, GLDrawing::Yellow}, {Vertex::Reference, Vertex::Corner, GLDrawing::Yellow},
        {Vertex::Cutout, Vertex::Corner, GLDrawing::Red},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vertexColor(c.type, c.join), c.colour) << int(c.type) << "/" << int(c.join);
}

TEST(BoardWinUtil, SpanArrowsAndLabelPlacement)
{
    // Scale 1: arrow size 5, gap 5; a label 20 x 10 pixels.
    // A horizontal span of 100: arrows inside; at the middle the label is
    // centred on the midpoint and set off by its height and the gap.
    SpanLayout l = spanLayout(0, 0, 100, 0, 1, 20, 10, AlignMiddle);
    EXPECT_EQ(l.arrowSize, 5);
    EXPECT_EQ(l.angleDegrees, 0);
    // a cos(45deg) = 3.54 -> 4, -a sin(45deg) -> -4; the other arrow at -45.
    EXPECT_EQ(l.p, QPoint(4, -4));
    EXPECT_EQ(l.q, QPoint(4, 4));
    EXPECT_EQ(l.labelX, 50 - 10);
    EXPECT_EQ(l.labelY, 0 + 10 + 5);

    // Shorter than three arrow sizes: the arrows point in from outside.
    l = spanLayout(0, 0, 14, 0, 1, 0, 0, AlignMiddle);
    EXPECT_EQ(l.arrowSize, -5);
    EXPECT_EQ(l.p, QPoint(-4, 4));
    l = spanLayout(0, 0, 15, 0, 1, 0, 0, AlignMiddle);
    EXPECT_EQ(l.arrowSize, 5);

    // Vertical spans (270 and 90 degrees): the label beside the line.
    l = spanLayout(0, 0, 0, 100, 1, 20, 10, AlignMiddle);
    EXPECT_EQ(l.angleDegrees, 270);
    EXPECT_EQ(l.labelX, 0 + 5);
    EXPECT_EQ(l.labelY, 50 + 5);
    l = spanLayout(0, 100, 0, 0, 1, 20, 10, AlignMiddle);
    EXPECT_EQ(l.angleDegrees, 90);
    EXPECT_EQ(l.labelX, 0 + 5);
    // At 135 degrees the label goes to the left of the line.
    l = spanLayout(100, 100, 0, 0, 1, 20, 10, AlignMiddle);
    EXPECT_EQ(l.angleDegrees, 135);
    EXPECT_EQ(l.labelX, 50 - 20 - 5);

    // At the end of a span toward +x: to the right of its end point; at the
    // start of it (direction 180): to the left of the start.
    l = spanLayout(0, 0, 100, 0, 1, 20, 10, AlignEnd);
    EXPECT_EQ(QPoint(l.labelX, l.labelY), QPoint(105, 5));
    l = spanLayout(0, 0, 100, 0, 1, 20, 10, AlignStart);
    EXPECT_EQ(QPoint(l.labelX, l.labelY), QPoint(-25, 5));
    // End of a span pointing up (90): centred above the end point.
    l = spanLayout(0, 100, 0, 0, 1, 20, 10, AlignEnd);
    EXPECT_EQ(QPoint(l.labelX, l.labelY), QPoint(-10, -5));
    // End of a span pointing down (270): centred below it.
    l = spanLayout(0, 0, 0, 100, 1, 20, 10, AlignEnd);
    EXPECT_EQ(QPoint(l.labelX, l.labelY), QPoint(-10, 100 + 10 + 5));

    // Zoomed in twice: every screen size is halved in face units.
    l = spanLayout(0, 0, 100, 0, 2, 20, 10, AlignMiddle);
    EXPECT_EQ(l.arrowSize, 3); // round(2.5)
    EXPECT_EQ(l.labelX, 50 - 5);
    EXPECT_EQ(l.labelY, 5 + 3);
}
