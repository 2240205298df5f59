// The tree list: typed texts, sums and sorting, the synchronisation
// protocol, in-place editing, deleting with the keyboard, the save prompt
// on a modified row and the calendar of date cells.
#include "library/ui/list/DragList.h"
#include "foundation/ui/PopupCalendar.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Drives a list through values, ids, keys and clicks and mostly compares the whole tree as
// strings, one dot per level, so that order and nesting are checked together. The cell editor and
// the calendar block their caller, so a zero timer is queued beforehand and acts once their event
// loop runs. The save prompt is a replaceable function shared by all lists; tests that swap it put
// the old one back.
QStringList tree(DragList& list)
{
    QStringList out;
    for (ListItem* r = list.firstRow(); r; r = r->nextItem())
        out << QString(r->indentLevel() - (list.rootIsDecorated() ? 1 : 0), QLatin1Char('.')) + r->text(0);
    return out;
}

// Types `text` into the cell editor once it opens and presses Return.
void typeIntoEditor(DragList& list, const QString& text)
{
    // Has to be called before the edit starts, since editItemClicked returns only when the editor
    // closes.
    QTimer::singleShot(0, &list, [&list, text] {
        QLineEdit* e = list.editor();
        EXPECT_TRUE(e->isVisible());
        e->setText(text);
        QTest::keyClick(e, Qt::Key_Return);
    });
}

} // namespace

TEST(DragList, TextsOfTypedValues)
{
    DragList list;
    list.setup(QAbstractItemView::SingleSelection, true, true, false, {"A"});
    auto* row = new ListItem({1, 0}, ListId::null, &list);
    const struct
    {
        QVariant value;
        const char* text;
    } cases[] = {
        {1.5, "1.50"},
        {-2.0 / 3.0, "-0.67"},
        {QDate(2024, 3, 9), "2024-03-09"},
        {QDateTime(QDate(2024, 3, 9), QTime(8, 7, 6)), "2024-03-09T08:07:06"},
        {QStringLiteral("x"), "x"},
        {42, "42"},
        {QVariant(), ""},
    };
    // One row takes all the values in turn, so each must replace the type and text of the one
    // before.
    for (const auto& c : cases) {
        row->setValue(0, c.value);
        EXPECT_EQ(row->text(0), QLatin1String(c.text));
    }
    // Reading outside the stored columns gives an invalid value on both sides of the range.
    EXPECT_FALSE(row->value(7).isValid());
    EXPECT_FALSE(row->value(-1).isValid());
}

TEST(DragList, SumsAndArithmetic)
{
    EXPECT_EQ(variantMath(7, 5, Subtract), QVariant(2));
    // Cut to 32 bits this sum would be 1, so it shows that the full width is kept.
    EXPECT_EQ(variantMath(QVariant(qulonglong(1) << 40), QVariant(qulonglong(1)), Add), QVariant(qulonglong((1ull << 40) + 1)));
    EXPECT_EQ(variantMath(1.5, 2, Add), QVariant(3.5));
    EXPECT_FALSE(variantMath(QStringLiteral("a"), 1, Add).isValid());
    // An operation outside the enum's values is refused even for two integers.
    EXPECT_FALSE(variantMath(1, 1, VariantMathOp(5)).isValid());

    DragList list;
    list.setup(QAbstractItemView::SingleSelection, true, true, false, {"Name", "Size"});
    EXPECT_EQ(list.sum(1, false), QVariant(0)) << "an empty list";
    auto* a = new ListItem({1, 0}, ListId::null, &list);
    auto* a1 = new ListItem({2, 0}, {1, 0}, a);
    auto* a2 = new ListItem({3, 0}, {1, 0}, a);
    auto* b = new ListItem({4, 0}, ListId::null, &list);
    // Each row has its own decimal digit, so a wrong total shows which row was missed or counted
    // twice.
    a->setValue(1, 1);
    a1->setValue(1, 10);
    a2->setValue(1, 100);
    b->setValue(1, 1000);
    EXPECT_EQ(list.sum(1, false), QVariant(1111));
    // Storing writes 111 into `a`, while the leaves store their own values unchanged.
    EXPECT_EQ(a->sum(1, true), QVariant(111));
    EXPECT_EQ(a->text(1), QStringLiteral("111"));
    // Stored totals are added again by a second pass.
    EXPECT_EQ(a->sum(1, true), QVariant(221));
    // A row without a value has no total; its parent counts it as 0.
    a2->setValue(1, QVariant());
    EXPECT_FALSE(a2->sum(1, false).isValid());
    // The stored 221 plus 10 plus 0 for the row without a value.
    EXPECT_EQ(a->sum(1, false), QVariant(231));
}

