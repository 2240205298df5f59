// The main window's actions: their icons, shortcuts and what's-this texts,
// the drop-downs and the context sub-menus they live in, the default
// contents of each toolbar, the tool actions by number, and the context menu
// of the carving actions the selection allows.
#include "shell/mainwindow/IconFactory.h"
#include "shell/mainwindow/MainForm.h"
#include "widgets/ComboAction.h"

#include "widgets/FractionEdit.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {

// Titles of the context sub-menus, indexed by the ContextMenu values below, so both lists must
// keep the same order and length: CxFlipRotate is 6 and kContextTitles[6] is "Flip && Rotate". The
// doubled ampersand shows as a single one, because menu text treats a lone ampersand as a mnemonic
// mark.
const char* const kContextTitles[] = {"Center",  "Align",         "Mirror",           "Feather",  "Draft",
                                      "Merge",   "Flip && Rotate", "Bit Optimization", "Cut Size", "Clip Carving",
                                      "Sweep",   "Front",         "Rear",             "Texture"};
// These values index kContextTitles, m_contextMenus and the tables in menuIcon(). CxCount must
// stay last, since it gives the number of titled menus, which is 14. A new value needs a title at
// the same position and a row at the same position in menuIcon().
enum ContextMenu { CxCenter, CxAlign, CxMirror, CxFeather, CxDraft, CxMerge, CxFlipRotate, CxBitOpt, CxCutSize,
                   CxClip, CxSweep, CxFront, CxRear, CxTexture, CxCount };

} // namespace

// Creates the sub-menus empty apart from their titles; addEnabledActions() fills them each time a
// context menu is put together. It appends to m_contextMenus, and the other methods index that
// list by ContextMenu value, so it has to run once and before the first context menu is built.
void MainForm::buildContextMenus()
{
    // The bound is inclusive, so 15 menus are made for 14 titles. The extra one at index CxCount
    // gets no title in the loop below, and menuName() answers "Sub-Menu" for it.
    for (int i = 0; i <= CxCount; ++i) {
        auto* m = new QMenu(this);
        m->setObjectName(QStringLiteral("contextMenu%1").arg(i));
        m_contextMenus << m;
    }
    m_contextMenus.first()->setProperty("checkable", true);
    for (int i = 0; i < CxCount; ++i)
        m_contextMenus[i]->setTitle(tr(kContextTitles[i]));
}

// Builds the drop-downs from one table and then connects each to its handler. The table copies
// action pointers, so the actions must exist by now. The toolbar defaults look the combos up by
// name, so this has to run before getToolBarDefaults().
void MainForm::buildCombos()
{
    // One row for each drop-down: the name by which combo() finds it, the group text, the toggle
    // flag handed to the ComboAction constructor, and the items in the order they are inserted.
    struct ComboEntry
    {
        const char* name;
        const char* group;
        bool toggle;
        QList<QAction*> items;
    };
    // The names are repeated as plain strings in the connections below and in
    // getToolBarDefaults(), so renaming a row means changing those places too. The three drawing
    // combos and the render combo are the ones with the toggle flag set.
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
        // Choosing an item also activates it, except in the sweep combo, whose handler hangs on
        // the triggered signal further down. qOverload is needed because activate has more than
        // one form, QAction itself having one that takes an event type.
        if (QLatin1String(s.name) != QLatin1String("sweepCombo"))
            connect(c, &ComboAction::selected, c, qOverload<QAction*>(&ComboAction::activate));
        // The lookups by name that follow search this list, so a combo has to be in it before its
        // handler can be connected.
        m_combos << c;
    }
    // The line, rectangle and circle combos share one handler. Most combos report through
    // activated; render and lighting use selected, and sweep uses triggered. If combo() found no
    // match here, connect would get a null sender, print a warning and leave that drop-down
    // without its handler.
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
    // Slots run in the order they were connected. The loop above linked selected to activate
    // first, so the combo has already activated the item when updateBoardOptions() runs.
    connect(combo("renderCombo"), &ComboAction::selected, this, &MainForm::updateBoardOptions);
    // Toggling the render combo calls autoRender() first and updateBoardOptions() second, again by
    // order of connection. Swapping these two lines would make the board options update before
    // autoRender() has run.
    connect(combo("renderCombo"), &QAction::toggled, this, &MainForm::autoRender);
    connect(combo("renderCombo"), &QAction::toggled, this, &MainForm::updateBoardOptions);
    // As with the render combo, the link from selected to activate was made earlier, so the chosen
    // lighting item has been activated before updateLightingPos() is called.
    connect(combo("lightingCombo"), &ComboAction::selected, this, &MainForm::updateLightingPos);
    connect(combo("cutSizeCombo"), &ComboAction::activated, this, &MainForm::cutSizeSelected);
    connect(combo("sweepCombo"), &QAction::triggered, this, &MainForm::sweepClicked);
    // The same slot also serves the toggled signal of the render combo, so autoRender() can be
    // reached from two separate controls.
    connect(autoRenderAction, &QAction::toggled, this, &MainForm::autoRender);
}

