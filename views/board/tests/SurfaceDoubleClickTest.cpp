// A double click on carvings with a generated surface asks the window for
// the surface's editor: the profile editor's kinds and the puff each on
// their own, never mixed, the carvings in the face's order (the newest
// first) with the first one's kind, a rail sweep with its rail second (and
// selected), and nothing while an editor works in the canvas's place.
#include "model/board/Startup.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "relief/surface/PuffSurface.h"
#include "relief/surface/Surface.h"
#include "views/board/tests/CanvasFixture.h"

using namespace canvastest;

namespace {

struct EditingHost : Host
{
    QList<QPair<int, QList<Carving*>>> asked;
    bool editSurface(int kind, const QList<Carving*>& carvings) override
    {
        asked.append({kind, carvings});
        return true;
    }
};

QelPtr<Surface> surfaceOf(int kind)
{
    if (kind == Surface::None)
        return QelPtr<Surface>(new Surface());
    if (kind == Surface::Puff)
        return QelPtr<Surface>(new PuffSurface());
    return QelPtr<Surface>(Surface::create(Surface::Type(kind)));
}

} // namespace

TEST(SurfaceDoubleClick, OpensTheEditorOfTheSelectionsGeneratedSurface)
{
    struct Case
    {
        const char* what;
        int kindA, kindB;
        bool both;      // B is selected too
        bool mates;     // A and B are each other's sweep mates
        bool readOnly;  // an editor works in the canvas's place
        int asked;      // the kind asked for (-1: none)
        int listed;     // 1: A; 2: A then B; 3: B then A (the face's order)
    } cases[] = {
        {"extrude", Surface::Extrude, Surface::None, false, false, false, Surface::Extrude, 1},
        {"revolve", Surface::Revolve, Surface::None, false, false, false, Surface::Revolve, 1},
        {"puff", Surface::Puff, Surface::None, false, false, false, Surface::Puff, 1},
        {"two profile kinds", Surface::Extrude, Surface::SweepRound, true, false, false, Surface::SweepRound, 3},
        {"a profile kind and a puff", Surface::Extrude, Surface::Puff, true, false, false, -1, 0},
        {"one without a surface", Surface::Extrude, Surface::None, true, false, false, -1, 0},
        {"rail sweep with its rail", Surface::SweepRail, Surface::None, false, true, false, Surface::SweepRail, 2},
        {"read-only canvas", Surface::Extrude, Surface::None, false, false, true, -1, 0},
    };
    initModel();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas c;
        EditingHost host;
        c.view->setHost(&host);
        Carving* a = testoutline::polyline(c.board, TopFace, {{50, 50}, {150, 50}, {150, 150}, {50, 150}}, true);
        Carving* b = testoutline::polyline(c.board, TopFace, {{250, 50}, {350, 50}, {350, 150}, {250, 150}}, true);
        a->surface = surfaceOf(k.kindA);
        b->surface = surfaceOf(k.kindB);
        if (k.mates) {
            a->sweepMate = b;
            b->sweepMate = a;
        }
        c.doc()->renderNow();
        // The first click selects A (and a control click B too).
        c.click(c.pixel(100, 50));
        ASSERT_TRUE(a->isSelected());
        if (k.both) {
            QTest::mouseClick(c.view, Qt::LeftButton, Qt::ControlModifier, c.pixel(300, 50));
            ASSERT_TRUE(b->isSelected());
        }
        c.view->setReadOnly(k.readOnly);
        QTest::mouseDClick(c.view, Qt::LeftButton, Qt::KeyboardModifiers(),
                           c.pixel(100, 50));
        if (k.asked < 0) {
            EXPECT_TRUE(host.asked.isEmpty());
            continue;
        }
        ASSERT_EQ(host.asked.size(), 1);
        EXPECT_EQ(host.asked[0].first, k.asked);
        const QList<Carving*> expected = k.listed == 1 ? QList<Carving*>{a}
            : k.listed == 2                             ? QList<Carving*>{a, b}
                                                        : QList<Carving*>{b, a};
        EXPECT_EQ(host.asked[0].second, expected);
        if (k.mates) {
            EXPECT_TRUE(b->isSelected()) << "the rail is selected with the sweep";
        }
    }
}

// A mirror copy is edited through the carving it mirrors.
TEST(SurfaceDoubleClick, AMirrorCopyOpensTheEditorOfItsSource)
{
    initModel();
    Canvas c;
    EditingHost host;
    c.view->setHost(&host);
    Carving* a = testoutline::polyline(c.board, TopFace, {{50, 50}, {150, 50}, {150, 150}, {50, 150}}, true);
    a->surface = surfaceOf(Surface::Revolve);
    auto* copy = new Carving(a, MirrorH, D<Dim>(Dim(200), Dim(0)));
    copy->surface = surfaceOf(Surface::Revolve);
    ASSERT_TRUE(copy->isMirrorCopy());
    c.doc()->renderNow();
    // Any point of the copy's top edge.
    const std::vector<D<double>> pts = outline(copy);
    ASSERT_FALSE(pts.empty());
    double x0 = 1e9, x1 = -1e9, y = 0;
    for (const auto& p : pts)
        if (std::abs(p.y - 50) < 1e-6) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y = p.y;
        }
    ASSERT_LT(x0, x1);
    c.click(c.pixel((x0 + x1) / 2, y));
    ASSERT_TRUE(copy->isSelected());
    ASSERT_FALSE(a->isSelected());
    QTest::mouseDClick(c.view, Qt::LeftButton, {}, c.pixel((x0 + x1) / 2, y));
    ASSERT_EQ(host.asked.size(), 1);
    EXPECT_EQ(host.asked[0].first, int(Surface::Revolve));
    EXPECT_EQ(host.asked[0].second, QList<Carving*>{a});
}