TEST(DragList, SortsByTypeAnd64BitValuesWhole)
{
    DragList list;
    list.setup(QAbstractItemView::SingleSelection, true, true, false, {"Name", "Big"});
    // Cut to 32 bits these would be 0, 5, 0 and 1, and 5 would sort last instead of second.
    const qlonglong values[] = {qlonglong(1) << 33, 5, -(qlonglong(1) << 34), (qlonglong(1) << 33) + 1};
    const char* names[] = {"b", "C", "a", "d"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new ListItem({i, 0}, ListId::null, &list);
        r->setValues({QString::fromLatin1(names[i]), values[i]});
    }
    list.setSorting(1, true);
    EXPECT_EQ(tree(list), QStringList({"a", "C", "b", "d"})) << "64-bit values compare in 64 bits";
    list.setSorting(0, true);
    // By character code "C" would come before the small letters.
    EXPECT_EQ(tree(list), QStringList({"a", "b", "C", "d"})) << "text without regard to case";
    // -2: unsorted, a header click sorts once and the next reverses.
    list.setSorting(-2);
    EXPECT_FALSE(list.sortEnabled());
    list.changeSort(1);
    EXPECT_EQ(tree(list), QStringList({"a", "C", "b", "d"}));
    list.changeSort(1);
    EXPECT_EQ(tree(list), QStringList({"d", "b", "C", "a"}));
    new ListItem({9, 0}, ListId::null, &list);
    EXPECT_EQ(list.count(), 5);
    // The list was last sorted in descending order, yet the new row is appended and not sorted in.
    // Its text is empty as no value was set.
    EXPECT_EQ(list.topLevelItem(4)->text(0), QString()) << "an unsorted list keeps new rows last";
    // -1: header clicks do nothing.
    list.setSorting(-1);
    list.changeSort(0);
    // By name "d" would not lead an ascending order, so its place shows that the click was
    // ignored.
    EXPECT_EQ(tree(list).first(), QStringLiteral("d"));
}

TEST(DragList, SynchronisationProtocol)
{
    DragList list;
    list.setup(QAbstractItemView::SingleSelection, true, false, false, {"Name"});
    // One step of a refresh: update finds or creates the row, then its value is set. A negative
    // parent stands for the top level.
    auto add = [&](int id, int parent, const char* name) {
        ListItem* r = ListItem::update(&list, {id, 0}, parent < 0 ? ListId::null : ListId{parent, 0});
        r->setValue(0, QString::fromLatin1(name));
        return r;
    };
    add(1, -1, "root");
    add(2, 1, "a");
    add(3, 2, "a1");
    add(4, 1, "b");
    // No row 9 exists, so this one lands at the top level and keeps 9 as its parent id.
    add(5, 9, "orphan");
    EXPECT_EQ(tree(list), QStringList({"root", ".a", "..a1", ".b", "orphan"}));
    // Mark, refresh some, delete the rest: a marked parent takes its
    // unmarked child with it.
    list.setMarked(true);
    // Row 2 is left out on purpose, so it alone keeps its mark.
    add(1, -1, "root");
    add(3, 2, "a1");
    add(4, 1, "b");
    add(5, 9, "orphan");
    list.deleteMarked();
    EXPECT_EQ(tree(list), QStringList({"root", ".b", "orphan"}));
    // Reparent: rows move under the rows their parent ids name; an unknown
    // parent means the top level; a row naming itself or its own subtree
    // stays.
    ListItem* b = list.findItem({4, 0});
    b->parentId = ListId::null;
    list.findItem({5, 0})->parentId = {4, 0};
    list.findItem({1, 0})->parentId = {1, 0};
    list.reparent();
    EXPECT_EQ(tree(list), QStringList({"root", "b", ".orphan"}));
    // Row 5 is now below row 4, so this asks for a cycle, and the tree must stay as it is.
    list.findItem({4, 0})->parentId = {5, 0};
    list.reparent();
    EXPECT_EQ(tree(list), QStringList({"root", "b", ".orphan"}));
}

