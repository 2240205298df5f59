// The texts of the pattern editor's actions: text, menu text, tool tip and
// shortcut of each.
#include "patterneditor/ui/editor/VPatternEditor.h"

#include <QAction>
#include <QActionGroup>

namespace {

// Labels one action from up to four strings, each used in its own place: the first as the icon
// text that tool buttons show, the second as the menu text. An empty menu text falls back to the
// first string, while an empty tool tip or shortcut leaves that property of the action untouched.
// actionTexts below runs the window's actions through here one after another, so these defaults
// decide what an entry with fewer strings ends up with.
void texts(QAction* a, const QString& text, const QString& menuText = {}, const QString& toolTip = {},
           const QString& shortcut = {})
{
    // Set explicitly because Qt would otherwise derive the icon text from the menu text, and a
    // button would read "Rotate 90 CW" instead of "Rotate".
    a->setIconText(text);
    a->setText(menuText.isEmpty() ? text : menuText);
    // With no tip set, Qt shows the action's text without its mnemonic mark and trailing dots, so
    // short entries still get a readable tip.
    if (!toolTip.isEmpty())
        a->setToolTip(toolTip);
    // Setting an empty sequence would clear a shortcut the action already has. The string is read
    // as native text, so a translation must use key names that Qt knows in that language.
    if (!shortcut.isEmpty())
        a->setShortcut(QKeySequence(shortcut));
}

} // namespace

