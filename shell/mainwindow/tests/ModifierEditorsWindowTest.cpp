// The window's envelope command on a project: the editor takes the place of
// the document windows, and Cancel brings them back with the board as it
// was. Runs with the document windows under a virtual X server.
#include "foundation/runtime/Undo.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "modifiers/ui/envelope/EnvelopeEditWidget.h"
#include "modifiers/ui/profile/ProfileEditWidget.h"
#include "modifiers/ui/trajectory/PatternTrajectoryWidget.h"
#include "shell/mainwindow/MainForm.h"
#include "shell/widgets/tests/ShellTestUtil.h"
#include "tests/common/Fixture.h"

#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelltest;

TEST(DocumentWindows, TheEnvelopeEditorTakesTheDocumentsPlaceUntilCancel)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "document windows hold OpenGL views (run under xvfb-run)";
    PrivateHome home;
    BoxRecorder boxes;
    MainForm w{false};
    const QString path = home.path(QStringLiteral("sample.mpc"));
    QFile::copy(fixture::path("project", "sample.mpc"), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(w.fileOpen(path, true));
    Board* board = w.activeWin()->board();
    Carving* target = nullptr;
    for (int f = 0; f < faceCount && !target; ++f) {
        CarvingIterator it(board->nodes(Face(f)));
        for (Carving* c = it.toFirst(); c && !target; c = it.next())
            if (c->canEnvelope())
                target = c;
    }
    ASSERT_NE(target, nullptr) << "the sample holds a relief carving";
    target->setSelected(true, false);
    Envelope* before = target->envelope;
    const int events = board->undoStack()->eventCount();
    QWidget* documents = w.centralWidget();

    // (The action's enabled state follows the selection elsewhere.)
    w.editEnvelopeActivated();
    QPointer<EnvelopeEditWidget> panel = w.findChild<EnvelopeEditWidget*>();
    ASSERT_FALSE(panel.isNull());
    // The panel takes the whole central area; the documents are put aside.
    EXPECT_NE(w.centralWidget(), documents);
    EXPECT_TRUE(w.centralWidget()->isAncestorOf(panel.data()));
    EXPECT_FALSE(documents->isVisible());
    EXPECT_EQ(panel->carving(), target);
    EXPECT_TRUE(w.activeWin()->isReadOnly());
    shelltest::screenshot(&w, QStringLiteral("envelope-editor-in-window"));

    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(w.centralWidget(), documents);
    EXPECT_TRUE(documents->isVisible());
    EXPECT_FALSE(w.activeWin()->isReadOnly());
    EXPECT_EQ(target->envelope, before);
    EXPECT_EQ(board->undoStack()->eventCount(), events);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.join(QLatin1Char('\n')));
}

// The window's trajectory command on an outline of the sample: the property
// record opens the pattern trajectory editor in the documents' place, and
// Cancel brings them back with the outline as it was.
TEST(DocumentWindows, ThePatternTrajectoryCommandOpensItsEditorUntilCancel)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "document windows hold OpenGL views (run under xvfb-run)";
    PrivateHome home;
    BoxRecorder boxes;
    MainForm w{false};
    const QString path = home.path(QStringLiteral("sample.mpc"));
    QFile::copy(fixture::path("project", "sample.mpc"), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(w.fileOpen(path, true));
    Board* board = w.activeWin()->board();
    Carving* target = nullptr;
    for (int f = 0; f < faceCount && !target; ++f) {
        CarvingIterator it(board->nodes(Face(f)));
        for (Carving* c = it.toFirst(); c && !target; c = it.next())
            if (c->canPatternTrajectory())
                target = c;
    }
    if (!target)
        target = new Carving(board, TopFace, Carving::VectorOutline);
    if (target->vertices().empty()) {
        target->addVertex(Dim(20), Dim(20), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        target->addVertex(Dim(200), Dim(20), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    }
    target->setSelected(true, false);
    PatternTrajectory* before = target->trajectory;
    QWidget* documents = w.centralWidget();

    // (The property record may leave a step of its own.)
    w.patternTrajectoryActivated();
    const int events = board->undoStack()->eventCount();
    QPointer<PatternTrajectoryWidget> panel = w.findChild<PatternTrajectoryWidget*>();
    ASSERT_FALSE(panel.isNull());
    EXPECT_TRUE(w.centralWidget()->isAncestorOf(panel.data()));
    EXPECT_FALSE(documents->isVisible());
    EXPECT_EQ(panel->carving(), target);
    EXPECT_TRUE(w.activeWin()->isReadOnly());
    shelltest::screenshot(&w, QStringLiteral("pattern-trajectory-editor-in-window"));

    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(w.centralWidget(), documents);
    EXPECT_FALSE(w.activeWin()->isReadOnly());
    EXPECT_EQ(target->trajectory, before);
    EXPECT_EQ(board->undoStack()->eventCount(), events);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.join(QLatin1Char('\n')));
}

// The profile editor docks beside the documents, turns the perspective off
// while it is open, and Cancel gives both back with the outline unchanged.
TEST(DocumentWindows, TheProfileEditorDocksBesideTheDocumentsUntilCancel)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "document windows hold OpenGL views (run under xvfb-run)";
    PrivateHome home;
    BoxRecorder boxes;
    MainForm w{false};
    const QString path = home.path(QStringLiteral("sample.mpc"));
    QFile::copy(fixture::path("project", "sample.mpc"), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(w.fileOpen(path, true));
    Board* board = w.activeWin()->board();
    auto* target = new Carving(board, TopFace, Carving::VectorOutline);
    for (auto [x, y] : {std::pair{20, 20}, {120, 20}, {120, 90}, {20, 90}})
        target->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    ASSERT_TRUE(target->setAutoClose(true));
    const QelPtr<Surface> before = target->surface;
    const bool perspective = w.glPerspectiveAction->isChecked();
    const int events = board->undoStack()->eventCount();
    QWidget* documents = w.centralWidget();

    // As a double click on the carving asks for it.
    ASSERT_TRUE(w.editSurface(Surface::Extrude, {target}));
    QPointer<ProfileEditDockWin> dock = w.findChild<ProfileEditDockWin*>();
    ASSERT_FALSE(dock.isNull());
    EXPECT_EQ(w.centralWidget(), documents) << "the documents stay in view";
    EXPECT_EQ(w.dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    EXPECT_FALSE(w.glPerspectiveAction->isChecked());
    EXPECT_TRUE(w.activeWin()->isReadOnly());
    EXPECT_EQ(dock->panel()->board()->faceWidth(TopFace), 100);
    // The main canvas shows where the profile meets the carving.
    EXPECT_EQ(w.activeWin()->referenceFace(), int(TopFace));
    EXPECT_EQ(w.activeWin()->referenceCurves().size(), 4u);
    shelltest::screenshot(&w, QStringLiteral("profile-editor-in-window"));

    QTest::mouseClick(dock->panel()->buttonCancel, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dock.isNull());
    EXPECT_FALSE(w.activeWin()->isReadOnly());
    EXPECT_TRUE(w.activeWin()->referenceCurves().empty());
    EXPECT_EQ(w.glPerspectiveAction->isChecked(), perspective);
    EXPECT_EQ(target->surface.data(), before.data());
    EXPECT_EQ(board->undoStack()->eventCount(), events);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.join(QLatin1Char('\n')));
}
