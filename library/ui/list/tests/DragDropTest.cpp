// Dragging rows: the payload names only live rows of this process, the
// drop line's positions, the validator's say, and moves that are refused.
#include "library/ui/list/DragList.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Checks a drag from both ends: what the payload gives back when decoded, then where the list
// offers a drop and which moves it carries out. Recorder notes each question put to the validator
// and answers through a function that a test can swap between calls. The helper row builds rows
// whose text is their id, and position writes the drop target as "parent/after", so a whole target
// is compared as one string.
struct Recorder : DragValidator
{
    QList<QPair<int, int>> asked; // (parent id, after id), -1 for none
    std::function<bool(ListItem*, ListItem*)> answer = [](ListItem*, ListItem*) { return true; };
    bool validate(const ListItemVector*, ListItem* parent, ListItem* after) override
    {
        asked << qMakePair(parent ? parent->id.a : -1, after ? after->id.a : -1);
        return answer(parent, after);
    }
};

ListItem* row(DragList& list, int id, ListItem* parent = nullptr)
{
    // The parent's id is passed along with the parent, so the stored parent id agrees with the
    // place in the tree.
    auto* r = parent ? new ListItem({id, 0}, parent->id, parent) : new ListItem({id, 0}, ListId::null, &list);
    r->setValue(0, QString::number(id));
    return r;
}

QString position(DragList& list)
{
    // "-1/-1" is both the place before the first top-level row and no position at all, so tests
    // also check what showDropLine returned.
    return QStringLiteral("%1/%2").arg(list.dropParent() ? list.dropParent()->id.a : -1)
        .arg(list.dropAfter() ? list.dropAfter()->id.a : -1);
}

} // namespace

TEST(DragDrop, PayloadNamesLiveRowsOfThisProcessOnly)
{
    DragList list;
    ListItemVector rows;
    QMimeData foreign;
    // The same format name with another process number, so the type alone has to turn it away.
    foreign.setData("application/vnd.qeltech.listitem.1", QByteArray(8, '\0'));
    ListItem* a = row(list, 1);
    ListItem* b = row(list, 2);
    // No drag takes over the data here, so the test owns it.
    std::unique_ptr<QMimeData> data(DragItem::make({a, b}));
    const QString type = DragItem::mimeType();
    EXPECT_EQ(type, QStringLiteral("application/vnd.qeltech.listitem.%1").arg(QCoreApplication::applicationPid()));
    // Two 64-bit big-endian words.
    const QByteArray payload = data->data(type);
    ASSERT_EQ(payload.size(), 16);
    // The address as 16 hex digits makes 8 bytes, highest first: 0x1234 would be six zero bytes,
    // then 12 and 34.
    EXPECT_EQ(payload.left(8), QByteArray::fromHex(QByteArray::number(quint64(quintptr(a)), 16).rightJustified(16, '0')));
    ASSERT_TRUE(DragItem::decode(data.get(), &rows));
    EXPECT_EQ(rows, ListItemVector({a, b}));
    // The payload still holds the address of `b`; the live registry is what tells that the row is
    // gone. The second decode also has to replace the two rows left from the first.
    delete b;
    ASSERT_TRUE(DragItem::decode(data.get(), &rows));
    EXPECT_EQ(rows, ListItemVector({a})) << "a row deleted mid-drag is left out";
    EXPECT_FALSE(DragItem::canDecode(&foreign));
    EXPECT_FALSE(DragItem::decode(&foreign, &rows));
}

