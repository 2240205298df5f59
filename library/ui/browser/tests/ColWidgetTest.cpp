// The library browser over a small library made in a temporary folder: an
// installed collection with categories, a loose pattern file, the user's
// favourites. What it lists, filters and finds, and what renames, deletes
// and drops write into the collection files.
#include "library/collection/Collection.h"
#include "library/ui/browser/tests/LibraryFixture.h"
#include "library/tests/LibraryTestUtil.h"
#include "library/ui/browser/ColWidget.h"
#include "library/ui/browser/LibraryHost.h"
#include "library/ui/dialogs/SmallDialogs.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Surface.h"
#include "tests/common/Screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace libui;

// The tree as indented lines "name" (category rows marked with "/").
QString dump(QTreeWidget* list)
{
    // Children are indented by two spaces for each level, so a writable category inside another
    // reads "  Fav2/ (w)". Rows that are not a ColWidgetItem get their name alone. The lines are
    // joined without a newline at the end, which the expected texts rely on.
    QStringList out;
    // A std::function, since the lambda has to call itself for the children; it captures itself by
    // reference and so must not outlive this call.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* r, int depth) {
        auto* row = dynamic_cast<ColWidgetItem*>(r);
        out << QString(depth * 2, ' ') + r->text(0) + (row && row->isCategory() ? "/" : "") +
                   (row && !row->readOnly ? " (w)" : "");
        for (int i = 0; i < r->childCount(); ++i)
            walk(r->child(i), depth + 1);
    };
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        walk(list->topLevelItem(i), 0);
    return out.join('\n');
}

QStringList names(const QString& path, const QString& sql)
{
    return libtest::rows(path, sql);
}

// Answers the next modal dialog by clicking a button of that name.
void answer(const char* button)
{
    // Call this before the code that opens the dialog: that code blocks in the dialog's own event
    // loop, and the timer fires there. While no modal dialog is up the call queues itself again,
    // so each use must be followed by a dialog. A dialog without the button is rejected, which
    // ends its loop instead of hanging the test.
    QTimer::singleShot(0, [button] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) {
            answer(button);
            return;
        }
        if (auto* b = d->findChild<QPushButton*>(button))
            b->click();
        else
            d->reject();
    });
}

} // namespace

TEST(ColWidget, RescanListsInstalledAndUserCollectionsAsOneTree)
{
    Library l;
    // Without the file the rescan has to create the favourites itself, which the category query
    // below checks.
    QFile::remove(l.favorites);
    ColWidget w;
    w.rescan();
    // The favourites are made with their category; "Favorites" sorts
    // first, categories before items; installed categories left empty
    // (Stones, which only holds the empty Pebbles) are pruned.
    EXPECT_EQ(dump(w.itemList).toStdString(),
              QString("Favorites/ (w)\n"
                      "Birds/\n"
                      "  Eagle\n"
                      "  Owl bird\n"
                      "Empty/\n"
                      "  Unknown\n"
                      "Loose\n"
                      "Rose\n"
                      "Sun\n"
                      "Unknown")
                  .toStdString());
    EXPECT_EQ(names(l.favorites, "SELECT ID, Parent, Name FROM Category ORDER BY ID"),
              QStringList({"0|0|My Favorites", "1|0|Favorites"}));
    EXPECT_TRUE(QFileInfo::exists(l.materials));
    EXPECT_FALSE(w.locationCombo->isVisibleTo(&w));
    EXPECT_TRUE(w.isScanned());
    // The favourites page is not among the tabs: favourites are listed in the one tree of the
    // browse page.
    EXPECT_EQ(w.tabWidget->count(), 2);
    EXPECT_EQ(w.tabWidget->tabText(0), "Browse");
    EXPECT_EQ(w.tabWidget->tabText(1), "Search");
}

