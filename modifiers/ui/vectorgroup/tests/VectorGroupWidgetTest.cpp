// The vector group editor on a group of a square with a square hole: a
// press in the canvas chooses the region under it, OK hands the data over
// as one undo step that undo takes back exactly; Cancel, and OK without a
// change, record nothing; Reset counts as a change; the triangulation.
#include "../../canvas/tests/EditorTestUtil.h"
#include "bits/Bit.h"
#include "foundation/undo/Undo.h"
#include "model/board/CarvingNode.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "modifiers/ui/vectorgroup/Tesselator.h"
#include "modifiers/ui/vectorgroup/VectorGroupWidget.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace editortest;

namespace {

// A frame: the square 100..180 x 80..160 with a hole 120..160 x 100..140.
struct GroupCanvas : MainCanvas
{
    GroupCanvas()
    {
        group = new CarvingVectorGroup(board(), TopFace);
        outer = square(100, 80, 80);
        inner = square(120, 100, 40);
        EXPECT_TRUE(group->init({outer, inner}).isEmpty());
        // The choices as an earlier editor confirmed them.
        group->membersChanged = false;
        // The tests count undo steps from here, so whatever building the group recorded must not
        // be among them.
        undo()->clear();
    }
    // The corners run round the square from (x, y); 100, 80 and 80 put the opposite corner at
    // (180, 160).
    Carving* square(double x, double y, double size)
    {
        return testoutline::polyline(board(), TopFace, {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}},
                                     true);
    }
    // Looked up at each call, because OK, undo and redo swap the object behind it. The cast relies
    // on init() having given the group data of this type.
    VectorGroupData* data() const { return static_cast<VectorGroupData*>(group->data()); }
    // A carving without a region gives 0, which the first test rules out before it uses the id.
    unsigned short outerId() const { return data()->carvingRegions().value(outer); }
    unsigned short innerId() const { return data()->carvingRegions().value(inner); }
    CarvingVectorGroup* group = nullptr;
    Carving* outer = nullptr;
    Carving* inner = nullptr;
};

// A widget point of the editing canvas over the temporary board's cell
// (x, y), searched through the canvas's own mapping.
QPoint pointOver(VectorGroupWin* canvas, double x, double y)
{
    canvas->updateGL();
    // Stays at (-1, -1) when no tried point comes closer than 4 cells, so a caller can tell that
    // the search failed.
    QPoint best(-1, -1);
    double bestDistance = 4;
    // Trying every second pixel each way keeps the search short; the result is the nearest of the
    // tried points, not of all pixels.
    for (int py = 0; py < canvas->height(); py += 2)
        for (int px = 0; px < canvas->width(); px += 2) {
            const BoardPixel p = canvas->mapCoord(px, py, canvas->board(), 0);
            if (p.face != 0)
                continue;
            const double d = std::hypot(p.x.value() - x, p.y.value() - y);
            if (d < bestDistance) {
                bestDistance = d;
                best = QPoint(px, py);
            }
        }
    return best;
}

} // namespace

TEST(VectorGroupEditor, APressChoosesTheRegionAndOkIsOneUndoStep)
{
    SKIP_WITHOUT_OPENGL();
    GroupCanvas main;
    const unsigned short outerId = main.outerId();
    ASSERT_NE(outerId, 0);
    // Kept as an address: OK must put another object in its place, and undo must bring back this
    // very one.
    VectorGroupData* before = main.data();
    ASSERT_EQ(before->state(outerId), RegionInfo::NotSelected);
    const QByteArray record = main.record();

    // Null data makes the panel edit a copy of the group's own. There is no delete in the test, as
    // the panel schedules its own deletion when it closes.
    auto* panel = new VectorGroupWidget(main.group, nullptr, &main.host);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Edit Vector Group"));
    EXPECT_EQ(main.host.surrogate, panel->canvas());
    // The temporary board spans the group's bounds.
    EXPECT_EQ(panel->board()->faceWidth(TopFace), 80);
    EXPECT_EQ(panel->board()->faceHeight(TopFace), 80);
    EXPECT_GT(panel->bitComboBox->count(), 0);
    QCoreApplication::processEvents();

    // A press in the frame, outside the hole (board cell (10, 40) is the
    // group's (110, 120)).
    const QPoint at = pointOver(panel->canvas(), 10.5, 40.5);
    ASSERT_GE(at.x(), 0);
    QTest::mouseClick(panel->canvas(), Qt::LeftButton, {}, at);
    EXPECT_EQ(panel->data()->state(outerId), RegionInfo::Selected);
    // Toggle is the mode the form starts in, so the press changes the frame alone and leaves the
    // hole as it was.
    EXPECT_EQ(panel->data()->state(main.innerId()), RegionInfo::NotSelected);
    EXPECT_EQ(before->state(outerId), RegionInfo::NotSelected) << "the group's own data waits for OK";
    shoot(panel, panel->canvas(), QStringLiteral("vector-group-editor"));
    const QVector<RegionInfo::State> drawn = panel->canvas()->drawnStates();
    EXPECT_TRUE(drawn.contains(RegionInfo::Selected));

    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    // The panel can still be read here, since its deletion is only scheduled; after the events are
    // settled below it must not be touched.
    EXPECT_EQ(panel->canvas()->board(), nullptr) << "the canvas let go of its board at OK";
    EXPECT_EQ(panel->data(), nullptr) << "the data is the group's";
    renderThenSettle(main.doc());
    VectorGroupData* handed = main.data();
    ASSERT_NE(handed, before);
    EXPECT_EQ(handed->state(outerId), RegionInfo::Selected);
    EXPECT_EQ(main.undo()->checkPointCount(), 1);
    // The name is the one the panel gave its session.
    EXPECT_EQ(main.doc()->undoName(), QStringLiteral("VectorGroupEdit"));
    const QByteArray chosen = main.record();
    ASSERT_TRUE(undoAndRender(main.doc()));
    EXPECT_EQ(main.data(), before);
    EXPECT_EQ(main.data()->state(outerId), RegionInfo::NotSelected);
    EXPECT_TRUE(fixture::sameBytes(record, main.record())) << "undo gives the board back exactly";
    ASSERT_TRUE(redoAndRender(main.doc()));
    EXPECT_EQ(main.data(), handed);
    EXPECT_TRUE(fixture::sameBytes(chosen, main.record())) << "redo gives the choice back exactly";
}

