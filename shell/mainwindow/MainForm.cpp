#include "shell/mainwindow/MainForm.h"
#include "machineroads/ui/FlashDialog.h"
#include "machineroads/ui/MachineRoads.h"
#include "widgets/ProgramIcons.h"
#include "views/board/BoardWin.h"
#include "foundation/runtime/Cache.h"
#include "foundation/runtime/OfflineTask.h"
#include "foundation/runtime/QelMessageBox.h"
#include "foundation/runtime/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "dialogs/board/NewDialog.h"
#include "dialogs/board/PreferencesDialog.h"
#include "model/board/Board.h"
#include "foundation/runtime/Notice.h"
#include "model/exchange/PatternModeller.h"
#include "model/property/CarvingCommands.h"
#include "library/ui/browser/LibraryHost.h"
#include "relief/pattern/Pattern.h"
#include "model/settings/Preferences.h"
#include "shell/core/startup/CollectionInstall.h"
#include "shell/help/ShellHelp.h"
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

const char* const kContextTitles[] = {"Center",  "Align",         "Mirror",           "Feather",  "Draft",
                                      "Merge",   "Flip && Rotate", "Bit Optimization", "Cut Size", "Clip Carving",
                                      "Sweep",   "Front",         "Rear",             "Texture"};
enum ContextMenu { CxCenter, CxAlign, CxMirror, CxFeather, CxDraft, CxMerge, CxFlipRotate, CxBitOpt, CxCutSize,
                   CxClip, CxSweep, CxFront, CxRear, CxTexture, CxCount };

QString toolbarKeyName(const QToolBar* bar)
{
    QString name = bar->windowTitle().trimmed();
    name.remove(QLatin1Char(' '));
    return QStringLiteral("/state/tb/") + name;
}

// The stored dock numbering: 1 torn off, 2 top, 3 bottom, 4 right, 5 left.
int dockNumber(Qt::ToolBarArea area, bool floating)
{
    if (floating)
        return 1;
    switch (area) {
    case Qt::BottomToolBarArea: return 3;
    case Qt::RightToolBarArea: return 4;
    case Qt::LeftToolBarArea: return 5;
    default: return 2;
    }
}

Qt::ToolBarArea dockArea(int number)
{
    switch (number) {
    case 3: return Qt::BottomToolBarArea;
    case 4: return Qt::RightToolBarArea;
    case 5: return Qt::LeftToolBarArea;
    default: return Qt::TopToolBarArea;
    }
}

// A toolbar's place in its area: its index in reading order, and whether it
// starts a line of its own.
void toolbarPlace(QMainWindow* window, QToolBar* bar, int* index, bool* newLine)
{
    const Qt::ToolBarArea area = window->toolBarArea(bar);
    const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
    QList<QToolBar*> same;
    for (QToolBar* t : window->findChildren<QToolBar*>())
        if (t->parentWidget() == window && window->toolBarArea(t) == area && !t->isFloating())
            same << t;
    std::stable_sort(same.begin(), same.end(), [horizontal](QToolBar* a, QToolBar* b) {
        const QPoint pa = a->pos(), pb = b->pos();
        return horizontal ? std::make_pair(pa.y(), pa.x()) < std::make_pair(pb.y(), pb.x())
                          : std::make_pair(pa.x(), pa.y()) < std::make_pair(pb.x(), pb.y());
    });
    *index = int(same.indexOf(bar));
    *newLine = window->toolBarBreak(bar);
}

} // namespace

MainForm* MainForm::instance()
{
    return g_mainForm;
}

// ---------------------------------------------------------------------------

MyProgressBar::MyProgressBar(int totalSteps, QWidget* parent) : QProgressBar(parent)
{
    setRange(0, totalSteps);
    setValue(0);
}

void MyProgressBar::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void MyProgressBar::paintEvent(QPaintEvent* event)
{
    QProgressBar::paintEvent(event);
    if (m_text.isEmpty())
        return;
    QPainter p(this);
    p.setFont(textFont);
    p.setPen(Qt::white);
    p.drawText(contentsRect(), Qt::AlignCenter, m_text);
}

int MainForm::TabWidget::setCurrentTab(QWidget* page)
{
    const int i = indexOf(page);
    if (i >= 0)
        setCurrentIndex(i);
    return i;
}

// ---------------------------------------------------------------------------

