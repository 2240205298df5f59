/*
 * Turns a board into bytes and back through an in-memory stream, and measures the common box of a
 * list of carvings; the three functions share no state.
 */
#include "modifiers/profile/ProfileBoard.h"
#include "foundation/io/Fio.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"

#include <QBuffer>
#include <cmath>
#include <limits>

namespace ProfileBoard {

bool save(const Board& board, QByteArray& data)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    Fio f(&buffer, Fio::Write);
    // The result goes to `data` only after both the write and the close succeed, so a failure
    // leaves the caller's bytes as they were.
    if (!board.save(&f) || !f.close())
        return false;
    data = bytes;
    return true;
}

std::unique_ptr<Board> load(const QByteArray& data, QString* error, const Answers& answers)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    Fio f(&buffer, Fio::Read);
    f.setAnswers(answers);
    std::unique_ptr<Board> board(Board::load(&f));
    if (!board && error)
        *error = f.errorText().isEmpty() ? QStringLiteral("the stored profile board cannot be read")
                                           : f.errorText();
    // What the readers wanted to tell the user goes with the board.
    if (board)
        board->postNotices(f.notices());
    return board;
}

bool profileBox(const QList<Carving*>& profiles, double& xMin, double& yMin, double& xMax, double& yMax)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    xMin = yMin = inf;
    xMax = yMax = -inf;
    for (Carving* c : profiles) {
        Dim x, y, w, h;
        c->dimensions(&x, &y, &w, &h);
        const double left = std::round(x.value()), top = std::round(y.value());
        // The sum is rounded, not position and size apart: x 10.25 and width 5.25 end at 15.5, so
        // the edge is 16, where separate rounding would give 15.
        const double right = std::round(x.value() + w.value()), bottom = std::round(y.value() + h.value());
        xMin = std::min(xMin, left);
        yMin = std::min(yMin, top);
        xMax = std::max(xMax, right);
        yMax = std::max(yMax, bottom);
    }
    return !profiles.isEmpty();
}

} // namespace ProfileBoard
