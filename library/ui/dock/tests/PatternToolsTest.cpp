// The pattern dock over a small library: what it keeps as the selected
// pattern, when its preview is made and what it shows, and what it asks of
// the main window (editing, leaving the pattern tool).
#include "library/ui/browser/tests/LibraryFixture.h"
#include "library/ui/dock/PatternTools.h"
#include "tests/common/Screenshot.h"
#include "views/area/ViewArea.h"
#include "views/gl/GlRecorder.h"
#include "views/pattern/PatternWin.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using namespace libui;

// The library and the host are declared before the dock, so they exist when it is built and are
// destroyed after it.
struct Dock
{
    Library l;
    Host host;
    PatternTools dock;
    Dock()
    {
        // A recorder takes the place of OpenGL, so previews can be made without a graphics
        // context. Setting it after the dock is built is early enough, since the factory is first
        // asked at a show.
        PatternTools::previewGl() = [] { return std::make_unique<GlRecorder>(); };
        dock.rescan();
    }
    ~Dock() { PatternTools::previewGl() = nullptr; }
    // Emits the list's own signals instead of sending mouse events, so the dock need not be shown.
    // The row itself does not become selected by this.
    void press(const char* name, bool twice = false)
    {
        ColWidgetItem* row = rowNamed(dock.browser()->itemList, name);
        ASSERT_NE(row, nullptr) << name;
        if (twice)
            emit dock.browser()->itemList->itemDoubleClicked(row, 0);
        else
            emit dock.browser()->itemList->itemPressed(row, 0);
    }
};

} // namespace

TEST(PatternTools, FormListsPatternsOnlyAndHasNoCloseButton)
{
    Dock d;
    EXPECT_EQ(d.dock.windowTitle(), "Pattern List");
    EXPECT_FALSE(d.dock.features() & QDockWidget::DockWidgetClosable);
    EXPECT_EQ(d.dock.browser()->type(), "Pattern");
    EXPECT_EQ(d.dock.browser()->objectName(), "colWidget");
    EXPECT_EQ(d.dock.form()->editButton->text(), "Edit");
    EXPECT_TRUE(d.dock.form()->editButton->isHidden());
    EXPECT_EQ(d.dock.form()->preview->minimumSize(), QSize(100, 100));
    // "Unknown" is a surface in the library, so the type filter leaves it out.
    EXPECT_EQ(rowNamed(d.dock.browser()->itemList, "Unknown"), nullptr);
    EXPECT_STREQ(d.dock.metaObject()->className(), "PatternTools") << "the board canvas looks for this name";
}

TEST(PatternTools, PickingKeepsADeepCopyOfPatternsOnly)
{
    Dock d;
    EXPECT_EQ(d.dock.selected().data, nullptr);
    d.press("Eagle");
    Pattern picked = d.dock.selected();
    ASSERT_NE(picked.data, nullptr) << "valid after its collection closed";
    EXPECT_EQ(picked.name, "Eagle");
    EXPECT_EQ(picked.data->w, 4);
    EXPECT_EQ(picked.data->heights[1], 900);
    // The copy is deep from the collection to the dock; from there on, copies share one set of
    // heights.
    EXPECT_EQ(picked.data, d.dock.selected().data) << "selected() shares the heights";
    // A double click on a pattern picks it and opens it for editing; on a
    // surface, nothing.
    d.host.modeller = false;
    d.press("Leaf", true);
    EXPECT_EQ(d.dock.selected().name, "Leaf");
    d.host.modeller = true;
    d.press("Eagle", true);
    // Without the modeller Leaf goes to the pattern editor, with it Eagle goes to the other one.
    EXPECT_EQ(d.host.calls, QStringList({"editor Leaf", "embossa Eagle"}));
    // An empty type lifts the filter, so the surface gets a row that can be pressed.
    d.dock.browser()->setType(QString());
    d.dock.browser()->rescan();
    d.press("Unknown");
    d.press("Unknown", true);
    EXPECT_EQ(d.dock.selected().name, "Eagle") << "a surface keeps the pattern";
    // Still the two calls from before: double-clicking the surface did not reopen Eagle.
    EXPECT_EQ(d.host.calls.size(), 2);
}

TEST(PatternTools, ClearSelectedEmptiesTheChoiceAndTheBrowserSelection)
{
    Dock d;
    ColWidgetItem* eagle = rowNamed(d.dock.browser()->itemList, "Eagle");
    // Selected by hand, since press() only emits a signal and there would be nothing to clear.
    eagle->setSelected(true);
    d.press("Eagle");
    d.dock.clearSelected();
    EXPECT_EQ(d.dock.selected().data, nullptr);
    EXPECT_FALSE(eagle->isSelected());
    std::unique_ptr<Pattern> other(ramp("Other", 5));
    d.dock.setSelected(*other);
    EXPECT_EQ(d.dock.selected().data, other->data);
}

TEST(PatternTools, PreviewIsMadeAtTheFirstShowOfTheMainWindow)
{
    Dock d;
    d.press("Eagle");
    EXPECT_EQ(d.dock.previewWin(), nullptr) << "picked before the preview exists: selected, not shown";
    d.dock.show();
    ASSERT_NE(d.dock.previewWin(), nullptr);
    EXPECT_EQ(d.dock.previewWin()->name(), "PatternTool");
    EXPECT_EQ(d.dock.previewWin()->fastStep(), 1);
    // The new preview starts empty although Eagle is selected; the next pick fills it.
    EXPECT_EQ(d.dock.previewWin()->pattern().data, nullptr);
    d.press("Owl bird");
    EXPECT_EQ(d.dock.previewWin()->pattern().data, d.dock.selected().data);
    d.dock.clearSelected();
    EXPECT_EQ(d.dock.previewWin()->pattern().data, nullptr);
    PatternWin* first = d.dock.previewWin();
    d.dock.hide();
    d.dock.show();
    EXPECT_EQ(d.dock.previewWin(), first) << "made once";
}

TEST(PatternTools, HidingTheDockLeavesThePatternTool)
{
    Dock d;
    d.dock.show();
    // Drops whatever showing has recorded, so the list below holds the effect of hiding alone.
    d.host.calls.clear();
    // A hide() from the program is not a spontaneous event, so it is reported to the host.
    d.dock.hide();
    EXPECT_EQ(d.host.calls, QStringList({"hidden"}));
}

TEST(PatternTools, Screenshot)
{
    Dock d;
    // (The preview is an OpenGL view: the window tests picture it.)
    d.host.windowVisible = false;
    d.dock.resize(200, 420);
    d.dock.show();
    d.press("Eagle");
    d.dock.browser()->itemList->expandAll();
    QApplication::processEvents();
    EXPECT_FALSE(screenshot::save(d.dock.grab().toImage(), "library_dock").isEmpty());
}
