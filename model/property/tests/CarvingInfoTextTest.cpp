// The record as text: every kind of value parses into its field, and a
// read-back record prints shared values, "differs" and "mixed".
#include "model/property/CarvingInfoText.h"
#include "model/property/tests/PropertyTestUtil.h"

#include <gtest/gtest.h>

namespace {

using proptest::Doc;

// Each number in the text is chosen so that a wrong unit or rounding shows. At 100 cells an inch,
// width 0.5 becomes 50 cells and rise 2 becomes 200, while feather stays 0.25 because its field is
// kept in inches. The space after the first semicolon must not become part of the next key.
TEST(CarvingInfoText, EachKindOfValueParsesIntoItsField)
{
    Doc d; // 100 cells an inch
    CarvingInfo info;
    QString error;
    ASSERT_TRUE(CarvingInfoText::parse("width=0.5; angle=30.7;invert=1;mirrorV=0;feather=0.25;cutOut=1;rise=2",
        *d.board(), &info, &error))
        << error.toStdString();
    ASSERT_TRUE(info.width.has_value());
    EXPECT_DOUBLE_EQ(info.width->value(), 50);
    EXPECT_EQ(info.angle, 30) << "whole degrees, cut toward zero";
    EXPECT_EQ(info.invert, true);
    EXPECT_EQ(info.mirrorV, false) << "asked for, and off";
    ASSERT_TRUE(info.feather.has_value());
    EXPECT_FLOAT_EQ(*info.feather, 0.25f) << "inches, not cells";
    EXPECT_TRUE(info.cutOutSet && info.cutOut);
    ASSERT_TRUE(info.rise.has_value());
    EXPECT_DOUBLE_EQ(info.rise->value(), 200);
    EXPECT_TRUE(info.riseIsDimension) << "a rise given as text is a length";
    EXPECT_FALSE(info.height || info.depth || info.hide || info.mirrorH) << "nothing else is asked for";
    EXPECT_FALSE(info.hCenterSet);

    // In the first text a valid depth comes before the unknown key, so one bad setting has to fail
    // the parse. The second call reuses the record and the error string, so its check also proves
    // that the message is replaced.
    CarvingInfo other;
    EXPECT_FALSE(CarvingInfoText::parse("depth=0.1;bogus=1", *d.board(), &other, &error));
    EXPECT_TRUE(error.startsWith("\"bogus=1\" is no property setting")) << error.toStdString();
    EXPECT_FALSE(CarvingInfoText::parse("depth=deep", *d.board(), &other, &error));
    EXPECT_TRUE(error.startsWith("\"depth=deep\"")) << error.toStdString();
}

TEST(CarvingInfoText, ReadBackLinesShowSharedDifferingAndMixedValues)
{
    Doc d(Centimeters, 50); // 50 cells a centimetre
    CarvingInfo r;
    r.widthEnabled = r.heightEnabled = r.piercedEnabled = r.angleEnabled = true;
    // At 50 cells a centimetre, 125 cells print as 2.500 cm. The height is enabled but gets no
    // value, which is what prints as "differs".
    r.width = Dim(125);
    r.pierced = false;
    r.piercedMixed = true;
    r.angle = -15;
    r.cutOutEnabled = r.cutOutSet = r.cutOut = true;
    r.hCenterEnabled = true;
    r.hCenter = true; // a value without its flag: not shared
    r.mirrorHEnabled = true;
    r.mirrorH = false;
    r.featherEnabled = true;
    // Printed in inches even on this centimetre board.
    r.feather = 0.125f;
    r.mergeType = 4; // not enabled: no line
    const QStringList expected = {"width: 2.500 cm", "height: differs", "pierced: mixed", "angle: -15",
        "cutOut: yes", "hCenter: differs", "mirrorH: no", "feather: 0.125 in"};
    EXPECT_EQ(CarvingInfoText::describe(r, *d.board()), expected);
}

} // namespace
