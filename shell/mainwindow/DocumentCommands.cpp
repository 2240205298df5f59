#include "shell/mainwindow/DocumentCommands.h"
#include "dialogs/board/NewDialog.h"
#include "foundation/messages/Notice.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "machineroads/upload/UploadRoad.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/document/DocumentController.h"
#include "patterneditor/ui/editor/PatternEditor.h"
#include "relief/pattern/Pattern.h"
#include "shell/core/project/ProjectOpen.h"
#include "shell/core/startup/CollectionInstall.h"
#include "shell/link/OpenRequests.h"
#include "shell/mainwindow/LibraryCommands.h"
#include "shell/mainwindow/CommandWindow.h"
#include "shell/mainwindow/DocumentWindows.h"
#include "shell/mainwindow/VMainForm.h"
#include "shell/mainwindow/ViewManager.h"
#include "widgets/PromptToSaveDlg.h"
#include "views/area/ViewArea.h"
#include "views/board/BoardWin.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

DocumentCommands::DocumentCommands(CommandWindow& window, LibraryCommands& library, DocumentWindows& windows)
    : w(window), f(window.form()), m_library(library), m_windows(windows)
{
}

QString DocumentCommands::tr(const char* text)
{
    return QCoreApplication::translate("MainForm", text);
}

bool DocumentCommands::promptSave(ViewArea* area)
{
    BoardWin* canvas = ViewManager::canvasOf(area);
    if (!canvas || !canvas->board() || !canvas->document() || !canvas->document()->isModified())
        return true;
    m_windows.setActive(canvas);
    // With several projects open, the question says which one it is about.
    const QString name = canvas->fileName().isEmpty() ? tr("Untitled Project") : QFileInfo(canvas->fileName()).fileName();
    PromptToSaveDlg dialog(QStringLiteral("<b>%1</b><br><br>").arg(name.toHtmlEscaped())
                               + tr("Your project has changed.  Do you want to save these changes?"),
                           tr("Save Changes"), &f, "promptSave", true);
    switch (dialog.exec()) {
    case PromptToSaveDlg::Save:
        fileSave();
        return !canvas->document()->isModified();
    case PromptToSaveDlg::DontSave:
        return true;
    default:
        return false;
    }
}

bool DocumentCommands::storeFileLocation(const QFileInfo& info)
{
    f.fileSaveAction->setEnabled(false);
    QelSettings settings;
    return settings.setLastFile(info, QelSettings::FileProject);
}

bool DocumentCommands::fileOpen(const QString& path, bool maximize)
{
    qDebug("fileOpen: %s", qPrintable(QFileInfo(path).absoluteFilePath()));
    m_openedInEditor.clear();
    // Already open (under any spelling of its path): brought forward only.
    if (m_windows.bringForward(path, maximize))
        return true;
    w.hideStartWizard();

    // A file that is a collection the library cannot use now (busy,
    // damaged) is named as the library browser names it.
    const ProjectOpen::CollectionHook collection = [](const QString& p, QString* why) {
        const CollectionCheck check = checkCollectionFile(p);
        *why = check.problem;
        return check.isCollection && importCollection(p);
    };
    // The readers go on with their questions' default answers: the user
    // answers them before the document is made, and answers that differ
    // read the project again.
    ProjectOpen::Result r;
    Answers answers;
    const Notices warnings = readAsking(&f, answers, [&](const Answers& given) {
        r = ProjectOpen::open(path, collection, given);
        return r.board ? r.board->notices() : Notices();
    });
    switch (r.kind) {
    case ProjectOpen::Kind::Failed:
        QelMessageBox::critical(&f, tr(ProjectOpen::readErrorTitle), r.error);
        return false;
    case ProjectOpen::Kind::Collection:
        return true;
    case ProjectOpen::Kind::RawPattern:
        // A relief in the exchange format is offered to the library; the
        // open counts as done whether or not the user keeps it.
        m_library.offerRawPattern(*r.pattern, QFileInfo(path).baseName());
        storeFileLocation(QFileInfo(path));
        return true;
    case ProjectOpen::Kind::Artwork: {
        // The editor says itself why an artwork did not open, and shows
        // only when it did.
        if (!PatternEditor::openFile(path))
            return false;
        m_openedInEditor = path;
        storeFileLocation(QFileInfo(path));
        return true;
    }
    case ProjectOpen::Kind::ReliefPattern:
        w.openReliefPattern(*r.pattern);
        if (!r.pattern->isVector())
            m_openedInEditor = path;
        storeFileLocation(QFileInfo(path));
        return true;
    case ProjectOpen::Kind::Project:
        break;
    }
    if (!r.warning.isEmpty())
        QelMessageBox::warning(&f, tr(ProjectOpen::readErrorTitle), r.warning);
    storeFileLocation(QFileInfo(path));
    // The questions asked, the readers' warnings stay with the board: the
    // document's window shows them once it is there.
    r.board->takeNotices();
    r.board->postNotices(warnings);
    r.board->clearObscured();
    const QString report = ProjectOpen::duplicateVertexReport(*r.board);
    w.createWin(std::move(r.board), nullptr, path);
    if (!report.isNull())
        QelMessageBox::warning(&f, tr(ProjectOpen::duplicateVertexTitle), report);
    return true;
}

