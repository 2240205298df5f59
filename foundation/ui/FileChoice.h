#pragma once
// Every command that asks the user for a file to open or a name to save
// under asks here. By default the toolkit's own file dialog answers; tests
// (and headless runs) install a chooser that answers without a window.
#include <QString>
#include <QStringList>
#include <functional>

class QFileDialog;
class QWidget;

class FileChooser
{
public:
    enum Mode { Open, Save };

    struct Request
    {
        Mode mode = Open;
        QWidget* parent = nullptr;
        QString caption;
        QString startDir;
        QString filter; // ";;"-separated name filters, as the file dialog takes them
        bool preview = false; // show the contents preview pane when there is one
        // A save request whose caller asks its own question about replacing
        // an existing file sets this false, so that the user is asked once.
        bool confirmOverwrite = true;
        // Where given, the name filter the user chose (one of `filter`).
        QString* selectedFilter = nullptr;
    };

    virtual ~FileChooser() = default;

    // The chosen path; a null string when the user cancelled.
    virtual QString choose(const Request& request) = 0;

    // The installed chooser, or the file dialog when none is installed.
    static FileChooser* instance();
    static void install(FileChooser* chooser);

    // What adds a contents preview pane to the file dialog of an open
    // request that asks for one (the pattern library fills it); unset,
    // such requests get the plain dialog.
    static std::function<void(QFileDialog*)>& previewPane();
};

QString chooseFileToOpen(QWidget* parent, const QString& caption, const QString& startDir, const QString& filter);
QString chooseFileToOpenWithPreview(QWidget* parent, const QString& caption, const QString& startDir,
                                    const QString& filter);
QString chooseFileToSave(QWidget* parent, const QString& caption, const QString& startDir, const QString& filter,
                         bool confirmOverwrite = true, QString* selectedFilter = nullptr);

// A chooser that answers each request with the next of a list of paths (a
// null path stands for Cancel; Cancel once the list is used up) and keeps
// what it was asked. Installed while it lives; the filter it says was
// chosen is the request's first.
class ScriptedFileChooser : public FileChooser
{
public:
    explicit ScriptedFileChooser(QStringList answers = {});
    ~ScriptedFileChooser() override;
    QString choose(const Request& request) override;

    QStringList answers;
    QList<Request> asked;

private:
    FileChooser* m_previous;
};
