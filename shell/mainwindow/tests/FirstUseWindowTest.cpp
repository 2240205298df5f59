// The window as a new user meets it, through the real widgets at default
// settings: the shipped samples open with every carving's outline and the
// wood drawn, a click that only selects changes nothing to save, a figure
// begun and abandoned leaves nothing behind, a failed Save As is not
// remembered, and the keyboard works on the drawing after an open and
// after a value is typed into the property bar, and a raw relief file is
// offered to the library; every dialog's Help opens its page, usable
// beside the dialog, and the page names only controls the dialog shows.
#include "dialogs/board/BoardSettingsDialog.h"
#include "dialogs/board/NewDialog.h"
#include "dialogs/board/PreferencesDialog.h"
#include "dialogs/cut/BitSelectDialog.h"
#include "dialogs/cut/CarvingCutDialog.h"
#include "dialogs/cut/DrillDialog.h"
#include "dialogs/carving/SurfaceDialog.h"
#include "dialogs/cut/TabDialog.h"
#include "dialogs/layout/OffsetDialog.h"
#include "dialogs/property/SnapIntervalDlg.h"
#include "foundation/runtime/AppHooks.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "library/collection/Collection.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "machineroads/ui/FlashDialog.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "relief/pattern/Pattern.h"
#include "modifiers/ui/envelope/EnvelopeEditWidget.h"
#include "patterneditor/ui/imports/AImportDialog.h"
#include "patterneditor/ui/imports/ImportTextureDialog.h"
#include "bits/StandardBits.h"
#include "shell/help/HelpWindow.h"
#include "shell/help/ShellHelp.h"
#include "widgets/CustomizeDialog.h"
#include "shell/mainwindow/DocumentCommands.h"
#include "modifiers/ui/profile/ProfileEditWidget.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/window/ShellHooks.h"
#include "widgets/FractionEdit.h"
#include "widgets/PromptToSaveDlg.h"
#include "widgets/VPromptToSaveDlg.h"
#include "tests/common/Fixture.h"
#include "views/board/BoardWin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QWizard>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

using namespace shelltest;

namespace {

// The projects a user is given: the shipped samples.
QStringList givenProjects()
{
    QStringList list;
    for (const QFileInfo& f : QDir(samplesDir()).entryInfoList({QStringLiteral("*.mpc")}, QDir::Files, QDir::Name))
        list << f.absoluteFilePath();
    return list;
}

QList<Carving*> carvingsOn(Board* b, int face)
{
    QList<Carving*> list;
    CarvingIterator it(b->nodes(Face(face)));
    for (Carving* c = it.toFirst(); c; c = it.next())
        list << c;
    return list;
}

int carvingCount(Board* b)
{
    int n = 0;
    for (int f = 0; f < faceCount; ++f)
        n += int(carvingsOn(b, f).size());
    return n;
}

struct Outlines
{
    QSet<Carving*> seen;          // carvings with outline pixels on screen
    QHash<Carving*, QPoint> at;   // one such pixel per carving
};

// The carvings whose outlines are drawn: the pixels that change when the
// outlines are switched off, mapped back onto the board through the
// canvas's own mapping.
Outlines drawnOutlines(MainForm& w, BoardWin* canvas)
{
    Board* b = canvas->board();
    b->clearSelected();
    canvas->update(false);
    const QImage on = frameOf(canvas);
    w.viewLinesAction->setChecked(false);
    const QImage off = frameOf(canvas);
    w.viewLinesAction->setChecked(true);
    frameOf(canvas);
    Outlines r;
    const qreal ratio = on.devicePixelRatio();
    const int tolerance = std::max(4, b->upm / 16);
    for (int y = 0; y < canvas->height(); y += 2)
        for (int x = 0; x < canvas->width(); x += 2) {
            const QPoint px(int(x * ratio), int(y * ratio));
            if (on.pixel(px) == off.pixel(px))
                continue;
            const BoardPixel p = canvas->mapCoord(x, y);
            if (p.board != b || p.face < 0)
                continue;
            for (Carving* c : carvingsOn(b, p.face))
                if (c->isNear(int(p.x.value()), int(p.y.value()), tolerance) && !r.seen.contains(c)) {
                    r.seen.insert(c);
                    r.at.insert(c, QPoint(x, y));
                }
        }
    return r;
}

// Whether the carving has carved the board within its box.
bool leavesAMark(Board* b, int face, Carving* c)
{
    if (!c->hasDepth() || !b->hasMaps())
        return false;
    int x = 0, y = 0, w = 0, h = 0;
    c->dimensions(&x, &y, &w, &h);
    for (int j = std::max(0, y); j < std::min(b->faceHeight(face), y + h); ++j)
        for (int i = std::max(0, x); i < std::min(b->faceWidth(face), x + w); ++i)
            if (b->depthRow(Face(face), j)[i] != 0)
                return true;
    return false;
}

// Whether the view draws the wood picture on the board: its middle changes
// when the wood is switched off. (Without a picture the faces are plain
// brown whether the wood is on or off, which the warmth alone passes.)
bool woodShown(MainForm& w, BoardWin* view)
{
    const QImage on = frameOf(view);
    w.noTextureAction->trigger();
    const QImage off = frameOf(view);
    w.woodTextureAction->trigger();
    frameOf(view);
    int changed = 0, n = 0;
    for (int y = on.height() * 2 / 5; y < on.height() * 3 / 5; y += 3)
        for (int x = on.width() * 2 / 5; x < on.width() * 3 / 5; x += 3, ++n)
            if (on.pixel(x, y) != off.pixel(x, y))
                ++changed;
    return n > 0 && changed > n / 2;
}

// A control's text as a help page names it: without the mnemonic's
// ampersand, a trailing colon or ellipsis and surrounding blanks.
QString controlName(QString text)
{
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.trimmed();
}

// Whether a control of the dialog is there for the user: shown, or on a
// page of its tabs (or another stack of pages) that the user can turn to.
// A page taken out of its tabs stays a hidden child of the stack: it is
// not there for the user.
bool reachable(QWidget* w, QWidget* dialog)
{
    if (w->window() != dialog->window() || !dialog->isAncestorOf(w))
        return false;
    for (QWidget* p = w; p && p != dialog; p = p->parentWidget()) {
        if (!p->isHidden() || qobject_cast<QWizardPage*>(p))
            continue;
        auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
        if (!stack || stack->indexOf(p) < 0)
            return false;
    }
    return true;
}

// The texts a dialog shows: its buttons (a button that shows a picture
// only, by its tool tip), labels, group boxes, tabs and the items of its
// drop-down lists, of the controls the user can reach. Its title is not a
// control.
QStringList textsShownBy(QWidget* dialog)
{
    QStringList texts;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!reachable(w, dialog))
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << controlName(b->text().isEmpty() ? b->toolTip() : b->text());
        else if (auto* l = qobject_cast<QLabel*>(w))
            texts << controlName(QTextDocumentFragment::fromHtml(l->text()).toPlainText());
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            texts << controlName(g->title());
        else if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                texts << controlName(c->itemText(i));
        else if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << controlName(tabs->tabText(i));
    }
    // A wizard's buttons each show on some page.
    if (auto* wizard = qobject_cast<QWizard*>(dialog))
        for (QWizard::WizardButton b : {QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton})
            texts << controlName(wizard->buttonText(b));
    texts.removeAll(QString());
    return texts;
}

