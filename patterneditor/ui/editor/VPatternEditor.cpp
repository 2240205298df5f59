/*
 * Builds the editor's main window in code: actions first, then toolbars and menus, then the texts,
 * and finally the signal connections. The steps share the member pointers declared in the header,
 * so each step relies on the earlier ones having filled them. At run time a triggered action or
 * group calls a virtual slot, which lands in the derived window's override. Object names set here
 * also serve as keys, since the tool switching code finds a tool's number by its action's name.
 */
#include "patterneditor/ui/editor/VPatternEditor.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>

namespace {

// The parent owns the action, and the group only ties it to others. Actions keep the order in
// which they join a group, which lightingMenu later uses as its item order. A null group leaves
// the action on its own. No text is set here, so languageChange can supply texts again at any
// time.
QAction* makeAction(QObject* parent, QActionGroup* group, const char* name, bool checkable)
{
    auto* a = new QAction(parent);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    if (group)
        group->addAction(a);
    return a;
}

// A QActionGroup is exclusive by default, so the false passed for plain command groups is needed
// as much as the true for the tools. In an exclusive group, checking one action unchecks the one
// before it.
QActionGroup* makeGroup(QObject* parent, const char* name, bool exclusive)
{
    auto* g = new QActionGroup(parent);
    g->setObjectName(QLatin1String(name));
    g->setExclusive(exclusive);
    return g;
}

// Makes one of the small A, B and C buttons for the brush size slots. Checking one does not
// release the others, as no exclusivity is set; the caller's on flag decides which starts pressed,
// and PatternEditor::loadToolSettings later sets all three together.
QPushButton* slotButton(QWidget* parent, const char* name, bool on)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setMaximumSize(15, 15);
    QFont f = b->font();
    f.setPointSize(7);
    b->setFont(f);
    b->setCheckable(true);
    b->setChecked(on);
    return b;
}

} // namespace

// The order of calls is fixed by the pointers: buildMenus inserts actions, languageChange writes
// to toolbars and menus, and connectActions reads the actions. Most connected slots are pure
// virtual here, so nothing in this constructor may trigger an action once they are connected.
VPatternEditor::VPatternEditor(QWidget* parent, const char* name, Qt::WindowFlags fl) : QMainWindow(parent, fl)
{
    setObjectName(QLatin1String(name ? name : "VPatternEditor"));
    // The first call to statusBar creates the bar, so the unused result is intended.
    statusBar();
    buildActions();
    buildToolbars();
    buildMenus();
    // A virtual call inside a constructor runs this class's version, even if a derived class
    // overrides languageChange.
    languageChange();
    setMinimumSize(21, 275);
    // Each dimension is the larger of the two: with a hint of 900 by 300 the window opens at 900
    // by 516. The texts are set before this, so the hint can take them into account.
    resize(QSize(840, 516).expandedTo(minimumSizeHint()));
    connectActions();
    brushSizeLable->setBuddy(brushSizeBox);
}

VPatternEditor::~VPatternEditor() = default;

