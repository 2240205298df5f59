// The library's small dialogs, the save-item dialog and the category
// browser over a favourites collection in a temporary folder, answered
// through their buttons.
#include "foundation/messages/QelMessageBox.h"
#include "library/collection/Collection.h"
#include "library/tests/LibraryTestUtil.h"
#include "library/ui/dialogs/CategoryBrowserDialog.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "library/ui/dialogs/SmallDialogs.h"
#include "library/ui/list/DragList.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Surface.h"
#include "tests/common/Screenshot.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers the next modal dialogs in turn; records their captions and texts.
// Polling stops when the object goes away.
struct DialogAnswers
{
    // One entry per dialog met, caption and message joined by a bar. An empty list after a call
    // proves that it asked nothing.
    QStringList seen;
    QList<std::function<void(QDialog*)>> steps;
    // The timers are bound to this object, so destroying it cancels a pending poll whose lambda
    // still points at the struct.
    QObject context;
    // Must be called before the code that opens the dialog, because exec() blocks there. The zero
    // timer then fires inside the dialog's own event loop, and as long as no modal dialog is up
    // the poll re-arms itself.
    void next()
    {
        QTimer::singleShot(0, &context, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) {
                next();
                return;
            }
            // The texts are read before the step runs, since the step usually closes the dialog.
            QString text = d->windowTitle();
            if (auto* label = d->findChild<QLabel*>("m_text"))
                text += " | " + label->text();
            if (auto* label = d->findChild<QLabel*>("messageLabel"))
                text += " | " + label->text();
            seen << text;
            // With no step queued the dialog is rejected, so exec() returns instead of waiting for
            // a user.
            if (steps.isEmpty()) {
                d->reject();
                return;
            }
            // Taken off the queue before it runs, so the check after it sees the steps still to
            // come. Once the queue is empty polling ends, and a later dialog needs another call of
            // next().
            steps.takeFirst()(d);
            if (!steps.isEmpty())
                next();
        });
    }
    // Queues a press of the button with this object name; the lookup waits until the dialog is up.
    // The name is kept as a bare pointer, so it must outlive the queue; the tests pass string
    // literals. A hidden button fails the test, as a user could not press it either.
    void click(const char* button)
    {
        steps << [button](QDialog* d) {
            auto* b = d->findChild<QPushButton*>(button);
            ASSERT_NE(b, nullptr) << button;
            ASSERT_TRUE(b->isVisible()) << button;
            b->click();
        };
    }
};

// Makes a 2 x 2 pattern with heights 0, top, top, 0. The tests hand the new object to a collection
// or a save dialog, which takes it over, so they do not delete it.
Pattern* ramp(const QString& name, uint16_t top)
{
    const uint16_t h[4] = {0, top, top, 0};
    auto* p = new Pattern(name, 2, 2, h);
    p->setItemName(name, false);
    return p;
}

// A fresh favourites file that the dialogs find through a static override, so it must be
// constructed before the dialog under test. IDs follow the order of adding: root 0, Favorites 1,
// Leaves 2 (under Favorites), Borders 3. The tests use these numbers directly, so a category added
// here would shift the IDs they expect.
struct Favorites
{
    // Declared before path, whose initialiser asks it for a file name.
    QTemporaryDir dir;
    QString path = dir.filePath("favorites.mpn");
    Favorites()
    {
        SaveItemDialog::favoritesOverride() = path;
        CollectionRef c(Collection::open(path, true));
        c->addCategory(0, "Favorites");
        c->addCategory(1, "Leaves");
        c->addCategory(0, "Borders");
    }
    // The override outlives the object, so it is cleared here; otherwise the next test would be
    // sent to a folder that is gone.
    ~Favorites() { SaveItemDialog::favoritesOverride().clear(); }
    // Reads the file directly rather than through a dialog, as "item|category" rows in ID order.
    // That is the order of storing, so a replaced item shows up at the end.
    QStringList items() const
    {
        return libtest::rows(path, "SELECT Item.Name, Category.Name FROM Item JOIN Category ON Item.CategoryID = "
                                   "Category.ID ORDER BY Item.ID");
    }
};

} // namespace

