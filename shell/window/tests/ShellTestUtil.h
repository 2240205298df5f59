#pragma once
// Helpers of the shell's widget tests: message boxes answered and recorded,
// a main window that records what it is asked, screenshots as artifacts, and
// a private home folder and settings store per test.
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "shell/window/ShellWindow.h"
#include "tests/common/Screenshot.h"
#include "tests/common/Wait.h"
#include "views/gl/GLWin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTest>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

namespace shelltest {

// Answers every box with a preset button and remembers "caption: text".
class BoxRecorder : public MessageService
{
public:
    BoxRecorder() { MessageService::install(this); }
    ~BoxRecorder() override { MessageService::install(nullptr); }
    int show(Kind, QWidget*, const QString& caption, const QString& text, const QString&, const QString&,
             const QString&, int, int) override
    {
        boxes << caption + QStringLiteral(": ") + text;
        return answer;
    }
    QStringList boxes;
    int answer = 0;
};

// A main window that only records what it is asked.
class FakeWindow : public ShellWindow
{
public:
    FakeWindow() { ShellWindow::setInstance(this); }
    ~FakeWindow() override { ShellWindow::setInstance(nullptr); }
    QMainWindow* window() override { return &main; }
    bool fileOpen(const QString& path, bool maximize) override
    {
        calls << QStringLiteral("open %1 %2").arg(path).arg(maximize);
        return true;
    }
    void fileNew() override { calls << QStringLiteral("new"); }
    void fileOpenWithNavigation() override { calls << QStringLiteral("navigate"); }
    bool compile(const QString& path) override
    {
        calls << QStringLiteral("compile ") + path;
        return false;
    }
    void userNotify() override { calls << QStringLiteral("notify"); }
    void showStatus(const QString& text) override { status = text; }
    void rescanPatternLibrary() override { calls << QStringLiteral("rescan"); }
    void cleanup() override {}
    bool showStartWizard() const override { return wizardFlag; }
    void setShowStartWizard(bool on) override { wizardFlag = on; }

    QMainWindow main;
    QStringList calls;
    QString status;
    bool wizardFlag = true;
};

// A home folder, settings store and library folder of the test's own.
class PrivateHome
{
public:
    PrivateHome()
    {
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
        QDir().mkpath(m_dir.filePath(QStringLiteral("home")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("config")));
        QelSettings::resetCaches();
    }
    ~PrivateHome()
    {
        qputenv("HOME", m_oldHome);
        QelSettings::resetCaches();
    }
    QString path(const QString& rel = QString()) const { return m_dir.filePath(rel); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};

// Runs the current folder somewhere else for the length of a test.
class CurrentFolder
{
public:
    explicit CurrentFolder(const QString& dir) : m_old(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~CurrentFolder() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

// A picture of the widget as the screen shows it. The OpenGL views draw
// their frames from the event loop, the fine pass some time after the
// quick one: a picture taken before they are done shows them black or
// coarse, so the views on screen are waited for first (at most as long as a test waits for anything).
inline QImage grabWithViews(QWidget* w)
{
    // A window that was never shown has no OpenGL context for its views:
    // shown for the picture, hidden again after it.
    QWidget* top = w->window();
    const bool hidden = !top->isVisible() && !top->findChildren<GLWin*>().isEmpty();
    if (hidden) {
        top->show();
        if (!QTest::qWaitForWindowExposed(top))
            qWarning("screenshot: the window did not show");
    }
    QList<GLWin*> views;
    QList<QWidget*> widgets = w->findChildren<QWidget*>();
    widgets.prepend(w);
    for (QWidget* child : widgets)
        if (auto* view = dynamic_cast<GLWin*>(child); view && view->isVisible())
            views << view;
    testutil::waitFor(
        [&] {
            for (GLWin* v : views)
                if (v->presentedFrames() == 0 || v->refinePending())
                    return false;
            return true;
        },
        testutil::patience);
    const QImage image = w->grab().toImage();
    if (hidden)
        top->hide();
    return image;
}

// Writes a picture of the widget to the test artifacts ("shell-<name>.png").
inline void screenshot(QWidget* w, const QString& name)
{
    // Some tests run in another folder; the pictures stay beside the binary
    // (where CTest runs them) unless a folder is asked for.
    if (qEnvironmentVariableIsEmpty("QEL_SCREENSHOT_DIR"))
        qputenv("QEL_SCREENSHOT_DIR",
                QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots")));
    const QString path = ::screenshot::save(grabWithViews(w), QStringLiteral("shell-") + name);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
}

using testutil::waitFor;

} // namespace shelltest
