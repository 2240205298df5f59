// The profile editor on a square outline: the small board sized from the
// outline with its guides, a profile stretched between the guides with the
// fit button, OK building the surface as one undo step that undo takes back
// exactly (and its drawing coming back when the surface is edited again),
// an unreadable drawing starting a fresh board, a rail sweep without a rail
// and OK without a profile refused with a message, the direction typed in the angle box, and the
// dock window's placement from the settings.
#include "../../canvas/tests/EditorTestUtil.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/undo/Undo.h"
#include "model/board/CarvingNode.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/generated/GeneratedSurfaces.h"
#include "modifiers/profile/ProfileBoard.h"
#include "curves/SmCompositeCurve.h"
#include "modifiers/ui/profile/FitPictures.h"
#include "modifiers/ui/profile/ProfileEditWidget.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace editortest;

namespace {

// Settings in a folder of the test's own, so that runs never see each
// other's remembered placements.
class PrivateSettings
{
public:
    PrivateSettings()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QelSettings::resetCaches();
    }
    ~PrivateSettings() { QelSettings::resetCaches(); }

private:
    QTemporaryDir m_dir;
};

struct Boxes : MessageService
{
    Boxes() { MessageService::install(this); }
    ~Boxes() override { MessageService::install(nullptr); }
    int show(Kind, QWidget*, const QString& caption, const QString& text, const QString&, const QString&,
             const QString&, int, int) override
    {
        shown << caption + QStringLiteral(": ") + text;
        return 0;
    }
    QStringList shown;
};

// The square 100..180 x 80..160 on the main board (64 cells thick).
struct SquareCanvas : MainCanvas
{
    SquareCanvas()
    {
        square = testoutline::polyline(board(), TopFace, {{100, 80}, {180, 80}, {180, 160}, {100, 160}}, true);
        undo()->clear();
    }
    PrivateSettings settings;
    Boxes boxes;
    Carving* square = nullptr;
};

// An open profile drawn on the editor's board, selected.
Carving* drawProfile(ProfileEditWidget* panel, double x0, double y0, double x1, double y1)
{
    Carving* c = testoutline::polyline(panel->board(), TopFace, {{x0, y0}, {x1, y1}});
    c->setSelected(true, false);
    return c;
}

std::pair<double, double> xRange(Carving* c)
{
    double lo = 1e9, hi = -1e9;
    for (Vertex* v : testoutline::points(c)) {
        lo = std::min(lo, v->x().value());
        hi = std::max(hi, v->x().value());
    }
    return {lo, hi};
}

// The box of one of the main canvas's guide curves (empty: none).
QRectF guideBox(const SmCompositeCurve* guide)
{
    if (!guide || guide->getNumberOfCurves() == 0)
        return {};
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    guide->updateBoundingBox(x0, y0, x1, y1);
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

void expectBox(const QRectF& box, double x0, double y0, double x1, double y1)
{
    EXPECT_NEAR(box.left(), x0, 0.5);
    EXPECT_NEAR(box.top(), y0, 0.5);
    EXPECT_NEAR(box.right(), x1, 0.5);
    EXPECT_NEAR(box.bottom(), y1, 0.5);
}

} // namespace