// A button whose label is empty stays hidden. The result is 1 for m_ok, 2 for m_discard and 3 for
// m_cancel, and it starts at -1.
TEST(SmallDialogs, ConfirmButtonsAndResults)
{
    {
        ConfirmDialog d("q", "Yes", "", "", nullptr);
        d.show();
        EXPECT_TRUE(d.m_ok->isVisible());
        EXPECT_FALSE(d.m_discard->isVisible());
        EXPECT_FALSE(d.m_cancel->isVisible());
        EXPECT_EQ(d.result, -1);
    }
    const struct
    {
        const char* button;
        int result;
    } cases[] = {{"m_ok", 1}, {"m_discard", 2}, {"m_cancel", 3}};
    for (const auto& c : cases) {
        ConfirmDialog d("q", "Yes", "Maybe", "No", nullptr);
        DialogAnswers a;
        a.click(c.button);
        a.next();
        d.exec();
        EXPECT_EQ(d.result, c.result) << c.button;
    }
    // Closed without a button: the result stays -1.
    ConfirmDialog d("q", "Yes", "Maybe", "No", nullptr);
    DialogAnswers a;
    // No step is queued here, so the poll itself rejects the dialog.
    a.next();
    d.exec();
    EXPECT_EQ(d.result, -1);
}

TEST(SmallDialogs, ReplaceShowsNamesAsTextAndOffersReplaceAllForBatches)
{
    QPixmap pic(16, 16);
    pic.fill(Qt::blue);
    ReplaceDialog single("<b>Oak</b> & ash", "Leaves", false, pic, pic);
    single.show();
    EXPECT_FALSE(single.replaceAllBtn->isVisible());
    // The message is rich text with bold tags of its own, so markup in an item name has to be
    // escaped or it would be drawn as formatting.
    EXPECT_TRUE(single.messageLabel->text().contains("&lt;b&gt;Oak&lt;/b&gt; &amp; ash"));
    EXPECT_EQ(single.result, -1);
    ReplaceDialog batch("Oak", "Leaves", true, pic, pic);
    batch.show();
    EXPECT_TRUE(batch.replaceAllBtn->isVisible());
    batch.replaceAllBtn->click();
    // Replace All is reported as 2.
    EXPECT_EQ(batch.result, 2);
    screenshot::save(batch.grab().toImage(), "library-replace-dialog");
    GetNameDialog name("Category Name", true);
    EXPECT_EQ(name.windowTitle(), QStringLiteral("Category Name"));
    EXPECT_EQ(name.size(), QSize(250, 120));
    TextEntryDialog entry(nullptr, QRect(10, 20, 150, 24));
    QString text = "abc";
    entry.setText(text);
    // The text is selected from the start, so typing replaces it.
    EXPECT_EQ(entry.lineEdit1->selectedText(), QStringLiteral("abc"));
}

