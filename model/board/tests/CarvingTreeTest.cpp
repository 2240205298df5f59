/*
 * Builds small trees of carvings and groups on a board face and checks iteration, moves, undo and
 * redo, selection, sorting, vector group membership and the face list calls. Trees are turned into
 * text such as "G(a,b),c", so one string comparison covers order, nesting and parent links. Many
 * tests start from the same fixture, whose undo stack is emptied after building, so the events
 * they see are their own. A checkpoint comes before the edits of a step, because undo and redo
 * work on what follows it.
 */
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include <gtest/gtest.h>

namespace {

// A new carving places itself ahead of those already on the face, so calls run in the reverse of
// the wanted order. The returned pointer is not for the caller to delete: the board holds the
// node.
Carving* drill(Board& b, const char* name, Dim x = 0, Dim y = 0)
{
    auto* c = new Carving(&b, TopFace, Carving::DrillHole);
    c->setName(name);
    c->addVertex(x, y, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    return c;
}

// Recurses into groups, passing each group as the parent its children must name; at the top level
// the expected parent is null. A wrong link changes the text, so an otherwise correct order still
// fails the comparison.
QString shape(const QList<CarvingNode*>& list, const CarvingGroup* parent = nullptr)
{
    QStringList parts;
    for (CarvingNode* n : list) {
        QString s = n->name();
        if (n->parent() != parent)
            s += "!"; // a parent link that does not match the list
        if (n->isGroup())
            s += "(" + shape(static_cast<CarvingGroup*>(n)->children(), static_cast<CarvingGroup*>(n)) + ")";
        parts << s;
    }
    return parts.join(",");
}

// Both toFirst and toLast start afresh, so one iterator can serve a forward and then a backward
// walk. A null node ends the loop, and an empty walk gives an empty string.
QString order(CarvingNodeIterator& it, bool forward)
{
    QStringList names;
    for (CarvingNode* n = forward ? it.toFirst() : it.toLast(); n; n = forward ? it.next() : it.prev())
        names << n->name();
    return names.join(",");
}

// A face holding a group G with a and b, followed by c.
struct Tree
{
    Board board{100, 200, 100, 10, Inches, "t"};
    // Members are initialised in declaration order, after the board they need. Making c, b, a
    // gives the face list a,b,c, and the group made in the constructor body goes in front:
    // G,a,b,c. The two moves then leave G(a,b),c.
    Carving* c = drill(board, "c");
    Carving* b = drill(board, "b");
    Carving* a = drill(board, "a");
    CarvingGroup* g = nullptr;
    Tree()
    {
        g = new CarvingGroup(&board, TopFace);
        g->setName("G");
        a->moveTo(g, nullptr);
        b->moveTo(g, a);
        board.undoStack()->clear();
    }
    // The leading :: is needed: inside the struct the plain name finds this member, which takes no
    // arguments.
    QString shape() const { return ::shape(board.nodes(TopFace)); }
};

TEST(CarvingTree, IterationOrderForwardBackwardAndFiltered)
{
    Tree t;
    ASSERT_EQ(t.shape(), "G(a,b),c");
    CarvingNodeIterator all(t.board.nodes(TopFace));
    EXPECT_EQ(order(all, true), "G,a,b,c");
    // A group comes before its children in both directions, so walking backward is not the forward
    // list reversed; that would be c,b,a,G.
    EXPECT_EQ(order(all, false), "c,G,b,a");
    CarvingNodeIterator carvings(t.board.nodes(TopFace), CarvingNodeIterator::CarvingsOnly);
    EXPECT_EQ(order(carvings, true), "a,b,c");
    CarvingNodeIterator groups(t.board.nodes(TopFace), CarvingNodeIterator::GroupsOnly);
    EXPECT_EQ(order(groups, false), "G");
    t.b->setSelected(true, false);
    t.c->setSelected(true, false);
    CarvingNodeIterator selected(t.board.nodes(TopFace), CarvingNodeIterator::SelectedOnly);
    // b is found although its group G is not selected: the filter decides what is returned, not
    // which groups are entered.
    EXPECT_EQ(order(selected, true), "b,c");

    CarvingIterator leaves(t.board.nodes(TopFace));
    EXPECT_EQ(leaves.toFirst(), t.a);
    EXPECT_EQ(leaves.next(), t.b);
    EXPECT_EQ(leaves.toLast(), t.c);

    QList<CarvingNode*> empty;
    CarvingNodeIterator none(empty);
    EXPECT_EQ(none.toFirst(), nullptr);
    EXPECT_EQ(none.toLast(), nullptr);
}

TEST(CarvingTree, MovesAreUndoneAndRedoneExactly)
{
    Tree t;
    Undo* u = t.board.undoStack();
    struct Move
    {
        const char* what;
        // Takes the tree as a parameter, so the table's functions capture nothing and act on the
        // tree the loop hands them.
        std::function<bool(Tree&)> run;
        const char* after;
    } moves[] = {
        {"c into G after a", [](Tree& t) { return t.c->moveTo(t.g, t.a); }, "G(a,c,b)"},
        {"a to the top level", [](Tree& t) { return t.a->moveTo(nullptr, t.c); }, "G(b),c,a"},
        {"b to the bottom of G", [](Tree& t) { return t.a->moveToBottom(); }, "G(b,a),c"},
        {"G to the bottom", [](Tree& t) { return t.g->moveToBottom(); }, "c,G(a,b)"},
        {"c to the top", [](Tree& t) { return t.c->moveToTop(); }, "c,G(a,b)"},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        const QString before = t.shape();
        // The checkpoint must precede the move, or undo would have no step boundary to return to.
        u->checkPoint(m.what);
        ASSERT_TRUE(m.run(t));
        EXPECT_EQ(t.shape(), m.after);
        u->undo();
        EXPECT_EQ(t.shape(), before);
        u->redo();
        EXPECT_EQ(t.shape(), m.after);
        // Undoing a second time shows that redo left a step that can itself be undone. It also
        // puts the tree back, so each case starts from G(a,b),c.
        u->undo();
        EXPECT_EQ(t.shape(), before);
        u->clearUndone();
    }
}

TEST(CarvingTree, RefusedMovesChangeNothing)
{
    Tree t;
    auto* inner = new CarvingGroup(&t.board, TopFace, t.g);
    inner->setName("H");
    // Drops the events of building H, so whatever the stack holds at the end was left by the
    // refused moves.
    t.board.undoStack()->clear();
    const QString before = t.shape();
    ASSERT_EQ(before, "G(H(),a,b),c");
    Undo* u = t.board.undoStack();
    EXPECT_FALSE(t.c->moveToBottom()) << "already last";
    // The bottom is that of the node's own list: b is last in G, so the move is refused although c
    // still follows on the face.
    EXPECT_FALSE(t.b->moveToBottom());
    EXPECT_FALSE(t.g->moveTo(inner, nullptr)) << "into its own descendant";
    EXPECT_FALSE(t.g->moveTo(t.g, nullptr));
    // A node cannot be placed after itself, and in the next case the node to follow must be a
    // child of the destination parent.
    EXPECT_FALSE(t.a->moveTo(t.g, t.a));
    EXPECT_FALSE(t.a->moveTo(nullptr, t.b)) << "b is not at the top level";
    EXPECT_EQ(t.shape(), before);
    // At most the rollback mark is left: no edit.
    for (int i = 0; i < u->eventCount(); ++i)
        EXPECT_TRUE(u->isCheckPoint(u->eventAt(i)));
}

TEST(CarvingTree, RemovingAGroupIsUndoable)
{
    Tree t;
    Undo* u = t.board.undoStack();
    u->checkPoint("remove");
    EXPECT_TRUE(t.g->remove(true));
    EXPECT_EQ(t.shape(), "c");
    // The group object outlives its removal, so it can still be asked for its children. They have
    // been taken out too, which means undo has to restore G to the face and a and b to G in their
    // order.
    EXPECT_TRUE(t.g->children().isEmpty());
    u->undo();
    EXPECT_EQ(t.shape(), "G(a,b),c");
    u->redo();
    EXPECT_EQ(t.shape(), "c");
}

TEST(CarvingTree, SelectionWithinOneStepKeepsOneEvent)
{
    Tree t;
    Undo* u = t.board.undoStack();
    u->checkPoint("select");
    t.c->setMergeType(3); // the step's edit
    t.a->setSelected(true, true);
    t.a->setSelected(false, true);
    t.a->setSelected(true, true);
    int events = 0;
    for (int i = 0; i < u->eventCount(); ++i)
        events += u->eventAt(i)->code == CarvingNode::Selection;
    // The three calls go selected, unselected, selected. One event is enough if it spans the state
    // before the first and after the last: undo gives unselected, redo gives selected.
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(t.a->isSelected());
    u->undo();
    EXPECT_FALSE(t.a->isSelected());
    u->redo();
    EXPECT_TRUE(t.a->isSelected());

    // The flag blocks changes in both directions, so a carving already selected stays selected.
    t.a->selectable = false;
    t.a->setSelected(false, true);
    EXPECT_TRUE(t.a->isSelected()) << "not selectable: nothing changes";
}

TEST(CarvingTree, SelectingChangesNothingToSave)
{
    // A saved board: choosing what to edit leaves it unchanged, and an edit
    // afterwards still marks it.
    Tree t;
    Undo* u = t.board.undoStack();
    u->setState(false, false, false);
    u->checkPoint("select");
    t.a->setSelected(true, true);
    t.b->setSelected(true, true);
    EXPECT_FALSE(u->isModified());
    EXPECT_TRUE(t.a->isSelected() && t.b->isSelected());
    // A new step separates the edit from the selections, so the modified mark can be put down to
    // the edit.
    u->checkPoint("edit");
    t.c->setMergeType(3);
    EXPECT_TRUE(u->isModified());
}

TEST(CarvingTree, SelectionCountsAndClearing)
{
    Tree t;
    Undo* u = t.board.undoStack();
    // With nothing selected the call reports false and records no event.
    EXPECT_FALSE(t.board.clearSelected());
    EXPECT_EQ(u->eventCount(), 0);
    t.g->setSelected(true, false);
    t.c->setSelected(true, false);
    // Counts nodes carrying the selection themselves, here G and c; a and b inside the selected G
    // add nothing.
    EXPECT_EQ(t.board.numSelected(TopFace), 2);
    EXPECT_EQ(t.board.numSelected(), 2);
    // Asks about an enclosing group, not the node's own state: a is unselected but lies in the
    // selected G, while c is selected but has no group.
    EXPECT_TRUE(t.a->groupSelected());
    EXPECT_FALSE(t.c->groupSelected());
    u->checkPoint("clear");
    t.a->setMergeType(3);
    EXPECT_TRUE(t.board.clearSelected());
    EXPECT_EQ(t.board.numSelected(), 0);
    u->undo();
    EXPECT_EQ(t.board.numSelected(), 2);
}

TEST(CarvingTree, SelectionAtUsesBoundsGrownByTheTolerance)
{
    Board b(100, 200, 100, 10, Inches, "s");
    Carving* near = drill(b, "near", 10, 10);
    Carving* hidden = drill(b, "unselected", 11, 10);
    near->setSelected(true, false);
    // The hole is a single point at x = 10. With a tolerance of 2 its bounds reach 12, edge
    // included, so 12 hits and 13 misses.
    EXPECT_EQ(b.selectionAt(TopFace, 12, 10, 2, nullptr), near);
    EXPECT_EQ(b.selectionAt(TopFace, 13, 10, 2, nullptr), nullptr);
    EXPECT_EQ(b.selectionAt(TopFace, 11, 10, 0, nullptr), nullptr) << "unselected ignored";
    hidden->setSelected(true, false);
    // Leaf order: the carving made last is first. Cycling stops at the end.
    Carving* first = b.selectionAt(TopFace, 11, 10, 1, nullptr);
    EXPECT_EQ(first, hidden);
    // The last argument is the previous hit, and the search resumes after it. At x = 11 with
    // tolerance 1 both holes match, being 0 and 1 away.
    EXPECT_EQ(b.selectionAt(TopFace, 11, 10, 1, first), near);
    EXPECT_EQ(b.selectionAt(TopFace, 11, 10, 1, near), nullptr);
    QList<Carving*> inside;
    // The rectangle's edge counts as inside: the hole at (10,10) sits on its corner, and the one
    // at x = 11 is out.
    EXPECT_EQ(b.carvingsIn(TopFace, 0, 0, 10, 10, inside), 1);
    EXPECT_EQ(inside.value(0), near);
}

TEST(CarvingTree, SortedNodeListOrdersByMergeThenClip)
{
    Board b(100, 200, 100, 10, Inches, "s");
    struct Layer
    {
        const char* name;
        int merge, clip;
    } layers[] = {{"m3", 3, 0}, {"m1clip", 1, 1}, {"m9", 9, 0}, {"m1", 1, 0}, {"m5", 5, 0}, {"m4", 4, 0}};
    SortedNodeList list;
    for (const Layer& s : layers) {
        Carving* c = drill(b, s.name);
        c->setMergeType(s.merge);
        c->setClipType(s.clip);
        list.append(c);
    }
    list.sort();
    QStringList names;
    for (CarvingNode* n : list)
        names << n->name();
    // Merge types do not sort by number: 5 comes before 4, giving 1, 3, 5, 4, 9. Clip type breaks
    // the tie between the two nodes of merge type 1, with 0 first.
    EXPECT_EQ(names.join(","), "m1,m1clip,m3,m5,m4,m9");
}

TEST(CarvingTree, VectorGroupsTakeOnlyClosedOutlines)
{
    Board b(100, 200, 100, 10, Inches, "v");
    auto* vg = new CarvingVectorGroup(&b, TopFace);
    vg->setName("V");
    auto* relief = new Carving(&b, TopFace, Carving::ReliefPattern);
    relief->setName("r");
    auto* circle = new Carving(&b, TopFace, Carving::Circle);
    circle->setName("o");
    auto* open = new Carving(&b, TopFace, Carving::VectorOutline);
    open->setName("p");
    // A refused node stays where it was, as the shape further down shows: p and r remain on the
    // face and V holds just o.
    EXPECT_FALSE(vg->addNode(relief, 0, false));
    EXPECT_FALSE(vg->addNode(open, 0, false));
    ASSERT_TRUE(circle->moveTo(vg, nullptr));
    EXPECT_TRUE(vg->membersChanged);
    EXPECT_EQ(shape(b.nodes(TopFace)), "p,r,V(o)");

    // A reader that meets a child the group refuses keeps it in the tree,
    // right after the group.
    ASSERT_TRUE(relief->remove(false));
    EXPECT_TRUE(vg->insertAfterGroup(relief));
    EXPECT_EQ(shape(b.nodes(TopFace)), "p,V(o),r");

    auto* replacement = new VectorGroupRegions;
    VectorGroupRegions* old = vg->data();
    b.undoStack()->checkPoint("data");
    vg->setData(replacement);
    EXPECT_EQ(vg->data(), replacement);
    b.undoStack()->undo();
    // Compares addresses: undo brings back the very object that was replaced, so setData must not
    // free it while the step can be undone.
    EXPECT_EQ(vg->data(), old);
    b.undoStack()->redo();
    EXPECT_EQ(vg->data(), replacement);
}

TEST(CarvingTree, NodePropertyEventsUndo)
{
    Tree t;
    Undo* u = t.board.undoStack();
    int infos = 0;
    QObject::connect(&t.board, &Board::infoChanged, [&](CarvingNode*) { ++infos; });
    u->checkPoint("props");
    t.a->setMergeType(4);
    t.a->setMergeType(4);
    t.a->setClipType(2);
    t.a->hide(true, true);
    // Four calls yield one signal. Setting merge type 4 again changes nothing, and the clip and
    // hide changes add no signal here.
    EXPECT_EQ(infos, 1);
    u->undo();
    EXPECT_EQ(t.a->mergeType(), 1);
    EXPECT_EQ(t.a->clipType(), 0);
    EXPECT_FALSE(t.a->isHidden());
    u->redo();
    EXPECT_EQ(t.a->mergeType(), 4);
    EXPECT_EQ(t.a->clipType(), 2);
    EXPECT_TRUE(t.a->isHidden());
    // Sibling links stay within one list: a leads to b inside G, and G leads to c rather than to
    // its own child.
    EXPECT_EQ(t.a->nextSibling(), t.b);
    EXPECT_EQ(t.b->prevSibling(), t.a);
    EXPECT_EQ(t.g->nextSibling(), t.c);
    EXPECT_TRUE(t.a->isChildOf(t.g));
    EXPECT_FALSE(t.c->isChildOf(t.g));
}

} // namespace

namespace {

TEST(CarvingTree, FaceListOperationsSignalAndUndo)
{
    Board b(100, 200, 100, 10, Inches, "f");
    auto* loose = new Carving(nullptr, TopFace, Carving::DrillHole);
    // Gives the carving a board and face without listing it, so findNode still answers -1 until
    // addNode succeeds.
    loose->setBoard(&b, TopFace);
    loose->setName("x");
    int inserted = 0, removed = 0;
    QObject::connect(&b, &Board::nodeInserted, [&](CarvingNode*) { ++inserted; });
    QObject::connect(&b, &Board::nodeRemoved, [&](CarvingNode*) { ++removed; });
    EXPECT_FALSE(b.addNode(loose, 1, true)) << "beyond the end";
    EXPECT_EQ(b.findNode(loose), -1);
    EXPECT_EQ(b.findNode(nullptr), -1);
    b.undoStack()->checkPoint("add");
    ASSERT_TRUE(b.addNode(loose, -1, true));
    EXPECT_EQ(b.nodeAt(TopFace, 0), loose);
    EXPECT_EQ(b.nodeAt(TopFace, 1), nullptr);
    EXPECT_EQ(b.nodeAt(Face(7), 0), nullptr);
    // The index must hold the given node; otherwise another node, or none, would be taken.
    EXPECT_FALSE(b.takeNode(loose, 1, true)) << "the index does not hold the node";
    EXPECT_EQ(inserted, 1);
    b.undoStack()->undo();
    EXPECT_EQ(b.findNode(loose), -1);
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(b.undoChanged);
    b.undoStack()->redo();
    EXPECT_EQ(b.findNode(loose), 0);
    // Redo signals an insertion like the first add did, making two; the refused add signalled
    // nothing.
    EXPECT_EQ(inserted, 2);

    // A selected carving entering or leaving a list counts as a selection
    // change without a signal of its own.
    loose->setSelected(true, false);
    const int state = b.selectState;
    ASSERT_TRUE(b.takeNode(loose, 0, false));
    EXPECT_EQ(b.selectState, state + 1);
}

} // namespace