bool DocumentCommands::fileChoose(bool preview, const QString& dir)
{
    w.hideStartWizard();
    QelSettings settings;
    const QString start = dir.isNull() ? settings.getLastDir(QelSettings::FileProject) : dir;
    const QString filters = tr("All (*.mpc *.mpw *.ptn *.mpn *.ptr);;Artwork (*.mpw);;Patterns (*.ptn);;"
                               "Collections (*.mpn);;Raw Pattern (*.ptr)");
    const QString choice = preview ? chooseFileToOpenWithPreview(&f, tr("Load Project"), start, filters)
                                   : chooseFileToOpen(&f, tr("Load Project"), start, filters);
    if (choice.isEmpty())
        return false;
    return fileOpen(QFileInfo(choice).filePath(), true);
}

bool DocumentCommands::saveBoard(BoardWin* canvas, const QString& path)
{
    if (!canvas || !canvas->board())
        return false;
    QString error;
    if (!ProjectFile::save(*canvas->board(), path, &error)) {
        // The saver names the file itself; the box puts the path first.
        const QString named = QStringLiteral("Could not save \"%1\": ").arg(path);
        if (error.startsWith(named))
            error.remove(0, named.size());
        QelMessageBox::critical(&f, tr(ProjectOpen::saveErrorTitle), ProjectOpen::saveErrorText(path, error));
        // The earlier file is untouched and the changes still unsaved.
        f.fileSaveAction->setEnabled(canvas->document()->isModified());
        return false;
    }
    // Only a file that was written joins the recent projects.
    storeFileLocation(QFileInfo(path));
    canvas->setFileName(path);
    canvas->document()->setSaved();
    f.fileSaveAction->setEnabled(false);
    return true;
}

void DocumentCommands::fileSave()
{
    // The document's board, also while an editor stands in for its canvas.
    BoardWin* canvas = w.documentWin();
    if (!canvas)
        return;
    const QString name = canvas->board() ? canvas->fileName() : QString();
    if (name.isEmpty() || !QFile::exists(name)) {
        fileSaveAs();
        return;
    }
    saveBoard(canvas, name);
}

void DocumentCommands::fileSaveAs()
{
    BoardWin* canvas = w.documentWin();
    if (!canvas || !canvas->board())
        return;
    QelSettings settings;
    // The question about replacing a file is asked below, once.
    QString name = chooseFileToSave(&f, tr("Save File"), settings.getLastDir(QelSettings::FileProject),
                                    tr("Pieces (*.mpc)"), false);
    if (name.isNull())
        return;
    if (name.isEmpty()) {
        QelMessageBox::critical(&f, tr("Save Error"), tr("You did not enter a file name to save."));
        return;
    }
    if (QFileInfo(name).completeSuffix().isEmpty())
        name += QStringLiteral(".mpc");
    if (QFile::exists(name)
        && QelMessageBox::warning(&f, tr("File Exists"), name + tr(" already exists.  Do you want to replace it?"),
                                  tr("Replace"), tr("Cancel"), QString(), 1, 1)
               != 0)
        return;
    if (!saveBoard(canvas, name))
        return;
    m_windows.documentRenamed(canvas->area(), name);
}

bool DocumentCommands::compile(const QString& path)
{
    // Each road that writes nothing says why, and names the program file of
    // that name left beside the project from before: it is not this run's.
    const auto failed = [&path](const QString& why) {
        qWarning("Compile Failed %s%s", qPrintable(why), qPrintable(ProjectOpen::keptProgramNote(path)));
        return false;
    };
    if (!fileOpen(path, true))
        return failed(QStringLiteral("%1 was not opened: no program was written").arg(path));
    BoardWin* canvas = w.activeWin();
    QString error;
    QByteArray program;
    if (canvas && canvas->board()) {
        // Opened boards are rendered first (without an event loop here, at
        // once), as the window does for every project it opens.
        canvas->document()->renderNow();
        program = canvas->board()->compile(false, &error);
    }
    // No event loop runs before this one-shot run ends: what the project's
    // readers and the compile raised is said here.
    if (canvas && canvas->document())
        for (const Notice& n : canvas->document()->takeNotices())
            showNotice(n, &f);
    if (program.isEmpty())
        return failed(error);
    // A project that carves nothing writes nothing, as the upload refuses
    // it: the machine's emulator finds no carving time in it.
    QByteArray trial(program);
    unsigned times[2][4];
    if (estimateTimes(trial, 1, times) == 0 && !carvesSomething(times))
        return failed(QStringLiteral("the project does no carving: no program was written"));
    QString why;
    if (!ProjectOpen::writeCompiledProgram(program, path, &why))
        return failed(why);
    return true;
}

void DocumentCommands::fileNew()
{
    w.hideStartWizard();
    NewDialog dialog(&f, "newDialog", true);
    dialog.setRotaryEnabled(true);
    dialog.setScaleBox(w.standardUnitsPreferred());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const MeasureSystem ms = dialog.scaleBox->currentIndex() == 1 ? Centimeters : Inches;
    auto board = std::make_unique<Board>(dialog.unitsPerMeasure, dialog.width, dialog.height, dialog.depth,
                                         ms, QString());
    if (dialog.boardType == 1) {
        board->rotary = true;
        board->partOffDepth = dialog.partOffRadius;
    } else if (dialog.boardType != 0) {
        qFatal("Unknown board type %d", dialog.boardType);
    }
    w.createWin(std::move(board), nullptr);
}
