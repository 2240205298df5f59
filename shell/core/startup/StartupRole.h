#pragma once
// How a start of the program decides what it is: it reads its command line,
// and, knowing whether an instance already runs, either hands that instance
// its request or runs one of the one-shot jobs or the interactive program.
#include <QByteArray>
#include <QString>
#include <QStringList>

// What the command line and the open-documents events of this start asked.
struct StartupState
{
    QStringList filesToOpen;
    int testMode = 0;     // "-t" seen: compile the first file
    int installMode = 0;  // import collections and exit
    int firmwareMode = 0; // burn a firmware image and exit
    int operation = 0;    // 0: only raise a running instance; 1: a request with files or a job
};

// Reads the arguments after the program name: "-t", "-install" and
// "-firmware" (compared whole, case-sensitive); any other argument that
// begins with "-" is ignored, every other one names a file. File names are
// made absolute against `startDir`, the folder the program was started in,
// so they still name the same files after the program changes folder or
// hands them to an instance started elsewhere. Then a first file ending in
// ".mpn" selects the install mode, one ending in ".duz" the firmware mode
// (either case).
void parseCommandLine(StartupState& state, const QStringList& args, const QString& startDir);

enum class StartupRole {
    HandOff,     // send `request` to the running instance and exit
    Install,     // import every file as a collection and exit
    Firmware,    // burn the first file (if any) onto the memory card and exit
    Compile,     // compile the first file (if any) and exit with the result
    // A compile ("-t" with files) while an instance runs: the instance
    // compiles nothing for another start, so nothing is handed to it; this
    // start says so and exits with a status of its own.
    CompileRefused,
    Interactive, // the program with its main window
};

struct StartupDecision
{
    StartupRole role = StartupRole::Interactive;
    unsigned mode = 0;  // the open request's mode (hand-off)
    QByteArray request; // the line handed to a running instance
    QStringList files;
};

StartupDecision decideStartup(const StartupState& state, bool serverAnswered);

// The installation check: the folder holds "/data/surfaces.mpn",
// "/woods1/Pine_Natural.jpg" and "/forms/StartupWizard.html".
bool validateDir(const QString& folder);
// Makes the program's folder current and checks it, then its parent once
// more. False when neither holds the installed files.
bool findInstallation(const QString& programFolder);

// The first lines of the log: "Tessellan Version 3.102 Build 12440\n<desc>\n".
QByteArray versionLogText(bool beta);
