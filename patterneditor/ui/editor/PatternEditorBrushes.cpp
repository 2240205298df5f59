// The brush toolbar's chooser and size slots (each tool keeps its own brush
// and three sizes, one of which, A, B or C, is in use), and the tool fields'
// select-all on focus.
#include "patterneditor/ui/editor/BrushChooser.h"
#include "patterneditor/ui/editor/PatternEditor.h"
#include "widgets/ComboAction.h"

#include <QActionGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

void PatternEditor::buildBrushChooser()
{
    m_brushes = new BrushChooser(this, paintBrushAction, carveBrushAction, brushToolbar);
    for (QActionGroup* g : {paintBrushAction, carveBrushAction})
        connect(g, &QActionGroup::triggered, this, &PatternEditor::penSelected);
    connect(m_brushes->combo(), &ComboAction::activated, this, &PatternEditor::penSelected);
    QPushButton* buttons[] = {pbBrushA, pbBrushB, pbBrushC};
    for (int slot = 0; slot < 3; ++slot)
        connect(buttons[slot], &QPushButton::clicked, this, [this, slot] { brushSizeSlot(slot); });
    // The form's placeholder gives way to the first size of the brushes.
    brushSizeBox->setValue(12);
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

// A tool field selects all its text when it gains the focus; the click that
// gave the focus must not then put the cursor in and clear the selection, so
// the field's mouse events are swallowed until anything else happens to it.
bool PatternEditor::filterMouse(QObject* obj, QEvent* e)
{
    const QEvent::Type t = e->type();
    const bool focus = t == QEvent::FocusIn || t == QEvent::FocusOut;
    if (m_filterMouse && obj == m_filterMouse) {
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseMove)
            return true;
        if (!focus)
            m_filterMouse = nullptr;
    }
    if (!focus)
        return false;
    m_filterMouse = nullptr;
    if (t == QEvent::FocusIn)
        for (QAbstractSpinBox* box : {(QAbstractSpinBox*)toleranceDblBox, (QAbstractSpinBox*)heightDblBox,
                                      (QAbstractSpinBox*)toolPressureBox}) {
            QLineEdit* edit = box->findChild<QLineEdit*>();
            if (obj == box || obj == edit) {
                box->selectAll();
                m_filterMouse = edit;
            }
        }
    return false;
}
