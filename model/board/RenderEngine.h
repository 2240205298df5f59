#pragma once
// What the board asks of the engine that renders it (BoardRenderer, in
// model/render): the board makes its engine, stops its work when the board
// is emptied or goes, and tells it of nodes that leave, whose render data
// the engine drops. The board's render entry points (Board::render,
// Board::compile, Board::applyBit ...) are the engine's own and forward to
// it from there.
#include <memory>

class Board;
class CarvingNode;

class RenderEngine
{
public:
    virtual ~RenderEngine() = default;
    // Cancels the render tasks and waits for them; with discardKept also
    // drops the tasks a synchronous render kept and nobody ran.
    virtual void stopTasks(bool discardKept) = 0;
    // The node leaves the board (deleted, or moved to another board).
    virtual void forget(const CarvingNode* node) = 0;
};

// The engine of a new board.
std::unique_ptr<RenderEngine> makeRenderEngine(Board& board);