TEST(ProfileEditor, ExtrudeFitThenOkBuildsTheSurfaceAsOneUndoStep)
{
    SKIP_WITHOUT_OPENGL();
    SquareCanvas main;
    const QelPtr<Surface> before = main.square->surface;
    const QByteArray record = main.record();
    QPointer<ProfileEditDockWin> dock
        = new ProfileEditDockWin(Surface::Extrude, {main.square}, &main.host);
    ProfileEditWidget* panel = dock->panel();
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Edit Profile"));
    EXPECT_TRUE(main.host.workspaceShown) << "the editor docks beside the workspace";
    EXPECT_EQ(main.host.surrogate, panel->canvas());
    EXPECT_TRUE(main.view->isReadOnly());
    // The square's width across the vertical direction, its centre and
    // guides; the board as thick as the main one.
    ASSERT_NE(panel->board(), nullptr);
    EXPECT_EQ(panel->board()->faceWidth(TopFace), 80);
    EXPECT_EQ(panel->board()->faceThickness(TopFace), 64);
    EXPECT_TRUE(panel->board()->profileBoard);
    EXPECT_EQ(panel->canvas()->guideMode, ProfileEditWin::ExtrudeGuides);
    using Lines = QList<QPair<int, int>>;
    EXPECT_EQ(panel->canvas()->guideLines(80),
              (Lines{{40, GLDrawing::Yellow}, {0, GLDrawing::Red}, {80, GLDrawing::Green}}));
    EXPECT_TRUE(panel->fitToBoardPushButton->isHidden());
    EXPECT_TRUE(panel->reverseRailCheckBox->isHidden());
    EXPECT_FALSE(panel->angleButtonGroup->isHidden());

    Carving* profile = drawProfile(panel, 20, 10, 50, 40);
    QTest::mouseClick(panel->fitToGuidelinesPushButton, Qt::LeftButton);
    EXPECT_EQ(xRange(profile), std::make_pair(0.0, 80.0));
    shoot(panel, panel->canvas(), QStringLiteral("profile-editor"));

    const int steps = main.undo()->checkPointCount();
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    EXPECT_EQ(panel->canvas()->board(), nullptr) << "the canvas let go of the profile board at OK";
    EXPECT_TRUE(main.view->referenceCurves().empty());
    renderThenSettle(main.doc());
    EXPECT_TRUE(dock.isNull());
    EXPECT_FALSE(main.view->isReadOnly());
    EXPECT_EQ(main.undo()->checkPointCount(), steps + 1);
    EXPECT_EQ(main.doc()->undoName(), QStringLiteral("ProfileEdit"));
    auto* made = dynamic_cast<ExtrudeSurface*>(main.square->surface.data());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(main.square->region);
    EXPECT_EQ(made->angle, 90.0);
    EXPECT_EQ(made->mapDepth, 64);
    EXPECT_EQ(made->profiles.size(), 1);
    EXPECT_FLOAT_EQ(made->getPatternRise(), 30.0f / 128);
    EXPECT_EQ(made->profileTop, 40);
    ASSERT_TRUE(made->boardData && !made->boardData->isEmpty());
    QString why;
    const std::unique_ptr<Board> stored = ProfileBoard::load(*made->boardData, &why);
    ASSERT_NE(stored, nullptr) << why.toStdString();
    EXPECT_EQ(stored->faceWidth(TopFace), 80);

    // Editing the surface again brings the drawing back.
    dock = new ProfileEditDockWin(Surface::Extrude, {main.square}, &main.host);
    EXPECT_TRUE(dock->panel()->loadProblem().isEmpty());
    int carvings = 0;
    CarvingIterator it(dock->panel()->board()->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next())
        ++carvings;
    EXPECT_EQ(carvings, 1);
    QTest::mouseClick(dock->panel()->buttonCancel, Qt::LeftButton);
    renderThenSettle(main.doc());
    EXPECT_TRUE(dock.isNull());
    const QByteArray built = main.record();

    ASSERT_TRUE(undoAndRender(main.doc()));
    EXPECT_EQ(main.square->surface.data(), before.data());
    EXPECT_FALSE(main.square->region);
    EXPECT_TRUE(fixture::sameBytes(record, main.record())) << "undo gives the board back exactly";
    ASSERT_TRUE(redoAndRender(main.doc()));
    EXPECT_EQ(main.square->surface.data(), made);
    EXPECT_TRUE(fixture::sameBytes(built, main.record())) << "redo gives the surface back exactly";
    EXPECT_TRUE(main.boxes.shown.isEmpty()) << main.boxes.shown.join(QLatin1Char('\n')).toStdString();
}

