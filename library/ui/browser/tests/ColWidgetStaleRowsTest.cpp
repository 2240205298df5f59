// Two instances of the program on one library: browser A lists the
// favourites, then another instance deletes A's item "Leaf" and stores one
// of its own, which takes the freed ID. Every change A makes through its
// old row (a rename typed into the row, the menu's entries, a drag) acts
// on nothing, leaves the other instance's item as it was and says below
// A's lists that the item is gone. The rows are used as the user uses
// them: the right button and the menu the platform sends with it, the
// menu's entries clicked where they show, the name typed into the row.
#include "library/collection/Collection.h"
#include "library/tests/LibraryTestUtil.h"
#include "library/ui/browser/tests/LibraryFixture.h"
#include "library/ui/dialogs/SmallDialogs.h"
#include "foundation/ui/FileChoice.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace libui;

// The favourites as stored: "ID|CategoryID|Name|DateCreated" in ID order.
QStringList stored(const Library& l)
{
    return libtest::rows(l.favorites, "SELECT ID, CategoryID, Name, DateCreated FROM Item ORDER BY ID");
}

// The other instance deletes Leaf (ID 1) and stores an item of its own
// under the freed ID, created at another time.
void anotherInstanceReplacesLeaf(const Library& l, const QString& name)
{
    CollectionRef other(Collection::open(l.favorites, false));
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->deleteItem(1));
    Pattern* p = ramp(name, 100);
    p->setItemDateCreated(QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));
    ASSERT_EQ(other->addItem(p, 1), 1);
}

QString status(ColWidget& w)
{
    auto* label = w.findChild<QLabel*>("statusLabel");
    return label && label->isVisible() ? label->text() : QString();
}

// Right-clicks the row as the user does (the press, and the menu event the
// platform sends with it) and runs `answer` on the menu that shows; whether
// one showed.
bool withMenuOf(ColWidget& w, const QString& name, const std::function<void(QMenu*)>& answer)
{
    QTreeWidgetItem* row = rowNamed(w.itemList, name);
    if (!row)
        return false;
    w.itemList->scrollToItem(row);
    const QPoint at = w.itemList->visualItemRect(row).center();
    bool shown = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        shown = true;
        answer(menu);
        if (menu->isVisible())
            menu->close();
    });
    poll.start();
    QTest::mouseClick(w.itemList->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, w.itemList->viewport()->mapToGlobal(at));
    QApplication::sendEvent(w.itemList->viewport(), &event);
    poll.stop();
    return shown;
}

// Clicks the menu's entry of that text where the menu shows it.
void choose(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            const QPoint at = menu->actionGeometry(a).center();
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            return;
        }
    ADD_FAILURE() << "no entry " << text.toStdString();
}

// Answers the next confirmation by clicking its OK button.
void confirmNext()
{
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget());
        if (!d) {
            confirmNext();
            return;
        }
        if (auto* ok = d->findChild<QPushButton*>("m_ok"))
            QTest::mouseClick(ok, Qt::LeftButton);
    });
}

// The editor open on a row of the list, once it shows.
QLineEdit* rowEditor(DragList* list)
{
    QLineEdit* editor = nullptr;
    QTest::qWaitFor([&] {
        for (QLineEdit* e : list->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        return editor != nullptr;
    }, 5000);
    return editor;
}

// Types the name into the row's editor and ends with Return, as the user
// does; the list takes the name once the editor has closed.
void typeName(QLineEdit* editor, const QString& name)
{
    QPointer<QLineEdit> open(editor);
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 5000);
}

// Rows dropped on a category as the platform delivers a drop: enter, move
// and drop at the lower right of the category's row (into it). No toolkit
// drag runs here, so the list takes the rows as from outside.
void dropInto(DragList* list, QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    std::unique_ptr<QMimeData> data(DragItem::make({static_cast<ListItem*>(dragged)}));
    const QRect r = list->visualItemRect(target);
    const QPoint at(list->viewport()->width() - 5, r.top() + r.height() * 3 / 4);
    list->acceptForeignDrops = true;
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &drop);
    list->acceptForeignDrops = false;
}

// Browser A, shown, with its rows listed before the other instance acts.
struct Browser
{
    ColWidget w;
    Browser()
    {
        w.resize(300, 420);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.itemList->expandAll();
    }
};

} // namespace

// A stale row offers no menu: there is nothing of its own left to rename,
// delete, export or open. Once listed afresh the other instance's item is
// there as it was stored.
TEST(ColWidgetStaleRows, AStaleRowOffersNoEntriesAndSaysTheItemIsGone)
{
    Library l;
    Browser a;
    ASSERT_NE(rowNamed(a.w.itemList, "Leaf"), nullptr);
    anotherInstanceReplacesLeaf(l, "Oak");
    const QStringList before = stored(l);
    bool shown = withMenuOf(a.w, "Leaf", [](QMenu*) {});
    EXPECT_FALSE(shown) << "no entries for an item that is gone";
    EXPECT_EQ(stored(l), before);
    EXPECT_TRUE(status(a.w).contains(QStringLiteral("\"Leaf\" was replaced by another program")))
        << status(a.w).toStdString();
    EXPECT_TRUE(status(a.w).contains(l.favorites));
    // The other instance's browser lists its own item, unchanged.
    ColWidget b;
    b.rescan();
    EXPECT_NE(rowNamed(b.itemList, "Oak"), nullptr);
    EXPECT_EQ(rowNamed(b.itemList, "Leaf"), nullptr);
}