// Groups come first because makeAction adds each action to its group at once.
void VPatternEditor::buildActions()
{
    fileActionGroup = makeGroup(this, "fileActionGroup", false);
    fileImportActionGroup = makeGroup(this, "fileImportActionGroup", false);
    editActionGroup = makeGroup(this, "editActionGroup", false);
    helpActionGroup = makeGroup(this, "helpActionGroup", false);
    filterActionGroup = makeGroup(this, "filterActionGroup", false);
    toolActionGroup = makeGroup(this, "toolActionGroup", true);
    penActionGroup = makeGroup(this, "penActionGroup", true);
    // Despite their names, this and carveBrushAction are groups, which lets updateToolbars enable
    // a whole set of brushes with one call. No actions are added to them here.
    paintBrushAction = makeGroup(this, "paintBrushAction", true);
    carveBrushAction = makeGroup(this, "carveBrushAction", true);
    selectTypeActionGroup = makeGroup(this, "selectTypeActionGroup", true);
    lightActionGroup = makeGroup(this, "lightActionGroup", false);
    glLightingActionGroup = makeGroup(this, "glLightingActionGroup", true);
    optsActionGroup = makeGroup(this, "optsActionGroup", false);
    orientActionGroup = makeGroup(this, "orientActionGroup", false);

    // g is the group for the lines that follow, until it is assigned again. An action inserted at
    // the wrong place therefore joins the wrong group.
    QActionGroup* g = fileActionGroup;
    fileNewAction = makeAction(this, g, "fileNewAction", false);
    fileOpenAction = makeAction(this, g, "fileOpenAction", false);
    fileSaveAction = makeAction(this, g, "fileSaveAction", false);
    fileSaveAsAction = makeAction(this, g, "fileSaveAsAction", false);
    fileCloseAction = makeAction(this, g, "fileCloseAction", false);
    fileDownloadAction = makeAction(this, g, "fileDownloadAction", false);
    fileExportAction = makeAction(this, g, "fileExportAction", false);
    filePrintAction = makeAction(this, g, "filePrintAction", false);
    fileExitAction = makeAction(this, g, "fileExitAction", false);
    fileExportToImageAction = makeAction(this, g, "fileExportToImageAction", false);
    fileExportToSTLAction = makeAction(this, g, "fileExportToSTLAction", false);
    importImageFileAction = makeAction(this, fileImportActionGroup, "importImageFileAction", false);
    g = editActionGroup;
    editUndoAction = makeAction(this, g, "editUndoAction", false);
    editRedoAction = makeAction(this, g, "editRedoAction", false);
    editCutAction = makeAction(this, g, "editCutAction", false);
    editCopyAction = makeAction(this, g, "editCopyAction", false);
    editPasteAction = makeAction(this, g, "editPasteAction", false);
    editSelectAllAction = makeAction(this, g, "editSelectAllAction", false);
    editSelectNoneAction = makeAction(this, g, "editSelectNoneAction", false);
    editDeleteAction = makeAction(this, g, "editDeleteAction", false);
    editCropAction = makeAction(this, g, "editCropAction", false);
    editSettingsAction = makeAction(this, g, "editSettingsAction", false);
    // The flips and quarter turns belong to the edit group, though buildMenus puts them in a
    // submenu of their own.
    flipHorizAction = makeAction(this, g, "flipHorizAction", false);
    flipVertAction = makeAction(this, g, "flipVertAction", false);
    rotate90RightAction = makeAction(this, g, "rotate90RightAction", false);
    rotate90LeftAction = makeAction(this, g, "rotate90LeftAction", false);
    rotate180Action = makeAction(this, g, "rotate180Action", false);
    g = helpActionGroup;
    helpContentsAction = makeAction(this, g, "helpContentsAction", false);
    helpIndexAction = makeAction(this, g, "helpIndexAction", false);
    helpAboutAction = makeAction(this, g, "helpAboutAction", false);
    g = filterActionGroup;
    raiseLowerAction = makeAction(this, g, "raiseLowerAction", false);
    invertAction = makeAction(this, g, "invertAction", false);
    roundEdgesAction = makeAction(this, g, "roundEdgesAction", false);
    trimEdgesAction = makeAction(this, g, "trimEdgesAction", false);
    patchAction = makeAction(this, g, "patchAction", false);
    smoothAction = makeAction(this, g, "smoothAction", false);
    blurFilterAction = makeAction(this, g, "blurFilterAction", false);
    denoiseAction = makeAction(this, g, "denoiseAction", false);
    quantizeAction = makeAction(this, g, "quantizeAction", false);
    // The group is exclusive, so one tool is checked at a time. A new tool also needs its object
    // name and number in toolOf; without that entry toolSelected ignores it.
    g = toolActionGroup;
    pointerAction = makeAction(this, g, "pointerAction", true);
    rotateAction = makeAction(this, g, "rotateAction", true);
    panAction = makeAction(this, g, "panAction", true);
    zoomAction = makeAction(this, g, "zoomAction", true);
    paintAction = makeAction(this, g, "paintAction", true);
    eraserAction = makeAction(this, g, "eraserAction", true);
    blurAction = makeAction(this, g, "blurAction", true);
    fillAction = makeAction(this, g, "fillAction", true);
    dropperAction = makeAction(this, g, "dropperAction", true);
    centeringAction = makeAction(this, g, "centeringAction", true);
    levelingAction = makeAction(this, g, "levelingAction", true);
    rectSelectAction = makeAction(this, g, "rectSelectAction", true);
    circleSelectAction = makeAction(this, g, "circleSelectAction", true);
    freehandSelectAction = makeAction(this, g, "freehandSelectAction", true);
    // Not a tool: it only opens the colorization dialog.
    colorizationAction = makeAction(this, nullptr, "colorizationAction", false);
    // g still holds the tool group here, since the action above was given a null group directly.
    carveToolAction = makeAction(this, g, "carveToolAction", true);
    magicPaintAction = makeAction(this, g, "magicPaintAction", true);
    magicWandContAction = makeAction(this, g, "magicWandContAction", true);
    magicWandAreaAction = makeAction(this, g, "magicWandAreaAction", true);
    magicWandUprAction = makeAction(this, g, "magicWandUprAction", true);
    magicWandLwrAction = makeAction(this, g, "magicWandLwrAction", true);
    magicWandAction = makeAction(this, g, "magicWandAction", true);
    // None of the three starts checked, which PatternEditor::selectType reads as single selection.
    g = selectTypeActionGroup;
    singleSelectAction = makeAction(this, g, "singleSelectAction", true);
    addSelectAction = makeAction(this, g, "addSelectAction", true);
    minusSelectAction = makeAction(this, g, "minusSelectAction", true);
    viewLightingAction = makeAction(this, lightActionGroup, "viewLightingAction", false);
    // This order becomes the order in the lighting menu but is not the light position number.
    // Center right is fifth here yet has position 3, and bottom left is last yet has position 5.
    // The numbers come from the arrays in PatternEditor, so lines here can move without changing
    // them.
    g = glLightingActionGroup;
    topLeftAction = makeAction(this, g, "topLeftAction", true);
    topCenterAction = makeAction(this, g, "topCenterAction", true);
    topRightAction = makeAction(this, g, "topRightAction", true);
    centerLeftAction = makeAction(this, g, "centerLeftAction", true);
    centerRightAction = makeAction(this, g, "centerRightAction", true);
    botRightAction = makeAction(this, g, "botRightAction", true);
    botCenterAction = makeAction(this, g, "botCenterAction", true);
    botLeftAction = makeAction(this, g, "botLeftAction", true);
    // The group is not exclusive, so texture and perspective can be switched on independently of
    // each other.
    glTextureAction = makeAction(this, optsActionGroup, "glTextureAction", true);
    glPerspectiveAction = makeAction(this, optsActionGroup, "glPerspectiveAction", true);
    highlightAction = makeAction(this, optsActionGroup, "highlightAction", true);
    frontFaceAction = makeAction(this, orientActionGroup, "frontFaceAction", false);
    isoFrontAction = makeAction(this, orientActionGroup, "isoFrontAction", false);
    objectListAction = makeAction(this, nullptr, "objectListAction", false);
    layoutFlipRotateAction = makeAction(this, nullptr, "layoutFlipRotateAction", false);
    new_itemAction = makeAction(this, nullptr, "new_itemAction", false);
    fileImportAction = makeAction(this, nullptr, "fileImportAction", false);
    editCanvasSizeAction = makeAction(this, nullptr, "editCanvasSizeAction", false);
}

