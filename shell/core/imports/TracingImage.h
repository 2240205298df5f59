#pragma once
// A tracing image brought in as a new board: the picture fills the board's
// top face one cell per pixel, at the picture's own resolution.
#include <QImage>
#include <QString>
#include <memory>

class Board;

struct TracingImage
{
    QImage image;
    int unitsPerInch = 0;

    // Reads the picture and its resolution. A null string on success;
    // otherwise why the file cannot become a board, and nothing is kept.
    QString read(const QString& path);

    // A new board around the picture (96 cells thick, inches, no name).
    std::unique_ptr<Board> makeBoard() const;

    static constexpr int thickness = 96;
};