// A name in bold on a help page; a dialog's title where the page calls it
// "the <b>…</b> dialog" (or editor).
struct Named
{
    QString name;
    bool title = false;
};

// The controls a help page's part names: the bold words from its anchor to
// the next heading.
QList<Named> controlsNamedIn(const QString& page, const QString& anchor)
{
    QFile f(page);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString html = QString::fromUtf8(f.readAll());
    const qsizetype from = anchor.isEmpty() ? 0 : html.indexOf(QStringLiteral("name=\"%1\"").arg(anchor));
    if (from < 0)
        return {};
    html = html.mid(from);
    const qsizetype next = html.indexOf(QStringLiteral("<h3"), 1);
    if (next > 0)
        html.truncate(next);
    QList<Named> names;
    static const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>(\\s+(dialog|editor)\\b)?"),
                                         QRegularExpression::DotMatchesEverythingOption);
    for (auto it = bold.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names << Named{controlName(QTextDocumentFragment::fromHtml(m.captured(1)).toPlainText().simplified()),
                       m.hasCaptured(2)};
    }
    return names;
}

// What a help page's part names that the window does not show: each bold
// name that is neither among the shown texts nor (called a dialog) the
// window's title.
QStringList namedButMissing(const QList<Named>& named, const QStringList& shown, const QString& title)
{
    QStringList missing;
    for (const Named& n : named)
        if (n.title ? n.name != controlName(title) : !shown.contains(n.name))
            missing << (n.title ? QStringLiteral("the %1 dialog").arg(n.name) : n.name);
    return missing;
}

// The entry of the menu whose name the text starts with (the longest such,
// ending at a word's end); null when none.
QAction* entryStarting(const QMenu* menu, const QString& text, QString* name)
{
    QAction* best = nullptr;
    for (QAction* a : menu->actions()) {
        const QString n = controlName(a->text());
        if (a->isSeparator() || !a->isVisible() || n.isEmpty() || !text.startsWith(n))
            continue;
        if (text.size() > n.size() && text[n.size()].isLetterOrNumber())
            continue;
        if (!best || n.size() > name->size()) {
            best = a;
            *name = n;
        }
    }
    return best;
}

