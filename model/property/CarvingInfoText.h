#pragma once
// A property record as text, for tools and logs: "depth=0.25;pierced=1"
// sets properties (lengths in the board's unit, feather in inches), and a
// read-back record prints one line per property the selection allows.
#include <QString>
#include <QStringList>

class Board;
struct CarvingInfo;

namespace CarvingInfoText {

// Fills `info` from "name=value" pairs separated by ';'. False with *error
// naming the first pair that is not understood.
bool parse(const QString& text, const Board& board, CarvingInfo* info, QString* error);
// "name: value" for every property the record enables (lengths in the
// board's unit with three decimals); "name: differs" where the selection
// disagrees, "name: mixed" for a check-box property whose carvings differ.
QStringList describe(const CarvingInfo& info, const Board& board);
// The names parse understands.
QStringList names();

} // namespace CarvingInfoText
