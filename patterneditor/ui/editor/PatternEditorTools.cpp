// The pattern editor window's tools: the tool actions, each tool's kept
// settings, the depth-scaled input boxes, and which actions each state
// enables.
#include "foundation/ui/DoubleBox.h"
#include "patterneditor/ui/dialogs/FilterDlg.h"
#include "patterneditor/ui/editor/BrushChooser.h"
#include "patterneditor/ui/editor/PatternEditor.h"
#include "views/pattern/PatternWin.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <cmath>

namespace {

// These numbers, here and in the next three tests, are the ones toolOf assigns: 1 eraser, 2 blur,
// 7 paint, 19 carve, 20 magic paint. For other tools saveToolSettings and loadToolSettings leave
// the brush widgets alone.
bool isBrushTool(int t)
{
    return t == 1 || t == 2 || t == 7 || t == 19 || t == 20;
}
// Blur, 2, has a brush but no height; the dropper, 6, and fill, 11, have a height but no brush.
bool isHeightTool(int t)
{
    return t == 1 || t == 6 || t == 7 || t == 11 || t == 19 || t == 20;
}
// Fill, 11, is in the range because it uses the same tolerance, contiguous and foreground inputs
// as the wands. It makes no selection, so isSelectionTool starts at 12.
bool isWandTool(int t)
{
    return t >= 11 && t <= 16;
}
bool isSelectionTool(int t)
{
    return t == 8 || t == 9 || t == 10 || (t >= 12 && t <= 16);
}

} // namespace

// ---------------------------------------------------------------------------
// Tools

ToolOptions PatternEditor::toolOptions() const
{
    // Takes the live widget values, because m_settings can lag behind them until saveToolSettings
    // runs. Only the brush comes from the current tool's record.
    ToolOptions o;
    o.tool = m_tool;
    o.toolHeight = heightDblBox->value();
    o.pressure = toolPressureBox->value();
    o.brush = m_settings[size_t(m_tool)].brush;
    o.brushSize = brushSizeBox->value();
    o.tolerance = toleranceDblBox->value();
    o.contiguous = contiguousBox->isChecked();
    o.foregroundOnly = foregroundBox->isChecked();
    o.selectType = selectType();
    return o;
}

// Gives 0 for single selection, and also when none of the three actions is checked, as after
// buildActions.
int PatternEditor::selectType() const
{
    return addSelectAction->isChecked() ? 1 : minusSelectAction->isChecked() ? 2 : 0;
}

void PatternEditor::setSelectType(int type)
{
    (type == 1 ? addSelectAction : type == 2 ? minusSelectAction : singleSelectAction)->setChecked(true);
}

namespace {

// The tool number of each tool action, by object name.
int toolOf(const QAction* a)
{
    // The strings must equal the object names given in VPatternEditor::buildActions; a renamed
    // action would no longer select its tool. Null and unlisted actions give -1, which
    // toolSelected ignores.
    static const std::pair<const char*, int> table[] = {
        {"pointerAction", 0},       {"eraserAction", 1},         {"blurAction", 2},
        {"rotateAction", 3},        {"panAction", 4},            {"zoomAction", 5},
        {"dropperAction", 6},       {"paintAction", 7},          {"rectSelectAction", 8},
        {"circleSelectAction", 9},  {"freehandSelectAction", 10}, {"fillAction", 11},
        {"magicWandAction", 12},    {"magicWandUprAction", 15},  {"magicWandLwrAction", 16},
        {"centeringAction", 17},    {"levelingAction", 18},      {"carveToolAction", 19},
        {"magicPaintAction", 20},
    };
    for (const auto& [name, tool] : table)
        if (a && a->objectName() == QLatin1String(name))
            return tool;
    return -1;
}

} // namespace

void PatternEditor::toolSelected(QAction* action)
{
    if (!m_ready)
        return;
    const int tool = toolOf(action);
    if (tool < 0 || tool == m_tool)
        return;
    // The order matters: the save files the boxes under the old m_tool, the load fills them from
    // the new one. Going from paint to eraser writes m_settings[7], then shows m_settings[1]; with
    // m_tool changed first, paint's values would overwrite the eraser's. The signal comes last,
    // when boxes and toolbars already match the new tool.
    saveToolSettings();
    m_tool = tool;
    loadToolSettings();
    updateNavigation();
    updateToolbars();
    emit toolChanged(tool);
}

void PatternEditor::saveToolSettings()
{
    ToolSettings& s = m_settings[size_t(m_tool)];
    s.contiguous = contiguousBox->isChecked();
    s.tolerance = toleranceDblBox->value();
    s.toolHeight = heightDblBox->value();
    s.pressure = toolPressureBox->value();
    // With a tool that has no brush, brushSizeBox still shows the size of an earlier tool, so it
    // must not be stored here.
    if (isBrushTool(m_tool))
        s.sizes[s.sizeSlot] = brushSizeBox->value();
}

