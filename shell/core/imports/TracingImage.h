#pragma once
// A tracing image brought in as a new board: the picture fills the board's
// top face one cell per pixel, at the picture's own resolution.
#include <QImage>
#include <QString>
#include <memory>

class Board;
class QImageReader;

struct TracingImage
{
    QImage image;
    int unitsPerInch = 0;

    // Reads the picture and its resolution. A null string on success;
    // otherwise why the file cannot become a board, and nothing is kept.
    QString read(const QString& path);
    // The same for a picture held in memory (the file's bytes).
    QString readBytes(const QByteArray& bytes);

    // A new board around the picture (96 cells thick, inches, no name).
    std::unique_ptr<Board> makeBoard() const;

    static constexpr int thickness = 96;

private:
    QString readFrom(QImageReader& reader);
};