TEST(ProfileEditor, AnUnreadableDrawingStartsAFreshBoardAndCancelChangesNothing)
{
    SKIP_WITHOUT_OPENGL();
    SquareCanvas main;
    QelPtr<Surface> broken(Surface::create(Surface::Revolve));
    broken->boardData = QelPtr<QByteArray>(new QByteArray("not a board"));
    main.square->surface = broken;
    const int events = main.undo()->eventCount();
    const QByteArray record = main.record();

    auto* dock = new ProfileEditDockWin(Surface::Revolve, {main.square}, &main.host);
    ProfileEditWidget* panel = dock->panel();
    EXPECT_FALSE(panel->loadProblem().isEmpty());
    ASSERT_NE(panel->board(), nullptr);
    // A revolve: the axis at 0, the outer radius at half the width.
    EXPECT_EQ(panel->board()->faceWidth(TopFace), 40);
    EXPECT_EQ(panel->canvas()->guideLines(40), (QList<QPair<int, int>>{{0, GLDrawing::Yellow}, {40, GLDrawing::White}}));
    EXPECT_TRUE(panel->angleButtonGroup->isHidden());
    drawProfile(panel, 0, 5, 30, 20);
    QTest::mouseClick(panel->clearButton, Qt::LeftButton);
    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    settle();
    EXPECT_EQ(main.square->surface.data(), broken.data());
    EXPECT_EQ(main.undo()->eventCount(), events);
    EXPECT_TRUE(fixture::sameBytes(record, main.record()));
    EXPECT_FALSE(main.view->isReadOnly());
}

TEST(ProfileEditor, ARailSweepWithoutARailIsRefusedWithAMessage)
{
    SKIP_WITHOUT_OPENGL();
    SquareCanvas main;
    const int steps = main.undo()->checkPointCount();
    auto* dock = new ProfileEditDockWin(Surface::SweepRail, {main.square}, &main.host);
    QPointer<ProfileEditWidget> panel = dock->panel();
    EXPECT_FALSE(panel->reverseRailCheckBox->isHidden());
    drawProfile(panel, 10, 10, 40, 30);
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    settle();
    ASSERT_FALSE(panel.isNull()) << "the editor stays open";
    ASSERT_EQ(main.boxes.shown.size(), 1);
    EXPECT_TRUE(main.boxes.shown[0].contains(QStringLiteral("rail")));
    EXPECT_EQ(main.undo()->checkPointCount(), steps);
    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    settle();
}

// OK without a selected profile builds nothing: with outlines drawn but
// none selected, or nothing drawn on a carving without such a surface, it
// says why and the editor stays open; after Clear All on a carving that has
// the surface, OK takes the surface away.
TEST(ProfileEditor, OkWithoutAProfileSaysWhyOrTakesTheSurfaceAway)
{
    SKIP_WITHOUT_OPENGL();
    SquareCanvas main;
    const auto open = [&] { return QPointer<ProfileEditWidget>((new ProfileEditDockWin(Surface::Extrude, {main.square}, &main.host))->panel()); };
    const int steps = main.undo()->checkPointCount();

    // Drawn, not selected.
    QPointer<ProfileEditWidget> panel = open();
    drawProfile(panel, 20, 10, 50, 40)->setSelected(false, false);
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    settle();
    ASSERT_FALSE(panel.isNull()) << "the editor stays open";
    ASSERT_EQ(main.boxes.shown.size(), 1);
    EXPECT_TRUE(main.boxes.shown[0].startsWith(QStringLiteral("Edit Profile: No profile is selected")))
        << main.boxes.shown[0].toStdString();
    // Nothing drawn on a carving without the surface.
    QTest::mouseClick(panel->clearButton, Qt::LeftButton);
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    settle();
    ASSERT_FALSE(panel.isNull());
    ASSERT_EQ(main.boxes.shown.size(), 2);
    EXPECT_TRUE(main.boxes.shown[1].startsWith(QStringLiteral("Edit Profile: There is no profile yet")))
        << main.boxes.shown[1].toStdString();
    EXPECT_EQ(main.undo()->checkPointCount(), steps) << "nothing applied";
    EXPECT_FALSE(main.square->region);

    // A profile drawn, selected and applied; then cleared and OK again.
    drawProfile(panel, 20, 10, 50, 40);
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    settle();
    ASSERT_TRUE(panel.isNull());
    ASSERT_EQ(main.square->surface->type, Surface::Extrude);
    panel = open();
    QTest::mouseClick(panel->clearButton, Qt::LeftButton);
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    settle();
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(main.square->surface->type, Surface::None);
    EXPECT_FALSE(main.square->region);
    EXPECT_EQ(main.boxes.shown.size(), 2) << "no word when the surface is taken away as asked";
}

