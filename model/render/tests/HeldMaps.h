#pragma once
// Test helpers for the map passes: a face's maps held in vectors, and a
// small repeatable random source.
#include "model/render/FaceMaps.h"
#include <cstdint>
#include <vector>

namespace heldmaps {

// A face's maps held in vectors, with the row pointers the passes take.
struct Maps
{
    Maps(int w, int h) : w(w), h(h), depth(size_t(w) * h), owner(size_t(w) * h) { point(); }
    Maps(const Maps& o) : w(o.w), h(o.h), depth(o.depth), owner(o.owner) { point(); }
    void point()
    {
        drows.clear();
        orows.clear();
        for (int y = 0; y < h; ++y) {
            drows.push_back(&depth[size_t(y) * w]);
            orows.push_back(&owner[size_t(y) * w]);
        }
    }
    FaceMaps face() const { return {w, h, drows.data(), orows.data()}; }
    int w, h;
    std::vector<int16_t> depth;
    std::vector<uint16_t> owner;
    std::vector<int16_t*> drows;
    std::vector<uint16_t*> orows;
};

struct Random
{
    uint32_t seed;
    int operator()(int m)
    {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % unsigned(m));
    }
};

} // namespace heldmaps