// Every block opens a new dialog on the same file, so each save is judged against what the blocks
// before it really stored.
TEST(SaveItemDialog, SavesIntoTheChosenCategoryAndAsksBeforeOverwriting)
{
    Favorites fav;
    {
        SaveItemDialog d;
        ASSERT_TRUE(d.isUsable()) << d.openError().toStdString();
        // The first child of the root is chosen at first.
        EXPECT_EQ(d.targetCategory(), 1);
        EXPECT_EQ(d.makeActiveCat("Leaves"), 2);
        d.setName("Oak leaf");
        d.resize(480, 300);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        screenshot::save(d.grab().toImage(), "library-save-item-dialog");
        // The name in the dialog's box wins over the item's own: "ignored" is stored as "Oak
        // leaf".
        ASSERT_TRUE(d.save(ramp("ignored", 100)));
    }
    EXPECT_EQ(fav.items(), QStringList({"Oak leaf|Leaves"}));
    // The same name in another category asks nothing.
    {
        SaveItemDialog d;
        d.setName("Oak leaf");
        DialogAnswers a;
        // Armed although no question is expected: one that did come up would be recorded and
        // rejected instead of blocking the test.
        a.next();
        ASSERT_TRUE(d.save(ramp("x", 200), "Borders"));
        EXPECT_TRUE(a.seen.isEmpty()) << a.seen.join('\n').toStdString();
    }
    // In the same category it asks, and only Replace replaces.
    {
        SaveItemDialog d;
        d.setName("Oak leaf");
        DialogAnswers a;
        a.click("m_cancel");
        a.next();
        // Declining the overwrite makes save() return false; the rows read after this block show
        // that the file did not change.
        EXPECT_FALSE(d.save(ramp("x", 300), "Leaves"));
        ASSERT_EQ(a.seen.size(), 1);
        EXPECT_TRUE(a.seen[0].startsWith("Confirm Overwrite Item | ")) << a.seen[0].toStdString();
        EXPECT_TRUE(a.seen[0].contains("overwrite Oak leaf ?"));
    }
    EXPECT_EQ(fav.items(), QStringList({"Oak leaf|Leaves", "Oak leaf|Borders"}));
    {
        SaveItemDialog d;
        d.setName("Oak leaf");
        DialogAnswers a;
        a.click("m_ok");
        a.next();
        EXPECT_TRUE(d.save(ramp("x", 300), "Leaves"));
    }
    // Replacing deletes the old row and inserts a new one with a higher ID. The Leaves item
    // therefore moves from before the Borders item to behind it.
    EXPECT_EQ(fav.items(), QStringList({"Oak leaf|Borders", "Oak leaf|Leaves"}));
    // A category's items show with their thumbnails; a click names the item.
    SaveItemDialog d;
    d.makeActiveCat("Leaves");
    ASSERT_EQ(d.item_view->count(), 1);
    QListWidgetItem* icon = d.item_view->item(0);
    EXPECT_EQ(icon->text(), QStringLiteral("Oak leaf"));
    EXPECT_FALSE(icon->icon().isNull());
    d.resize(480, 300);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Item views take mouse events on their viewport, and visualItemRect() is in viewport
    // coordinates, so the click goes there and not to the view.
    QTest::mouseClick(d.item_view->viewport(), Qt::LeftButton, {}, d.item_view->visualItemRect(icon).center());
    EXPECT_EQ(d.file_textbox->text(), QStringLiteral("Oak leaf"));
    screenshot::save(d.grab().toImage(), "library-save-item-dialog-items");
}

TEST(SaveItemDialog, AnOverwriteThatCannotStoreKeepsTheOldItemAndSaysWhy)
{
    Favorites fav;
    {
        SaveItemDialog d;
        d.setName("Oak leaf");
        ASSERT_TRUE(d.save(ramp("x", 100), "Leaves"));
    }
    // The snapshot holds ID and Header as well as the name, so an item that was deleted and put
    // back as a new row would not pass for the old one.
    const QStringList before = libtest::rows(fav.path, "SELECT ID, Name, Header FROM Item");
    // Another program refuses the new row once the old one is deleted.
    ASSERT_EQ(libtest::shell(fav.path, "CREATE TRIGGER refuse BEFORE INSERT ON Item "
                                       "BEGIN SELECT RAISE(ABORT, 'disk quota reached'); END;"),
              QString());
    // Both ways of saving are tried, as they ask through different dialogs: save() through a
    // confirmation with m_ok, multiItemSave() through the replace dialog with replaceBtn.
    for (bool batch : {false, true}) {
        SaveItemDialog d;
        d.setName("Oak leaf");
        DialogAnswers a;
        a.click(batch ? "replaceBtn" : "m_ok");
        a.next();
        if (batch) {
            Pattern* p = ramp("Oak leaf", 300);
            p->name = "Oak leaf";
            EXPECT_FALSE(d.multiItemSave({p}, "Leaves"));
        } else {
            EXPECT_FALSE(d.save(ramp("x", 300), "Leaves"));
        }
        EXPECT_EQ(a.seen.size(), 1);
        // The error has to give both the file and the cause reported by the database.
        EXPECT_TRUE(d.saveError().contains("favorites.mpn") && d.saveError().contains("disk quota reached"))
            << d.saveError().toStdString();
        EXPECT_EQ(libtest::rows(fav.path, "SELECT ID, Name, Header FROM Item"), before) << "batch " << batch;
    }
}