// Creates the toolbars from left to right in the top area and fills the brush and size bars.
// Widgets get their toolbar as parent, but their place in it is decided by the later addWidget
// calls, not by the order of creation.
void VPatternEditor::buildToolbars()
{
    auto bar = [this](const char* name) {
        auto* t = new QToolBar(this);
        // QMainWindow tells toolbars apart by object name when it saves and restores a layout, so
        // the names should be unique and stay the same.
        t->setObjectName(QLatin1String(name));
        addToolBar(Qt::TopToolBarArea, t);
        return t;
    };
    standardToolbar = bar("standardToolbar");
    toolsToolbar = bar("toolsToolbar");
    brushToolbar = bar("brushToolbar");
    brushSizeLable = new QLabel(brushToolbar);
    brushSizeLable->setObjectName(QStringLiteral("brushSizeLable"));
    brushSizeBox = new QSpinBox(brushToolbar);
    brushSizeBox->setObjectName(QStringLiteral("brushSizeBox"));
    // The range also limits what loadToolSettings can show: a stored size of 0 would appear as 1,
    // and the next save would keep that 1.
    brushSizeBox->setRange(1, 100);
    brushSizeBox->setValue(99);
    pbBrushA = slotButton(brushToolbar, "pbBrushA", true);
    pbBrushB = slotButton(brushToolbar, "pbBrushB", false);
    pbBrushC = slotButton(brushToolbar, "pbBrushC", false);
    toolPressureLabel = new QLabel(brushToolbar);
    toolPressureLabel->setObjectName(QStringLiteral("toolPressureLabel"));
    toolPressureBox = new QSpinBox(brushToolbar);
    toolPressureBox->setObjectName(QStringLiteral("toolPressureBox"));
    // The range must come before the value. A new QSpinBox stops at 99, so setting 100 first would
    // leave the pressure at 99.
    toolPressureBox->setRange(1, 100);
    toolPressureBox->setValue(100);
    // The list mixes a label, a spin box and buttons; the casts give it the single element type
    // that the loop requires.
    for (QWidget* w : {(QWidget*)brushSizeLable, (QWidget*)brushSizeBox, (QWidget*)pbBrushA, (QWidget*)pbBrushB,
                       (QWidget*)pbBrushC})
        brushToolbar->addWidget(w);
    brushToolbar->addSeparator();
    brushToolbar->addWidget(toolPressureLabel);
    brushToolbar->addWidget(toolPressureBox);
    brushToolbar->addSeparator();
    selectionToolbar = bar("selectionToolbar");
    filterToolbar = bar("filterToolbar");
    flipRotateToolbar = bar("flipRotateToolbar");
    inputToolbar = bar("inputToolbar");
    inputToolbar->addSeparator();
    sizeToolbar = bar("sizeToolbar");
    // This lambda and the next one read sizeToolbar when called, so they can be used only after
    // the bar exists.
    auto label = [this](const char* name) {
        auto* l = new QLabel(sizeToolbar);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(sizeToolbar);
        e->setObjectName(QLatin1String(name));
        e->setMaximumWidth(70);
        return e;
    };
    widthTextLabel = label("widthTextLabel");
    widthLineEdit = edit("widthLineEdit");
    lockAspectButton = new QPushButton(sizeToolbar);
    lockAspectButton->setObjectName(QStringLiteral("lockAspectButton"));
    lockAspectButton->setMaximumSize(32, 32);
    lockAspectButton->setCheckable(true);
    // The lock starts pressed, so the aspect ratio counts as locked until the button is released.
    lockAspectButton->setChecked(true);
    heightTextLabel = label("heightTextLabel");
    heightLineEdit = edit("heightLineEdit");
    depthTextLabel = label("depthTextLabel");
    depthLineEdit = edit("depthLineEdit");
    errorTextLabel = label("errorTextLabel");
    // These calls set the visible order: width, lock, height, then depth, with the error text at
    // the far end.
    sizeToolbar->addWidget(widthTextLabel);
    sizeToolbar->addWidget(widthLineEdit);
    sizeToolbar->addWidget(lockAspectButton);
    sizeToolbar->addWidget(heightTextLabel);
    sizeToolbar->addWidget(heightLineEdit);
    sizeToolbar->addSeparator();
    sizeToolbar->addWidget(depthTextLabel);
    sizeToolbar->addSeparator();
    sizeToolbar->addWidget(depthLineEdit);
    sizeToolbar->addSeparator();
    sizeToolbar->addWidget(errorTextLabel);
}