TEST(DragList, EditsCellsInPlaceByType)
{
    DragList list;
    list.setup(QAbstractItemView::SingleSelection, true, false, false, {"Name", "Count", "Flag", "Rate"});
    list.resize(400, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    auto* row = new ListItem({1, 0}, ListId::null, &list);
    // The type of each value decides how its cell is edited: text, integer, boolean and double.
    row->setValues({QStringLiteral("x"), 7, true, 0.5});
    for (int c : {0, 1, 2, 3})
        list.setColumnEditable(c, true);
    QList<int> changed;
    QObject::connect(&list, &DragList::itemChanged, [&](ListItem*, int column) { changed << column; });

    typeIntoEditor(list, QStringLiteral("  42 "));
    list.editItemClicked(row, 1);
    EXPECT_EQ(row->value(1), QVariant(42));
    // The column has no validator of its own, so the one for integers is in use.
    EXPECT_EQ(list.editor()->validator(), list.defaultValidator(QMetaType::Int));

    typeIntoEditor(list, QStringLiteral("false"));
    list.editItemClicked(row, 2);
    EXPECT_EQ(row->value(2), QVariant(true)) << "a boolean is not edited";

    typeIntoEditor(list, QStringLiteral("2.25"));
    list.editItemClicked(row, 3);
    EXPECT_EQ(row->value(3), QVariant(2.25));

    // Escape keeps the old value; a column that is not editable opens nothing.
    QTimer::singleShot(0, &list, [&list] { QTest::keyClick(list.editor(), Qt::Key_Escape); });
    list.editItemClicked(row, 0);
    EXPECT_EQ(row->value(0), QVariant(QStringLiteral("x")));
    list.setColumnEditable(0, false);
    // No key press is queued this time: the call has to return by itself because no editor opens.
    list.editItemClicked(row, 0);
    EXPECT_FALSE(list.editor()->isVisible());
    // Just the two edits that took effect are reported; the boolean, the escaped edit and the
    // closed column are not.
    EXPECT_EQ(changed, QList<int>({1, 3}));
}

TEST(DragList, DeleteKeysRemoveDeletableSelectedRows)
{
    DragList list;
    list.setup(QAbstractItemView::MultiSelection, true, false, false, {"Name"});
    auto* a = new ListItem({1, 0}, ListId::null, &list);
    auto* a1 = new ListItem({2, 0}, {1, 0}, a);
    auto* b = new ListItem({3, 0}, ListId::null, &list);
    a->setValue(0, "a");
    a1->setValue(0, "a1");
    b->setValue(0, "b");
    // `b` gets no such permission, so it must survive although it is selected as well.
    a->allowDelete(true);
    a1->allowDelete(true);
    a->setSelected(true);
    a1->setSelected(true);
    b->setSelected(true);
    QTest::keyClick(&list, Qt::Key_A);
    // An ordinary letter deletes nothing. The count includes the child row.
    EXPECT_EQ(list.count(), 3);
    // Both `a` and its child are selected. Deleting `a` first would destroy the child while it is
    // still waiting to be deleted.
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(tree(list), QStringList({"b"})) << "only deletable rows, children first";
}

TEST(DragList, ModifiedRowAsksBeforeAPressMovesOn)
{
    DragList list;
    list.setup(QAbstractItemView::SingleSelection, true, false, false, {"Name"});
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    auto* a = new ListItem({1, 0}, ListId::null, &list);
    auto* b = new ListItem({2, 0}, ListId::null, &list);
    a->setValue(0, "a");
    b->setValue(0, "b");
    list.setCurrentItem(a);
    a->modified = true;
    // The prompt's answers as used here: 2 cancels, 0 saves.
    int answer = 2;
    int asked = 0, saved = 0;
    // The replacement refers to local variables of this test, so the old function must be back
    // before the test ends.
    auto old = DragList::askToSave;
    DragList::askToSave = [&](QWidget*) {
        ++asked;
        return answer;
    };
    QObject::connect(&list, &DragList::saveModifications, [&] { ++saved; });
    const QPoint atB = list.visualItemRect(b).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, atB);
    // The press is swallowed: the current row stays and is still modified.
    EXPECT_EQ(list.currentItem(), a) << "Cancel leaves the selection";
    EXPECT_TRUE(a->modified);
    answer = 0;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, atB);
    EXPECT_EQ(list.currentItem(), b);
    // After saving the flag is cleared, so the row will not ask again.
    EXPECT_FALSE(a->modified);
    EXPECT_EQ(asked, 2);
    // Both presses asked, but just the second one saved.
    EXPECT_EQ(saved, 1);
    DragList::askToSave = old;
}

