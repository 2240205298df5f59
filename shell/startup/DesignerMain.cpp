#include "shell/startup/DesignerMain.h"
#include "foundation/runtime/FreeMemory.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/runtime/Util.h"
#include "foundation/settings/Version.h"
#include "foundation/ui/WidgetMessageService.h"
#include "machineroads/ui/ChooseFirmwareDialog.h"
#include "machineroads/upload/CardRoads.h"
#include "shell/core/link/IpcClient.h"
#include "shell/core/link/IpcRequestQueue.h"
#include "shell/core/link/IpcServerThread.h"
#include "shell/core/startup/StartupRole.h"
#include "shell/link/OpenRequests.h"
#include "shell/startup/PlatformGlue.h"
#include "shell/startup/Splash.h"
#include "shell/startup/StartupMilestones.h"
#include "widgets/Cursors.h"
#include "shell/window/ShellHooks.h"
#include "shell/window/ShellWindow.h"
#include "shell/mainwindow/MainForm.h"
#include "views/gl/GLWin.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtDebug>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

IpcServerThread* ipcServerPtr = nullptr;
IpcRequestQueue* ipcQueue = nullptr;

void writeVersionLines()
{
    const QByteArray text = versionLogText(Version::isBeta());
    std::fwrite(text.constData(), 1, size_t(text.size()), dfp);
}

void installError()
{
    QelMessageBox::critical(nullptr, QObject::tr("Install Error"),
                            QObject::tr("Files required for the Tessellan Vedaravi have been\nmoved or are missing.  "
                                        "Please re-install."));
}

void openGlError()
{
    QelMessageBox::critical(nullptr, QObject::tr("OpenGL Error"),
                            QObject::tr("The Tessellan Vedaravi requires system support for\nOpenGL.  Please ensure "
                                        "that you have an OpenGL capable\nvideo card and have installed its latest "
                                        "drivers."));
}

// Whether views can draw here; the box when not.
bool openGlUsable()
{
    if (GLWin::hasOpenGL())
        return true;
    openGlError();
    return false;
}

// Takes the link for this process before it runs as the instance. Busy when
// another start took it a moment ago.
IpcServerThread::Claim claimIpcServer()
{
    if (!ipcServerPtr) {
        ipcQueue = new IpcRequestQueue();
        ipcServerPtr = new IpcServerThread(ipcQueue);
    }
    return ipcServerPtr->claim();
}

void startIpcServer()
{
    if (!ipcServerPtr)
        claimIpcServer();
    // A claim that failed was logged with its reason; the thread would only
    // say it again.
    if (!ipcServerPtr->problem().isNull())
        return;
    ipcServerPtr->start();
    // The instance answers before it acts on its own files: a second start
    // right after this one then hands its request over instead of racing it,
    // and the log says "listening" before anything the files cause.
    ipcServerPtr->waitUntilListening(2000);
    static bool registered = false;
    if (!registered) {
        std::atexit(stopIpcServer);
        registered = true;
    }
}

// Hands the request to the running instance; the exit status. The start
// that hands over needs nothing else of this machine (no OpenGL): the
// request goes before anything slow. It succeeds only once the instance has
// taken the request up: an instance that quits first refuses it.
int handOff(IpcClient& client, const StartupDecision& decision)
{
    const IpcClient::HandOver result = client.handOver(decision.request);
    if (result == IpcClient::HandOver::NotSent)
        qWarning("ipcClient: the request could not be handed over: %s", decision.request.trimmed().constData());
    else if (result == IpcClient::HandOver::NotTaken)
        qWarning("ipcClient: the running program did not take the request (it was closing, or gave no answer in "
                 "%d s): %s",
                 IpcClient::answerPatienceMs / 1000, decision.request.trimmed().constData());
    closeUtil();
    return result == IpcClient::HandOver::Taken ? 0 : 1;
}

// A compile asked for while an instance runs: that instance compiles
// nothing for another start and is not asked to; this start compiled
// nothing, and says so with a status of its own.
int refuseCompile()
{
    closeUtil();
    std::fprintf(stderr, "designer: the program is already running and does not compile a board for another "
                         "start (-t): close it and run the command again\n");
    return kExitCompileRefused;
}

// The text the user reads when this start cannot take the link.
QString linkOffText(const QString& problem)
{
    return QObject::tr("Starting the program again will open a second window instead of handing files to "
                       "this one: the folder for its link cannot be used.\n%1")
        .arg(problem);
}

