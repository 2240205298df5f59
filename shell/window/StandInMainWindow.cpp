/*
 * Lists the files it is asked to open instead of showing them. The constructor builds the widgets
 * and menus, registers the window as the ShellWindow instance and then starts the wizard and the
 * update check. Menu and outside requests meet in fileOpen, which imports a collection or adds a
 * row to the list; requestedFiles reads those rows back. The wizard setting is read at
 * construction and written when the window closes.
 */
#include "shell/window/StandInMainWindow.h"
#include "foundation/runtime/QelMessageBox.h"
#include "foundation/runtime/QelSettings.h"
#include "shell/core/startup/CollectionInstall.h"
#include "shell/help/ShellHelp.h"
#include "shell/link/OpenRequests.h"
#include "shell/startup/StartWizard.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

const char* const kNotYet = "Documents are listed here; the board view and editing arrive with the full main window.";

} // namespace

StandInMainWindow::StandInMainWindow(bool noFiles, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(tr("Tessellan"));
    // A missing entry counts as true, so the wizard shows until the setting is turned off.
    m_showStartWizard = QelSettings().readBoolEntry(QStringLiteral("/startwizard/startup"), true);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    m_note = new QLabel(tr(kNotYet), central);
    m_note->setWordWrap(true);
    m_files = new QListWidget(central);
    m_files->setObjectName(QStringLiteral("requestedFiles"));
    layout->addWidget(m_note);
    layout->addWidget(m_files);
    setCentralWidget(central);
    // Must come before checkForUpdates below, which is handed the m_automaticUpdate action created
    // here.
    buildMenus();
    statusBar()->showMessage(tr("Ready"));
    resize(800, 600);

    // Registered before the wizard and the update check start, so that code they run can find this
    // window through ShellWindow::instance().
    ShellWindow::setInstance(this);
    show();
    if (noFiles && m_showStartWizard)
        ShellHelp::helpStartWizard();
    ShellHelp::checkForUpdates(m_automaticUpdate);
}

StandInMainWindow::~StandInMainWindow()
{
    // Another window may have registered since; its pointer must survive this one's end.
    if (ShellWindow::instance() == this)
        ShellWindow::setInstance(nullptr);
}

void StandInMainWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Open..."), this, [this] { fileOpenWithNavigation(); });
    file->addSeparator();
    file->addAction(tr("&Quit"), this, &QWidget::close);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("&Contents"), [] { ShellHelp::helpContents(); });
    help->addAction(tr("Start &Wizard"), [] { ShellHelp::helpStartWizard(); });
    help->addAction(tr("&Software Manual"), [] { ShellHelp::helpSoftwareManual(); });
    m_automaticUpdate = help->addAction(tr("Check for Updates &Automatically"));
    m_automaticUpdate->setObjectName(QStringLiteral("automaticUpdateAction"));
    m_automaticUpdate->setCheckable(true);
    // toggled also fires when code changes the check mark, not just on a click, so a setChecked
    // that alters the state reaches setAutomaticUpdates too.
    connect(m_automaticUpdate, &QAction::toggled, [](bool on) { ShellHelp::setAutomaticUpdates(on); });
    help->addSeparator();
    help->addAction(tr("&About"), [] { ShellHelp::helpAbout(); });
}

bool StandInMainWindow::fileOpen(const QString& path, bool)
{
    // The search covers this window's descendants and goes by object name. The wizard is hidden
    // before the path is checked, so it stays hidden even when the open fails.
    if (auto* wizard = findChild<StartWizard*>(QStringLiteral("startWizard")))
        wizard->hide();
    const QFileInfo fi(path);
    // A folder fails this test just as a missing path does, and gets the same message.
    if (!fi.isFile()) {
        QelMessageBox::critical(this, tr("Read Error"), path + tr(": No such file"));
        return false;
    }
    // A collection gets no row in the list, so requestedFiles does not name it; the import's
    // result becomes the result of the open.
    if (isCollectionFile(path))
        return importCollection(path);
    qDebug("fileOpen: %s", qPrintable(fi.absoluteFilePath()));
    // The absolute path keeps its meaning when the current folder changes. Rows are not compared,
    // so a file asked for twice is listed twice.
    m_files->addItem(fi.absoluteFilePath());
    showStatus(tr("%1 is listed; it opens once the document windows arrive.").arg(fi.fileName()));
    return true;
}

void StandInMainWindow::fileNew()
{
    qDebug("fileNew: new projects arrive with the full main window");
    showStatus(tr("New projects arrive with the full main window."));
}

void StandInMainWindow::fileOpenWithNavigation()
{
    QelSettings settings;
    const QString path = QFileDialog::getOpenFileName(this, tr("Open"), settings.getLastDir(QelSettings::FileProject),
                                                      tr("Projects (*.mpc);;All files (*)"));
    // An empty path means that the dialog was cancelled.
    if (!path.isEmpty())
        fileOpen(path, true);
}

bool StandInMainWindow::compile(const QString& path)
{
    qWarning("Compile Failed %s: compiling from the command line arrives with the document windows",
             qPrintable(path));
    return false;
}

void StandInMainWindow::userNotify()
{
    // Raising and activating do not bring back a minimized window, so it is restored first.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void StandInMainWindow::showStatus(const QString& text)
{
    statusBar()->showMessage(text);
}

void StandInMainWindow::rescanPatternLibrary()
{
    showStatus(tr("Collection installed in the library folder."));
}

void StandInMainWindow::cleanup()
{
    // The stand-in starts no helper programs.
}

QStringList StandInMainWindow::requestedFiles() const
{
    QStringList out;
    for (int i = 0; i < m_files->count(); ++i)
        out << m_files->item(i)->text();
    return out;
}

void StandInMainWindow::saveSettings()
{
    QelSettings().writeEntry(QStringLiteral("/startwizard/startup"), m_showStartWizard);
}

void StandInMainWindow::closeEvent(QCloseEvent* event)
{
    // setShowStartWizard changes only the member; this is where the value reaches the settings
    // store.
    saveSettings();
    QMainWindow::closeEvent(event);
}
