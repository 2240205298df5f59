#pragma once
// What opening a file means before any window is involved: the file is
// recognised by its content (a project, pattern-editor artwork, a relief
// pattern, a raw pattern stream by its exact ".ptr" suffix, then a pattern
// collection), and every failure comes back with the text the window shows.
// Also the pieces of saving and compiling that need no window: the report of
// duplicate vertices a project was loaded with, the name and the careful
// write of a compiled program, and the path by which a document counts as
// already open.
#include "foundation/messages/Notice.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <functional>
#include <memory>

class Board;
class Pattern;

namespace ProjectOpen {

inline constexpr const char* readErrorTitle = "Read Error";
inline constexpr const char* saveErrorTitle = "Save Error";
inline constexpr const char* notRecognised = "Not a recognized project file";
inline constexpr const char* corrupted = "Corrupted or not a recognized format.";
inline constexpr const char* extraData = "(Warning) File contains unknown extra data -- read may not be complete";
inline constexpr const char* unknownSaveError = "unknown internal error";

enum class Kind {
    Failed,        // nothing recognised it, or it could not be read
    Project,       // board holds the project
    Artwork,       // pattern-editor artwork: the editor opens it
    ReliefPattern, // pattern holds a relief with a height map
    RawPattern,    // pattern holds a raw pattern stream's relief
    Collection,    // the collection hook accepted the file
};

struct Result
{
    Kind kind = Kind::Failed;
    std::unique_ptr<Board> board;
    std::unique_ptr<Pattern> pattern;
    // Failed: the whole text of the "Read Error" box (path, ": ", reason).
    QString error;
    // Project: the text of a "Read Error" warning when bytes followed the
    // board; the project opens all the same.
    QString warning;

    Result();
    Result(Result&&) noexcept;
    Result& operator=(Result&&) noexcept;
    ~Result();
};

// The collection hook: true when it took the file as a collection. When it
// refuses a collection it cannot use now (busy, damaged), *why holds the
// whole text of the box, naming the file.
using CollectionHook = std::function<bool(const QString& path, QString* why)>;

// Recognises and reads the file at `path`. `collection` is asked last
// (installing the file as a collection when it is one); without it no file
// is a collection. A project is read as every other road reads one
// (ProjectFile::readBoard): the questions its readers meet take `answers`,
// else their defaults, and they and the readers' warnings come with the
// board (Board::notices).
Result open(const QString& path, const CollectionHook& collection = {}, const Answers& answers = Answers());

// The warning text for a board loaded with duplicate dimensional vertices;
// a null text when it has none.
QString duplicateVertexReport(const Board& board);
// The same from the vertices' positions in cells, in their stored order.
QString duplicateVertexReport(const QList<QPointF>& positions, double cellsPerInch);
inline constexpr const char* duplicateVertexTitle = "Duplicate Vertices";

// The compiled program's path for a project: a final ".mpc" (any case)
// becomes ".cod"; any other name gets ".cod" appended. Never the project.
QString compiledProgramPath(const QString& projectPath);
// Writes the program beside the project through a temporary file renamed
// over the target. Refuses a target that is the project itself or exists as
// something other than a regular file. False with *error saying why.
bool writeCompiledProgram(const QByteArray& program, const QString& projectPath, QString* error);
// What a compile that wrote nothing adds about the program file already
// beside the project, which it left as it was: "; the older program <path>
// was left as it was", or nothing when there is no such file.
QString keptProgramNote(const QString& projectPath);

// The path two documents are compared by: the canonical path of an existing
// file, else the cleaned absolute path.
QString documentKey(const QString& path);
// Whether two paths name the same document.
bool sameDocument(const QString& a, const QString& b);

// The "Save Error" text for a failed save of `path`.
QString saveErrorText(const QString& path, const QString& reason);

} // namespace ProjectOpen