TEST(DragDrop, DropLinePositions)
{
    DragList list;
    list.setup(QAbstractItemView::ExtendedSelection, true, false, false, {"Name"});
    list.setRootIsDecorated(true);
    list.resize(300, 300);
    list.show();
    // The checks below use row rectangles, so the window has to be up first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    Recorder v;
    list.dragValidator = &v;
    // An empty list: the top level, without asking.
    EXPECT_TRUE(list.showDropLine(QPoint(50, 50)));
    EXPECT_EQ(position(list), "-1/-1");
    EXPECT_TRUE(v.asked.isEmpty());

    ListItem* a = row(list, 1);
    ListItem* a1 = row(list, 2, a);
    ListItem* a11 = row(list, 3, a1);
    // A row in a closed branch has no rectangle to point at.
    list.expandAll();
    // The upper half of the first row: before it.
    const QRect ra = list.visualItemRect(a);
    EXPECT_TRUE(list.showDropLine(QPoint(100, ra.top() + 1)));
    EXPECT_EQ(position(list), "-1/-1");
    EXPECT_TRUE(list.dropLine()->isVisible());
    EXPECT_EQ(list.dropLine()->height(), 2);
    // Below the leaf at the end of the open branch: the further left, the
    // shallower, each only when the validator accepts it.
    const QRect r = list.visualItemRect(a11);
    // Three quarters down the row, clearly in its lower half.
    const int y = r.top() + r.height() * 3 / 4;
    const int step = list.indentation();
    EXPECT_TRUE(list.showDropLine(QPoint(300 - 5, y)));
    EXPECT_EQ(position(list), "3/-1") << "as the leaf's first child";
    // Row 3 has two ancestors and the root is decorated, so its indentation is three steps. One
    // pixel beyond that means a sibling after it, under row 2.
    EXPECT_TRUE(list.showDropLine(QPoint(step * 3 + 1, y)));
    EXPECT_EQ(position(list), "2/3");
    EXPECT_TRUE(list.showDropLine(QPoint(step * 2 + 1, y)));
    EXPECT_EQ(position(list), "1/2");
    EXPECT_TRUE(list.showDropLine(QPoint(1, y)));
    EXPECT_EQ(position(list), "-1/1");
    // A refused position is skipped for the next accepted one.
    v.answer = [&](ListItem* parent, ListItem*) { return parent != a1 && parent != a11; };
    EXPECT_TRUE(list.showDropLine(QPoint(300 - 5, y)));
    EXPECT_EQ(position(list), "1/2");
    // Refused everywhere: no line, no position.
    v.answer = [](ListItem*, ListItem*) { return false; };
    EXPECT_FALSE(list.showDropLine(QPoint(300 - 5, y)));
    EXPECT_FALSE(list.dropLine()->isVisible());
    // The position of the last accepted call must be cleared too.
    EXPECT_EQ(position(list), "-1/-1");
}

TEST(DragDrop, MovesThatAreRefused)
{
    DragList list;
    list.setup(QAbstractItemView::ExtendedSelection, true, false, false, {"Name"});
    ListItem* a = row(list, 1);
    ListItem* a1 = row(list, 2, a);
    ListItem* b = row(list, 3);
    ListItem* c = row(list, 4);
    // Row 1 under its own child would cut the branch off from the tree.
    EXPECT_FALSE(list.moveItem(a, a1, nullptr)) << "into its own subtree";
    EXPECT_FALSE(list.moveItem(a, a, nullptr)) << "onto itself";
    EXPECT_FALSE(list.moveItem(a, nullptr, a));
    EXPECT_FALSE(list.moveItem(nullptr, nullptr, nullptr));
    EXPECT_TRUE(list.copyItem(c, a, nullptr));
    EXPECT_EQ(c->parent(), nullptr) << "copying changes nothing";
    ASSERT_TRUE(list.moveItem(c, a, nullptr));
    EXPECT_EQ(a->child(0), c) << "first when no row is named";
    ASSERT_TRUE(list.moveItem(b, a, a1));
    // The children are now 4, 2 and 3, so the moved row has index 2.
    EXPECT_EQ(a->indexOfChild(b), 2);
    list.setSorting(0);
    // The sort order decides the places among siblings, so there is nothing to move. Another
    // parent, as in the next call, is still accepted.
    EXPECT_FALSE(list.moveItem(b, a, nullptr)) << "within its parent of a sorted list";
    EXPECT_TRUE(list.moveItem(b, nullptr, nullptr));
    // No row was named, which would put row 3 first, but sorting by text keeps "1" ahead of it.
    EXPECT_EQ(list.topLevelItem(0)->text(0), QStringLiteral("1"));
}
