/*
 * Checks the property panel in both directions. Some tests pass hand-made CarvingInfo records to
 * showCarvingInfo and read the controls; others act on the controls and read the carvings and the
 * undo name. The form owns the widgets, while the panel works on them and reaches a document only
 * after setDocument. Records and carvings mostly count in cells and fields show board units, but a
 * record's feather is in inches and its rise is a percentage.
 */
#include "dialogs/property/PropertyPanel.h"
#include "dialogs/property/VPropertyPanel.h"
#include "foundation/ui/LengthField.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/document/DocumentController.h"
#include "tests/common/Screenshot.h"
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A 24 x 6 x 1 inch board at 128 cells per inch, or a metric one at 50
// cells per centimetre (127 per inch).
std::unique_ptr<Board> board(MeasureSystem ms)
{
    const int upm = ms == Inches ? 128 : 50;
    return std::make_unique<Board>(upm, 24 * upm, 6 * upm, upm, ms, "panel");
}

// Leaves the carving unselected, so a test has to select it before the panel will act on it. Size,
// position and depth are in cells.
Carving* relief(Board* b, int x, int depth)
{
    std::vector<uint16_t> samples(64 * 64, 1);
    Pattern p("relief", 64, 64, samples.data());
    return new Carving(b, TopFace, p, Dim(x), Dim(10), Dim(64), Dim(64), Dim(depth));
}

// The panel marks a check box whose carvings disagree by blue text, as a plain box has no third
// state to show.
bool blueText(const QCheckBox* box) { return box->palette().color(QPalette::WindowText) == QColor(Qt::blue); }