// The menu paths ("File > Flash Manager", "Tools > Sweep > Sweep: Rail") a
// help page names that the window's menus do not hold, each with the words
// that follow it.
QStringList menuPathsMissing(QMainWindow& w, const QString& pagePath)
{
    QFile f(pagePath);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("unreadable: ") + pagePath};
    const QString text = QTextDocumentFragment::fromHtml(QString::fromUtf8(f.readAll())).toPlainText().simplified();
    const QString step = QStringLiteral(" > ");
    QStringList missing;
    for (qsizetype at = text.indexOf(step); at >= 0; at = text.indexOf(step, at + 1)) {
        const qsizetype wordStart = text.lastIndexOf(QLatin1Char(' '), at - 1) + 1;
        const QString title = text.mid(wordStart, at - wordStart);
        const QMenu* menu = nullptr;
        for (QAction* a : w.menuBar()->actions())
            if (a->menu() && a->isVisible() && controlName(a->text()) == title)
                menu = a->menu();
        QString path = title;
        while (true) {
            const QString rest = text.mid(at + step.size());
            QString name;
            QAction* entry = menu ? entryStarting(menu, rest, &name) : nullptr;
            if (!entry) {
                missing << path + step + rest.section(QLatin1Char(' '), 0, 3);
                break;
            }
            path += step + name;
            at += step.size() + name.size();
            // A sub-menu named on: its entry next.
            if (!entry->menu() || !text.mid(at).startsWith(step))
                break;
            menu = entry->menu();
        }
    }
    return missing;
}

// Answers the save question (Cancel) whenever one shows, and keeps its text.
struct SavePrompts
{
    SavePrompts()
    {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<PromptToSaveDlg*>(top); d && d->isVisible()) {
                    shelltest::screenshot(d, QStringLiteral("first-use-save-question"));
                    texts << d->save_label->text();
                    d->done(PromptToSaveDlg::Cancel);
                }
        });
        timer.start();
    }
    QTimer timer;
    QStringList texts;
};

} // namespace

