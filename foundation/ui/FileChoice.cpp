#include "foundation/ui/FileChoice.h"

#include <QFileDialog>

namespace {

class DialogFileChooser : public FileChooser
{
public:
    QString choose(const Request& r) override
    {
        return r.mode == Open ? QFileDialog::getOpenFileName(r.parent, r.caption, r.startDir, r.filter)
                              : QFileDialog::getSaveFileName(r.parent, r.caption, r.startDir, r.filter);
    }
};

FileChooser* g_installed = nullptr;

QString ask(FileChooser::Mode mode, QWidget* parent, const QString& caption, const QString& startDir,
            const QString& filter)
{
    FileChooser::Request r;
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
    static DialogFileChooser dialog;
    return g_installed ? g_installed : &dialog;
}

void FileChooser::install(FileChooser* chooser)
{
    g_installed = chooser;
}

QString chooseFileToOpen(QWidget* parent, const QString& caption, const QString& startDir, const QString& filter)
{
    return ask(FileChooser::Open, parent, caption, startDir, filter);
}

QString chooseFileToSave(QWidget* parent, const QString& caption, const QString& startDir, const QString& filter)
{
    return ask(FileChooser::Save, parent, caption, startDir, filter);
}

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
    asked << request;
    return answers.isEmpty() ? QString() : answers.takeFirst();
}
