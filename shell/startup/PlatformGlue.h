#pragma once
// The desktop's part in opening documents and web pages. A file opened from
// the desktop (a double click on a project, a drop on the program) arrives
// on the command line through the ".desktop" entry and so reaches a running
// instance over the single-instance link; where the platform sends a
// file-open event instead, it is caught here.
#include <QString>
#include <QStringList>

// Installs the catcher of file-open events; called once before the command
// line is read.
void initMac();
// Opens a file at once when the main window exists, else keeps it for
// start-up, in front of the command line's files.
void openFile(const QString& path);
// The files kept for start-up.
QStringList& filesToOpen();
// Opens a web address in the user's browser; false when it is no address
// or the desktop refused it.
bool macLaunchURL(const char* url);
// Lets pending events run during long work on the GUI thread.
void pollEvents();
