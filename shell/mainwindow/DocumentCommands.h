#pragma once
// The main window's file commands on documents: a new board, opening a
// file by its content (a project, an artwork, a relief, a collection), the
// file chooser, saving through a temporary file, Save As, the save question
// before a document closes, and compiling a project from the command line.
// The windows that show the documents are DocumentWindows'.
#include <QString>

class BoardWin;
class CommandWindow;
class DocumentWindows;
class LibraryCommands;
class QFileInfo;
class VMainForm;
class ViewArea;

class DocumentCommands
{
public:
    DocumentCommands(CommandWindow& window, LibraryCommands& library, DocumentWindows& windows);

    // Asks for the new board's size and kind and opens it.
    void fileNew();
    // Opens the file as what its content is; an open project is brought
    // forward instead. False after saying why it could not.
    bool fileOpen(const QString& path, bool maximize);
    // Whether the last file opened, under that path, went to the pattern
    // editor (an artwork or a relief) rather than to a document window.
    bool openedInEditor(const QString& path) const { return !path.isEmpty() && path == m_openedInEditor; }
    // The file chooser (with the library's preview pane beside the list
    // when `withPreview`), starting in `dir` or the last project folder.
    bool fileChoose(bool withPreview, const QString& dir);
    // Remembers the file among the recent projects.
    bool storeFileLocation(const QFileInfo& info);
    // Writes the project (through a temporary file); false after showing
    // the "Save Error".
    bool saveBoard(BoardWin* canvas, const QString& path);
    void fileSave();
    void fileSaveAs();
    // Asks whether to save the area's modified document: false when the
    // user cancels (or the save failed).
    bool promptSave(ViewArea* area);
    // Opens, renders and compiles the project beside it; false when no
    // program was written.
    bool compile(const QString& path);

private:
    static QString tr(const char* text);

    CommandWindow& w;
    VMainForm& f; // the window's form: its actions, the dialogs' parent
    LibraryCommands& m_library;
    DocumentWindows& m_windows;
    QString m_openedInEditor;
};