TEST(ProfileEditor, TheAngleBoxTakesTheDirectionModulo180)
{
    SKIP_WITHOUT_OPENGL();
    SquareCanvas main;
    auto* dock = new ProfileEditDockWin(Surface::Extrude, {main.square}, &main.host);
    ProfileEditWidget* panel = dock->panel();
    QTest::mouseClick(panel->angleRadio, Qt::LeftButton);
    ASSERT_TRUE(panel->angleBox->isEnabled());
    struct Case
    {
        const char* typed;
        double direction;
        QRadioButton* on;
    } cases[] = {{"-30", 150, panel->angleRadio},     {"270", 90, panel->verticalRadio},
                 {"180", 0, panel->horizontalRadio},  {"-180", 0, panel->horizontalRadio},
                 {"45", 45, panel->angleRadio}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        panel->angleBox->setEnabled(true);
        panel->angleBox->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(panel->angleBox, Qt::Key_Return);
        EXPECT_EQ(panel->direction(), c.direction);
        EXPECT_TRUE(c.on->isChecked());
    }
    // The direction already set changes nothing and builds nothing anew.
    const Board* board = panel->board();
    const int undone = board->undoStack()->eventCount();
    panel->angleBox->setText(QStringLiteral("225"));
    QTest::keyClick(panel->angleBox, Qt::Key_Return);
    EXPECT_EQ(panel->direction(), 45);
    EXPECT_EQ(board->undoStack()->eventCount(), undone);
    // At 45 degrees the square's extent across the direction is its
    // diagonal.
    EXPECT_NEAR(panel->board()->faceWidth(TopFace), 113, 2);
    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    settle();
}