TEST(VectorGroupEditor, CancelAndAnUnchangedOkRecordNothingButOkWritesHide)
{
    SKIP_WITHOUT_OPENGL();
    GroupCanvas main;
    VectorGroupData* before = main.data();
    const QByteArray record = main.record();

    // QPointer turns null when the widget is destroyed, so the check after Cancel shows that the
    // deferred deletion has really happened.
    QPointer<VectorGroupWidget> panel = new VectorGroupWidget(main.group, nullptr, &main.host);
    panel->allRadioButton->setChecked(true);
    EXPECT_EQ(panel->mode(), VectorGroupData::All);
    // The press goes to the panel's copy, which Cancel throws away with the panel.
    QTest::mouseClick(panel->canvas(), Qt::LeftButton, {}, pointOver(panel->canvas(), 10.5, 40.5));
    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    renderThenSettle(main.doc());
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(main.data(), before);
    EXPECT_EQ(main.data()->state(main.outerId()), RegionInfo::NotSelected);
    EXPECT_EQ(main.undo()->eventCount(), 0);
    EXPECT_TRUE(fixture::sameBytes(record, main.record()));
    EXPECT_FALSE(main.view->isReadOnly());

    panel = new VectorGroupWidget(main.group, nullptr, &main.host);
    // The hide button sets neither of the change flags, so OK skips the handover and writes the
    // flag straight into the group's present data: same object, no undo event.
    QTest::mouseClick(panel->hidePushButton, Qt::LeftButton);
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    settle();
    EXPECT_EQ(main.data(), before);
    EXPECT_TRUE(main.data()->exclusion);
    EXPECT_EQ(main.undo()->eventCount(), 0);
}

TEST(VectorGroupEditor, ResetAndABitChoiceCountAsChanges)
{
    SKIP_WITHOUT_OPENGL();
    GroupCanvas main;
    // Set on the group's own data before the panel copies it, so that Reset has a selected region
    // to clear.
    main.data()->setState(main.outerId(), RegionInfo::Selected);
    VectorGroupData* before = main.data();

    auto* panel = new VectorGroupWidget(main.group, nullptr, &main.host);
    QTest::mouseClick(panel->resetPushButton, Qt::LeftButton);
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    settle();
    ASSERT_NE(main.data(), before);
    EXPECT_EQ(main.data()->state(main.outerId()), RegionInfo::NotSelected);
    EXPECT_EQ(main.undo()->checkPointCount(), 1);

    Bit* last = nullptr;
    // The combo box lists the V-groove bits in this same order, so the last one found here is its
    // entry at count() - 1.
    for (Bit* b : Bit::bits())
        if (b->type == Bit::VGroove)
            last = b;
    ASSERT_NE(last, nullptr);
    panel = new VectorGroupWidget(main.group, nullptr, &main.host);
    panel->bitComboBox->setCurrentIndex(panel->bitComboBox->count() - 1);
    // setCurrentIndex() does not emit textActivated, so the slot is called by hand, as a user's
    // choice would do.
    panel->bitSelected(panel->bitComboBox->currentText());
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    settle();
    EXPECT_EQ(main.data()->bit(), last);
    // The count covers both editors of this test: one step from Reset and one from the bit.
    EXPECT_EQ(main.undo()->checkPointCount(), 2);
}

TEST(Tesselator, ASquareIsTwoTrianglesAtTheGivenHeight)
{
    Tesselator t;
    const QVector<QelMath::Point3d> tris =
        t.triangulate({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 3);
    // A polygon of 4 corners splits into 4 - 2 = 2 triangles, each of three points.
    ASSERT_EQ(tris.size(), 6);
    double area = 0;
    for (int i = 0; i < tris.size(); i += 3) {
        EXPECT_EQ(tris[i].z, 3);
        // Half the absolute cross product of two edges, so the winding does not matter. The
        // corners (0, 0), (10, 0) and (10, 10) give 100 / 2 = 50, and two such halves make up the
        // square.
        area += std::abs((tris[i + 1].x - tris[i].x) * (tris[i + 2].y - tris[i].y)
                         - (tris[i + 2].x - tris[i].x) * (tris[i + 1].y - tris[i].y))
                / 2;
    }
    EXPECT_DOUBLE_EQ(area, 100);
    // The same object is used again, so this also shows that the square's triangles do not linger
    // in the result.
    EXPECT_TRUE(t.triangulate({}, 0).isEmpty());
    // A concave L of area 300: four triangles, nothing outside it.
    const QVector<QelMath::Point3d> l = t.triangulate({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, 0);
    ASSERT_EQ(l.size() % 3, 0);
    area = 0;
    for (int i = 0; i < l.size(); i += 3)
        area += std::abs((l[i + 1].x - l[i].x) * (l[i + 2].y - l[i].y) - (l[i + 2].x - l[i].x) * (l[i + 1].y - l[i].y))
                / 2;
    // Filling the notch straight across from (20, 10) to (10, 20) would add 50 and give 350, so
    // 300 shows that the inward corner was kept.
    EXPECT_DOUBLE_EQ(area, 300);
}