TEST(ColWidget, RowIdsNameTheirSource)
{
    Library l;
    ColWidget w;
    w.rescan();
    ColWidgetItem* birds = rowNamed(w.itemList, "Birds");
    ColWidgetItem* eagle = rowNamed(w.itemList, "Eagle");
    ColWidgetItem* loose = rowNamed(w.itemList, "Loose");
    ASSERT_TRUE(birds && eagle && loose);
    const int u = w.findUrl(QUrl::fromLocalFile(l.data + "/lib.mpn"), false);
    ASSERT_GE(u, 0);
    // A category's ID is the index of its collection and the category's number. An item's ID
    // negates the index and takes one off, so that items and categories never share an ID even at
    // index 0. With u = 2, Birds is {2, 1} and Eagle is {-3, 1}.
    EXPECT_EQ(birds->id, (ListId{u, 1}));
    EXPECT_EQ(birds->parentId, (ListId{u, 0}));
    EXPECT_EQ(eagle->id, (ListId{-u - 1, 1}));
    EXPECT_EQ(eagle->parentId, (ListId{u, 1}));
    // A loose file holds a single item and has no number within a collection, so its second part
    // is 0.
    const int lu = w.findUrl(QUrl::fromLocalFile(l.data + "/Loose.ptn"), false);
    EXPECT_EQ(loose->id, (ListId{-lu - 1, 0}));
    // urlID undoes the negation: from -lu - 1 it gives back lu.
    EXPECT_EQ(loose->urlID(), lu);
    EXPECT_TRUE(eagle->readOnly);
    EXPECT_FALSE(rowNamed(w.itemList, "Leaf")->readOnly);
    EXPECT_TRUE(rowNamed(w.itemList, "Rose")->readOnly) << "other collections of the library folder are read only";
    EXPECT_NE(eagle->pixmap(0), nullptr) << "rows show the thumbnail";
}

TEST(ColWidget, TypeFilterAndTheFavourites)
{
    Library l;
    ColWidget w;
    // The type is set before the rescan because the filter acts while the rows are being listed.
    w.setType("Pattern");
    w.rescan();
    EXPECT_EQ(rowNamed(w.itemList, "Unknown"), nullptr);
    EXPECT_EQ(rowNamed(w.itemList, "Empty"), nullptr) << "a category whose items were all filtered out goes";
    EXPECT_NE(rowNamed(w.itemList, "Leaf"), nullptr);
    ColWidget textures;
    textures.setType("Texture");
    textures.rescan();
    // findUrl gives -1 for a collection it does not know: with this type the favourites are not
    // even registered, rather than listed and then emptied.
    EXPECT_EQ(textures.findUrl(QUrl::fromLocalFile(l.favorites), false), -1) << "favourites hold patterns only";
    EXPECT_EQ(rowNamed(textures.itemList, "Favorites"), nullptr);
    EXPECT_NE(rowNamed(textures.itemList, "Unknown"), nullptr);
    EXPECT_EQ(rowNamed(textures.itemList, "Eagle"), nullptr);
}