TEST(SaveItemDialog, BatchesReplaceAllAndStopAtASurface)
{
    Favorites fav;
    {
        SaveItemDialog d;
        ASSERT_TRUE(d.multiItemSave({ramp("a", 1), ramp("b", 2), ramp("c", 3)}, "Leaves"));
    }
    EXPECT_EQ(fav.items().size(), 3);
    // Replace All answers every later clash of the batch.
    {
        SaveItemDialog d;
        DialogAnswers a;
        a.click("replaceAllBtn");
        a.next();
        ASSERT_TRUE(d.multiItemSave({ramp("a", 4), ramp("b", 5), ramp("d", 6)}, "Leaves"));
        // Two names clash, a and b, but one dialog is seen: the answer given for a also covers b.
        // The item d is new and raises no question.
        ASSERT_EQ(a.seen.size(), 1);
        EXPECT_TRUE(a.seen[0].contains("<b>a</b> in category <b>Leaves</b>")) << a.seen[0].toStdString();
    }
    // c keeps its row and so comes first; a and b were deleted and added again behind it, and d
    // follows.
    EXPECT_EQ(fav.items(), QStringList({"c|Leaves", "a|Leaves", "b|Leaves", "d|Leaves"}));
    // A batch of one never offers Replace All.
    {
        SaveItemDialog d;
        DialogAnswers a;
        // Written out by hand because click() insists on a visible button, while here
        // replaceAllBtn has to be hidden.
        a.steps << [](QDialog* dlg) {
            EXPECT_FALSE(dlg->findChild<QPushButton*>("replaceAllBtn")->isVisible());
            dlg->findChild<QPushButton*>("cancelBtn")->click();
        };
        a.next();
        EXPECT_FALSE(d.multiItemSave({ramp("a", 9)}, "Leaves"));
    }
    // A surface stops the batch; what came before stays saved.
    {
        SaveItemDialog d;
        EXPECT_FALSE(d.multiItemSave({ramp("e", 1), new Surface(Surface::Material), ramp("f", 1)}, "Borders"));
    }
    // Skips the four Leaves rows from the blocks above. The item e, ahead of the surface, is
    // stored; f, behind it, is not.
    EXPECT_EQ(fav.items().mid(4), QStringList({"e|Borders"}));
}

namespace {

// A pattern that counts how many of its kind are alive.
struct Counted : Pattern
{
    // Returned by reference so that the test can set the count back between cases.
    static int& alive()
    {
        static int n = 0;
        return n;
    }
    // The heights sit in a temporary array that lives only while the base constructor runs.
    explicit Counted(const QString& name) : Pattern(name, 2, 2, std::array<uint16_t, 4>{0, 9, 9, 0}.data())
    {
        setItemName(name, false);
        ++alive();
    }
    // The base destructor is virtual, so a delete through a base pointer is counted too.
    ~Counted() override { --alive(); }
};

} // namespace

