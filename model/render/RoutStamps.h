#pragma once
// The stamps a render's routs leave for its background part: per face, in
// the order the carvings made them, each a centre, a depth in sixteenths,
// an owner and the bit's footprint (null: the one cell).
#include "model/board/Face.h"
#include <array>
#include <cstdint>
#include <vector>

struct RoutStamp
{
    int x, y, depth;
    uint16_t owner;
    const short* footprint;
    int radius;
};

using RoutStamps = std::array<std::vector<RoutStamp>, faceCount>;
