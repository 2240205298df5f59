// Two instances of the program on one collection file, each with a view
// that may be older than the file: IDs are reused (the next one is the
// largest plus one), so the row a view knows under an ID may since have
// been deleted by the other instance and a new item stored under the same
// ID. A change or deletion from the older view must then leave the other
// instance's item alone.
#include "library/collection/Collection.h"
#include "library/tests/LibraryTestUtil.h"
#include "relief/pattern/Pattern.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using libtest::rows;

namespace {

Pattern* ramp(const QString& name, int top, const QDateTime& created)
{
    const uint16_t h[4] = {0, 100, 200, uint16_t(top)};
    auto* p = new Pattern(name, 2, 2, h);
    p->setItemName(name, false);
    p->setItemDateCreated(created);
    return p;
}

const QDateTime kMonday(QDate(2024, 3, 4), QTime(9, 0));
const QDateTime kTuesday(QDate(2024, 3, 5), QTime(9, 0));

// Two instances on one new collection file: A makes it, B opens it.
class SharedCollection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a.reset(Collection::open(path, true));
        ASSERT_TRUE(a);
        b.reset(Collection::open(path, false));
        ASSERT_TRUE(b);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.mpn");
    CollectionRef a, b;
};

} // namespace

TEST_F(SharedCollection, AStaleViewNeitherDeletesNorOverwritesTheOtherInstancesItem)
{
    ASSERT_EQ(a->addItem(ramp("rose", 300, kMonday), 0), 1);
    ASSERT_EQ(a->addItem(ramp("tulip", 400, kMonday), 0), 2);

    // Instance B deletes item 2 and stores its own; the new item gets the
    // freed ID.
    ASSERT_TRUE(b->deleteItem(2));
    ASSERT_EQ(b->addItem(ramp("lily", 500, kTuesday), 0), 2);
    const QString lily = b->itemDigest(2);
    ASSERT_FALSE(lily.isEmpty());

    // A still shows its tulip under ID 2 and acts on it.
    CollectionItem* tulip = a->item(2);
    ASSERT_NE(tulip, nullptr);
    EXPECT_EQ(tulip->name(), QStringLiteral("tulip"));
    tulip->itemDesc = QStringLiteral("red");
    EXPECT_FALSE(a->updateItem(tulip));
    EXPECT_EQ(a->lastError(), path + QStringLiteral(": the item \"tulip\" was replaced by another program; nothing was "
                                                    "changed"));
    EXPECT_FALSE(a->renameItem(2, QStringLiteral("iris")));
    EXPECT_FALSE(a->setItemField(2, QStringLiteral("Desc"), QStringLiteral("red")));
    EXPECT_FALSE(a->deleteItem(2));
    EXPECT_EQ(b->itemDigest(2), lily) << "A changed B's item";
    EXPECT_EQ(rows(path, "SELECT ID, Name, Desc FROM Item ORDER BY ID"), QStringList({"1|rose|NULL", "2|lily|NULL"}));

    // A list row that shows "tulip" under ID 2 deletes nothing either; one
    // that shows "lily" (the file as it is) does.
    CollectionRef list(Collection::open(path, false));
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->deleteItem(2, QStringLiteral("tulip")));
    EXPECT_EQ(rows(path, "SELECT ID, Name FROM Item WHERE ID=2"), QStringList({"2|lily"}));
    EXPECT_TRUE(list->deleteItem(2, QStringLiteral("lily")));
    EXPECT_TRUE(rows(path, "SELECT ID FROM Item WHERE ID=2").isEmpty());
    // Gone altogether: said so.
    EXPECT_FALSE(b->deleteItem(2));
    EXPECT_EQ(b->lastError(), path + QStringLiteral(": the item \"lily\" is no longer in the collection"));
}

// Stored again under the same name by the other instance (a newer item of
// the same name), the row still is not the one the view read: its date of
// creation tells them apart. The detail of the view's item is never read
// from the new row.
TEST_F(SharedCollection, AnItemStoredAgainUnderTheSameNameIsAnotherItem)
{
    ASSERT_EQ(a->addItem(ramp("rose", 300, kMonday), 0), 1);
    CollectionItem* seen = a->item(1);
    ASSERT_NE(seen, nullptr);

    ASSERT_TRUE(b->deleteItem(1));
    ASSERT_EQ(b->addItem(ramp("rose", 16000, kTuesday), 0), 1);

    EXPECT_FALSE(a->loadDetail(seen));
    EXPECT_EQ(a->lastError(), path + QStringLiteral(": the item \"rose\" was replaced by another program; nothing was "
                                                    "changed"));
    EXPECT_FALSE(a->deleteItem(1));
    EXPECT_EQ(rows(path, "SELECT COUNT(*) FROM Item"), QStringList({"1"}));

    // Read afresh, the view knows the new row and may act on it.
    CollectionItem* fresh = a->item(1);
    ASSERT_NE(fresh, nullptr);
    ASSERT_TRUE(a->loadDetail(fresh));
    auto* p = dynamic_cast<Pattern*>(fresh);
    ASSERT_TRUE(p && p->data && p->data->hasSamples());
    EXPECT_EQ(p->data->heights[3], 16000);
    EXPECT_TRUE(a->deleteItem(1));
    EXPECT_EQ(rows(path, "SELECT COUNT(*) FROM Item"), QStringList({"0"}));
}

// Categories: a branch the other instance replaced under the same ID is
// not deleted with its items.
TEST_F(SharedCollection, AStaleCategoryDeletesNothing)
{
    ASSERT_EQ(a->addCategory(0, QStringLiteral("Leaves")), 1);
    ASSERT_NE(a->findCat(1), nullptr);

    ASSERT_TRUE(b->deleteCategory(1));
    ASSERT_EQ(b->addCategory(0, QStringLiteral("Flowers")), 1);
    ASSERT_EQ(b->addItem(ramp("lily", 500, kTuesday), 1), 1);

    a->deleteBranch(1);
    EXPECT_EQ(rows(path, "SELECT ID, Name FROM Category WHERE ID=1"), QStringList({"1|Flowers"}));
    EXPECT_EQ(rows(path, "SELECT Name, CategoryID FROM Item"), QStringList({"lily|1"}));
}
