// The brush toolbar's chooser and size slots: each tool keeps its own brush
// and three sizes, one of which (A, B or C) is in use.
#include "patterneditor/ui/editor/BrushChooser.h"
#include "patterneditor/ui/editor/PatternEditor.h"

#include <QActionGroup>
#include <QPushButton>
#include <QSpinBox>

void PatternEditor::buildBrushChooser()
{
    m_brushes = new BrushChooser(this, paintBrushAction, carveBrushAction, brushToolbar);
    for (QActionGroup* g : {paintBrushAction, carveBrushAction})
        connect(g, &QActionGroup::triggered, this, &PatternEditor::penSelected);
    QPushButton* buttons[] = {pbBrushA, pbBrushB, pbBrushC};
    for (int slot = 0; slot < 3; ++slot)
        connect(buttons[slot], &QPushButton::clicked, this, [this, slot] { brushSizeSlot(slot); });
}

void PatternEditor::penSelected(QAction* action)
{
    const int brush = m_brushes->brushOf(action);
    if (brush >= 0)
        m_settings[size_t(m_tool)].brush = brush;
}

void PatternEditor::brushSizeSlot(int slot)
{
    ToolSettings& s = m_settings[size_t(m_tool)];
    s.sizes[s.sizeSlot] = brushSizeBox->value();
    s.sizeSlot = slot;
    loadToolSettings();
}