// Menus are created with empty titles, which languageChange fills in. An action may be put in
// several menus or bars; it is the same object everywhere, so its enabled and checked states agree
// in all of them.
void VPatternEditor::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menubar"));
    fileMenu = bar->addMenu(QString());
    fileMenu->addActions({fileNewAction, fileOpenAction, fileSaveAction, fileSaveAsAction, fileCloseAction});
    fileMenu->addSeparator();
    // The submenu is added between the separator and the download entry, because addMenu appends
    // at the current end just like addAction.
    importMenu = fileMenu->addMenu(QString());
    importMenu->addAction(importImageFileAction);
    fileMenu->addActions({fileDownloadAction, fileExportToImageAction, fileExportToSTLAction, fileExportAction});
    fileMenu->addSeparator();
    fileMenu->addAction(fileExitAction);

    editMenu = bar->addMenu(QString());
    editMenu->addActions({editUndoAction, editRedoAction});
    editMenu->addSeparator();
    editMenu->addActions({editCutAction, editCopyAction, editPasteAction, editSelectAllAction,
                          editSelectNoneAction, editDeleteAction, editCropAction});
    editMenu->addSeparator();
    flipRotateMenu = editMenu->addMenu(QString());
    flipRotateMenu->addActions({flipHorizAction, flipVertAction});
    flipRotateMenu->addSeparator();
    // centeringAction is a checkable tool of the exclusive tool group, so choosing it here
    // switches tools, unlike the one-shot turns beside it. It appears in the Tools menu too.
    flipRotateMenu->addActions({rotate90RightAction, rotate90LeftAction, rotate180Action, centeringAction});
    editMenu->addActions({editSettingsAction, editCanvasSizeAction});

    filterMenu = bar->addMenu(QString());
    filterMenu->addActions({invertAction, roundEdgesAction});
    filterMenu->addSeparator();
    filterMenu->addActions({trimEdgesAction, raiseLowerAction, smoothAction, blurFilterAction, denoiseAction,
                            quantizeAction});

    toolsMenu = bar->addMenu(QString());
    toolsMenu->addActions({pointerAction, paintAction, eraserAction, blurAction, fillAction, dropperAction});
    toolsMenu->addSeparator();
    toolsMenu->addActions({centeringAction, levelingAction});
    toolsMenu->addSeparator();
    toolsMenu->addActions({rectSelectAction, circleSelectAction, freehandSelectAction});

    viewMenu = bar->addMenu(QString());
    lightingMenu = viewMenu->addMenu(QString());
    // Copies the group's actions as they are now, so an action added to the group later would not
    // show up in this menu.
    lightingMenu->addActions(glLightingActionGroup->actions());
    viewMenu->addActions({glPerspectiveAction, glTextureAction});
    viewMenu->addSeparator();
    // These three are tools from the exclusive group as well: choosing one here unchecks the
    // current tool in the Tools menu.
    viewMenu->addActions({panAction, rotateAction, zoomAction});
    viewMenu->addSeparator();
    viewMenu->addActions({frontFaceAction, isoFrontAction});
    viewMenu->addSeparator();
    viewMenu->addActions({colorizationAction, highlightAction});

    helpMenu = bar->addMenu(QString());
    helpMenu->addAction(helpContentsAction);
    helpMenu->addSeparator();
    helpMenu->addAction(helpAboutAction);
}

