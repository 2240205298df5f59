#pragma once
// The small board on which the user draws the profiles of an extruded,
// revolved or swept surface: its whole record is kept as bytes inside the
// surface so that the drawing comes back when the surface is edited again,
// and the box of the chosen profiles gives the surface its height.
#include "foundation/messages/Notice.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class Board;
class Carving;

namespace ProfileBoard {

// Writes the board's complete record into `data`, replacing what it held.
bool save(const Board& board, QByteArray& data);

// The board the bytes hold. Null, with the reason in `error`, when they do
// not read back as a board: the editor then starts a fresh board rather than
// work on a broken one. The questions its readers meet take `answers`, else
// their defaults; what they raised comes with the board (Board::notices).
std::unique_ptr<Board> load(const QByteArray& data, QString* error, const Answers& answers = Answers());

// The box round the profiles' extents in whole cells (each edge rounded half
// away from zero). The edges start at plus and minus infinity, so that any
// position counts; false when there is no profile (the edges stay infinite).
bool profileBox(const QList<Carving*>& profiles, double& xMin, double& yMin, double& xMax, double& yMax);

} // namespace ProfileBoard
