#pragma once
// The temporary model of the bicubic patch editor: a plain copy of a
// carving, centred on a board of its own that is at least 128 cells each
// way and leaves ten cells round twice the carving's size. Building it
// cannot be undone; the source carving and its board are never touched.
#include <memory>

class Board;
class Carving;

class BicubicPatch
{
public:
    explicit BicubicPatch(Carving* source);
    ~BicubicPatch();
    BicubicPatch(const BicubicPatch&) = delete;
    BicubicPatch& operator=(const BicubicPatch&) = delete;

    Carving* source() const { return m_source; }
    Carving* copy() const { return m_copy; }
    Board* board() const { return m_board.get(); }

private:
    Carving* m_source;
    Carving* m_copy = nullptr;
    std::unique_ptr<Board> m_board;
};
