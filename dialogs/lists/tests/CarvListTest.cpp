// The carving list over a real document: rows follow the face's node tree
// and the board's notices, drops move nodes (in order, one undo step), the
// merge menu opens "Set Merge Type", and a removed node takes its row and
// the context row with it.
#include "tests/common/DialogTestUtil.h"
#include "dialogs/lists/CarvList.h"
#include "dialogs/lists/VCarvListDialog.h"
#include "model/board/CarvingNode.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/document/DocumentController.h"

#include <QPushButton>

using namespace dialogtest;

namespace {

class CarvListTest : public DialogTest
{
protected:
    CarvListTest() : doc(board(100, 50))
    {
        b = doc.board();
        // Made first-placed, so the face reads e, d, c, b, a.
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            Carving* c = testoutline::polyline(b, TopFace, {{0, 0}, {10, 0}});
            c->setName(QLatin1String(name));
        }
        b->undoStack()->clear();
    }

    CarvingNode* node(const char* name) const
    {
        for (CarvingNode* n : b->nodes(TopFace))
            if (n->name() == QLatin1String(name))
                return n;
        return nullptr;
    }

    // The rows as text: names in order, members in brackets.
    static QString rows(const QTreeWidgetItem* parent)
    {
        QStringList out;
        for (int i = 0; i < parent->childCount(); ++i) {
            const QTreeWidgetItem* r = parent->child(i);
            out << r->text(0) + (r->childCount() ? QLatin1Char('[') + rows(r) + QLatin1Char(']') : QString());
        }
        return out.join(QLatin1Char(' '));
    }
    // The face's nodes in the same form.
    static QString nodes(const QList<CarvingNode*>& list)
    {
        QStringList out;
        for (const CarvingNode* n : list)
            out << n->name()
                    + (n->isGroup() ? QLatin1Char('[') + nodes(static_cast<const CarvingGroup*>(n)->children())
                                          + QLatin1Char(']')
                                    : QString());
        return out.join(QLatin1Char(' '));
    }
    void expectInStep(const QString& tree)
    {
        EXPECT_EQ(nodes(b->nodes(TopFace)), tree);
        EXPECT_EQ(rows(list.invisibleRootItem()), tree);
    }

    DocumentController doc;
    Board* b;
    CarvList list;
};

} // namespace