void PatternEditor::loadToolSettings()
{
    const ToolSettings& s = m_settings[size_t(m_tool)];
    contiguousBox->setChecked(s.contiguous);
    toleranceDblBox->setValue(s.tolerance);
    heightDblBox->setValue(s.toolHeight);
    toolPressureBox->setValue(s.pressure);
    if (isBrushTool(m_tool)) {
        brushSizeBox->setValue(s.sizes[s.sizeSlot]);
        // The three buttons are not in an exclusive group, so each one is set explicitly to leave
        // just the slot in use checked.
        QPushButton* buttons[] = {pbBrushA, pbBrushB, pbBrushC};
        for (int i = 0; i < 3; ++i)
            buttons[i]->setChecked(i == s.sizeSlot);
        m_brushes->setCurrent(s.brush);
    }
}

// Selects a tool from code. An unknown number, LevelTweak or the tool whose action is already
// checked changes nothing.
void PatternEditor::setTool(int tool)
{
    for (QAction* a : toolActionGroup->actions())
        if (toolOf(a) == tool && tool != EditorTool::LevelTweak) {
            if (!a->isChecked()) {
                a->setChecked(true);
                // setChecked does not emit triggered, the signal that toolSelected is connected
                // to, so the switch is made by a direct call.
                toolSelected(a);
            }
            return;
        }
}

void PatternEditor::setToolHeight(int height, bool allTools)
{
    if (allTools)
        setAllToolHeights(height);
    else
        heightDblBox->setValue(height);
}

// Sets the box as well as each record; otherwise the next saveToolSettings would put the old box
// value back for the current tool.
void PatternEditor::setAllToolHeights(int height)
{
    heightDblBox->setValue(height);
    for (ToolSettings& s : m_settings)
        s.toolHeight = height;
}

void PatternEditor::updateToolHeightScalar()
{
    CanvasEdit* c = currentCanvas();
    // A canvas without layers counts like no canvas, and the window's own depth is used.
    const double d = c && !c->layers().empty() ? c->depthScale : m_depth;
    // The value counts in height units, shown in inches with a line step
    // of a hundredth of the depth.
    const double scalar = d / 16384;
    heightDblBox->setScalar(scalar);
    // The depth cancels out: 0.01 * 16384 is 163.84, cut to 163 units whatever the depth. It must
    // not be zero, since it is also in the divisor.
    heightDblBox->setSingleStep(int(d * 0.01 / scalar));
    heightDblBox->setValue(heightDblBox->value());
}

// Unlike the height, the tolerance always scales with m_depth, even when the canvas has a
// depthScale of its own.
void PatternEditor::updateToleranceScalar()
{
    toleranceDblBox->setScalar(m_depth / 16384);
    toleranceDblBox->setValue(toleranceDblBox->value());
}

// ---------------------------------------------------------------------------
// Action states

bool PatternEditor::filterRunning() const
{
    // An immediate effect, the filter dialog open, or its kept run going.
    const CanvasEdit* c = currentCanvas();
    return !m_filterPane.isNull() || (m_filterDlg && m_filterDlg->isVisible()) || (c && c->filterRunning());
}

