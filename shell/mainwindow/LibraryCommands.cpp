// The main window's roads into the pattern library: the pattern dock
// (whose chosen pattern the pattern tool places), saving reliefs through
// the save-item dialog, asking for categories, and the rescans that show
// what was saved.
#include "foundation/runtime/QelMessageBox.h"
#include "library/ui/browser/ColWidget.h"
#include "library/ui/browser/LibraryHost.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "library/ui/dock/PatternTools.h"
#include "library/ui/search/ColSearchDialog.h"
#include "relief/pattern/Pattern.h"
#include "shell/mainwindow/MainForm.h"
#include "views/board/CanvasTools.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>

namespace {

// What the library's widgets ask of the window.
class WindowLibraryHost : public LibraryHost
{
public:
    explicit WindowLibraryHost(MainForm* window) : m_window(window) {}
    bool mainWindowVisible() const override { return m_window->isVisible(); }
    QWidget* mainWindow() const override { return m_window; }
    bool modellerKnown() const override { return !MainForm::patternModellerPath().isEmpty(); }
    void openInPatternEmbossa(const Pattern& pattern) override { m_window->launchPatternEmbossa(pattern); }
    void openInPatternEditor(const Pattern& pattern) override { m_window->openInPatternEditor(pattern, false); }
    void patternDockHidden() override
    {
        // Hidden while the pattern tool is still chosen (not because another
        // tool was): back to the pointer.
        if (m_window->patternToolAction->isChecked())
            m_window->setTool(CanvasTool::Pointer);
    }

private:
    MainForm* m_window;
};


} // namespace

bool MainForm::saveItem(bool, const Pattern& pattern, const QString& name)
{
    SaveItemDialog dialog(nullptr, "saveItemDialog", false);
    if (!dialog.tellIfUnusable(nullptr))
        return false;
    if (!name.isNull())
        dialog.setName(name);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The library takes a detached copy.
    if (!dialog.tellIfNotSaved(dialog.save(new Pattern(pattern, true)), nullptr))
        return false;
    rescanPatternLibrary();
    return true;
}

bool MainForm::offerRawPattern(const Pattern& raw, const QString& name)
{
    SaveItemDialog dialog(this, "saveItemDialog", true);
    if (!dialog.tellIfUnusable(nullptr))
        return false;
    dialog.setName(name);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Heights brought into the library's range first, on a copy of its own.
    auto* kept = new Pattern(raw, true);
    if (kept->data)
        kept->data->fix(false, 0);
    // A busy, read-only or full collection says why.
    if (!dialog.tellIfNotSaved(dialog.save(kept), this))
        return false;
    rescanPatternLibrary();
    return true;
}

QString MainForm::askLibraryCategory(const QString& suggestion)
{
    SaveItemDialog dialog(nullptr, "saveItemDialog", false);
    if (!dialog.tellIfUnusable(nullptr))
        return QString();
    return dialog.addNewCategory(suggestion);
}

bool MainForm::savePatternToLibrary(const Pattern& pattern, const QString& name, const QString& category)
{
    SaveItemDialog dialog(nullptr, "saveItemDialog", false);
    if (!dialog.tellIfUnusable(nullptr))
        return false;
    dialog.setName(name);
    if (!dialog.tellIfNotSaved(dialog.save(new Pattern(pattern, true), category), nullptr))
        return false;
    rescanPatternLibrary();
    return true;
}

void MainForm::initPatternTools()
{
    m_libraryHost = std::make_unique<WindowLibraryHost>(this);
    LibraryHost::install(m_libraryHost.get());
    m_patternTools = new PatternTools(Qt::RightDockWidgetArea, nullptr, "patternTools");
    addDockWidget(Qt::RightDockWidgetArea, m_patternTools);
    // Shown by the pattern tool.
    m_patternTools->hide();
    m_patternTools->rescan();
    // Browsing and searching the library in a window of its own, beside
    // the other library commands of the File menu.
    auto* search = new QAction(tr("Search Collections..."), this);
    search->setObjectName(QStringLiteral("searchCollectionsAction"));
    connect(search, &QAction::triggered, this, [] { ColSearchDialog::launch(); });
    fileMenu->insertAction(vectorizeImageAction, search);
    m_searchCollectionsAction = search;
}

// Follows the pattern tool: shown while it is chosen. (Toggling by the
// dock's state instead would show the dock again when hiding it switches
// to the pointer tool.)
void MainForm::togglePatternWin(bool on)
{
    if (!m_patternTools || on != m_patternTools->isHidden())
        return;
    if (on)
        m_patternTools->show();
    else
        m_patternTools->hide();
}

void MainForm::rescanPatternLibrary()
{
    // Visible browsers at once, the others when next shown.
    ColWidget::rescanAll();
}

bool MainForm::scaleToFitBoard() const
{
    return m_patternTools && m_patternTools->browser()->scaleToFitCheckBox->isChecked();
}

bool MainForm::selectedPattern(Pattern* out) const
{
    if (!m_patternTools)
        return false;
    *out = m_patternTools->selected();
    return out->data != nullptr;
}

void MainForm::clearSelectedPattern()
{
    if (m_patternTools)
        m_patternTools->clearSelected();
}
