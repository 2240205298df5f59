/*
 * Routes each request for a file path through one replaceable chooser. The free functions at the
 * end of the chain pack their arguments into a request and hand it to the current chooser, which
 * is the toolkit's dialog unless another was installed. The scripted chooser puts itself in that
 * place for its lifetime and answers from a list. The installed pointer and the preview hook are
 * process-wide and unlocked.
 */
#include "foundation/ui/FileChoice.h"

#include <QFileDialog>

namespace {

class DialogFileChooser : public FileChooser
{
public:
    QString choose(const Request& r) override
    {
        // The hook is an empty function until someone fills it; calling it empty would throw, so
        // such requests fall through to the plain dialog.
        if (r.mode == Open && r.preview && previewPane()) {
            // The pane needs the toolkit's own (not the platform's) dialog.
            QFileDialog dialog(r.parent, r.caption, r.startDir, r.filter);
            // Admits only a single file that exists; the default mode would also take a typed name
            // that does not.
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setOption(QFileDialog::DontUseNativeDialog, true);
            // Room for the pane (which takes half the dialog's width) and
            // for the folder and the file types beside it, read whole.
            dialog.setMinimumSize(640, 480);
            dialog.resize(980, 600);
            // Runs after the dialog is set up and before it is shown, so that the pane is in place
            // when exec() opens it.
            previewPane()(&dialog);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            return dialog.selectedFiles().constFirst();
        }
        if (r.mode == Open)
            return QFileDialog::getOpenFileName(r.parent, r.caption, r.startDir, r.filter);
        // `selectedFilter` may be null, in which case Qt does not report the filter. The preview
        // flag has no effect on a save.
        return QFileDialog::getSaveFileName(r.parent, r.caption, r.startDir, r.filter, r.selectedFilter,
                                            r.confirmOverwrite ? QFileDialog::Options()
                                                               : QFileDialog::DontConfirmOverwrite);
    }
};

// Borrowed, never deleted here; null means the file dialog answers.
FileChooser* g_installed = nullptr;

QString ask(FileChooser::Mode mode, QWidget* parent, const QString& caption, const QString& startDir,
            const QString& filter, bool preview = false, bool confirmOverwrite = true,
            QString* selectedFilter = nullptr)
{
    FileChooser::Request r;
    r.selectedFilter = selectedFilter;
    r.preview = preview;
    r.confirmOverwrite = confirmOverwrite;
    r.mode = mode;
    r.parent = parent;
    r.caption = caption;
    r.startDir = startDir;
    r.filter = filter;
    return FileChooser::instance()->choose(r);
}

} // namespace

FileChooser* FileChooser::instance()
{
    // Built at the first call and kept to the end of the program, so callers must not delete what
    // they get.
    static DialogFileChooser dialog;
    return g_installed ? g_installed : &dialog;
}

void FileChooser::install(FileChooser* chooser)
{
    g_installed = chooser;
}

// Returns a reference so that callers can assign the hook. Being local, the function object is
// built on first use, even when that is during another file's static initialisation.
std::function<void(QFileDialog*)>& FileChooser::previewPane()
{
    static std::function<void(QFileDialog*)> pane;
    return pane;
}

QString chooseFileToOpen(QWidget* parent, const QString& caption, const QString& startDir, const QString& filter)
{
    return ask(FileChooser::Open, parent, caption, startDir, filter);
}

QString chooseFileToOpenWithPreview(QWidget* parent, const QString& caption, const QString& startDir,
                                    const QString& filter)
{
    return ask(FileChooser::Open, parent, caption, startDir, filter, true);
}

QString chooseFileToSave(QWidget* parent, const QString& caption, const QString& startDir, const QString& filter,
                         bool confirmOverwrite, QString* selectedFilter)
{
    return ask(FileChooser::Save, parent, caption, startDir, filter, false, confirmOverwrite, selectedFilter);
}

// The previous chooser is saved before install() overwrites the pointer. Nested choosers must
// therefore be destroyed in reverse order of creation, or a dead one could be put back.
ScriptedFileChooser::ScriptedFileChooser(QStringList list)
    : answers(std::move(list)), m_previous(g_installed)
{
    install(this);
}

ScriptedFileChooser::~ScriptedFileChooser()
{
    install(m_previous);
}

QString ScriptedFileChooser::choose(const Request& request)
{
    // The copy keeps the request's raw pointers, which may no longer be valid when the list is
    // read later.
    asked << request;
    // "Images (*.png);;All files (*)" yields "Images (*.png)". It is written even when the answer
    // is Cancel.
    if (request.selectedFilter)
        *request.selectedFilter = request.filter.section(QStringLiteral(";;"), 0, 0);
    // Each answer is removed as it is given, so `answers` holds those still to come.
    return answers.isEmpty() ? QString() : answers.takeFirst();
}
