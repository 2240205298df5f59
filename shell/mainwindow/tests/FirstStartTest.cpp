// The program as a new user starts it: from its own folder, on a fresh home
// folder, with the welcome page up. Each of the page's links is clicked
// where the page shows it and opens what it names; File > Open (Ctrl+O)
// offers every kind of file the program opens; the preview pane of "Open
// with Preview" shows the picture of a pattern picked in the dialog's list;
// the card and scan roads take the welcome page away first.
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "library/collection/Collection.h"
#include "machine/card/FlashFs.h"
#include "library/preview/PreviewBuilder.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "library/ui/preview/FilePreview.h"
#include "machineroads/ui/FlashDialog.h"
#include "machineroads/upload/CardRoads.h"
#include "model/board/Board.h"
#include "dialogs/board/NewDialog.h"
#include "patterneditor/ui/editor/PatternEditor.h"
#include "relief/pattern/Pattern.h"
#include "shell/mainwindow/MainForm.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/startup/StartWizard.h"
#include "tests/common/FileDialogDriver.h"
#include "tests/common/LinkClick.h"

#include <QApplication>
#include <QPointer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <functional>

using namespace shelltest;

namespace {

// The window as the program shows it at a first start: run from the
// program's folder (its installed data beside it), a home of its own, the
// welcome page on.
struct FirstStart
{
    CurrentFolder program{QStringLiteral(QEL_PROGRAM_DIR)};
    PrivateHome home;
    BoxRecorder boxes;
    MainForm w{true};

    FirstStart()
    {
        w.resize(1200, 850);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    StartWizard* page() const { return w.findChild<StartWizard*>(QStringLiteral("startWizard")); }
    // The page shown again from the Help menu, as the user does.
    StartWizard* showPage()
    {
        w.helpStart_WizardAction->trigger();
        StartWizard* p = page();
        EXPECT_TRUE(p && p->isVisible());
        return p;
    }
};

QWidget* fileDialog()
{
    return filedialog::shown();
}

// The user's home folder, where the file dialog starts on a fresh home.
QString inHome(const QString& name)
{
    return QDir::home().filePath(name);
}

// The files a user keeps beside each other in the home folder: one of each
// kind the program opens, and one it does not; the names of the first.
QStringList filesOfEveryKind()
{
    for (const char* name : {"Plaque.mpc", "Rosette.ptn", "Rosette.mpw"})
        QFile::copy(samplesDir() + QLatin1Char('/') + QLatin1String(name), inHome(QLatin1String(name)));
    std::vector<uint16_t> heights(16 * 16, 4000);
    const Pattern square(QStringLiteral("square"), 16, 16, heights.data());
    QFile raw(inHome(QStringLiteral("square.ptr")));
    if (raw.open(QIODevice::WriteOnly)) {
        QDataStream out(&raw);
        square.toPtr(out);
    }
    raw.close();
    CollectionRef(Collection::open(inHome(QStringLiteral("set.mpn")), true));
    QFile notes(inHome(QStringLiteral("notes.txt")));
    if (notes.open(QIODevice::WriteOnly))
        notes.write("not a file the program opens\n");
    notes.close();
    return {"Plaque.mpc", "Rosette.mpw", "Rosette.ptn", "set.mpn", "square.ptr"};
}

} // namespace

// The welcome page floats in the middle of the window, and stays there as
// the window grows and shrinks.
TEST(FirstStart, TheWelcomePageStaysInTheMiddleOfTheWindow)
{
    SKIP_WITHOUT_X();
    FirstStart t;
    StartWizard* page = t.page();
    ASSERT_TRUE(page && page->isVisible());
    const auto centred = [&] {
        const QPoint off = page->geometry().center() - t.w.rect().center();
        return std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1;
    };
    EXPECT_TRUE(centred());
    for (const QSize size : {QSize(1260, 1000), QSize(900, 700)}) {
        t.w.resize(size);
        EXPECT_TRUE(waitFor([&] { return t.w.size() == size && centred(); }, 10000))
            << size.width() << " x " << size.height() << ": page at " << page->x() << ", " << page->y();
    }
    shelltest::screenshot(&t.w, QStringLiteral("first-start-welcome-after-resize"));
}

TEST(FirstStart, TheWelcomePagesLinksOpenWhatTheyName)
{
    SKIP_WITHOUT_X();
    FirstStart t;
    StartWizard* page = t.page();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->isVisible());
    QTextBrowser* links = page->browser();
    shelltest::screenshot(&t.w, QStringLiteral("first-start-welcome"));
    filesOfEveryKind();