TEST(FirstUse, EveryGivenProjectShowsEachCarvingsOutlineAndItsWood)
{
    SKIP_WITHOUT_X();
    const QStringList projects = givenProjects();
    ASSERT_GE(projects.size(), 2);
    for (const QString& source : projects) {
        SCOPED_TRACE(source.toStdString());
        Window t;
        BoardWin* canvas = openShown(t, copyInto(t.home, source));
        ASSERT_TRUE(canvas);
        // A new window shows the outlines, and the toggle says so.
        EXPECT_TRUE(canvas->getOptions().lines);
        EXPECT_TRUE(t.w.viewLinesAction->isChecked());
        shelltest::screenshot(&t.w, QStringLiteral("first-use-open-") + QFileInfo(source).baseName());
        Board* b = canvas->board();
        const Outlines drawn = drawnOutlines(t.w, canvas);
        // Each carving shows: by its outline, or, when it carves, by the
        // mark it leaves in the board (its outline is then drawn only while
        // it is selected).
        for (int f = 0; f < faceCount; ++f) {
            for (Carving* c : carvingsOn(b, f)) {
                if (!c->isHidden()) {
                    EXPECT_TRUE(drawn.seen.contains(c) || leavesAMark(b, f, c))
                        << "neither outline nor mark for " << c->name().toStdString();
                }
            }
        }
        EXPECT_GT(warmth(frameOf(canvas)), 20) << "the board's face shows no wood";
        EXPECT_TRUE(woodShown(t.w, canvas)) << "the board's face shows no wood picture";
        if (BoardWin* turned = t.w.slaveWin()) {
            EXPECT_GT(warmth(frameOf(turned)), 20) << "the turned view shows no wood";
            EXPECT_TRUE(woodShown(t.w, turned)) << "the turned view shows no wood picture";
        }
        EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(FirstUse, ClickingACarvingSelectsItAndLeavesNothingToSave)
{
    SKIP_WITHOUT_X();
    Window t;
    SavePrompts prompts;
    BoardWin* canvas = openShown(t, copyInto(t.home, samplesDir() + QStringLiteral("/Plaque.mpc")));
    ASSERT_TRUE(canvas);
    const Outlines drawn = drawnOutlines(t.w, canvas);
    ASSERT_FALSE(drawn.seen.isEmpty());
    Carving* c = *drawn.seen.begin();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, drawn.at.value(c));
    EXPECT_TRUE(waitFor([&] { return c->isSelected(); }));
    EXPECT_FALSE(canvas->document()->isModified());
    EXPECT_FALSE(t.w.fileSaveAction->isEnabled());
    shelltest::screenshot(&t.w, QStringLiteral("first-use-selected"));
    // The bar tells where the mouse is on the board ...
    auto* status = t.w.findChild<QLabel*>(QStringLiteral("statusLabel"));
    ASSERT_TRUE(status);
    QTest::mouseMove(canvas, drawn.at.value(c) + QPoint(3, 3));
    ASSERT_TRUE(waitFor([&] { return status->text().contains(QStringLiteral(" x ")); })) << status->text().toStdString();
    // ... closing asks nothing, and the bar forgets the closed project.
    t.w.fileClose();
    EXPECT_TRUE(t.w.windows().list().isEmpty());
    EXPECT_EQ(status->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join(QLatin1Char('\n')).toStdString();
}

TEST(FirstUse, TheSaveQuestionNamesTheProject)
{
    SKIP_WITHOUT_X();
    Window t;
    SavePrompts prompts;
    BoardWin* canvas = openShown(t, copyInto(t.home, samplesDir() + QStringLiteral("/Plaque.mpc")));
    ASSERT_TRUE(canvas);
    canvas->document()->edit(QStringLiteral("Change"), [&] {
        return carvingsOn(canvas->board(), 0).value(0)->offset(Dim(10), Dim(0)).flag;
    });
    ASSERT_TRUE(canvas->document()->isModified());
    t.w.fileClose();
    ASSERT_EQ(prompts.texts.size(), 1);
    EXPECT_TRUE(prompts.texts[0].contains(QStringLiteral("Plaque.mpc")));
    EXPECT_TRUE(prompts.texts[0].contains(QStringLiteral("Your project has changed.")));
    // Cancelled: the window stays.
    EXPECT_EQ(t.w.windows().list().size(), 1);
}

TEST(FirstUse, AFigureBegunAndAbandonedLeavesNothingBehind)
{
    SKIP_WITHOUT_X();
    // One click of the rectangle tool, then each way a user gives up on it.
    struct Way
    {
        const char* name;
        std::function<void(MainForm&, BoardWin*)> giveUp;
    };
    const Way ways[] = {
        {"Escape", [](MainForm&, BoardWin* c) { QTest::keyClick(c, Qt::Key_Escape); }},
        {"another tool", [](MainForm& w, BoardWin*) { w.circleToolAction->trigger(); }},
        {"right click",
         [](MainForm&, BoardWin* c) { QTest::mouseClick(c, Qt::RightButton, {}, QPoint(c->width() / 2, c->height() / 2)); }},
        {"Undo", [](MainForm& w, BoardWin*) { w.editUndoAction->trigger(); }},
        {"Delete", [](MainForm& w, BoardWin*) { w.editDelete(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Window t;
        auto board = std::make_unique<Board>(128, 12 * 128, 8 * 128, 96, Inches, QString());
        t.w.createWin(std::move(board), nullptr);
        t.w.resize(1000, 750);
        t.w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
        BoardWin* canvas = t.w.activeWin();
        frameOf(canvas);
        Board* b = canvas->board();
        ASSERT_FALSE(t.w.fileSaveAction->isEnabled());
        t.w.rectangleToolAction->trigger();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(canvas->width() / 2, canvas->height() / 2));
        waitFor([&] { return carvingCount(b) == 1; });
        ASSERT_EQ(carvingCount(b), 1) << "the first click begins a figure";
        way.giveUp(t.w, canvas);
        waitFor([&] { return carvingCount(b) == 0; });
        EXPECT_EQ(carvingCount(b), 0);
        // No step and no change: nothing to save, nothing to undo.
        EXPECT_FALSE(canvas->document()->isModified());
        EXPECT_FALSE(t.w.fileSaveAction->isEnabled());
        EXPECT_FALSE(canvas->document()->canUndo());
        if (std::string(way.name) == "Escape")
            shelltest::screenshot(&t.w, QStringLiteral("first-use-figure-abandoned"));
        // Saved and opened again: still nothing.
        const QString path = t.home.path(QStringLiteral("abandoned.mpc"));
        ASSERT_TRUE(t.w.documents()->saveBoard(canvas, path));
        t.w.fileClose();
        ASSERT_TRUE(t.w.fileOpen(path, true));
        EXPECT_EQ(carvingCount(t.w.activeWin()->board()), 0);
        EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
    }
}

// A figure given up at its first click over earlier work: the work stays as
// it was (the selected carving is neither deleted nor undone), and a saved
// project stays saved.
TEST(FirstUse, AFigureAbandonedOverEarlierWorkLeavesThatWork)
{
    SKIP_WITHOUT_X();
    const char* const ways[] = {"Escape", "Undo", "Delete"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        Window t;
        BoardWin* canvas = openShown(t, copyInto(t.home, samplesDir() + QStringLiteral("/Plaque.mpc")));
        ASSERT_TRUE(canvas);
        Board* b = canvas->board();
        const int before = carvingCount(b);
        Carving* kept = carvingsOn(b, 0).value(0);
        ASSERT_TRUE(kept);
        // A step of the user's, then saved; the carving selected.
        canvas->document()->edit(QStringLiteral("Move"), [&] { return kept->offset(Dim(10), Dim(0)).flag; });
        ASSERT_TRUE(t.w.documents()->saveBoard(canvas, canvas->fileName()));
        kept->setSelected(true, false);
        const QString step = canvas->document()->undoName();
        t.w.squareToolAction->trigger();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(canvas->width() / 2, canvas->height() / 2));
        waitFor([&] { return carvingCount(b) == before + 1; });
        ASSERT_EQ(carvingCount(b), before + 1);
        if (std::string(way) == "Escape")
            QTest::keyClick(canvas, Qt::Key_Escape);
        else if (std::string(way) == "Undo")
            t.w.editUndoAction->trigger();
        else
            t.w.editDelete();
        waitFor([&] { return carvingCount(b) == before; });
        EXPECT_EQ(carvingCount(b), before);
        EXPECT_TRUE(carvingsOn(b, 0).contains(kept));
        EXPECT_EQ(canvas->document()->undoName(), step);
        EXPECT_FALSE(canvas->document()->isModified());
        EXPECT_FALSE(t.w.fileSaveAction->isEnabled());
    }
}

TEST(FirstUse, SaveAsThatFailsIsNotRememberedAndAsksOnceBeforeReplacing)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = openShown(t, copyInto(t.home, samplesDir() + QStringLiteral("/Plaque.mpc")));
    ASSERT_TRUE(canvas);
    const QString nowhere = t.home.path(QStringLiteral("no-such-folder/lost.mpc"));
    {
        ScriptedFileChooser chooser({nowhere});
        t.w.fileSaveAsAction->trigger();
        ASSERT_EQ(chooser.asked.size(), 1);
        // The window asks about replacing itself: the file dialog must not.
        EXPECT_FALSE(chooser.asked[0].confirmOverwrite);
    }
    ASSERT_EQ(t.boxes.boxes.size(), 1);
    EXPECT_TRUE(t.boxes.boxes[0].startsWith(QStringLiteral("Save Error: ")));
    EXPECT_FALSE(QelSettings().recentFilesList().contains(nowhere));
    EXPECT_NE(canvas->fileName(), nowhere);

    // Over an existing file: one question, the window's, and then saved.
    const QString existing = t.home.path(QStringLiteral("existing.mpc"));
    QFile::copy(samplesDir() + QStringLiteral("/Plaque.mpc"), existing);
    t.boxes.boxes.clear();
    ScriptedFileChooser chooser({existing});
    t.w.fileSaveAsAction->trigger();
    ASSERT_EQ(t.boxes.boxes.size(), 1);
    EXPECT_TRUE(t.boxes.boxes[0].startsWith(QStringLiteral("File Exists: ")));
    EXPECT_EQ(canvas->fileName(), existing);
    EXPECT_TRUE(QelSettings().recentFilesList().contains(existing));
}

// A name of 250 bytes is as good as any: the project saves under it and
// opens again.
TEST(FirstUse, SaveAsUnderANameOf250BytesAndOpenAgain)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = openShown(t, copyInto(t.home, samplesDir() + QStringLiteral("/Plaque.mpc")));
    ASSERT_TRUE(canvas);
    const QString name = QString(246, 'p') + QStringLiteral(".mpc");
    ASSERT_EQ(QFile::encodeName(name).size(), 250);
    const QString target = t.home.path(name);
    {
        ScriptedFileChooser chooser({target});
        t.w.fileSaveAsAction->trigger();
    }
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(canvas->fileName(), target);
    ASSERT_TRUE(QFileInfo(target).isFile());
    t.w.fileClose();
    ASSERT_TRUE(t.w.fileOpen(target, true));
    EXPECT_EQ(t.w.activeWin()->fileName(), target);
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
}

TEST(FirstUse, TheKeyboardActsOnTheDrawingAfterAnOpenAndAfterATypedValue)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = openShown(t, copyInto(t.home, samplesDir() + QStringLiteral("/Plaque.mpc")));
    ASSERT_TRUE(canvas);
    t.w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.w));
    EXPECT_EQ(QApplication::focusWidget(), canvas);

    Board* b = canvas->board();
    const Outlines drawn = drawnOutlines(t.w, canvas);
    ASSERT_FALSE(drawn.seen.isEmpty());
    Carving* c = *drawn.seen.begin();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, drawn.at.value(c));
    ASSERT_TRUE(waitFor([&] { return c->isSelected(); }));
    const int before = carvingCount(b);

    // A value typed into the first field the selection offers and
    // committed: the keys are the drawing's again.
    FractionEdit* field = nullptr;
    for (FractionEdit* f : {t.w.carvingDepthBox, t.w.carvingLengthBox, t.w.carvingWidthBox})
        if (!field && f->isEnabled())
            field = f;
    ASSERT_TRUE(field);
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), field);
    const QString value = field->text();
    field->selectAll();
    QTest::keyClicks(field, value.isEmpty() ? QStringLiteral("0.1") : value);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == canvas; }));

    // Delete goes to the focused widget, as a user's key does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    waitFor([&] { return carvingCount(b) < before; });
    EXPECT_LT(carvingCount(b), before);
    EXPECT_FALSE(carvingsOn(b, 0).contains(c));
    EXPECT_EQ(canvas->document()->undoName(), QStringLiteral("Delete"));
    shelltest::screenshot(&t.w, QStringLiteral("first-use-deleted-by-key"));
}

