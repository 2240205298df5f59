#pragma once
// The canvas's sample selection: shared data covering a rectangle of the
// canvas with one 16-bit value per sample (non-zero means selected), seen
// through an offset added to every position tested. A mask without data
// selects everything.
#include "relief/paths/Path.h"

#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

class Mask
{
public:
    enum BitBltOp { Copy = 0, Set = 1, Clear = 2 };

    struct Data
    {
        Data() = default;
        explicit Data(const QRect& rect);

        QRect rect;                    // canvas rectangle covered
        std::vector<uint16_t> values;  // rect.width() x rect.height(), row by row

        bool isSet(int x, int y) const;
        uint16_t* row(int y) { return values.data() + size_t(y - rect.top()) * rect.width(); }
        // Bounds of the non-zero values (empty (0, 0, -1, -1) when none).
        QRect bounds() const;
        // Closed outlines of the non-zero values, in canvas coordinates.
        PathList paths() const;
        // Over r of the source (canvas coordinates of the source): op Copy
        // copies its values to (x, y) onwards, Set writes 1 and Clear 0
        // wherever the source is non-zero. Cells outside either rect are
        // skipped.
        void bitblt(BitBltOp op, int x, int y, const Data& source, QRect r);
    };

    Mask() = default;
    explicit Mask(const QRect& rect) : data(std::make_shared<Data>(rect)) {}

    bool hasData() const { return bool(data); }
    // Whether canvas sample (x, y) is selected.
    bool selects(int x, int y) const { return !data || data->isSet(x + dx, y + dy); }
    QRect bounds() const;
    PathList paths() const;
    void bitblt(BitBltOp op, int x, int y, const Mask& source, QRect r);

    std::shared_ptr<Data> data;
    int dx = 0;
    int dy = 0;
};
