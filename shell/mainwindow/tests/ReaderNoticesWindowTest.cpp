// What the readers meet in data from outside a project shows in the window
// as a box on the screen, once, before what was read is used: a vector
// pattern cut with a bit this program does not know, chosen in the pattern
// library and placed, dropped on the board or converted for a later start;
// carvings cut with such a bit, pasted or dropped; the drawing kept in a
// profile surface, opened in its editor with its questions and warnings.
// The boxes answer with their first button ("Continue"), which keeps the
// bit, against the readers' default.
#include "bits/Bit.h"
#include "library/collection/Collection.h"
#include "library/ui/browser/ColWidget.h"
#include "library/ui/browser/tests/LibraryFixture.h"
#include "library/ui/dock/PatternTools.h"
#include "foundation/settings/QelSettings.h"
#include "model/board/Clipboard.h"
#include "model/board/Startup.h"
#include "model/cut/Cut.h"
#include "modifiers/common/ModifiersStartup.h"
#include "modifiers/profile/ProfileBoard.h"
#include "modifiers/ui/profile/ProfileEditWidget.h"
#include "relief/pattern/tests/OddBitPattern.h"
#include "relief/surface/Surface.h"
#include "shell/core/link/IpcClient.h"
#include "shell/core/link/IpcProtocol.h"
#include "shell/mainwindow/tests/LinkFixture.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/NoticeBoxes.h"

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

const QString unknownBit = QStringLiteral("Unknown Bit");

using libui::rowNamed;

// Where the row shows in the list's viewport.
QPoint rowPoint(QTreeWidget* list, const QString& name)
{
    QTreeWidgetItem* row = rowNamed(list, name);
    if (!row)
        return QPoint(-1, -1);
    list->scrollToItem(row);
    return list->visualItemRect(row).center();
}

// The odd pattern stored in the user's favourites, as the library browser
// lists it: written again after it was added, so that its row holds the
// current record with the outlines and their bit (a new row holds the
// older record, whose outlines the font helper makes again).
void storeInFavorites(const OddBit& odd)
{
    odd.withPattern([](const Pattern& p) {
        CollectionRef f(Collection::open(QelSettings::libraryDir() + QStringLiteral("/favorites.mpn"), true));
        ASSERT_TRUE(f);
        const int cat =
            f->catName(1) == QLatin1String("Favorites") ? 1 : f->addCategory(0, QStringLiteral("Favorites"));
        auto* item = new Pattern(p);
        ASSERT_GT(f->addItem(item, cat), 0);
        ASSERT_TRUE(f->updateItem(item));
    });
}

// The carvings of the top face cut with the bit of that name.
int cutWith(Board* b, const QString& bit)
{
    int n = 0;
    for (Carving* c : topFaceCarvings(b))
        n += c->cut && c->cut->bit && c->cut->bit->name == bit;
    return n;
}

// A board shown in the window with the pointer tool.
BoardWin* shownBoard(Window& t)
{
    BoardWin* canvas = showNew(t, plainBoard(0.75, "readers"));
    if (canvas)
        t.w.pointerToolAction->trigger();
    return canvas;
}

} // namespace

TEST(ReaderNotices, ALibraryRowAsksAboutItsUnknownBitBeforeItsPatternIsPlaced)
{
    SKIP_WITHOUT_X();
    OddBit odd(0.41f);
    Window t;
    storeInFavorites(odd);
    t.w.rescanPatternLibrary();
    BoardWin* canvas = shownBoard(t);
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    RealBoxes boxes;

    t.w.patternToolAction->trigger();
    PatternTools* dock = t.w.patternTools();
    ASSERT_TRUE(dock->isVisible());
    QTreeWidget* list = dock->browser()->itemList;
    const QPoint row = rowPoint(list, QStringLiteral("Odd"));
    ASSERT_GE(row.y(), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    ASSERT_TRUE(waitFor([&] { return boxes.count(unknownBit) == 1; })) << boxes.captions.join('\n').toStdString();
    EXPECT_TRUE(textsOf(boxes, unknownBit).value(0).contains(odd.name));
    ASSERT_TRUE(waitFor([&] { return dock->selected().data != nullptr; }));
    EXPECT_EQ(OddBit::bitOf(dock->selected()), odd.name) << "the answer was not taken";

    // Placed with the pattern tool: the carving's pattern keeps the bit.
    t.w.patternToolAction->setChecked(true);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, pixelOf(canvas, b, 6 * 128, 4 * 128, 2));
    ASSERT_TRUE(waitFor([&] { return topFaceCarvings(b).size() == 1; }));
    EXPECT_EQ(OddBit::bitOf(topFaceCarvings(b)[0]->pattern), odd.name);
    // The row chosen again asks nothing more.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowPoint(list, QStringLiteral("Odd")));
    EXPECT_EQ(settledCount(t.w, boxes, unknownBit), 1);
    EXPECT_EQ(boxes.captions, QStringList(unknownBit));
}

