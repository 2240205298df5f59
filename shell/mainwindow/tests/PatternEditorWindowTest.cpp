// The pattern editor reached from the main window and used as a user
// would: the shipped sample relief opened by the program's open routine
// (the command line's road), a stroke painted with the mouse, a flip, undo
// and redo, saved as artwork and opened again, exported as a PNG picture
// and as an STL mesh read back by the program's STL reader; and the other
// roads in: the editor command, an artwork file and a downloaded scan.
#include "dialogs/property/CarvingDialogCommands.h"
#include "foundation/ui/DoubleBox.h"
#include "foundation/ui/FileChoice.h"
#include "machineroads/ui/FlashDialog.h"
#include "machineroads/ui/MachineRoads.h"
#include "model/board/Board.h"
#include "library/ui/browser/ColWidget.h"
#include "library/ui/dock/PatternTools.h"
#include "views/board/CanvasTools.h"
#include "patterneditor/ui/canvas/CanvasView.h"
#include "patterneditor/ui/editor/PatternEditor.h"
#include "shell/help/HelpWindow.h"
#include "shell/help/ShellHelp.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "widgets/PromptToSaveDlg.h"
#include "stl/file/StlFile.h"
#include "stl/simplify/StlUtil.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSpinBox>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QTreeWidgetItemIterator>

using namespace shelltest;

namespace {

std::vector<uint16_t> heights(CanvasEdit* c)
{
    const Pattern p = c->render(false);
    return std::vector<uint16_t>(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount());
}

void waitForFilter(PatternEditor* e)
{
    waitFor([e] { return !e->filterRunning(); });
}

QString sample(const QTemporaryDir& dir, const char* name)
{
    const QString to = dir.filePath(QLatin1String(name));
    QFile::copy(QStringLiteral(QEL_SHARE_DIR "/samples/") + QLatin1String(name), to);
    return to;
}

// Closes the editor window the test opened, whatever it holds.
struct EditorGone
{
    ~EditorGone()
    {
        if (PatternEditor* e = PatternEditor::instance()) {
            for (PatternEditor::EditPane* p : e->panes())
                p->canvas()->undoStack().setState(false, false, false);
            delete e;
        }
    }
};

// A menu entry's name as the user reads it ("Flip && Rotate" shows as
// "Flip & Rotate", "Smooth..." as "Smooth").
QString shownName(const QString& text)
{
    QString name = text;
    name.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    name.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    name = name.trimmed();
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name.trimmed();
}

// Each "Menu > Entry [> Entry]" the plain text names that the window's
// menus do not hold, as named.
QStringList menuPathsMissing(QMainWindow& w, const QString& text)
{
    QStringList missing;
    const QString step = QStringLiteral(" > ");
    for (qsizetype at = text.indexOf(step); at >= 0; at = text.indexOf(step, at + 1)) {
        const qsizetype start = text.lastIndexOf(QLatin1Char(' '), at - 1) + 1;
        const QString title = text.mid(start, at - start);
        QList<QAction*> entries;
        for (QAction* a : w.menuBar()->actions())
            if (a->menu() && shownName(a->text()) == title)
                entries = a->menu()->actions();
        qsizetype from = at + step.size();
        QString path = title;
        for (;;) {
            QAction* best = nullptr;
            QString bestName;
            for (QAction* a : entries) {
                const QString n = shownName(a->text());
                if (a->isSeparator() || n.isEmpty() || !text.mid(from).startsWith(n))
                    continue;
                if (from + n.size() < text.size() && text[from + n.size()].isLetterOrNumber())
                    continue;
                if (n.size() > bestName.size()) {
                    best = a;
                    bestName = n;
                }
            }
            if (!best) {
                missing << path + step + text.mid(from).section(QLatin1Char(' '), 0, 2);
                break;
            }
            path += step + bestName;
            from += bestName.size();
            if (!best->menu() || !text.mid(from).startsWith(step))
                break;
            entries = best->menu()->actions();
            from += step.size();
        }
        // On past the path's own steps.
        at = from;
    }
    return missing;
}

} // namespace

