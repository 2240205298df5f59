// The STL import: the wizard runs in the window's place; its patterns go to
// the library, a rotary project becomes a board window of its own. The car
// import runs the same wizard on a racing car body and sends its board to
// the machine.
#include "foundation/runtime/Undo.h"
#include "model/board/Board.h"
#include "shell/mainwindow/MainForm.h"
#include "stl/ui/wizard/StlImportWizard.h"

void MainForm::importSTLFile()
{
    runStlImportWizard(stl::StlImportWizard::StlMode);
}

void MainForm::importCO2CarFile()
{
    runStlImportWizard(stl::StlImportWizard::Co2CarMode);
}

void MainForm::runStlImportWizard(int mode)
{
    stl::StlImportWizard wizard(mode, nullptr);
    wizard.rotaryBoardReady = [this](std::unique_ptr<Board> board) {
        Board* shown = board.get();
        createWin(std::move(board), nullptr);
        // A new project that was never saved.
        if (Undo* undo = shown->undoStack())
            undo->setState(undo->canUndoFlag(), undo->canRedoFlag(), true);
        updateActions();
    };
    // The car board is sent as a project that was never saved.
    wizard.carUpload = [this](Board& board) { fileUpload(&board, QString()); };
    if (runDialog(wizard) == QDialog::Accepted && mode != stl::StlImportWizard::Co2CarMode)
        rescanPatternLibrary();
}