// A batch hands every item over: stored ones to the collection, the rest to
// the dialog to free, however the batch ends (a store refused at the first
// or a middle item, an overwrite declined, no collection at all).
TEST(SaveItemDialog, ABatchThatStopsFreesEveryItemItDidNotStore)
{
    // Another program's rule on the file: no new row, or none but "a".
    const char* refuseAll = "CREATE TRIGGER refuse BEFORE INSERT ON Item "
                            "BEGIN SELECT RAISE(ABORT, 'disk quota reached'); END;";
    // The WHEN clause lets the replacement for "a" through, so the batch a, q, r gets past its
    // first item and is refused at q; r is never stored.
    const char* refuseButA = "CREATE TRIGGER refuse BEFORE INSERT ON Item WHEN NEW.Name <> 'a' "
                             "BEGIN SELECT RAISE(ABORT, 'disk quota reached'); END;";
    // Each case stops the batch at another point. Whichever it is, the file ends with the one row
    // "a|Leaves", except where the file itself is spoilt.
    const struct
    {
        const char* what;
        QStringList names; // "a" is stored already: it asks to be replaced
        const char* rule;
        const char* answer; // to the overwrite question
        bool noCollection;
    } cases[] = {
        {"refused at the first of three", {"p", "q", "r"}, refuseAll, "replaceBtn", false},
        {"refused at the second of three", {"a", "q", "r"}, refuseButA, "replaceBtn", false},
        {"overwrite declined at the first of two", {"a", "q"}, nullptr, "cancelBtn", false},
        {"no collection, two items", {"p", "q"}, nullptr, "replaceBtn", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Favorites fav;
        {
            // Stored before the rule goes onto the file, because refuseAll would turn this item
            // away as well. It is a plain pattern, so it does not enter the count.
            SaveItemDialog d;
            d.setName("a");
            ASSERT_TRUE(d.save(ramp("a", 1), "Leaves"));
        }
        if (c.rule)
            ASSERT_EQ(libtest::shell(fav.path, c.rule), QString());
        // Overwrites the file after the save above, so the next dialog finds no collection in it
        // and has nowhere to store the items.
        if (c.noCollection)
            libtest::writeFile(fav.dir.path(), "favorites.mpn", "not a collection");
        QList<CollectionItem*> items;
        for (const QString& n : c.names)
            items << new Counted(n);
        {
            SaveItemDialog d;
            DialogAnswers a;
            // Where no name clashes, as with p, q, r, no question comes and this click stays
            // unused; polling then ends with the block.
            a.click(c.answer);
            a.next();
            EXPECT_FALSE(d.multiItemSave(items, "Leaves"));
        }
        // Checked once the dialog is gone, so what it frees on closing has been counted.
        EXPECT_EQ(Counted::alive(), 0) << "items left unfreed";
        // Keeps a failure in one case from showing up again in the next.
        Counted::alive() = 0;
        // The spoilt file is no database any more and cannot be queried.
        if (!c.noCollection)
            EXPECT_EQ(fav.items(), QStringList{"a|Leaves"});
    }
}

TEST(SaveItemDialog, CategoriesAreMadeAndTheRootCannotBeDeleted)
{
    Favorites fav;
    SaveItemDialog d;
    d.makeActiveCat("Favorites");
    // Unshown: a child category by name, once.
    d.addNewChildCat("Vines");
    d.addNewChildCat("Vines");
    // One row with parent 1: the second call added nothing, and the category went under the active
    // one, Favorites.
    EXPECT_EQ(libtest::rows(fav.path, "SELECT Name, Parent FROM Category WHERE Name='Vines'"), QStringList({"Vines|1"}));
    // Asked: a name in use is refused with "Category Exists!", then Cancel.
    DialogAnswers a;
    a.steps << [](QDialog* dlg) {
        dlg->findChild<QLineEdit*>("name_textbox")->setText("Borders");
        dlg->accept();
    };
    a.next();
    int warned = 0;
    // Stands in for the message service, so the warning is counted and answered at once instead of
    // opening a box that nobody closes.
    struct Recorder : MessageService
    {
        // A local class cannot use the local variables of the test, so the counter comes in by
        // pointer.
        int* count;
        int show(Kind, QWidget*, const QString& caption, const QString&, const QString&, const QString&,
                 const QString&, int, int) override
        {
            EXPECT_EQ(caption, QStringLiteral("Category Exists!"));
            ++*count;
            return 1;
        }
    } recorder;
    recorder.count = &warned;
    MessageService* old = MessageService::instance();
    MessageService::install(&recorder);
    // A refused name comes back as an empty string.
    EXPECT_TRUE(d.addNewCategory("Leaves").isEmpty());
    EXPECT_EQ(warned, 1);
    // The old service goes back before the recorder leaves scope; otherwise later messages would
    // reach a dead object.
    MessageService::install(old);
    DialogAnswers b;
    // Accepts without typing, so the name passed to addNewCategory() must already be in the box.
    b.steps << [](QDialog* dlg) { dlg->accept(); };
    b.next();
    EXPECT_EQ(d.addNewCategory("Acorns"), QStringLiteral("Acorns"));
    auto* current = dynamic_cast<ListItem*>(d.cat_view->currentItem());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), QStringLiteral("Acorns"));
    // Parent 1 shows that neither adding Vines nor the refused name had moved the active category
    // away from Favorites.
    EXPECT_EQ(libtest::rows(fav.path, "SELECT Parent FROM Category WHERE Name='Acorns'"), QStringList({"1"}));

    // The root's menu has no Delete.
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ListItem* root = d.cat_view->findItem({0, 0});
    ASSERT_NE(root, nullptr);
    // Invoked by name through the meta-object. The call returns with the menu still open, so its
    // entries can be read before it is closed.
    QMetaObject::invokeMethod(&d, "catContextMenu", Q_ARG(QPoint, d.cat_view->visualItemRect(root).center()));
    auto* menu = d.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* act : menu->actions())
        entries << act->text();
    menu->close();
    EXPECT_EQ(entries, QStringList({"New", "Rename"}));
}

