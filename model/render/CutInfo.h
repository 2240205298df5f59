#pragma once
// Gathers the extent of a cut-out path and the depth range the cutter
// meets on its face and on the opposite face, for the cut program.
#include "model/board/Face.h"
#include <vector>

class Bit;
class Board;

class CutInfo
{
public:
    CutInfo(Board* board, Face face, Bit* bit);
    void update(int x, int y);

    Board* board;
    Face face;
    Face opposite;
    int r = 0;
    int width = 0, height = 0;
    int minDepth = 0, maxDepth = 0;
    int minOpposite = 0, maxOpposite = 0;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    std::vector<unsigned char> mask; // (2r + 1)² disc
    bool firstUpdate = true;
    bool firstDepth = true;
};