// Connects actions to slots through member pointers. Since the slots are virtual, naming them on
// this class still reaches the derived override when the signal arrives. The undo, clipboard and
// selection commands have no slot in this class, so they are not in the table.
void VPatternEditor::connectActions()
{
    // The table copies the action pointers as it is built, so buildActions must have run before.
    const struct
    {
        QAction* action;
        void (VPatternEditor::*slot)();
    } plain[] = {
        {fileNewAction, &VPatternEditor::fileNew},
        {fileOpenAction, &VPatternEditor::fileOpen},
        {fileSaveAction, &VPatternEditor::fileSave},
        {fileSaveAsAction, &VPatternEditor::fileSaveAs},
        {fileCloseAction, &VPatternEditor::fileClose},
        {fileDownloadAction, &VPatternEditor::fileDownload},
        {fileExportAction, &VPatternEditor::fileExport},
        {filePrintAction, &VPatternEditor::filePrint},
        {fileExitAction, &VPatternEditor::fileExit},
        {fileExportToImageAction, &VPatternEditor::fileExportToImage},
        {fileExportToSTLAction, &VPatternEditor::fileExportToSTL},
        {importImageFileAction, &VPatternEditor::importImageFile},
        {flipHorizAction, &VPatternEditor::flipHoriz},
        {flipVertAction, &VPatternEditor::flipVert},
        {rotate90RightAction, &VPatternEditor::rotate90Right},
        {rotate90LeftAction, &VPatternEditor::rotate90Left},
        {rotate180Action, &VPatternEditor::rotate180},
        {helpContentsAction, &VPatternEditor::helpContents},
        {helpIndexAction, &VPatternEditor::helpIndex},
        {helpAboutAction, &VPatternEditor::helpAbout},
        {raiseLowerAction, &VPatternEditor::raiseLower},
        {invertAction, &VPatternEditor::invert},
        {roundEdgesAction, &VPatternEditor::roundEdges},
        {trimEdgesAction, &VPatternEditor::trimEdges},
        {patchAction, &VPatternEditor::patch},
        {smoothAction, &VPatternEditor::smooth},
        {blurFilterAction, &VPatternEditor::blurFilter},
        {denoiseAction, &VPatternEditor::denoise},
        {quantizeAction, &VPatternEditor::quantize},
        {colorizationAction, &VPatternEditor::colorization},
        {frontFaceAction, &VPatternEditor::frontFace},
        {isoFrontAction, &VPatternEditor::isoFront},
        {objectListAction, &VPatternEditor::objectList},
    };
    // triggered carries a checked flag, which Qt drops because the slots take no argument.
    for (const auto& c : plain)
        connect(c.action, &QAction::triggered, this, c.slot);
    // A group's triggered signal passes on the action the user chose and stays silent when code
    // calls setChecked. That lets PatternEditor restore checked states without starting a tool
    // change, and it is why setTool calls toolSelected itself.
    connect(toolActionGroup, &QActionGroup::triggered, this, &VPatternEditor::toolSelected);
    connect(penActionGroup, &QActionGroup::triggered, this, &VPatternEditor::penSelected);
    connect(selectTypeActionGroup, &QActionGroup::triggered, this, &VPatternEditor::selectTypeSelected);
    // Lighting reacts to user choices only, so updateToolbars can check a position without a
    // callback.
    connect(glLightingActionGroup, &QActionGroup::triggered, this, &VPatternEditor::updateGLOptions);
    // toggled also fires when code changes the check mark. The receiver must therefore ignore
    // changes made while updateToolbars runs, which it does by testing m_updating.
    connect(glTextureAction, &QAction::toggled, this, &VPatternEditor::updateGLOptions);
    connect(glPerspectiveAction, &QAction::toggled, this, &VPatternEditor::updateGLOptions);
}

