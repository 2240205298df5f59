#pragma once
// Project files (".mpc"): a file header of type "QELB", version 1, followed
// by one board record.
#include "foundation/messages/Notice.h"
#include <QByteArray>
#include <QString>
#include <memory>

class Board;
class Fio;

namespace ProjectFile {

inline constexpr int headerVersion = 1;

// The bytes of a project file for the board; empty with *error set on
// failure.
QByteArray encode(const Board& board, QString* error);
// A board from the bytes of a project file; null with *error set when the
// bytes are no readable project. The questions the readers meet (an unknown
// bit ...) take the given answers, else their defaults; they and the
// readers' warnings come with the board (Board::takeNotices), so that the
// caller may show them and read again with other answers.
std::unique_ptr<Board> decode(const QByteArray& bytes, QString* error, const Answers& answers = Answers());
// The board record that follows a project header of `version` on the stream
// (its answers set): null when the version is newer than this program
// writes or the record does not read, the stream's error then saying why
// when it knows. The readers' notices come with the board, as for decode.
// Every road that opens a project reads its board here.
std::unique_ptr<Board> readBoard(Fio& f, int version);

// Writes the project to a temporary file in the same folder and renames it
// over `path`, so that a failed save leaves the earlier file as it was. A
// path that exists and is not a regular file (a folder, a device, a pipe) is
// refused. False with *error naming the file and saying why.
bool save(const Board& board, const QString& path, QString* error);
// Reads a project file; null with *error naming the file and saying why
// (see decode for the answers and notices).
std::unique_ptr<Board> load(const QString& path, QString* error, const Answers& answers = Answers());

} // namespace ProjectFile