MainForm::MainForm(bool showStartPage, QWidget* parent) : VMainForm(parent, nullptr, Qt::Window)
{
    loadProgramIcons();
    setObjectName(QStringLiteral("MainForm"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    assignIconSets();
    buildStatusBar();
    buildCentralArea();
    initPatternTools();

    windowMenu->setProperty("checkable", true);
    connect(windowMenu, &QMenu::aboutToShow, this, &MainForm::updateWindowMenu);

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
    installLibraryTransferHooks();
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
    windowActivated(nullptr);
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
    toggleTabViewAction->setChecked(m_tabView);
    toggleTabView(m_tabView);

    if (m_startWizard && showStartPage)
        ShellHelp::helpStartWizard();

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
    if (LibraryHost::instance() == m_libraryHost.get())
        LibraryHost::install(nullptr);
    if (ShellWindow::instance() == this)
        ShellWindow::setInstance(nullptr);
    // The holders report their windows going as they are deleted with the
    // base class, when this object is no main window any more.
    m_workspace->disconnect(this);
    m_tabWidget->disconnect(this);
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

void MainForm::buildStatusBar()
{
    m_statusLabel = new QLabel(tr("Ready"), statusBar());
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_progressBar = new MyProgressBar(100, statusBar());
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    QFont small(QStringLiteral("Helvetica"));
    small.setPointSize(6);
    m_progressBar->setFont(small);
    QFont text(QStringLiteral("Helvetica"));
    text.setPointSize(8);
    text.setBold(true);
    text.setItalic(true);
    m_progressBar->textFont = text;
    m_progressBar->setTextVisible(false);
    statusBar()->addWidget(m_statusLabel, 4);
    statusBar()->addWidget(m_progressBar, 1);
}

void MainForm::buildCentralArea()
{
    auto* box = new QFrame(this);
    box->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // One of the two holders shows at a time.
    auto* layout = new QStackedLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_workspace = new QMdiArea(box);
    m_workspace->setObjectName(QStringLiteral("workspace"));
    m_tabWidget = new TabWidget(box);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_workspace);
    layout->addWidget(m_tabWidget);
    setCentralWidget(box);
    // Only the holder in use reports the current document.
    connect(m_workspace, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (!m_tabView)
            windowActivated(w);
    });
    connect(m_tabWidget, &QTabWidget::currentChanged, this, [this](int i) {
        if (m_tabView)
            windowActivated(m_tabWidget->widget(i));
    });

    m_closeButton = new QToolButton(m_tabWidget);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setToolTip(tr("Close File"));
    QPixmap cross;
    if (IconFactory::getIcon(QStringLiteral("delete_22.png"), cross))
        m_closeButton->setIcon(cross.scaled(10, 10, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    connect(m_closeButton, &QToolButton::clicked, this, &MainForm::fileClose);
    m_tabWidget->setCornerWidget(m_closeButton, Qt::TopRightCorner);
    // The empty tab area takes the workspace's background.
    QPalette pal = m_tabWidget->palette();
    pal.setBrush(QPalette::Window, m_workspace->background());
    m_tabWidget->setPalette(pal);
    m_tabWidget->setAutoFillBackground(true);
}

void MainForm::buildContextMenus()
{
    for (int i = 0; i <= CxCount; ++i) {
        auto* m = new QMenu(this);
        m->setObjectName(QStringLiteral("contextMenu%1").arg(i));
        m_contextMenus << m;
    }
    m_contextMenus.first()->setProperty("checkable", true);
    for (int i = 0; i < CxCount; ++i)
        m_contextMenus[i]->setTitle(tr(kContextTitles[i]));
}

void MainForm::buildCombos()
{
    struct ComboEntry
    {
        const char* name;
        const char* group;
        bool toggle;
        QList<QAction*> items;
    };
    const ComboEntry combos[] = {
        {"lineCombo", "Line Pulldown Group", true, {segmentsToolAction, connectedToolAction, bezierToolAction}},
        {"rectangleCombo", "Rectangle Pulldown Group", true, {rectangleToolAction, squareToolAction}},
        {"circleCombo", "Circle Pulldown Group", true, {circleToolAction, ovalToolAction, arcToolAction}},
        {"mergeCombo", "Merge Style Pulldown Group", false,
         {MergeNormalAction, MergeAdditiveAction, MergeSubtractiveAction}},
        {"clipCombo", "Clip Carving Pulldown Group", false, {ClipNoneAction, ClipInclusiveAction, ClipExclusiveAction}},
        {"bitOptCombo", "Bit Optimization Pulldown Group", false,
         {BitOptNoneAction, BitOptLowAction, BitOptMedAction, BitOptHighAction, BitOptBestAction}},
        {"featherCombo", "Feather Pulldown Group", false,
         {FeatherNoneAction, FeatherEigthInchAction, FeatherQuarterInchAction, FeatherHalfInchAction,
          FeatherCustomAction}},
        {"draftCombo", "Draft Pulldown Group", false,
         {DraftNoneAction, DraftSmallAction, DraftMediumAction, DraftLargeAction}},
        {"frontFaceCombo", "Front Face Pulldown Group", false, {frontFaceAction, frontFaceCWAction, frontFaceCCWAction}},
        {"rearFaceCombo", "Rear Face Pulldown Group", false,
         {rearFaceAction, rearFaceCWAction, rearFaceCCWAction, rearFace180Action}},
        {"glTextureCombo", "Texture Pulldown Group", false, {woodTextureAction, lithoTextureAction, noTextureAction}},
        {"renderCombo", "Render Quality Pulldown Group", true,
         {glRenderNormAction, glRenderLoAction, glRenderHiAction, glRenderBestAction}},
        {"lightingCombo", "Lighting Pulldown Group", false,
         {topLeftAction, topCenterAction, topRightAction, centerRightAction, centerLeftAction, botLeftAction,
          botCenterAction, botRightAction}},
        {"cutSizeCombo", "Cut Size Pulldown Group", false, {CutSize1_8Action, CutSize1_16Action}},
        {"sweepCombo", "Sweep Pulldown Group", false, {SweepRoundAction, SweepCornerAction}},
    };
    for (const ComboEntry& s : combos) {
        auto* c = new ComboAction(this, s.name, s.toggle);
        c->groupName = tr(s.group);
        if (QLatin1String(s.name) == QLatin1String("renderCombo"))
            c->detachedToggle = true;
        for (QAction* item : s.items)
            c->insert(item);
        if (QLatin1String(s.name) != QLatin1String("sweepCombo"))
            connect(c, &ComboAction::selected, c, qOverload<QAction*>(&ComboAction::activate));
        m_combos << c;
    }
    connect(combo("lineCombo"), &ComboAction::activated, this, &MainForm::toolSelected);
    connect(combo("rectangleCombo"), &ComboAction::activated, this, &MainForm::toolSelected);
    connect(combo("circleCombo"), &ComboAction::activated, this, &MainForm::toolSelected);
    connect(combo("mergeCombo"), &ComboAction::activated, this, &MainForm::mergeStyleSelected);
    connect(combo("clipCombo"), &ComboAction::activated, this, &MainForm::clipSelected);
    connect(combo("bitOptCombo"), &ComboAction::activated, this, &MainForm::bitOptSelected);
    connect(combo("featherCombo"), &ComboAction::activated, this, &MainForm::featherSelected);
    connect(combo("draftCombo"), &ComboAction::activated, this, &MainForm::draftSelected);
    connect(combo("frontFaceCombo"), &ComboAction::activated, this, &MainForm::frontFaceSelected);
    connect(combo("rearFaceCombo"), &ComboAction::activated, this, &MainForm::rearFaceSelected);
    connect(combo("glTextureCombo"), &ComboAction::activated, this, &MainForm::updateBoardOptions);
    connect(combo("renderCombo"), &ComboAction::selected, this, &MainForm::updateBoardOptions);
    connect(combo("renderCombo"), &QAction::toggled, this, &MainForm::autoRender);
    connect(combo("renderCombo"), &QAction::toggled, this, &MainForm::updateBoardOptions);
    connect(combo("lightingCombo"), &ComboAction::selected, this, &MainForm::updateLightingPos);
    connect(combo("cutSizeCombo"), &ComboAction::activated, this, &MainForm::cutSizeSelected);
    connect(combo("sweepCombo"), &QAction::triggered, this, &MainForm::sweepClicked);
    connect(autoRenderAction, &QAction::toggled, this, &MainForm::autoRender);
}

ComboAction* MainForm::combo(const QString& name) const
{
    for (ComboAction* c : m_combos)
        if (c->objectName() == name)
            return c;
    return nullptr;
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
// Icons, shortcuts, what's-this help

void MainForm::assignIconSets()
{
    const std::pair<QAction*, const char*> table[] = {
        {fileNewAction, "newdoc"}, {fileOpenWithNavigationAction, "open"}, {fileOpenWithPreviewAction, "open"},
        {fileSaveAction, "save"}, {importTracingImageAction, "import"}, {importImageFileAction, "import"},
        {importCO2CarFileAction, "import"}, {importSTLFileAction, "import"}, {importDXFFileAction, "import"},
        {importSurfaceFileAction, "import"}, {importVezozOvEridFileAction, "hack"},
        {fileUploadAction, "exporttodisk"}, {filePrintAction, "print"}, {editUndoAction, "undo"},
        {editRedoAction, "redo"}, {editCutAction, "cut"}, {editCopyAction, "copy"}, {editPasteAction, "paste"},
        {editDeleteAction, "delete"}, {pointerToolAction, "pointer"}, {rotateToolAction, "rotate"},
        {panToolAction, "pan"}, {magnifyToolAction, "zoom"}, {lookAtToolAction, "lookat"},
        {segmentsToolAction, "line"}, {connectedToolAction, "coonectline"}, {splineToolAction, "spline"},
        {bezierToolAction, "spline"}, {smartBezierToolAction, "SmartDrawingTool"}, {squareToolAction, "square"},
        {rectangleToolAction, "rectangle"}, {circleToolAction, "circle"}, {ovalToolAction, "oval"},
        {arcToolAction, "curve"}, {trimToolAction, "trim"}, {tiltToolAction, "tiltpan2"},
        {VectorGroupAction, "make_vector_group"}, {editEnvelopeAction, "edit_envelope"},
        {patternTrajectoryAction, "pattern_along_path"}, {bicubicPatchAction, "hack"},
        {textToolAction, "typetool"}, {routeToolAction, "route"}, {patternToolAction, "shell"},
        {patternStoreAction, "patternstore"}, {homepageAction, "linktoTSweb"}, {drillToolAction, "drill"},
        {keyholeToolAction, "KeyholeTool"}, {addVertexToolAction, "addvertex"}, {attachToolAction, "attach"},
        {breakToolAction, "break"}, {changeToLineToolAction, "ChangeForm_line"},
        {changeToArcToolAction, "ChangeForm_arc"}, {changeToSplineToolAction, "ChangeForm_spline"},
        {horizontalToolAction, "horizontal"}, {removeAttachToolAction, "removeattach"},
        {removeVertexToolAction, "removevertex"}, {makeTangentToolAction, "maketangent"},
        {verticalToolAction, "vertical"}, {regionAction, "carveregion"}, {cutAction, "cutpath"},
        {outlineAction, "outlinepattern"}, {invertAction, "invert"}, {HideCarvingAction, "HideCarving"},
        {PlaceTabsAction, "PatternTab"}, {decorateWithTextAction, "decoratetext"},
        {removeTextDecorationAction, "undecoratetext"}, {EditTextAction, "EditText"}, {bitAction, "bit"},
        {profileAction, "depthprofile"}, {pathOffsetAction, "PathOffset"}, {extrudeAction, "extrude"},
        {revolveAction, "revolve"}, {SweepRoundAction, "sweeprounded"}, {SweepCornerAction, "sweepcorner"},
        {SweepRailAction, "sweeprail"}, {edgeRoutAction, "routedge"}, {frontFaceAction, "front"},
        {frontFaceCWAction, "front90CW"}, {frontFaceCCWAction, "front90CCW"}, {rearFaceAction, "rear"},
        {rearFaceCWAction, "reverse90CW"}, {rearFaceCCWAction, "reverse90CCW"}, {rearFace180Action, "reverse180"},
        {isoFrontAction, "iso"}, {squareBoardAction, "squareBoard"}, {woodTextureAction, "woodtexture"},
        {lithoTextureAction, "lithotexture"}, {noTextureAction, "notexture"}, {glPerspectiveAction, "perspective"},
        {glRenderNormAction, "autorender"}, {glRenderLoAction, "lowquality"}, {glRenderHiAction, "highquality"},
        {glRenderBestAction, "bestquality"}, {viewLinesAction, "viewlines"}, {viewGridAction, "boardguides"},
        {viewControlPtAction, "ToggleControlPoints"}, {hideConnectedAction, "ToggleEndPoints"},
        {snapGridAction, "snap"}, {snapEdgeAction, "snaptoedge"}, {viewLabelsAction, "viewlabels"},
        {autoRenderAction, "autorender"}, {topLeftAction, "topleft"}, {topCenterAction, "top"},
        {topRightAction, "topright"}, {centerLeftAction, "left"}, {centerRightAction, "right"},
        {botRightAction, "bottomright"}, {botCenterAction, "bottom"}, {botLeftAction, "bottomleft"},
        {CenterHorizAction, "centerY"}, {CenterVertAction, "centerX"}, {CenterAllAction, "CenterBoth_v2"},
        {AlignTopsAction, "aligntop"}, {AlignBottomsAction, "alignbottom"}, {AlignRightsAction, "alignright"},
        {AlignLeftsAction, "alignleft"}, {AlignHorizMidsAction, "aligncenterH"},
        {AlignVertMidsAction, "aligncenterV"}, {CenterGroupHorizAction, "aligngroup_horiz"},
        {CenterGroupVertAction, "aligngroup_vert"}, {MirrorHorizAction, "mirrorV"}, {MirrorVertAction, "mirrorH"},
        {MirrorDiagAction, "mirrordiag"}, {MirrorAllAction, "MirrorAll"}, {FlipHorizAction, "flipV"},
        {FlipVertAction, "flipH"}, {Rotate90RightAction, "rotateRight"}, {Rotate90LeftAction, "rotateleft"},
        {Rotate180Action, "rotate180"}, {SelectSurfaceAction, "selectsurface"},
        {SelectTextureAction, "selectTexture"}, {SelectMaterialAction, "material"}, {SelectPuffingAction, "puff"},
        {FlipCutoutAction, "flipCutout2"}, {HideCutoutAction, "hideCutout"}, {ReverseCutAction, "flipcut"},
        {FlipFeatherAction, "flipFeather"}, {CopyOffsetAction, "copyoffset"}, {BitOptNoneAction, "optimizeBitNone"},
        {BitOptLowAction, "optimizeBitLow"}, {BitOptMedAction, "optimizeBitMed"},
        {BitOptHighAction, "optimizeBitHigh"}, {BitOptBestAction, "optimizeBit"}, {FeatherNoneAction, "feather0"},
        {FeatherEigthInchAction, "feather8"}, {FeatherQuarterInchAction, "feather4"},
        {FeatherHalfInchAction, "feather2"}, {FeatherCustomAction, "feather_input"}, {DraftNoneAction, "DraftNone"},
        {DraftSmallAction, "DraftSmall"}, {DraftMediumAction, "DraftMedium"}, {DraftLargeAction, "DraftLarge"},
        {MergeNormalAction, "merge3"}, {MergeAdditiveAction, "mergeAdd2"}, {MergeSubtractiveAction, "mergesubtract2"},
        {ClipNoneAction, "ClipNone"}, {ClipInclusiveAction, "ClipInclusive"}, {ClipExclusiveAction, "ClipExclusive"},
        {groupAction, "group"}, {editSelectAllAction, "SelectAll_v2"}, {carvListAction, "tree"},
        {boardSettingsAction, "BoardFinish"}, {EditCutoutAction, "editcut2"}, {MakePatternAction, "MakePattern"},
        {ExtractPatternsAction, "extractpatterns"},
    };
    for (const auto& [action, word] : table) {
        const QString w = QString::fromLatin1(word);
        action->setIcon(IconFactory::deferredIconSet(w + QStringLiteral("_22.png"), w + QStringLiteral("_22BW.png"),
                                                     w + QStringLiteral("_32.png"), w + QStringLiteral("_32BW.png")));
    }
    QIcon lock;
    QPixmap p;
    if (IconFactory::getIcon(QStringLiteral("LockIcon_22.png"), p))
        lock.addPixmap(p, QIcon::Normal, QIcon::On);
    if (IconFactory::getIcon(QStringLiteral("UnlockIcon_22.png"), p))
        lock.addPixmap(p, QIcon::Normal, QIcon::Off);
    aspectButton->setIcon(lock);
}

void MainForm::assignKeyboardShortcuts()
{
    // The three rotations carry no keys of their own: the keys they were
    // once given belong to three align commands.
    const std::pair<QAction*, QKeySequence> table[] = {
        {ovalToolAction, QKeySequence(Qt::Key_O)},
        {rectangleToolAction, QKeySequence(Qt::Key_R)},
        {arcToolAction, QKeySequence(Qt::Key_A)},
        {circleToolAction, QKeySequence(Qt::Key_C)},
        {connectedToolAction, QKeySequence(Qt::Key_E)},
        {drillToolAction, QKeySequence(Qt::Key_D)},
        {patternToolAction, QKeySequence(Qt::Key_P)},
        {pointerToolAction, QKeySequence(Qt::Key_Home)},
        {segmentsToolAction, QKeySequence(Qt::Key_L)},
        {bezierToolAction, QKeySequence(Qt::Key_V)},
        {squareToolAction, QKeySequence(Qt::Key_S)},
        {textToolAction, QKeySequence(Qt::Key_T)},
        {trimToolAction, QKeySequence(Qt::Key_M)},
        {routeToolAction, QKeySequence(Qt::Key_U)},
        {frontFaceAction, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
        {rearFaceAction, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
        {isoFrontAction, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)},
        {squareBoardAction, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {AlignBottomsAction, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_B)},
        {AlignLeftsAction, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_L)},
        {AlignRightsAction, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_R)},
        {AlignTopsAction, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_T)},
        {CenterGroupVertAction, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_V)},
        {CenterGroupHorizAction, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_H)},
        {CenterHorizAction, QKeySequence(Qt::SHIFT | Qt::Key_H)},
        {CenterVertAction, QKeySequence(Qt::SHIFT | Qt::Key_V)},
        {FlipHorizAction, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H)},
        {FlipVertAction, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V)},
        {MirrorDiagAction, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)},
        {MirrorHorizAction, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H)},
        {MirrorVertAction, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
        {MirrorAllAction, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
        {viewControlPtAction, QKeySequence(Qt::CTRL | Qt::Key_H)},
        {hideConnectedAction, QKeySequence(Qt::CTRL | Qt::Key_E)},
    };
    for (const auto& [action, key] : table) {
        action->setShortcut(key);
        QString tip = action->toolTip();
        const int paren = tip.indexOf(QLatin1Char('('));
        if (paren >= 0)
            tip = tip.left(paren).simplified();
        action->setToolTip(tip + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
    for (ComboAction* c : findChildren<ComboAction*>())
        c->refresh();
}

void MainForm::whatsThisSetup()
{
    fileNewAction->setWhatsThis(tr("<strong>File | New</strong>     <br>Click this option or <strong>Ctrl-N</strong> "
                                   "to create a new piece.  This option invokes the new dialog."));
    fileOpenWithNavigationAction->setWhatsThis(
        tr("<strong>File | Open</strong>     <br>Click this option or <strong>Ctrl-O</strong> to open an existing "
           "piece using the native file dialog.  This option invokes the load project dialog."));
    fileOpenWithPreviewAction->setWhatsThis(
        tr("<strong>File | Open</strong>     <br>Click this option or <strong>Ctrl-O</strong> to open an existing "
           "piece using the preview dialog.  This option invokes the load project dialog."));
    fileSaveAction->setWhatsThis(
        tr("<strong>File | Save</strong>     <br>Click this option or <strong>Ctrl-S</strong> to save an open piece. "
           " For pieces that have not been saved before the save piece dialog will be invoked."));
}

// ---------------------------------------------------------------------------
// Toolbars

QList<QAction*> MainForm::getToolBarDefaults(QToolBar* bar) const
{
    auto c = [this](const char* name) -> QAction* { return combo(QString::fromLatin1(name)); };
    QAction* const sep = nullptr;
    if (bar == standardToolbar)
        return {fileNewAction, fileOpenWithNavigationAction, fileOpenWithPreviewAction, fileSaveAction, sep,
                editUndoAction, editRedoAction, sep, editCutAction, editCopyAction, editPasteAction};
    if (bar == drawingToolbar)
        return {pointerToolAction, c("lineCombo"), c("rectangleCombo"), c("circleCombo"), textToolAction};
    if (bar == carvingToolbar)
        return {patternToolAction, patternStoreAction, homepageAction, c("mergeCombo"), c("bitOptCombo"),
                c("featherCombo"), FlipFeatherAction, c("draftCombo"), decorateWithTextAction,
                removeTextDecorationAction, editEnvelopeAction, patternTrajectoryAction};
    if (bar == viewToolbar)
        return {panToolAction, rotateToolAction, magnifyToolAction, lookAtToolAction, sep, c("frontFaceCombo"),
                c("rearFaceCombo"), squareBoardAction, sep, c("glTextureCombo"), snapGridAction, snapEdgeAction};
    if (bar == layoutToolbar)
        return {CenterHorizAction, CenterVertAction, sep, AlignTopsAction, AlignBottomsAction, AlignRightsAction,
                AlignLeftsAction, AlignHorizMidsAction, AlignVertMidsAction, CenterGroupHorizAction,
                CenterGroupVertAction, sep, MirrorHorizAction, MirrorVertAction, MirrorDiagAction, sep,
                FlipHorizAction, FlipVertAction, Rotate90RightAction, Rotate90LeftAction};
    if (bar == toolsToolbar)
        return {regionAction, SelectSurfaceAction, SelectTextureAction, SelectMaterialAction, outlineAction,
                invertAction, HideCarvingAction, PlaceTabsAction, drillToolAction, keyholeToolAction, sep,
                bitAction, profileAction, ReverseCutAction, edgeRoutAction, sep, cutAction, FlipCutoutAction,
                HideCutoutAction, EditCutoutAction, MakePatternAction, ExtractPatternsAction};
    if (bar == m_utilityToolbar)
        return {smartBezierToolAction, addVertexToolAction, removeVertexToolAction, breakToolAction, trimToolAction,
                pathOffsetAction, makeTangentToolAction, sep, changeToLineToolAction, changeToArcToolAction,
                changeToSplineToolAction, horizontalToolAction, verticalToolAction, sep};
    if (bar == m_toolbar3d)
        return {SelectPuffingAction, extrudeAction, revolveAction, c("sweepCombo"), SweepRailAction, tiltToolAction};
    return {};
}

bool MainForm::defaultToolbar(QToolBar* bar)
{
    const QList<QAction*> defaults = getToolBarDefaults(bar);
    bar->clear();
    for (QAction* a : defaults) {
        if (a)
            ComboAction::addToToolBar(bar, a);
        else
            bar->addSeparator();
    }
    return !defaults.isEmpty();
}

QStringList MainForm::olderFormAdditions(QToolBar* bar) const
{
    if (bar == toolsToolbar)
        return {QStringLiteral("MakePatternAction"), QStringLiteral("EditCutoutAction")};
    return {};
}

void MainForm::setToolbarState(QMainWindow* window, QToolBar* bar, int dock, bool newLine, int, int, int x, int y,
                               int width, int height, bool hidden)
{
    if (dock == 1) {
        // Qt gives no public way to tear a toolbar off from code: a toolbar
        // stored floating comes back docked at the top, in its own line.
        window->addToolBarBreak(Qt::TopToolBarArea);
        window->addToolBar(Qt::TopToolBarArea, bar);
        Q_UNUSED(x);
        Q_UNUSED(y);
        Q_UNUSED(width);
        Q_UNUSED(height);
    } else {
        if (newLine)
            window->addToolBarBreak(dockArea(dock));
        window->addToolBar(dockArea(dock), bar);
    }
    bar->setHidden(hidden);
}

void MainForm::setToolbarSettings(QMainWindow* window, QelSettings& settings)
{
    CustomizeDialog dialog(window);
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (bar->parentWidget() != window)
            continue;
        const QString key = toolbarKeyName(bar);
        const QRect g = bar->geometry();
        settings.writeEntry(key + QStringLiteral("/x"), g.x());
        settings.writeEntry(key + QStringLiteral("/y"), g.y());
        settings.writeEntry(key + QStringLiteral("/width"), g.width());
        settings.writeEntry(key + QStringLiteral("/height"), g.height());
        int index = 0;
        bool newLine = false;
        toolbarPlace(window, bar, &index, &newLine);
        settings.writeEntry(key + QStringLiteral("/dock"), dockNumber(window->toolBarArea(bar), bar->isFloating()));
        settings.writeEntry(key + QStringLiteral("/index"), index);
        settings.writeEntry(key + QStringLiteral("/newline"), newLine);
        settings.writeEntry(key + QStringLiteral("/extraOffset"), 0);
        settings.writeEntry(key + QStringLiteral("/hidden"), bar->isHidden());
        settings.writeEntry(key + QStringLiteral("/newActions"), dialog.saveToolbar(bar));
    }
}

void MainForm::getToolbarSettings(QMainWindow* window, QelSettings& settings)
{
    CustomizeDialog dialog(window);
    struct Place
    {
        QToolBar* bar;
        int dock, index, extra, x, y, width, height;
        bool newLine, hidden;
    };
    std::vector<Place> places;
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (bar->parentWidget() != window)
            continue;
        const QString key = toolbarKeyName(bar);
        int index = 0;
        bool newLine = false;
        toolbarPlace(window, bar, &index, &newLine);
        Place p{bar, 0, 0, 0, 0, 0, 0, 0, false, false};
        p.x = settings.readNumEntry(key + QStringLiteral("/x"), 0);
        p.y = settings.readNumEntry(key + QStringLiteral("/y"), 0);
        p.width = settings.readNumEntry(key + QStringLiteral("/width"), 0);
        p.height = settings.readNumEntry(key + QStringLiteral("/height"), 0);
        p.dock = settings.readNumEntry(key + QStringLiteral("/dock"), dockNumber(window->toolBarArea(bar), false));
        p.index = settings.readNumEntry(key + QStringLiteral("/index"), index);
        p.newLine = settings.readBoolEntry(key + QStringLiteral("/newline"), newLine);
        p.extra = settings.readNumEntry(key + QStringLiteral("/extraOffset"), 0);
        p.hidden = settings.readBoolEntry(key + QStringLiteral("/hidden"), bar->isHidden());
        const QString contents = settings.readEntry(key + QStringLiteral("/newActions"));
        if (!contents.isEmpty())
            dialog.restoreToolbar(bar, contents);
        else
            dialog.restoreToolbar(bar, settings.readEntry(key + QStringLiteral("/actions")));
        places.push_back(p);
    }
    // Re-added in the stored order, each area fills up as it was.
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return std::make_pair(a.dock, a.index) < std::make_pair(b.dock, b.index);
    });
    for (const Place& p : places)
        setToolbarState(window, p.bar, p.dock, p.newLine && p.index > 0, p.index, p.extra, p.x, p.y, p.width, p.height,
                        p.hidden);
}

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