TEST(SaveItemDialog, DeletingACategoryTakesItsBranchAndSurvivesACycle)
{
    Favorites fav;
    {
        CollectionRef c(Collection::open(fav.path, false));
        // A file whose Parent links form a cycle: 4 under 5 under 4.
        c->addCategory(2, "A");
        // A got ID 4 and B gets 5.
        c->addCategory(4, "B");
        // From here on A hangs under B and no longer under Leaves, so no path leads from the root
        // to either of them.
        c->setCatParent(4, 5);
        c->addItem(ramp("in B", 1), 5);
    }
    SaveItemDialog d;
    DialogAnswers a;
    a.click("m_ok");
    a.next();
    QMetaObject::invokeMethod(&d, "delCategoryPrompt", Q_ARG(int, 2));
    // Leaves has no child left, since A moved away, so only ID 2 is gone.
    EXPECT_EQ(libtest::rows(fav.path, "SELECT ID FROM Category ORDER BY ID"), QStringList({"0", "1", "3", "4", "5"}));
    // The first answer emptied the queue and ended the polling, so both calls are needed again.
    a.click("m_ok");
    a.next();
    QMetaObject::invokeMethod(&d, "delCategoryPrompt", Q_ARG(int, 4));
    // Deleting 4 takes its child 5 along, with the item stored there. The parent links run 4, 5, 4
    // and so on, so a walk that did not notice a repeat would never end.
    EXPECT_EQ(libtest::rows(fav.path, "SELECT ID FROM Category ORDER BY ID"), QStringList({"0", "1", "3"}));
    EXPECT_TRUE(fav.items().isEmpty());
}

