/*
 * Lists a pattern's diagnostics in a two-column table. showFor() renders the canvas and hands the
 * result to setPattern(), which fills one row per name and value.
 */
#include "patterneditor/ui/dialogs/PatternDiagnosticsDialog.h"

#include "patterneditor/canvas/CanvasEdit.h"
#include "patterneditor/settings/PatternDiagnostics.h"

#include <QTableWidget>

PatternDiagnosticsDialog::PatternDiagnosticsDialog(QWidget* parent, const char* name, bool modal)
    : VPatternDiagnosticsDialog(parent, name, modal)
{
}

void PatternDiagnosticsDialog::setPattern(const Pattern& pattern)
{
    const DiagnosticRows rows = patternDiagnostics(pattern);
    // The rows must exist first, because setItem() has no effect on a cell outside the table.
    patTable->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        patTable->setItem(r, 0, new QTableWidgetItem(rows[r].first));
        patTable->setItem(r, 1, new QTableWidgetItem(rows[r].second));
    }
    patTable->resizeColumnsToContents();
}

PatternDiagnosticsDialog* PatternDiagnosticsDialog::showFor(CanvasEdit* canvas, QWidget* parent)
{
    // Callers must expect null when there is no canvas.
    if (!canvas)
        return nullptr;
    auto* dialog = new PatternDiagnosticsDialog(parent, "patternDiagnosticsDialog", false);
    dialog->setPattern(canvas->render(false));
    dialog->show();
    return dialog;
}