bool MainForm::getWindowSettings(QMainWindow* window, QelSettings& settings)
{
    const int x = settings.readNumEntry(QStringLiteral("/geometry/x"), -1);
    const int y = settings.readNumEntry(QStringLiteral("/geometry/y"), -1);
    const int w = settings.readNumEntry(QStringLiteral("/geometry/width"), -1);
    const int h = settings.readNumEntry(QStringLiteral("/geometry/height"), -1);
    const bool maximized = settings.readBoolEntry(QStringLiteral("/geometry/isMaximized"), false);
    const bool large = settings.readBoolEntry(QStringLiteral("/settings/largeIcons"), false);
    const bool labels = settings.readBoolEntry(QStringLiteral("/settings/iconLabels"), false);
    window->setIconSize(large ? QSize(32, 32) : QSize(22, 22));
    window->setToolButtonStyle(labels ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    if (maximized)
        return true;
    if (x >= 0 && y >= 0 && w >= 0 && h >= 0) {
        window->move(x, y);
        window->resize(w, h);
    }
    return false;
}

void MainForm::setWindowSettings(QMainWindow* window, QelSettings& settings)
{
    const QRect normal = window->isMaximized() ? window->normalGeometry() : window->geometry();
    settings.writeEntry(QStringLiteral("/geometry/width"), normal.width());
    settings.writeEntry(QStringLiteral("/geometry/height"), normal.height());
    settings.writeEntry(QStringLiteral("/geometry/x"), window->isMaximized() ? normal.x() : window->pos().x());
    settings.writeEntry(QStringLiteral("/geometry/y"), window->isMaximized() ? normal.y() : window->pos().y());
    settings.writeEntry(QStringLiteral("/geometry/isMaximized"), window->isMaximized());
    settings.writeEntry(QStringLiteral("/settings/largeIcons"), window->iconSize().width() >= 32);
    settings.writeEntry(QStringLiteral("/settings/iconLabels"),
                        window->toolButtonStyle() == Qt::ToolButtonTextUnderIcon);
}

void MainForm::getSettings()
{
    QelSettings settings;
    getToolbarSettings(this, settings);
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
    m_tabView = settings.readBoolEntry(QStringLiteral("/settings/useTabView"), true);
    useTexture = settings.readBoolEntry(QStringLiteral("/settings/useTexture"), true);
    woodTextureAction->setChecked(useTexture);
    if (getWindowSettings(this, settings))
        showMaximized();
    else
        show();
}

void MainForm::recordSettings()
{
    QelSettings settings;
    setWindowSettings(this, settings);
    settings.writeEntry(QStringLiteral("/startwizard/startup"), m_startWizard);
    setToolbarSettings(this, settings);
    settings.writeEntry(QStringLiteral("/settings/useTabView"), m_tabView);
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
          carvListAction, vectorizeImageAction, m_searchCollectionsAction})
        if (a)
            a->setEnabled(true);
    importSurfaceFileAction->setEnabled(false);
    launchPatternEmbossaAction->setEnabled(!g_modellerPath.isEmpty());
    fileOpenWithPreviewAction->setVisible(g_previewBuilderRunning);
}