// Help > Help Contents, the editor's one road to help, opens the editor's
// own page, and every menu entry the page names is in the editor's menus.
TEST(PatternEditorWindow, HelpContentsOpensTheEditorsPage)
{
    SKIP_WITHOUT_X();
    CurrentFolder folder(QStringLiteral(QEL_PROGRAM_DIR));
    Window t;
    EditorGone gone;
    QTemporaryDir dir;
    ASSERT_TRUE(t.w.fileOpen(sample(dir, "Rosette.ptn"), true)) << t.boxes.boxes.join('\n').toStdString();
    PatternEditor* e = PatternEditor::instance();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
    ASSERT_TRUE(chooseFromMenus(*e, {e->helpMenu->menuAction(), e->helpContentsAction}));
    HelpWindow* help = ShellHelp::helpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(waitFor([&] { return help->isVisible(); }));
    const QString page = help->browser()->source().toLocalFile();
    EXPECT_TRUE(page.endsWith(QStringLiteral("/docs/html/Pattern_Editor/index.htm"))) << page.toStdString();
    EXPECT_TRUE(QFileInfo(page).isFile()) << page.toStdString();
    const QString text = help->browser()->toPlainText().simplified();
    EXPECT_FALSE(text.contains(QStringLiteral("Page not found"))) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("The pattern editor"))) << text.left(200).toStdString();
    EXPECT_EQ(menuPathsMissing(*e, text).join(QStringLiteral(" | ")).toStdString(), "");
    shelltest::screenshot(help, QStringLiteral("pattern-editor-help"));
    help->close();
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();
}

