#include "shell/mainwindow/LibraryCommands.h"
#include "library/ui/browser/ColWidget.h"
#include "library/ui/browser/LibraryHost.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "library/ui/dock/PatternTools.h"
#include "library/ui/search/ColSearchDialog.h"
#include "library/ui/transfer/LibraryTransfer.h"
#include "patterneditor/ui/imports/AImportDialog.h"
#include "relief/pattern/Pattern.h"
#include "shell/mainwindow/CommandWindow.h"
#include "shell/mainwindow/VMainForm.h"
#include "shell/window/ShellWindow.h"
#include "views/board/CanvasTools.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMenu>

namespace {

// What the library's widgets ask of the window.
class WindowLibraryHost : public LibraryHost
{
public:
    explicit WindowLibraryHost(CommandWindow* window) : m_window(window) {}
    bool mainWindowVisible() const override { return m_window->form().isVisible(); }
    QWidget* mainWindow() const override { return &m_window->form(); }
    bool modellerKnown() const override { return m_window->patternModellerKnown(); }
    void openInPatternEmbossa(const Pattern& pattern) override { m_window->launchPatternEmbossa(pattern); }
    void openInPatternEditor(const Pattern& pattern) override { m_window->openInPatternEditor(pattern, false); }
    void patternDockHidden() override
    {
        // Hidden while the pattern tool is still chosen (not because another
        // tool was): back to the pointer.
        if (m_window->form().patternToolAction->isChecked())
            m_window->setTool(CanvasTool::Pointer);
    }

private:
    CommandWindow* m_window;
};

} // namespace

LibraryCommands::LibraryCommands(CommandWindow& window) : w(window), f(window.form())
{
    m_libraryHost = std::make_unique<WindowLibraryHost>(&w);
    LibraryHost::install(m_libraryHost.get());
    m_patternTools = new PatternTools(Qt::RightDockWidgetArea, nullptr, "patternTools");
    f.addDockWidget(Qt::RightDockWidgetArea, m_patternTools);
    // Shown by the pattern tool.
    m_patternTools->hide();
    m_patternTools->rescan();
    // Browsing and searching the library in a window of its own, beside
    // the other library commands of the File menu.
    auto* search = new QAction(QCoreApplication::translate("MainForm", "Search Collections..."), &f);
    search->setObjectName(QStringLiteral("searchCollectionsAction"));
    QObject::connect(search, &QAction::triggered, &f, [] { ColSearchDialog::launch(); });
    f.fileMenu->insertAction(f.vectorizeImageAction, search);
    m_searchCollectionsAction = search;
}

LibraryCommands::~LibraryCommands()
{
    if (LibraryHost::instance() == m_libraryHost.get())
        LibraryHost::install(nullptr);
}

bool LibraryCommands::saveItem(bool, const Pattern& pattern, const QString& name)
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

bool LibraryCommands::offerRawPattern(const Pattern& raw, const QString& name)
{
    SaveItemDialog dialog(&f, "saveItemDialog", true);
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
    if (!dialog.tellIfNotSaved(dialog.save(kept), &f))
        return false;
    rescanPatternLibrary();
    return true;
}

QString LibraryCommands::askLibraryCategory(const QString& suggestion)
{
    SaveItemDialog dialog(nullptr, "saveItemDialog", false);
    if (!dialog.tellIfUnusable(nullptr))
        return QString();
    return dialog.addNewCategory(suggestion);
}

bool LibraryCommands::savePatternToLibrary(const Pattern& pattern, const QString& name, const QString& category)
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

// Follows the pattern tool: shown while it is chosen. (Toggling by the
// dock's state instead would show the dock again when hiding it switches
// to the pointer tool.)
void LibraryCommands::togglePatternWin(bool on)
{
    if (!m_patternTools || on != m_patternTools->isHidden())
        return;
    if (on)
        m_patternTools->show();
    else
        m_patternTools->hide();
}

void LibraryCommands::rescanPatternLibrary()
{
    // Visible browsers at once, the others when next shown.
    ColWidget::rescanAll();
}

bool LibraryCommands::scaleToFitBoard() const
{
    return m_patternTools && m_patternTools->browser()->scaleToFitCheckBox->isChecked();
}

bool LibraryCommands::selectedPattern(Pattern* out) const
{
    if (!m_patternTools)
        return false;
    *out = m_patternTools->selected();
    return out->data != nullptr;
}

void LibraryCommands::clearSelectedPattern()
{
    if (m_patternTools)
        m_patternTools->clearSelected();
}

// What the pattern library's import asks of the main window: the
// image-to-relief dialog for an imported picture. The hook finds the window
// when called, so it never outlives it.
void LibraryCommands::installTransferHooks()
{
    library::TransferHooks::convertImage() = [](QWidget* parent, const QImage& image) -> std::unique_ptr<Pattern> {
        auto* window = dynamic_cast<CommandWindow*>(ShellWindow::instance());
        QWidget* owner = window ? &window->form() : nullptr;
        AImportDialog wizard(parent ? parent : owner, "Import", true);
        wizard.set2dImage(image);
        const int answer = window ? window->runDialog(wizard) : wizard.exec();
        if (answer != QDialog::Accepted)
            return nullptr;
        const Pattern& relief = wizard.result();
        if (!relief.data || !relief.data->hasSamples())
            return nullptr;
        return std::make_unique<Pattern>(relief, true);
    };
}
