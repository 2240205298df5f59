// The editor's toolbars: their pull-downs, their default contents and the
// customisation dialog over them.
#include "patterneditor/ui/editor/PatternEditor.h"
#include "widgets/ComboAction.h"

#include <QAction>
#include <QToolBar>

// Builds pull-down actions from a table, then fills toolbars from fixed lists of actions. The
// default lists hold the paint and wand pull-downs themselves, so this must run before
// getToolBarDefaults is asked for them. An empty list means a bar has no defaults, and
// defaultToolbar then leaves it untouched.
void PatternEditor::buildCombos()
{
    struct Entry
    {
        // Address of the window's member, so the loop can store the new pull-down there.
        ComboAction** combo;
        const char* name;
        const char* text;
        bool toggle;
        QList<QAction*> items;
    };
    const Entry entries[] = {
        {&m_lightingCombo, "lightingCombo", "Lighting Pulldown Group", false,
         {topLeftAction, topCenterAction, topRightAction, centerRightAction, centerLeftAction, botLeftAction,
          botCenterAction, botRightAction}},
        {&m_paintCombo, "paintCombo", "Paint tools", true, {paintAction, magicPaintAction}},
        {&m_wandCombo, "wandCombo", "Magic Wand Tools", true,
         {magicWandAction, magicWandUprAction, magicWandLwrAction}},
    };
    for (const Entry& e : entries) {
        auto* c = new ComboAction(this, e.name, e.toggle);
        c->setText(tr(e.text));
        c->groupName = tr(e.text);
        for (QAction* item : e.items)
            c->insert(item);
        // The overload must be named because QAction has an activate of its own that takes an
        // event type.
        connect(c, &ComboAction::selected, c, qOverload<QAction*>(&ComboAction::activate));
        *e.combo = c;
    }
    // Connected after the loop, which sets the members. Qt calls slots in connection order, so the
    // pull-down has activated the chosen item before updateGLOptions runs.
    connect(m_lightingCombo, &ComboAction::selected, this, &PatternEditor::updateGLOptions);
    connect(m_paintCombo, &ComboAction::activated, this, &PatternEditor::toolSelected);
    connect(m_wandCombo, &ComboAction::activated, this, &PatternEditor::toolSelected);
}

void PatternEditor::customize()
{
    // The brush, input and size toolbars hold fields, not actions to arrange.
    CustomizeDialog dialog(this, "customizeDialog", true);
    for (QToolBar* bar : findChildren<QToolBar*>())
        if (bar != brushToolbar && bar != inputToolbar && bar != sizeToolbar)
            dialog.addToolbar(bar);
    // Bars are added first, since this returns only with the dialog's result.
    runDialog(dialog);
}

QList<QAction*> PatternEditor::getToolBarDefaults(QToolBar* bar) const
{
    // A null entry stands for a separator: this list gives eleven actions in four groups, split by
    // three separators.
    if (bar == standardToolbar)
        return {fileNewAction,  fileOpenAction,  fileSaveAction,   nullptr,         editUndoAction,
                editRedoAction, nullptr,         editCutAction,    editCopyAction,  editPasteAction,
                editDeleteAction, nullptr,       glTextureAction,  frontFaceAction};
    if (bar == toolsToolbar)
        return {pointerAction, rotateAction, panAction,  zoomAction,    carveToolAction, m_paintCombo,
                eraserAction,  blurAction,   fillAction, dropperAction, centeringAction};
    // The plain magic wand appears twice, as its own button and as an item inside m_wandCombo.
    if (bar == selectionToolbar)
        return {rectSelectAction, circleSelectAction, freehandSelectAction, magicWandAction, nullptr,
                singleSelectAction, addSelectAction, minusSelectAction, m_wandCombo};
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
    // Emptied only once defaults are known to exist; without this, separators from the earlier
    // layout would stay among the new ones.
    bar->clear();
    for (QAction* a : actions) {
        if (a)
            ComboAction::addToToolBar(bar, a);
        else
            bar->addSeparator();
    }
    return true;
}
