// The pattern editor's whole-pattern commands: filters and transforms on
// the current tab's canvas, the STL export, the save to the library, and
// the commands whose dialogs are separate classes.
#include "foundation/messages/QelMessageBox.h"
#include "foundation/runtime/AppHooks.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "foundation/ui/ProgressWindow.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "patterneditor/ui/editor/PatternEditor.h"
#include "stl/simplify/StlUtil.h"
#include "stl/ui/StlExportDialog.h"
#include "stl/ui/wizard/StlImportWizard.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

namespace {

// Effects that run at once, without a parameter to choose.
bool immediate(int effect)
{
    return effect == Filter::Rotate || effect == Filter::FlipHorizontally || effect == Filter::FlipVertically ||
           effect == Filter::RoundEdges || effect == Filter::Patch || effect == Filter::Invert;
}

// The mesh builder's progress in a modal progress window, shown while the
// mesh is made (no question is asked meanwhile).
class MeshProgress : public ProgressReporter
{
public:
    explicit MeshProgress(QWidget* parent) : m_dialog(QObject::tr("Generating STL File"), QObject::tr("Cancel"), 0, 100, parent)
    {
        m_dialog.setObjectName(QStringLiteral("Stl Export"));
        m_dialog.setWindowTitle(QStringLiteral("Tessellan"));
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setValue(0);
        m_dialog.show();
    }
    void setTotal(int total) override { m_dialog.setMaximum(total); }
    void setCount(int count) override
    {
        m_dialog.setValue(count);
        QApplication::processEvents();
    }
    int getTotal() const override { return m_dialog.maximum(); }
    int getCount() const override { return m_dialog.value(); }
    bool wasCancelled() const override { return m_dialog.wasCanceled(); }

private:
    ProgressWindow m_dialog;
};

} // namespace

void PatternEditor::launchFilter(int effect, int value)
{
    if (m_filterPane)
        m_filterPane->canvas()->endFilter(false);
    m_filterPane = nullptr;
    m_currentFilter = 0;
    if (effect == Filter::NoFilter || !immediate(effect)) {
        updateToolbars();
        if (effect != Filter::NoFilter && currentPane())
            openFilterDialog(effect);
        return;
    }
    EditPane* pane = currentPane();
    if (!pane || !pane->canvas()->beginFilter(effect))
        return;
    m_filterPane = pane;
    CanvasEdit* c = pane->canvas();
    connect(c, &CanvasEdit::filterNotify, this, &PatternEditor::acceptFilter, Qt::SingleShotConnection);
    QString why;
    if (!c->applyFilter(effect, float(value), false, &why)) {
        // Not begun (a turn past the canvas's bounds, memory that ran
        // out): nothing changed, and the box says why.
        disconnect(c, &CanvasEdit::filterNotify, this, &PatternEditor::acceptFilter);
        c->endFilter(false);
        m_filterPane = nullptr;
        updateToolbars();
        if (!why.isEmpty())
            tellCanvasRefusal(why);
        return;
    }
    updateToolbars();
}

void PatternEditor::acceptFilter()
{
    if (m_filterPane) {
        m_filterPane->canvas()->endFilter(true);
        m_filterPane = nullptr;
    }
    updateToolbars();
}

void PatternEditor::keyPressEvent(QKeyEvent* e)
{
    // Escape stops a running filter and puts the samples back.
    if (e->key() == Qt::Key_Escape && m_filterPane) {
        launchFilter(Filter::NoFilter, 0);
        setProgress(100, 100);
        return;
    }
    VPatternEditor::keyPressEvent(e);
}

void PatternEditor::fileExportToSTL()
{
    CanvasEdit* c = currentCanvas();
    if (!c)
        return;
    const Pattern pattern = c->getPattern(true);
    const int w = pattern.data ? pattern.data->w : 0, h = pattern.data ? pattern.data->h : 0;
    StlExportDialog dialog(StlExportDialog::initialTrianglesFor(w, h), 1, 0.005, this, "stlExportDialog", true);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    stl::StlShape mesh;
    bool cancelled;
    {
        MeshProgress progress(this);
        stl::StlUtil util;
        mesh = util.fromPattern(Pattern(pattern, true), &progress, dialog.maxError(), dialog.targetTriangles());
        cancelled = progress.wasCancelled();
    }
    if (cancelled)
        return;
    // The mesh is kept as a binary STL file under a name the user gives,
    // then offered to the STL wizard for the library.
    QString name = chooseFileToSave(this, tr("Export To STL"), QDir(QelSettings(QStringLiteral("Pattern Editor"))
                                                                           .getLastDir(QelSettings::FileType(0)))
                                                                      .filePath(c->name),
                                    QStringLiteral("STL (*.stl)"), false);
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".stl");
    if (!askReplace(name))
        return;
    QString why;
    if (!mesh.saveBinary(name, nullptr, &why)) {
        QelMessageBox::critical(this, tr("Save Error"), name + QStringLiteral(": ") + why);
        return;
    }
    stl::StlImportWizard wizard(stl::StlImportWizard::StlMode, this);
    wizard.setObjectName(QStringLiteral("stlImportWizard"));
    if (wizard.launch(mesh) == QDialog::Accepted && shell().rescanLibrary)
        shell().rescanLibrary(QStringLiteral("Pattern"));
}

void PatternEditor::fileExport()
{
    EditPane* pane = currentPane();
    if (!pane)
        return;
    auto* pattern = new Pattern(pane->canvas()->getPattern(true), true);
    // The library opens its patterns in this editor: one the editor would
    // refuse, or one of no relief, is not saved there.
    if (const QString refusal = CanvasEdit::savedPatternRefusal(*pattern); !refusal.isEmpty()) {
        QelMessageBox::critical(this, tr("Save Error"), refusal);
        delete pattern;
        return;
    }
    if (!checkPatternSettings(pane)) {
        delete pattern;
        return;
    }
    SaveItemDialog dialog(nullptr, "saveItemDialog", true);
    if (!dialog.isUsable()) {
        QelMessageBox::warning(this, tr("Save Error"), dialog.openError());
        delete pattern;
        return;
    }
    dialog.setName(pane->canvas()->name);
    if (runDialog(dialog) != QDialog::Accepted) {
        delete pattern;
        return;
    }
    if (pattern->data)
        pattern->data->fix(false, 0);
    // A busy, read-only or full collection says why.
    if (dialog.tellIfNotSaved(dialog.save(pattern), this) && shell().rescanLibrary)
        shell().rescanLibrary(QStringLiteral("Pattern"));
}
