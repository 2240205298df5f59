// What the pattern library's import asks of the main window: the
// image-to-relief dialog for an imported picture. The hook finds the window
// when called, so it never outlives it.
#include "library/ui/transfer/LibraryTransfer.h"
#include "patterneditor/ui/imports/AImportDialog.h"
#include "relief/pattern/Pattern.h"
#include "shell/mainwindow/MainForm.h"

void MainForm::installLibraryTransferHooks()
{
    library::TransferHooks::convertImage() = [](QWidget* parent, const QImage& image) -> std::unique_ptr<Pattern> {
        auto* window = dynamic_cast<MainForm*>(ShellWindow::instance());
        AImportDialog wizard(parent ? parent : window, "Import", true);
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
