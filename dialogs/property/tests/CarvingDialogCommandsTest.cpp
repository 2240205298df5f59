/*
 * Runs the property bar's dialog commands without a user: each test replaces `commands.run` with a
 * lambda that receives the prepared dialog, checks what it proposes, fills it in and returns
 * Accepted or Rejected. The outcome is then read from the carvings' cuts, the panel's remembered
 * values and the document's undo names. Dialog fields hold board units while cuts and remembered
 * values hold cells, so the expected numbers differ by a factor of 128 on an inch board and 50 on
 * a metric one.
 */
#include "dialogs/property/CarvingDialogCommands.h"
#include "foundation/ui/LengthField.h"
#include "dialogs/cut/BitSelectDialog.h"
#include "dialogs/cut/CarvingCutDialog.h"
#include "dialogs/cut/CutOutDialog.h"
#include "dialogs/property/PropertyPanel.h"
#include "dialogs/property/VPropertyPanel.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/document/DocumentController.h"
#include "bits/StandardBits.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Measures 24 by 6 by 1 units, which is 3072 by 768 by 128 cells in inches and 1200 by 300 by 50
// otherwise.
std::unique_ptr<Board> board(MeasureSystem ms)
{
    const int upm = ms == Inches ? 128 : 50;
    return std::make_unique<Board>(upm, 24 * upm, 6 * upm, upm, ms, "commands");
}

// Adds a flat carving of 64 by 64 cells and selects it, since the commands act on the selection.
// Selecting a second relief leaves the first one selected, which the tests with two carvings
// depend on. The depth is in cells.
Carving* relief(Board* b, int x, int depth)
{
    std::vector<uint16_t> samples(64 * 64, 1);
    Pattern p("relief", 64, 64, samples.data());
    auto* c = new Carving(b, TopFace, p, Dim(x), Dim(10), Dim(64), Dim(64), Dim(depth));
    c->setSelected(true, false);
    return c;
}

// The bar and its dialog commands over one document.
struct Bar
{
    explicit Bar(MeasureSystem ms) : doc(board(ms)), panel(form, &form), commands(panel, &form)
    {
        // The tests choose the first straight bit offered, so the bits are set up before a command
        // fills a dialog's lists.
        initStandardBits();
        panel.setDocument(&doc);
    }
    // The declaration order matters: the panel is built from the form, and the commands from the
    // panel and the form. Members are built in this order and destroyed in reverse, so each
    // outlives what refers to it.
    DocumentController doc;
    VPropertyPanel form;
    PropertyPanel panel;
    CarvingDialogCommands commands;
};

// The list's items must be BitEntry objects, as the cast is unchecked. An empty list gives null.
Bit* firstBit(const QListWidget* list)
{
    return list->count() ? static_cast<BitSelectDialog::BitEntry*>(list->item(0))->bit : nullptr;
}

// The bit dialog opens with the remembered depth and pass depth; its
// answer applies to every selected carving as one step and is remembered.
TEST(CarvingDialogCommands, TheBitDialogStartsFromTheBarAndAppliesAsOneStep)
{
    Bar t(Inches);
    Carving* a = relief(t.doc.board(), 10, 20);
    Carving* b = relief(t.doc.board(), 100, 40);
    t.panel.refresh();
    // These values are set after refresh(), because showing a carving's depth also updates the
    // remembered one.
    t.panel.lengthBoxMode = PropertyPanel::LengthMode::Length;
    // The dialog should show 32 / 128 = 0.250, which matches neither carving (20 and 40 cells), so
    // the text can only come from the remembered depth.
    t.panel.lastDepth = 32;
    // This value means no maximum, so the dialog must show an unchecked box and an empty field,
    // not 65535 / 128 as a length.
    t.panel.lastRoutMaxPassDepth = 65535;
    Bit* chosen = nullptr;
    t.commands.run = [&](QDialog& d) {
        auto& bits = dynamic_cast<BitSelectDialog&>(d);
        EXPECT_EQ(bits.carvingDepthBox->text(), "0.250");
        EXPECT_FALSE(bits.carvingInsetBox->isEnabled()) << "the inset is asked for in Inset mode only";
        EXPECT_FALSE(bits.maxPassDepthCheckBox->isChecked());
        EXPECT_TRUE(bits.maxPassDepthBox->text().isEmpty());
        chosen = firstBit(bits.straightList);
        bits.setBit(chosen);
        lengthField::setValue(bits.carvingDepthBox, 0.5, 3);
        bits.maxPassDepthCheckBox->setChecked(true);
        bits.maxPassDepthBox->setEnabled(true);
        lengthField::setValue(bits.maxPassDepthBox, 0.125, 3);
        return int(QDialog::Accepted);
    };
    t.commands.selectBit();
    ASSERT_NE(chosen, nullptr);
    // The answers come back as cells: 0.5 * 128 = 64 for the depth and 0.125 * 128 = 16 for the
    // pass depth.
    for (Carving* c : {a, b}) {
        EXPECT_EQ(c->selectedCut->depth.value(), 64);
        EXPECT_EQ(c->selectedCut->bit, chosen);
        EXPECT_EQ(c->selectedCut->routMaxPassDepth.value(), 16);
    }
    EXPECT_EQ(t.doc.undoName(), "Edit Carving");
    EXPECT_EQ(t.panel.lastRoutMaxPassDepth.value(), 16);
    // The reliefs were put on the board directly and left no undo step, so one undo must restore
    // both depths and leave nothing more to undo.
    ASSERT_TRUE(t.doc.undo());
    EXPECT_EQ(a->selectedCut->depth.value(), 20);
    EXPECT_EQ(b->selectedCut->depth.value(), 40);
    EXPECT_FALSE(t.doc.canUndo()) << "one step";
}

