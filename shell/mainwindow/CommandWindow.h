#pragma once
// What the main window's command objects (documents, imports, library) need
// of the window they serve: its form (actions, menus, the parent of their
// dialogs), its active document, its dialog runner and the roads they hand
// work on to. The main window implements it and owns the commands, which
// never see the window's class itself.
#include <QString>
#include <memory>

#include "views/board/BoardWindows.h"

class Board;
class BoardWin;
class CarvingNode;
class MachineRoads;
class Pattern;
class QDialog;
class QDir;
class QImage;
class VMainForm;

// The board windows of importers that fill many boards are the base.
class CommandWindow : public BoardWindows
{
public:
    // The generated form: its actions and menus, and the window itself.
    virtual VMainForm& form() = 0;

    // ---- document windows ----
    virtual BoardWin* activeWin() const = 0;
    // The active document window's own canvas, whatever stands in for it.
    virtual BoardWin* documentWin() const = 0;
    // Opens a document window for a new or loaded board; takes the board.
    virtual void createWin(std::unique_ptr<Board> board, const QImage* image, const QString& fileName = QString()) = 0;
    // The board of the active document window and its project file's path.
    virtual Board* activeBoard(QString* path) = 0;
    // Every road that opens or makes something hides the welcome page first.
    virtual void hideStartWizard() = 0;
    // Whether new boards start in inches (the preference).
    virtual bool standardUnitsPreferred() const = 0;

    // ---- what the commands hand on ----
    // Runs a modal dialog over the window (the dialog commands' runner).
    virtual int runDialog(QDialog& dialog) = 0;
    virtual void updateActions() = 0;
    virtual void refreshCarvingRow(CarvingNode* node) = 0;
    virtual void showSamples(const QDir& folder) = 0;
    virtual MachineRoads* machineRoads() = 0;
    virtual void fileUpload(Board* board, const QString& path) = 0;
    virtual void setTool(int tool) = 0;
    virtual void openReliefPattern(const Pattern& pattern) = 0;
    virtual void openInPatternEditor(const Pattern& pattern, bool modified) = 0;
    virtual void launchPatternEmbossa(const Pattern& pattern) = 0;
    // Whether the outside pattern modeller was found.
    virtual bool patternModellerKnown() const = 0;
};