// The other instance acts while A's menu is open, or while A's row is being
// renamed: each road by the item's ID acts on nothing, whether the new item
// has another name or the same name created at another time.
TEST(ColWidgetStaleRows, EveryRoadByIdLeavesTheOtherInstancesItem)
{
    struct Road
    {
        const char* what;
        const char* storedName; // the other instance's item
        std::function<void(Library&, Browser&, Host&, ScriptedFileChooser&)> act;
    };
    const auto replacing = [](const char* name) {
        return [name](Library& l) { anotherInstanceReplacesLeaf(l, QLatin1String(name)); };
    };
    // The row's name typed while the other instance replaces the item.
    const auto renaming = [&](const char* name) {
        return [&, name](Library& l, Browser& a, Host&, ScriptedFileChooser&) {
            ASSERT_TRUE(withMenuOf(a.w, "Leaf", [&](QMenu* m) { choose(m, "Rename"); }));
            QLineEdit* editor = rowEditor(a.w.itemList);
            ASSERT_TRUE(editor);
            replacing(name)(l);
            typeName(editor, QStringLiteral("Maple"));
            EXPECT_EQ(rowNamed(a.w.itemList, "Maple"), nullptr) << "the row shows the stored name again";
            EXPECT_NE(rowNamed(a.w.itemList, "Leaf"), nullptr);
        };
    };
    const QList<Road> roads = {
        {"rename typed into the row", "Oak", renaming("Oak")},
        {"rename of a same-named item", "Leaf", renaming("Leaf")},
        {"delete of a same-named item", "Leaf",
         [&](Library& l, Browser& a, Host&, ScriptedFileChooser&) {
             ASSERT_TRUE(withMenuOf(a.w, "Leaf", [&](QMenu* m) {
                 replacing("Leaf")(l);
                 confirmNext();
                 choose(m, "Delete");
             }));
         }},
        {"open in the pattern editor", "Oak",
         [&](Library& l, Browser& a, Host& host, ScriptedFileChooser&) {
             ASSERT_TRUE(withMenuOf(a.w, "Leaf", [&](QMenu* m) {
                 replacing("Oak")(l);
                 choose(m, "Open in Pattern Editor");
             }));
             EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(", ").toStdString();
         }},
        {"export", "Oak",
         [&](Library& l, Browser& a, Host&, ScriptedFileChooser& files) {
             ASSERT_TRUE(withMenuOf(a.w, "Leaf", [&](QMenu* m) {
                 replacing("Oak")(l);
                 choose(m, "Export");
             }));
             EXPECT_TRUE(files.asked.isEmpty()) << "no file asked for";
         }},
        {"drag into another category", "Oak",
         [&](Library& l, Browser& a, Host&, ScriptedFileChooser&) {
             replacing("Oak")(l);
             dropInto(a.w.itemList, rowNamed(a.w.itemList, "Leaf"), rowNamed(a.w.itemList, "Fav2"));
             EXPECT_EQ(rowNamed(a.w.itemList, "Leaf")->parent(), rowNamed(a.w.itemList, "Favorites"))
                 << "the row stays where it was";
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        Library l;
        Host host;
        QTemporaryDir out;
        ScriptedFileChooser files({out.filePath("exported.ptn")});
        Browser a;
        ASSERT_NE(rowNamed(a.w.itemList, "Leaf"), nullptr);
        road.act(l, a, host, files);
        // The other instance's item, as it stored it.
        const QStringList now = stored(l);
        EXPECT_EQ(now.size(), 1) << now.join(", ").toStdString();
        EXPECT_TRUE(now.value(0).startsWith(QStringLiteral("1|1|%1|2031-05-06T07:08:09").arg(road.storedName)))
            << now.join(", ").toStdString();
        EXPECT_TRUE(status(a.w).contains(QStringLiteral("\"Leaf\" was replaced by another program")))
            << status(a.w).toStdString();
        EXPECT_FALSE(QFile::exists(out.filePath("exported.ptn")));
    }
}

// Renaming and moving rows that are still the stored ones write as before,
// and a row renamed in this browser renames again by its new name.
TEST(ColWidgetStaleRows, FreshRowsStillRenameAndMove)
{
    Library l;
    Browser a;
    ASSERT_TRUE(withMenuOf(a.w, "Leaf", [&](QMenu* m) { choose(m, "Rename"); }));
    QLineEdit* editor = rowEditor(a.w.itemList);
    ASSERT_TRUE(editor);
    typeName(editor, QStringLiteral("Maple"));
    ASSERT_NE(rowNamed(a.w.itemList, "Maple"), nullptr);
    dropInto(a.w.itemList, rowNamed(a.w.itemList, "Maple"), rowNamed(a.w.itemList, "Fav2"));
    EXPECT_EQ(rowNamed(a.w.itemList, "Maple")->parent(), rowNamed(a.w.itemList, "Fav2"));
    ASSERT_TRUE(withMenuOf(a.w, "Maple", [&](QMenu* m) { choose(m, "Rename"); }));
    editor = rowEditor(a.w.itemList);
    ASSERT_TRUE(editor);
    typeName(editor, QStringLiteral("Birch"));
    EXPECT_EQ(libtest::rows(l.favorites, "SELECT ID, CategoryID, Name FROM Item"), QStringList{"1|2|Birch"});
    EXPECT_TRUE(status(a.w).isEmpty()) << status(a.w).toStdString();
}