TEST(PropertyPanel, HandMadeRecordsShowAsTheirValuesSay)
{
    // The panel is given no document in this test; the board passed with each record decides the
    // unit and the scale.
    DocumentController inch(board(Inches)), metric(board(Centimeters));
    VPropertyPanel form;
    PropertyPanel panel(form, &form);

    // Enabled without a value means that the selected carvings differ: the field can be typed in
    // but shows nothing.
    CarvingInfo mixedDepth;
    mixedDepth.depthEnabled = true;
    panel.showCarvingInfo(inch.board(), mixedDepth);
    EXPECT_TRUE(panel.carvingDepthBox->isEnabled());
    EXPECT_TRUE(panel.carvingDepthBox->text().isEmpty());
    EXPECT_EQ(panel.carvingDepthUnitLabel->text(), "in");

    CarvingInfo depth;
    depth.depthEnabled = true;
    depth.depth = 32; // a quarter inch
    panel.showCarvingInfo(inch.board(), depth);
    EXPECT_EQ(panel.carvingDepthBox->text(), "0.250");
    // What is remembered stays in cells, whichever unit the field shows.
    EXPECT_EQ(panel.lastDepth.value(), 32);
    panel.showCarvingInfo(metric.board(), depth);
    EXPECT_EQ(panel.carvingDepthBox->text(), "0.640") << "32 cells at 50 a centimetre";
    EXPECT_EQ(panel.carvingDepthUnitLabel->text(), "cm");

    CarvingInfo pierced;
    pierced.piercedEnabled = pierced.piercedMixed = true;
    pierced.pierced = false;
    // Checked beforehand, so that the mixed record has to clear it; a box that was simply left
    // alone would fail.
    panel.piercedCheckBox->setChecked(true);
    panel.showCarvingInfo(inch.board(), pierced);
    EXPECT_TRUE(panel.piercedCheckBox->isEnabled());
    EXPECT_FALSE(panel.piercedCheckBox->isChecked());
    EXPECT_TRUE(blueText(panel.piercedCheckBox));
    EXPECT_FALSE(blueText(panel.flattenCheckBox));
    pierced.piercedMixed = false;
    pierced.pierced = true;
    panel.showCarvingInfo(inch.board(), pierced);
    EXPECT_TRUE(panel.piercedCheckBox->isChecked());
    EXPECT_FALSE(blueText(panel.piercedCheckBox));

    // `shows` is the entry that must end up checked, and `customText` is what the custom entry
    // must read afterwards. The order counts: the first case puts 0.375 into the custom entry's
    // text, and the second proves that a standard width takes it out again.
    struct FeatherCase
    {
        DocumentController* doc;
        float inches;
        QAction* shows;
        const char* customText;
    } feathers[] = {
        {&inch, 0.375f, panel.FeatherCustomAction, "Feather: 0.375 Inch"},
        {&inch, 0.25f, panel.FeatherQuarterInchAction, "Feather: Custom"},
        // 0.125 inch at 127 cells an inch is 15.875 cells: rounds to 16.
        {&metric, 0.125f, panel.FeatherEigthInchAction, "Feather: Custom"},
        {&inch, 0.0f, panel.FeatherNoneAction, "Feather: Custom"},
    };
    for (const FeatherCase& k : feathers) {
        // Names the feather width in a failure message, since the cases share the same checks.
        SCOPED_TRACE(k.inches);
        CarvingInfo f;
        f.featherEnabled = f.featherFlipEnabled = true;
        f.feather = k.inches;
        panel.showCarvingInfo(k.doc->board(), f);
        EXPECT_TRUE(k.shows->isChecked());
        EXPECT_EQ(panel.FeatherCustomAction->text(), k.customText);
        // The prompt is marked as pending after every one of these records, including the one with
        // no feather.
        EXPECT_TRUE(panel.featherPromptPending);
    }

    // A differing feather shows None; the length field follows the first
    // property that applies.
    CarvingInfo rest;
    rest.featherEnabled = true;
    rest.riseEnabled = true;
    rest.rise = 40;
    // The diameter flag changes the label but not the number: 64 / 128 = 0.500 is shown without
    // doubling.
    rest.radiusEnabled = rest.radiusIsDiameter = true;
    rest.radius = 64;
    panel.showCarvingInfo(inch.board(), rest);
    EXPECT_TRUE(panel.FeatherNoneAction->isChecked());
    EXPECT_EQ(panel.carvingLengthLabel->text(), "Height:");
    EXPECT_EQ(panel.carvingLengthBox->text(), "40") << "a percentage shows as a whole number";
    EXPECT_TRUE(panel.carvingLengthUnitLabel->text().isEmpty());
    EXPECT_EQ(panel.carvingAngleLabel->text(), "Diameter:");
    EXPECT_EQ(panel.carvingAngleBox->text(), "0.500");

    // The empty record disables every control.
    panel.showCarvingInfo(nullptr, CarvingInfo());
    // A null board is accepted together with an empty record. The drop-down is reached through the
    // form because it is not one of the shared controls.
    for (QWidget* w : std::initializer_list<QWidget*>{panel.carvingDepthBox, panel.carvingWidthBox,
                                                      panel.carvingLengthBox, panel.carvingAngleBox,
                                                      panel.piercedCheckBox, form.featherCombo})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

TEST(PropertyPanel, ChoosingTheCustomFeatherAgainPreloadsItsValue)
{
    DocumentController doc(board(Inches));
    Carving* r = relief(doc.board(), 10, 20);
    r->setSelected(true, false);
    VPropertyPanel form;
    PropertyPanel panel(form, &form);
    panel.setDocument(&doc);
    CarvingInfo f;
    f.featherEnabled = true;
    f.feather = 0.375f;
    // The record is shown by hand, so the 0.375 offered later comes from what the panel last
    // showed and not from the carving.
    panel.showCarvingInfo(doc.board(), f);
    // No valid width is negative, so a hook that was never called cannot pass the check.
    double offered = -1;
    // Stands in for the dialog: the pointer brings in the proposed width in inches and takes back
    // the answer, and true means accepted.
    panel.askCustomFeather = [&](double* v) {
        offered = *v;
        *v = 0.3;
        return true;
    };
    panel.FeatherCustomAction->trigger();
    EXPECT_DOUBLE_EQ(offered, 0.375);
    // The width ends up as whole cells: 128 * 0.3 = 38.4, which gives 38.
    EXPECT_EQ(r->feather, int(128 * 0.3f));
}

// Both ways on a real document: differing depths show an empty, enabled
// field; a depth typed and Return applies to all as one step.
TEST(PropertyPanel, ATypedDepthAppliesToEverySelectedCarvingAsOneStep)
{
    DocumentController doc(board(Inches));
    Carving* a = relief(doc.board(), 10, 20);
    Carving* b = relief(doc.board(), 100, 40);
    a->setSelected(true, false);
    b->setSelected(true, false);
    VPropertyPanel form;
    PropertyPanel panel(form, &form);
    panel.setDocument(&doc);
    form.show();
    // The key events below need a focused field, so the window must really be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(panel.carvingDepthBox->isEnabled());
    EXPECT_TRUE(panel.carvingDepthBox->text().isEmpty());
    EXPECT_TRUE(panel.carvingWidthBox->isEnabled());
    EXPECT_EQ(panel.carvingWidthBox->text(), "0.500") << "64 cells at 128 an inch";

    panel.carvingDepthBox->setFocus();
    QTest::keyClicks(panel.carvingDepthBox, "0.5");
    // Return is what commits the text; until then the typed characters change no carving. Then 0.5
    // * 128 = 64 cells go to both.
    QTest::keyClick(panel.carvingDepthBox, Qt::Key_Return);
    EXPECT_EQ(a->selectedCut->depth.value(), 64);
    EXPECT_EQ(b->selectedCut->depth.value(), 64);
    EXPECT_EQ(doc.undoName(), "Edit Carving");
    EXPECT_EQ(panel.carvingDepthBox->text(), "0.500") << "the board's answer is shown again";
    // save() must give back a non-empty result, so a picture that could not be stored fails the
    // test.
    EXPECT_FALSE(screenshot::save(form.grab().toImage(), "property-panel").isEmpty());

    // A single undo has to bring back two different depths, which shows that each carving's old
    // value was kept.
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(a->selectedCut->depth.value(), 20);
    EXPECT_EQ(b->selectedCut->depth.value(), 40);

    // Nothing is sent while a record is being shown.
    panel.updatingCarvingInfo = true;
    CarvingInfo i;
    // Gives the record a value, so the refusal is due to the flag and not to an empty record.
    // Without that guard, filling the controls from a record could be sent back as an edit.
    i.depth.emplace();
    EXPECT_FALSE(panel.sendCarvingInfo(i, true));
    panel.updatingCarvingInfo = false;
}

// On a metric board the offset opens at 2.54 and that is one inch.
TEST(PropertyPanel, PathOffsetDistancesAreInTheBoardsUnit)
{
    // The functions under test are static and need only a board, so no form or panel is built.
    const std::unique_ptr<Board> inch = board(Inches), metric = board(Centimeters);
    EXPECT_DOUBLE_EQ(PropertyPanel::defaultOffsetDistance(metric.get()), 2.54);
    EXPECT_DOUBLE_EQ(PropertyPanel::defaultOffsetDistance(inch.get()), 1.0);
    const CarvingInfo m = PropertyPanel::pathOffsetRecord(metric.get(), 2.54, QelMath::Bevel);
    ASSERT_TRUE(m.pathOffset.has_value());
    // The conversion is 2.54 * 50 = 127 cells. As 2.54 has no exact binary form, the tolerance is
    // wider than for 0.5 * 128 = 64 below.
    EXPECT_NEAR(m.pathOffset->distance.value(), 127, 1e-3) << "one inch at 127 cells an inch";
    EXPECT_EQ(m.pathOffset->fillet, QelMath::Bevel);
    const CarvingInfo half = PropertyPanel::pathOffsetRecord(inch.get(), 0.5, QelMath::Corner);
    ASSERT_TRUE(half.pathOffset.has_value());
    EXPECT_NEAR(half.pathOffset->distance.value(), 64, 1e-9);
}

TEST(PropertyPanel, TheTrimToolSwapsTheAngleFieldForAutoJoin)
{
    VPropertyPanel form;
    PropertyPanel panel(form, &form);
    // isVisible() is false for every child of a hidden window, so without showing the form the
    // first check would fail and the second would prove nothing.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(panel.carvingAngleBox->isVisible());
    EXPECT_FALSE(panel.autojoinCheckBox->isVisible());
    panel.setTrimTool(true);
    EXPECT_FALSE(panel.carvingAngleBox->isVisible());
    EXPECT_TRUE(panel.autojoinCheckBox->isVisible());
    // Auto-join starts switched on, and unchecking the box must reach the panel's own flag at
    // once, even without a document.
    EXPECT_TRUE(panel.autojoinCheckBox->isChecked());
    panel.autojoinCheckBox->setChecked(false);
    EXPECT_FALSE(panel.autoJoin);
}

} // namespace