TEST(ColWidget, MaterialsAreSeededByteForByte)
{
    Library l;
    {
        // The block lets go of the seed collection before it is copied, so that the copy holds all
        // that was written to it.
        CollectionRef m(Collection::open(l.dir.filePath("seed.mpn"), true));
        m->addItem(new Surface(5), 0);
    }
    QFile::copy(l.dir.filePath("seed.mpn"), l.data + "/materials.src");
    ColWidget w;
    w.rescan();
    QFile a(l.data + "/materials.src"), b(l.materials);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

TEST(ColWidget, SearchTermsMatchEveryWordAnywhere)
{
    struct Case
    {
        const char* terms;
        const char* name;
        bool match;
    };
    // The words may stand in either order, in other case and within a longer word: "ird  ow" is
    // split at its double space into "ird" and "ow", both found in "Owl bird". In "owl cat" one
    // missing word is enough to fail. Blank terms match nothing, not everything.
    const Case cases[] = {
        {"owl BIRD", "Owl bird", true}, {"bird owl", "Owl bird", true}, {"ird  ow", "Owl bird", true},
        {"owl cat", "Owl bird", false}, {"", "Owl bird", false},        {"   ", "Owl bird", false},
    };
    for (const Case& c : cases) {
        SearchTerms t;
        // init says whether any word is left after trimming, which is how a blank search is told
        // from a real one.
        EXPECT_EQ(t.init(c.terms), QString(c.terms).trimmed().size() > 0) << c.terms;
        EXPECT_EQ(t.match(c.name), c.match) << c.terms;
    }
}

TEST(ColWidget, SearchListsMatchesFlatWithTheirCollection)
{
    Library l;
    {
        CollectionRef f(Collection::open(l.favorites, false));
        f->addItem(ramp("Leaf of owl", 700), 1);
    }
    ColWidget w;
    w.rescan();
    w.termsEdit->setText("OWL");
    w.locationCombo->setCurrentIndex(0);
    // The search runs to its end within the click, so the results, the button's text and
    // isSearching can be checked straight away.
    w.searchButton->click();
    EXPECT_EQ(dump(w.matchList), "Leaf of owl (w)\nOwl bird");
    // Column 1 names the collection of a match, since the flat list has no category rows to show
    // where it came from.
    EXPECT_EQ(rowNamed(w.matchList, "Owl bird")->text(1), "Library");
    EXPECT_EQ(rowNamed(w.matchList, "Leaf of owl")->text(1), "Favorites");
    EXPECT_EQ(w.searchButton->text(), "Search");
    EXPECT_FALSE(w.isSearching());
    w.termsEdit->setText("  ");
    w.searchButton->click();
    // The two rows are those of the search before: a blank one must not clear them.
    EXPECT_EQ(w.matchList->topLevelItemCount(), 2) << "an all-blank search does nothing";
}

TEST(ColWidget, StopEndsASearchAndKeepsWhatWasFound)
{
    Library l;
    ColWidget w;
    w.rescan();
    w.show();
    w.termsEdit->setText("e"); // Leaf in the favourites, more in the library
    // Stop as soon as the scan processes events (after the first item).
    bool pressed = false;
    // The timer is due at once but can only fire when events are processed, and that first happens
    // inside the search started below. The same button serves for both: clicked during a search it
    // stops it.
    QTimer::singleShot(0, &w, [&] {
        pressed = true;
        EXPECT_EQ(w.searchButton->text(), "Stop");
        EXPECT_FALSE(w.itemList->isEnabled()) << "the tree cannot change under the scan";
        w.searchButton->click();
    });
    w.searchButton->click();
    // If this fails the search never let events through, and the checks inside the timer did not
    // run at all.
    ASSERT_TRUE(pressed);
    // Eagle and other library names hold an "e" too; they are missing because the scan ended
    // before it got to them.
    EXPECT_EQ(dump(w.matchList), "Leaf (w)") << "the favourites were being scanned when Stop came";
    EXPECT_EQ(w.searchButton->text(), "Search");
    EXPECT_TRUE(w.itemList->isEnabled());
}

TEST(ColWidget, DropValidatorAcceptsWritableCategoriesOnly)
{
    Library l;
    ColWidget w;
    w.rescan();
    // Made without an owner, as the answers here depend on the target row alone.
    ColWidget::MyDragValidator v(nullptr);
    struct Case
    {
        const char* parent;
        bool ok;
    };
    // A target must be both writable and a category: Leaf is writable but an item, Birds is a
    // category but read only. A null parent stands for the top level, which takes nothing.
    const Case cases[] = {{"Favorites", true}, {"Fav2", true}, {"Birds", false}, {"Leaf", false}, {nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(v.validate(nullptr, c.parent ? rowNamed(w.itemList, c.parent) : nullptr, nullptr), c.ok)
            << (c.parent ? c.parent : "top level");
}

TEST(ColWidget, DroppingALibraryItemCopiesItIntoTheFavourites)
{
    Library l;
    ColWidget w;
    w.rescan();
    ListItemVector rows{rowNamed(w.itemList, "Eagle")};
    // Calls the list's drop directly, with no mouse events, so the target is exact. The dragged
    // row belongs to a read-only collection, which turns the move into a copy.
    w.itemList->drop(&rows, rowNamed(w.itemList, "Fav2"), nullptr);
    // The copy takes the next free ID, 2, and its category is that of the target Fav2, also 2.
    EXPECT_EQ(names(l.favorites, "SELECT ID, CategoryID, Name FROM Item ORDER BY ID"),
              QStringList({"1|1|Leaf", "2|2|Eagle"}));
    EXPECT_NE(rowNamed(w.itemList, "Eagle"), nullptr);
    EXPECT_EQ(names(l.data + "/lib.mpn", "SELECT Name FROM Item WHERE Name='Eagle'"), QStringList({"Eagle"}))
        << "copied, never moved";
    EXPECT_EQ(dump(w.itemList).section('\n', 0, 3), "Favorites/ (w)\n  Fav2/ (w)\n    Eagle (w)\n  Leaf (w)");
    // The copy's detail came along.
    CollectionRef f(Collection::open(l.favorites, false));
    // Reads the copy from the file and not from the tree, to see that the heights were stored as
    // well. They have to be loaded before data is looked at; 4 is the width Eagle has in its own
    // collection.
    auto* copy = dynamic_cast<Pattern*>(f->item(2));
    ASSERT_TRUE(copy && copy->itemLoadDetail());
    EXPECT_EQ(copy->data->w, 4);
}

TEST(ColWidget, DragsWithinTheFavouritesMoveRowsAndWriteTheirCategory)
{
    Library l;
    ColWidget w;
    w.rescan();
    ListItemVector rows{rowNamed(w.itemList, "Leaf")};
    w.itemList->drop(&rows, rowNamed(w.itemList, "Fav2"), nullptr);
    // Within one collection the same drop is a move: Leaf keeps its ID 1 and only its category
    // changes.
    EXPECT_EQ(names(l.favorites, "SELECT CategoryID FROM Item WHERE ID=1"), QStringList({"2"}));
    EXPECT_EQ(rowNamed(w.itemList, "Leaf")->parent(), rowNamed(w.itemList, "Fav2"));
    // A category row moves its category.
    {
        CollectionRef f(Collection::open(l.favorites, false));
        // Becomes category 3, after Favorites and Fav2; that is the parent expected once Fav2 has
        // been dropped on it.
        f->addCategory(0, "Top2");
    }
    // Top2 was written behind the browser's back and has no row until this. Rows are looked up
    // again afterwards, as pointers from before the rescan may no longer hold.
    w.rescan();
    ListItemVector cats{rowNamed(w.itemList, "Fav2")};
    w.itemList->drop(&cats, rowNamed(w.itemList, "Top2"), nullptr);
    EXPECT_EQ(names(l.favorites, "SELECT Parent FROM Category WHERE Name='Fav2'"), QStringList({"3"}));
    // Read-only rows stay where they are.
    ListItemVector owl{rowNamed(w.itemList, "Owl bird")};
    // Noted before the drop, so that the comparison is with the place the row really had.
    QTreeWidgetItem* before = owl[0]->parent();
    w.itemList->drop(&owl, rowNamed(w.itemList, "Empty"), nullptr);
    EXPECT_EQ(owl[0]->parent(), before);
}

TEST(ColWidget, RenameWritesWritableRowsOnly)
{
    Library l;
    ColWidget w;
    w.rescan();
    QSignalSpy renamed(&w, &ColWidget::itemRenamed);
    ColWidgetItem* leaf = rowNamed(w.itemList, "Leaf");
    // Changing the text is enough: the list notices it and writes the name to the file, with no
    // further call. The signal is counted before the category is renamed, so the 1 belongs to this
    // item.
    leaf->setText(0, "Maple"); // as the in-place editor does
    EXPECT_EQ(names(l.favorites, "SELECT Name FROM Item WHERE ID=1"), QStringList({"Maple"}));
    EXPECT_EQ(renamed.count(), 1);
    rowNamed(w.itemList, "Fav2")->setText(0, "Trees");
    EXPECT_EQ(names(l.favorites, "SELECT Name FROM Category WHERE ID=2"), QStringList({"Trees"}));
    // An installed row keeps its name (it is not editable; a stray edit is
    // put back).
    ColWidgetItem* eagle = rowNamed(w.itemList, "Eagle");
    EXPECT_FALSE(eagle->flags() & Qt::ItemIsEditable);
    // Calls the handler directly, since a read-only row opens no editor that could lead there.
    w.ItemRenamed(eagle, 0, "Hawk");
    EXPECT_EQ(eagle->text(0), "Eagle");
    EXPECT_EQ(names(l.data + "/lib.mpn", "SELECT Name FROM Item WHERE ID=1"), QStringList({"Eagle"}));
}

TEST(ColWidget, ContextMenuOffersWhatTheRowAllows)
{
    Library l;
    Host host;
    ColWidget w;
    w.rescan();
    struct Case
    {
        const char* row;
        bool modeller;
        QStringList entries;
    };
    // Rows of read-only sources get no entries at all, whatever their kind. Favorites differs from
    // Fav2 only in lacking Delete, so the main category cannot be removed from its menu. The two
    // Leaf cases differ in whether the modeller is known, which adds one entry.
    const QList<Case> cases = {
        {"Eagle", false, {}},
        {"Birds", false, {}},
        {"Loose", false, {}},
        {"Favorites", false, {"New", "Rename", "Import"}},
        {"Fav2", false, {"New", "Delete", "Rename", "Import"}},
        {"Leaf", false, {"Delete", "Rename", "Export", "Open in Pattern Editor", "Export OBJ"}},
        {"Leaf", true, {"Delete", "Rename", "Export", "Open in Pattern Editor", "Open in Pattern Embossa", "Export OBJ"}},
    };
    for (const Case& c : cases) {
        host.modeller = c.modeller;
        QMenu menu;
        w.fillMenu(&menu, rowNamed(w.itemList, c.row));
        QStringList texts;
        for (QAction* a : menu.actions())
            texts << a->text();
        EXPECT_EQ(texts, c.entries) << c.row;
        if (c.entries.contains("Open in Pattern Editor")) {
            // Index 3 is the pattern editor's entry in both Leaf lists; a new entry ahead of it
            // would shift this.
            menu.actions()[3]->trigger();
            EXPECT_EQ(host.calls.last(), "editor Leaf");
        }
        menu.clear();
        // A null row adds nothing and only releases the collection held for the menu, so that the
        // next case starts with none.
        w.fillMenu(&menu, nullptr);
        EXPECT_EQ(w.currentCollection(), nullptr) << "every menu releases its collection";
    }
}

TEST(ColWidget, MultiDeleteRemovesWritableRowsFromTheirOwnCollection)
{
    Library l;
    {
        CollectionRef f(Collection::open(l.favorites, false));
        f->addItem(ramp("Birch", 100), 2);
    }
    ColWidget w;
    w.rescan();
    QSignalSpy deleted(&w, &ColWidget::itemDeleted);
    rowNamed(w.itemList, "Birch")->setSelected(true);
    rowNamed(w.itemList, "Eagle")->setSelected(true);
    // Has to be queued first: multiDelete does not return until its confirmation has been
    // answered.
    answer("m_ok");
    w.multiDelete();
    // Both Birch and Eagle were selected; the read-only one is passed over and does not stop the
    // other from being deleted.
    EXPECT_EQ(names(l.favorites, "SELECT Name FROM Item ORDER BY ID"), QStringList({"Leaf"}));
    EXPECT_EQ(names(l.data + "/lib.mpn", "SELECT Name FROM Item WHERE Name='Eagle'"), QStringList({"Eagle"}))
        << "installed items are never deleted";
    EXPECT_NE(rowNamed(w.itemList, "Eagle"), nullptr);
    EXPECT_EQ(rowNamed(w.itemList, "Birch"), nullptr);
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted[0][0].toInt(), 0) << "the row above Birch is the category Fav2";
    // A whole category with its branch; cancel deletes nothing.
    rowNamed(w.itemList, "Fav2")->setSelected(true);
    answer("m_cancel");
    w.multiDelete();
    // The three are My Favorites, Favorites and Fav2, so cancelling has left the category in
    // place.
    EXPECT_EQ(names(l.favorites, "SELECT COUNT(*) FROM Category"), QStringList({"3"}));
    // Selected anew, so that this part does not depend on whether the selection outlives a
    // cancelled delete.
    rowNamed(w.itemList, "Fav2")->setSelected(true);
    answer("m_ok");
    w.multiDelete();
    EXPECT_EQ(names(l.favorites, "SELECT Name FROM Category ORDER BY ID"), QStringList({"My Favorites", "Favorites"}));
}

// The list is older than the file: another instance deleted the row shown
// and stored an item of its own under the freed ID. Deleting the shown row
// leaves that item alone.
TEST(ColWidget, AStaleRowDeletesNothingOfAnotherInstance)
{
    Library l;
    ColWidget w;
    w.rescan();
    ASSERT_NE(rowNamed(w.itemList, "Leaf"), nullptr);
    {
        CollectionRef other(Collection::open(l.favorites, false));
        ASSERT_TRUE(other->deleteItem(1));
        // The new item must really get the freed ID 1, or the stale row would point at nothing and
        // the test would prove little. It differs from Leaf in name, which is one way to tell that
        // the row is out of date.
        ASSERT_EQ(other->addItem(ramp("Oak", 100), 2), 1);
    }
    rowNamed(w.itemList, "Leaf")->setSelected(true);
    // The confirmation is accepted, so it is not a cancelled dialog that spares the other item.
    answer("m_ok");
    w.multiDelete();
    EXPECT_EQ(names(l.favorites, "SELECT ID, Name FROM Item ORDER BY ID"), QStringList({"1|Oak"}));
}

TEST(ColWidget, AClickHandsTheItemOverWhileItsCollectionIsOpen)
{
    Library l;
    ColWidget w;
    w.rescan();
    QStringList seen;
    // Reads what it needs during the signal and keeps only text, since the item and its collection
    // are sure to be there only that long. A width of -1 would mean that the item came without its
    // heights.
    QObject::connect(&w, &ColWidget::itemSelected, [&](const Collection* c, const CollectionItem* it) {
        const auto* p = dynamic_cast<const Pattern*>(it);
        seen << QString("%1 %2 %3").arg(it->name()).arg(c ? "collection" : "file").arg(p && p->data ? p->data->w : -1);
    });
    for (const char* name : {"Eagle", "Loose", "Birds"})
        w.itemList->itemPressed(rowNamed(w.itemList, name), 0);
    // An item from a loose file comes with a null collection, hence "file"; receivers have to
    // allow for that.
    EXPECT_EQ(seen, QStringList({"Eagle collection 4", "Loose file 4"})) << "category rows emit nothing";
}

TEST(ColWidget, Screenshot)
{
    Library l;
    ColWidget w;
    w.resize(240, 360);
    w.show();
    // Comes after show, which does the first scan; before it there would be no rows to expand.
    w.itemList->expandAll();
    // Lets the pending layout and painting finish, so that the grab shows the expanded tree.
    QApplication::processEvents();
    EXPECT_FALSE(screenshot::save(w.grab().toImage(), "library_browser").isEmpty());
}