// Dereferences every action it names without a check, so all of them must exist before the call.
// tr() looks its strings up at the time of the call, so only a new call picks up another language.
void VPatternEditor::actionTexts()
{
    // QActionGroup has no What's This setter; the text is kept as a property on the group, to be
    // read back by that name, and is not handed to the group's actions.
    fileImportActionGroup->setProperty("whatsThis",
                                       tr("Imports non-Tessellan file types. For example .stl (stereolithography) "
                                          "files, and image files (.jpg, .gif, .png, etc.)."));
    // For example, the button reads "New", the menu shows "New..." with N as its mnemonic, the tip
    // is "New Pattern" and Ctrl+N triggers it.
    texts(fileNewAction, tr("New"), tr("&New..."), tr("New Pattern"), tr("Ctrl+N"));
    texts(fileOpenAction, tr("Open"), tr("&Open..."), tr("Open Pattern"), tr("Ctrl+O"));
    texts(fileSaveAction, tr("&Save"), tr("&Save"), tr("Save Pattern"), tr("Ctrl+S"));
    texts(fileSaveAsAction, tr("Save As"), tr("Save &As..."), tr("Save Pattern As..."));
    texts(fileCloseAction, tr("Close"), tr("Close"), tr("Close Pattern"), tr("Ctrl+K"));
    texts(fileDownloadAction, tr("Scan"), tr("Download Scan..."), tr("Download Scanned Pattern"));
    texts(fileExportAction, tr("Library"), tr("Save Pattern to Library..."), tr("Save Pattern to Library"));
    texts(filePrintAction, tr("Print"), tr("&Print..."), tr("Print Pattern"), tr("Ctrl+P"));
    texts(fileExitAction, tr("Exit"), tr("E&xit"), tr("Exit Editor"));
    texts(fileExportToImageAction, tr("Export To Image"));
    // Only one string: the menu shows it as it is, and the tip Qt derives from it drops the dots,
    // giving "Export To STL".
    texts(fileExportToSTLAction, tr("Export To STL..."));
    texts(importImageFileAction, tr("Import Image File"), tr("Import Image File..."),
          tr("Imports an image file (.jpg, .gif, .png, etc.)"));
    // The helper sets no What's This text, so it is added here with the same wording as the tool
    // tip.
    importImageFileAction->setWhatsThis(tr("Imports an image file (.jpg, .gif, .png, etc.)"));
    texts(editUndoAction, tr("Undo"), tr("&Undo"), tr("Undo"), tr("Ctrl+Z"));
    texts(editRedoAction, tr("Redo"), tr("&Redo"), tr("Redo"), tr("Ctrl+Y"));
    texts(editCutAction, tr("Cut"), tr("&Cut"), tr("Cut"), tr("Ctrl+X"));
    // The mnemonic is on the o because Cut already uses the C.
    texts(editCopyAction, tr("Copy"), tr("C&opy"), tr("Copy"), tr("Ctrl+C"));
    texts(editPasteAction, tr("Paste"), tr("&Paste"), tr("Paste"), tr("Ctrl+V"));
    texts(editSelectAllAction, tr("Select All"), tr("Select All"), tr("Select All"), tr("Ctrl+A"));
    texts(editSelectNoneAction, tr("Select None"), tr("Select None"), tr("Select None"), tr("Ctrl+D"));
    texts(editDeleteAction, tr("Delete"), tr("Delete"), tr("Delete"), tr("Del"));
    // The last entry with a shortcut. The sequences given here are all different, and a new one
    // must be too: Qt triggers neither of two enabled actions sharing a sequence in the same
    // context.
    texts(editCropAction, tr("Crop"), tr("Crop"), tr("Crop"), tr("Ctrl+G"));
    texts(editSettingsAction, tr("Settings"), tr("Pattern Settings..."), tr("Pattern Settings"));
    texts(flipHorizAction, tr("HFlip"), tr("Flip Horizontally"), tr("Flip Horizontally"));
    texts(flipVertAction, tr("VFlip"), tr("Flip Vertically"), tr("Flip Vertically"));
    // Several actions share the icon text "Rotate", so only the menu text and tip tell them apart.
    texts(rotate90RightAction, tr("Rotate"), tr("Rotate 90 CW"), tr("Rotate 90 CW"));
    texts(rotate90LeftAction, tr("Rotate"), tr("Rotate 90 CCW"), tr("Rotate 90 CCW"));
    texts(rotate180Action, tr("Rotate"), tr("Rotate 180"), tr("Rotate 180"));
    texts(helpContentsAction, tr("Contents"), tr("&Help Contents..."), tr("View Help Contents"));
    texts(helpIndexAction, tr("Index"), tr("&Index..."), tr("View Help Index"));
    texts(helpAboutAction, tr("About"), tr("&About..."), tr("About The Vedaravi"));
    texts(raiseLowerAction, tr("Raise/Lower"), tr("Raise/Lower..."), tr("Raise/Lower Levels"));
    texts(invertAction, tr("Invert"), tr("Invert"), tr("Invert"));
    texts(roundEdgesAction, tr("Round Edges"), tr("Round Edges"), tr("Round Edges"));
    texts(trimEdgesAction, tr("Trim Edges"), tr("Trim Edges"));
    texts(patchAction, tr("Patch"), tr("Patch"), tr("Patch Filter"));
    texts(smoothAction, tr("Smooth"), tr("Smooth..."), tr("Smooth Filter"));
    texts(blurFilterAction, tr("Blur"), tr("Blur..."), tr("Blur Filter"));
    texts(denoiseAction, tr("De-Noise"), tr("De-Noise..."), tr("De-Noise Filter"));
    texts(quantizeAction, tr("Quantize"), tr("Quantize..."), tr("Quantize Filter"));
    texts(pointerAction, tr("Pointer"), tr("Pointer Tool"), tr("Pointer Tool"));
    // The mouse combination in brackets is only wording; changing it here changes no mouse
    // handling.
    texts(rotateAction, tr("Rotate"), tr("Rotate Tool (Ctrl+RightClick)"), tr("Rotate Tool (Ctrl+RightClick)"));
    texts(panAction, tr("Pan"), tr("Pan Tool (Shift+RightClick)"), tr("Pan Tool (Shift+RightClick)"));
    texts(zoomAction, tr("Magnify"), tr("Magnify Tool (Shift+LeftClick)"), tr("Magnify Tool (Shift+LeftClick)"));
    texts(paintAction, tr("Paint"), tr("Paint Tool"), tr("Paint Tool"));
    texts(eraserAction, tr("Eraser"), tr("Eraser Tool"), tr("Eraser Tool"));
    texts(blurAction, tr("Blur"), tr("Blur Tool"), tr("Blur Tool"));
    texts(fillAction, tr("Fill"), tr("Fill Tool"), tr("Fill Tool"));
    texts(dropperAction, tr("Dropper"), tr("Dropper Tool"), tr("Dropper Tool"));
    texts(centeringAction, tr("Tweak"), tr("Rotate Tweak Tool"), tr("Rotate Tweak Tool"));
    texts(levelingAction, tr("Level Tweak Tool"), tr("Level Tweak Tool"), tr("Level Tweak Tool"));
    texts(rectSelectAction, tr("Rectangle Selection"), tr("Rectangle Selection"), tr("Rectangle Selection"));
    texts(circleSelectAction, tr("Circle Selection"), tr("Circle Selection"), tr("Circle Selection"));
    texts(freehandSelectAction, tr("Freehand Selection"), tr("Freehand Selection"), tr("Freehand Selection"));
    // The empty braces skip the menu text, which then falls back to the first string, so that a
    // tool tip can still follow by position.
    texts(colorizationAction, tr("2D Colorization"), {}, tr("2D Colorization"));
    texts(carveToolAction, tr("Carve"), tr("Carve Tool"), tr("Carving Tool"));
    // The status tip, shown in the status bar, is outside what the helper sets.
    carveToolAction->setStatusTip(tr("Carve"));
    texts(magicPaintAction, tr("Magic Paint Brush"), {}, tr("Magic Paint Brush"));
    texts(magicWandContAction, tr("Magic Wand - Contiguous"));
    texts(magicWandAreaAction, tr("Magic Wand - Area"));
    texts(magicWandUprAction, tr("Magic Wand - Upper"));
    texts(magicWandLwrAction, tr("Magic Wand - Lower"), {}, tr("Highight all points (Selected and Lower)"));
    magicWandLwrAction->setStatusTip(tr("Magic Wand - Lower"));
    texts(magicWandAction, tr("Magic Wand"));
    texts(singleSelectAction, tr("Single Selection"), tr("Single Selection"), tr("Single Selection"));
    texts(addSelectAction, tr("Add Selection"), tr("Add Selection"), tr("Add Selection"));
    texts(minusSelectAction, tr("Minus Selection"), tr("Minus Selection"), tr("Minus Selection"));
    texts(viewLightingAction, tr("Lighting"), tr("Lighting"), tr("Edit Lighting Settings"));
    texts(topLeftAction, tr("TopLeft"), tr("Lighting: Top Left"), tr("Lighting: Top Left"));
    texts(topCenterAction, tr("TopCenter"), tr("Lighting: Top Center "), tr("Lighting: Top Center "));
    texts(topRightAction, tr("TopRight"), tr("Lighting: Top Right"), tr("Lighting: Top Right"));
    texts(centerLeftAction, tr("CenterLeft"), tr("Lighting: Center Left"), tr("Lighting: Center Left"));
    texts(centerRightAction, tr("CenterRight"), tr("Lighting: Center Right"), tr("Lighting: Center Right"));
    texts(botRightAction, tr("BottomRight"), tr("Lighting: Bottom Right"), tr("Lighting: Bottom Right"));
    texts(botCenterAction, tr("BottomCenter"), tr("Lighting: Bottom Center"), tr("Lighting: Bottom Center"));
    texts(botLeftAction, tr("BottomLeft"), tr("Lighting: Bottom Left"), tr("Lighting: Bottom Left"));
    // The tip is spelled without the mnemonic mark, since Qt strips it only from tips it derives
    // itself.
    texts(glTextureAction, tr("Texture"), tr("Toggle Te&xture"), tr("Toggle Texture"));
    texts(glPerspectiveAction, tr("Persp"), tr("Toggle &Perspective View"), tr("Toggle Perspective View"));
    texts(highlightAction, tr("Highlight Edit Area"), tr("Highlight Edit Area"));
    texts(frontFaceAction, tr("Front"), tr("Front View"), tr("Front View"));
    texts(isoFrontAction, tr("Iso"), tr("Isometric View"), tr("Isometric View"));
    texts(objectListAction, tr("Object List"), tr("Object &List..."));
    // A doubled ampersand shows as one literal "&" in the menu; a single one would be taken as a
    // mnemonic mark.
    texts(layoutFlipRotateAction, tr("Flip Rotate"), tr("Flip && Rotate"), tr("Flip And Rotate"));
    texts(new_itemAction, tr("new item"), tr("new item"));
    texts(fileImportAction, tr("Import"), tr("Import"));
    texts(editCanvasSizeAction, tr("Canvas Size"), tr("Canvas Size"));
}
