#pragma once
// The main window's commands that write side files or bring outside
// material in: the constraint dump, printing a view, the sample projects, a
// tracing image as a new board, a picture as a relief for the pattern
// library, the drawing and STL imports, the card's pattern files, and the
// check of the fonts a loaded text relief uses. Their dialogs run over the
// window, through its dialog runner.
#include <QString>
#include <functional>

class AImportDialog;
class BoardWin;
class CommandWindow;
class LibraryCommands;
class Pattern;
class QImage;
class QPagedPaintDevice;
class VMainForm;
class QWidget;

class ImportCommands
{
public:
    ImportCommands(CommandWindow& window, LibraryCommands& library);

    // Asks for a name and writes the active board's constraint dump.
    void dumpConstraints();
    // Writes the constraint dump under the name the user gave (".mcn" added
    // to a name without extension); false after saying why.
    bool writeConstraintDump(const QString& name);
    // The document's view on a printer the user chooses.
    void filePrint();
    // Draws the view, rendered off screen at its size, on a printer or PDF.
    static bool printView(BoardWin* canvas, QPagedPaintDevice* device);
    // Copies the samples the library folder lacks and offers them.
    bool samplesFileChoose(const QString& subfolder);
    // A picture as the tracing image of a new board.
    void importTextureFile();
    // The image-to-relief wizard, from a file or (fromClipboard) from the
    // picture on the clipboard; an accepted relief is offered to the
    // pattern library, and the wizard comes back when it was not saved.
    void importImage(bool fromClipboard);
    // A picture dropped on a canvas: the relief goes where it was dropped.
    bool importDroppedImage(const QImage& image, Pattern* out);
    // The wizard's loop, begun by `start` (a file, the clipboard, a
    // dropped picture).
    void runImageImport(const std::function<void(AImportDialog&)>& start);
    // The drawing import window; its Finish opens a board window per board.
    void importDXFFile();
    // The STL import wizard in a mode (0 STL, 2 CO2 car); accepted STL
    // imports rescan the pattern browsers.
    void runStlImportWizard(int mode);
    // The card's pattern file, read through the machine roads.
    void importVezozOvEridFile();

private:
    static QString tr(const char* text);

    CommandWindow& w;
    VMainForm& f; // the window's form: the dialogs' parent
    LibraryCommands& m_library;
};
