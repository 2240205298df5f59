#pragma once
// One face's depth and owner maps as the map passes see them: row pointers
// of width cells each, without the board around them.
#include <cstdint>

struct FaceMaps
{
    int width = 0, height = 0;
    int16_t* const* depth = nullptr;
    uint16_t* const* owner = nullptr;
};