// Ends the server thread and lets go of its queue, in that order: the
// thread appends to the queue until it has stopped.
void endIpcServer()
{
    stopIpcServer();
    delete ipcQueue;
    ipcQueue = nullptr;
}

void fadeSplash(Splash* splash, bool in)
{
    for (int i = 1; i <= 20; ++i) {
        splash->setWindowOpacity((in ? i : 21 - i) * 0.05);
        QCoreApplication::processEvents();
    }
}

} // namespace

void stopIpcServer()
{
    if (!ipcServerPtr)
        return;
    ipcServerPtr->stopServer();
    delete ipcServerPtr;
    ipcServerPtr = nullptr;
}

namespace {

// Scripted runs (QEL_TEST) log boxes and take their default answer, and so
// does a one-shot compile ("-t"), even before it knows it has an
// installation: a box would wait for a click that never comes. The plain
// service writes its text to the log and to standard error.
void installMessageServices(const QStringList& args)
{
    if (qEnvironmentVariableIsEmpty("QEL_TEST") && !args.contains(QStringLiteral("-t")))
        WidgetMessageService::installDefault();
    ShellHooks::installDefault();
}

// Looks for a running instance; without one, this process takes the link.
// When another start took it in the meantime (both looked at once), that
// one is the instance: this start looks again and hands its request over.
// That one may hold the link a moment before it listens, so this start
// keeps looking for a while, not just once. Sets `handedOff` to the exit
// status when the request went to the running instance, or when a compile
// was refused because one runs.
StartupDecision decideRole(const StartupState& state, std::optional<int>* handedOff)
{
    StartupDecision decision;
    const QDeadlineTimer patience(3000);
    for (int round = 0;; ++round) {
        if (round > 1)
            QThread::msleep(20);
        IpcClient client;
        decision = decideStartup(state, client.found());
        if (decision.role == StartupRole::HandOff) {
            *handedOff = handOff(client, decision);
            return decision;
        }
        if (decision.role == StartupRole::CompileRefused) {
            *handedOff = refuseCompile();
            return decision;
        }
        if (claimIpcServer() != IpcServerThread::Claim::Busy || patience.hasExpired())
            return decision;
    }
}

// The jobs without a window: a collection install or a firmware burn; the
// exit status when the decision was one of them (or OpenGL is missing for
// them). The window checks OpenGL once it shows (see runWindow).
std::optional<int> runJobWithoutWindow(const StartupDecision& decision)
{
    const bool windowRole = decision.role == StartupRole::Interactive || decision.role == StartupRole::Compile;
    if (!windowRole && !openGlUsable())
        return -1;
    if (decision.role == StartupRole::Install) {
        for (const QString& f : decision.files)
            if (!importCollection(f))
                qWarning("importCollection: %s is no collection", qPrintable(f));
        return 0;
    }
    // Without hardware: an emulated card image named by QEL_CARD_IMAGE or
    // the settings serves every card command.
    useEmulatedCardIfConfigured();
    setFirmwareBurner(&ChooseFirmwareDialog::burnChosenFirmware);
    if (decision.role == StartupRole::Firmware) {
        burnFirmwareOnCard(decision.files.value(0));
        return 0;
    }
    return std::nullopt;
}

QPointer<Splash> showSplash()
{
    QPointer<Splash> splash = Splash::loadingSplash(QObject::tr("Loading..."));
    splash->setWindowOpacity(0);
    splash->show();
    fadeSplash(splash, true);
    splash->setTimeouts(1000, 0);
    QCoreApplication::processEvents();
    return splash;
}

void dismissSplash(Splash* splash)
{
    if (!splash)
        return;
    fadeSplash(splash, false);
    splash->dismiss();
    QCoreApplication::processEvents();
}

// The cursors, the standard services and the main window, made the
// instance.
ShellWindow* makeMainWindow(const DesignerServices& services, const StartupDecision& decision)
{
    initCursors();
    installViewCursors();
    if (services.loadStandardServices)
        services.loadStandardServices();

    const bool noFiles = decision.files.isEmpty();
    StartupMilestones::watchMapped();
    ShellWindow* window = services.createMainWindow ? services.createMainWindow(noFiles) : nullptr;
    if (!window) {
        MainForm::setCompileMode(decision.role == StartupRole::Compile);
        window = new MainForm(noFiles);
    }
    return window;
}

// A one-shot compile ("-t"): 1 when the program was written.
int compileOnly(ShellWindow* window, const StartupDecision& decision)
{
    bool written = false;
    if (decision.files.isEmpty())
        qWarning("Compile Failed %s", "no project named");
    else
        written = window->compile(decision.files.first());
    return written ? kExitCompileWritten : 0;
}

// Quitting: the link takes no more requests, and every start whose request
// is still queued hears that it was refused, so none reports success for
// files that were never opened.
void refuseFurtherRequests()
{
    refuseHandOversWhileQuitting(nullptr);
    stopIpcServer();
    if (ipcQueue) {
        ipcQueue->setHandler(nullptr);
        ipcQueue->close();
    }
}

// The interactive program: the files opened, the link answered, the event
// loop run; its exit status.
int runInteractive(QApplication& app, ShellWindow* window, const StartupDecision& decision,
                   const DesignerServices& services)
{
    for (const QString& f : decision.files)
        window->fileOpen(f, decision.files.size() == 1);
    if (services.stopFontHelper)
        services.stopFontHelper();
    ShellRequestHandler handler;
    ipcQueue->setHandler(&handler);
    ipcQueue->startPolling();
    // A quit begins when the window is asked to close, well before the
    // event loop returns: from then on later starts are refused.
    refuseHandOversWhileQuitting(ipcQueue);
    // Without the link a later start opens a window of its own; the user is
    // told why once the window is there.
    if (!ipcServerPtr->problem().isNull())
        QTimer::singleShot(0, window->window(), [w = window->window(), text = linkOffText(ipcServerPtr->problem())] {
            QelMessageBox::warning(w, QObject::tr("Single Instance"), text);
        });
    // The preview builder reads its cache and starts its thread once the
    // first picture is on the screen: until then the render and the first
    // frames have the processor to themselves.
    StartupMilestones::afterFirstFrame(window->window(), services.startPreviewBuilder);
    // A close request acted on while the program was still starting up
    // (events run while the splash fades and while files open) has already
    // closed the window; the event loop would never see the request to quit
    // that came before it ran.
    const int status = window->window()->isVisible() ? app.exec() : 0;
    refuseFurtherRequests();
    return status;
}

// The OpenGL check waits until the window shows: making the first context
// loads the driver, a large part of a start's wait. It still comes before
// any document opens a view.
int runWindow(QApplication& app, ShellWindow* window, const StartupDecision& decision,
              const DesignerServices& services)
{
    if (!openGlUsable())
        return -1;
    if (decision.role == StartupRole::Compile)
        return compileOnly(window, decision);
    return runInteractive(app, window, decision, services);
}

// The server goes first, so that its last line still reaches the log.
void shutDown(const DesignerServices& services, ShellWindow* window)
{
    endIpcServer();
    closeUtil();
    if (services.stopPreviewBuilder)
        services.stopPreviewBuilder();
    if (services.stopFontHelper)
        services.stopFontHelper();
    window->cleanup();
    ShellWindow::setInstance(nullptr);
}

} // namespace

