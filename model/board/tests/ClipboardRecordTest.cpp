// The clipboard payload of nodes: decoded onto another face, vector groups,
// bad payloads, the questions a payload meets.
#include "model/board/tests/ProjectRecordUtil.h"

namespace {

using namespace recordtest;

TEST(Clipboard, EncodedNodesDecodeOntoAnotherFace)
{
    Sample s = makeSample();
    Board& b = *s.board;
    // The group with two of its three children, and one loose carving.
    CarvingGroup* g = s.group;
    // Guards the fixed indexes used below, and confirms that the child left out is "inner".
    ASSERT_EQ(g->children().size(), 3);
    ASSERT_EQ(g->children().at(0)->name(), "inner");
    // A listed child whose group is also listed travels inside that group, not a second time at
    // the top. This list therefore pastes as two top-level nodes, and "inner", which is not
    // listed, stays behind.
    QList<CarvingNode*> list {g, g->children().at(1), g->children().at(2), s.relief};
    CarvingDrag drag(list);
    ASSERT_FALSE(drag.payload().isEmpty());
    EXPECT_TRUE(CarvingDrag::canDecode(&drag));
    EXPECT_STREQ(drag.format(0), "application/vnd.qeltech.carv");
    // A null format marks the end of the offered types; a type not offered yields empty data.
    EXPECT_EQ(drag.format(1), nullptr);
    EXPECT_TRUE(drag.encodedData("text/plain").isEmpty());
    EXPECT_EQ(drag.encodedData("application/vnd.qeltech.carv"), drag.payload());

    Board target(100, 1000, 500, 50, Inches, "target");
    target.clearUndo();
    ASSERT_TRUE(CarvingDrag::decode(&drag, &target, BackFace));
    ASSERT_EQ(target.nodes(BackFace).size(), 2);
    auto* pastedGroup = dynamic_cast<CarvingGroup*>(target.nodes(BackFace).at(0));
    ASSERT_TRUE(pastedGroup);
    EXPECT_EQ(pastedGroup->name(), "group");
    ASSERT_EQ(pastedGroup->children().size(), 2);
    EXPECT_EQ(pastedGroup->children().at(0)->name(), "g1");
    EXPECT_EQ(pastedGroup->children().at(1)->name(), "g2");
    EXPECT_EQ(pastedGroup->children().at(0)->parent(), pastedGroup);
    auto* pastedRelief = static_cast<Carving*>(target.nodes(BackFace).at(1));
    EXPECT_EQ(pastedRelief->type, Carving::ReliefPattern);
    // The face comes from the decode call, so one payload can be pasted onto whichever face the
    // caller names.
    EXPECT_EQ(pastedRelief->face(), BackFace);
    int added = 0;
    for (int i = 0; i < target.undoStack()->eventCount(); ++i)
        added += target.undoStack()->eventAt(i)->code == Board::NodeAdded;
    // One event for the group and one for the relief: g1 and g2 arrive as part of their group and
    // are not counted separately.
    EXPECT_EQ(added, 2);
    // The source is untouched.
    EXPECT_EQ(g->children().size(), 3);
    (void)b;
}

TEST(Clipboard, AVectorGroupTravelsAsAPlainGroup)
{
    Sample s = makeSample();
    // The cast is unchecked and relies on the sample placing a vector group first on this face.
    auto* vg = static_cast<CarvingVectorGroup*>(s.board->nodes(EndEdge1).first());
    QList<CarvingNode*> list {vg, vg->children().at(1)};
    const QByteArray payload = CarvingDrag::encode(list);
    Board target(100, 1000, 500, 50, Inches, "target");
    ASSERT_TRUE(CarvingDrag::decode(payload, &target, TopFace));
    ASSERT_EQ(target.nodes(TopFace).size(), 1);
    CarvingNode* n = target.nodes(TopFace).first();
    // The cast must fail here: the paste yields a group, but no longer one of the vector kind.
    EXPECT_EQ(dynamic_cast<CarvingVectorGroup*>(n), nullptr);
    ASSERT_TRUE(n->isGroup());
    ASSERT_EQ(static_cast<CarvingGroup*>(n)->children().size(), 1);
    EXPECT_EQ(static_cast<CarvingGroup*>(n)->children().first()->name(), "v2");
}

TEST(Clipboard, BadPayloadsLeaveTheBoardAsItWas)
{
    Sample s = makeSample();
    const QByteArray good = CarvingDrag::encode({s.relief, s.shape});
    ASSERT_FALSE(good.isEmpty());

    Board profile(100, 1000, 500, 50, Inches, "profile", false, true);
    profile.clearUndo();
    QString error;
    // The payload itself is sound, so the refusal comes from the target board. It covers the whole
    // payload: the shape sent along with the relief is not left behind either.
    EXPECT_FALSE(CarvingDrag::decode(good, &profile, TopFace, &error)) << "a relief on a profile";
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(profile.nodes(TopFace).isEmpty());

    std::vector<QByteArray> bad {QByteArray(), good.left(good.size() / 2), good.left(good.size() - 3),
        QByteArray("\x7F\xFF\xFF\xFF", 4)};
    QByteArray flipped = good;
    // The exclusive or with a nonzero value is sure to change the byte, whatever it held. The
    // payload keeps its full length, unlike the shortened ones.
    flipped[flipped.size() / 3] = char(flipped[flipped.size() / 3] ^ 0x21);
    bad.push_back(flipped);
    for (const QByteArray& payload : bad) {
        Board target(100, 1000, 500, 50, Inches, "target");
        // Gives a failed decode something to disturb: the outline must still be the one node
        // there, and the event count is taken after it was made.
        outline(target, TopFace, "existing", 5, 5);
        const int events = target.undoStack()->eventCount();
        // Constraints are global rather than held by the board, so leftovers of a half-read
        // payload would show up here and not in the node list.
        const qsizetype constraints = Constraint::constraints().size();
        QString why;
        EXPECT_FALSE(CarvingDrag::decode(payload, &target, TopFace, &why));
        EXPECT_EQ(Constraint::constraints().size(), constraints);
        EXPECT_FALSE(why.isEmpty());
        ASSERT_EQ(target.nodes(TopFace).size(), 1);
        EXPECT_EQ(target.nodes(TopFace).first()->name(), "existing");
        EXPECT_EQ(target.undoStack()->eventCount(), events);
    }
}

// A payload cut with a bit this program does not know, its points tied by a
// dimension: the question decoding it meets is learnt from a read that
// leaves nothing behind (no node, no step, no constraint, no variable), and
// the paste takes the answer given. Only the warnings are posted on the
// board: the question was asked before.
TEST(Clipboard, APayloadsQuestionsAreLearntWithoutATraceAndThePasteTakesTheAnswer)
{
    initStandardBits();
    const QString odd = QStringLiteral("Odd Clipboard Ballnose");
    QByteArray payload;
    {
        // Declared before the board, so it is destroyed after it and the carving's pointer stays
        // valid. Both are gone when the block ends, so the decoder has just the payload to learn
        // the bit from.
        Bit bit(odd, Bit::Ballnose, 0.37f, 0);
        Board source(100, 1000, 500, 50, Inches, "source");
        Carving* c = outline(source, TopFace, "odd", 5, 5);
        c->cut->bit = &bit;
        auto* dc = new DistanceCons(c->vertices().at(0), c->vertices().at(1), ConsValue::global(Dim(40), true),
                                    Constraint::X, nullptr);
        // The constraint is made active before encoding, so that the payload has a dimension to
        // carry.
        dc->activate(SolveFull, nullptr);
        payload = CarvingDrag::encode({c});
    }
    ASSERT_FALSE(payload.isEmpty());
    Board target(100, 1000, 500, 50, Inches, "target");
    const int events = target.undoStack()->eventCount();
    // Counted after the source block, so anything the source left in the global lists is already
    // part of the baseline.
    const qsizetype constraints = Constraint::constraints().size(), vars = ConsVar::globals().size();

    const Notices asked = CarvingDrag::questions(payload, target, TopFace);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("Unknown Bit"));
    EXPECT_TRUE(asked[0].text.contains(odd));
    EXPECT_TRUE(target.nodes(TopFace).isEmpty());
    EXPECT_EQ(target.undoStack()->eventCount(), events);
    EXPECT_EQ(Constraint::constraints().size(), constraints);
    EXPECT_EQ(ConsVar::globals().size(), vars);
    EXPECT_TRUE(target.notices().isEmpty());

    Answers keep;
    // Answers are looked up by the question's text, so it must be passed on exactly as asked.
    // Answer 0 keeps the unknown bit, as the pasted cut shows.
    keep.set(asked[0].text, 0);
    ASSERT_TRUE(CarvingDrag::decode(payload, &target, TopFace, nullptr, keep));
    ASSERT_EQ(target.nodes(TopFace).size(), 1);
    auto* pasted = static_cast<Carving*>(target.nodes(TopFace).first());
    ASSERT_TRUE(pasted->cut && pasted->cut->bit);
    EXPECT_EQ(pasted->cut->bit->name, odd);
    EXPECT_GT(Constraint::constraints().size(), constraints) << "the dimension came with the paste";
    // Filtering out everything but warnings must change nothing, which proves that no question is
    // among the notices.
    EXPECT_TRUE(warningsOf(target.notices()) == target.notices()) << "a question posted after the paste";
    // The kept bit leaves the list with the board's nodes.
    Bit* kept = pasted->cut->bit;
    target.clearUndo();
    pasted->remove(false);
    delete kept;
}

} // namespace
