/*
 * Drives SliceController through real Qt controls and checks the plane, texts, slider and signal
 * that follow. The fixture wires fresh controls to a controller for a mesh from z 0 to 2. The
 * plane is a z value, while the front field gives the depth below maxZ and the back field the
 * height above minZ; the slider runs from 0 at the front to 2000 at the back. Slice style limits
 * the front piece to the default thickness, and section style lets the plane go deeper.
 */
#include "stl/ui/slices/SliceController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using stl::SliceController;

namespace {

struct Controls : testing::Test
{
    // Declared first and so destroyed last: the controls are members with page as parent, and must
    // leave it before its destructor deletes the children it still has.
    QWidget page;
    QToolButton toFront{&page}, front{&page}, toBack{&page}, back{&page}, center{&page}, defaultButton{&page},
        editDefault{&page};
    QLineEdit frontEdit{&page}, backEdit{&page}, defaultEdit{&page};
    QSlider slider{Qt::Horizontal, &page};
    QRadioButton sectionRadio{&page}, sliceRadio{&page};
    QCheckBox showPlane{&page};
    QButtonGroup group;
    QLabel units{&page};
    SliceController c;

    void SetUp() override
    {
        sliceRadio.setChecked(true);
        group.addButton(&sectionRadio);
        group.addButton(&sliceRadio);
        editDefault.setCheckable(true);
        c.setupController(&toFront, &front, &frontEdit, &toBack, &back, &backEdit, &center, &slider, &sectionRadio,
                          &sliceRadio, &showPlane, &group, &defaultEdit, &defaultButton, &editDefault, &units);
        c.setUnits("inches", "inches");
        // Plain assignments that move no plane, so the fields still show their initial 0.
        c.minZ = 0;
        c.maxZ = 2;
    }
};

} // namespace

TEST_F(Controls, StartsAsSetUp)
{
    EXPECT_EQ(slider.minimum(), 0);
    EXPECT_EQ(slider.maximum(), 2000);
    EXPECT_EQ(frontEdit.text(), "0");
    EXPECT_EQ(backEdit.text(), "0");
    EXPECT_EQ(defaultEdit.text(), "0.75");
    // isHidden() reports an explicit hide; isVisible() would be false anyway, as page is not
    // shown.
    EXPECT_TRUE(defaultEdit.isHidden());
}