// ---------------------------------------------------------------------------
// The context menu of enabled carving actions

bool MainForm::addEnabledActions(QMenu* menu, bool suppress)
{
    // Entries: an action (null for a separator) and its context sub-menu
    // (-1 for the menu itself).
    auto& table = m_contextTable;
    if (table.empty()) {
        auto add = [&table](int sub, std::initializer_list<QAction*> actions) {
            for (QAction* a : actions)
                table.push_back({a, sub});
        };
        add(CxCenter, {CenterHorizAction, CenterVertAction, CenterAllAction});
        add(CxAlign, {CenterGroupHorizAction, CenterGroupVertAction, AlignTopsAction, AlignBottomsAction,
                      AlignLeftsAction, AlignRightsAction, AlignHorizMidsAction, AlignVertMidsAction});
        add(CxMirror, {MirrorHorizAction, MirrorVertAction, MirrorDiagAction, MirrorAllAction});
        add(CxFeather, {FeatherNoneAction, FeatherEigthInchAction, FeatherQuarterInchAction, FeatherHalfInchAction,
                        FeatherCustomAction});
        add(CxDraft, {DraftNoneAction, DraftSmallAction, DraftMediumAction, DraftLargeAction});
        add(CxMerge, {MergeNormalAction, MergeAdditiveAction, MergeSubtractiveAction});
        add(CxClip, {ClipNoneAction, ClipInclusiveAction, ClipExclusiveAction});
        add(-1, {SelectSurfaceAction, SelectTextureAction, SelectMaterialAction, SelectPuffingAction, tiltToolAction,
                 VectorGroupAction});
        add(CxFlipRotate, {FlipVertAction, FlipHorizAction, nullptr, Rotate90RightAction, Rotate90LeftAction,
                           Rotate180Action});
        add(CxBitOpt, {BitOptNoneAction, BitOptLowAction, BitOptMedAction, BitOptHighAction, BitOptBestAction});
        add(-1, {EditTextAction, bitAction, ReverseBitAction, ReverseCutAction, FlipCutoutAction, HideCutoutAction,
                 FlipFeatherAction, CopyOffsetAction, outlineAction, pathOffsetAction, invertAction, HideCarvingAction,
                 PlaceTabsAction, decorateWithTextAction, removeTextDecorationAction, editEnvelopeAction,
                 patternTrajectoryAction, bicubicPatchAction, groupAction, editDeleteAction, editCopyAction,
                 editPasteAction, MakePatternAction});
        add(CxFront, {frontFaceAction, frontFaceCWAction, frontFaceCCWAction});
        add(CxRear, {rearFaceAction, rearFaceCWAction, rearFaceCCWAction, rearFace180Action});
    }
    const int before = int(menu->actions().size());
    if (suppress)
        return false;
    int current = -1;
    int mark = 0;
    auto close = [this, menu](int sub) {
        if (sub < 0)
            return;
        QMenu* m = m_contextMenus[sub];
        if (m->actions().isEmpty())
            return;
        QAction* entry = menu->addMenu(m);
        entry->setIcon(menuIcon(m));
        entry->setText(QString::fromLatin1(menuName(m)));
    };
    for (const auto& [action, sub] : table) {
        if (sub != current) {
            close(current);
            current = sub;
            if (current >= 0)
                m_contextMenus[current]->clear();
            mark = 0;
        }
        QMenu* target = current >= 0 ? m_contextMenus[current] : menu;
        if (!action) {
            if (target->actions().size() > mark) {
                target->addSeparator();
                mark = int(target->actions().size());
            }
        } else if (action->isEnabled()) {
            target->addAction(action);
        }
    }
    close(current);
    return menu->actions().size() > before;
}

