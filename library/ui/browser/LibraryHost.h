#pragma once
// What the library's widgets ask of the program around them: whether the
// main window is up, the outside pattern modeller, the pattern editor, the
// drawing tool. The main window installs one; without one the widgets work
// on their own and these requests do nothing.
class Pattern;
class QString;
class QWidget;

class LibraryHost
{
public:
    virtual ~LibraryHost() = default;
    // Whether the main window exists and is shown.
    virtual bool mainWindowVisible() const = 0;
    // The main window, parent of the library's own windows; null when none.
    virtual QWidget* mainWindow() const { return nullptr; }
    // Whether the program of the outside pattern modeller is known.
    virtual bool modellerKnown() const = 0;
    virtual void openInPatternEmbossa(const Pattern& pattern) = 0;
    virtual void openInPatternEditor(const Pattern& pattern) = 0;
    // The pattern dock was hidden by the user: leave the pattern tool.
    virtual void patternDockHidden() = 0;

    static LibraryHost* instance();
    // Installs the host (null: none); the caller keeps it alive while set.
    static void install(LibraryHost* host);
};