int designerMain(int& argc, char** argv, const DesignerServices& services)
{
    restartWithHugePages(argv);
    // File names on the command line are relative to the folder the program
    // was started in, not to the program folder it moves to.
    const QString startDir = QDir::currentPath();
    setUpHeap();

    // The views' surface format, and the software renderer when asked for,
    // must be chosen before the application object and its first context.
    GLWin::initHardwareAcceleration(QelSettings().readNumEntry(QStringLiteral("/state/view/hwAccel"), 0));

    QApplication app(argc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    installMessageServices(args);

    if (!findInstallation(QCoreApplication::applicationDirPath())) {
        installError();
        return -1;
    }

    // Kept, not emptied: this start may only hand its request to a running
    // instance, whose log this is.
    initUtilAppend();
    writeVersionLines();

    initMac();
    QCoreApplication::processEvents();

    StartupState state;
    state.filesToOpen = filesToOpen();
    filesToOpen().clear();
    parseCommandLine(state, args, startDir);

    std::optional<int> handedOff;
    const StartupDecision decision = decideRole(state, &handedOff);
    if (handedOff)
        return *handedOff;

    // This process runs the instance: its log starts afresh.
    truncateLog();
    writeVersionLines();
    startIpcServer();

    if (const std::optional<int> jobStatus = runJobWithoutWindow(decision)) {
        endIpcServer();
        closeUtil();
        return *jobStatus;
    }

    QPointer<Splash> splash = showSplash();
    ShellWindow* window = makeMainWindow(services, decision);
    std::unique_ptr<QMainWindow> windowOwner(window->window());
    ShellWindow::setInstance(window);
    dismissSplash(splash);

    const int status = runWindow(app, window, decision, services);
    shutDown(services, window);
    windowOwner.reset();
    delete splash;
    return status;
}
