#include "shell/mainwindow/MainForm.h"
#include "shell/mainwindow/DialogFocusReturn.h"
#include "machineroads/ui/FlashDialog.h"
#include "machineroads/ui/MachineRoads.h"
#include "widgets/ProgramIcons.h"
#include "views/board/BoardWin.h"
#include "foundation/runtime/Cache.h"
#include "foundation/threads/OfflineTask.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "dialogs/board/PreferencesDialog.h"
#include "model/board/Board.h"
#include "foundation/messages/Notice.h"
#include "model/exchange/PatternModeller.h"
#include "model/property/CarvingCommands.h"
#include "shell/mainwindow/DocumentCommands.h"
#include "shell/mainwindow/ImportCommands.h"
#include "shell/mainwindow/LibraryCommands.h"
#include "shell/mainwindow/StatusBarTasks.h"
#include "shell/mainwindow/WindowLayoutStore.h"
#include "relief/pattern/Pattern.h"
#include "model/settings/Preferences.h"
#include "shell/core/startup/CollectionInstall.h"
#include "shell/help/ShellHelp.h"
#include "shell/startup/StartWizard.h"
#include "shell/link/OpenRequests.h"
#include "widgets/ComboAction.h"
#include "patterneditor/ui/editor/PatternEditor.h"
#include "shell/mainwindow/IconFactory.h"
#include "widgets/Cursors.h"
#include "widgets/FractionEdit.h"
#include "text/ui/TextDialog.h"
#include "views/gl/GLWin.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QStackedLayout>
#include <QtDebug>
#include <algorithm>
#include <map>
#include <vector>

namespace {

MainForm* g_mainForm = nullptr;

QString g_modellerPath;
bool g_previewBuilderRunning = false;
bool g_compileMode = false;

} // namespace

MainForm* MainForm::instance()
{
    return g_mainForm;
}

// ---------------------------------------------------------------------------