TEST_F(CarvListTest, RowsFollowTheTree)
{
    list.setDocument(&doc, TopFace);
    expectInStep(QStringLiteral("e d c b a"));
    // A group made of two carvings: its row and its members' rows follow.
    auto* g = new CarvingGroup(b, TopFace);
    g->setName(QStringLiteral("g"));
    list.refresh(g); // a name set on the node alone is not announced
    CarvingNode* nb = node("b");
    CarvingNode* nd = node("d");
    nb->moveTo(g, nullptr);
    nd->moveTo(g, nb);
    expectInStep(QStringLiteral("g[b d] e c a"));
    // Another face, then no board: the list empties.
    list.setFace(b, BackFace);
    EXPECT_EQ(list.topLevelItemCount(), 0);
    list.setFace(b, TopFace);
    expectInStep(QStringLiteral("g[b d] e c a"));
    list.setFace(nullptr, -1);
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

TEST_F(CarvListTest, DropsKeepTheOrderInOneStep)
{
    list.setDocument(&doc, TopFace);
    auto* g = new CarvingGroup(b, TopFace);
    g->setName(QStringLiteral("g"));
    list.refresh(g);
    CarvingNode* na = node("a");
    na->moveTo(g, nullptr);
    b->undoStack()->clear();
    expectInStep(QStringLiteral("g[a] e d c b"));

    // Three rows dropped after "b": in their list order, right after it.
    list.itemDrop({list.findItem(node("e")), list.findItem(node("d")), list.findItem(node("c"))}, nullptr,
                  list.findItem(node("b")));
    expectInStep(QStringLiteral("g[a] b e d c"));
    EXPECT_EQ(doc.undoName(), QStringLiteral("Move Carvings"));
    ASSERT_TRUE(doc.undo());
    expectInStep(QStringLiteral("g[a] e d c b"));

    // A group dragged with its member moves once; the member stays inside.
    list.itemDrop({list.findItem(g), list.findItem(na)}, nullptr, list.findItem(node("b")));
    expectInStep(QStringLiteral("e d c b g[a]"));
    // Into a group, first.
    list.itemDrop({list.findItem(node("c"))}, list.findItem(g), nullptr);
    expectInStep(QStringLiteral("e d b g[c a]"));

    // Drops go to the top level or into a group, never onto a carving row.
    EXPECT_TRUE(CarvList::validateDrop(nullptr));
    EXPECT_TRUE(CarvList::validateDrop(list.findItem(g)));
    EXPECT_FALSE(CarvList::validateDrop(list.findItem(node("e"))));
}

TEST_F(CarvListTest, MergeTypeMenu)
{
    list.setDocument(&doc, TopFace);
    auto* g = new CarvingGroup(b, TopFace);
    g->setName(QStringLiteral("g"));
    b->undoStack()->clear();
    QList<int> offered;
    int answer = 1;
    list.chooseMerge = [&](int current, const QPoint&) {
        offered << current;
        return answer;
    };
    CarvListItem* groupRow = list.findItem(g);
    ASSERT_NE(groupRow, nullptr);
    EXPECT_EQ(groupRow->mergeValue(), 1);
    // The type shown already: no step.
    list.editValue(groupRow, 1, {});
    EXPECT_FALSE(doc.canUndo());
    // Another one: "Set Merge Type", the node and its picture change.
    answer = 4;
    list.editValue(groupRow, 1, {});
    EXPECT_EQ(doc.undoName(), QStringLiteral("Set Merge Type"));
    EXPECT_EQ(g->mergeType(), 4);
    EXPECT_EQ(groupRow->mergeValue(), 4);
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(g->mergeType(), 1);
    // A carving that cannot layer shows no merge picture and opens no menu.
    CarvListItem* carvingRow = list.findItem(node("a"));
    EXPECT_EQ(carvingRow->mergeValue(), -1);
    EXPECT_TRUE(carvingRow->icon(1).isNull());
    list.editValue(carvingRow, 1, {});
    EXPECT_EQ(offered, (QList<int>{1, 1}));
}

TEST_F(CarvListTest, SelectionRenameHiddenAndRemoval)
{
    list.setDocument(&doc, TopFace);
    // Rows selected in the list select their carvings.
    list.findItem(node("c"))->setSelected(true);
    EXPECT_TRUE(node("c")->isSelected());
    EXPECT_FALSE(node("a")->isSelected());

    // An empty name changes nothing; a name goes to the node.
    CarvListItem* r = list.findItem(node("a"));
    r->setText(0, QString());
    EXPECT_EQ(node("a")->name(), QStringLiteral("a"));
    EXPECT_EQ(r->text(0), QStringLiteral("a"));
    r->setText(0, QStringLiteral("renamed"));
    EXPECT_NE(node("renamed"), nullptr);

    // A hidden carving's icon is framed in yellow.
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    node("b")->setIcon(icon);
    node("b")->hide(true, false);
    list.refresh(node("b"));
    const QImage shown = list.findItem(node("b"))->icon(0).pixmap(20, 20).toImage();
    EXPECT_EQ(shown.size(), QSize(20, 20));
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(255, 255, 0));
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::blue));

    // "Select All In Group" selects direct members only.
    auto* g = new CarvingGroup(b, TopFace);
    auto* inner = new CarvingGroup(b, TopFace, g);
    node("d")->moveTo(g, nullptr);
    node("e")->moveTo(inner, nullptr);
    CarvingNode* d = g->children().value(0);
    CarvingNode* e = inner->children().value(0);
    ASSERT_TRUE(d && e);
    list.clearSelection();
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.contextMenu(list.visualItemRect(list.findItem(g)).center());
    ASSERT_EQ(list.contextRow(), list.findItem(g));
    list.selectGroup();
    EXPECT_TRUE(d->isSelected());
    EXPECT_TRUE(inner->isSelected());
    EXPECT_FALSE(e->isSelected());

    // Removing the group takes its rows and the context row with it.
    ASSERT_TRUE(g->remove(true));
    EXPECT_EQ(list.findItem(g), nullptr);
    EXPECT_EQ(list.findItem(e), nullptr);
    EXPECT_EQ(list.contextRow(), nullptr);
    list.selectGroup(); // nothing to select, nothing dangling
}

TEST_F(CarvListTest, DockForm)
{
    CarvListDialog dock;
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Carving List"));
    EXPECT_FALSE(dock.form()->groupCarvingsButton->isEnabled());
    EXPECT_EQ(dock.form()->groupCarvingsButton->text(), QStringLiteral("Group"));
    dock.list()->setDocument(&doc, TopFace);
    EXPECT_EQ(dock.list()->topLevelItemCount(), 5);
    dock.resize(220, 300);
    dock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dock));
    EXPECT_FALSE(screenshot::save(dock.grab().toImage(), QStringLiteral("dialogs-carving-list")).isEmpty());
    // Closing the board's document empties the list.
    doc.setBoard(nullptr);
    EXPECT_EQ(dock.list()->topLevelItemCount(), 0);
}
