#pragma once
// What the import wizard tests share: settings in a folder of the test's
// own, message boxes answered by script and remembered, and the file
// chooser answered by script.
#include "foundation/messages/QelMessageBox.h"
#include "foundation/ui/FileChoice.h"
#include "stl/ui/wizard/StlImportWizard.h"

#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace wizardtest {

// Answers every box with the next scripted answer (the default button when
// the script ran out) and remembers each as "caption|text".
class Boxes : public MessageService
{
public:
    Boxes() { MessageService::install(this); }
    ~Boxes() override { MessageService::install(nullptr); }
    int show(Kind, QWidget*, const QString& caption, const QString& text, const QString&, const QString&,
             const QString&, int def, int) override
    {
        shown << caption + '|' + text;
        return answers.isEmpty() ? def : answers.takeFirst();
    }
    QStringList shown;
    QList<int> answers;
};

// Remembered folders go to a folder of the test's own (which also holds the
// files the test writes); boxes and the file chooser answer by script.
struct Scripted
{
    Scripted()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, folder.path());
    }

    // The wizard asks for a file of the kind ("stl", "sws") and is given
    // path.
    void read(stl::StlImportWizard& w, const QString& path, const QString& kind = QStringLiteral("stl"))
    {
        files.answers = {path};
        w.browseFiles(kind);
    }

    QTemporaryDir folder;
    Boxes boxes;
    ScriptedFileChooser files;
};

} // namespace wizardtest