MainForm::MainForm(bool showStartPage, QWidget* parent) : VMainForm(parent, nullptr, Qt::Window)
{
    loadProgramIcons();
    setObjectName(QStringLiteral("MainForm"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    assignIconSets();
    m_status = new StatusBarTasks(statusBar(), this);
    DocumentWindows::Hooks hooks;
    hooks.status = [this](const QString& text) { setStatus(text); };
    hooks.activated = [this](BoardWin* canvas) { emit winChanged(canvas); };
    hooks.focusCanvas = [this] { focusCanvas(); };
    hooks.mayClose = [this](ViewArea* area) { return m_documents->promptSave(area); };
    m_windows = std::make_unique<DocumentWindows>(*this, std::move(hooks));
    connect(tileWindowsAction, &QAction::triggered, m_windows.get(), &DocumentWindows::tile);
    connect(cascadeWindowsAction, &QAction::triggered, m_windows.get(), &DocumentWindows::cascade);
    connect(nextWindowAction, &QAction::triggered, m_windows.get(), &DocumentWindows::next);
    connect(previousWindowAction, &QAction::triggered, m_windows.get(), &DocumentWindows::previous);
    m_library = std::make_unique<LibraryCommands>(*this);
    m_documents = std::make_unique<DocumentCommands>(*this, *m_library, *m_windows);
    m_imports = std::make_unique<ImportCommands>(*this, *m_library);
    connectCommandActions();
    new DialogFocusReturn(this, [this] { focusCanvas(); });

    windowMenu->setProperty("checkable", true);
    connect(windowMenu, &QMenu::aboutToShow, m_windows.get(), &DocumentWindows::updateWindowMenu);

    buildContextMenus();
    buildCombos();

    m_utilityToolbar = new QToolBar(this);
    m_toolbar3d = new QToolBar(this);
    m_utilityToolbar->setWindowTitle(tr("Utility Toolbar"));
    m_toolbar3d->setWindowTitle(tr("3d Toolbar"));
    addToolBar(Qt::LeftToolBarArea, m_utilityToolbar);
    addToolBar(Qt::LeftToolBarArea, m_toolbar3d);
    for (QToolBar* bar : {standardToolbar, drawingToolbar, viewToolbar, carvingToolbar, layoutToolbar, toolsToolbar,
                          m_utilityToolbar, m_toolbar3d})
        defaultToolbar(bar);
    // The input fields need the room of a line of their own.
    insertToolBarBreak(inputToolbar);
    layoutToolbar->hide();
    m_utilityToolbar->hide();
    m_toolbar3d->hide();

    for (FractionEdit* field : {carvingDepthBox, carvingLengthBox, carvingAngleBox, carvingWidthBox, carvingHeightBox})
        field->installEventFilter(this);

    completeMenus();
    initPropertyPanel();
    initCanvasCommands();
    LibraryCommands::installTransferHooks();
    installPatternEditorHooks();
    // The outside pattern modeller: the configured program, or ours on the
    // search path.
    if (g_modellerPath.isEmpty())
        g_modellerPath =
            PatternModeller::findProgram(QelSettings().readEntry(QLatin1String(PatternModeller::settingKey)));
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &MainForm::updatePasteAction);

    g_mainForm = this;
    ShellWindow::setInstance(this);
    setTool(0);
    m_windows->activate(nullptr);
    setMainCursors(this, QCursor(Qt::ArrowCursor));

    // Shown for rotary boards only. A widget on a toolbar shows and hides through its holder action.
    for (QAction* a : inputToolbar->actions())
        if (inputToolbar->widgetForAction(a) == flattenCheckBox)
            a->setVisible(false);
    flattenCheckBox->hide();
    lookAtToolAction->setVisible(false);

    assignKeyboardShortcuts();
    // The enabled states are set before the window first shows (no
    // document is open yet), which spares the toolbars a repaint each.
    resetDefaultActions();
    getSettings();
    toggleTabViewAction->setChecked(m_windows->tabView());
    toggleTabView(m_windows->tabView());

    if (m_startWizard && showStartPage)
        StartWizard::showOnMainWindow();

    ShellHelp::checkForUpdates(automaticUpdateAction);

    QelSettings settings;
    settings.writeEntry(QStringLiteral("designerpath"), QDir::toNativeSeparators(QDir::currentPath()));
    const bool previews = settings.readBoolEntry(QStringLiteral("generatePreviews"), true);
    toggleGeneratePreviewsAction->setText(previews ? tr("Disable File Previews") : tr("Enable File Previews"));
    toggleGeneratePreviewsAction->setIconText(toggleGeneratePreviewsAction->text());
}

MainForm::~MainForm()
{
    // An editor left open when the program ends reports back to this
    // window as it goes: it goes first, while the window is whole.
    endOpenEditor();
    // The canvases go after the window's own parts: they report to nobody.
    disconnect(m_undoLink);
    if (g_mainForm == this)
        g_mainForm = nullptr;
    if (ShellWindow::instance() == this)
        ShellWindow::setInstance(nullptr);
    // The holders report their windows going as they are deleted with the
    // base class, when this object is no main window any more.
    m_windows.reset();
}

QString MainForm::patternModellerPath()
{
    return g_modellerPath;
}

void MainForm::setPatternModellerPath(const QString& path)
{
    g_modellerPath = path;
}

void MainForm::setPreviewBuilderRunning(bool on)
{
    g_previewBuilderRunning = on;
    // The builder starts once the window is up.
    if (auto* window = dynamic_cast<MainForm*>(ShellWindow::instance()))
        window->fileOpenWithPreviewAction->setVisible(on);
}

void MainForm::setCompileMode(bool on)
{
    g_compileMode = on;
}

void MainForm::completeMenus()
{
    // "&Toolbars" on top of the View menu, "Open &Recent" third in File.
    m_toolbarsMenu = new QMenu(tr("&Toolbars"), this);
    m_toolbarsMenu->setObjectName(QStringLiteral("toolbarsMenu"));
    connect(m_toolbarsMenu, &QMenu::aboutToShow, this, [this] {
        m_toolbarsMenu->clear();
        for (QToolBar* bar : toolbars())
            m_toolbarsMenu->addAction(bar->toggleViewAction());
        m_toolbarsMenu->addSeparator();
        m_toolbarsMenu->addAction(tr("Customize..."), this, &MainForm::customize);
    });
    viewMenu->insertMenu(viewMenu->actions().value(0), m_toolbarsMenu);
    m_recentMenu = new QMenu(tr("Open &Recent"), this);
    m_recentMenu->setObjectName(QStringLiteral("recentMenu"));
    connect(m_recentMenu, &QMenu::aboutToShow, this, &MainForm::setOpenRecentMenu);
    fileMenu->insertMenu(fileMenu->actions().value(3), m_recentMenu);
    if (g_compileMode) {
        fileMenu->addSeparator();
        fileMenu->addAction(flashControlAction);
    }

    // Sub-menu entries show the picture of a typical member.
    const struct { QMenu* menu; const char* word; QAction* icon; } entries[] = {
        {carvingMenu, "Feather", FeatherNoneAction},   {carvingMenu, "Draft", DraftNoneAction},
        {carvingMenu, "Merge", MergeNormalAction},     {carvingMenu, "Optimization", BitOptBestAction},
        {carvingMenu, "Clip", ClipNoneAction},         {layoutMenu, "Center", CenterAllAction},
        {layoutMenu, "Align", AlignLeftsAction},       {layoutMenu, "Mirror", MirrorAllAction},
        {layoutMenu, "Flip", FlipHorizAction},         {toolsMenu, "Sweep", SweepRoundAction},
        {viewMenu, "Front", frontFaceAction},          {viewMenu, "Back", rearFaceAction},
        {viewMenu, "Texture", woodTextureAction},
    };
    for (const auto& e : entries) {
        const int id = findItemByName(e.menu, QString::fromLatin1(e.word));
        if (id >= 0)
            e.menu->actions()[id]->setIcon(e.icon->icon());
    }
    const int cut = findItemByName(toolsMenu, QStringLiteral("Cut Bit Size"));
    if (cut >= 0)
        toolsMenu->removeAction(toolsMenu->actions()[cut]);

    for (QAction* a : {splineToolAction, bicubicPatchAction, vectorizeImageAction, importSurfaceFileAction})
        a->setVisible(false);
}

int MainForm::findItemByName(QMenu* menu, const QString& word)
{
    const QList<QAction*> entries = menu->actions();
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i]->text().contains(word))
            return i;
    return -1;
}