// With no depth remembered the profile dialog proposes half an inch, or
// 0.635 cm on a metric board; cancelling changes nothing.
TEST(CarvingDialogCommands, TheProfileDialogProposesHalfAnInchOrItsMetricNeighbour)
{
    for (auto [ms, text] : {std::pair {Inches, "0.500"}, std::pair {Centimeters, "0.635"}}) {
        Bar t(ms);
        relief(t.doc.board(), 10, 20);
        t.panel.refresh();
        // Zero means that no depth is remembered. It is set after refresh(), as the selected
        // carving's own 20 cells could otherwise be proposed.
        t.panel.lastDepth = 0;
        // Stays empty if the command never opens its dialog, so the comparison below fails in that
        // case too.
        QString shown;
        t.commands.run = [&](QDialog& d) {
            shown = dynamic_cast<CarvingCutDialog&>(d).depthBox->text();
            return int(QDialog::Rejected);
        };
        t.commands.selectProfile();
        EXPECT_EQ(shown, text);
        EXPECT_FALSE(t.doc.canUndo());
    }
}

// A blank tab choice leaves the carvings' tabs as they are; an unchecked
// maximum pass depth sends 65535 (no maximum).
TEST(CarvingDialogCommands, ABlankTabChoiceLeavesTabsAndAnUncheckedPassDepthMeansNone)
{
    Bar t(Inches);
    Carving* a = relief(t.doc.board(), 10, 20);
    Carving* b = relief(t.doc.board(), 100, 40);
    // The counts differ, so one value written to both carvings would be noticed whichever it was.
    a->selectedCut->minimumTabs = 2;
    b->selectedCut->minimumTabs = 5;
    a->selectedCut->cutMaxPassDepth = b->selectedCut->cutMaxPassDepth = 100;
    // The command keeps its dialog between runs. Checking the box beforehand proves that opening
    // resets it and does not merely find it unchecked.
    t.commands.cutOutDialog()->projectDefaultCheckBox->setChecked(true);
    t.commands.run = [&](QDialog& d) {
        auto& cut = dynamic_cast<CutOutDialog&>(d);
        EXPECT_FALSE(cut.projectDefaultCheckBox->isChecked()) << "the default boxes start unchecked";
        // Puts the combo on its blank choice at index 0.
        cut.setMinimumTabs(0, true);
        cut.minimumTabsCombo->setCurrentIndex(0);
        cut.maxPassDepthCheckBox->setChecked(false);
        cut.insetFractionEdit->clear();
        return int(QDialog::Accepted);
    };
    // Both maximum pass depths start at 100, so finding 65535 afterwards shows that the unchecked
    // box was really applied.
    t.commands.editCutout();
    EXPECT_EQ(a->selectedCut->minimumTabs, 2);
    EXPECT_EQ(b->selectedCut->minimumTabs, 5);
    EXPECT_EQ(a->selectedCut->cutMaxPassDepth.value(), 65535);
    EXPECT_EQ(b->selectedCut->cutMaxPassDepth.value(), 65535);
    EXPECT_EQ(t.panel.lastCutMaxPassDepth.value(), 65535);
    EXPECT_EQ(t.doc.undoName(), "Edit Carving");
}

// Without an edge rout the dialog proposes a quarter inch deep, no inset;
// accepting makes the edge rout and selects it (one step), then applies
// the depth to it (another).
TEST(CarvingDialogCommands, EdgeRoutWithoutOneProposesAQuarterInchAndSelectsTheNewRout)
{
    Bar t(Inches);
    // This relief is selected and 20 cells deep, about 0.156 inch, so a proposal of 0.250 is not
    // taken from it. It must also lose its selection to the new rout.
    Carving* other = relief(t.doc.board(), 10, 20);
    Bit* chosen = nullptr;
    t.commands.run = [&](QDialog& d) {
        auto& bits = dynamic_cast<BitSelectDialog&>(d);
        EXPECT_EQ(bits.carvingDepthBox->text(), "0.250");
        EXPECT_EQ(bits.carvingInsetBox->text(), "0.000");
        EXPECT_TRUE(bits.carvingInsetBox->isEnabled());
        chosen = firstBit(bits.straightList);
        bits.setBit(chosen);
        lengthField::setValue(bits.carvingDepthBox, 0.5, 3);
        return int(QDialog::Accepted);
    };
    t.commands.edgeRout();
    Carving* rout = t.doc.board()->getEdgeRout();
    ASSERT_NE(rout, nullptr);
    EXPECT_TRUE(rout->isSelected());
    EXPECT_FALSE(other->isSelected());
    EXPECT_EQ(rout->effectiveCut()->bit, chosen);
    // Half an inch typed in the dialog is 0.5 * 128 = 64 cells.
    EXPECT_EQ(rout->effectiveCut()->depth.value(), 64);
    EXPECT_EQ(t.doc.undoName(), "Edit Carving");
    // The depth edit is the newer step; undoing it uncovers the one that created the rout.
    ASSERT_TRUE(t.doc.undo());
    EXPECT_EQ(t.doc.undoName(), "Edge Rout");
}

} // namespace