TEST(CategoryBrowserDialog, OpensOnTheRootsFirstChildAndHandsBackItsPath)
{
    Favorites fav;
    {
        CollectionRef c(Collection::open(fav.path, false));
        c->addItem(ramp("A very long leaf name", 9000), 2);
        c->addItem(ramp("Beech", 5000), 2);
    }
    CategoryBrowserDialog d(nullptr, nullptr, true);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Select Category"));
    EXPECT_EQ(d.currentCategory(), 1);
    EXPECT_EQ(d.getCat(), QStringLiteral("Favorites"));
    EXPECT_EQ(d.getCatPath(), QStringLiteral("My Favorites/Favorites"));
    EXPECT_EQ(d.itemView->count(), 0);

    d.setCat("Leaves");
    EXPECT_EQ(d.currentCategory(), 2);
    EXPECT_EQ(d.getCatPath(), QStringLiteral("My Favorites/Favorites/Leaves"));
    ASSERT_EQ(d.itemView->count(), 2);
    // "A very long leaf name" is shown as its first ten characters, spaces included.
    EXPECT_EQ(d.itemView->item(0)->text(), QStringLiteral("A very lon")) << "labels cut to 10 characters";
    EXPECT_FALSE(d.itemView->item(0)->icon().isNull());
    EXPECT_EQ(d.itemView->item(1)->text(), QStringLiteral("Beech"));
    // A name no row has: the current category is 0, nothing else changes.
    d.setCat("leaves");
    // The lookup is case-sensitive: "leaves" does not find "Leaves". The 0 returned here is also
    // the ID of the root.
    EXPECT_EQ(d.currentCategory(), 0);
    EXPECT_EQ(d.getCat(), QStringLiteral("Leaves"));
    EXPECT_EQ(d.getCatPath(), QStringLiteral("My Favorites/Favorites/Leaves"));
    // The path box may be edited; what it shows is the answer.
    d.setName("My Favorites/Elsewhere");
    // The path is handed back as typed, without a check against the tree: no category here is
    // called "Elsewhere".
    EXPECT_EQ(d.getCatPath(), QStringLiteral("My Favorites/Elsewhere"));
    d.setCat("Leaves");
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    screenshot::save(d.grab().toImage(), "library-category-browser");
    QTest::mouseClick(d.buttonOk, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(CategoryBrowserDialog, MenuNewRenameAndDeleteWriteAtOnce)
{
    Favorites fav;
    {
        CollectionRef c(Collection::open(fav.path, false));
        c->addCategory(2, "Oak"); // 4 under Leaves
        c->addItem(ramp("in Oak", 100), 4);
        c->addItem(ramp("in Leaves", 100), 2);
    }
    CategoryBrowserDialog d(nullptr, nullptr, true);
    d.resize(480, 320);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Opens the context menu at the centre of the row with this ID and returns its entries. The
    // position comes from the laid-out view, so the dialog has to be shown first.
    const auto menuOf = [&d](const ListId& id) {
        ListItem* row = d.catView->findItem(id);
        EXPECT_NE(row, nullptr);
        d.catContextMenu(d.catView->visualItemRect(row).center());
        QStringList entries;
        for (QAction* act : d.contextMenu()->actions())
            entries << act->text();
        d.contextMenu()->close();
        return entries;
    };
    EXPECT_EQ(menuOf({0, 0}), QStringList({"New", "Rename"})) << "the root cannot be deleted";
    EXPECT_EQ(menuOf({2, 0}), QStringList({"New", "Delete", "Rename"}));

    // "New" under the current row, then Cancel: the category stays.
    d.setCat("Oak");
    DialogAnswers a;
    a.steps << [](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Category Name"));
        dlg->findChild<QLineEdit*>("name_textbox")->setText("Acorns");
        dlg->accept();
    };
    a.next();
    // Without a name the method asks for one and puts the category under the current row, here Oak
    // with ID 4.
    d.addNewCategory();
    EXPECT_EQ(d.getCat(), QStringLiteral("Acorns"));
    EXPECT_EQ(d.getCatPath(), QStringLiteral("My Favorites/Favorites/Leaves/Oak/Acorns"));
    // Cancel hides the dialog but does not destroy it, so the steps below go on with the same
    // object.
    QTest::mouseClick(d.buttonCancel, Qt::LeftButton);
    EXPECT_EQ(libtest::rows(fav.path, "SELECT Parent FROM Category WHERE Name='Acorns'"), QStringList({"4"}));

    // Renamed in place: written, and the row selected under its new name.
    ListItem* oak = d.catView->findItem({4, 0});
    ASSERT_NE(oak, nullptr);
    oak->setText(0, "Red Oak");
    // Delivers the queued calls before the checks; without this the handling of the edit could
    // still be waiting in the event queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(libtest::rows(fav.path, "SELECT Name FROM Category WHERE ID=4"), QStringList({"Red Oak"}));
    EXPECT_EQ(d.getCat(), QStringLiteral("Red Oak"));

    // Deleting Leaves takes Oak, Acorns and their items; Favorites is selected.
    DialogAnswers b;
    b.steps << [](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Confirm Delete Category"));
        dlg->findChild<QPushButton*>("m_ok")->click();
    };
    b.next();
    d.delCategoryPrompt(2);
    // The deleted branch is Leaves, Red Oak, Acorns, three levels deep, so the root, Favorites and
    // Borders remain.
    EXPECT_EQ(libtest::rows(fav.path, "SELECT Name FROM Category ORDER BY ID"),
              QStringList({"My Favorites", "Favorites", "Borders"}));
    EXPECT_TRUE(fav.items().isEmpty());
    // Favorites is both the parent of Leaves and the root's first child, so this check does not
    // tell which of the two the dialog goes back to.
    EXPECT_EQ(d.getCat(), QStringLiteral("Favorites"));
    EXPECT_EQ(d.getCatPath(), QStringLiteral("My Favorites/Favorites"));
    screenshot::save(d.grab().toImage(), "library-category-browser-after-delete");
}

TEST(CategoryBrowserDialog, WithoutFavouritesTheListsStayEmpty)
{
    QTemporaryDir dir;
    // Points the dialogs at a file that was never made. No Favorites object is used here, so the
    // test has to clear the override itself at the end.
    SaveItemDialog::favoritesOverride() = dir.filePath("favorites.mpn");
    {
        CategoryBrowserDialog d(nullptr, nullptr, true);
        EXPECT_EQ(d.catView->topLevelItemCount(), 0);
        EXPECT_TRUE(d.getCatPath().isEmpty());
        EXPECT_TRUE(d.getCat().isEmpty());
        d.addNewCategory(); // no collection: asks nothing
        EXPECT_TRUE(d.addNewCategory("x").isEmpty());
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(d.buttonCancel, Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    SaveItemDialog::favoritesOverride().clear();
    EXPECT_FALSE(QFile::exists(dir.filePath("favorites.mpn"))) << "opened without create";
}
