// The modifier editors in the main window, on the sample project: each takes
// the place of the document windows (or docks beside them) and Cancel brings
// them back with the board as it was; while an editor is open its canvas
// stands in for the document's, so that the window's edit commands, undo and
// redo act on the editor's own board, and each kind of editing canvas keeps
// its own view options. Runs with the document windows under a virtual X
// server.
#include "foundation/settings/QelSettings.h"
#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/Clipboard.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "modifiers/ui/bicubic/BicubicPatchWidget.h"
#include "modifiers/ui/envelope/EnvelopeEditWidget.h"
#include "modifiers/ui/profile/ProfileEditWidget.h"
#include "modifiers/ui/trajectory/PatternTrajectoryWidget.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "tests/common/Fixture.h"
#include "tests/common/StreamTestUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>

using namespace shelltest;

namespace {

// The window with the sample project open in a document window.
struct Sample : Window
{
    Sample()
    {
        const QString path = home.path(QStringLiteral("sample.mpc"));
        QFile::copy(fixture::path("project", "sample.mpc"), path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        opened = w.fileOpen(path, true);
    }
    Board* board() const { return w.documentWin()->board(); }
    Undo* undo() const { return board()->undoStack(); }
    // The board's record, as a save writes it.
    QByteArray bytes() const
    {
        return testutil::written([&](Fio& f) { board()->save(&f); });
    }
    // The first carving of the board that can take the modifier (null:
    // none).
    Carving* first(bool (Carving::*can)() const) const
    {
        for (int f = 0; f < faceCount; ++f) {
            CarvingIterator it(board()->nodes(Face(f)));
            for (Carving* c = it.toFirst(); c; c = it.next())
                if ((c->*can)())
                    return c;
        }
        return nullptr;
    }
    // A closed 100 x 70 cell outline added to the top face.
    Carving* square() const
    {
        auto* c = new Carving(board(), TopFace, Carving::VectorOutline);
        for (auto [x, y] : {std::pair{20, 20}, {120, 20}, {120, 90}, {20, 90}})
            c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        EXPECT_TRUE(c->setAutoClose(true));
        return c;
    }
    bool opened = false;
};

int carvingCount(Board* b)
{
    int n = 0;
    CarvingIterator it(b->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next())
        ++n;
    return n;
}

// Runs the deletion OK or Cancel asked for.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(DocumentWindows, TheEnvelopeEditorTakesTheDocumentsPlaceUntilCancel)
{
    SKIP_WITHOUT_X();
    Sample s;
    ASSERT_TRUE(s.opened);
    MainForm& w = s.w;
    Carving* target = s.first(&Carving::canEnvelope);
    ASSERT_NE(target, nullptr) << "the sample holds a relief carving";
    target->setSelected(true, false);
    Envelope* before = target->envelope;
    const int events = s.undo()->eventCount();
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
    EXPECT_TRUE(w.documentWin()->isReadOnly());
    EXPECT_EQ(w.activeWin(), panel->canvas());
    shelltest::screenshot(&w, QStringLiteral("envelope-editor-in-window"));

    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    settle();
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(w.centralWidget(), documents);
    EXPECT_TRUE(documents->isVisible());
    EXPECT_EQ(w.activeWin(), w.documentWin());
    EXPECT_FALSE(w.activeWin()->isReadOnly());
    EXPECT_EQ(target->envelope, before);
    EXPECT_EQ(s.undo()->eventCount(), events);
    EXPECT_TRUE(s.boxes.boxes.isEmpty()) << qPrintable(s.boxes.boxes.join(QLatin1Char('\n')));
}

// The window's trajectory command on an outline of the sample: the property
// record opens the pattern trajectory editor in the documents' place, and
// Cancel brings them back with the outline as it was.
TEST(DocumentWindows, ThePatternTrajectoryCommandOpensItsEditorUntilCancel)
{
    SKIP_WITHOUT_X();
    Sample s;
    ASSERT_TRUE(s.opened);
    MainForm& w = s.w;
    Carving* target = s.first(&Carving::canPatternTrajectory);
    if (!target)
        target = new Carving(s.board(), TopFace, Carving::VectorOutline);
    if (target->vertices().empty()) {
        target->addVertex(Dim(20), Dim(20), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        target->addVertex(Dim(200), Dim(20), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    }
    target->setSelected(true, false);
    PatternTrajectory* before = target->trajectory;
    QWidget* documents = w.centralWidget();

    // (The property record may leave a step of its own.)
    w.patternTrajectoryActivated();
    const int events = s.undo()->eventCount();
    QPointer<PatternTrajectoryWidget> panel = w.findChild<PatternTrajectoryWidget*>();
    ASSERT_FALSE(panel.isNull());
    EXPECT_TRUE(w.centralWidget()->isAncestorOf(panel.data()));
    EXPECT_FALSE(documents->isVisible());
    EXPECT_EQ(panel->carving(), target);
    EXPECT_TRUE(w.documentWin()->isReadOnly());
    shelltest::screenshot(&w, QStringLiteral("pattern-trajectory-editor-in-window"));

    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    settle();
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(w.centralWidget(), documents);
    EXPECT_FALSE(w.activeWin()->isReadOnly());
    EXPECT_EQ(target->trajectory, before);
    EXPECT_EQ(s.undo()->eventCount(), events);
    EXPECT_TRUE(s.boxes.boxes.isEmpty()) << qPrintable(s.boxes.boxes.join(QLatin1Char('\n')));
}

// The profile editor docks beside the documents, turns the perspective off
// while it is open, and Cancel gives both back with the outline unchanged.
TEST(DocumentWindows, TheProfileEditorDocksBesideTheDocumentsUntilCancel)
{
    SKIP_WITHOUT_X();
    Sample s;
    ASSERT_TRUE(s.opened);
    MainForm& w = s.w;
    Carving* target = s.square();
    const QelPtr<Surface> before = target->surface;
    const bool perspective = w.glPerspectiveAction->isChecked();
    const int events = s.undo()->eventCount();
    QWidget* documents = w.centralWidget();

    // As a double click on the carving asks for it.
    ASSERT_TRUE(w.editSurface(Surface::Extrude, {target}));
    QPointer<ProfileEditDockWin> dock = w.findChild<ProfileEditDockWin*>();
    ASSERT_FALSE(dock.isNull());
    EXPECT_EQ(w.centralWidget(), documents) << "the documents stay in view";
    EXPECT_EQ(w.dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    EXPECT_FALSE(w.glPerspectiveAction->isChecked());
    EXPECT_TRUE(w.documentWin()->isReadOnly());
    EXPECT_EQ(dock->panel()->board()->faceWidth(TopFace), 100);
    // The main canvas shows where the profile meets the carving.
    EXPECT_EQ(w.documentWin()->referenceFace(), int(TopFace));
    EXPECT_EQ(w.documentWin()->referenceCurves().size(), 4u);
    // One editor at a time: a second request opens nothing.
    EXPECT_FALSE(w.editSurface(Surface::Extrude, {target}));
    EXPECT_EQ(w.findChildren<ProfileEditDockWin*>().size(), 1);
    shelltest::screenshot(&w, QStringLiteral("profile-editor-in-window"));

    QTest::mouseClick(dock->panel()->buttonCancel, Qt::LeftButton);
    settle();
    EXPECT_TRUE(dock.isNull());
    EXPECT_FALSE(w.activeWin()->isReadOnly());
    EXPECT_TRUE(w.activeWin()->referenceCurves().empty());
    EXPECT_EQ(w.glPerspectiveAction->isChecked(), perspective);
    EXPECT_EQ(target->surface.data(), before.data());
    EXPECT_EQ(s.undo()->eventCount(), events);
    EXPECT_TRUE(s.boxes.boxes.isEmpty()) << qPrintable(s.boxes.boxes.join(QLatin1Char('\n')));
}

// While the profile editor is open, the Edit menu's paste, undo and redo act
// on the editor's board and follow its undo stack; the document keeps its
// own steps, which undo reaches again once the editor is gone.
TEST(DocumentWindows, EditCommandsUndoAndRedoFollowAnOpenEditor)
{
    SKIP_WITHOUT_X();
    Sample s;
    ASSERT_TRUE(s.opened);
    MainForm& w = s.w;
    BoardWin* document = w.documentWin();
    Carving* target = s.square();
    s.board()->clearSelected();
    target->setSelected(true, false);
    // One step of the document's own: the outline pasted once.
    QApplication::clipboard()->setMimeData(new CarvingDrag(QList<CarvingNode*>{target}));
    w.updatePasteAction();
    ASSERT_TRUE(w.editPasteAction->isEnabled());
    w.editPasteAction->trigger();
    const int onBoard = carvingCount(s.board());
    const int steps = s.undo()->checkPointCount();
    ASSERT_TRUE(w.editUndoAction->isEnabled());
    s.board()->clearSelected();
    const QByteArray bytes = s.bytes();

    ASSERT_TRUE(w.editSurface(Surface::Extrude, {target}));
    QPointer<ProfileEditDockWin> dock = w.findChild<ProfileEditDockWin*>();
    ASSERT_FALSE(dock.isNull());
    ProfileEditWin* editor = dock->panel()->canvas();
    Board* temp = dock->panel()->board();
    EXPECT_EQ(w.activeWin(), editor);
    EXPECT_EQ(document->surrogate(), editor);
    EXPECT_TRUE(w.editorOpen());
    EXPECT_EQ(editor->host(), static_cast<CanvasHost*>(&w)) << "the editor works with the window's tools";
    EXPECT_FALSE(w.fileCloseAction->isEnabled());
    const int drawn = carvingCount(temp);
    const bool couldUndo = editor->document()->undoStack()->canUndo();
    EXPECT_EQ(w.editUndoAction->isEnabled(), couldUndo);

    // Two edits on the editor's board through the window's command.
    ASSERT_TRUE(w.editPasteAction->isEnabled());
    w.editPasteAction->trigger();
    w.editPasteAction->trigger();
    EXPECT_EQ(carvingCount(temp), drawn + 2);
    EXPECT_EQ(carvingCount(s.board()), onBoard);
    EXPECT_EQ(s.undo()->checkPointCount(), steps);
    EXPECT_TRUE(w.editUndoAction->isEnabled());
    EXPECT_FALSE(w.editRedoAction->isEnabled());

    // Undo takes back the editor's last step, redo is offered.
    w.editUndoAction->trigger();
    EXPECT_EQ(carvingCount(temp), drawn + 1);
    EXPECT_TRUE(w.editUndoAction->isEnabled());
    EXPECT_TRUE(w.editRedoAction->isEnabled());
    EXPECT_EQ(w.editUndoAction->text(), QStringLiteral("&Undo"));
    EXPECT_EQ(w.editRedoAction->text(), QStringLiteral("&Redo"));
    s.board()->clearSelected();
    EXPECT_EQ(s.bytes(), bytes) << "the document is untouched while the editor is open";

    // A right click on the editor's canvas opens no menu.
    QTest::mouseClick(editor, Qt::RightButton, {}, editor->rect().center());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    QTest::mouseClick(dock->panel()->buttonCancel, Qt::LeftButton);
    settle();
    ASSERT_TRUE(dock.isNull());
    EXPECT_EQ(w.activeWin(), document);
    EXPECT_EQ(document->surrogate(), nullptr);
    EXPECT_FALSE(w.editorOpen());
    EXPECT_TRUE(w.fileCloseAction->isEnabled());
    s.board()->clearSelected();
    EXPECT_EQ(s.bytes(), bytes) << "Cancel leaves the document's board as it was";
    EXPECT_EQ(s.undo()->checkPointCount(), steps);

    // The document's own step is undone as before.
    ASSERT_TRUE(w.editUndoAction->isEnabled());
    EXPECT_FALSE(w.editRedoAction->isEnabled());
    w.editUndoAction->trigger();
    EXPECT_EQ(carvingCount(s.board()), onBoard - 1);
    EXPECT_TRUE(w.editRedoAction->isEnabled());
    EXPECT_TRUE(s.boxes.boxes.isEmpty()) << qPrintable(s.boxes.boxes.join(QLatin1Char('\n')));
}

// Each kind of editing canvas reads and writes its own grid and snap
// options ("boardwin/" and the kind); the document canvas never takes them,
// and the window's view actions show its own options again after Cancel.
TEST(DocumentWindows, EachKindOfEditorKeepsItsOwnViewOptions)
{
    SKIP_WITHOUT_X();
    struct Row
    {
        const char* editor;
        QString kind;
        // Opens the editor; the button that cancels it.
        std::function<QPushButton*(Sample&)> open;
    };
    const Row rows[] = {
        {"envelope", QStringLiteral("envelope"),
         [](Sample& s) -> QPushButton* {
             Carving* c = s.first(&Carving::canEnvelope);
             s.w.openEnvelopeEditorOn(c);
             auto* p = s.w.findChild<EnvelopeEditWidget*>();
             return p ? p->buttonCancel : nullptr;
         }},
        {"trajectory", QStringLiteral("trajectory"),
         [](Sample& s) -> QPushButton* {
             s.w.openTrajectoryEditorOn(s.square());
             auto* p = s.w.findChild<PatternTrajectoryWidget*>();
             return p ? p->buttonCancel : nullptr;
         }},
        {"profile", QStringLiteral("profile"),
         [](Sample& s) -> QPushButton* {
             s.w.openProfileEditorOn(Surface::Extrude, {s.square()});
             auto* d = s.w.findChild<ProfileEditDockWin*>();
             return d ? d->panel()->buttonCancel : nullptr;
         }},
        {"bicubic patch", QString(),
         [](Sample& s) -> QPushButton* {
             s.w.openBicubicPatchOn(s.first(&Carving::canEnvelope));
             auto* p = s.w.findChild<BicubicPatchWidget*>();
             return p ? p->buttonCancel : nullptr;
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.editor);
        Sample s;
        ASSERT_TRUE(s.opened);
        MainForm& w = s.w;
        const QString prefix = QStringLiteral("boardwin/") + r.kind;
        {
            QelSettings settings;
            settings.writeEntry(prefix + QStringLiteral("ViewGrid"), true);
            settings.writeEntry(prefix + QStringLiteral("SnapInteval"), 0.25);
        }
        w.viewGridAction->setChecked(false);
        w.snapGridAction->setChecked(false);
        BoardWin* document = w.documentWin();
        const BoardWin::Options before = document->getOptions();
        const double snapBefore = document->snapInterval();
        const bool textured = w.woodTextureAction->isChecked();

        QPointer<QPushButton> cancel = r.open(s);
        ASSERT_FALSE(cancel.isNull());
        BoardWin* editor = w.activeWin();
        ASSERT_NE(editor, document);
        EXPECT_EQ(MainForm::boardWinKind(editor), r.kind);
        EXPECT_TRUE(w.viewGridAction->isChecked());
        EXPECT_TRUE(editor->getOptions().grid);
        EXPECT_DOUBLE_EQ(editor->snapInterval(), 0.25);
        EXPECT_FALSE(editor->getOptions().texture) << "no wood texture while an editor is open";
        // The user turns snapping on in the editor.
        w.snapGridAction->setChecked(true);
        EXPECT_TRUE(editor->getOptions().snapGrid);
        EXPECT_FALSE(document->getOptions().grid);
        EXPECT_FALSE(document->getOptions().snapGrid);

        QTest::mouseClick(cancel, Qt::LeftButton);
        settle();
        EXPECT_EQ(w.activeWin(), document);
        QelSettings settings;
        EXPECT_TRUE(settings.readBoolEntry(prefix + QStringLiteral("SnapGrid"), false));
        EXPECT_TRUE(settings.readBoolEntry(prefix + QStringLiteral("ViewGrid"), false));
        EXPECT_DOUBLE_EQ(settings.readDoubleEntry(prefix + QStringLiteral("SnapInteval"), 0), 0.25);
        EXPECT_FALSE(w.viewGridAction->isChecked());
        EXPECT_FALSE(w.snapGridAction->isChecked());
        EXPECT_EQ(w.woodTextureAction->isChecked(), textured);
        const BoardWin::Options after = document->getOptions();
        EXPECT_EQ(after.grid, before.grid);
        EXPECT_EQ(after.snapGrid, before.snapGrid);
        EXPECT_EQ(after.texture, before.texture);
        EXPECT_DOUBLE_EQ(document->snapInterval(), snapBefore);
    }
}

// The program ends with an editor still open (the window goes as it does at
// exit): the editor ends while the window it reports to is whole, and the
// window goes without touching what it has already let go of.
TEST(DocumentWindows, TheWindowGoesWithAnEditorStillOpen)
{
    SKIP_WITHOUT_X();
    for (const char* kind : {"envelope", "profile"}) {
        SCOPED_TRACE(kind);
        auto s = std::make_unique<Sample>();
        ASSERT_TRUE(s->opened);
        MainForm& w = s->w;
        QPointer<QWidget> editor;
        if (QByteArray(kind) == "envelope") {
            Carving* target = s->first(&Carving::canEnvelope);
            ASSERT_NE(target, nullptr);
            target->setSelected(true, false);
            w.editEnvelopeActivated();
            editor = w.findChild<EnvelopeEditWidget*>();
        } else {
            ASSERT_TRUE(w.editSurface(Surface::Extrude, {s->square()}));
            editor = w.findChild<ProfileEditDockWin*>();
        }
        ASSERT_FALSE(editor.isNull());
        ASSERT_TRUE(w.editorOpen());
        s.reset();
        EXPECT_TRUE(editor.isNull());
    }
}