TEST(FirstUse, ARawReliefFileIsOfferedToTheLibrary)
{
    SKIP_WITHOUT_X();
    Window t;
    // A small dome in the exchange format.
    std::vector<uint16_t> heights(24 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            heights[size_t(y * 24 + x)] = uint16_t(std::max(0, 400 - (x - 12) * (x - 12) - (y - 8) * (y - 8)) * 10);
    const Pattern dome(QStringLiteral("dome"), 24, 16, heights.data());
    const QString path = t.home.path(QStringLiteral("dome.ptr"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QDataStream out(&f);
        dome.toPtr(out);
    }
    // Kept in the library under the name the dialog proposes.
    QString proposed;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<SaveItemDialog*>(QApplication::activeModalWidget())) {
            proposed = d->file_textbox->text();
            shelltest::screenshot(d, QStringLiteral("first-use-raw-relief-offered"));
            d->buttonOk->click();
        }
    });
    answer.start(20);
    EXPECT_TRUE(t.w.fileOpen(path, true));
    answer.stop();
    EXPECT_EQ(proposed, QStringLiteral("dome"));
    EXPECT_TRUE(t.w.windows().list().isEmpty());
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
    CollectionRef favorites(Collection::open(QelSettings::libraryDir() + "/favorites.mpn", false));
    ASSERT_TRUE(favorites);
    ASSERT_EQ(favorites->itemList().size(), 1);
    EXPECT_EQ(favorites->item(favorites->itemList()[0])->name(), QStringLiteral("dome"));
    EXPECT_TRUE(favorites->item(favorites->itemList()[0])->itemIsPattern());
    EXPECT_TRUE(QelSettings().recentFilesList().contains(path));
}

