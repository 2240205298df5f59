// Choosing a bit as a user does, on a new board at the program's defaults:
// Tools > Select Bit chosen from the menu, a bit row clicked in the dialog,
// OK; the outline then has that bit and the compiled program carves it.
// Tools > Edge Rout with a clicked bit makes the board's edge rout; opened
// without a bit it keeps OK disabled until one is clicked.
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "dialogs/cut/BitSelectDialog.h"
#include "machine/emulator/exec/Estimate.h"
#include "model/cut/Cut.h"
#include "model/document/DocumentController.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "views/board/BoardWin.h"
#include "widgets/FractionEdit.h"

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// What the board's compiled program does: its size and carving time.
struct Program
{
    int bytes = 0;
    float seconds = 0;
};

Program compiled(BoardWin* canvas)
{
    canvas->document()->renderNow();
    QString error;
    const QByteArray program = canvas->board()->compile(false, &error);
    EXPECT_FALSE(program.isEmpty()) << error.toStdString();
    const emu::EstimateReport e =
        emu::estimateProgram(reinterpret_cast<const uint8_t*>(program.constData()), size_t(program.size()), 0);
    EXPECT_EQ(e.code, 0);
    return {int(program.size()), e.seconds};
}

// A rectangle dragged out with the rectangle tool chosen from the menu; it
// stays selected.
Carving* dragRectangle(Window& t, BoardWin* canvas)
{
    Board* b = canvas->board();
    if (!chooseFromMenus(t.w, {t.w.drawingMenu->menuAction(), t.w.rectangleToolAction}))
        return nullptr;
    const QPoint a = pixelOf(canvas, b, 3 * 128, 2 * 128, 2), z = pixelOf(canvas, b, 7 * 128, 5 * 128, 2);
    QTest::mousePress(canvas, Qt::LeftButton, {}, a);
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(canvas, a + (z - a) * i / 8);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, z);
    const QList<Carving*> made = topFaceCarvings(b);
    return made.size() == 1 && made[0]->isSelected() ? made[0] : nullptr;
}

// In the shown bit dialog: the row of that number clicked where the list
// shows it; its bit (null when the row is not shown).
Bit* clickRow(BitSelectDialog* d, int row)
{
    QListWidgetItem* item = d->straightList->item(row);
    if (!item)
        return nullptr;
    d->straightList->scrollToItem(item);
    const QRect r = d->straightList->visualItemRect(item);
    if (!d->straightList->viewport()->rect().contains(r.center()))
        return nullptr;
    QTest::mouseClick(d->straightList->viewport(), Qt::LeftButton, {}, r.center());
    return static_cast<BitSelectDialog::BitEntry*>(item)->bit;
}

// The program's standard bits, as it loads them at start.
BoardWin* newBoard(Window& t)
{
    initStandardBits();
    return showNew(t, std::make_unique<Board>(128, 12 * 128, 8 * 128, 96, Inches, QString()));
}

} // namespace

TEST(BitChoice, ABitClickedInSelectBitCarvesTheOutline)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = newBoard(t);
    ASSERT_TRUE(canvas);
    Carving* outline = dragRectangle(t, canvas);
    ASSERT_TRUE(outline);
    const Program uncut = compiled(canvas);

    Bit* chosen = nullptr;
    QString depthShown;
    bool okBefore = true, okAfter = false;
    const bool shown = whileShown(modalOf<BitSelectDialog>(), [&](QWidget* w) {
        auto* d = static_cast<BitSelectDialog*>(w);
        okBefore = d->buttonOk->isEnabled();
        chosen = clickRow(d, 2);
        depthShown = d->carvingDepthBox->text();
        okAfter = d->buttonOk->isEnabled();
        shelltest::screenshot(d, QStringLiteral("bit-choice-select-bit-clicked"));
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    }, [&] { ASSERT_TRUE(chooseFromMenus(t.w, {t.w.toolsMenu->menuAction(), t.w.bitAction})); });
    ASSERT_TRUE(shown);
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(okBefore) << "no bit chosen yet";
    EXPECT_FALSE(depthShown.isEmpty()) << "the clicked bit's depth fills the field";
    EXPECT_TRUE(okAfter);

    // The outline has the bit, at the bit's own depth (inches to cells).
    const Cut* cut = outline->effectiveCut();
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->bit, chosen);
    EXPECT_NEAR(cut->depth.value(), chosen->defaultDepth() * 128, 0.5);
    EXPECT_EQ(canvas->document()->undoName(), QStringLiteral("Edit Carving"));
    // The compiled program now carves it: longer, and the machine busy for
    // longer than with the outline uncut.
    const Program carved = compiled(canvas);
    EXPECT_GT(carved.bytes, uncut.bytes);
    EXPECT_GT(carved.seconds, uncut.seconds + 10) << uncut.seconds << " s uncut, " << carved.seconds << " s carved";
    shelltest::screenshot(&t.w, QStringLiteral("bit-choice-outline-with-bit"));
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
}

TEST(BitChoice, EdgeRoutWithAClickedBitMakesTheRout)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = newBoard(t);
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    ASSERT_EQ(b->getEdgeRout(), nullptr);
    const Program before = compiled(canvas);
    const auto openEdgeRout = [&](const std::function<void(BitSelectDialog*)>& answer) {
        return whileShown(modalOf<BitSelectDialog>(), [&](QWidget* w) { answer(static_cast<BitSelectDialog*>(w)); },
                          [&] { ASSERT_TRUE(chooseFromMenus(t.w, {t.w.toolsMenu->menuAction(), t.w.edgeRoutAction})); });
    };

    // Without a bit the prefilled depth is not enough: OK stays disabled, so
    // "no bit" is never applied unasked; Cancel leaves the board as it was.
    bool okWithoutBit = true;
    ASSERT_TRUE(openEdgeRout([&](BitSelectDialog* d) {
        okWithoutBit = d->buttonOk->isEnabled();
        QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
    }));
    EXPECT_FALSE(okWithoutBit);
    EXPECT_EQ(b->getEdgeRout(), nullptr);

    Bit* chosen = nullptr;
    ASSERT_TRUE(openEdgeRout([&](BitSelectDialog* d) {
        chosen = clickRow(d, 3);
        EXPECT_TRUE(d->buttonOk->isEnabled());
        shelltest::screenshot(d, QStringLiteral("bit-choice-edge-rout-clicked"));
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    }));
    ASSERT_TRUE(chosen);
    Carving* rout = b->getEdgeRout();
    ASSERT_TRUE(rout) << "no edge rout made";
    ASSERT_TRUE(rout->effectiveCut());
    EXPECT_EQ(rout->effectiveCut()->bit, chosen);
    const Program after = compiled(canvas);
    EXPECT_GT(after.seconds, before.seconds + 10) << "the rout is carved";
    shelltest::screenshot(&t.w, QStringLiteral("bit-choice-edge-rout"));
    // A rout along every edge reaches the rollers: the compile says so,
    // once, when the window's events run again.
    EXPECT_TRUE(waitFor([&] { return !t.boxes.boxes.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(t.boxes.boxes, QStringList(QStringLiteral("Auto-Jig: ") + Board::jigWarning(1)))
        << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
}
