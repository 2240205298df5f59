#pragma once
// The main window's roads into the pattern library: the pattern dock (whose
// chosen pattern the pattern tool places and the trajectory editor adds),
// saving reliefs through the save-item dialog, asking for categories, the
// rescans that show what was saved, and what the library's widgets and its
// import ask of the window (installed while these commands live).
#include <QString>
#include <memory>

class CommandWindow;
class LibraryHost;
class Pattern;
class PatternTools;
class QAction;
class VMainForm;

class LibraryCommands
{
public:
    // Makes the pattern dock (hidden) and the "Search Collections..." entry
    // of the File menu.
    explicit LibraryCommands(CommandWindow& window);
    ~LibraryCommands();

    PatternTools* patternTools() const { return m_patternTools; }
    QAction* searchCollectionsAction() const { return m_searchCollectionsAction; }

    // Offers a relief for the pattern library through the save-item dialog
    // (name preset when not null); true when it was stored.
    bool saveItem(bool unused, const Pattern& pattern, const QString& name);
    // A relief read from a raw exchange file: offered for the library under
    // its file's name; true when the user stored it.
    bool offerRawPattern(const Pattern& raw, const QString& name);
    // Asks for a new library category, suggesting `suggestion`; empty when
    // cancelled.
    QString askLibraryCategory(const QString& suggestion);
    // Stores a copy of the relief under `name` in the library category;
    // asks before replacing an item of that name.
    bool savePatternToLibrary(const Pattern& pattern, const QString& name, const QString& category);
    // The dock follows the pattern tool.
    void togglePatternWin(bool on);
    void rescanPatternLibrary();
    bool scaleToFitBoard() const;
    bool selectedPattern(Pattern* out) const;
    void clearSelectedPattern();

    // What the library's import needs of the window.
    static void installTransferHooks();

private:
    CommandWindow& w;
    VMainForm& f; // the window's form: its menus and docks
    PatternTools* m_patternTools = nullptr;
    QAction* m_searchCollectionsAction = nullptr;
    std::unique_ptr<LibraryHost> m_libraryHost;
};