TEST(ReaderNotices, APatternDroppedOnTheBoardAsksBeforeItIsPlaced)
{
    SKIP_WITHOUT_X();
    OddBit odd(0.43f);
    Window t;
    BoardWin* canvas = shownBoard(t);
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    RealBoxes boxes;

    QMimeData dragged;
    dragged.setData(QString::fromLatin1(PatternDrag::mimeType), odd.payload());
    const QPoint at = pixelOf(canvas, b, 6 * 128, 4 * 128, 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &dragged, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &dragged, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &drop);
    EXPECT_TRUE(topFaceCarvings(b).isEmpty()) << "placed before the question was asked";

    ASSERT_TRUE(waitFor([&] { return boxes.count(unknownBit) == 1; })) << boxes.captions.join('\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return topFaceCarvings(b).size() == 1; }));
    EXPECT_EQ(OddBit::bitOf(topFaceCarvings(b)[0]->pattern), odd.name) << "the answer was not taken";
    EXPECT_EQ(settledCount(t.w, boxes, unknownBit), 1);
    EXPECT_EQ(b->undoStack()->lastCheckPoint(), QStringLiteral("Drop Pattern"));
}

// Carvings cut with a bit this program does not know, from another
// instance's clipboard: pasted by Edit > Paste, and dropped on the board.
TEST(ReaderNotices, CarvingsPastedOrDroppedAskBeforeTheyLand)
{
    SKIP_WITHOUT_X();
    // (The bits outlive the board, whose history holds the carvings cut
    // with them.)
    OddBit pasted(0.47f), dropped(0.49f);
    Window t;
    BoardWin* canvas = shownBoard(t);
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    RealBoxes boxes;
    for (const bool paste : {true, false}) {
        SCOPED_TRACE(paste ? "paste" : "drop");
        const OddBit& odd = paste ? pasted : dropped;
        QByteArray payload;
        odd.withBit([&](Bit* bit) {
            Board other(128, 12 * 128, 8 * 128, 96, Inches, QStringLiteral("other"));
            Carving* c = rectangle(&other, 1, 1, 3, 2);
            c->cut->bit = bit;
            payload = CarvingDrag::encode({c});
        });
        ASSERT_FALSE(payload.isEmpty());
        const int asked = boxes.count(unknownBit);
        if (paste) {
            QApplication::clipboard()->setMimeData(new CarvingDrag(payload));
            ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.editPasteAction}));
        } else {
            CarvingDrag dragged(payload);
            const QPoint at = pixelOf(canvas, b, 8 * 128, 5 * 128, 2);
            QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, {});
            QApplication::sendEvent(canvas, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &dragged, Qt::LeftButton, {});
            QApplication::sendEvent(canvas, &move);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &dragged, Qt::LeftButton, {});
            QApplication::sendEvent(canvas, &drop);
            EXPECT_EQ(cutWith(b, odd.name), 0) << "dropped before the question was asked";
        }
        ASSERT_TRUE(waitFor([&] { return boxes.count(unknownBit) == asked + 1; }))
            << boxes.captions.join('\n').toStdString();
        ASSERT_TRUE(waitFor([&] { return cutWith(b, odd.name) == 1; })) << "the answer was not taken";
        EXPECT_EQ(settledCount(t.w, boxes, unknownBit), asked + 1);
        // Gone from the board before its bit goes.
        t.w.editUndo();
        EXPECT_EQ(cutWith(b, odd.name), 0);
        t.w.editRedo();
        EXPECT_EQ(cutWith(b, odd.name), 1);
        t.w.editUndo();
    }
    EXPECT_EQ(boxes.captions, QStringList({unknownBit, unknownBit}));
}

// A carving too deep to cut, pasted by Edit > Paste: it lands, and the
// reader's warning shows once.
TEST(ReaderNotices, ACarvingPastedTooDeepSaysSoOnce)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = shownBoard(t);
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    Board other(128, 12 * 128, 8 * 128, 96, Inches, QStringLiteral("other"));
    Carving* deep = rectangle(&other, 1, 1, 3, 2);
    deep->cut->bit = bn4;
    deep->cut->depth = Dim(5000);
    const QByteArray payload = CarvingDrag::encode({deep});
    ASSERT_FALSE(payload.isEmpty());
    RealBoxes boxes;
    const QString tooDeep = QStringLiteral("Maximum Depth Exceeded");
    const int before = int(topFaceCarvings(b).size());
    QApplication::clipboard()->setMimeData(new CarvingDrag(payload));
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.editPasteAction}));
    ASSERT_TRUE(waitFor([&] { return boxes.count(tooDeep) == 1; })) << boxes.captions.join('\n').toStdString();
    EXPECT_EQ(int(topFaceCarvings(b).size()), before + 1);
    EXPECT_EQ(settledCount(t.w, boxes, tooDeep), 1);
    EXPECT_EQ(boxes.captions, QStringList({tooDeep}));
    EXPECT_TRUE(textsOf(boxes, tooDeep).value(0).startsWith(QStringLiteral("One or more carvings in this project are too deep")));
}