const char* MainForm::menuName(QMenu* menu) const
{
    const int i = int(m_contextMenus.indexOf(menu));
    return i >= 0 && i < CxCount ? kContextTitles[i] : "Sub-Menu";
}

const QIcon& MainForm::menuIcon(QMenu* menu) const
{
    static const QIcon empty;
    static QIcon icons[CxCount];
    const int i = int(m_contextMenus.indexOf(menu));
    if (i < 0 || i >= CxCount)
        return empty;
    const struct { QMenu* menu; const char* word; } where[CxCount] = {
        {layoutMenu, "Center"}, {layoutMenu, "Align"},   {layoutMenu, "Mirror"},    {carvingMenu, "Feather"},
        {carvingMenu, "Draft"}, {carvingMenu, "Merge"},  {layoutMenu, "Flip"},      {carvingMenu, "Optimization"},
        {toolsMenu, "Cut Bit Size"}, {carvingMenu, "Clip"}, {toolsMenu, "Sweep"},   {viewMenu, "Front"},
        {viewMenu, "Back"},     {viewMenu, "Texture"},
    };
    const int id = findItemByName(where[i].menu, QString::fromLatin1(where[i].word));
    if (id < 0)
        return empty;
    icons[i] = where[i].menu->actions()[id]->icon();
    return icons[i].isNull() ? empty : icons[i];
}