TEST(PatternEditorWindow, OpenPaintFilterUndoSaveReopenAndExport)
{
    SKIP_WITHOUT_X();
    Window t;
    EditorGone gone;
    QTemporaryDir dir;
    const QString ptn = sample(dir, "Rosette.ptn");

    ASSERT_TRUE(t.w.fileOpen(ptn, true)) << t.boxes.boxes.join('\n').toStdString();
    PatternEditor* e = PatternEditor::instance();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->windowTitle(), "Tessellan - [Rosette]");
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();
    CanvasEdit* c = e->currentCanvas();
    ASSERT_NE(c, nullptr);
    e->resize(1000, 700);
    waitFor([&] { return e->size() == QSize(1000, 700); });
    QCoreApplication::processEvents();
    const std::vector<uint16_t> opened = heights(c);

    // A stroke of the paint tool at full height across the middle.
    e->paintAction->trigger();
    ASSERT_EQ(e->tool(), EditorTool::Paint);
    e->heightDblBox->setValue(16384);
    CanvasView* view = e->currentPane()->view();
    const QPoint middle = c->obj2scr(c->canvasRect().center());
    QTest::mousePress(view, Qt::LeftButton, {}, middle - QPoint(40, 0));
    for (int dx = -40; dx <= 40; dx += 4) {
        QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(dx, 0)), view->mapToGlobal(QPointF(middle + QPoint(dx, 0))),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, middle + QPoint(40, 0));
    const std::vector<uint16_t> painted = heights(c);
    ASSERT_NE(painted, opened);
    EXPECT_TRUE(e->fileSaveAction->isEnabled());

    // A flip on the worker, undone and redone.
    e->flipHorizAction->trigger();
    waitForFilter(e);
    const std::vector<uint16_t> flipped = heights(c);
    ASSERT_NE(flipped, painted);
    e->editUndoAction->trigger();
    EXPECT_EQ(heights(c), painted);
    e->editRedoAction->trigger();
    EXPECT_EQ(heights(c), flipped);
    shelltest::screenshot(e, QStringLiteral("pattern-editor"));

    const Pattern kept = c->getPattern(true);
    // Saved as artwork, closed without a question, opened again by the
    // main window's open routine: the same heights.
    const QString mpw = dir.filePath(QStringLiteral("rosette-painted.mpw"));
    {
        ScriptedFileChooser chooser({mpw});
        e->fileSaveAs();
    }
    ASSERT_TRUE(QFile::exists(mpw)) << t.boxes.boxes.join('\n').toStdString();
    e->fileClose();
    EXPECT_TRUE(e->panes().isEmpty());
    ASSERT_TRUE(t.w.fileOpen(mpw, true));
    ASSERT_EQ(e->panes().size(), 1);
    c = e->currentCanvas();
    // The relief itself, trimmed to its samples: the same heights.
    const Pattern back = c->getPattern(true);
    ASSERT_EQ(QSize(back.data->w, back.data->h), QSize(kept.data->w, kept.data->h));
    EXPECT_TRUE(std::equal(back.data->heights.get(), back.data->heights.get() + back.data->sampleCount(),
                           kept.data->heights.get()));
    EXPECT_EQ(c->fileName, mpw);

    // The picture: one grey per height, as large as the relief.
    const QString png = dir.filePath(QStringLiteral("rosette.png"));
    {
        ScriptedFileChooser chooser({png});
        e->fileExportToImageAction->trigger();
    }
    QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    const Pattern finished = c->getPattern(true);
    EXPECT_EQ(picture.size(), QSize(finished.data->w, finished.data->h));

    // The mesh: the export dialog accepted as offered, the file read back
    // by the STL reader, the wizard that follows left with Cancel.
    PatternEditor::shell().runDialog = [](QDialog& d) {
        d.show();
        (void)QTest::qWaitForWindowExposed(&d, testutil::patience); // for the picture
        shelltest::screenshot(&d, QStringLiteral("pattern-editor-stl-export"));
        return int(QDialog::Accepted);
    };
    bool wizardSeen = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("stlImportWizard") && w->isVisible()) {
                wizardSeen = true;
                shelltest::screenshot(w, QStringLiteral("pattern-editor-stl-wizard"));
                static_cast<QDialog*>(w)->reject();
            }
    });
    closer.start(100);
    const QString stlPath = dir.filePath(QStringLiteral("rosette.stl"));
    {
        ScriptedFileChooser chooser({stlPath});
        e->fileExportToSTLAction->trigger();
    }
    closer.stop();
    EXPECT_TRUE(wizardSeen);
    stl::StlFile file(stlPath, stl::StlFile::Read);
    ASSERT_TRUE(file.isOpen()) << file.errorText().toStdString();
    stl::StlFile::Facet f;
    int facets = 0;
    double minX = 1e9, maxX = -1e9, minZ = 1e9, maxZ = -1e9;
    while (file.readFacet(&f)) {
        ++facets;
        for (const auto& p : {f.corner1, f.corner2, f.corner3}) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        }
    }
    EXPECT_TRUE(file.errorText().isEmpty()) << file.errorText().toStdString();
    // As many facets as the mesh builder makes of the relief by itself.
    stl::StlUtil util;
    const stl::StlShape direct = util.fromPattern(Pattern(finished, true), nullptr, 0.005, 1);
    EXPECT_EQ(facets, direct.facets.size());
    EXPECT_GT(facets, 100);
    // Across: the relief's width in inches (its samples at 128 per inch).
    EXPECT_NEAR(maxX - minX, (finished.data->w - 1) / 128.0, 2 / 128.0);
    // Up: the mesh is centred on its middle, the relief's rise tall.
    EXPECT_GT(maxZ - minZ, 0.5 * finished.data->rise);
    EXPECT_LE(maxZ - minZ, finished.data->rise + 1e-3);
}