    // "Open the previous project" on a fresh home: there is none yet.
    ASSERT_TRUE(linkclick::clickLink(links, QStringLiteral("#previous_project")));
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(t.boxes.boxes, QStringList{"File Not Found: No previous file exists."});
    EXPECT_TRUE(t.w.windows().list().isEmpty());

    // "Open a project..." asks in the file dialog; the project picked in its
    // list opens.
    t.boxes.boxes.clear();
    QString caption;
    const bool asked = whileShown(fileDialog, [&](QWidget* shown) {
        auto* d = static_cast<QFileDialog*>(shown);
        caption = d->windowTitle();
        shelltest::screenshot(d, QStringLiteral("first-start-open-a-project"));
        EXPECT_TRUE(filedialog::clickFile(d, QStringLiteral("Plaque.mpc")));
        EXPECT_TRUE(filedialog::clickOpen(d));
    }, [&] { ASSERT_TRUE(linkclick::clickLink(t.showPage()->browser(), QStringLiteral("#open_project"))); });
    EXPECT_TRUE(asked);
    EXPECT_EQ(caption, QStringLiteral("Load Project"));
    EXPECT_FALSE(page->isVisible());
    ASSERT_EQ(t.w.windows().list().size(), 1);
    EXPECT_EQ(t.w.activeWin()->fileName(), inHome(QStringLiteral("Plaque.mpc")));
    shelltest::screenshot(&t.w, QStringLiteral("first-start-project-opened"));
    t.w.fileClose();
    ASSERT_TRUE(t.w.windows().list().isEmpty());

    // "Open the previous project": the one just closed.
    ASSERT_TRUE(linkclick::clickLink(t.showPage()->browser(), QStringLiteral("#previous_project")));
    EXPECT_FALSE(page->isVisible());
    ASSERT_EQ(t.w.windows().list().size(), 1);
    EXPECT_EQ(t.w.activeWin()->fileName(), inHome(QStringLiteral("Plaque.mpc")));

    // "Start a new project": the new-board dialog, then its board.
    const bool made = whileShown(modalOf<NewDialog>(), [&](QWidget* shown) {
        auto* d = qobject_cast<NewDialog*>(shown);
        ASSERT_TRUE(d);
        // A board of 12 by 8 inches, 3/4 thick, typed as the user does.
        for (auto [field, value] : {std::pair{d->widthBox, "12"}, {d->heightBox, "8"}, {d->depthBox, "0.75"}}) {
            QTest::mouseClick(field, Qt::LeftButton);
            field->selectAll();
            QTest::keyClicks(field, QLatin1String(value));
        }
        shelltest::screenshot(d, QStringLiteral("first-start-new-project"));
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
        if (d->isVisible())
            d->reject();
    }, [&] { ASSERT_TRUE(linkclick::clickLink(t.showPage()->browser(), QStringLiteral("#new_project"))); });
    EXPECT_TRUE(made);
    EXPECT_FALSE(page->isVisible());
    ASSERT_EQ(t.w.windows().list().size(), 2);
    EXPECT_TRUE(t.w.activeWin()->fileName().isEmpty());
    EXPECT_EQ(t.w.activeWin()->board()->faceWidth(TopFace), 12 * t.w.activeWin()->board()->upm);
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();
    shelltest::screenshot(&t.w, QStringLiteral("first-start-new-board"));
}