// minZ 0, maxZ 2, default thickness 0.75.
TEST_F(Controls, SliceStyleNeverCutsThickerThanTheDefault)
{
    QSignalSpy spy(&c, &SliceController::newPlaneZ);
    frontEdit.setText("1.5");
    c.setFront();
    // A depth of 1.5 asks for z 0.5, but the front piece may be 0.75 thick at most: 2 - 0.75 =
    // 1.25.
    EXPECT_DOUBLE_EQ(c.planeZ, 1.25);
    EXPECT_EQ(frontEdit.text(), "0.7500");
    EXPECT_EQ(backEdit.text(), "1.2500");
    EXPECT_EQ(slider.value(), 750); // (2 - 1.25) / 2 x 2000
    // One signal, although the slider and both texts were rewritten too: updating the controls
    // must not start another plane change.
    ASSERT_EQ(spy.size(), 1);
    EXPECT_DOUBLE_EQ(spy[0][0].toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(spy[0][1].toDouble(), 0.75);
    EXPECT_DOUBLE_EQ(spy[0][2].toDouble(), 1.25);
    back.click();
    EXPECT_DOUBLE_EQ(c.planeZ, 1.25);
    // Slider at 2000 is the back: limited to the default thickness, and the
    // slider is put where that is.
    slider.setValue(2000);
    EXPECT_DOUBLE_EQ(c.planeZ, 1.25);
    EXPECT_EQ(slider.value(), 750);
}

TEST_F(Controls, BisectReachesEverywhereAndClamps)
{
    sectionRadio.click();
    EXPECT_TRUE(c.sectionMode);
    EXPECT_DOUBLE_EQ(c.planeZ, 1);
    frontEdit.setText("1.5");
    c.setFront();
    EXPECT_DOUBLE_EQ(c.planeZ, 0.5);
    EXPECT_EQ(frontEdit.text(), "1.5"); // the field typed in keeps its text
    back.click();
    EXPECT_DOUBLE_EQ(c.planeZ, 0);
    c.updatePlane(5, SliceController::FrontEdit);
    EXPECT_DOUBLE_EQ(c.planeZ, 2);
    EXPECT_EQ(frontEdit.text(), "0.0000"); // clamped: both fields rewritten
    EXPECT_EQ(slider.value(), 0);
    // The slider is already at 0, so this emits no valueChanged; 1000 then gives 2 - 1000 / 2000 x
    // 2 = 1.
    slider.setValue(0);
    slider.setValue(1000);
    EXPECT_DOUBLE_EQ(c.planeZ, 1);
    sliceRadio.click();
    EXPECT_FALSE(c.sectionMode);
    EXPECT_DOUBLE_EQ(c.planeZ, 1.25);
}

TEST_F(Controls, UnitsAndSteps)
{
    struct Case
    {
        const char *from, *to;
        double factor;
    } cases[] = {
        {"inches", "millimeters", 25.4},      {"millimeters", "inches", 0.03937007874015748},
        {"centimeters", "inches", 0.39370078740157477}, {"feet", "inches", 1},
        {"inches", "feet", 1},                {"feet", "feet", 1},
    };
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(SliceController::getConversionFactor(k.from, k.to), k.factor) << k.from << " " << k.to;

    c.setUnits("inches", "millimeters");
    c.setConversionFactor(25.4);
    // The step is 0.0002 inches: 0.0002 x 25.4 = 0.00508.
    EXPECT_NEAR(c.nudgeStep, 0.00508, 1e-12);
    c.sectionMode = true;
    c.updatePlane(1, SliceController::External);
    toFront.click();
    // The nudge step is in display units and the plane in mesh units: 0.00508 / 25.4 = 0.0002
    // toward maxZ.
    EXPECT_NEAR(c.planeZ, 1.0002, 1e-12);

    c.setConversionFactor(2.54);
    c.setDefaultPlane(0.75);
    // 0.75 x 2.54 = 1.905, shown with two decimals.
    EXPECT_EQ(defaultEdit.text(), "1.91");
    EXPECT_EQ(defaultButton.text(), "1.91");
}

TEST_F(Controls, CarRestriction)
{
    c.setUnits("inches", "inches");
    c.setupCo2Car();
    EXPECT_TRUE(showPlane.isChecked());
    EXPECT_TRUE(sectionRadio.isChecked());
    c.maxZ = 1.5;
    c.updatePlane(0.2, SliceController::External);
    // At a height of 1.5 the plane is held between 0.5 and 1: 0.2 meets the lower end and 1.4
    // below the upper one.
    EXPECT_DOUBLE_EQ(c.planeZ, 0.5);
    c.updatePlane(1.4, SliceController::External);
    EXPECT_DOUBLE_EQ(c.planeZ, 1);
    c.minZ = 1;
    c.maxZ = 4; // higher than two inches: 0, then clamped into the mesh
    c.updatePlane(2, SliceController::External);
    EXPECT_DOUBLE_EQ(c.planeZ, 1);
}

TEST_F(Controls, ReturnAndFocusLossCommitTheFields)
{
    sectionRadio.click();
    QSignalSpy spy(&c, &SliceController::newPlaneZ);
    frontEdit.setText("0.5");
    QTest::keyClick(&frontEdit, Qt::Key_Return);
    EXPECT_EQ(spy.size(), 1);
    EXPECT_DOUBLE_EQ(c.planeZ, 1.5);
    // Sent by hand, as page is not shown. Committing the same text signals again with an unchanged
    // plane.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&frontEdit, &out);
    EXPECT_EQ(spy.size(), 2);
    EXPECT_DOUBLE_EQ(c.planeZ, 1.5);

    editDefault.toggle();
    EXPECT_FALSE(defaultEdit.isHidden());
    EXPECT_TRUE(defaultButton.isHidden());
    defaultEdit.setText("0.5");
    QTest::keyClick(&defaultEdit, Qt::Key_Enter);
    EXPECT_DOUBLE_EQ(c.defaultThickness, 0.5);
    EXPECT_FALSE(editDefault.isChecked());
    EXPECT_TRUE(defaultEdit.isHidden());
    EXPECT_DOUBLE_EQ(c.planeZ, 1.5);
}

TEST_F(Controls, FlatMeshKeepsTheSliderAtTheFront)
{
    c.minZ = c.maxZ = 1;
    c.updatePlane(3, SliceController::External);
    EXPECT_DOUBLE_EQ(c.planeZ, 1);
    // A height of zero gives no ratio to place the slider by, so it stays at 0, and moving it
    // leaves the plane at 1.
    EXPECT_EQ(slider.value(), 0);
    EXPECT_EQ(frontEdit.text(), "0.0000");
    slider.setValue(500);
    EXPECT_DOUBLE_EQ(c.planeZ, 1);
}
