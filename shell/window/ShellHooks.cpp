/*
 * Answers what lower libraries ask of the application by passing each request on to the main
 * window, a progress dialog, the event loop or the help pages. The main window is looked up again
 * at every request that needs it, so one made while none exists gets null, an empty string or no
 * action. installDefault hands a single instance to AppHooks, through which the requests arrive.
 */
#include "shell/window/ShellHooks.h"
#include "shell/help/ShellHelp.h"
#include "widgets/FractionFieldMaker.h"
#include "widgets/ProgressDialog.h"
#include "shell/mainwindow/MainForm.h"
#include "shell/window/ShellWindow.h"

#include <QCoreApplication>
#include <QMainWindow>

namespace {

// A progress window behind the lower libraries' reporter interface.
class WindowProgress : public ProgressReporter
{
public:
    // No object parent: the reporter owns the dialog, a closing parent must not.
    WindowProgress(QWidget*, const char* name, bool modal) : m_dialog(nullptr, name, modal) {}
    void setCaption(const QString& t) override { m_dialog.setCaption(t); }
    void setLabel(const QString& t) override { m_dialog.setLabel(t); }
    void setTotal(int n) override { m_dialog.setTotal(n); }
    void setCount(int n) override { m_dialog.setCount(n); }
    int getTotal() const override { return m_dialog.getTotal(); }
    int getCount() const override { return m_dialog.getCount(); }
    void show() override { m_dialog.show(); }
    void hide() override { m_dialog.hide(); }
    bool wasCancelled() const override { return m_dialog.wasCancelled(); }

private:
    // Held by value, so the dialog goes when the caller drops the reporter.
    ProgressDialog m_dialog;
};

} // namespace

QWidget* ShellHooks::mainWindow() const
{
    ShellWindow* w = ShellWindow::instance();
    return w ? w->window() : nullptr;
}

std::unique_ptr<ProgressReporter> ShellHooks::createProgress(QWidget* parent, const char* name, bool modal,
                                                             bool display)
{
    if (!display)
        return AppHooks::createProgress(parent, name, modal, display);
    return std::make_unique<WindowProgress>(parent, name, modal);
}

void ShellHooks::trackTask(OfflineTask* task)
{
    // The status bar's tasks are not part of ShellWindow, hence MainForm here; without one the
    // task is left untracked.
    if (MainForm* w = MainForm::instance())
        w->statusBarTasks().trackTask(task);
}

void ShellHooks::untrackTask(OfflineTask* task)
{
    if (MainForm* w = MainForm::instance())
        w->statusBarTasks().untrackTask(task);
}

void ShellHooks::processEvents()
{
    // Handlers of waiting events run inside this call, so the caller's state may have changed when
    // it returns.
    QCoreApplication::processEvents();
}

bool ShellHooks::showHelpTopic(int topic)
{
    return Help::showTopic(topic);
}

QString ShellHooks::boardSystem(bool* metric) const
{
    // Without a main form *metric is not written, so the caller must give it a value beforehand.
    const MainForm* w = MainForm::instance();
    return w ? w->getBoardSystem(metric) : QString();
}

void ShellHooks::installDefault()
{
    // Built at the first call and kept until the program exits, so the pointer AppHooks receives
    // does not dangle meanwhile.
    static ShellHooks hooks;
    AppHooks::install(&hooks);
    FractionFieldMaker::installDefault();
}