// ---------------------------------------------------------------------------
// Status bar, tasks, input fields, window events

void MainForm::setStatus(const QString& text)
{
    statusBar()->clearMessage();
    m_statusLabel->setText(text);
}

void MainForm::setProgress(int done, int total)
{
    const int steps = m_progressBar->maximum();
    if (total > 0 && done < total)
        m_progressBar->setValue((done * steps + total / 2) / total);
    else
        m_progressBar->setValue(0);
}

void MainForm::trackTask(const OfflineTask* task)
{
    if (!m_trackedTasks.contains(task))
        m_trackedTasks << task;
    if (!m_progressTimer)
        m_progressTimer = startTimer(500);
}

void MainForm::untrackTask(const OfflineTask* task)
{
    m_trackedTasks.removeAll(task);
}

void MainForm::timerEvent(QTimerEvent* event)
{
    if (m_deleteTimer && event->timerId() == m_deleteTimer) {
        killTimer(m_deleteTimer);
        m_deleteTimer = 0;
        deleteDeferred();
        return;
    }
    if (event->timerId() != m_progressTimer || !m_progressTimer) {
        killTimer(event->timerId());
        return;
    }
    QString label = tr("Working");
    unsigned done = 0;
    unsigned total = 0;
    for (const OfflineTask* task : m_trackedTasks) {
        unsigned d = 0, t = 0;
        QString text;
        task->progress(&d, &t, &text);
        done += d;
        total += t;
        if (!text.isEmpty())
            label = text;
    }
    if (done < total) {
        m_progressBar->setValue(int((done * 100ull + total / 2) / total));
        m_progressBar->setText(label + QStringLiteral("..."));
    } else {
        m_progressBar->setValue(0);
        m_progressBar->setText(QString());
        m_trackedTasks.clear();
        killTimer(m_progressTimer);
        m_progressTimer = 0;
    }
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
    // A document window asked to close: the save question, then out of the
    // holders at once and deleted once its views stopped drawing.
    if (event->type() == QEvent::Close && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        QWidget* window = documentWindow(w);
        if (window && m_views.getViewArea(window)) {
            closeDocument(window);
            if (!closeAllowed)
                event->ignore();
            return true;
        }
    }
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

void MainForm::resizeEvent(QResizeEvent* event)
{
    VMainForm::resizeEvent(event);
}

void MainForm::closeEvent(QCloseEvent* event)
{
    // Each changed document is asked about first; a cancel keeps it all.
    for (QWidget* w : winList()) {
        closeAllowed = promptSave(m_views.getViewArea(w));
        if (!closeAllowed) {
            event->ignore();
            return;
        }
    }
    recordSettings();
    event->accept();
}

QAction* MainForm::toolAction(int tool) const
{
    // The actions by tool number; 15 and 16 have none (the pointer stands
    // in for them).
    const QAction* const table[] = {
        pointerToolAction, rotateToolAction, panToolAction, magnifyToolAction, lookAtToolAction,
        patternToolAction, segmentsToolAction, connectedToolAction, bezierToolAction, smartBezierToolAction,
        splineToolAction, squareToolAction, rectangleToolAction, circleToolAction, ovalToolAction,
        pointerToolAction, pointerToolAction, routeToolAction, textToolAction, trimToolAction,
        arcToolAction, drillToolAction, keyholeToolAction, addVertexToolAction, attachToolAction,
        breakToolAction, changeToLineToolAction, changeToArcToolAction, changeToSplineToolAction,
        horizontalToolAction, removeAttachToolAction, removeVertexToolAction, makeTangentToolAction,
        verticalToolAction, tiltToolAction, VectorGroupAction, editEnvelopeAction, patternTrajectoryAction,
        bicubicPatchAction,
    };
    if (tool < 0 || tool >= int(std::size(table)))
        return nullptr;
    return const_cast<QAction*>(table[tool]);
}

int MainForm::toolNumber(const QAction* action) const
{
    if (!action)
        return -1;
    for (int t = 0; t <= 38; ++t)
        if (t != 15 && t != 16 && toolAction(t) == action)
            return t;
    return -1;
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
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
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

void MainForm::fileNew()
{
    hideStartWizard();
    NewDialog dialog(this, "newDialog", true);
    dialog.setRotaryEnabled(true);
    dialog.setScaleBox(standardUnits);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const MeasureSystem ms = dialog.scaleBox->currentIndex() == 1 ? Centimeters : Inches;
    auto board = std::make_unique<Board>(dialog.unitsPerMeasure, dialog.width, dialog.height, dialog.depth,
                                         ms, QString());
    if (dialog.boardType == 1) {
        board->rotary = true;
        board->partOffDepth = dialog.partOffRadius;
    } else if (dialog.boardType != 0) {
        qFatal("Unknown board type %d", dialog.boardType);
    }
    createWin(std::move(board), nullptr);
}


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
    fileChoose(false, QString());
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

void MainForm::helpIndex()
{
    ShellHelp::helpContents();
}

void MainForm::helpAbout()
{
    ShellHelp::helpAbout();
}

void MainForm::helpStartWizard()
{
    ShellHelp::helpStartWizard();
}

void MainForm::helpOpenInBrowser()
{
    if (sender())
        ShellHelp::helpOpenInBrowser(sender()->objectName());
}

void MainForm::helpSoftwareManual()
{
    ShellHelp::helpSoftwareManual();
}

void MainForm::helpHardwareManualNewer()
{
    ShellHelp::helpHardwareManualNewer();
}

void MainForm::helpHardwareManualOlder()
{
    ShellHelp::helpHardwareManualOlder();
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


void MainForm::tileWindows()
{
    m_workspace->tileSubWindows();
}

void MainForm::cascadeWindows()
{
    m_workspace->cascadeSubWindows();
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
// bar and the carving commands in MainFormProperties.cpp.

// The machine: upload, scans, memory card, firmware.
MachineRoads* MainForm::machineRoads()
{
    if (!m_roads) {
        m_roads = new MachineRoads(this);
        // A scan opens in the editor as unsaved work.
        connect(m_roads, &MachineRoads::patternDownloaded, this,
                [this](const Pattern& pattern, bool) { openInPatternEditor(pattern, true); });
        connect(m_roads, &MachineRoads::boardCreated, this,
                [this](Board* board) { createWin(std::unique_ptr<Board>(board), nullptr); });
        FlashDialog::showHelpTopic = [](int topic) { Help::showTopic(topic); };
        // The upload says when its program is on the card.
        connect(m_roads, &MachineRoads::programWritten, this, [this](const QString& name, int seconds) {
            setStatus(seconds >= 0 ? tr("\"%1\" was written to the memory card (estimated carving time %2).")
                                         .arg(name, FlashDialog::timeText(seconds))
                                   : tr("\"%1\" was written to the memory card.").arg(name));
        });
    }
    return m_roads;
}

Board* MainForm::activeBoard(QString* path)
{
    BoardWin* canvas = documentWin();
    Board* board = canvas ? canvas->board() : nullptr;
    if (path)
        *path = board ? canvas->fileName() : QString();
    return board;
}

void MainForm::fileUpload()
{
    QString path;
    if (Board* board = activeBoard(&path))
        fileUpload(board, path);
    else
        qInfo("fileUpload: no active board");
}

void MainForm::fileUpload(Board* board, const QString& path)
{
    machineRoads()->fileUpload(board, path);
}

void MainForm::fileDownload()
{
    // A downloaded scan opens over the window: the welcome page goes first,
    // as for every road that opens something.
    hideStartWizard();
    machineRoads()->fileDownload(false);
}

void MainForm::fileDownloadFromDisk()
{
    hideStartWizard();
    machineRoads()->fileDownloadFromDisk();
}

void MainForm::flashControl()
{
    machineRoads()->flashControl();
}

void MainForm::fileFlashAction_activated()
{
    machineRoads()->fileFlashManager();
}

void MainForm::importVezozOvEridFile()
{
    hideStartWizard();
    machineRoads()->importVezozOvEridFile();
}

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