void PatternEditor::updateToolbars()
{
    // Checking glTextureAction below emits toggled, which calls updateGLOptions. Without this flag
    // that call would write the still outdated perspective state into the view before line by line
    // syncing has read it.
    m_updating = true;
    CanvasEdit* c = currentCanvas();
    const bool T = c != nullptr;
    const bool S = c && c->hasSelection();
    const bool F = filterRunning();
    const int t = m_tool;
    // Whole bars are disabled during a filter, so the states set on single actions below need not
    // consider F. sizeToolbar is not among them.
    for (QToolBar* bar : {standardToolbar, toolsToolbar, brushToolbar, selectionToolbar, filterToolbar,
                          flipRotateToolbar, inputToolbar})
        bar->setEnabled(!F);
    menuBar()->setEnabled(!F);
    m_tabs->enableTabBar(!F);
    for (QAction* a : {fileSaveAsAction, fileCloseAction, fileExportAction, filePrintAction, editSelectAllAction})
        a->setEnabled(T);
    for (QAction* a : {editCutAction, editCopyAction, editSelectNoneAction, editDeleteAction, editCropAction})
        a->setEnabled(S);
    flipRotateMenu->menuAction()->setEnabled(T);
    for (QAction* a : {flipHorizAction, flipVertAction, rotate90RightAction, rotate90LeftAction, rotate180Action,
                       editSettingsAction, raiseLowerAction, invertAction, roundEdgesAction, trimEdgesAction,
                       smoothAction, blurFilterAction, denoiseAction, quantizeAction})
        a->setEnabled(T);
    for (QAction* a : {rotateAction, panAction, zoomAction, paintAction, magicPaintAction, carveToolAction,
                       eraserAction, blurAction, fillAction, dropperAction, centeringAction, levelingAction,
                       rectSelectAction, circleSelectAction, freehandSelectAction, magicWandAction,
                       magicWandUprAction, magicWandLwrAction})
        a->setEnabled(T);
    penActionGroup->setEnabled(t == 1 || t == 7 || t == 20);
    paintBrushAction->setEnabled(t == 1 || t == 7 || t == 20);
    carveBrushAction->setEnabled(t == 19);
    for (QAction* a : {singleSelectAction, addSelectAction, minusSelectAction})
        a->setEnabled(isSelectionTool(t));
    lightingMenu->menuAction()->setEnabled(T);
    for (QAction* a : glLightingActionGroup->actions())
        a->setEnabled(T);
    for (QAction* a : {glTextureAction, glPerspectiveAction, frontFaceAction, isoFrontAction, objectListAction})
        a->setEnabled(T);
    // The casts give the list one element type, which the braced loop needs.
    for (QWidget* w : {(QWidget*)toleranceDblLbl, (QWidget*)toleranceDblBox, (QWidget*)contiguousLbl,
                       (QWidget*)contiguousBox, (QWidget*)foregroundLbl, (QWidget*)foregroundBox})
        w->setEnabled(isWandTool(t));
    heightDblLbl->setEnabled(isHeightTool(t));
    heightDblBox->setEnabled(isHeightTool(t));
    toolPressureLabel->setEnabled(t == 2 || t == 19);
    toolPressureBox->setEnabled(t == 2 || t == 19);
    for (QWidget* w : {(QWidget*)brushSizeBox, (QWidget*)pbBrushA, (QWidget*)pbBrushB, (QWidget*)pbBrushC})
        w->setEnabled(isBrushTool(t));
    if (T) {
        PatternWin* view = currentPane()->preview();
        glTextureAction->setChecked(view->textureEnabled());
        glPerspectiveAction->setChecked(!view->isOrtho());
        QAction* const byPosition[] = {topLeftAction,    topCenterAction, topRightAction, centerRightAction,
                                       centerLeftAction, botLeftAction,   botCenterAction, botRightAction};
        const int p = GLWin::_lightPos;
        // A light position outside 1 to 7 falls back to top left. The array order must match the
        // one in updateGLOptions, which stores the index.
        byPosition[p >= 1 && p <= 7 ? p : 0]->setChecked(true);
    }
    updateUndo();
    updatePaste();
    m_updating = false;
}

void PatternEditor::updateUndo()
{
    CanvasEdit* c = currentCanvas();
    fileSaveAction->setEnabled(c && c->undoStack().isModified());
    editUndoAction->setEnabled(c && c->undoStack().canUndo());
    editRedoAction->setEnabled(c && c->undoStack().canRedo());
}

void PatternEditor::updatePaste()
{
    // Pasting a picture into the relief is not offered.
    editPasteAction->setEnabled(false);
}


// ---------------------------------------------------------------------------
// The current tab's 3D preview

void PatternEditor::updateNavigation()
{
    if (EditPane* p = currentPane())
        p->preview()->navigationMode = m_tool == EditorTool::Pan ? 1 : m_tool == EditorTool::Zoom ? 2 : 0;
}

// Runs the other way from updateToolbars: the checked actions are written to the current preview.
// The light position is static, so it is not kept per view, but only this view is redrawn here.
void PatternEditor::updateGLOptions()
{
    EditPane* pane = currentPane();
    if (m_updating || !pane)
        return;
    PatternWin* view = pane->preview();
    view->enableTexture(glTextureAction->isChecked());
    view->enableOrtho(!glPerspectiveAction->isChecked());
    // Positions in the order of the lighting pull-down.
    QAction* const order[] = {topLeftAction,    topCenterAction, topRightAction,  centerRightAction,
                              centerLeftAction, botLeftAction,   botCenterAction, botRightAction};
    for (int i = 0; i < 8; ++i)
        if (order[i]->isChecked()) {
            GLWin::_lightPos = i;
            lightingMenu->menuAction()->setIcon(order[i]->icon());
            break;
        }
    view->updateGL();
}

// Does nothing without a current pane, and neither does isoFront.
void PatternEditor::frontFace()
{
    if (EditPane* p = currentPane())
        p->preview()->setFace(0);
}

void PatternEditor::isoFront()
{
    if (EditPane* p = currentPane())
        p->preview()->setFace(6);
}