void VPatternEditor::trimEdges()
{
    qWarning("VPatternEditor::trimEdges(): Not implemented yet");
}

// Only sets texts and creates nothing, so it can run again after a change of language. It needs
// the toolbars and menus to exist.
void VPatternEditor::languageChange()
{
    setWindowTitle(tr("Pattern Editor"));
    actionTexts();
    brushSizeLable->setText(tr(" Size:"));
    pbBrushA->setText(tr("A"));
    pbBrushB->setText(tr("B"));
    pbBrushC->setText(tr("C"));
    toolPressureLabel->setText(tr("Tool Pressure:"));
    depthTextLabel->setText(tr("Depth"));
    // labels and bars are matched by index: entry 5, Flip/Rotate Toolbar, goes to
    // flipRotateToolbar. A new toolbar needs an entry at the same place in both arrays and a
    // higher loop bound.
    const QString labels[] = {tr("Standard Toolbar"),    tr("Tools Toolbar"),  tr("Brush Toolbar"),
                              tr("Selection Toolbar"),   tr("Filter Toolbar"), tr("Flip/Rotate Toolbar"),
                              tr("Input Toolbar"),       tr("Adjust Size Toolbar")};
    QToolBar* bars[] = {standardToolbar, toolsToolbar,      brushToolbar, selectionToolbar,
                        filterToolbar,   flipRotateToolbar, inputToolbar, sizeToolbar};
    for (int i = 0; i < 8; ++i)
        bars[i]->setWindowTitle(labels[i]);
    // A single ampersand marks the next letter as the keyboard mnemonic, as F in File.
    fileMenu->setTitle(tr("&File"));
    editMenu->setTitle(tr("&Edit"));
    filterMenu->setTitle(tr("Fil&ter"));
    toolsMenu->setTitle(tr("&Tools"));
    viewMenu->setTitle(tr("&View"));
    helpMenu->setTitle(tr("&Help"));
    importMenu->setTitle(tr("Import"));
    // The doubled ampersand shows one literal ampersand instead of marking a mnemonic.
    flipRotateMenu->setTitle(tr("Flip && Rotate"));
    lightingMenu->setTitle(tr("Lighting Direction"));
}