TEST(PatternEditorWindow, EveryRoadFromTheMainWindowReachesTheEditor)
{
    SKIP_WITHOUT_X();
    Window t;
    EditorGone gone;
    QTemporaryDir dir;
    // The editor command.
    t.w.launchPatternEditorAction->trigger();
    PatternEditor* e = PatternEditor::instance();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->windowTitle(), "Tessellan");
    // An artwork file.
    ASSERT_TRUE(t.w.fileOpen(sample(dir, "Rosette.mpw"), true));
    ASSERT_EQ(e->panes().size(), 1);
    EXPECT_EQ(e->windowTitle(), "Tessellan - [Rosette]");
    EXPECT_FALSE(e->fileSaveAction->isEnabled());
    // The library's "Open in Pattern Editor" and a downloaded scan: the
    // scan starts as unsaved work.
    const Pattern p = e->currentCanvas()->getPattern(true);
    t.w.openInPatternEditor(p, false);
    EXPECT_EQ(e->panes().size(), 2);
    EXPECT_FALSE(e->fileSaveAction->isEnabled());
    emit t.w.machineRoads()->patternDownloaded(p, true);
    EXPECT_EQ(e->panes().size(), 3);
    EXPECT_TRUE(e->fileSaveAction->isEnabled());
    // None of them ended at a box.
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();

    // The artwork goes to the library under its name and shows in the dock.
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        d.show();
        (void)QTest::qWaitForWindowExposed(&d, testutil::patience); // for the picture
        shelltest::screenshot(&d, QStringLiteral("pattern-editor-save-to-library"));
        return int(QDialog::Accepted);
    };
    e->showPane(e->panes().first());
    e->fileExportAction->trigger();
    t.w.setTool(CanvasTool::PatternTool);
    bool listed = false;
    for (QTreeWidgetItemIterator it(t.w.patternTools()->browser()->itemList); *it; ++it)
        listed = listed || (*it)->text(0) == QLatin1String("Rosette");
    EXPECT_TRUE(listed);

    // Closing the scan's tab asks with the program's save question; "Don't
    // Save" closes it.
    QStringList asked;
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        asked << d.objectName();
        d.show();
        (void)QTest::qWaitForWindowExposed(&d, testutil::patience); // for the picture
        shelltest::screenshot(&d, QStringLiteral("pattern-editor-save-changes"));
        return int(PromptToSaveDlg::DontSave);
    };
    e->showPane(e->panes().last());
    e->fileCloseAction->trigger();
    EXPECT_EQ(asked, QStringList{"promptToSave"});
    EXPECT_EQ(e->panes().size(), 2);
    // Closing the window closes every tab; none of them is modified.
    e->close();
    EXPECT_TRUE(e->panes().isEmpty());
}

// Files the editor refuses, opened from the main window (the command
// line's road): an artwork of many large layers with a wrong checksum, a
// relief 45 times larger than the editor takes, an artwork whose layers
// span a huge area and one whose relief is four times the limit. A box says why, and no
// empty editor window is left behind it.
TEST(PatternEditorWindow, ARefusedFileLeavesNoEditorBehindItsBox)
{
    SKIP_WITHOUT_X();
    Window t;
    EditorGone gone;
    const struct
    {
        const char* file;
        const char* reason;
    } cases[] = {
        {"artwork/old-layers-wrong-checksum.mpw", "Checksum failed on CanvasEdit::load"},
        {"projectopen/pattern-16384-square.ptn",
         "The pattern has 268,435,456 samples (16384 x 16384); the pattern editor takes at most 6,000,000."},
        // Two 10 x 10 layers 2147483600 samples apart: before, the program
        // ended with std::bad_alloc.
        {"artwork/layers-2147483600-apart.mpw",
         "The artwork's layers span 2,147,483,610 x 2,147,483,610 samples; the pattern editor's canvas holds at most "
         "24,000,000 samples, 65,536 on a side."},
        {"artwork/relief-6000-by-4000.mpw",
         "The pattern has 24,000,000 samples (6000 x 4000); the pattern editor takes at most 6,000,000."},
    };
    for (const auto& c : cases) {
        const QString path = QDir::cleanPath(QStringLiteral(QEL_TEST_DATA "/../../fuzz/regressions/") + c.file);
        EXPECT_FALSE(t.w.fileOpen(path, true)) << c.file;
        EXPECT_EQ(t.boxes.boxes.join('\n').toStdString(),
                  ("Read Error: " + path + ": " + QLatin1String(c.reason)).toStdString());
        EXPECT_TRUE(!PatternEditor::instance() || !PatternEditor::instance()->isVisible()) << c.file;
        t.boxes.boxes.clear();
    }
}