TEST(FirstUse, EveryDialogsHelpButtonOpensItsPageBesideTheDialog)
{
    SKIP_WITHOUT_X();
    Window t;
    CurrentFolder folder(QStringLiteral(QEL_SHARE_DIR));
    AppHooks* before = AppHooks::instance();
    ShellHooks::installDefault();
    initStandardBits();
    Board board(128, 12 * 128, 8 * 128, 96, Inches, QStringLiteral("help"));
    struct Row
    {
        const char* name;
        std::function<QDialog*()> make;
    };
    const Row rows[] = {
        {"new", [&] { return new NewDialog(&t.w, "newDialog"); }},
        {"preferences", [&] { return new PreferencesDialog(&t.w, "preferencesDialog"); }},
        {"board-settings", [&] { return new BoardSettingsDialog(&t.w, "boardSettingsDialog"); }},
        {"snap", [&] { return new SnapIntervalDlg(&t.w, "snapDialog", true); }},
        {"copy-offset", [&] { return new OffsetDialog(&board, &t.w, "offsetDialog"); }},
        {"drill", [&] { return new DrillDialog(&board, TopFace, &t.w, "drillDialog"); }},
        {"tabs", [&] { return new TabDialog(&t.w, "tabDialog"); }},
        {"profile", [&] { return new CarvingCutDialog(&t.w, "cutDialog"); }},
        {"bit", [&] { return new BitSelectDialog(&board, TopFace, &t.w, "bitDialog"); }},
        {"tracing-image", [&] { return new ImportTextureDialog(&t.w, "importTexture", true); }},
        {"image-import", [&] { return new AImportDialog(&t.w, "importImage", true); }},
        {"customize", [&] { return new CustomizeDialog(&t.w, "customizeDialog", true); }},
        {"upload", [&] {
             t.w.machineRoads(); // as the upload command makes them
             auto* d = new FlashDialog(4096, &t.w);
             d->nameBox->setText(QStringLiteral("help"));
             d->configDisplay(DisplayType::Upload);
             return d;
         }},
        {"surface", [&] { return new SurfaceDialog(&t.w, "surfaceDialog"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QDialog> dialog(row.make());
        // The button as the user sees it: the one labelled Help.
        QPushButton* help = nullptr;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (QString(b->text()).remove(QLatin1Char('&')) == QLatin1String("Help"))
                help = b;
        ASSERT_TRUE(help);
        dialog->setModal(true);
        bool beside = false;
        QString page, text;
        QList<Named> named;
        QStringList shown;
        QTimer::singleShot(0, dialog.get(), [&] {
            QTest::mouseClick(help, Qt::LeftButton);
            HelpWindow* h = ShellHelp::helpWindow();
            if (h) {
                beside = h->parentWidget() == dialog.get() && h->isVisible();
                page = h->browser()->source().toLocalFile();
                text = h->browser()->toPlainText();
                named = controlsNamedIn(page, h->browser()->source().fragment());
                shown = textsShownBy(dialog.get());
                if (std::string(row.name) == "preferences")
                    shelltest::screenshot(h, QStringLiteral("first-use-help-of-preferences"));
            }
            dialog->reject();
        });
        dialog->exec();
        EXPECT_TRUE(beside) << "help usable while the dialog is open";
        EXPECT_TRUE(QFileInfo(page).isFile()) << page.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Page not found")));
        // The page's part about the dialog names its controls in bold, and
        // each of them is there, as shown.
        EXPECT_FALSE(named.isEmpty()) << "no control named on " << page.toStdString();
        EXPECT_EQ(namedButMissing(named, shown, dialog->windowTitle()).join(QStringLiteral(" | ")).toStdString(), "")
            << "the dialog shows: " << shown.join(QStringLiteral(" | ")).toStdString();
    }
    AppHooks::install(before);
}

// Every "Menu > Entry" a help page names is an entry of the window's menus
// as the user sees them.
TEST(FirstUse, EveryMenuEntryAHelpPageNamesIsInTheMenus)
{
    SKIP_WITHOUT_X();
    Window t;
    t.w.show();
    const QDir pages(QStringLiteral(QEL_SHARE_DIR) + QStringLiteral("/docs/html"));
    const QStringList names = pages.entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 10);
    for (const QString& name : names)
        EXPECT_EQ(menuPathsMissing(t.w, pages.filePath(name)).join(QStringLiteral(" | ")).toStdString(), "")
            << name.toStdString();
}

// The profile editor has no Help button: its pages are read from the
// contents. Each kind's part names only what that kind's editor shows,
// opened from the Tools menu on outlines drawn on a new board.
TEST(FirstUse, EachProfileEditorsPageNamesOnlyWhatItShows)
{
    SKIP_WITHOUT_X();
    Window t;
    initStandardBits();
    t.w.createWin(std::make_unique<Board>(128, 12 * 128, 8 * 128, 96, Inches, QString()), nullptr);
    t.w.resize(1200, 850);
    t.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
    BoardWin* canvas = t.w.activeWin();
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    ASSERT_TRUE(waitFor([&] { return canvas->presentedFrames() > 0; }, 10000));
    // Two rectangles and a circle (which Revolve needs) dragged out with
    // their tools: corner to corner, centre to rim.
    const struct
    {
        QAction* tool;
        QPointF from, to; // inches
    } figures[] = {{t.w.rectangleToolAction, {2, 1}, {5, 3}},
                   {t.w.rectangleToolAction, {7, 1}, {10, 3}},
                   {t.w.circleToolAction, {6, 5.5}, {7.5, 5.5}}};
    for (const auto& f : figures) {
        ASSERT_TRUE(chooseFromMenus(t.w, {t.w.drawingMenu->menuAction(), f.tool}));
        const QPoint a = pixelOf(canvas, b, f.from.x() * 128, f.from.y() * 128, 2),
                     z = pixelOf(canvas, b, f.to.x() * 128, f.to.y() * 128, 2);
        QTest::mousePress(canvas, Qt::LeftButton, {}, a);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(canvas, a + (z - a) * i / 8);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, z);
    }
    QList<Carving*> drawn = carvingsOn(b, 0);
    ASSERT_EQ(drawn.size(), 3);
    // The two rectangles first, then the circle.
    std::stable_sort(drawn.begin(), drawn.end(), [](const Carving* p, const Carving* q) {
        return p->type != Carving::Circle && q->type == Carving::Circle;
    });
    ASSERT_EQ(drawn[2]->type, Carving::Circle);
    const QString page = QStringLiteral(QEL_SHARE_DIR) + QStringLiteral("/docs/html/Profiles.htm");
    const struct
    {
        const char* anchor;
        QList<QAction*> path;
        QList<Carving*> selected; // for a rail sweep: the carving and its rail
    } rows[] = {
        {"_Extrude", {t.w.toolsMenu->menuAction(), t.w.extrudeAction}, {drawn[0]}},
        {"_Revolve", {t.w.toolsMenu->menuAction(), t.w.revolveAction}, {drawn[2]}},
        {"_Sweep", {t.w.toolsMenu->menuAction(), t.w.sweepMenu->menuAction(), t.w.SweepRoundAction}, {drawn[0]}},
        {"_Sweep", {t.w.toolsMenu->menuAction(), t.w.sweepMenu->menuAction(), t.w.SweepCornerAction}, {drawn[0]}},
        {"_Sweep_Rail", {t.w.toolsMenu->menuAction(), t.w.sweepMenu->menuAction(), t.w.SweepRailAction},
         {drawn[0], drawn[1]}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.last()->text().toStdString());
        // The selection is the setting, not the road looked at.
        b->clearSelected();
        for (Carving* c : row.selected)
            c->setSelected(true, false);
        canvas->update(true);
        // The window's actions follow the selection once its events ran.
        ASSERT_TRUE(waitFor([&] { return row.path.last()->isEnabled(); }, 10000));
        ASSERT_TRUE(chooseFromMenus(t.w, row.path));
        ProfileEditDockWin* dock = nullptr;
        ASSERT_TRUE(waitFor([&] { return (dock = t.w.findChild<ProfileEditDockWin*>()) && dock->isVisible(); }, 10000));
        ProfileEditWidget* panel = dock->panel();
        const QList<Named> named = controlsNamedIn(page, QString::fromLatin1(row.anchor));
        EXPECT_FALSE(named.isEmpty());
        const QStringList shown = textsShownBy(panel);
        EXPECT_EQ(namedButMissing(named, shown, panel->windowTitle()).join(QStringLiteral(" | ")).toStdString(), "")
            << "the editor shows: " << shown.join(QStringLiteral(" | ")).toStdString();
        if (std::string(row.anchor) == "_Extrude")
            shelltest::screenshot(&t.w, QStringLiteral("first-use-extrude-editor"));
        QPointer<ProfileEditDockWin> gone(dock);
        QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return gone.isNull();
        }, 10000));
    }
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
}