// A save that lists the rows afresh (as the library browser's hosts do):
// the press goes on to the new row under it, and nothing touches the row
// the save deleted (a fault only a memory checker sees otherwise).
TEST(DragList, ASaveThatListsTheRowsAfreshLetsThePressMoveOn)
{
    DragList list;
    list.setup(QAbstractItemView::SingleSelection, true, false, false, {"Name"});
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Clearing deletes the rows, so each call makes new ones with the same ids and texts, and
    // older pointers are dead.
    const auto fill = [&list] {
        list.clear();
        for (int i : {1, 2})
            (new ListItem({i, 0}, ListId::null, &list))->setValue(0, QStringLiteral("row %1").arg(i));
    };
    fill();
    ListItem* first = list.firstRow();
    list.setCurrentItem(first);
    first->modified = true;
    // Worked out before the click, since the rows it is measured from do not outlive the save.
    const QPoint atSecond = list.visualItemRect(first->nextItem()).center();
    auto old = DragList::askToSave;
    DragList::askToSave = [](QWidget*) { return 0; };
    // The refill runs in the middle of handling the press, between the prompt and the selection of
    // the row below the mouse.
    QObject::connect(&list, &DragList::saveModifications, &list, fill);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, atSecond);
    DragList::askToSave = old;
    ASSERT_NE(list.currentItem(), nullptr);
    EXPECT_EQ(list.currentItem()->text(0), QStringLiteral("row 2"));
    // Asked through the list again, because `first` points to a row that no longer exists.
    EXPECT_FALSE(list.firstRow()->modified);
}

// Date cells are picked in the program's month calendar.
TEST(DragList, DateCellsUseTheProgramsCalendar)
{
    QString seen;
    // Queued before pickDate, which returns only after its window has closed.
    QTimer::singleShot(0, [&] {
        auto* calendar = qobject_cast<PopupCalendar*>(QApplication::activeModalWidget());
        // Without the expected calendar the title becomes "none", and the last check then fails
        // with a readable value.
        seen = calendar ? calendar->windowTitle() : QStringLiteral("none");
        if (calendar)
            QTest::keyClick(calendar, Qt::Key_Escape);
    });
    // Escape gives back the date that was passed in. The picker also works without a parent
    // widget.
    EXPECT_EQ(DragList::pickDate(nullptr, QDate(2026, 12, 14), QPoint()), QDate(2026, 12, 14));
    EXPECT_EQ(seen, QStringLiteral("Date Picker"));
}

TEST(DragList, RowsPaintThroughPooledPixmaps)
{
    DragList list;
    list.setup(QAbstractItemView::SingleSelection, true, false, false, {"Name"});
    auto* row = new ListItem({1, 0}, ListId::null, &list);
    EXPECT_EQ(row->pixmap(0), nullptr) << "no picture given";
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    row->setImage(0, image);
    const QPixmap* p = row->pixmap(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->size(), QSize(8, 8));
    // The same pointer shows that the second call found the pixmap in the row's map and did not
    // borrow another.
    EXPECT_EQ(row->pixmap(0), p) << "cached until the pool takes it back";
    // Plays the pool's part when it takes a pixmap back: the row drops the pointer and keeps its
    // image.
    row->clearCachedPixmap(p);
    const QPixmap* again = row->pixmap(0);
    ASSERT_NE(again, nullptr);
    // The picture is made again from the stored image, so its colour has to survive the loss of
    // the pixmap.
    EXPECT_EQ(again->toImage().pixelColor(3, 3), QColor(Qt::red));
}
