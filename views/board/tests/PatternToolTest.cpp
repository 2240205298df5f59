// The pattern tool places the pattern chosen in the window's pattern
// library dock: one click on a face is one "Add Pattern" step that undoes
// and redoes byte for byte, and uses the choice up; without a choice the
// tool acts as the pointer; Escape forgets the choice.
#include "views/board/BoardInput.h"
#include "views/board/CanvasTools.h"
#include "views/board/tests/CanvasFixture.h"

using namespace canvastest;

namespace {

struct DockHost : Host
{
    Pattern chosen;
    int cleared = 0;
    bool selectedPattern(Pattern* out) const override
    {
        *out = chosen;
        return chosen.data != nullptr;
    }
    void clearSelectedPattern() override
    {
        ++cleared;
        chosen = Pattern();
    }
};

Pattern leaf()
{
    // 64 x 32 samples at 128 per inch: half an inch by a quarter.
    std::vector<uint16_t> h(64 * 32, 3000);
    return Pattern(QStringLiteral("Leaf"), 64, 32, h.data());
}

} // namespace

TEST(PatternTool, AClickPlacesTheDocksPatternAsOneStep)
{
    Canvas c;
    DockHost host;
    host.tool = CanvasTool::PatternTool;
    c.view->setHost(&host);

    // No choice: a click on the face places nothing.
    c.click(c.pixel(200, 100));
    EXPECT_TRUE(c.carvings().isEmpty());
    EXPECT_EQ(c.steps(), 0);

    host.chosen = leaf();
    const QByteArray before = c.bytes();
    c.click(c.pixel(200, 100));
    ASSERT_EQ(c.carvings().size(), 1);
    EXPECT_EQ(c.steps(), 1);
    EXPECT_EQ(c.undo()->lastCheckPoint(), "Add Pattern");
    EXPECT_EQ(host.cleared, 1);
    EXPECT_EQ(host.chosen.data, nullptr);
    int x, y, w, h;
    c.carvings()[0]->dimensions(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{w, h}), (std::vector<int>{50, 25}));
    EXPECT_TRUE(c.carvings()[0]->isSelected());
    const QByteArray after = c.bytes();
    expectUndoRedo(c, before, after);
    EXPECT_TRUE(c.boxes.shown.isEmpty()) << qPrintable(c.boxes.shown.join('\n'));
}

TEST(PatternTool, EscapeForgetsTheChoice)
{
    Canvas c;
    DockHost host;
    host.chosen = leaf();
    host.tool = CanvasTool::Segments;
    c.view->setHost(&host);
    QTest::keyClick(c.view, Qt::Key_Escape);
    EXPECT_EQ(host.cleared, 0) << "only with the pattern tool";
    host.tool = CanvasTool::PatternTool;
    QTest::keyClick(c.view, Qt::Key_Escape);
    EXPECT_EQ(host.cleared, 1);
    EXPECT_EQ(host.chosen.data, nullptr);
}