// Finds a drop-down by exact, case-sensitive object name with a linear search through m_combos. It
// returns null for an unknown name and also for every name before buildCombos() has run.
ComboAction* MainForm::combo(const QString& name) const
{
    for (ComboAction* c : m_combos)
        if (c->objectName() == name)
            return c;
    return nullptr;
}

// Gives each listed action an icon set built from a single word, then makes the two-state icon of
// the aspect button. An action that is not in the table keeps whatever icon it has.
void MainForm::assignIconSets()
{
    // Each word is the stem of image file names, not display text, so its spelling and case must
    // match the images. Several actions may share a stem, as the import actions do. The center,
    // mirror and flip actions use stems named for the other axis: MirrorHorizAction takes mirrorV
    // and MirrorVertAction takes mirrorH.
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
        // One word expands to four files, a plain and a BW image in two sizes. For "save" these
        // are save_22.png, save_22BW.png, save_32.png and save_32BW.png.
        action->setIcon(IconFactory::deferredIconSet(w + QStringLiteral("_22.png"), w + QStringLiteral("_22BW.png"),
                                                     w + QStringLiteral("_32.png"), w + QStringLiteral("_32BW.png")));
    }
    QIcon lock;
    QPixmap p;
    // The closed lock is stored for the On state, which a button shows while checked, and the open
    // lock for Off. Each pixmap is added only if it was found; with just one present Qt uses it
    // for both states, and with neither the button gets an empty icon.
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
    // Each action gets its key and a tooltip ending in that key in parentheses. An older ending is
    // cut off first, so a tip such as "Oval (X)" with the key O becomes "Oval" and then "Oval
    // (O)", and running the method again does not pile up endings.
    for (const auto& [action, key] : table) {
        action->setShortcut(key);
        // When no tip was set, toolTip() falls back to the action's text, so the result is still
        // readable. The setToolTip call below then fixes the tip, and later changes to the text no
        // longer reach it.
        QString tip = action->toolTip();
        const int paren = tip.indexOf(QLatin1Char('('));
        // Everything from the first parenthesis on is dropped, so a tip in this table should not
        // carry other text in parentheses. simplified() removes the space left in front of it,
        // which would otherwise be doubled when the key is appended.
        if (paren >= 0)
            tip = tip.left(paren).simplified();
        // NativeText spells the key the way the platform does, so the tip matches what the menus
        // show for the same shortcut.
        action->setToolTip(tip + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
    // The drop-downs hold some of the actions changed above, such as the oval and rectangle tools,
    // so they are refreshed only after the loop has set every key and tip. Only combos that
    // already exist as children of the window are reached, which puts this method after
    // buildCombos().
    for (ComboAction* c : findChildren<ComboAction*>())
        c->refresh();
}

// The texts are rich text, so the tags are rendered. Each source string is also its translation
// key: altering even the spacing inside it detaches the existing translation.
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

// Lists what a toolbar holds by default, with a null entry standing for a separator. The bar is
// recognised by pointer, and one that matches none of the known toolbars gives an empty list,
// which defaultToolbar() reports as false.
QList<QAction*> MainForm::getToolBarDefaults(QToolBar* bar) const
{
    // The name must be one from the table in buildCombos(). An unknown name gives null, which the
    // caller cannot tell from a separator.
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

// Resets a toolbar to its default contents and tells whether it has any. The bar is cleared in
// either case, so a toolbar without defaults ends up empty and the result is false.
bool MainForm::defaultToolbar(QToolBar* bar)
{
    const QList<QAction*> defaults = getToolBarDefaults(bar);
    // Clearing takes the actions off the bar without destroying those owned elsewhere, so the same
    // action objects can be put back below.
    bar->clear();
    for (QAction* a : defaults) {
        // Plain actions and drop-downs alike go through ComboAction::addToToolBar, so the list
        // needs no mark to tell them apart.
        if (a)
            ComboAction::addToToolBar(bar, a);
        else
            bar->addSeparator();
    }
    return !defaults.isEmpty();
}

// Gives action names as strings rather than pointers. The two named for the tools toolbar are also
// among that bar's defaults in getToolBarDefaults(); any other bar gets an empty list.
QStringList MainForm::olderFormAdditions(QToolBar* bar) const
{
    if (bar == toolsToolbar)
        return {QStringLiteral("MakePatternAction"), QStringLiteral("EditCutoutAction")};
    return {};
}

// Appends the currently enabled actions to the menu, grouped into sub-menus, and returns whether
// anything was added. If only AlignTopsAction and bitAction are enabled, the Align sub-menu with
// one entry is attached, bitAction goes directly into the menu, the menu grows by two and the
// result is true. Enabled states are read during the call, so they must be up to date beforehand.
bool MainForm::addEnabledActions(QMenu* menu, bool suppress)
{
    // Entries: an action (null for a separator) and its context sub-menu
    // (-1 for the menu itself).
    auto& table = m_contextTable;
    // The table is built on the first call and kept, so the action pointers in it have to stay
    // valid as long as the window uses it. Later calls read only the enabled states afresh.
    if (table.empty()) {
        // Rows of one sub-menu must stay in a single run. The loop below clears a sub-menu when
        // its run starts and attaches it when the run ends, so a second run would wipe the entries
        // of the first. Runs for the menu itself (-1) may occur repeatedly.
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
        // The null separates the flips from the rotations. It is the only separator in the table.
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
    // The menu may already hold entries; remembering the count lets the result speak only of what
    // this call adds.
    const int before = int(menu->actions().size());
    // With suppress set nothing is added, but the table has been filled by this point.
    if (suppress)
        return false;
    int current = -1;
    int mark = 0;
    // Attaches a finished sub-menu to the menu, with its icon and title. It does nothing for the
    // menu itself or for a sub-menu that received no enabled action, so no empty sub-menu appears.
    auto close = [this, menu](int sub) {
        if (sub < 0)
            return;
        QMenu* m = m_contextMenus[sub];
        if (m->actions().isEmpty())
            return;
        // addMenu() returns the sub-menu's own action, the same object on each call, so the icon
        // and text set here replace the ones from the previous time.
        QAction* entry = menu->addMenu(m);
        entry->setIcon(menuIcon(m));
        entry->setText(QString::fromLatin1(menuName(m)));
    };
    for (const auto& [action, sub] : table) {
        // A change of sub-menu number ends one run and begins the next. Attaching at the end of a
        // run keeps the sub-menus in table order among the direct entries.
        if (sub != current) {
            close(current);
            current = sub;
            // The sub-menus are reused between calls, so the last call's entries must go first.
            // clear() deletes only what the sub-menu owns, such as its separators; the shared
            // actions survive.
            if (current >= 0)
                m_contextMenus[current]->clear();
            mark = 0;
        }
        QMenu* target = current >= 0 ? m_contextMenus[current] : menu;
        if (!action) {
            // A separator is added only if something has been added since the last one or since
            // the start of the run. When both flips are disabled, the sub-menu is still at size 0,
            // equal to mark, and the rotations start without a line above them.
            if (target->actions().size() > mark) {
                target->addSeparator();
                mark = int(target->actions().size());
            }
        } else if (action->isEnabled()) {
            target->addAction(action);
        }
    }
    // The loop attaches a sub-menu only when the next run begins, so the last one, Rear, has to be
    // attached here.
    close(current);
    // A sub-menu counts as one entry, however many actions it contains.
    return menu->actions().size() > before;
}

// The position in m_contextMenus picks the title. An unknown menu has index -1 and the extra
// untitled one has index CxCount, and both fall back to "Sub-Menu". The result points to static
// text and must not be freed.
const char* MainForm::menuName(QMenu* menu) const
{
    const int i = int(m_contextMenus.indexOf(menu));
    return i >= 0 && i < CxCount ? kContextTitles[i] : "Sub-Menu";
}

// Borrows the icon of the matching item in the main menus. It returns an empty icon for a menu
// outside the titled range or when no item is found.
const QIcon& MainForm::menuIcon(QMenu* menu) const
{
    static const QIcon empty;
    // Static storage lets the method return a reference. The slot is filled again on each
    // successful lookup, so an earlier reference to the same slot then shows the newer icon.
    static QIcon icons[CxCount];
    const int i = int(m_contextMenus.indexOf(menu));
    if (i < 0 || i >= CxCount)
        return empty;
    // The rows follow the ContextMenu order. The word is what is looked up in the given main menu
    // and may differ from the sub-menu's title: Rear is found as "Back" and Cut Size as "Cut Bit
    // Size". Rewording such a menu item can cost the sub-menu its icon.
    const struct { QMenu* menu; const char* word; } where[CxCount] = {
        {layoutMenu, "Center"}, {layoutMenu, "Align"},   {layoutMenu, "Mirror"},    {carvingMenu, "Feather"},
        {carvingMenu, "Draft"}, {carvingMenu, "Merge"},  {layoutMenu, "Flip"},      {carvingMenu, "Optimization"},
        {toolsMenu, "Cut Bit Size"}, {carvingMenu, "Clip"}, {toolsMenu, "Sweep"},   {viewMenu, "Front"},
        {viewMenu, "Back"},     {viewMenu, "Texture"},
    };
    const int id = findItemByName(where[i].menu, QString::fromLatin1(where[i].word));
    if (id < 0)
        return empty;
    // The value returned by findItemByName() serves directly as an index into the menu's action
    // list, which is why a negative one was turned away above.
    icons[i] = where[i].menu->actions()[id]->icon();
    return icons[i].isNull() ? empty : icons[i];
}

// The position in the table is the tool number, counted from 0 to 38, so entries must not be
// reordered or removed. A number outside that range gives null.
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

// Reverses toolAction() by trying each number in turn. The pointer gives 0, so the round trip from
// 15 or 16 ends at 0 rather than at the number it began with. An action that is no tool gives -1.
int MainForm::toolNumber(const QAction* action) const
{
    if (!action)
        return -1;
    // The bound 38 is the last index of the table in toolAction() and has to grow with it, or an
    // added tool would be reported as -1.
    for (int t = 0; t <= 38; ++t)
        if (t != 15 && t != 16 && toolAction(t) == action)
            return t;
    return -1;
}
