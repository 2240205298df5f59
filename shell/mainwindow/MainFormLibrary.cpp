// The main window's roads into the pattern library: saving reliefs through
// the save-item dialog and asking for categories.
#include "foundation/runtime/QelMessageBox.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "relief/pattern/Pattern.h"
#include "shell/mainwindow/MainForm.h"

namespace {

// The favourites collection could not be opened: said once, by name.
bool usable(SaveItemDialog& dialog)
{
    if (dialog.isUsable())
        return true;
    QelMessageBox::warning(nullptr, QObject::tr("Save Error"), dialog.openError());
    return false;
}

} // namespace

bool MainForm::saveItem(bool, const Pattern& pattern, const QString& name)
{
    SaveItemDialog dialog(nullptr, "saveItemDialog", false);
    if (!usable(dialog))
        return false;
    if (!name.isNull())
        dialog.setName(name);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The library takes a detached copy.
    return dialog.save(new Pattern(pattern, true));
}

QString MainForm::askLibraryCategory(const QString& suggestion)
{
    SaveItemDialog dialog(nullptr, "saveItemDialog", false);
    if (!usable(dialog))
        return QString();
    return dialog.addNewCategory(suggestion);
}

bool MainForm::savePatternToLibrary(const Pattern& pattern, const QString& name, const QString& category)
{
    SaveItemDialog dialog(nullptr, "saveItemDialog", false);
    if (!usable(dialog))
        return false;
    dialog.setName(name);
    return dialog.save(new Pattern(pattern, true), category);
}