TEST(FirstUse, TheLightChosenInPreferencesShowsAtOnce)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = openShown(t, copyInto(t.home, samplesDir() + QStringLiteral("/Showcase.mpc")));
    ASSERT_TRUE(canvas);
    const QImage before = frameOf(canvas);
    const auto frames = canvas->presentedFrames();
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<PreferencesDialog*>(QApplication::activeModalWidget())) {
            answer.stop();
            // From the top left to the bottom right.
            d->lightDirectionBox->setCurrentIndex((d->lightDirectionBox->currentIndex() + 4) % 8);
            shelltest::screenshot(d, QStringLiteral("first-use-preferences"));
            d->buttonOk->click();
        }
    });
    answer.start(20);
    t.w.preferencesAction->trigger();
    answer.stop();
    // Drawn again without anything else happening to the view.
    ASSERT_TRUE(waitFor([&] { return canvas->presentedFrames() > frames && !canvas->refinePending(); }));
    const QImage after = canvas->grabFramebuffer();
    EXPECT_NE(before, after);
    shelltest::screenshot(&t.w, QStringLiteral("first-use-new-light"));
}

TEST(FirstUse, TheWoodStaysAfterAnEditorTookTheWindowsPlace)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = openShown(t, copyInto(t.home, samplesDir() + QStringLiteral("/Showcase.mpc")));
    ASSERT_TRUE(canvas);
    ASSERT_GT(warmth(frameOf(canvas)), 20);
    Carving* rosette = nullptr;
    for (Carving* c : carvingsOn(canvas->board(), 0))
        if (c->name() == QLatin1String("Rosette"))
            rosette = c;
    ASSERT_TRUE(rosette);
    rosette->setSelected(true, false);
    t.w.editEnvelopeActivated();
    QPointer<EnvelopeEditWidget> panel = t.w.findChild<EnvelopeEditWidget*>();
    ASSERT_FALSE(panel.isNull());
    waitFor([&] { return panel->canvas()->presentedFrames() > 0; });
    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(t.w.activeWin(), canvas);
    EXPECT_GT(warmth(frameOf(canvas)), 20) << "the board's face lost its wood";
    EXPECT_TRUE(woodShown(t.w, canvas)) << "the board's face lost its wood picture";
    shelltest::screenshot(&t.w, QStringLiteral("first-use-after-editor"));
}