QList<QToolBar*> MainForm::toolbars() const
{
    QList<QToolBar*> out;
    for (QToolBar* bar : findChildren<QToolBar*>())
        if (bar->parentWidget() == this)
            out << bar;
    return out;
}

// ---------------------------------------------------------------------------
// Toolbars (their actions are in MainFormActions.cpp, their stored places in
// WindowLayoutStore.cpp)

void MainForm::customize()
{
    CustomizeDialog dialog(this, "customizeDialog", true);
    for (QToolBar* bar : toolbars())
        if (bar != inputToolbar)
            dialog.addToolbar(bar);
    dialog.exec();
}

QMenu* MainForm::createPopupMenu()
{
    QMenu* menu = QMainWindow::createPopupMenu();
    if (menu && isCustomizable()) {
        menu->addSeparator();
        menu->addAction(tr("Customize..."), this, &MainForm::customize);
    }
    return menu;
}

// ---------------------------------------------------------------------------
// Settings

void MainForm::getSettings()
{
    QelSettings settings;
    WindowLayoutStore::getToolbarSettings(this, settings);
    GLWin::_ambientLight = settings.readNumEntry(QStringLiteral("/state/view/ambient"), 2);
    GLWin::_lightPos = settings.readNumEntry(QStringLiteral("/state/view/pos"), 0);
    GLWin::_perspectiveLevel = settings.readNumEntry(QStringLiteral("/state/view/perspective"), 3);
    if (renderCache) {
        const int bytes = settings.readNumEntry(QString::fromLatin1(kRenderCacheSettingKey), -1);
        if (bytes >= 0)
            renderCache->setMaxSize(unsigned(bytes));
    }
    resetTool = settings.readBoolEntry(QStringLiteral("/state/general/resetTool"), true);
    m_startWizard = settings.readBoolEntry(QStringLiteral("/startwizard/startup"), true);
    standardUnits = settings.readBoolEntry(QStringLiteral("/state/general/standard"), true);
    profileDockPreference = qBound(0, settings.readNumEntry(QStringLiteral("/state/profile/dockPreference"), 0), 3);
    fixMerge = settings.readBoolEntry(QStringLiteral("/state/profile/fixMerge"), true);
    m_windows->presetTabView(settings.readBoolEntry(QStringLiteral("/settings/useTabView"), true));
    useTexture = settings.readBoolEntry(QStringLiteral("/settings/useTexture"), true);
    woodTextureAction->setChecked(useTexture);
    if (WindowLayoutStore::getWindowSettings(this, settings))
        showMaximized();
    else
        show();
}

