#pragma once
// Helpers of the shell's widget tests: message boxes answered and recorded,
// a main window that records what it is asked, screenshots as artifacts, and
// a private home folder and settings store per test.
#include "foundation/runtime/QelMessageBox.h"
#include "foundation/runtime/QelSettings.h"
#include "shell/window/ShellWindow.h"
#include "tests/common/Screenshot.h"
#include "tests/common/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QOpenGLWidget>
#include <QPainter>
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

// A picture of the widget as the screen shows it. A widget grab leaves
// OpenGL views black (their pictures live in the GL context's framebuffer,
// not in the widgets' backing store), so each visible view's framebuffer is
// read and painted where the view sits, clipped to the part of it that
// shows.
inline QImage grabWithViews(QWidget* w)
{
    QImage image = w->grab().toImage();
    QList<QOpenGLWidget*> views = w->findChildren<QOpenGLWidget*>();
    if (auto* self = qobject_cast<QOpenGLWidget*>(w))
        views.prepend(self);
    if (views.isEmpty() || image.isNull())
        return image;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const qreal ratio = image.devicePixelRatio();
    for (QOpenGLWidget* view : views) {
        if (view != w && !view->isVisibleTo(w))
            continue;
        const QRegion shown = view->visibleRegion();
        if (shown.isEmpty())
            continue;
        QImage frame = view->grabFramebuffer();
        if (frame.isNull())
            continue;
        frame.setDevicePixelRatio(ratio);
        const QPoint at = view == w ? QPoint(0, 0) : view->mapTo(w, QPoint(0, 0));
        painter.save();
        painter.setClipRegion(shown.translated(at));
        painter.drawImage(at, frame);
        painter.restore();
    }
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
