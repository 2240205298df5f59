// The pattern editor window: construction, tabs, closing, status and
// progress, the pictures and toolbars, and the event filter.
#include "patterneditor/ui/editor/PatternEditor.h"

#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/DoubleBox.h"
#include "foundation/ui/IconSet.h"
#include "patterneditor/file/ArtworkFile.h"
#include "patterneditor/ui/canvas/CanvasView.h"
#include "patterneditor/ui/dialogs/ColorizationDlg.h"
#include "patterneditor/ui/dialogs/LevelingDlg.h"
#include "widgets/ComboAction.h"
#include "widgets/ProgramIcons.h"
#include "views/area/ViewArea.h"
#include "views/pattern/PatternWin.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

namespace {

// The one editor window. The constructor sets it before any tab can exist, because each tab's
// canvas is given this pointer; the destructor clears it.
PatternEditor* s_editor = nullptr;

} // namespace

// ---------------------------------------------------------------------------
// Tabs

PatternEditor::EditPane::EditPane(QWidget* parent) : QSplitter(parent)
{
    m_canvas = new CanvasEdit(s_editor, this);
    // The 3D preview beside the canvas, wood loaded but not shown.
    m_previewArea = new ViewArea(this, "previewArea");
    m_preview = new PatternWin(m_previewArea, "PatternEditor");
    m_previewArea->setChild(m_preview, m_preview);
    m_preview->setTexture("pine.jpg");
    m_preview->enableTexture(false);
    m_preview->setTridentVisible(true);
    m_area = new ViewArea(this, "canvasArea");
    m_view = new CanvasView(m_canvas, m_area);
    m_view->setObjectName(QStringLiteral("canvasView"));
    addWidget(m_previewArea);
    addWidget(m_area);
    setSizes({300, 600});
    // The preview follows both edits and changes of the undo state, so it is also redrawn after an
    // undo or a redo.
    connect(m_canvas, &CanvasEdit::patternChanged, this, &EditPane::updatePreview);
    connect(&m_canvas->undoStack(), &Undo::stateChanged, this, &EditPane::updatePreview);
}

void PatternEditor::EditPane::updatePreview()
{
    m_preview->setPattern(m_canvas->composite());
}

PatternEditor::EditPane::~EditPane()
{
    // A filter still running must stop before its canvas goes, and the
    // canvas goes before the views it reports to.
    m_canvas->cancelFilter();
    // Both connections are cut before the delete, so nothing the canvas emits while it is
    // destroyed can call updatePreview() on a half-destroyed tab.
    disconnect(&m_canvas->undoStack(), nullptr, this, nullptr);
    disconnect(m_canvas, nullptr, this, nullptr);
    delete m_canvas;
}