TEST(FirstStart, FileOpenOffersEveryFileTheProgramOpens)
{
    SKIP_WITHOUT_X();
    FirstStart t;
    const QStringList opened = filesOfEveryKind();
    t.w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.w));
    QString caption, filter;
    QStringList listed;
    const bool asked = whileShown(fileDialog, [&](QWidget* shown) {
        auto* d = static_cast<QFileDialog*>(shown);
        caption = d->windowTitle();
        filter = d->selectedNameFilter();
        listed = filedialog::listedFiles(d);
        shelltest::screenshot(d, QStringLiteral("first-start-file-open"));
        EXPECT_TRUE(filedialog::clickFile(d, QStringLiteral("Rosette.ptn")));
        EXPECT_TRUE(filedialog::clickOpen(d));
    }, [&] { QTest::keyClick(&t.w, Qt::Key_O, Qt::ControlModifier); });
    ASSERT_TRUE(asked) << "Ctrl+O asks for a file";
    EXPECT_EQ(caption, QStringLiteral("Load Project"));
    EXPECT_EQ(filter, QStringLiteral("All (*.mpc *.mpw *.ptn *.mpn *.ptr)"));
    EXPECT_EQ(listed, opened);
    // The pattern picked opens in the pattern editor.
    PatternEditor* editor = PatternEditor::instance();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Tessellan - [Rosette]"));
    delete editor;
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();
}

TEST(FirstStart, OpenWithPreviewShowsThePictureOfThePatternPicked)
{
    SKIP_WITHOUT_X();
    FirstStart t;
    filesOfEveryKind();
    // The preview builder and the dialog's pane, as the program starts them.
    library::PreviewBuilder builder(QelSettings::libraryDir() + QStringLiteral("/previewCache"), true, QString());
    library::PreviewBuilder::setInstance(&builder);
    FileChooser::previewPane() = [](QFileDialog* dialog) { FilePreview::attach(dialog); };
    MainForm::setPreviewBuilderRunning(builder.worker() != nullptr);
    ASSERT_TRUE(t.w.fileOpenWithPreviewAction->isVisible());

    bool shown = false;
    const bool asked = whileShown(fileDialog, [&](QWidget* w) {
        auto* d = static_cast<QFileDialog*>(w);
        auto* pane = d->findChild<FilePreview*>();
        ASSERT_TRUE(pane);
        EXPECT_GE(d->height(), 480);
        EXPECT_GE(d->width(), 640);
        ASSERT_TRUE(filedialog::clickFile(d, QStringLiteral("Rosette.ptn")));
        // The builder makes the picture in the background; the pane shows
        // it once it is there.
        shown = waitFor([&] { return !pane->stack()->imageView()->image().isNull(); });
        shelltest::screenshot(d, QStringLiteral("first-start-open-with-preview"));
        d->reject();
    }, [&] { t.w.fileOpenWithPreviewAction->trigger(); });
    FileChooser::previewPane() = nullptr;
    MainForm::setPreviewBuilderRunning(false);
    builder.shutDown();
    library::PreviewBuilder::setInstance(nullptr);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(shown) << "no picture in the preview pane";
    EXPECT_TRUE(t.w.windows().list().isEmpty());
}

TEST(FirstStart, TheCardAndScanRoadsTakeTheWelcomePageAway)
{
    SKIP_WITHOUT_X();
    FirstStart t;
    // An emulated memory card, as the program uses one without hardware.
    QTemporaryDir cardFolder;
    qputenv("QEL_CARD_IMAGE", QFile::encodeName(cardFolder.filePath(QStringLiteral("card.img"))));
    flash_reset();
    ASSERT_TRUE(useEmulatedCardIfConfigured());
    qunsetenv("QEL_CARD_IMAGE");
    struct Road
    {
        const char* name;
        QAction* action;
    };
    const Road roads[] = {{"scan download", t.w.fileDownloadAction},
                          {"carve on scan", t.w.importVezozOvEridFileAction}};
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        StartWizard* page = t.showPage();
        ASSERT_TRUE(page);
        bool pageShownOverIt = false;
        // The card's list, not the "Accessing Flash Card" progress shown
        // before it (on a busy machine long enough to be answered instead,
        // leaving the list open with nothing to close it).
        const bool seen = whileShown(modalOf<FlashDialog>(), [&](QWidget* d) {
            pageShownOverIt = page->isVisible();
            shelltest::screenshot(d, QStringLiteral("first-start-") + QString::fromLatin1(road.name).replace(' ', '-'));
            d->close();
        }, [&] { road.action->trigger(); });
        EXPECT_TRUE(seen) << "the card's scans are listed";
        EXPECT_FALSE(pageShownOverIt);
        EXPECT_FALSE(page->isVisible());
    }
    forgetEmulatedCard();
    flash_reset();
}