// A profile surface's drawing cut with a bit this program does not know,
// and with a carving too deep to cut: opening its editor with a double
// click on the carving asks about the bit before the drawing shows, then
// says the drawing's warning.
TEST(ReaderNotices, AProfileDrawingsQuestionsAndWarningsShowWhenItsEditorOpens)
{
    SKIP_WITHOUT_X();
    initModel();
    initModifiers();
    OddBit odd(0.53f);
    Window t;
    auto made = plainBoard(0.75, "profiled");
    Carving* target = rectangle(made.get(), 3, 2, 7, 6);
    QelPtr<Surface> extrude(Surface::create(Surface::Extrude));
    ASSERT_TRUE(extrude);
    extrude->boardData = QelPtr<QByteArray>(new QByteArray);
    odd.withBit([&](Bit* bit) {
        Board drawing(128, 400, 64, 64, Inches, QString(), false, true);
        testoutline::polyline(&drawing, TopFace, {{10, 10}, {60, 30}})->cut->bit = bit;
        Carving* deep = testoutline::polyline(&drawing, TopFace, {{100, 10}, {160, 30}});
        deep->cut->bit = bn4;
        deep->cut->depth = Dim(5000);
        ASSERT_TRUE(ProfileBoard::save(drawing, *extrude->boardData));
    });
    ASSERT_TRUE(target->setSurface(extrude));
    BoardWin* canvas = showNew(t, std::move(made));
    ASSERT_TRUE(canvas);
    t.w.pointerToolAction->trigger();
    RealBoxes boxes;

    const QPoint edge = pixelOf(canvas, canvas->board(), 5 * 128, 2 * 128, 2);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, edge);
    ASSERT_TRUE(waitFor([&] { return target->isSelected(); }));
    QTest::mouseDClick(t.w.windowHandle(), Qt::LeftButton, {}, canvas->mapTo(&t.w, edge));
    QPointer<ProfileEditDockWin> dock;
    ASSERT_TRUE(waitFor([&] { return (dock = t.w.findChild<ProfileEditDockWin*>()) != nullptr; }));
    const QString tooDeep = QStringLiteral("Maximum Depth Exceeded");
    ASSERT_TRUE(waitFor([&] { return boxes.count(tooDeep) == 1; })) << boxes.captions.join('\n').toStdString();
    EXPECT_EQ(boxes.captions, QStringList({unknownBit, tooDeep})) << "asked first, then warned";
    EXPECT_EQ(cutWith(dock->panel()->board(), odd.name), 1) << "the answer was not taken";
    QTest::mouseClick(dock->panel()->buttonCancel, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dock.isNull());
    EXPECT_EQ(settledCount(t.w, boxes, tooDeep), 1);
    EXPECT_EQ(boxes.captions.size(), 2) << boxes.captions.join('\n').toStdString();
}

// A later start asks the instance to convert a pattern file: asked about
// before the copy is written, which keeps the bit as answered.
TEST(ReaderNotices, AConversionHandedOverAsksBeforeItWrites)
{
    SKIP_WITHOUT_X();
    RuntimeFolder runtime;
    OddBit odd(0.61f);
    Window t;
    ASSERT_TRUE(shownEmpty(t));
    const QString from = QDir::home().filePath(QStringLiteral("odd-from.ptn"));
    const QString to = QDir::home().filePath(QStringLiteral("odd-to.ptn"));
    ASSERT_TRUE(odd.saveFile(from));
    RealBoxes boxes;
    Link link;
    ASSERT_TRUE(link.server.waitUntilListening(testutil::patience));
    IpcClient client(testutil::patience);
    ASSERT_TRUE(client.found());
    ASSERT_TRUE(client.sendOpenRequest(unsigned(IpcMode::ConvertPattern), {from, to}));
    ASSERT_TRUE(waitFor([&] { return boxes.count(unknownBit) == 1; })) << boxes.captions.join('\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(to); }));
    odd.forget();
    // Read with the default answer: a bit kept in the copy asks again.
    Pattern copy;
    Notices met;
    ASSERT_TRUE(copy.load(to, true, Answers(), &met));
    ASSERT_EQ(met.size(), 1);
    EXPECT_TRUE(met[0].text.contains(odd.name)) << "the answer was not taken";
    EXPECT_EQ(boxes.captions, QStringList(unknownBit));
}
