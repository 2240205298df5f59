#pragma once
// The pattern editor walked as the user walks it: the shipped samples,
// File > Open and Save As through the file dialog, menus and submenus
// chosen with clicks, a field typed into, a tab holding a Paint click not
// saved yet, pictures ImageMagick writes, the toolkit's own boxes answered
// as they show, and an address space bounded for a while.
#include "foundation/ui/WidgetMessageService.h"
#include "patterneditor/ui/canvas/CanvasView.h"
#include "patterneditor/ui/editor/tests/EditorTestUtil.h"
#include "tests/common/PeakMemory.h"
#include "views/pattern/PatternWin.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QCoreApplication>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace editortest {

inline QString sample(const char* name)
{
    return QStringLiteral(QEL_TEST_DATA "/../../share/samples/") + QLatin1String(name);
}

// A copy of a shipped sample in the test's folder.
inline QString copyOfSample(const Editor& e, const char* name)
{
    const QString to = e.path(name);
    QFile::remove(to);
    EXPECT_TRUE(QFile::copy(sample(name), to)) << name;
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return to;
}

// File > Open, the file typed into the file dialog.
inline bool openThroughMenu(Editor& e, const QString& path, const QString& picture = QString())
{
    bool seen = false;
    const int tabs = e.w->panes().size();
    answerFileDialog(&seen, QString(), path, picture);
    chooseMenu(e.w, e.w->fileMenu, e.w->fileOpenAction);
    return seen && e.w->panes().size() == tabs + 1;
}

// File > Save As, the kind and name chosen in the file dialog.
inline bool saveAsThroughMenu(Editor& e, const QString& kind, const QString& name, const QString& picture = QString())
{
    bool seen = false;
    answerFileDialog(&seen, kind, name, picture);
    chooseMenu(e.w, e.w->fileMenu, e.w->fileSaveAsAction);
    return seen;
}

// Types text into a line edit as the user does: a click, all of it
// selected, the text, Return.
inline void typeInto(QLineEdit* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// The 3D view has shown a frame drawn after `frames` and has nothing left
// to draw.
inline bool drawnSince(const PatternWin* v, int frames)
{
    return v->presentedFrames() > frames && !v->refinePending() && !v->drawingNow();
}

// Opens a submenu of a menu of the window's menu bar with clicks and
// clicks the action in it.
inline void chooseSubmenu(QMainWindow* w, QMenu* menu, QMenu* sub, QAction* action)
{
    QMenuBar* bar = w->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    waitUntil([menu] { return menu->isVisible(); });
    const QPoint at = menu->actionGeometry(sub->menuAction()).center();
    QTest::mouseMove(menu, at);
    QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    waitUntil([sub] { return sub->isVisible(); });
    QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(action).center());
}

// A picture ImageMagick writes: every pixel grey, none black, so that all
// of it is relief. False when ImageMagick is not there.
inline bool greyPicture(const QString& path, const QString& size)
{
    QProcess convert;
    const QString program = QFileInfo::exists(QStringLiteral("/usr/bin/convert")) ? QStringLiteral("/usr/bin/convert")
                                                                                  : QStringLiteral("convert");
    convert.start(program, {"-size", size, "gradient:gray30-gray90", path});
    return convert.waitForFinished(60000) && convert.exitCode() == 0;
}

// The shipped artwork in a tab with a Paint click not saved yet: the
// painted tab and its samples.
inline std::pair<CanvasEdit*, std::vector<uint16_t>> paintedTab(Editor& e)
{
    EXPECT_TRUE(openThroughMenu(e, copyOfSample(e, "Rosette.mpw")));
    CanvasEdit* painted = e.w->currentCanvas();
    QWidget* view = e.w->currentPane()->view();
    chooseMenu(e.w, e.w->toolsMenu, e.w->paintAction);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    EXPECT_TRUE(painted->undoStack().isModified());
    return {painted, heights(painted)};
}

// Bounds this process's address space to what it has mapped now and
// `spare` bytes more, for as long as it lives.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(qint64 spare)
    {
        getrlimit(RLIMIT_AS, &m_was);
        rlimit now = m_was;
        now.rlim_cur = rlim_t(testutil::PeakMemory::kb("VmSize:") * 1024 + spare);
        EXPECT_EQ(setrlimit(RLIMIT_AS, &now), 0);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_was); }

private:
    rlimit m_was{};
};

// Runs the one test of `suite` in this test program, in a program of its
// own (it bounds its address space) with `variable` set: it passes.
inline void expectPassingInAProgramOfItsOwn(const char* variable, const char* suite)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(variable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QLatin1String(suite) + QStringLiteral(".*")});
    ASSERT_TRUE(child.waitForFinished(20 * 60 * 1000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// The toolkit's own boxes, as the program shows them, each counted and
// answered once it shows, for as long as this lives.
struct ShownBoxes
{
    explicit ShownBoxes(MessageService* after) : after(after)
    {
        WidgetMessageService::installDefault();
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || answering)
                return;
            answering = true;
            seen << box->windowTitle() + QStringLiteral(": ") + box->text();
            // The box takes the keyboard as it does on a desktop.
            box->activateWindow();
            (void)QTest::qWaitForWindowActive(box, 10000);
            box->buttons().value(0)->click();
            answering = false;
        });
        timer.start(30);
    }
    ~ShownBoxes() { MessageService::install(after); }
    MessageService* after;
    QTimer timer;
    QStringList seen;
    bool answering = false;
};

} // namespace editortest
