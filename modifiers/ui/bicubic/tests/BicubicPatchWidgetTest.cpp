// The bicubic patch panel: it shows the centred copy in a 3D canvas, and
// neither Preview, nor OK after moving the copy, nor Cancel touches the
// carving or records a step.
#include "../../canvas/tests/EditorTestUtil.h"
#include "foundation/undo/Undo.h"
#include "modifiers/bicubic/BicubicPatch.h"
#include "modifiers/ui/bicubic/BicubicPatchWidget.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace editortest;

// Runs the same scenario once per closing button, each time with a new panel on the same main
// canvas, and compares the carving, the undo count and the recorded bytes with their state before
// the panel opened.
TEST(BicubicPatchPanel, NothingReachesTheCarvingWhateverTheButton)
{
    SKIP_WITHOUT_OPENGL();
    MainCanvas main;
    for (QString button : {QStringLiteral("buttonOk"), QStringLiteral("buttonCancel")}) {
        SCOPED_TRACE(button.toStdString());
        const int events = main.undo()->eventCount();
        const QByteArray record = main.record();
        // The guarded pointer turns null when the panel is destroyed, which the check after
        // settling relies on.
        QPointer<BicubicPatchWidget> panel = new BicubicPatchWidget(main.relief, &main.host);
        EXPECT_EQ(panel->windowTitle(), QStringLiteral("Edit Patch"));
        EXPECT_EQ(main.host.shownPanel, panel.data());
        EXPECT_TRUE(main.view->isReadOnly());
        ASSERT_NE(panel->patch(), nullptr);
        EXPECT_EQ(panel->canvas()->board(), panel->patch()->board());
        // The 100 x 60 carving on a 220 x 140 board.
        EXPECT_EQ(panel->patch()->board()->faceWidth(TopFace), 220);
        // Centring leaves (220 - 100) / 2 = 60 at the left and right, and (140 - 60) / 2 = 40
        // above and below.
        EXPECT_EQ(panel->patch()->board()->faceHeight(TopFace), 140);
        if (button == QLatin1String("buttonOk"))
            shoot(panel, panel->canvas(), QStringLiteral("bicubic-patch-panel"));
        QTest::mouseClick(panel->previewButton, Qt::LeftButton);
        // Gives the copy a change that would show up in the carving if OK wrote it back.
        panel->patch()->copy()->offset(Dim(15), Dim(-7));
        QTest::mouseClick(panel->findChild<QPushButton*>(button), Qt::LeftButton);
        // Checked before settling, while the panel awaiting deletion still exists.
        EXPECT_EQ(panel->canvas()->board(), nullptr) << "the canvas let go of the patch's board";
        renderThenSettle(main.doc());
        EXPECT_TRUE(panel.isNull());
        int x = 0, y = 0, w = 0, h = 0;
        main.relief->dimensions(&x, &y, &w, &h);
        // An offset of 15, -7 reaching the carving would move it away from 40, 50.
        EXPECT_EQ(QRect(x, y, w, h), QRect(40, 50, 100, 60));
        EXPECT_EQ(main.undo()->eventCount(), events);
        EXPECT_TRUE(fixture::sameBytes(record, main.record()));
        EXPECT_FALSE(main.view->isReadOnly());
        EXPECT_TRUE(main.host.workspaceShown);
    }
}