void MainForm::recordSettings()
{
    QelSettings settings;
    WindowLayoutStore::setWindowSettings(this, settings);
    settings.writeEntry(QStringLiteral("/startwizard/startup"), m_startWizard);
    WindowLayoutStore::setToolbarSettings(this, settings);
    settings.writeEntry(QStringLiteral("/settings/useTabView"), m_windows->tabView());
    settings.writeEntry(QStringLiteral("/settings/useTexture"), woodTextureAction->isChecked());
    saveBoardWinOptions();
}

void MainForm::setBoardWinOptions()
{
    // Each kind of canvas keeps its own grid and snap options; without a
    // canvas the kind is the board canvas's (an empty one).
    BoardWin* canvas = activeWin();
    QelSettings settings;
    const QString prefix = QStringLiteral("boardwin/") + boardWinKind(canvas);
    const double interval
        = settings.readDoubleEntry(prefix + QStringLiteral("SnapInteval"), canvas ? canvas->snapInterval() : 0.5);
    const bool grid = settings.readBoolEntry(prefix + QStringLiteral("ViewGrid"), viewGridAction->isChecked());
    const bool points =
        settings.readBoolEntry(prefix + QStringLiteral("ViewControlPoints"), viewControlPtAction->isChecked());
    const bool centre = settings.readBoolEntry(prefix + QStringLiteral("CenterGrid"), centerGridAction->isChecked());
    const bool snap = settings.readBoolEntry(prefix + QStringLiteral("SnapGrid"), snapGridAction->isChecked());
    const bool edge = settings.readBoolEntry(prefix + QStringLiteral("SnapEdge"), snapEdgeAction->isChecked());
    viewGridAction->setChecked(grid);
    viewControlPtAction->setChecked(points);
    centerGridAction->setChecked(centre);
    snapGridAction->setChecked(snap);
    snapEdgeAction->setChecked(edge);
    if (canvas)
        canvas->setSnapInterval(interval);
    updateBoardOptions();
}

void MainForm::saveBoardWinOptions()
{
    const BoardWin* canvas = activeWin();
    QelSettings settings;
    const QString prefix = QStringLiteral("boardwin/") + boardWinKind(canvas);
    settings.writeEntry(prefix + QStringLiteral("SnapInteval"), canvas ? canvas->snapInterval() : 0.5);
    settings.writeEntry(prefix + QStringLiteral("ViewGrid"), viewGridAction->isChecked());
    settings.writeEntry(prefix + QStringLiteral("ViewControlPoints"), viewControlPtAction->isChecked());
    settings.writeEntry(prefix + QStringLiteral("CenterGrid"), centerGridAction->isChecked());
    settings.writeEntry(prefix + QStringLiteral("SnapGrid"), snapGridAction->isChecked());
    settings.writeEntry(prefix + QStringLiteral("SnapEdge"), snapEdgeAction->isChecked());
}

