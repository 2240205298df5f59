// The nodes, carvings and cuts reach their board only through NodeHost: on a
// host that is no board they must place themselves, take the host's terms
// and send their notices to it.
#include "model/board/NodeHost.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "foundation/undo/Undo.h"
#include <gtest/gtest.h>
#include <array>
#include <set>

namespace {

class StubHost : public NodeHost
{
public:
    Board* board() override { return nullptr; }
    void adopt(CarvingNode* node) override { adopted.insert(node); }
    void release(CarvingNode* node) override { adopted.erase(node); }
    const QList<CarvingNode*>& nodes(Face face) const override { return top[size_t(face)]; }
    bool addNode(CarvingNode* node, int index, bool) override
    {
        QList<CarvingNode*>& list = top[size_t(node->face())];
        list.insert(index < 0 ? list.size() : index, node);
        return true;
    }
    bool takeNode(CarvingNode* node, int index, bool) override
    {
        top[size_t(node->face())].removeAt(index);
        return true;
    }
    int findNode(const CarvingNode* node) const override
    {
        return int(top[size_t(node->face())].indexOf(const_cast<CarvingNode*>(node)));
    }
    void dropNode(Face face, int index) override { top[size_t(face)].removeAt(index); }
    void postAdd(CarvingNode*) override {}
    void postTake(CarvingNode*) override {}
    void incSelectState() override { ++selectStates; }
    void nodeInfoChanged(CarvingNode*) override { ++infoChanges; }
    void markUndoChanged() override { undoChanged = true; }
    void requestRender() override {}
    Undo* undoStack() const override { return &undo; }
    VertexBoard* vertexBoard() override { return nullptr; }
    int faceWidth(int) const override { return 400; }
    int faceHeight(int) const override { return 300; }
    int faceThickness(int) const override { return 50; }
    Terms terms() const override { return given; }
    bool adoptsModifiers() const override { return false; }

    mutable Undo undo{100};
    Terms given;
    std::array<QList<CarvingNode*>, faceCount> top;
    std::set<CarvingNode*> adopted;
    int selectStates = 0;
    int infoChanges = 0;
    bool undoChanged = false;
};

} // namespace

TEST(NodeHost, ACarvingAndItsCutLiveOnAHostThatIsNoBoard)
{
    StubHost host;
    host.given.unitsPerInch = 100;
    host.given.maxCarveDepth = 10;
    host.given.defaultMinimumTabs = 5;
    host.given.defaultTabSpacing = 2;
    host.given.defaultTabHeight = 3;

    auto* c = new Carving(&host, TopFace, Carving::DrillHole);
    EXPECT_EQ(c->host(), &host);
    EXPECT_EQ(c->board(), nullptr);
    EXPECT_EQ(host.adopted, std::set<CarvingNode*>{c});
    ASSERT_EQ(host.top[TopFace], QList<CarvingNode*>{c}); // placed first on its face

    // The new cut takes the host's terms: an eighth of an inch deep, its tabs.
    ASSERT_NE(c->cut, nullptr);
    EXPECT_DOUBLE_EQ(c->cut->depth.value(), 12.5);
    EXPECT_EQ(c->cut->minimumTabs, 5);
    EXPECT_EQ(c->cut->tabSpacing, 2);
    EXPECT_EQ(c->cut->tabHeightKind, 3);
    // At full depth 13 cells, but the host allows 10 at most.
    c->cut->fixDepth(Dim(100));
    EXPECT_DOUBLE_EQ(c->cut->depth.value(), 10.0);

    // An undoable edit tells the host; undoing it marks the host changed.
    c->setMergeType(3);
    EXPECT_EQ(host.infoChanges, 1);
    EXPECT_FALSE(host.undoChanged);
    ASSERT_TRUE(host.undo.undo());
    EXPECT_EQ(c->mergeType(), 1);
    EXPECT_TRUE(host.undoChanged);
    EXPECT_EQ(host.infoChanges, 2);

    host.undo.clear();
    delete c;
    EXPECT_TRUE(host.adopted.empty());
    EXPECT_TRUE(host.top[TopFace].isEmpty());
}
