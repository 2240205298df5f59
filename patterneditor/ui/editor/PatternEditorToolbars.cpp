// The default contents of the editor's toolbars. The paint and wand
// pull-downs stand as their actions side by side.
#include "patterneditor/ui/editor/PatternEditor.h"

#include <QAction>
#include <QToolBar>

QList<QAction*> PatternEditor::getToolBarDefaults(QToolBar* bar) const
{
    if (bar == standardToolbar)
        return {fileNewAction,  fileOpenAction,  fileSaveAction,   nullptr,         editUndoAction,
                editRedoAction, nullptr,         editCutAction,    editCopyAction,  editPasteAction,
                editDeleteAction, nullptr,       glTextureAction,  frontFaceAction};
    if (bar == toolsToolbar)
        return {pointerAction,    rotateAction, panAction,  zoomAction,    carveToolAction, paintAction,
                magicPaintAction, eraserAction, blurAction, fillAction,    dropperAction,   centeringAction};
    if (bar == selectionToolbar)
        return {rectSelectAction, circleSelectAction, freehandSelectAction, magicWandAction, nullptr,
                singleSelectAction, addSelectAction, minusSelectAction, magicWandUprAction, magicWandLwrAction};
    if (bar == filterToolbar)
        return {invertAction,  roundEdgesAction, trimEdgesAction, nullptr,       raiseLowerAction,
                smoothAction,  blurFilterAction, denoiseAction,   quantizeAction};
    if (bar == flipRotateToolbar)
        return {flipHorizAction, flipVertAction, nullptr, rotate90RightAction, rotate90LeftAction, rotate180Action};
    return {};
}

bool PatternEditor::defaultToolbar(QToolBar* bar)
{
    const QList<QAction*> actions = getToolBarDefaults(bar);
    // A toolbar without defaults holds widgets that clearing would delete.
    if (actions.isEmpty())
        return false;
    bar->clear();
    for (QAction* a : actions) {
        if (a)
            bar->addAction(a);
        else
            bar->addSeparator();
    }
    return true;
}
