/*
 * Turns a board into the bytes of a project file and back, and moves those bytes to and from disk.
 * Saving encodes the whole board in memory before the file is touched, so a failed encoding leaves
 * the file as it was. Loading reads the whole file, checks the header and hands the open stream to
 * readBoard. The path is added to an error text only in save and load.
 */
#include "model/board/ProjectFile.h"
#include "foundation/io/Fio.h"
#include "foundation/io/InputFile.h"
#include "foundation/io/SafeFile.h"
#include "model/board/Board.h"
#include <QBuffer>

namespace ProjectFile {

namespace {
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}
} // namespace

QByteArray encode(const Board& board, QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    Fio f(&buffer, Fio::Write);
    Fio::Header header(Fio::FileProject, headerVersion);
    const bool ok = header.save(&f) && board.save(&f);
    const QString text = f.errorText();
    f.close();
    // The stream may fail without a text of its own, so a general one stands in.
    if (!ok) {
        setError(error, text.isEmpty() ? QStringLiteral("The board could not be written") : text);
        return QByteArray();
    }
    return bytes;
}

std::unique_ptr<Board> decode(const QByteArray& bytes, QString* error, const Answers& answers)
{
    // QBuffer needs an array it may change; the copy shares its data with the caller's.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    Fio f(&buffer, Fio::Read);
    // Set before anything is read, because the readers take their answers while loading.
    f.setAnswers(answers);
    Fio::Header header;
    if (!header.load(&f)) {
        setError(error, f.hasError() ? f.errorText() : QString::fromLatin1(badMagic));
        return nullptr;
    }
    if (header.type() != Fio::FileProject) {
        setError(error, QString::fromLatin1(badMagic));
        return nullptr;
    }
    std::unique_ptr<Board> board = readBoard(f, header.version());
    if (!board)
        setError(error, f.hasError() ? f.errorText() : QString::fromLatin1(badMagic));
    return board;
}

// Expects a stream already past its header. The reason for a failure stays in f for the caller to
// fetch.
std::unique_ptr<Board> readBoard(Fio& f, int version)
{
    if (version > headerVersion) {
        f.setError(QString::fromLatin1(badVersion));
        return nullptr;
    }
    std::unique_ptr<Board> board(Board::load(&f));
    // What the readers wanted to tell the user goes with the board.
    if (board)
        board->postNotices(f.notices());
    return board;
}

bool save(const Board& board, const QString& path, QString* error)
{
    QString why;
    const QByteArray bytes = encode(board, &why);
    // An empty array is how encode reports failure; a written board has at least its header.
    if (bytes.isEmpty()) {
        setError(error, QStringLiteral("Could not save \"%1\": %2").arg(path, why));
        return false;
    }
    if (!writeFileSafely(path, bytes, &why)) {
        setError(error, QStringLiteral("Could not save \"%1\": %2").arg(path, why));
        return false;
    }
    return true;
}

std::unique_ptr<Board> load(const QString& path, QString* error, const Answers& answers)
{
    QByteArray bytes;
    QString reason;
    if (!readRegularFile(path, &bytes, &reason)) {
        setError(error, QStringLiteral("Could not open \"%1\": %2").arg(path, reason));
        return nullptr;
    }
    QString why;
    std::unique_ptr<Board> board = decode(bytes, &why, answers);
    if (!board)
        setError(error, QStringLiteral("Could not open \"%1\": %2").arg(path, why));
    return board;
}

} // namespace ProjectFile