PatternEditor::MyTabWidget::MyTabWidget(QWidget* parent) : QTabWidget(parent)
{
    setTabPosition(QTabWidget::North);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("closeTabButton"));
    m_close->setAutoRaise(true);
    m_close->setText(QStringLiteral("x"));
    const QPixmap cross(QStringLiteral(":/icons/delete_22.png"));
    // Without the picture in the resources the style's own close icon is used, so the button is
    // never blank.
    m_close->setIcon(cross.isNull() ? style()->standardIcon(QStyle::SP_TitleBarCloseButton)
                                    : QIcon(cross.scaled(10, 10, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    m_close->setIconSize(QSize(10, 10));
    m_close->setToolTip(tr("Close File"));
    setCornerWidget(m_close, Qt::TopRightCorner);
    m_close->hide();
    updateTabBar();
}

// With exactly one tab nothing is changed: the bar stays hidden when the first file is opened, and
// stays shown when two tabs become one.
void PatternEditor::MyTabWidget::updateTabBar()
{
    if (count() == 0) {
        tabBar()->hide();
        m_close->hide();
    } else if (count() >= 2) {
        tabBar()->show();
        m_close->show();
    }
}

void PatternEditor::MyTabWidget::enableTabBar(bool on)
{
    tabBar()->setEnabled(on);
}

// ---------------------------------------------------------------------------
// Construction

PatternEditor::Shell& PatternEditor::shell()
{
    // Created on first use and shared by all callers, so a function can be set before any editor
    // window exists.
    static Shell s;
    return s;
}

PatternEditor::PatternEditor(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : VPatternEditor(parent, name ? name : "PatternEditor", fl)
{
    loadProgramIcons();
    // Starting values for single tools. They must be in place before loadToolSettings() runs near
    // the end of the constructor.
    m_settings[EditorTool::Eraser].toolHeight = 0;
    m_settings[EditorTool::Carve].toolHeight = 4096;
    m_settings[EditorTool::Blur].pressure = 50;
    m_settings[EditorTool::Carve].pressure = 50;
    m_settings[EditorTool::Blur].brush = 1;
    m_settings[EditorTool::Carve].brush = 7;
    s_editor = this;
    buildStatusBar();
    buildDialogs();
    buildTabs();
    buildCombos();
    buildInputToolbar();
    buildSizeToolbar();
    assignIcons();
    buildBrushChooser();
    m_ready = true;
    fillToolbars();
    // Hidden before getSettings() runs, so that fitToolbars() leaves these two out when it counts
    // rows on a first start.
    filterToolbar->hide();
    flipRotateToolbar->hide();
    pointerAction->setChecked(true);
    loadToolSettings();
    singleSelectAction->setChecked(true);
    circleSelectAction->setVisible(false);
    freehandSelectAction->setVisible(false);
    viewMenu->addSeparator();
    viewMenu->addAction(tr("Diagnostics"), this, &PatternEditor::diagnostics);
    // The toolbars, each shown or hidden from the View menu.
    QMenu* bars = createPopupMenu();
    bars->setTitle(tr("&Toolbars"));
    bars->setObjectName(QStringLiteral("toolbarsMenu"));
    bars->addSeparator();
    bars->addAction(tr("Customize..."), this, &PatternEditor::customize);
    // value(0) is the menu's first action, so the toolbars go to the top; in an empty menu it is
    // null and the entry is simply appended.
    viewMenu->insertMenu(viewMenu->actions().value(0), bars);
    buildRecentMenu();
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &PatternEditor::updatePaste);
    connect(editSettingsAction, &QAction::triggered, this, &PatternEditor::settings);
    connect(editCanvasSizeAction, &QAction::triggered, this, &PatternEditor::editSize);
    // Background samples in translucent red on every tab's canvas.
    connect(highlightAction, &QAction::toggled, this, [this](bool on) {
        for (EditPane* p : panes())
            p->view()->updateHighlight(on);
    });
    // Has to come after all toolbars exist: restoreState() matches them by object name and cannot
    // place one that is added later.
    getSettings();
    updatePane();
}

void PatternEditor::recordSettings()
{
    // The group and both keys must match those getSettings() reads. Written when the window
    // closes, and only if no tab refused to close.
    QelSettings s{QStringLiteral("Pattern Editor")};
    s.setValue(QStringLiteral("geometry"), saveGeometry());
    s.setValue(QStringLiteral("toolbars"), saveState());
}

void PatternEditor::getSettings()
{
    QelSettings s{QStringLiteral("Pattern Editor")};
    const bool layout = restoreState(s.value(QStringLiteral("toolbars")).toByteArray());
    // restoreGeometry() is called whether or not the toolbars were restored. Only when both fail
    // is there no earlier layout, and only then is the window fitted.
    if (!restoreGeometry(s.value(QStringLiteral("geometry")).toByteArray()) && !layout)
        fitToolbars();
}

// The first start (no layout kept): the toolbars in rows that fit the
// screen, and the window as wide as the widest row and as much taller as
// the rows added, so that no toolbar is cut behind its extension button.
void PatternEditor::fitToolbars()
{
    // Falls back to the primary screen, and below to a width of 1280 if there is no screen at all.
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth) + 24;
    const int limit = (shown ? shown->availableGeometry().width() : 1280) - frame;
    int row = 0, widest = 0, added = 0, rowHeight = 0;
    for (QToolBar* bar : {standardToolbar, toolsToolbar, brushToolbar, selectionToolbar, filterToolbar,
                          flipRotateToolbar, inputToolbar, sizeToolbar}) {
        if (bar->isHidden())
            continue;
        const QSize want = bar->sizeHint();
        rowHeight = std::max(rowHeight, want.height());
        // Starts a new row when the next bar would pass the limit. With a limit of 1000 and bars
        // of 600, 300 and 200, the third goes to a second row, widest becomes 900 and added 1. The
        // test on row keeps a bar that is too wide by itself from leaving an empty row before it.
        if (row > 0 && row + want.width() > limit) {
            insertToolBarBreak(bar);
            widest = std::max(widest, row);
            row = 0;
            ++added;
        }
        row += want.width();
    }
    // The last row ends without a break, so it has not been compared yet.
    widest = std::max(widest, row);
    // The window is never made narrower than it is, and the fitted width is held to the screen's
    // available width. Each added row is counted at the height of the tallest bar.
    resize(std::max(width(), std::min(widest + frame, limit + frame)), height() + added * rowHeight);
}

PatternEditor::~PatternEditor()
{
    // The tabs go first, while the window they report to is whole.
    QList<EditPane*> all = panes() + m_closing;
    m_closing.clear();
    for (EditPane* p : all) {
        // Deleting a canvas may emit signals whose slots use the window's toolbars and actions.
        // The connections are cut in both directions before the first tab is deleted.
        disconnect(&p->canvas()->undoStack(), nullptr, this, nullptr);
        disconnect(p->canvas(), nullptr, this, nullptr);
        disconnect(this, nullptr, p->canvas(), nullptr);
    }
    // Deleting a page changes the current tab, which would otherwise run updatePane() in the
    // middle of the destruction.
    disconnect(m_tabs, nullptr, this, nullptr);
    qDeleteAll(all);
    // Another window may have taken the place since; its pointer must not be cleared.
    if (s_editor == this)
        s_editor = nullptr;
}

PatternEditor* PatternEditor::instance()
{
    return s_editor;
}

void PatternEditor::buildStatusBar()
{
    m_status = new QLabel(tr("Ready"), this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    QFont f(QStringLiteral("Helvetica"));
    f.setPointSize(6);
    m_progress->setFont(f);
    // The label and the progress bar share the width four to one.
    statusBar()->addWidget(m_status, 4);
    statusBar()->addWidget(m_progress, 1);
}

void PatternEditor::buildTabs()
{
    m_tabs = new MyTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    setCentralWidget(m_tabs);
    // Also emitted when the first tab is added and when the last one goes, so updatePane() has to
    // cope with there being no canvas.
    connect(m_tabs, &QTabWidget::currentChanged, this, &PatternEditor::updatePane);
    // The pointer's place on the status line was over the tab left.
    connect(m_tabs, &QTabWidget::currentChanged, this, &PatternEditor::clearStatus);
    connect(m_tabs->closeButton(), &QToolButton::clicked, this, &PatternEditor::fileClose);
}

void PatternEditor::buildInputToolbar()
{
    heightDblLbl = new QLabel(tr("Tool Height:"), brushToolbar);
    heightDblLbl->setObjectName(QStringLiteral("heightDblLbl"));
    heightDblBox = new DoubleBox(0, 16384, 163, brushToolbar);
    heightDblBox->setObjectName(QStringLiteral("heightDblBox"));
    // Both boxes count height units but show and take inches.
    heightDblBox->setDecimalInput(true);
    heightDblLbl->setBuddy(heightDblBox);
    brushToolbar->insertWidget(brushToolbar->actions().value(0), heightDblLbl);
    // The label is already in the list by now, so value(1) is the action that stood first before:
    // from a, b the bar becomes label, box, a, b.
    brushToolbar->insertWidget(brushToolbar->actions().value(1), heightDblBox);

    toleranceDblLbl = new QLabel(tr("Tolerance:"), inputToolbar);
    toleranceDblLbl->setObjectName(QStringLiteral("toleranceDblLbl"));
    toleranceDblBox = new DoubleBox(1, 16384, 163, inputToolbar);
    toleranceDblBox->setObjectName(QStringLiteral("toleranceDblBox"));
    toleranceDblBox->setDecimalInput(true);
    toleranceDblLbl->setBuddy(toleranceDblBox);
    inputToolbar->addWidget(toleranceDblLbl);
    inputToolbar->addWidget(toleranceDblBox);
    inputToolbar->addSeparator();
    contiguousLbl = new QLabel(tr("Contiguous:"), inputToolbar);
    contiguousBox = new QCheckBox(inputToolbar);
    contiguousBox->setObjectName(QStringLiteral("contiguousBox"));
    contiguousBox->setChecked(true);
    inputToolbar->addWidget(contiguousLbl);
    inputToolbar->addWidget(contiguousBox);
    inputToolbar->addSeparator();
    foregroundLbl = new QLabel(tr("Foreground Only:"), inputToolbar);
    foregroundBox = new QCheckBox(inputToolbar);
    foregroundBox->setObjectName(QStringLiteral("foregroundBox"));
    foregroundBox->setChecked(true);
    inputToolbar->addWidget(foregroundLbl);
    inputToolbar->addWidget(foregroundBox);
    inputToolbar->addSeparator();
    // Focus may lie on the box or on the line edit inside it, so both are watched. Each of the
    // three must contain a QLineEdit, since the result of findChild() is used without a test. The
    // casts give the list a single element type.
    for (QWidget* w : {(QWidget*)heightDblBox, (QWidget*)toleranceDblBox, (QWidget*)toolPressureBox}) {
        w->installEventFilter(this);
        w->findChild<QLineEdit*>()->installEventFilter(this);
    }
}

// The program's pictures, drawn for it by the icon painter (a command
// without one would show its text).
void PatternEditor::assignIcons()
{
    // One row per command: its action, the name of its picture and its shortcut. An empty shortcut
    // leaves the one the action already has.
    const struct
    {
        QAction* action;
        const char *picture, *keys;
    } table[] = {
        {fileNewAction, "newdoc", ""},           {fileOpenAction, "open", ""},
        {fileSaveAction, "save", ""},            {fileDownloadAction, "import", ""},
        {filePrintAction, "print", ""},          {editUndoAction, "undo", ""},
        {editRedoAction, "redo", ""},            {editCutAction, "cut", ""},
        {editCopyAction, "copy", ""},            {editPasteAction, "paste", ""},
        {editDeleteAction, "delete", ""},        {editCropAction, "crop", ""},
        {flipHorizAction, "flipV", "Ctrl+Alt+H"}, {flipVertAction, "flipH", "Ctrl+Alt+V"},
        {rotate90RightAction, "rotateRight", "Alt+Shift+R"}, {rotate90LeftAction, "rotateleft", ""},
        {rotate180Action, "rotate180", "Alt+Shift+H"}, {pointerAction, "pointer", "Home"},
        {rotateAction, "rotate", ""},            {panAction, "pan", ""},
        {zoomAction, "zoom", ""},                {paintAction, "paintBrush", "P"},
        {magicPaintAction, "magicPaintBrush", "Alt+P"}, {carveToolAction, "carvingTool", ""},
        {eraserAction, "eraser", "E"},           {blurAction, "blurTool", "B"},
        {fillAction, "paintBucket", "F"},        {dropperAction, "eyedropper", "D"},
        {centeringAction, "rotateCenter", "N"},  {levelingAction, "level", "L"},
        {raiseLowerAction, "updown", "Shift+R"}, {invertAction, "invert", "Shift+I"},
        {roundEdgesAction, "roundEdges", "Shift+E"}, {trimEdgesAction, "trimEdges", "Alt+Shift+E"},
        {smoothAction, "blurFilter", "Shift+S"}, {blurFilterAction, "blurFilter", "Shift+B"},
        {denoiseAction, "denoiseFilter", "Shift+N"}, {quantizeAction, "quantize", "Shift+Q"},
        {rectSelectAction, "rectSelect", "R"},   {circleSelectAction, "circleSelect", "C"},
        {freehandSelectAction, "freehandSelect", "S"}, {magicWandAction, "magicWand", "W"},
        {magicWandUprAction, "magicWandUpr", "Alt++"}, {magicWandLwrAction, "magicWandLwr", "Alt+-"},
        {singleSelectAction, "rectSelect", "Alt+="}, {addSelectAction, "rectSelectAdd", "+"},
        {minusSelectAction, "rectSelectMinus", "-"}, {topLeftAction, "topleft", ""},
        {topCenterAction, "top", ""},            {topRightAction, "topright", ""},
        {centerLeftAction, "left", ""},          {centerRightAction, "right", ""},
        {botRightAction, "bottomright", ""},     {botCenterAction, "bottom", ""},
        {botLeftAction, "bottomleft", ""},       {glTextureAction, "boardtexture", ""},
        {glPerspectiveAction, "perspective", ""}, {frontFaceAction, "front", "Ctrl+Shift+F"},
        {isoFrontAction, "iso", "Ctrl+Shift+I"}, {colorizationAction, "colorize", ""},
        {highlightAction, "highlight", ""},
    };
    for (const auto& t : table) {
        const QIcon icon = iconSet(QLatin1String(t.picture));
        // A picture that cannot be found leaves the action's present icon alone.
        if (!icon.isNull())
            t.action->setIcon(icon);
        if (*t.keys)
            t.action->setShortcut(QKeySequence(QLatin1String(t.keys)));
    }
    QIcon lock;
    // One icon with a picture for each check state, so the button changes between locked and
    // unlocked by itself.
    lock.addPixmap(QPixmap(QStringLiteral(":/icons/LockIcon_22.png")), QIcon::Normal, QIcon::On);
    lock.addPixmap(QPixmap(QStringLiteral(":/icons/UnlockIcon_22.png")), QIcon::Normal, QIcon::Off);
    // The text is removed only when there is a picture to take its place.
    if (!lock.isNull()) {
        lockAspectButton->setIcon(lock);
        lockAspectButton->setText(QString());
    }
    for (auto [label, name] : {std::pair{widthTextLabel, "width"}, std::pair{heightTextLabel, "height"}}) {
        const QPixmap p(QStringLiteral(":/icons/%1_22.png").arg(QLatin1String(name)));
        if (!p.isNull())
            label->setPixmap(p);
    }
    // Taken from the flip action after the table has run, so that it is the new icon.
    flipRotateMenu->menuAction()->setIcon(flipHorizAction->icon());
    // The pull-downs show their current item's new picture.
    for (ComboAction* combo : findChildren<ComboAction*>())
        combo->refresh();
}

void PatternEditor::fillToolbars()
{
    // The brush and input toolbars are not in this list; buildInputToolbar() has put its labels
    // and boxes into those.
    for (QToolBar* bar : {standardToolbar, toolsToolbar, selectionToolbar, filterToolbar, flipRotateToolbar})
        defaultToolbar(bar);
}

// ---------------------------------------------------------------------------
// Opening and tabs

PatternEditor* PatternEditor::launch()
{
    // The result of new is not lost: the constructor stores the window in s_editor, which is used
    // from here on.
    if (!s_editor)
        new PatternEditor(nullptr, "PatternEditor");
    s_editor->show();
    s_editor->raise();
    s_editor->activateWindow();
    return s_editor;
}

bool PatternEditor::openFile(const QString& path)
{
    // A window made here stays hidden until the file has been read; if that fails, no empty editor
    // appears.
    PatternEditor* w = s_editor ? s_editor : new PatternEditor(nullptr, "PatternEditor");
    if (!w->fileOpen(path))
        return false;
    launch();
    return true;
}

// Opens a pattern in a new tab and returns the window, or null if it is refused. All checks come
// before launch(), so a refused pattern neither creates nor raises the editor.
PatternEditor* PatternEditor::launch(const Pattern& pattern, bool modified)
{
    if (pattern.isVector()) {
        QWidget* parent = shell().mainWindow ? shell().mainWindow() : nullptr;
        QelMessageBox::critical(parent, tr("Can't Edit"), tr("Editing vector patterns not yet supported"));
        return nullptr;
    }
    // A pattern of header values no writer makes, or whose canvas would be
    // past the editor's bounds (once padded), is refused by name.
    QString refusal = artwork::patternFault(pattern.data, true);
    // Asked of a temporary, empty canvas, so the size limits are tested without making a tab. The
    // check of the header values comes first and has to pass before this one runs.
    if (refusal.isEmpty())
        refusal = CanvasEdit().addRefusal(0, 0, pattern);
    if (!refusal.isEmpty()) {
        // The message belongs to the editor if it can be seen, else to the program's main window,
        // else to none.
        QWidget* parent = s_editor && s_editor->isVisible() ? s_editor
                          : shell().mainWindow                  ? shell().mainWindow()
                                                                : nullptr;
        QelMessageBox::critical(parent, tr("Can't Edit"), refusal);
        return nullptr;
    }
    PatternEditor* w = launch();
    // newPane() sets resolution and size and connects the signals before the samples are added, so
    // the window hears of the changes the adding makes.
    EditPane* pane = w->newPane(pattern);
    pane->canvas()->addOpenedPattern(pattern);
    pane->canvas()->keepOpenedPattern(pattern);
    w->showPane(pane);
    // Done after loading. The undo and redo flags are handed back as they stand; only the modified
    // mark is new, and it makes closePane() ask before the tab goes.
    if (modified) {
        Undo& u = pane->canvas()->undoStack();
        u.setState(u.canUndoFlag(), u.canRedoFlag(), true);
    }
    w->updateUndo();
    return w;
}

PatternEditor::EditPane* PatternEditor::newPane(const Pattern& pattern)
{
    auto* pane = new EditPane(m_tabs);
    CanvasEdit* canvas = pane->canvas();
    const Pattern::Data* d = pattern.data;
    // Stays 0 for a pattern without samples, and the canvas keeps its own defaults for the rest.
    canvas->resolution = d && d->hasSamples() ? d->resolution : 0;
    if (d && d->hasSamples()) {
        canvas->name = pattern.name;
        canvas->description.clear();
        // Samples divided by samples per inch: 640 at 128 per inch are 5 in.
        canvas->widthInches = float(d->w) / float(d->resolution);
        canvas->heightInches = float(d->h) / float(d->resolution);
        // Keeps the division below from meeting a depth of 0.
        const int depth = std::max(1, d->depth);
        // Converts the rise over the pattern's own range into the rise over the canvas's full
        // range, 16384 for deep data and 255 for narrow. A deep pattern rising 0.25 over 8192
        // steps gets 0.5.
        canvas->depthScale = depth > CanvasEdit::NarrowDepth ? d->rise * 16384 / depth : d->rise * 255 / depth;
    }
    connectPane(pane);
    // Only a null name shows as "Unnamed"; updatePane() and updatePaneTab() use the same test, so
    // title and tab agree.
    m_tabs->addTab(pane, canvas->name.isNull() ? tr("Unnamed") : canvas->name);
    m_tabs->updateTabBar();
    return pane;
}

// Ties a new tab to the window. The lambdas that act on a pane, canvas or view mostly take that
// object as context, so Qt drops them when it is destroyed.
void PatternEditor::connectPane(EditPane* pane)
{
    CanvasEdit* canvas = pane->canvas();
    connect(&canvas->undoStack(), &Undo::stateChanged, this, &PatternEditor::updateUndo);
    connect(canvas, &CanvasEdit::patternChanged, this, &PatternEditor::updateSizeToolbar);
    connect(canvas, &CanvasEdit::updateUI, this, &PatternEditor::updateToolbars);
    connect(canvas, &CanvasEdit::selectionChanged, this, &PatternEditor::updateToolbars);
    connect(canvas, &CanvasEdit::editFailed, this, [this, pane](const QString& why) { editFailed(pane, why); });
    m_levelDlg->attach(canvas);
    connect(canvas, &CanvasEdit::levelingRequested, pane,
            [this, pane](const Plane3d&, const QRect&, int, int bandLow) { showLeveling(pane, bandLow); });
    // The -1 stands for no band and undoes what the request above has shown.
    connect(canvas, &CanvasEdit::levelingFinished, pane, [this, pane] { showLeveling(pane, -1); });
    // A finished filter run may end a filter: the actions come back.
    connect(canvas, &CanvasEdit::filterNotify, this, &PatternEditor::updateToolbars, Qt::QueuedConnection);
    // Each canvas keeps its own previous tool inside the lambda, starting from the tool in use
    // when the tab was made. Changes to 5 and then 1 from 2 arrive as (2, 5) and (5, 1).
    connect(this, &PatternEditor::toolChanged, canvas,
            [canvas, this, previous = int(m_tool)](int tool) mutable {
                canvas->toolChanged(previous, tool);
                previous = tool;
            });
    // Lets the window's eventFilter() see the view's mouse and Enter events.
    pane->view()->installEventFilter(this);
    // The colorization dialog's palette offset recolours every canvas; a
    // new one shows in the window's colours, rotation and highlight from
    // its first frame.
    CanvasView* view = pane->view();
    view->setColorization(colorizationOK());
    view->updateHighlight(highlightAction->isChecked());
    view->buildColorTable(m_colorDlg->offset());
    connect(this, &PatternEditor::colorizationChanged, view, [view, this](int offset) {
        view->setColorization(colorizationOK());
        view->buildColorTable(offset);
        view->redraw(true);
    });
}

void PatternEditor::showLeveling(EditPane* pane, int bandLow)
{
    CanvasView* view = pane->view();
    // While levelling, bandLow is 0 or more and the band runs from there to 255. With -1 it
    // becomes 0, which is the whole range again, and the base plane below is turned off.
    view->setBand(std::max(bandLow, 0), 255);
    // Built after the band is set, so the colours follow the new band.
    view->buildColorTable(m_colorDlg->offset());
    pane->preview()->basePlane = bandLow >= 0;
    pane->preview()->scheduleDraw();
}

void PatternEditor::showPane(EditPane* pane)
{
    pane->updatePreview();
    m_tabs->setCurrentWidget(pane);
    // Called directly because setCurrentWidget() emits nothing if the tab is already current, as
    // the first tab is once it has been added.
    updatePane();
}

PatternEditor::EditPane* PatternEditor::currentPane() const
{
    // Null when there is no tab; callers have to test for it.
    return qobject_cast<EditPane*>(m_tabs->currentWidget());
}

CanvasEdit* PatternEditor::currentCanvas() const
{
    EditPane* p = currentPane();
    return p ? p->canvas() : nullptr;
}

// Returns a copy of the list, so closeEvent() can close tabs while it walks through them.
QList<PatternEditor::EditPane*> PatternEditor::panes() const
{
    QList<EditPane*> out;
    for (int i = 0; i < m_tabs->count(); ++i)
        out << qobject_cast<EditPane*>(m_tabs->widget(i));
    return out;
}

void PatternEditor::updatePaneTab(EditPane* pane)
{
    // A closed tab that still waits to be deleted is no longer in the tab widget and gives -1, so
    // it is passed over.
    const int i = m_tabs->indexOf(pane);
    if (i >= 0)
        m_tabs->setTabText(i, pane->canvas()->name.isNull() ? tr("Unnamed") : pane->canvas()->name);
}

// Returns true once the tab is closed and false if it stays. Nothing is asked when there are no
// unsaved changes.
bool PatternEditor::closePane(EditPane* pane)
{
    if (pane->canvas()->undoStack().isModified()) {
        // Brings the tab to the front, so that the user sees which file is meant and fileSave()
        // works on this one.
        if (currentPane() != pane)
            showPane(pane);
        const QString message = tr("Your project has changed.  Do you want to save these changes?");
        const QString caption = tr("Save Changes");
        int answer;
        if (shell().promptToSave) {
            answer = shell().promptToSave(this, message, caption);
        } else {
            const auto b = QMessageBox::question(this, caption, message,
                                                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
            // The same numbers the promptToSave function returns: 1 saves, 0 cancels, and anything
            // else drops the changes.
            answer = b == QMessageBox::Save ? 1 : b == QMessageBox::Cancel ? 0 : 2;
        }
        if (answer == 1) {
            fileSave();
            // Still modified means that the save failed or was cancelled; the tab then stays open
            // so the work is not lost.
            if (pane->canvas()->undoStack().isModified())
                return false;
        } else if (answer == 0) {
            return false;
        }
    }
    dropPane(pane);
    return true;
}

// Takes the tab out at once but deletes it later: the pane is hidden and put into m_closing until
// timerEvent() clears the list. Code that is still running for this pane can finish first.
void PatternEditor::dropPane(EditPane* pane)
{
    // A filter open on this tab is ended before the tab goes.
    if (m_filterPane == pane)
        launchFilter(Filter::NoFilter, 0);
    // removeTab() does not delete the page. If the current tab changes, updatePane() runs and
    // moves the edit commands to the new canvas.
    m_tabs->removeTab(m_tabs->indexOf(pane));
    m_tabs->updateTabBar();
    if (!m_closing.contains(pane)) {
        // A further close restarts the wait: panes closed at 0 and 300 ms are both deleted at
        // about 800 ms.
        if (m_closeTimer)
            killTimer(m_closeTimer);
        pane->hide();
        m_closing << pane;
        m_closeTimer = startTimer(500);
    }
}

void PatternEditor::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_closeTimer)
        return VPatternEditor::timerEvent(e);
    // startTimer() repeats until it is killed. The id goes back to 0 so that dropPane() sees no
    // timer pending.
    killTimer(m_closeTimer);
    m_closeTimer = 0;
    qDeleteAll(m_closing);
    m_closing.clear();
}

void PatternEditor::fileClose()
{
    if (EditPane* p = currentPane())
        closePane(p);
}

void PatternEditor::fileExit()
{
    close();
}

void PatternEditor::closeEvent(QCloseEvent* e)
{
    // Every tab is closed as its own close would; one cancel keeps the
    // window open.
    for (EditPane* p : panes())
        if (!closePane(p)) {
            e->ignore();
            return;
        }
    recordSettings();
    e->accept();
}

void PatternEditor::fileDownload()
{
    if (shell().downloadScan)
        shell().downloadScan();
}

void PatternEditor::helpContents()
{
    if (shell().launchHelp)
        shell().launchHelp(QStringLiteral("Pattern_Editor/index.htm"));
}

void PatternEditor::helpAbout()
{
    if (shell().about)
        shell().about();
}

// ---------------------------------------------------------------------------
// Status

void PatternEditor::setStatus(const QString& text)
{
    m_status->setText(text);
    // A temporary message covers the label in a status bar, so it is cleared to let the new text
    // show.
    statusBar()->clearMessage();
}

void PatternEditor::clearStatus()
{
    setStatus(tr("Ready"));
}

QString PatternEditor::statusText() const
{
    return m_status->text();
}

void PatternEditor::setProgress(int done, int total)
{
    // The upper end is at least 1, because a range of 0 to 0 would turn the bar into a busy
    // indicator.
    m_progress->setRange(0, std::max(total, 1));
    // A finished task empties the bar: 50 of 200 shows a quarter, 200 of 200 shows nothing.
    m_progress->setValue(done >= total ? 0 : done);
}

// ---------------------------------------------------------------------------
// The current tab

void PatternEditor::updatePane()
{
    QAction* edits[] = {editUndoAction,      editRedoAction,       editCutAction,   editCopyAction,
                        editPasteAction,     editSelectAllAction,  editSelectNoneAction,
                        editDeleteAction,    editCropAction};
    // Removes every receiver of these actions, not only those of the tab left, so connect nothing
    // else to their triggered signal. Without this step one undo would also act on the earlier
    // tab, or twice on the same one.
    for (QAction* a : edits)
        disconnect(a, &QAction::triggered, nullptr, nullptr);
    if (CanvasEdit* c = currentCanvas()) {
        connect(editUndoAction, &QAction::triggered, c, &CanvasEdit::editUndo);
        connect(editRedoAction, &QAction::triggered, c, &CanvasEdit::editRedo);
        // The cut picture goes to the clipboard, whose change signal then brings updatePaste()
        // into play.
        connect(editCutAction, &QAction::triggered, c, [c] { QApplication::clipboard()->setImage(c->editCut()); });
        connect(editCopyAction, &QAction::triggered, c,
                [c] { QApplication::clipboard()->setImage(c->copyImage()); });
        // The canvas serves only as context here, to end the connection with it; the paste itself
        // is the window's.
        connect(editPasteAction, &QAction::triggered, c, [this] { pastePicture(); });
        connect(editSelectAllAction, &QAction::triggered, c, &CanvasEdit::editSelectAll);
        connect(editSelectNoneAction, &QAction::triggered, c, &CanvasEdit::editSelectNone);
        connect(editDeleteAction, &QAction::triggered, c, &CanvasEdit::editDelete);
        connect(editCropAction, &QAction::triggered, c, &CanvasEdit::editCrop);
    }
    // These run with no tab as well, so the commands and toolbars are brought up to date when the
    // last one closes.
    updateNavigation();
    updateToolbars();
    updateGLOptions();
    CanvasEdit* c = currentCanvas();
    if (!c) {
        setWindowTitle(QStringLiteral("Tessellan"));
        updateSizeToolbar();
        clearStatus(); // no pointer over a canvas any more
        return;
    }
    setWindowTitle(QStringLiteral("Tessellan - [%1]").arg(c->name.isNull() ? tr("Unnamed") : c->name));
    updateSizeToolbar();
    currentPane()->view()->centerView(0, 0);
}

// ---------------------------------------------------------------------------
// Event filter: the input boxes select their text on focus, the canvas
// takes the keyboard when the pointer enters it.

bool PatternEditor::eventFilter(QObject* obj, QEvent* e)
{
    // The mouse handling comes first, and an event it consumes goes no further.
    if (filterMouse(obj, e))
        return true;
    if (e->type() == QEvent::Enter && qobject_cast<CanvasView*>(obj)) {
        QWidget* focus = QApplication::focusWidget();
        // The canvas takes the keyboard unless the user is typing in a line edit, whose input
        // would otherwise be cut off by a passing pointer.
        if (!qobject_cast<QLineEdit*>(focus))
            static_cast<QWidget*>(obj)->setFocus();
    } else if (e->type() == QEvent::FocusOut) {
        // Leaving a size field confirms it as Return does.
        if (obj == widthLineEdit)
            widthChanged();
        else if (obj == heightLineEdit)
            heightChanged();
        else if (obj == depthLineEdit) {
            // The depth is taken over first, because the tolerance scale is refreshed after it.
            depthChanged();
            updateToleranceScalar();
        }
        // Not consumed: the field still has to handle its own loss of focus.
        return false;
    }
    return VPatternEditor::eventFilter(obj, e);
}