TEST(FirstUse, ATracingImageShowsOnItsBoard)
{
    SKIP_WITHOUT_X();
    Window t;
    QImage tracing(160, 100, QImage::Format_RGB32);
    tracing.fill(QColor(40, 160, 60)); // green: no wood is
    t.w.createWin(std::make_unique<Board>(128, 8 * 128, 5 * 128, 64, Inches, QString()), &tracing);
    t.w.resize(1000, 750);
    t.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
    BoardWin* canvas = t.w.activeWin();
    ASSERT_TRUE(canvas);
    const QImage frame = frameOf(canvas);
    const QColor middle = frame.pixelColor(frame.width() / 2 + 7, frame.height() / 2 + 7);
    EXPECT_GT(middle.green(), middle.red() + 40) << middle.name().toStdString();
    EXPECT_GT(middle.green(), middle.blue() + 40) << middle.name().toStdString();
    shelltest::screenshot(&t.w, QStringLiteral("first-use-tracing-image"));
}

TEST(FirstUse, BothViewsOfARotaryProjectTakeItsTopWood)
{
    SKIP_WITHOUT_X();
    Window t;
    auto made = std::make_unique<Board>(128, 10 * 128, 4 * 128, 256, Inches, QString());
    made->rotary = true;
    Board* board = made.get();
    t.w.createWin(std::move(made), nullptr);
    t.w.resize(1200, 800);
    t.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
    BoardWin* flat = t.w.activeWin();
    BoardWin* turned = t.w.slaveWin();
    ASSERT_TRUE(flat && turned);
    // The board's top wood changed (as the board settings change it), then
    // any view option: both views show the new wood, deep red-brown where
    // the default pine is yellow.
    board->skinTexture = QStringLiteral("Mahogany_Natural.jpg");
    t.w.viewGridAction->trigger();
    for (BoardWin* view : {flat, turned}) {
        const QImage frame = frameOf(view);
        const QColor middle = frame.pixelColor(frame.width() / 2 + 9, frame.height() / 2 + 9);
        EXPECT_GT(middle.red() - middle.green(), 40) << middle.name().toStdString();
        EXPECT_TRUE(woodShown(t.w, view));
    }
    shelltest::screenshot(&t.w, QStringLiteral("first-use-rotary-wood"));
}
