#pragma once
// What measuring a map turned by any angle needs to know of the map itself:
// the rectangle of its non-zero cells and which 16 x 16 blocks of it are
// all zero (found as they are first asked about). Made once for a map and
// kept (see Pattern::rotateDim), turning it again measures only the turn,
// and an angle measured lately not even that.
// The map's samples must outlive the summary and stay unchanged.
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <memory>

class MapSummary
{
public:
    MapSummary(const uint16_t* map, int w, int h);
    ~MapSummary();
    MapSummary(const MapSummary&) = delete;
    MapSummary& operator=(const MapSummary&) = delete;

    // What Filter::rotatedBounds returns for the map; the last few angles'
    // are kept (any thread may ask).
    QRect rotatedBounds(float degrees) const;
    // The memory it holds.
    size_t bytes() const;

    // What it knows, for the turns themselves (defined where they are).
    struct Impl;
    const Impl& known() const { return *m; }

private:
    QRect measure(float degrees) const;

    std::unique_ptr<Impl> m;
};