void MainForm::resetDefaultActions()
{
    // The window's own actions; the entries that open sub-menus and the
    // holders of the input toolbar's widgets are not commands.
    for (QAction* a : findChildren<QAction*>()) {
        if (a->objectName().isEmpty() || (a->menu() && !qobject_cast<ComboAction*>(a)))
            continue;
        if (a->isVisible())
            a->setEnabled(false);
    }
    for (QAction* a :
         {automaticUpdateAction, toggleGeneratePreviewsAction, fileOpenWithNavigationAction, fileOpenWithPreviewAction,
          fileNewAction, fileImportAction, fileExitAction, fileFlashAction, fileDownloadAction,
          fileDownloadFromDiskAction, importCO2CarFileAction, importSTLFileAction, importDXFFileAction,
          importImageFileAction, importTracingImageAction, importVezozOvEridFileAction, launchPatternEditorAction,
          preferencesAction, helpSamplesAction, helpTutorialsAction, helpStart_WizardAction, patternStoreAction,
          homepageAction, helpUpdate_SoftwareAction, helpHardwareManualNewerAction, helpHardwareManualOlderAction,
          helpSoftwareManualAction, helpWebLoginAction, helpForumAction, helpAboutAction, toggleTabViewAction,
          carvListAction, vectorizeImageAction, m_library->searchCollectionsAction()})
        if (a)
            a->setEnabled(true);
    importSurfaceFileAction->setEnabled(false);
    launchPatternEmbossaAction->setEnabled(!g_modellerPath.isEmpty());
    fileOpenWithPreviewAction->setVisible(g_previewBuilderRunning);
}

// ---------------------------------------------------------------------------
// Status bar, tasks, input fields, window events

void MainForm::setStatus(const QString& text)
{
    m_status->setStatus(text);
}

void MainForm::timerEvent(QTimerEvent* event)
{
    killTimer(event->timerId());
}

bool MainForm::isInputField(QObject* o) const
{
    return o == carvingDepthBox || o == carvingLengthBox || o == carvingAngleBox || o == carvingWidthBox ||
           o == carvingHeightBox;
}

void MainForm::inputFieldLeft(QObject* field)
{
    auto* edit = static_cast<FractionEdit*>(field);
    if (!edit->isModified())
        return;
    if (field == carvingDepthBox)
        carvingDepthChanged();
    else if (field == carvingLengthBox)
        carvingLengthChanged();
    else if (field == carvingAngleBox)
        carvingAngleChanged();
    else if (field == carvingWidthBox)
        carvingWidthChanged();
    else if (field == carvingHeightBox)
        carvingHeightChanged();
}

bool MainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The focus latch: the click that puts the focus into a field keeps the
    // whole text selected, so typing replaces it.
    if (isInputField(watched)) {
        switch (event->type()) {
        case QEvent::FocusIn:
            m_latch = nullptr;
            static_cast<FractionEdit*>(watched)->selectAll();
            m_latch = watched;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            if (m_latch == watched)
                return true;
            break;
        case QEvent::FocusOut:
            m_latch = nullptr;
            inputFieldLeft(watched);
            break;
        default:
            if (m_latch == watched)
                m_latch = nullptr;
            break;
        }
    }
    return VMainForm::eventFilter(watched, event);
}

void MainForm::closeEvent(QCloseEvent* event)
{
    // From here a later start's files are refused rather than opened
    // behind the questions below, only to close with the window unseen.
    ShellWindow::quitUnderWay(true);
    // Each changed document is asked about first; a cancel keeps it all.
    for (QWidget* w : m_windows->list()) {
        if (!m_documents->promptSave(m_windows->views().getViewArea(w))) {
            event->ignore();
            ShellWindow::quitUnderWay(false);
            return;
        }
    }
    recordSettings();
    event->accept();
    // The close goes through and can no longer be cancelled. Whether the
    // program ends is not the window's to say: another window (the pattern
    // editor) may keep it running, and a later start's file then opens
    // here again. The link hears of a real end from the last window.
    // What the user chose not to save must not come back with the window:
    // the documents go now, each one saved or discarded by the answers
    // above (an open modifier editor first, which works on one of them).
    endOpenEditor();
    m_windows->discardAll();
    ShellWindow::quitUnderWay(false);
}

