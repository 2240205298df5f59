#pragma once
// Text on a board: the text pattern an accepted text tool run describes,
// and the pattern carving that places it centred on a point of a face.
#include "model/board/Face.h"
#include "relief/pattern/Pattern.h"
#include "relief/vector/SplineData.h"

#include <QFont>
#include <QList>
#include <QPoint>
#include <QString>
#include <memory>

class Board;
class Carving;

// What the text tool hands over when the user accepts it.
struct TextToolResult
{
    QString text;
    QFont font; // family, weight, italic, at the chosen point size
    QList<QPoint> spacing;
    int alignment = 68; // the toolkit's flags: 1 left, 2 right, 68 centred
    int arcDegrees = 0;
    Pattern::RenderMode mode = Pattern::Raster;
    std::unique_ptr<SplineData> outlines;
};

// The text pattern: named "Vector Text" for render mode 0, else
// "Rasterized Vector Text"; its data holds the text, font, spacing,
// alignment, arc, mode and outlines.
Pattern makeTextPattern(const TextToolResult& result);

// A new pattern carving of a text pattern on the board's face, centred on
// (x, y) in board units at the pattern's own size and named by its text.
// Outline and centreline text is cut with the 90 degree V-groove bit, 1/16
// inch deep. Recorded on the board's undo stack; not selected.
Carving* placeTextCarving(Board& board, Face face, double x, double y, const Pattern& pattern);

// The whole "Add Text" step as one undo step: the board's selection is
// cleared, the carving placed and selected. Null (and nothing changed) when
// the result holds no outlines.
Carving* addTextCarving(Board& board, Face face, double x, double y, const TextToolResult& result);