TEST(ProfileEditor, TheDockWindowGoesWhereTheSettingsSay)
{
    SKIP_WITHOUT_OPENGL();
    SquareCanvas main;
    struct WindowHost : Host
    {
        QMainWindow* window = nullptr;
        QMainWindow* mainWindow() const override { return window; }
    } host;
    QMainWindow window;
    window.resize(900, 700);
    window.setCentralWidget(new QWidget);
    window.show();
    host.window = &window;
    host.active = main.view;
    struct Case
    {
        int preference, last, placement;
    } cases[] = {{0, -1, 2}, {0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {2, 1, 2}, {3, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.preference << " " << c.last);
        {
            QelSettings s;
            s.writeEntry(QStringLiteral("/state/profile/dockPreference"), c.preference);
            s.writeEntry(QStringLiteral("/state/profile/useLastPosition"), c.last);
        }
        auto* dock = new ProfileEditDockWin(Surface::Extrude, {main.square}, &host, &window);
        EXPECT_EQ(dock->placement(), c.placement);
        if (c.placement != 0)
            EXPECT_EQ(window.dockWidgetArea(dock), c.placement == 1 ? Qt::TopDockWidgetArea : Qt::BottomDockWidgetArea);
        else
            EXPECT_TRUE(dock->isFloating());
        QTest::mouseClick(dock->panel()->buttonCancel, Qt::LeftButton);
        settle();
    }
}

TEST(ProfileEditor, ASweepSizesItsBoardFromTheMainBoardAndTakesARoundSweepsDrawing)
{
    SKIP_WITHOUT_OPENGL();
    SquareCanvas main;
    // A drawing kept by a round sweep: a board with one profile.
    Board kept(128, 300, 64, 64, Inches, QString(), false, true);
    testoutline::polyline(&kept, TopFace, {{10, 10}, {60, 30}});
    QelPtr<Surface> round(Surface::create(Surface::SweepRound));
    round->boardData = QelPtr<QByteArray>(new QByteArray);
    ASSERT_TRUE(ProfileBoard::save(kept, *round->boardData));
    main.square->surface = round;

    auto* dock = new ProfileEditDockWin(Surface::SweepCorner, {main.square}, &main.host);
    ProfileEditWidget* panel = dock->panel();
    EXPECT_TRUE(panel->loadProblem().isEmpty());
    int carvings = 0;
    CarvingIterator it(panel->board()->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next())
        ++carvings;
    EXPECT_EQ(carvings, 1) << "a corner sweep edits a round sweep's drawing";
    // The main board's diagonal: sqrt(400^2 + 300^2).
    EXPECT_EQ(panel->board()->faceWidth(TopFace), 500);
    EXPECT_EQ(panel->canvas()->centre, 250);
    EXPECT_EQ(panel->canvas()->guideMode, ProfileEditWin::SweepGuides);
    EXPECT_GE(panel->canvas()->leftOffset, 0);
    EXPECT_GE(panel->canvas()->rightOffset, 0);
    EXPECT_TRUE(panel->reverseRailCheckBox->isHidden());
    EXPECT_FALSE(panel->fitToBoardPushButton->isHidden());
    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    settle();
    EXPECT_EQ(main.square->surface.data(), round.data());
}

// While the editor is open the main canvas draws, on the target's face,
// where the profile meets the carving: for an extrusion the left, right and
// centre lines across the square and its base line, following the
// direction; for a sweep the rail's inner and outer bounds; for a rail
// sweep the two rails. Closing the editor clears them.
TEST(ProfileEditor, TheMainCanvasShowsTheGuideCurvesWhileTheEditorIsOpen)
{
    SKIP_WITHOUT_OPENGL();
    SquareCanvas main;
    BoardWin* view = main.view;
    auto* dock = new ProfileEditDockWin(Surface::Extrude, {main.square}, &main.host);
    EXPECT_EQ(view->referenceFace(), int(TopFace));
    {
        const auto& g = view->referenceCurves();
        ASSERT_EQ(g.size(), 4u);
        // Vertical: across the square from its top edge (y 160) down.
        expectBox(guideBox(g[0].get()), 100, 80, 100, 160); // left, red
        expectBox(guideBox(g[1].get()), 180, 80, 180, 160); // right, green
        expectBox(guideBox(g[2].get()), 140, 80, 140, 160); // centre, yellow
        expectBox(guideBox(g[3].get()), 100, 160, 180, 160); // base line
    }
    // Horizontal: the lines run along x from the bottom edge up.
    QTest::mouseClick(dock->panel()->horizontalRadio, Qt::LeftButton);
    ASSERT_EQ(dock->panel()->direction(), 0.0);
    {
        const auto& g = view->referenceCurves();
        ASSERT_EQ(g.size(), 4u);
        expectBox(guideBox(g[0].get()), 100, 80, 180, 80);
        expectBox(guideBox(g[1].get()), 100, 160, 180, 160);
        expectBox(guideBox(g[2].get()), 100, 120, 180, 120);
    }
    QTest::mouseClick(dock->panel()->buttonCancel, Qt::LeftButton);
    settle();
    EXPECT_EQ(view->referenceFace(), -1);
    EXPECT_TRUE(view->referenceCurves().empty());

    // A corner sweep: the bounds lie around and inside the square.
    dock = new ProfileEditDockWin(Surface::SweepCorner, {main.square}, &main.host);
    {
        const auto& g = view->referenceCurves();
        ASSERT_EQ(g.size(), 2u);
        const QRectF square(QPointF(100, 80), QPointF(180, 160));
        const QRectF inner = guideBox(g[0].get()), outer = guideBox(g[1].get());
        ASSERT_FALSE(inner.isEmpty());
        ASSERT_FALSE(outer.isEmpty());
        EXPECT_TRUE(square.contains(inner));
        EXPECT_TRUE(inner.adjusted(-0.5, -0.5, 0.5, 0.5).contains(QPointF(140, 120)));
        EXPECT_TRUE(outer.contains(square));
        EXPECT_GT(outer.width(), square.width() + 100);
    }
    QTest::mouseClick(dock->panel()->buttonCancel, Qt::LeftButton);
    settle();
    EXPECT_TRUE(view->referenceCurves().empty());

    // A rail sweep: the target's outline first, the rail's second.
    Carving* rail = testoutline::polyline(main.board(), TopFace, {{220, 60}, {300, 60}, {300, 200}});
    dock = new ProfileEditDockWin(Surface::SweepRail, {main.square, rail}, &main.host);
    {
        const auto& g = view->referenceCurves();
        ASSERT_EQ(g.size(), 2u);
        expectBox(guideBox(g[0].get()), 100, 80, 180, 160);
        expectBox(guideBox(g[1].get()), 220, 60, 300, 200);
    }
    // OK (with a profile) closes the editor and clears them too.
    drawProfile(dock->panel(), 10, 10, 40, 30);
    QTest::mouseClick(dock->panel()->buttonOk, Qt::LeftButton);
    settle();
    EXPECT_TRUE(view->referenceCurves().empty());
    EXPECT_EQ(view->referenceFace(), -1);
}

// A profile reaching above the board is cut at its thickness plus the
// cut-through slop (0.063 inch) in the surface's top and rise, one below 0
// is counted from 0, and a sweep takes the drawing's centre as its rail
// position.
TEST(ProfileEditor, OkClipsTheProfileTopAndASweepKeepsItsRailPosition)
{
    SKIP_WITHOUT_OPENGL();
    SquareCanvas main;
    auto* dock = new ProfileEditDockWin(Surface::SweepCorner, {main.square}, &main.host);
    ProfileEditWidget* panel = dock->panel();
    drawProfile(panel, 200, -10, 260, 100);
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    settle();
    auto* made = dynamic_cast<SweepSurface*>(main.square->surface.data());
    ASSERT_NE(made, nullptr);
    // 64 cells thick at 128 cells an inch: the limit is 64 + 8.064.
    EXPECT_EQ(made->profileTop, 72);
    EXPECT_FLOAT_EQ(made->getPatternRise(), float(72.064 / 128));
    EXPECT_EQ(made->railX, 250.0);
    EXPECT_EQ(made->mapDepth, 64);
}

// The four fit buttons show their pictures in place of "...", each telling
// its guides apart, with their tool tips kept.
TEST(ProfileEditor, TheFitButtonsShowTheirPictures)
{
    SKIP_WITHOUT_OPENGL();
    SquareCanvas main;
    auto* dock = new ProfileEditDockWin(Surface::SweepRail, {main.square}, &main.host);
    ProfileEditWidget* panel = dock->panel();
    QList<QImage> seen;
    for (QPushButton* b : {panel->fitToBoardPushButton, panel->fitToGuidelinesPushButton,
                           panel->fitLeftToCenterPushButton, panel->fitCenterToRightPushButton}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_TRUE(b->text().isEmpty());
        EXPECT_FALSE(b->toolTip().isEmpty());
        ASSERT_FALSE(b->icon().isNull());
        const QImage picture = b->icon().pixmap(22, 22).toImage();
        EXPECT_EQ(picture.size(), QSize(22, 22));
        EXPECT_FALSE(seen.contains(picture)) << "each picture differs";
        seen << picture;
    }
    EXPECT_TRUE(fitPicture(QStringLiteral("nothing.png")).isNull());
    // The four side by side, large enough to look at.
    QImage strip(4 * 64, 64, QImage::Format_ARGB32);
    strip.fill(Qt::white);
    {
        QPainter p(&strip);
        int x = 0;
        for (const char* name : {"AdjustToBoard_22.png", "AdjustVisible_22.png", "AdjustLeft_22.png",
                                 "AdjustRight_22.png"}) {
            p.drawPixmap(x, 0, fitPicture(QString::fromLatin1(name), 64));
            x += 64;
        }
    }
    EXPECT_FALSE(screenshot::save(strip, QStringLiteral("profile-fit-pictures")).isEmpty());
    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    settle();
}