void MainForm::setTool(int tool)
{
    QAction* a = toolAction(tool);
    if (!a)
        return;
    if (!a->isChecked()) {
        if (a->isCheckable())
            a->setChecked(true);
        // The group reports the choice as for a click.
        toolSelected(a);
    }
}

void MainForm::setOpenRecentMenu()
{
    m_recentMenu->clear();
    QelSettings settings;
    const QStringList files = settings.recentFilesList();
    for (const QString& f : files)
        m_recentMenu->addAction(f, this, [this, f] { fileOpen(f, true); });
    if (files.isEmpty())
        m_recentMenu->addAction(tr("(none)"))->setEnabled(false);
}

// ---------------------------------------------------------------------------
// The shell's requests

void MainForm::userNotify()
{
    // Closed while another window kept the program running: shown again.
    if (!isVisible())
        show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void MainForm::showHandedOver(const QString& path)
{
    PatternEditor* editor = PatternEditor::instance();
    if (!editor || !editor->isVisible() || !m_documents->openedInEditor(path))
        return;
    editor->raise();
    editor->activateWindow();
}

void MainForm::cleanup()
{
    // Modelling jobs end with the program; their exchange files go.
    if (m_modeller)
        m_modeller->shutdown();
    // The pattern editor (closed by now, its tabs asked about) goes before
    // the application, stopping any filter run of its canvases.
    delete PatternEditor::instance();
}

// ---------------------------------------------------------------------------
// The file commands

void MainForm::preferences()
{
    QelSettings settings;
    Preferences live;
    live.startWizard = m_startWizard;
    live.renderCacheMB = int((renderCache ? renderCache->maxSize() : kRenderCacheDefaultSize) / 1048576u);
    live.standard = standardUnits;
    live.dock = profileDockPreference;
    const Preferences before = Preferences::read(settings, live);
    PreferencesDialog dialog(this, "preferencesDialog", true);
    dialog.setPreferences(before);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const Preferences p = dialog.preferences();
    p.write(settings);
    settings.sync();
    resetTool = p.resetTool;
    m_startWizard = p.startWizard;
    standardUnits = p.standard;
    if (p.dock != Preferences::NoDock)
        profileDockPreference = p.dock;
    if (renderCache)
        renderCache->setMaxSize(unsigned(p.renderCacheMB) * 1048576u);
    GLWin::_ambientLight = p.ambient;
    GLWin::_lightPos = p.lightPos;
    GLWin::_perspectiveLevel = p.perspective;
    if (p.needsRestart(before))
        QelMessageBox::information(this, tr("Restart Vedaravi"),
                                   tr("Hardware Acceleration settings will take effect after you\n"
                                      "quit and restart the Tessellan Vedaravi software."));
    // Every open view draws again at once, in the new light and perspective.
    for (GLWin* view : findChildren<GLWin*>())
        view->scheduleDraw();
}

void MainForm::fileOpenWithNavigation()
{
    // File > Open, Ctrl+O and the welcome page's "Open a project...": the
    // one chooser that offers every file the program opens.
    m_documents->fileChoose(false, QString());
}

void MainForm::hideStartWizard()
{
    if (auto* wizard = findChild<QWidget*>(QStringLiteral("startWizard")))
        wizard->hide();
}

void MainForm::fileExit()
{
    close();
}

void MainForm::helpOpenInBrowser()
{
    if (sender())
        ShellHelp::helpOpenInBrowser(sender()->objectName());
}

void MainForm::autoUpdateToggled(bool on)
{
    QelSettings().writeEntry(QStringLiteral("checkForUpdatesAutomatically"), on);
}

void MainForm::toggleGeneratePreviewsAction_Toggled()
{
    QelSettings settings;
    const bool was = settings.readBoolEntry(QStringLiteral("generatePreviews"), true);
    settings.writeEntry(QStringLiteral("generatePreviews"), !was);
    toggleGeneratePreviewsAction->setText(was ? QStringLiteral("Previews Disabled (Please Restart)")
                                              : QStringLiteral("Previews Enabled (Please Restart)"));
    toggleGeneratePreviewsAction->setEnabled(false);
    QelMessageBox::information(this, QStringLiteral("Restart needed"),
                               QStringLiteral("Please restart designer to make this change effective."));
}

void MainForm::toolSelected(QAction* action)
{
    const int tool = toolNumber(action);
    if (tool < 0)
        return;
    const int old = m_tool;
    m_tool = tool;
    emit toolChanged(tool);
    if (tool == old)
        return;
    // The canvas draws rout paths for the rout tool, and the trim tool has
    // its own box in the bar.
    if ((old == 17 || tool == 17) && activeWin())
        activeWin()->updateGL();
    if (old == 19 || tool == 19)
        updateActions();
}

void MainForm::autoRender(bool on)
{
    m_autoRender = on;
    // The toolbar's render box and the menu's item show one state; setting
    // one toggles the other, which comes back here.
    static bool recurse = false;
    if (recurse)
        return;
    recurse = true;
    QAction* box = combo("renderCombo");
    if (box && box->isChecked() != on)
        box->setChecked(on);
    if (autoRenderAction->isChecked() != on)
        autoRenderAction->setChecked(on);
    recurse = false;
}

void MainForm::updateLightingPos(QAction* action)
{
    // The light directions in the order the views number them.
    const QList<QAction*> order = {topLeftAction, topCenterAction, topRightAction, centerRightAction,
                                   centerLeftAction, botLeftAction, botCenterAction, botRightAction};
    const int pos = int(order.indexOf(action));
    GLWin::_lightPos = pos;
    if (BoardWin* c = activeWin())
        c->updateGL();
    QelSettings settings;
    settings.writeEntry(QStringLiteral("/state/view/pos"), pos);
}

// ---------------------------------------------------------------------------
// Entries of the menus that have no command behind them.
#define QEL_INERT(slot) \
    void MainForm::slot() { qDebug(#slot ": no command behind this entry"); }
QEL_INERT(importSurfaceFile)
QEL_INERT(dumpProjectPatterns)
QEL_INERT(importProjectPatterns)
QEL_INERT(vectorizeImage)

// The canvas's editing, view and tool commands are in MainFormCanvasCommands.cpp.

// The board dialogs and docks are in MainFormBoardDialogs.cpp, the property
// bar and the carving commands in MainFormProperties.cpp; the machine's
// commands, the imports and the library's in MainFormCollaborators.cpp.

// The modifier editors (the envelope editor and the bicubic patch panel
// open from ModifierEditors.cpp).

// The text tool's dialog runs over the board canvas that holds the text
// (MainFormText.cpp).
TextDialog* MainForm::textDialog()
{
    if (!m_textDialog)
        m_textDialog = new TextDialog(this, "textDialog", true);
    return m_textDialog;
}

// The pattern library, the pattern editor and the outside modeller.
void MainForm::launchPatternEmbossa()
{
    // A new empty relief to model.
    const std::vector<uint16_t> heights(size_t(300) * 300, 0);
    launchPatternEmbossa(Pattern(QStringLiteral("newPat"), 300, 300, heights.data()));
}

void MainForm::launchPatternEmbossa(const Pattern& pattern)
{
    if (!m_modeller) {
        m_modeller = new PatternModeller(QelSettings::libraryDir(), m_carvingCommands.get(), this);
        m_modeller->setProgram(g_modellerPath);
    }
    Notice warning;
    if (m_modeller->launchPatternEmbossa(pattern, &warning) != PatternModeller::Start::Started &&
        !warning.title.isEmpty())
        QelMessageBox::warning(nullptr, warning.title, warning.text);
}

